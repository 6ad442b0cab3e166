#!/usr/bin/python3
"""Drives the real application the way assistive technology does.

A scrivela-server with the demo data and the application run with the accessibility bridge
on; every control is found in the AT-SPI tree by its role and accessible name, text goes in
through the field's editable text (or, where the toolkit offers none, by giving the field the
focus and typing with xdotool) and buttons are pressed through their Press action, as a
screen reader does. The application logs in, moves between destinations and adds a client
through its form dialog. Icon glyphs must not appear in the tree, and every push button must
carry a name. A failure prints what the tree showed at that moment.

Needs a display and a D-Bus session (scripts/test runs the tests under xvfb-run inside
dbus-run-session); starts its own accessibility bus. Usage: atspi_test.py BIN_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

STEP_TIMEOUT = 20  # seconds for one screen to show what the step waits for
DESTINATION = ("list item", "push button")  # a destination of the rail
ICON_GLYPH = re.compile("[\ue000-\uf8ff]")  # the icon font's private-use code points


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.2)


class Session:
    """The processes of one run; stops them all, whatever happened."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.work = tempfile.mkdtemp(prefix="scrivela-atspi-")
        self.processes = []

    def start(self, name, args, env=None):
        log = open(os.path.join(self.work, name + ".log"), "w")
        process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, env=env,
                                   start_new_session=True)
        self.processes.append((name, process))
        return process

    def log(self, name):
        with open(os.path.join(self.work, name + ".log")) as f:
            return f.read()

    def close(self, failed):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if failed:
                sys.stderr.write("--- %s log ---\n%s\n" % (name, self.log(name)))
        shutil.rmtree(self.work, ignore_errors=True)


def start_server(session):
    server = os.path.join(session.bin_dir, "scrivela-server")
    data = os.path.join(session.work, "data")
    seeded = subprocess.run([server, "seed-demo", "--data", data], capture_output=True, text=True,
                            timeout=60, check=True).stdout
    email = re.findall(r"^email: (.*)$", seeded, re.M)[-1]
    password = re.findall(r"^parola: (.*)$", seeded, re.M)[-1]
    process = session.start("server", [server, "serve", "--data", data, "--listen", "127.0.0.1:0"])

    def announced():
        if process.poll() is not None:
            raise Failure("scrivela-server stopped")
        found = re.search(r"^scrivela-server listening on (\S+)", session.log("server"), re.M)
        return found and found.group(1)

    return wait_for("the server's address", announced), email, password


class Tree:
    """The application's accessibility tree, searched afresh at each step."""

    def __init__(self, pyatspi, app):
        self.pyatspi = pyatspi
        self.app = app

    def nodes(self, root=None):
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            try:
                stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
            except Exception:  # a node that went away while the screen changed
                continue

    def showing(self, node):
        return node.getState().contains(self.pyatspi.STATE_SHOWING)

    def find_now(self, roles, name, root=None):
        for node in self.nodes(root):
            try:
                if node.name == name and node.getRoleName() in roles and self.showing(node):
                    return node
            except Exception:
                continue
        return None

    def find(self, roles, name, root=None):
        return wait_for("%s %r" % ("/".join(roles), name), lambda: self.find_now(roles, name, root))

    def password_after(self, field):
        """Qt 6.4 withholds the name of a password TextField from AT-SPI whatever
        Accessible.name says; the field is the password text that follows `field`."""
        def probe():
            seen = False
            for node in self.nodes():
                try:
                    if seen and node.getRoleName() == "password text" and self.showing(node):
                        return node
                    seen = seen or node == field
                except Exception:
                    continue
            return None
        return wait_for("the password field after %r" % field.name, probe)

    def label(self, text):
        return self.find(("label",), text)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise Failure("%r has no Press action (it has %s)" % (node.name, names))
    if not action.doAction(names.index("Press")):
        raise Failure("the Press action of %r was refused" % node.name)


