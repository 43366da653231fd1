#!/usr/bin/python3
"""The whole program started with a file on a Wayland desktop analyses it with no input at all.

Usage: start_on_weston.py [--tries N] SUMVERA [SESSION...]

Starts weston, the reference Wayland compositor, headless (pixman renderer, no input devices, so
that nothing ever clicks into the window), with a runtime folder of its own, once per session:
  xwayland          weston with its Xwayland; QT_QPA_PLATFORM not set: the program must run on X
  wayland-alone     weston without Xwayland; QT_QPA_PLATFORM not set: the program runs on Wayland
  user-wayland      weston with its Xwayland and QT_QPA_PLATFORM=wayland: the user's choice stands
and in each, N times (default 1), `SUMVERA FILE` with FILE.md5 beside it holding FILE's digest,
in a session bus of its own with the accessibility bus on it, as a desktop session has.

Each try checks what a user sees: the window shows, and within a second of its showing the 情報
box comes (the digests agree); the companion FILE.md5 was opened; the report (read through the
accessibility interface, as a screen reader reads it) names the file and its digest and ends in
the match line; the field holds the companion's digest. The window is on the platform that the
session calls for: on X an X window of the program's class that asks for its own place, and no
Wayland window of the program's; on Wayland a Wayland window and no X window. Then the box's OK
is pressed and the window closed (on X as a window manager closes it, WM_DELETE_WINDOW; on
Wayland, where only the compositor could, with the Close button): the program must end with
status 0 within a few seconds. The times seen are printed for every try.

The window's showing is taken from the compositor's protocol log on Wayland (its first frame) and
from the X server on X (the window mapped, looked at every 5 ms).

Exit status: 0 passed, 1 failed, 77 this machine cannot run the test (the reason is printed).
"""

import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
DIGEST = "900150983cd24fb0d6963f7d28e17f72"  # of "abc"
BOX_AFTER_WINDOW_LIMIT = 1.0
START_LIMIT = 20.0
END_LIMIT = 5.0
SOCKET = "sumvera-test"
MAIN_TITLE_PREFIX = "Sumvera"
BOX_TITLE = "情報"
MATCH_LINE = "・比較結果：ハッシュ値が一致しました！"
IN_OPEN = 0x20
US_POSITION = 1  # WM_NORMAL_HINTS: the client asks for its own place


class Session:
    def __init__(self, name, xwayland, qt_platform, expected):
        self.name, self.xwayland = name, xwayland
        self.qt_platform, self.expected = qt_platform, expected


SESSIONS = [
    Session("xwayland", True, None, "xcb"),
    Session("wayland-alone", False, None, "wayland"),
    Session("user-wayland", True, "wayland", "wayland"),
]


def skip(reason):
    print("SKIPPED: this machine cannot run the test: " + reason)
    sys.exit(SKIP)


def wait_for(condition, seconds, step=0.02):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            return stream.read()
    except OSError:
        return ""


# ---- the session bus and the accessibility interface ------------------------------------------

def start_session_bus(scratch):
    """A session bus of the test's own, made the test's before the accessibility library starts."""
    # The accessibility bus that it starts keeps its socket in the runtime folder: a private one.
    runtime = os.path.join(scratch, "bus-runtime")
    os.mkdir(runtime, 0o700)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=subprocess.PIPE,
                           stderr=open(os.path.join(scratch, "bus.log"), "w"), text=True)
    address = bus.stdout.readline().strip()
    if not address:
        bus.kill()
        bus.wait()
        skip("the session bus did not start (see dbus-daemon)")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    return bus


def accessibility():
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError):
        skip("the accessibility interface for Python is missing (Debian: python3-gi,"
             " gir1.2-atspi-2.0, at-spi2-core)")
    # A call on a program that does not answer must not hold the test for long.
    Atspi.set_timeout(3000, 10000)
    Atspi.get_desktop(0)  # starts the accessibility bus, which the program looks for at its start
    return Atspi


def descendants(node, depth=0):
    yield node
    if depth > 8:
        return
    try:
        count = node.get_child_count()
    except Exception:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            yield from descendants(child, depth + 1)


def role_and_name(node):
    # The role itself, not its name: at-spi2-core 2.56 names a push button's role "button",
    # 2.46 "push button".
    try:
        return node.get_role(), node.get_name()
    except Exception:
        return None, None


def find(root, role, name):
    """The first node under `root` of the role (an Atspi.Role) and the name given."""
    for node in descendants(root):
        if role_and_name(node) == (role, name):
            return node
    return None


