#!/usr/bin/python3
"""The Windows program as a user meets it, under Wine on a virtual X display.

Usage: e2e_windows.py INSTALLER.exe

In a Wine prefix of its own, the test installs Sumvera silently with its installer, then starts the
installed program on a file that has a matching checksum file beside it and checks, from outside,
as a user would:
  - the window shows (and how long that took while a wineserver was running);
  - the comparison's information box "情報" appears, and Enter answers it;
  - Alt+C (Copy) puts the report on the X clipboard, with the file's name, size and digest;
  - a second file dragged from another X client (an XDND drag source, as a file manager is one)
    and dropped onto the report is analysed: the digests now differ, and the warning box "警告"
    appears;
  - closing the window (WM_DELETE_WINDOW, as a window manager does) ends the process at once with
    status 0;
and finally uninstalls silently.

Exit status: 0 passed, 1 failed, 77 this machine cannot run the test (the reason is printed).
"""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))

CLIENT_WIDTH, CLIENT_HEIGHT = 489, 297
REPORT_CENTRE = (8 + 473 // 2, 72 + 169 // 2)


def skip(reason):
    print("SKIPPED: this machine cannot run the test: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def wait_for(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def window_name(connection, window):
    try:
        name = window.get_full_property(connection.intern_atom("_NET_WM_NAME"), 0)
        if name is not None and name.value:
            value = name.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else value
        name = window.get_wm_name()
    except Exception:
        return None
    if isinstance(name, bytes):
        name = name.decode("utf-8", "replace")
    return name


def find_window(connection, predicate):
    """A mapped top-level window (or a child of the root's children) whose name fits."""
    from Xlib import X
    root = connection.screen().root
    pending = list(root.query_tree().children)
    while pending:
        window = pending.pop()
        try:
            attributes = window.get_attributes()
        except Exception:
            continue
        name = window_name(connection, window)
        if name and predicate(name) and attributes.map_state == X.IsViewable:
            return window
        try:
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return None


def press(connection, window, keys):
    """Focuses `window` and types a key chord such as ["Alt_L", "c"] through XTEST."""
    from Xlib import X, XK
    from Xlib.ext import xtest
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    connection.sync()
    time.sleep(0.1)
    codes = [connection.keysym_to_keycode(XK.string_to_keysym(k)) for k in keys]
    for code in codes:
        xtest.fake_input(connection, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(connection, X.KeyRelease, code)
    connection.sync()


def close_window(connection, window):
    from Xlib import X
    from Xlib.protocol import event
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=0)
    connection.flush()


def clipboard_text(display):
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                            env=dict(os.environ, DISPLAY=display), timeout=10)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""


def dos_path(path):
    return "Z:" + path.replace("/", "\\")


def client_point(window, x, y):
    """A point of the client area in the X window's coordinates. Without a window manager Wine
    draws the frame itself inside the X window: the borders are what the size leaves over."""
    geometry = window.get_geometry()
    border = max(0, (geometry.width - CLIENT_WIDTH) // 2)
    caption = max(0, geometry.height - CLIENT_HEIGHT - border)
    return border + x, caption + y


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    installer = os.path.abspath(sys.argv[1])
    for tool, package in (("wine", "wine"), ("Xvfb", "xvfb"), ("xclip", "xclip")):
        if shutil.which(tool) is None:
            skip("%s is missing (Debian: %s)" % (tool, package))
    try:
        import Xlib.display  # noqa: F401
        from Xlib.ext import xtest  # noqa: F401
    except ImportError:
        skip("the Python module Xlib is missing (Debian: python3-xlib)")
    import xdnd_source
    from xdisplay import start_display

    scratch = tempfile.mkdtemp(prefix="sumvera-e2e-")
    xvfb = program = None
    environment = None
    try:
        xvfb, display, connection = start_display(scratch, "1280x1024x24", ("-dpi", "96"))
        if xvfb is None:
            skip("Xvfb did not start")
        environment = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           SUMVERA_WINEPREFIX=os.path.join(scratch, "prefix"))
        prepared = subprocess.run(
            ["bash", "-c", 'source "$1" && sumvera_wine_prepare && env', "-",
             os.path.join(HERE, "wine-env.sh")],
            env=environment, capture_output=True, timeout=300)
        if prepared.returncode != 0:
            skip("the Wine prefix could not be made: " + prepared.stderr.decode(errors="replace"))
        for line in prepared.stdout.decode(errors="replace").splitlines():
            key, _, value = line.partition("=")
            if key in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH"):
                environment[key] = value

        # Install silently.
        started = time.monotonic()
        result = subprocess.run(["wine", installer, "/S"], env=environment, timeout=120,
                                capture_output=True)
        if result.returncode != 0:
            fail("the installer ended with status %d" % result.returncode)
        installed = glob.glob(os.path.join(environment["WINEPREFIX"], "drive_c", "users", "*",
                                           "AppData", "Local", "Programs", "Sumvera",
                                           "sumvera.exe"))
        if not installed:
            fail("sumvera.exe is not under %LOCALAPPDATA%\\Programs\\Sumvera after /S")
        exe = installed[0]
        print("installed silently in %.1f s: %s" % (time.monotonic() - started, exe))

        # A file with a matching checksum file beside it, and a second file without one.
        data = os.path.join(scratch, "データ")
        os.mkdir(data)
        first = os.path.join(data, "サンプル.bin")
        second = os.path.join(data, "second.bin")
        with open(first, "wb") as out:
            out.write(os.urandom(3 << 20))
        with open(second, "wb") as out:
            out.write(os.urandom(1 << 20))
        with open(first, "rb") as source:
            digest = hashlib.md5(source.read()).hexdigest()
        with open(first + ".md5", "w", newline="") as out:
            out.write("%s サンプル.bin\r\n" % digest)

        started = time.monotonic()
        program = subprocess.Popen(["wine", exe, dos_path(first)], env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = wait_for(lambda: find_window(connection, lambda n: n.startswith("Sumvera")), 20)
        if window is None:
            fail("the program's window did not show within 20 s")
        print("window shown %.2f s after start" % (time.monotonic() - started))

        box = wait_for(lambda: find_window(connection, lambda n: n == "情報"), 30)
        if box is None:
            fail("no information box 情報 after the analysis of a file with a matching .md5")
        press(connection, box, ["Return"])
        if not wait_for(lambda: find_window(connection, lambda n: n == "情報") is None, 5):
            fail("Enter did not close the information box")
        print("information box 情報 shown and answered")

        press(connection, window, ["Alt_L", "c"])
        report = wait_for(lambda: clipboard_text(display) or None, 5)
        if not report:
            fail("Copy put nothing on the X clipboard")
        expected = ["・ファイル名：サンプル.bin", "・サイズ：3,145,728 byte",
                    "・ハッシュ値(MD5)：" + digest, "・比較結果：ハッシュ値が一致しました！"]
        lines = report.replace("\r\n", "\n").split("\n")
        missing = [line for line in expected if line not in lines]
        if missing:
            fail("the copied report lacks %r; it reads:\n%s" % (missing, report))
        print("Copy: the report is on the X clipboard (%d lines)" % len(lines))

        x, y = client_point(window, *REPORT_CENTRE)
        if not xdnd_source.drop_files(connection, window, x, y, [second]):
            fail("the drop onto the report was refused")
        box = wait_for(lambda: find_window(connection, lambda n: n == "警告"), 30)
        if box is None:
            fail("no warning box 警告 after dropping a file whose digest differs")
        press(connection, box, ["Return"])
        wait_for(lambda: find_window(connection, lambda n: n == "警告") is None, 5)
        press(connection, window, ["Alt_L", "c"])
        report = wait_for(lambda: "second.bin" in clipboard_text(display), 5)
        if not report:
            fail("the dropped file was not analysed: " + clipboard_text(display))
        print("a file dropped from another X client was analysed")

        closed = time.monotonic()
        close_window(connection, window)
        try:
            status = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("the program was still running 10 s after its window was closed")
        took = time.monotonic() - closed
        print("closed: the process ended after %.2f s with status %d" % (took, status))
        if status != 0 or took > 2.0:
            fail("closing must end the process within 2 s with status 0")
        program = None

        folder = os.path.dirname(exe)
        inside_c = os.path.relpath(folder, os.path.join(environment["WINEPREFIX"], "drive_c"))
        subprocess.run(["wine", os.path.join(folder, "Uninstall.exe"), "/S",
                        "_?=C:\\" + inside_c.replace("/", "\\")], env=environment, timeout=120,
                       capture_output=True)
        if os.path.exists(exe):
            fail("the silent uninstaller left sumvera.exe behind")
        print("uninstalled silently")
        print("PASSED")
        return 0
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        if environment is not None and "WINEPREFIX" in environment:
            subprocess.run(["wineserver", "-k"], env=environment, stderr=subprocess.DEVNULL)
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
