"""An SMTP server on loopback for the mail tests, on aiosmtpd (Debian python3-aiosmtpd).

Usage: smtp_sink.py FOLDER. Prints the port it listens on, then writes each message it accepts
as FOLDER/NNNNNN.json: the envelope, the raw headers as received, and the subject and text as
Python's own e-mail parser decodes them, so the tests check what a real reader would see. While
FOLDER/refuse exists, every recipient is refused with a permanent error.
"""

import asyncio
import email
import email.policy
import itertools
import json
import os
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.counter = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if os.path.exists(os.path.join(self.folder, "refuse")):
            return "550 5.7.1 Destinatarul nu este acceptat"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "raw_headers": raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "headers": {name: str(value) for name, value in message.items()},
            "subject": str(message["subject"]),
            "charset": message.get_content_charset(),
            "text": message.get_content(),
        }
        name = os.path.join(self.folder, "%06d.json" % next(self.counter))
        with open(name + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out, ensure_ascii=False)
        os.rename(name + ".part", name)
        return "250 Message accepted"


async def main(folder):
    loop = asyncio.get_running_loop()
    sink = Sink(folder)
    server = await loop.create_server(lambda: SMTP(sink), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