def text_of(Atspi, node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def program_application(Atspi, program):
    """The program's application on the accessibility bus: its own process or its child."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        try:
            application = desktop.get_child_at_index(index)
            pid = application.get_process_id()
        except Exception:
            continue
        if pid == program.pid or parent_of(pid) == program.pid:
            return application
    return None


def parent_of(pid):
    text = read_text("/proc/%d/stat" % pid)
    return int(text.rsplit(")", 1)[1].split()[1]) if ")" in text else None


# ---- the compositor -----------------------------------------------------------------------------

class Weston:
    def __init__(self, session, scratch):
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=scratch)
        os.chmod(self.runtime, 0o700)
        self.log = os.path.join(self.runtime, "weston.log")
        self.display = None
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        environment["XDG_RUNTIME_DIR"] = self.runtime
        arguments = ["weston", "--backend=headless-backend.so", "--use-pixman",
                     "--socket=" + SOCKET, "--idle-time=0", "--logger-scopes=log,proto",
                     "--log=" + self.log]
        if session.xwayland:
            arguments.append("--xwayland")
        self.process = subprocess.Popen(arguments, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(scratch, "weston.stderr"), "w"))

    def started(self, session):
        socket = os.path.join(self.runtime, SOCKET)
        if not wait_for(lambda: os.path.exists(socket) or self.process.poll() is not None, 10):
            return "weston did not open its socket within 10 s"
        if self.process.poll() is not None:
            return "weston ended at its start: " + read_text(self.log)[-500:]
        if session.xwayland:
            def display():
                found = re.search(r"xserver listening on display (:\d+)", read_text(self.log))
                self.display = found.group(1) if found else None
                return self.display is not None or self.process.poll() is not None
            wait_for(display, 10)
            if self.display is None:
                return "weston's Xwayland did not start (Debian: xwayland)"
        return None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# A request in the compositor's protocol log: its time, the client, the object and the request.
# Weston 14 names the client's process after the client ("client 0x... (PID 7086) rq ..."),
# weston 10 does not.
PROTOCOL_LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.(\d{3})\]\[proto\] "
                           r"client (\S+)(?: \(PID \d+\))? rq (\w+)@(\d+)\.(\w+)\((.*)\)$")


def wayland_toplevels(log, offset):
    """The Wayland clients' top-level windows that the compositor's protocol log shows from
    `offset` on: {(client, toplevel): {"title":, "shown": wall-clock time of its first frame}}."""
    with open(log, "rb") as stream:
        stream.seek(offset)
        lines = stream.read().decode("utf-8", "replace").splitlines()
    surface_of_xdg, surface_of_toplevel, toplevels, attached = {}, {}, {}, set()
    for line in lines:
        found = PROTOCOL_LINE.match(line)
        if not found:
            continue
        stamp, millis, client, interface, ident, request, arguments = found.groups()
        when = time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S")) + int(millis) / 1000
        key = (client, ident)
        if interface == "xdg_wm_base" and request == "get_xdg_surface":
            ids = re.findall(r"@(\d+)", arguments)
            surface_of_xdg[(client, ids[0])] = ids[1]
        elif interface == "xdg_surface" and request == "get_toplevel":
            toplevel = re.findall(r"@(\d+)", arguments)[0]
            surface = surface_of_xdg.get(key)
            surface_of_toplevel[(client, toplevel)] = surface
            toplevels[(client, toplevel)] = {"title": None, "shown": None, "surface": surface}
        elif interface == "xdg_toplevel" and request == "set_title" and key in toplevels:
            toplevels[key]["title"] = arguments.strip('"')
        elif interface == "wl_surface" and request == "attach":
            if arguments.startswith("wl_buffer@"):
                attached.add(key)
        elif interface == "wl_surface" and request == "commit" and key in attached:
            attached.discard(key)
            for (owner, _), window in toplevels.items():
                if owner == client and window["surface"] == ident and window["shown"] is None:
                    window["shown"] = when
    return toplevels


# ---- X ------------------------------------------------------------------------------------------

def x_windows(connection):
    """The program's mapped X windows (under the window manager's frames too), by title."""
    from Xlib import X
    found = {}
    net_name = connection.intern_atom("_NET_WM_NAME")
    utf8 = connection.intern_atom("UTF8_STRING")

    def look(window, depth):
        try:
            children = window.query_tree().children
        except Exception:
            return
        for child in children:
            try:
                cls = child.get_wm_class()
                if cls and cls[0] == "sumvera" and child.get_attributes().map_state == X.IsViewable:
                    name = child.get_full_property(net_name, utf8)
                    found[name.value.decode("utf-8", "replace") if name else ""] = child
            except Exception:
                pass
            if depth < 1:
                look(child, depth + 1)
    look(connection.screen().root, 0)
    return found


def close_x_window(connection, window):
    from Xlib import X
    from Xlib.protocol import event
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                      event_mask=0)
    connection.flush()


# ---- the folder's opens -------------------------------------------------------------------------

class OpenWatch:
    """The names of the files opened in a folder, through inotify."""

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.opened = set()

    def names(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.opened
            at = 0
            while at + 16 <= len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                self.opened.add(data[at + 16:at + 16 + length].rstrip(b"\0").decode())
                at += 16 + length

    def close(self):
        os.close(self.fd)


# ---- one try ------------------------------------------------------------------------------------

def run_try(session, weston, program_path, Atspi, connection, scratch, attempt):
    label = "%s try %d" % (session.name, attempt)
    folder = os.path.join(scratch, "files-%s-%d" % (session.name, attempt))
    os.makedirs(folder)
    target = os.path.join(folder, "a.bin")
    with open(target, "wb") as stream:
        stream.write(b"abc")
    with open(target + ".md5", "w") as stream:
        stream.write(DIGEST + "  a.bin\n")

    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                  "XDG_SESSION_TYPE")}
    environment.update(XDG_RUNTIME_DIR=weston.runtime, WAYLAND_DISPLAY=SOCKET,
                       XDG_SESSION_TYPE="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    if weston.display:
        environment["DISPLAY"] = weston.display
    if session.qt_platform:
        environment["QT_QPA_PLATFORM"] = session.qt_platform
    # In a sanitizer build the leak check would run over Qt's and the display libraries' own
    # allocations after the program's end (D-Bus's and Wayland's among them, which keep some on
    # purpose); the window tests check our code for leaks. Elsewhere the setting is not read.
    environment["ASAN_OPTIONS"] = ":".join(
        option for option in (environment.get("ASAN_OPTIONS"), "detect_leaks=0") if option)

    watch = OpenWatch(folder)
    offset = os.path.getsize(weston.log)
    output = open(os.path.join(scratch, "program-%s-%d.log" % (session.name, attempt)), "w")
    started = time.time()
    program = subprocess.Popen([program_path, target], env=environment, cwd=folder,
                               stdout=output, stderr=subprocess.STDOUT)
    problems = []
    try:
        seen = {"window": None, "box": None}
        on_x = {}

        def box_came():
            if program.poll() is not None:
                return True
            if connection is not None:
                on_x.update(x_windows(connection))
                if session.expected == "xcb":
                    now = time.time()
                    for title, _ in on_x.items():
                        if title.startswith(MAIN_TITLE_PREFIX) and seen["window"] is None:
                            seen["window"] = now
                        if title == BOX_TITLE and seen["box"] is None:
                            seen["box"] = now
            if session.expected == "wayland":
                for window in wayland_toplevels(weston.log, offset).values():
                    title = window["title"] or ""
                    if title.startswith(MAIN_TITLE_PREFIX) and window["shown"]:
                        seen["window"] = window["shown"]
                    if title == BOX_TITLE and window["shown"]:
                        seen["box"] = window["shown"]
            return seen["window"] is not None and seen["box"] is not None

        wait_for(box_came, START_LIMIT, 0.005)
        if program.poll() is not None and \
                'platform plugin "wayland"' in read_text(output.name):
            skip("Qt's Wayland platform is missing (Debian: qt6-wayland)")
        if program.poll() is not None:
            return ["%s: the program ended at its start with status %s: %s" % (
                label, program.returncode, read_text(output.name)[-800:])]
        if seen["window"] is None:
            elsewhere = any((window["title"] or "").startswith(MAIN_TITLE_PREFIX) for window in
                            wayland_toplevels(weston.log, offset).values())
            return ["%s: no window of the program's showed on %s within %.0f s%s" % (
                label, "X" if session.expected == "xcb" else "Wayland", START_LIMIT,
                " (it showed on Wayland)" if elsewhere and session.expected == "xcb" else "")]
        if seen["box"] is None:
            problems.append("%s: the %s box did not come within %.0f s of the start" % (
                label, BOX_TITLE, START_LIMIT))
        box_after = (seen["box"] - seen["window"]) if seen["box"] else None
        if box_after is not None and box_after > BOX_AFTER_WINDOW_LIMIT:
            problems.append("%s: the %s box came %.3f s after the window showed" % (
                label, BOX_TITLE, box_after))

        # The platform: the program's window on the one that the session calls for alone.
        wayland_titles = [window["title"] or "" for window in
                          wayland_toplevels(weston.log, offset).values()]
        on_wayland = any(title.startswith(MAIN_TITLE_PREFIX) for title in wayland_titles)
        x_main = next((window for title, window in on_x.items()
                       if title.startswith(MAIN_TITLE_PREFIX)), None)
        if session.expected == "xcb":
            if on_wayland:
                problems.append("%s: the program has a Wayland window besides its X one" % label)
            elif x_main is not None and not x_main.get_wm_normal_hints().flags & US_POSITION:
                problems.append("%s: the X window does not ask for its own place" % label)
        elif x_main is not None or on_x:
            problems.append("%s: the program has an X window on a session where it is to run on"
                            " Wayland" % label)

        # What a screen reader reads: the field, the report and the box.
        def application_ready():
            application = program_application(Atspi, program)
            return application is not None and \
                find(application, Atspi.Role.ALERT, BOX_TITLE) is not None
        wait_for(application_ready, 5, 0.05)
        application = program_application(Atspi, program)
        alert = find(application, Atspi.Role.ALERT, BOX_TITLE) if application is not None else None
        if alert is None:
            problems.append("%s: no %s box on the accessibility interface" % (label, BOX_TITLE))
            return problems
        report = find(application, Atspi.Role.TEXT, "レポート")
        field = find(application, Atspi.Role.TEXT, "比較用ハッシュ値(MD5)：")
        lines = text_of(Atspi, report).splitlines() if report is not None else []
        expected_lines = ["・ファイル名：a.bin", "・ハッシュ値(MD5)：" + DIGEST, MATCH_LINE]
        if [line for line in lines if line in expected_lines] != expected_lines or \
                lines[-1:] != [MATCH_LINE]:
            problems.append("%s: the report is not the analysis of the file: %r" % (label, lines))
        if field is None or text_of(Atspi, field) != DIGEST:
            problems.append("%s: the field does not hold the companion's digest" % label)
        if "a.bin.md5" not in watch.names():
            problems.append("%s: the companion a.bin.md5 was never opened" % label)

        # Closing ends the program.
        ok = find(alert, Atspi.Role.PUSH_BUTTON, "OK")
        if ok is None:
            problems.append("%s: the %s box has no OK button" % (label, BOX_TITLE))
        else:
            Atspi.Action.do_action(ok, 0)
        if not wait_for(lambda: find(application, Atspi.Role.ALERT, BOX_TITLE) is None, 3):
            problems.append("%s: OK did not close the box" % label)
        closed = time.time()
        if session.expected == "xcb" and x_main is not None:
            close_x_window(connection, x_main)
        else:
            close = find(application, Atspi.Role.PUSH_BUTTON, "Close")
            if close is None:
                problems.append("%s: the window has no Close button" % label)
            else:
                Atspi.Action.do_action(close, 0)
        try:
            status = program.wait(END_LIMIT)
            ended_after = time.time() - closed
            if status != 0:
                problems.append("%s: the program ended with status %d" % (label, status))
        except subprocess.TimeoutExpired:
            ended_after = None
            problems.append("%s: the program had not ended %.0f s after its window was closed" % (
                label, END_LIMIT))
        print("%s: on %s, the window showed %.3f s after the start, the %s box %s after the"
              " window; companion %s; ended %s after closing" % (
                  label, "X" if session.expected == "xcb" else "Wayland",
                  seen["window"] - started, BOX_TITLE,
                  "%.3f s" % box_after if box_after is not None else "never",
                  "opened" if "a.bin.md5" in watch.opened else "not opened",
                  "%.3f s" % ended_after if ended_after is not None else "not"), flush=True)
        return problems
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        output.close()
        watch.close()


def run_session(session, program, Atspi, tries, scratch):
    weston = Weston(session, scratch)
    connection = None
    try:
        failure = weston.started(session)
        if failure is not None:
            skip(failure)
        if weston.display:
            from Xlib import display as xdisplay
            connection = xdisplay.Display(weston.display)
        problems = []
        for attempt in range(1, tries + 1):
            problems += run_try(session, weston, program, Atspi, connection, scratch, attempt)
        return problems
    finally:
        if connection is not None:
            connection.close()
        weston.stop()


def main():
    arguments = sys.argv[1:]
    tries = 1
    if "--tries" in arguments:
        at = arguments.index("--tries")
        tries = int(arguments[at + 1])
        del arguments[at:at + 2]
    if not arguments:
        print(__doc__)
        return 2
    program = os.path.abspath(arguments[0])
    chosen = arguments[1:]
    sessions = [session for session in SESSIONS if not chosen or session.name in chosen]
    if not sessions:
        print("no such session; the sessions: " + " ".join(s.name for s in SESSIONS))
        return 2
    for tool, package in (("weston", "weston"), ("dbus-daemon", "dbus-daemon")):
        if shutil.which(tool) is None:
            skip("%s is missing (Debian: %s)" % (tool, package))
    try:
        import Xlib.display  # noqa: F401
    except ImportError:
        skip("the Python module Xlib is missing (Debian: python3-xlib)")

    scratch = tempfile.mkdtemp(prefix="sumvera-weston-")
    bus = start_session_bus(scratch)
    try:
        Atspi = accessibility()
        problems = []
        for session in sessions:
            problems += run_session(session, program, Atspi, tries, scratch)
        if problems:
            print("FAILED:\n  " + "\n  ".join(problems))
            return 1
        print("PASSED (%d sessions, %d tries each)" % (len(sessions), tries))
        return 0
    finally:
        bus.terminate()
        bus.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
