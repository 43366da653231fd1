#!/usr/bin/python3
"""The whole program, closed while a read of its file hangs, ends at once with status 0.

Usage: close_while_hanging.py SUMVERA FAULTFS_SCRIPT

Starts a virtual X display (Xvfb) and the fault file system (FAULTFS_SCRIPT), starts SUMVERA on
a file whose read hangs at 4 MiB, waits until the read hangs, then closes the window the way a
window manager does (WM_DELETE_WINDOW) and measures how long the program takes to end. The read
is still hanging then: the program must not wait for it.

Exit status: 0 passed, 1 failed, 77 this machine cannot run the test (the reason is printed).
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LIMIT_SECONDS = 2.0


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


def start_display(scratch):
    from Xlib import display as xdisplay
    from Xlib.error import DisplayError
    for _ in range(10):
        name = ":%d" % random.randint(200, 999)
        server = subprocess.Popen(["Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten",
                                   "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(scratch, "xvfb.log"), "w"))
        connection = None

        def answers():
            nonlocal connection
            if server.poll() is not None:
                return True
            try:
                connection = xdisplay.Display(name)
                return True
            except (DisplayError, Exception):
                return False
        wait_for(answers, 10, 0.1)
        if connection is not None and server.poll() is None:
            return server, name, connection
        server.kill()
        server.wait()
    return None, None, None


def find_window(connection):
    """The program's top-level window, by its title."""
    root = connection.screen().root
    for window in root.query_tree().children:
        try:
            name = window.get_wm_name()
        except Exception:
            continue
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        if name and name.startswith("Sumvera"):
            return window
    return None


def close_window(connection, window):
    from Xlib import X
    from Xlib.protocol import event
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=0)
    connection.flush()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, faultfs = sys.argv[1:]
    if shutil.which("Xvfb") is None:
        skip("Xvfb is missing (Debian: xvfb)")
    try:
        import Xlib.display  # noqa: F401
    except ImportError:
        skip("the Python module Xlib is missing (Debian: python3-xlib)")
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        skip("/dev/fuse cannot be opened: %s" % error)

    scratch = tempfile.mkdtemp(prefix="sumvera-close-")
    mount = os.path.join(scratch, "mount")
    state = os.path.join(scratch, "state")
    os.mkdir(mount)
    os.mkdir(state)
    log = os.path.join(state, "log")

    def log_has(word):
        try:
            with open(log) as lines:
                return any(line.startswith(word) for line in lines)
        except OSError:
            return False

    server = xvfb = sumvera = None
    try:
        server = subprocess.Popen([sys.executable, faultfs, mount, state, "--hang-seconds", "30"],
                                  stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(state, "errors"), "w"))
        if not wait_for(lambda: log_has("ready") or server.poll() is not None, 10) \
                or not log_has("ready"):
            with open(os.path.join(state, "errors")) as errors:
                skip("the fault file system could not be mounted: " + errors.read().strip())

        xvfb, display, connection = start_display(scratch)
        if xvfb is None:
            skip("Xvfb did not start")

        environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        # In a sanitizer build the leak check runs after the program's own end, over every
        # allocation of Qt and the libraries of the display (D-Bus among them, which keeps some on
        # purpose): that is no part of how fast the program ends, and the window tests check our
        # own code for leaks.
        if "ASAN_OPTIONS" in environment:
            environment["ASAN_OPTIONS"] += ":detect_leaks=0"
        sumvera = subprocess.Popen([program, os.path.join(mount, "hang-at-4m.bin")],
                                   env=environment, cwd=scratch)
        if not wait_for(lambda: log_has("hang"), 20):
            print("FAILED: the program never reached the hanging read")
            return 1
        window = None

        def found():
            nonlocal window
            window = find_window(connection)
            return window is not None
        if not wait_for(found, 5):
            print("FAILED: the program's window was not found")
            return 1

        time.sleep(0.3)  # the analysis is waiting on the read now
        closed = time.monotonic()
        close_window(connection, window)
        try:
            status = sumvera.wait(timeout=10)
        except subprocess.TimeoutExpired:
            print("FAILED: the program was still running 10 s after its window was closed")
            return 1
        took = time.monotonic() - closed
        still_hanging = not os.path.exists(os.path.join(state, "release"))
        print("closed during a hanging read: the program ended after %.3f s with status %d"
              " (the read was %s)" % (took, status, "still hanging" if still_hanging else "over"))
        if status != 0:
            print("FAILED: status %d, not 0" % status)
            return 1
        if took > LIMIT_SECONDS:
            print("FAILED: it took more than %.1f s" % LIMIT_SECONDS)
            return 1
        print("PASSED")
        return 0
    finally:
        open(os.path.join(state, "release"), "w").close()
        if sumvera is not None and sumvera.poll() is None:
            sumvera.kill()
            sumvera.wait()
        if server is not None:
            server.terminate()
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            subprocess.run(["umount", "-l", mount], stderr=subprocess.DEVNULL)
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
