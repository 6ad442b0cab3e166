#!/usr/bin/python3
"""The whole road by keyboard alone, as a user without a mouse takes it.

The real application against a scrivela-server with the demo data, every step a key press sent
with xdotool, every check read from the accessibility tree (what has the focus, what is shown)
or from the server itself. The road: log in, open "Contracte" from the navigation rail, search,
Tab to the contract's card and open it, switch to its modules, move the first one down with
Ctrl+Down (the server holds the new order), open the preview, save with Ctrl+S (the server holds
the content), write the PDF with Ctrl+P (it lands on the Desktop and is handed to the opener),
and leave with Escape twice, back on the register with the focus on the card that opened the
document. Then "Documentele mele": a document's menu (the Menu key) starts the edit cycle, the
word processor is chosen from the keyboard, and the synchronisation dialog's buttons are reached
with Tab; Enter on "Închide" does not close it, Escape does.

The openers (xdg-open, soffice) are stand-ins that record what they were asked to open. Needs
what atspi_test.py needs. Usage: keyboard_test.py BIN_DIR
"""
import json
import os
import signal
import stat
import subprocess
import sys
import urllib.parse
import urllib.request

from atspi_test import Failure, run_as_test, start_app, start_server, wait_for

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CONTRACT = "Audit de securitate informatică"  # the demo's draft contract, three modules
CONTRACT_NUMBER = "127"
PRESSES = 25  # Tab presses allowed to reach one control
STUB = """#!/bin/sh
printf '%s\\n' "$0 $*" >> "{log}"
"""


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True, timeout=30)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, timeout=60)


class Api:
    """The server's own answers, as the demo subscriber reads them."""

    def __init__(self, url, email, password):
        self.url = url
        answer = self.call("auth.php?action=login", {"email": email, "parola": password})
        self.token = answer["data"]["token"]

    def call(self, script, body=None, refused_is_none=False, **query):
        address = "%s/scrivela/api/%s" % (self.url, script)
        if query:
            address += ("&" if "?" in address else "?") + urllib.parse.urlencode(query)
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(address, data=data, method="POST" if data else "GET")
        request.add_header("Content-Type", "application/json")
        if getattr(self, "token", None):
            request.add_header("Authorization", "Bearer " + self.token)
        with urllib.request.urlopen(request, timeout=20) as response:
            answer = json.loads(response.read())
        if not answer.get("success"):
            if refused_is_none:
                return None
            raise Failure("the server refused %s: %s" % (script, answer.get("message")))
        return answer

    def contract_id(self, numar):
        for contract in self.call("contracte.php", action="list")["data"]:
            if contract.get("numar_contract") == numar:
                return contract["id"]
        raise Failure("no contract %s on the server" % numar)

    def module_titles(self, contract_id):
        entries = self.call("contracte.php", action="get_module", contract_id=contract_id)["data"]
        return [entry["titlu"] for entry in entries]

    def content(self, contract_id):
        answer = self.call("contracte.php", refused_is_none=True, action="get_content", contract_id=contract_id)
        return answer and answer.get("data")

    def first_document(self):
        documents = self.call("documente_mele.php", action="list")["data"]
        if not documents:
            raise Failure("the demo subscriber has no documents")
        return documents[0]["titlu"]


class Keyboard:
    """Reads what has the focus. The application's nodes are read afresh each time: libatspi
    would otherwise answer from its cache, which keeps a focus that has moved on."""

    def __init__(self, tree):
        self.tree = tree
        self.pyatspi = tree.pyatspi
        tree.app.set_cache_mask(Atspi.Cache.NONE)

    def focused(self):
        """The deepest focused node: Qt reports the focus scopes around it as focused too."""
        stack, found = [self.tree.app], None
        while stack:
            node = stack.pop()
            try:
                states = node.getState()
                if not states.contains(self.pyatspi.STATE_SHOWING) and node != self.tree.app:
                    continue
                if states.contains(self.pyatspi.STATE_FOCUSED):
                    found = node
                    stack = []  # the focus is within this node from here on
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:  # a node that went away while the screen changed
                continue
        return found

    def describe(self):
        node = self.focused()
        return "%s %r" % (node.getRoleName(), node.name) if node else "nothing"

    def is_focused(self, roles, name):
        node = self.focused()
        try:
            return node is not None and node.name == name and node.getRoleName() in roles
        except Exception:
            return False

    def wait_focus(self, roles, name):
        wait_for("the focus on %s %r (it is on %s)" % ("/".join(roles), name, self.describe()),
                 lambda: self.is_focused(roles, name))

    def tab_to(self, roles, name, backwards=False, presses=PRESSES):
        """Presses Tab (Shift+Tab) until the control has the focus; every stop on the way is
        something on screen."""
        stops = []
        for _ in range(presses):
            key("shift+Tab" if backwards else "Tab")
            node = wait_for("the focus somewhere", self.focused, 5)
            if not node.getState().contains(self.pyatspi.STATE_SHOWING):
                raise Failure("Tab stopped at %s %r, which is not shown" % (node.getRoleName(), node.name))
            if node.name == name and node.getRoleName() in roles:
                return node
            stops.append("%s %r" % (node.getRoleName(), node.name))
        raise Failure("%d presses of Tab never reached %s %r; they stopped at %s"
                      % (presses, "/".join(roles), name, ", ".join(stops)))


