#!/usr/bin/python3
"""The whole program, closed while a look at its file's medium hangs, ends at once with status 0.

Usage: close_while_hanging.py [--wine] [--start] [--repeat N] [--busy CORES] SUMVERA FAULTFS_SCRIPT
                              [CASE...]

Starts a virtual X display (Xvfb), and for each case the fault file system (FAULTFS_SCRIPT) with
a hang armed on one name and call, and SUMVERA: on a file whose read hangs at 4 MiB, on a file
whose existence, folder, companion checksum file, checksum list, version resource or signature
file hangs, then
MD5 Save into a folder whose write or sync hangs, and drops from another X client (XDND) onto the
report of a file whose read hangs and of a file from a folder that hangs, and onto the field of a
checksum file that hangs; and, with a display that answers nobody until then, on a file whose
status, opening or first read hangs when the command-line file's head start meets it before the
window can take the file over; and on a signed file while its verifier (gpgv) is caught reading
the user's keyring (GNUPGHOME on the mount), with the temporary folder pointed at a fresh one:
then no verifier of the program's may be left running (one that the kernel holds in the read must
have been killed, and go once the read is released) and no private copy left in that folder.
Once the call hangs, the window is closed the way a window manager does (WM_DELETE_WINDOW) and
the time the program takes to end is measured. The call is still hanging then: the program must
not wait for it, whatever the kernel does with the thread that made it. Names of cases on the
command line run those alone; --repeat runs each case N times. --wine runs SUMVERA, the Windows
program, under Wine in the tests' prefix (tests/windows/wine-env.sh) on the same mount; there the
kernel keeps a process whose thread waits for FUSE until the call returns, so the program counts
as ended once its window and all its other threads have gone, and must then end with status 0 as
soon as the call is released.

With --start, the cases are instead the program's start on a file whose status, opening or folder
listing hangs, closed at one of many points from the moment its window appears (before its first
activation, during it, while its first looks wait on the call, and 2 s on), whether or not the
call has been met by then: the close must end it at once wherever it falls. In the start-* cases
the first such call hangs, which the head start's reading meets; in the stuck-* cases every such
call hangs, so that the window's own first looks wait on the medium too. --busy CORES (core
numbers, comma-separated) runs the program on those cores alone, with a busy loop on each all the
while.

Exit status: 0 passed, 1 failed, 77 this machine cannot run the test (the reason is printed).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
LIMIT_SECONDS = 2.0
HERE = os.path.dirname(os.path.abspath(__file__))

# Points of the window's client area: the report and the field, where drops go, and MD5 Save.
REPORT_CENTRE = (244, 156)
FIELD_CENTRE = (340, 20)
SAVE_BUTTON = (244, 262)

DIGEST = "900150983cd24fb0d6963f7d28e17f72"  # of "abc"
# Large enough for the version reader to read its header.
IMAGE = b"MZ" + b"x" * 126


class Case:
    """How the program runs into a hanging call: the files put into the mount first, the call
    that hangs ("OPERATION /PATH", or None for the read at 4 MiB of hang-at-4m.bin), the file it
    starts on, and what is done to it once its window shows. With `slow_window`, the display
    answers nobody from the start until the hanging call is met, so that the command-line file's
    head start meets it before the window can take the file over."""

    def __init__(self, name, hang, start=None, files=(), action=None, target=None,
                 slow_window=False, signed=(), close_after=None, stuck=False, looks=1):
        self.name, self.hang, self.start = name, hang, start
        # Every such call hangs, not only the first, as on a share that stopped answering for
        # good: by 2 s the `looks` that meet it all wait, the window's own among them.
        self.stuck, self.looks = stuck, looks
        self.files, self.action, self.target = files, action, target
        self.slow_window = slow_window
        # Signature fixtures copied into the mount ((fixture, name) pairs), with the keyring
        # there as well (GNUPGHOME).
        self.signed = signed
        # Seconds from the window's appearance to the close, sent whether or not the call hangs by
        # then; None: the close once the call hangs.
        self.close_after = close_after


CASES = [
    Case("hashing-read", None, start="hang-at-4m.bin"),
    Case("existence", "getattr /plain/a.bin", start="plain/a.bin"),
    Case("long-name", "readdir /plain", start="plain/a.bin"),
    Case("companion-search", "getattr /plain/a.bin.md5", start="plain/a.bin"),
    Case("companion-read", "read /plain/a.bin.md5sum", start="plain/a.bin",
         files=(("plain/a.bin.md5sum", DIGEST + "  a.bin\n"),)),
    Case("list-search", "open /plain/MD5SUMS", start="plain/a.bin",
         files=(("plain/MD5SUMS", DIGEST + "  a.bin\n"),)),
    Case("version-reader", "read /plain/a.bin", start="plain/a.bin"),
    Case("signature-read", "read /plain/a.bin.sig", start="plain/a.bin",
         files=(("plain/a.bin.sig", "-----BEGIN PGP SIGNATURE-----\n"),)),
    Case("save-write", "write /plain/", start="plain/a.bin", action="save"),
    Case("save-sync", "fsync /plain/", start="plain/a.bin", action="save"),
    Case("drop-hashing-read", None, action="drop", target=REPORT_CENTRE),
    Case("drop-onto-report", "readdir /plain", action="drop", target=REPORT_CENTRE),
    Case("drop-onto-field", "read /plain/sums.md5", action="drop", target=FIELD_CENTRE,
         files=(("plain/sums.md5", DIGEST + "  a.bin\n"),)),
    Case("head-start-status", "getattr /plain/a.bin", start="plain/a.bin", slow_window=True),
    Case("head-start-open", "open /plain/a.bin", start="plain/a.bin", slow_window=True),
    Case("head-start-first-read", "read /plain/a.bin", start="plain/a.bin", slow_window=True),
    Case("verdict-keyring", "read /plain/trustedkeys.gpg gpgv", start="plain/a.bin",
         signed=(("file.bin", "plain/a.bin"), ("ed25519.sig", "plain/a.bin.sig"))),
    Case("list-verdict-keyring", "read /plain/trustedkeys.gpg gpgv", start="plain/file.bin",
         signed=(("file.bin", "plain/file.bin"), ("SHA256SUMS", "plain/SHA256SUMS"),
                 ("SHA256SUMS.sig", "plain/SHA256SUMS.sig"))),
]
# Where the signature fixtures are made (tests/support/make-signatures.sh), once a run.
FIXTURES = None
# The start closed at many points: the window appears before it is mapped, activated and has begun
# its first looks, which the head start's own reading meets too; the points are spread over all of
# that, and 2 s on, when every look waits on the call.
# With the looks that meet each call once every one of them waits: the head start's and the
# window's own for the file's status and opening; the window's alone for the folder's listing.
START_HANGS = [("status", "getattr /plain/a.bin", 2), ("open", "open /plain/a.bin", 2),
               ("listing", "readdir /plain", 1)]
START_POINTS = [0, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.2, 0.3, 0.45, 0.7, 1.0, 2.0]
START_CASES = [Case("%s-%s-%dms" % (prefix, kind, round(after * 1000)), hang, start="plain/a.bin",
                    close_after=after, stuck=stuck, looks=looks)
               for prefix, stuck in (("start", False), ("stuck", True))
               for kind, hang, looks in START_HANGS for after in START_POINTS]
# In a slow-window case the display answers nobody until the head start has met the hanging call,
# but for this long at most.
SLOW_WINDOW_LIMIT = 10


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


def dos_path(path):
    """The name under which a Windows program under Wine sees a Unix path (drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def find_window(connection, owners):
    """The top-level window of the program under test, by its title and class (the toolkit's
    client leader window bears the program's name too, without a class), among the windows of
    the processes `owners`, so that no other program's window is taken for it."""
    from xdisplay import window_process
    root = connection.screen().root
    for window in root.query_tree().children:
        try:
            name = window.get_wm_name()
            if window.get_wm_class() is None:
                continue
        except Exception:
            continue
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        if name and name.startswith("Sumvera") and window_process(connection, window) in owners:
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


def click(connection, window, x, y):
    """Clicks the left mouse button at (x, y) of `window` through XTEST."""
    from Xlib import X
    from Xlib.ext import xtest
    origin = window.translate_coords(connection.screen().root, 0, 0)
    xtest.fake_input(connection, X.MotionNotify, x=x - origin.x, y=y - origin.y)
    xtest.fake_input(connection, X.ButtonPress, 1)
    xtest.fake_input(connection, X.ButtonRelease, 1)
    connection.sync()


def threads_left(pid):
    """The states of the threads of process `pid` (R, S, D, Z, ...), none once it has gone."""
    states = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
                states.append(stat.read().rsplit(")", 1)[1].split()[0])
    except OSError:
        pass
    return states


def ended_under_wine(case, program, connection, owners, state, closed):
    """Under Wine a process whose thread the kernel holds in a call on a FUSE file (state D)
    stays until the call returns, as no program can help: ended means that the window has gone
    and every other thread with it. Once the call is released, the process goes with status 0."""
    def ended():
        states = threads_left(program.pid)
        return find_window(connection, owners) is None and all(s in "DZ" for s in states)
    if not wait_for(ended, LIMIT_SECONDS, 0.005):
        print("FAILED: %s: %.1f s after its window was closed, the program still had its window or"
              " threads at work: %s" % (case.name, LIMIT_SECONDS, " ".join(threads_left(program.pid))))
        return False
    took = time.monotonic() - closed
    caught = threads_left(program.pid).count("D")
    open(os.path.join(state, "release"), "w").close()
    try:
        status = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        print("FAILED: %s: the program was still there 10 s after the call was released" % case.name)
        return False
    print("%s: closed while %s hung: window and threads gone after %.3f s (%d thread(s) held by"
          " the kernel in the call); status %d once the call returned"
          % (case.name, case.hang, took, caught, status))
    if status != 0:
        print("FAILED: %s: status %d, not 0" % (case.name, status))
        return False
    return True


def signature_fixtures(scratch):
    """The folder of the real GnuPG fixtures, made once; None when gpg or gpgv is missing."""
    global FIXTURES
    if FIXTURES is None:
        folder = os.path.join(scratch, "signatures")
        made = subprocess.run([os.path.join(HERE, "..", "support", "make-signatures.sh"), folder],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        FIXTURES = folder if made.returncode == 0 else ""
        if made.returncode != 0:
            print("make-signatures: " + made.stderr.decode(errors="replace").strip())
    return FIXTURES or None


def processes_naming(markers):
    """The ids of the processes whose command line holds one of `markers` (bytes)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                line = cmdline.read()
                if any(marker in line for marker in markers):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def killed_or_gone(pid, wine):
    """Whether process `pid` has gone, is a zombie, or has the signal that ends it pending (a
    process that the kernel holds in a call on a FUSE file stays until the call returns, whatever
    kills it)."""
    try:
        with open("/proc/%d/status" % pid) as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
    except OSError:
        return True
    if fields.get("State", "").strip().startswith(("Z", "X")):
        return True
    pending = int(fields.get("SigPnd", "0"), 16) | int(fields.get("ShdPnd", "0"), 16)
    # Wine's server ends a process by SIGQUIT to each of its threads, whose handler ends it.
    killers = (signal.SIGKILL, signal.SIGQUIT) if wine else (signal.SIGKILL,)
    return any(pending & (1 << (killer - 1)) for killer in killers)


def private_copies(folders):
    """The program's temporary files in `folders`."""
    names = []
    for folder in folders:
        try:
            names += [os.path.join(folder, name) for name in os.listdir(folder)
                      if name.startswith("sumvera-")]
        except OSError:
            pass
    return names


def wine_temporary_folders(wine):
    """The temporary folders of the users of the Wine prefix of `wine` (an environment)."""
    prefix = wine.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    users = os.path.join(prefix, "drive_c", "users")
    folders = []
    for user in (os.listdir(users) if os.path.isdir(users) else []):
        folders += [os.path.join(users, user, "Temp"),
                    os.path.join(users, user, "AppData", "Local", "Temp")]
    return folders


def check_nothing_left(case, markers, temporary_folders, state, wine, there_before=()):
    """After the program's end: no verifier that names one of `markers` left running, none at all
    once the hanging call is released, and no private copy in `temporary_folders`."""
    left = [pid for pid in processes_naming(markers) if pid != os.getpid()]
    running = [pid for pid in left if not killed_or_gone(pid, wine)]
    if running:
        print("FAILED: %s: verifier(s) still running, not killed: %s" % (case.name, running))
        return False
    copies = [name for name in private_copies(temporary_folders) if name not in there_before]
    if copies:
        print("FAILED: %s: private copies left: %s" % (case.name, " ".join(copies)))
        return False
    open(os.path.join(state, "release"), "w").close()
    if not wait_for(lambda: not processes_naming(markers), 5):
        print("FAILED: %s: verifier(s) still there 5 s after the call was released: %s"
              % (case.name, processes_naming(markers)))
        return False
    print("%s: %d verifier(s) killed while the kernel held them in the read, gone once it was"
          " released; no private copy left" % (case.name, len(left)))
    return True


def run_case(case, program, faultfs, display, connection, scratch, xvfb, wine=None, cores=None):
    """One case on a fresh mount and a fresh program; True when it passed. With `wine` (the
    environment of the tests' Wine prefix), PROGRAM is the Windows program, run under Wine on the
    mount's Unix path."""
    import xdnd_source
    from xdisplay import process_family, window_process
    mount = os.path.join(scratch, case.name, "mount")
    state = os.path.join(scratch, case.name, "state")
    os.makedirs(mount)
    os.makedirs(state)
    log = os.path.join(state, "log")

    def log_count(word):
        try:
            with open(log) as lines:
                return sum(1 for line in lines if line.startswith(word))
        except OSError:
            return 0

    def log_has(word):
        return log_count(word) > 0

    server = sumvera = None
    try:
        server = subprocess.Popen([sys.executable, faultfs, mount, state, "--hang-seconds", "30"],
                                  stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(state, "errors"), "w"))
        if not wait_for(lambda: log_has("ready") or server.poll() is not None, 10) \
                or not log_has("ready"):
            with open(os.path.join(state, "errors")) as errors:
                skip("the fault file system could not be mounted: " + errors.read().strip())
        with open(os.path.join(mount, "plain", "a.bin"), "wb") as out:
            out.write(IMAGE)
        for name, text in case.files:
            with open(os.path.join(mount, name), "w") as out:
                out.write(text)
        environment = dict(wine or os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        temporary_folders = []
        there_before = set()
        if case.signed:
            fixtures = signature_fixtures(os.path.dirname(os.path.dirname(scratch)))
            if fixtures is None:
                print("SKIPPED: %s: the signature fixtures could not be made" % case.name)
                return True
            for source, name in case.signed + (("keyring/trustedkeys.gpg",
                                                "plain/trustedkeys.gpg"),):
                shutil.copyfile(os.path.join(fixtures, source), os.path.join(mount, name))
            keyring_home = os.path.join(mount, "plain")
            environment["GNUPGHOME"] = dos_path(keyring_home) if wine else keyring_home
            if wine is None:
                temporary = os.path.join(scratch, case.name, "tmp")
                os.makedirs(temporary)
                environment["TMPDIR"] = temporary
                temporary_folders = [temporary]
            else:
                # Wine takes the temporary folder from its prefix, whatever the environment says:
                # only the copies that were not there before count (the test runs alone).
                temporary_folders = wine_temporary_folders(wine)
                there_before = set(private_copies(temporary_folders))
        if case.hang is not None:
            with open(os.path.join(state, "stuck" if case.stuck else "hangs"), "w") as hangs:
                hangs.write(case.hang + "\n")

        # In a sanitizer build the leak check runs after the program's own end, over every
        # allocation of Qt and the libraries of the display (D-Bus among them, which keeps some on
        # purpose): that is no part of how fast the program ends, and the window tests check our
        # own code for leaks.
        if "ASAN_OPTIONS" in environment:
            environment["ASAN_OPTIONS"] += ":detect_leaks=0"
        arguments = [program] + ([os.path.join(mount, case.start)] if case.start else [])
        if wine is not None:
            arguments = ["wine", program] + [dos_path(path) for path in arguments[1:]]
        if cores is not None:
            arguments = ["taskset", "-c", cores] + arguments
        # As the file system logs it: the operation and the path, without the caller's word.
        hang_line = "hang " + " ".join((case.hang or "").split()[:2])
        if case.slow_window:
            xvfb.send_signal(signal.SIGSTOP)
        try:
            sumvera = subprocess.Popen(arguments, env=environment, cwd=scratch)
            if case.slow_window:
                met_first = wait_for(lambda: log_has(hang_line), SLOW_WINDOW_LIMIT)
        finally:
            xvfb.send_signal(signal.SIGCONT)
        if case.slow_window and not met_first:
            print("FAILED: %s: the head start did not meet the hanging call (%s) before the window"
                  " could take the file over" % (case.name, case.hang))
            return False
        window = None

        def found():
            nonlocal window
            window = find_window(connection, process_family(sumvera.pid))
            return window is not None
        if not wait_for(found, 20):
            print("FAILED: %s: the program's window was not found" % case.name)
            return False
        owners = {window_process(connection, window)}

        if case.close_after is not None:
            time.sleep(case.close_after)
            reached = True
            met = log_has(hang_line)
            # Otherwise the case would not hold the window where it means to.
            held = log_count(hang_line)
            if case.stuck and case.close_after >= 2.0 and held < case.looks:
                print("FAILED: %s: %d call(s) waited on the medium %.1f s after the window"
                      " appeared, not %d" % (case.name, held, case.close_after, case.looks))
                return False
        elif case.action == "save":
            # The analysis of a small file ends at once; MD5 Save is clicked until its write
            # begins, since the button is enabled only once the analysis has ended.
            def saving():
                click(connection, window, *SAVE_BUTTON)
                return wait_for(lambda: log_has(hang_line), 0.5)
            reached = wait_for(saving, 20, 0)
        elif case.action == "drop":
            if case.hang is None:
                dropped = os.path.join(mount, "hang-at-4m.bin")
            elif case.target == FIELD_CENTRE:
                dropped = os.path.join(mount, "plain", "sums.md5")
            else:
                dropped = os.path.join(mount, "plain", "a.bin")
            # The drop is taken, and the handler runs into the hang before it can finish it.
            xdnd_source.drop_files(connection, window, case.target[0], case.target[1],
                                   [dropped], timeout=1.0)
            reached = wait_for(lambda: log_has(hang_line), 20)
        else:
            reached = wait_for(lambda: log_has(hang_line), 20)
        if not reached:
            print("FAILED: %s: the program never reached the hanging call (%s)"
                  % (case.name, case.hang or "the read at 4 MiB"))
            return False

        if case.close_after is None:
            time.sleep(0.3)  # the program is waiting on the call now
        elif not met:
            print("%s: closed %.3f s after its window appeared, before %s was met"
                  % (case.name, case.close_after, case.hang))
        closed = time.monotonic()
        close_window(connection, window)
        # The keyring's name in the verifier's arguments: as it is, or as Wine shows it (Z:).
        keyring = os.path.join(mount, "plain", "trustedkeys.gpg")
        markers = (keyring.encode(), dos_path(keyring).encode())
        # Only the verifier waits for the medium here: under Wine too, the program itself ends.
        if wine is not None and not case.signed:
            return ended_under_wine(case, sumvera, connection, owners, state, closed)
        try:
            status = sumvera.wait(timeout=10)
        except subprocess.TimeoutExpired:
            print("FAILED: %s: the program was still running 10 s after its window was closed"
                  % case.name)
            return False
        took = time.monotonic() - closed
        still_hanging = not os.path.exists(os.path.join(state, "release"))
        print("%s: closed while %s hung: the program ended after %.3f s with status %d"
              " (the call was %s)" % (case.name, case.hang or "the read at 4 MiB", took, status,
                                      "still hanging" if still_hanging else "over"))
        if status != 0:
            print("FAILED: %s: status %d, not 0" % (case.name, status))
            return False
        if took > LIMIT_SECONDS:
            print("FAILED: %s: it took more than %.1f s" % (case.name, LIMIT_SECONDS))
            return False
        if case.action == "save" and os.path.exists(os.path.join(mount, "plain", "a.bin.md5")):
            print("FAILED: %s: a checksum file took the name before it was written" % case.name)
            return False
        if case.signed:
            return check_nothing_left(case, markers, temporary_folders, state, wine is not None,
                                      there_before)
        return True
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


def wine_environment():
    """The environment of the tests' Wine prefix (tests/windows/wine-env.sh), made if need be."""
    if shutil.which("wine") is None:
        skip("wine is missing (Debian: wine)")
    prepared = subprocess.run(
        ["bash", "-c", 'source "$1" && sumvera_wine_prepare && env', "-",
         os.path.join(HERE, "..", "windows", "wine-env.sh")],
        capture_output=True, timeout=300)
    if prepared.returncode != 0:
        skip("the Wine prefix could not be made: " + prepared.stderr.decode(errors="replace"))
    environment = dict(os.environ)
    for line in prepared.stdout.decode(errors="replace").splitlines():
        key, _, value = line.partition("=")
        if key in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH"):
            environment[key] = value
    return environment


def main():
    arguments = sys.argv[1:]
    wine = "--wine" in arguments
    repeat = 1
    if "--repeat" in arguments:
        at = arguments.index("--repeat")
        repeat = int(arguments[at + 1])
        del arguments[at:at + 2]
    cores = None
    if "--busy" in arguments:
        at = arguments.index("--busy")
        cores = arguments[at + 1]
        del arguments[at:at + 2]
    start = "--start" in arguments
    arguments = [argument for argument in arguments if argument not in ("--wine", "--start")]
    if len(arguments) < 2:
        print(__doc__)
        return 2
    program, faultfs = os.path.abspath(arguments[0]), arguments[1]
    chosen = arguments[2:]
    # A start case named without its point (start-status) runs at every point.
    cases = [case for case in (START_CASES if start else CASES)
             if not chosen or case.name in chosen or case.name.rsplit("-", 1)[0] in chosen]
    if not cases:
        print("no such case; the cases: " + " ".join(case.name for case in CASES))
        return 2
    if cores is not None and shutil.which("taskset") is None:
        skip("taskset is missing (Debian: util-linux)")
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

    try:
        from Xlib.ext import xtest  # noqa: F401
    except ImportError:
        skip("the Python module Xlib is missing (Debian: python3-xlib)")
    sys.path.insert(0, os.path.join(HERE, "..", "windows"))
    sys.path.insert(0, os.path.join(HERE, "..", "support"))
    from xdisplay import start_display
    environment = wine_environment() if wine else None

    scratch = tempfile.mkdtemp(prefix="sumvera-close-")
    xvfb = None
    busy = [subprocess.Popen(["taskset", "-c", core, sys.executable, "-c", "while True: pass"])
            for core in (cores.split(",") if cores else [])]
    try:
        xvfb, display, connection = start_display(scratch)
        if xvfb is None:
            skip("Xvfb did not start")
        failed = [case.name for case in cases for attempt in range(repeat)
                  if not run_case(case, program, faultfs, display, connection,
                                  os.path.join(scratch, str(attempt)), xvfb, environment, cores)]
        if failed:
            print("FAILED: " + " ".join(failed))
            return 1
        print("PASSED (%d cases, %d runs each)" % (len(cases), repeat))
        return 0
    finally:
        for loop in busy:
            loop.kill()
            loop.wait()
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
