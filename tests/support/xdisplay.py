"""A virtual X display that belongs to one test run, and the windows of one program on it.

A display number that another X server already holds makes Xvfb exit at once, but until it has
exited a client that connects to that number reaches the other server: a run that took the
number for its own would then share that display, and could close another program's window.
So the display counts as ours only once our server has told us, through -displayfd, that it
listens on that number.
"""

import os
import random
import select
import subprocess
import time


def _line_from(descriptor, seconds):
    """The first line written to `descriptor` within `seconds`, or None at its end or timeout."""
    deadline = time.monotonic() + seconds
    told = b""
    while b"\n" not in told:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([descriptor], [], [], left)[0]:
            return None
        chunk = os.read(descriptor, 64)
        if not chunk:
            return None
        told += chunk
    return told.split(b"\n", 1)[0].decode("ascii", "replace").strip()


def start_display(scratch, screen="1024x768x24", options=()):
    """Starts Xvfb on a display of its own: (server, name, connection), or (None, None, None).

    The number is picked at random above those that desktops and xvfb-run use."""
    from Xlib import display as xdisplay
    for _ in range(10):
        number = random.randint(200, 999)
        ready, told = os.pipe()
        with open(os.path.join(scratch, "xvfb.log"), "w") as log:
            server = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-displayfd", str(told), "-screen", "0", screen,
                 *options, "-nolisten", "tcp", "-noreset"],
                pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(told)
        try:
            listens = _line_from(ready, 10) == str(number)
        finally:
            os.close(ready)
        if listens and server.poll() is None:
            try:
                return server, ":%d" % number, xdisplay.Display(":%d" % number)
            except Exception:
                pass
        server.kill()
        server.wait()
    return None, None, None


def process_family(pid):
    """`pid` and every process that descends from it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    family, pending = set(), [pid]
    while pending:
        member = pending.pop()
        if member not in family:
            family.add(member)
            pending.extend(children.get(member, ()))
    return family


def window_process(connection, window):
    """The process that says it owns `window` (_NET_WM_PID), or None."""
    from Xlib import Xatom
    try:
        owner = window.get_full_property(connection.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
    except Exception:
        return None
    return int(owner.value[0]) if owner is not None and len(owner.value) else None