def fill(tree, field, text):
    """Puts `text` into an empty field: through its editable text where the toolkit offers
    it (Qt 6.4 does not), otherwise by giving the field the focus and typing, as a user would."""
    try:
        editable = field.queryEditableText()
    except NotImplementedError:
        editable = None
    if editable is not None:
        editable.setTextContents(text)
    else:
        field.queryComponent().grabFocus()
        wait_for("the focus in %r" % field.name,
                 lambda: field.getState().contains(tree.pyatspi.STATE_FOCUSED))
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=30)
    wait_for("the text typed into %r" % field.name,
             lambda: field.queryText().characterCount == len(text))


def check_names(tree):
    """No icon glyph is read aloud; every push button has a name."""
    for node in tree.nodes():
        try:
            role, name = node.getRoleName(), node.name
            shown = name + (node.queryText().getText(0, -1) if role == "label" else "")
        except Exception:
            continue
        if ICON_GLYPH.search(shown):
            raise Failure("an icon glyph is in the tree: %s %r" % (role, shown))
        if role == "push button" and tree.showing(node) and not name.strip():
            raise Failure("a push button without a name")


def start_app(session, url, home, **environment):
    """Starts the application on the server at `url`, with the accessibility bridge on and `home`
    as its home folder (plus any `environment`), and answers its tree once it shows there."""
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
               HOME=home, XDG_CONFIG_HOME=os.path.join(session.work, "config"), **environment)
    app_process = session.start("scrivela", [os.path.join(session.bin_dir, "scrivela"), "--server", url], env)

    import pyatspi  # only now: it connects to the accessibility bus

    def application():
        if app_process.poll() is not None:
            raise Failure("the application stopped with %s" % app_process.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Scrivela":
                return app
        return None

    return Tree(pyatspi, wait_for("the application in the accessibility tree", application, 60))


def run(session):
    url, email, password = start_server(session)
    tree = start_app(session, url, os.path.join(session.work, "home"))
    try:
        drive(tree, email, password)
    except Failure:
        shown = []
        for node in tree.nodes():
            try:
                if tree.showing(node):
                    shown.append("%s %r" % (node.getRoleName(), node.name))
            except Exception:
                continue
        sys.stderr.write("--- what the tree showed ---\n%s\n" % "\n".join(shown[:300]))
        raise


def drive(tree, email, password):

    # The login form, by the labels of its fields.
    email_field = tree.find(("text", "entry"), "Email")
    fill(tree, email_field, email)
    fill(tree, tree.password_after(email_field), password)
    check_names(tree)
    # The Press action logs in, as a click does.
    press(tree.find(("push button",), "Autentificare"))

    # The dashboard: the first destination, then another through the rail.
    tree.find(("text", "entry"), "Caută contract...")
    check_names(tree)
    press(tree.find(DESTINATION, "Categorii"))
    tree.find(("text", "entry"), "Caută categorie (tip, obiect, descriere...)")
    press(tree.find(DESTINATION, "Clienți"))
    tree.find(("text", "entry"), "Caută client (denumire, CIF, localitate, județ...)")

    # The client form: its dialog, a field found by its label, its filled button.
    press(tree.find(("push button",), "Adaugă"))
    dialog = tree.find(("dialog",), "Client nou")
    fill(tree, tree.find(("text", "entry"), "Denumire *", dialog), "Client prin AT-SPI")
    check_names(tree)
    press(tree.find(("push button",), "Adaugă", dialog))
    wait_for("the dialog to close", lambda: not tree.find_now(("dialog",), "Client nou"))
    tree.label("Client prin AT-SPI")


def run_as_test(run, name, usage):
    """Runs `run(session)` on the application inside this D-Bus session and display, with the
    accessibility bus started, and exits with its verdict."""
    if len(sys.argv) != 2:
        sys.exit(usage)
    for variable in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        if not os.environ.get(variable):
            sys.exit("%s: %s is not set; run it under dbus-run-session and xvfb-run" % (name, variable))
    session = Session(os.path.abspath(sys.argv[1]))
    failed = True
    try:
        # The accessibility bus of this session; its registry starts with it.
        session.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        run(session)
        failed = False
    except Failure as failure:
        sys.stderr.write("FAIL: %s\n" % failure)
    finally:
        session.close(failed)
    print("%s: %s" % (name, "failed" if failed else "passed"))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout still tears down
    run_as_test(run, "atspi_test", __doc__)
