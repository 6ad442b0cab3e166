// The response envelope reader on any HTTP answer: the first byte picks the declared content
// type, the next two the status, the rest is the body.
#include "fuzz_check.h"

#include "services/envelope.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const QByteArray contentTypes[] = {"application/json; charset=utf-8", "text/html", "", "text/plain"};
    const QByteArray &contentType = contentTypes[data[0] % 4];
    const int status = 100 + (data[1] << 8 | data[2]) % 500;
    const QByteArray body(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    const Envelope envelope = Envelope::fromResponse(status, contentType, body);
    // Only the backend's own word makes a success; a failure the app writes always says why.
    if (envelope.success())
        FUZZ_CHECK(body.contains("true"));
    if (envelope.json().contains(QStringLiteral("_raw_status"))) {
        FUZZ_CHECK(!envelope.success());
        FUZZ_CHECK(envelope.message().startsWith(QStringLiteral("Server %1: ").arg(status)));
    }
    (void)envelope.data();
    return 0;
}
