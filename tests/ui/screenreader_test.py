#!/usr/bin/python3
"""The real program in a real X server (Xvfb), driven as a screen reader drives it: every
control is found on the desktop's accessibility bus (AT-SPI) by its role and caption, the
count labels are read, buttons are pressed through their accessible action, and Space is typed
through the bus's keyboard to mark the grid's current row.

Usage: screenreader_test.py PROGRAM DEMO_TOOL
Run inside a private D-Bus session (dbus-run-session); exits 77 (skipped) when Xvfb or
pyatspi is missing.
"""

import os
import subprocess
import sys
import tempfile
import time

SKIP = 77
SPACE = 0x20  # the X keysym of the space bar


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def start_xvfb():
    for display in range(90, 140):
        if os.path.exists("/tmp/.X11-unix/X%d" % display):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if xvfb.poll() is None:
            return xvfb, ":%d" % display
    fail("no free X display")


def start_accessibility_bus(display):
    """at-spi's bus launcher and registry, inside this D-Bus session. The registry types and
    clicks through the X server of `display` (XTest)."""
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                env=dict(os.environ, DISPLAY=display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return launcher


def nodes(accessible, depth=0):
    """Every control below `accessible`; a table's cells are not walked (thousands of them)."""
    if accessible is None or depth > 40:
        return
    yield accessible
    if accessible.getRoleName() == "table":
        return
    for i in range(accessible.childCount):
        yield from nodes(accessible.getChildAtIndex(i), depth + 1)


def find(app, role, name):
    for node in nodes(app):
        try:
            if node.getRoleName() == role and node.name == name:
                return node
        except Exception:
            continue
    return None


def find_by_role(app, role):
    return [node for node in nodes(app) if node.getRoleName() == role]


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


WINDOW_CAPTION = "Exportní modul pro inzertni server  Kobrenta"


def main_window(app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == WINDOW_CAPTION:
            return child
    return None


def label_text(app, ending):
    for node in find_by_role(app, "label"):
        if node.name.endswith(ending):
            return node.name
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, demo_tool = sys.argv[1:]
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("pyatspi missing: skipped", file=sys.stderr)
        return SKIP
    if subprocess.call(["sh", "-c", "command -v Xvfb"], stdout=subprocess.DEVNULL) != 0:
        print("Xvfb missing: skipped", file=sys.stderr)
        return SKIP
    import pyatspi

    work = tempfile.mkdtemp(prefix="kobrenta-a11y-")
    subprocess.check_call([demo_tool, os.path.join(work, "demo"), program], stdout=subprocess.DEVNULL)
    xvfb, display = start_xvfb()
    bus = start_accessibility_bus(display)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    prg = os.path.join(work, "demo", "PRG")
    app_process = subprocess.Popen([os.path.join(prg, "kobrenta-export"), "CAR-EXP"], cwd=prg, env=env)
    try:
        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "kobrenta-export":
                    return child
            return None

        app = wait_for("the program on the accessibility bus", application)
        # The main window is the application's window ("frame"), as a screen reader announces
        # it, not a filler.
        window = wait_for("the main window", lambda: main_window(app))
        if window.getRoleName() != "frame":
            fail("the main window is a %r, not a frame" % window.getRoleName())
        wait_for("the stock count", lambda: label_text(app, "    celkem "))
        total = label_text(app, "    celkem ")
        if total != "36    celkem ":
            fail("total count reads %r" % total)
        selected = label_text(app, "   vybráno ")
        if selected != "0   vybráno ":
            fail("selected count reads %r" % selected)

        expected = [
            ("push button", "Označ řádek"), ("push button", "Vyber vše"), ("push button", "Zruš značky"),
            ("push button", "  Zobraz FOTO"), ("push button", "Odeslat inzerci na Kobrenta"),
            ("push button", "Zavřít"), ("push button", "Další"), ("push button", "Smazat"),
            ("check box", "LPG"), ("check box", "Metalíza"), ("check box", "Servisní kn."),
            ("check box", "První majitel"), ("page tab", "Příprava inzerce Kobrenta"),
            ("page tab", "Nastavení parametrů"), ("page tab", "Průběh zpracování"),
            ("label", "EXPORT dat na Kobrenta"), ("table", "Seznam vozidel"),
        ]
        for role, name in expected:
            if find(app, role, name) is None:
                fail("no %s %r on the accessibility bus" % (role, name))

        grid = find(app, "table", "Seznam vozidel")
        if "Mezerník" not in grid.description:
            fail("the grid's description does not tell how to mark: %r" % grid.description)
        # Without a window manager nothing activates the window: a click into the grid's first
        # row does, and gives the grid the keyboard focus.
        extents = grid.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + 80, extents.y + 28, "b1c")
        wait_for("the grid to take the focus", lambda: grid.getState().contains(pyatspi.STATE_FOCUSED))
        for count in ("1", "0"):
            pyatspi.Registry.generateKeyboardEvent(SPACE, None, pyatspi.KEY_SYM)
            wait_for("the selected count %s after Space" % count,
                     lambda: label_text(app, "   vybráno ") == count + "   vybráno ")

        press(find(app, "push button", "Označ řádek"))
        wait_for("the selected count after marking", lambda: label_text(app, "   vybráno ") == "1   vybráno ")

        press(find(app, "push button", "Zavřít"))
        wait_for("the program to end", lambda: app_process.poll() is not None, seconds=15)
        if app_process.returncode != 0:
            fail("the program ended with status %d" % app_process.returncode)
    finally:
        if app_process.poll() is None:
            app_process.kill()
        bus.terminate()
        xvfb.terminate()
        subprocess.call(["rm", "-rf", work])
    print("screen reader test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