BUTTON = ("push button",)
CARD = ("push button", "list item")
FIELD = ("text", "entry")
RAIL = ("list item",)


def stub_programs(folder, log):
    os.makedirs(folder)
    for name in ("xdg-open", "soffice", "libreoffice"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(STUB.format(log=log))
        os.chmod(path, stat.S_IRWXU)


def opened(log):
    try:
        with open(log) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def run(session):
    url, email, password = start_server(session)
    stubs, log = os.path.join(session.work, "stubs"), os.path.join(session.work, "opened.log")
    stub_programs(stubs, log)
    home = os.path.join(session.work, "home")
    tree = start_app(session, url, home, PATH=stubs + os.pathsep + os.environ.get("PATH", ""))
    keyboard = Keyboard(tree)
    try:
        drive(tree, keyboard, Api(url, email, password), email, password, home, log)
    except Failure:
        sys.stderr.write("--- the focus was on %s ---\n" % keyboard.describe())
        raise


def drive(tree, keyboard, api, email, password, home, log):
    # The window gets the keyboard as a window manager would give it; no pointer is involved.
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Scrivela$", "windowfocus", "--sync"],
                   check=True, timeout=30)

    # Login: the e-mail field has the focus from the start.
    keyboard.wait_focus(FIELD, "Email")
    type_text(email)
    key("Tab")
    wait_for("the focus in the password", lambda: keyboard.focused().getRoleName() == "password text")
    type_text(password)
    key("Return")

    # "Contracte" from the rail: the rail is one stop, on its selected destination, and the
    # arrows move along it.
    tree.find(FIELD, "Caută contract...")
    keyboard.tab_to(RAIL, "Contracte")
    key("Down")
    tree.find(FIELD, "Caută proces verbal...")
    keyboard.wait_focus(RAIL, "Procese verbale")
    key("Up")
    tree.find(FIELD, "Caută contract...")

    # The search, then the card, then its detail page.
    key("ctrl+f")
    keyboard.wait_focus(FIELD, "Caută contract...")
    type_text("Audit")
    wait_for("the search to leave one contract", lambda: not tree.find_now(CARD, "Contract de mentenanță IT"))
    keyboard.tab_to(CARD, CONTRACT)
    key("Return")
    tree.find(("page tab",), "Module")

    # Its modules: the first one moved down, and the server has the new order.
    contract_id = api.contract_id(CONTRACT_NUMBER)
    before = api.module_titles(contract_id)
    key("ctrl+Tab")
    keyboard.tab_to(CARD, before[0])
    key("ctrl+Down")
    moved = [before[1], before[0]] + before[2:]
    wait_for("the server to hold the new order", lambda: api.module_titles(contract_id) == moved)
    keyboard.wait_focus(CARD, before[0])

    # The preview, opened from the title bar's button.
    keyboard.tab_to(BUTTON, "Vizionare contract", backwards=True)
    key("space")
    tree.find(BUTTON, "Salvează conținutul")
    if api.content(contract_id):
        raise Failure("the contract had a saved content before Ctrl+S")
    key("ctrl+s")
    wait_for("the server to hold the content", lambda: api.content(contract_id))
    tree.find(BUTTON, "Editează contractul")
    key("ctrl+p")
    pdf = os.path.join(home, "Desktop", "Contract_%s.pdf" % CONTRACT_NUMBER)
    wait_for("the PDF on the Desktop", lambda: os.path.exists(pdf) and open(pdf, "rb").read(5) == b"%PDF-")
    wait_for("the PDF handed to the opener", lambda: pdf in opened(log))

    # Escape twice: the preview, then the detail page; the card that opened it has the focus.
    key("Escape")
    tree.find(("page tab",), "Module")
    key("Escape")
    tree.find(FIELD, "Caută contract...")
    keyboard.wait_focus(CARD, CONTRACT)

    # "Documentele mele": its first document's menu starts the edit cycle.
    keyboard.tab_to(RAIL, "Contracte")
    for _ in range(12):
        if tree.find_now(FIELD, "Caută în documente..."):
            break
        key("Down")
    tree.find(FIELD, "Caută în documente...")
    keyboard.tab_to(CARD, api.first_document())
    key("Menu")
    for _ in range(10):
        if keyboard.is_focused(("menu item",), "Editează conținut în Word"):
            break
        key("Down")
    keyboard.wait_focus(("menu item",), "Editează conținut în Word")
    key("Return")

    # Without Word, the choice of program; then the synchronisation dialog.
    keyboard.tab_to(BUTTON, "LibreOffice")
    key("space")
    tree.find(("dialog",), "Editare în Word")
    wait_for("the copy handed to LibreOffice", lambda: "soffice" in opened(log) or "libreoffice" in opened(log))
    for name in ("Redeschide", "Salvează în aplicație", "Închide"):
        keyboard.tab_to(BUTTON, name, presses=4)
    key("Return")  # on "Închide": Enter is not the way to close it
    keyboard.wait_focus(BUTTON, "Închide")
    tree.find(("dialog",), "Editare în Word")
    key("Escape")
    wait_for("the dialog to close", lambda: not tree.find_now(("dialog",), "Editare în Word"))


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout still tears down
    run_as_test(run, "keyboard_test", __doc__)
