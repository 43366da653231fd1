"""A drag source of the X drag-and-drop protocol (XDND), as a file manager is one: it offers files
as a text/uri-list and drops them at a point of a window on the screen.

Used by the end-to-end tests to drop files onto the real program from another X client, the way a
user drags them from a file manager: the program under test sees an ordinary XDND drop (Qt on
Linux, Wine's X11 driver on Windows builds) and cannot tell it from a real one.

    drop_files(connection, target_window, x, y, paths, timeout=5.0) -> bool

`x` and `y` are in the target window's own coordinates. True when the target accepted and
finished the drop.
"""

import time
import urllib.parse

from Xlib import X, Xatom
from Xlib.protocol import event

XDND_VERSION = 5


def _file_uri(path):
    if isinstance(path, str):
        path = path.encode("utf-8", "surrogateescape")
    return b"file://" + urllib.parse.quote_from_bytes(path, safe=b"/").encode("ascii")


class _Atoms:
    def __init__(self, connection):
        def atom(name):
            return connection.intern_atom(name)
        self.aware = atom("XdndAware")
        self.enter = atom("XdndEnter")
        self.position = atom("XdndPosition")
        self.status = atom("XdndStatus")
        self.drop = atom("XdndDrop")
        self.finished = atom("XdndFinished")
        self.leave = atom("XdndLeave")
        self.selection = atom("XdndSelection")
        self.copy = atom("XdndActionCopy")
        self.uri_list = atom("text/uri-list")
        self.targets = atom("TARGETS")


def _aware_window(connection, atoms, window):
    """The window itself or the first of its ancestors... that carries XdndAware; the top-level
    window is where a toolkit sets it."""
    root = connection.screen().root
    while window is not None and window.id != root.id:
        prop = window.get_full_property(atoms.aware, Xatom.ATOM)
        if prop is not None:
            return window
        window = window.query_tree().parent
    return None


def _deepest_aware_at(connection, atoms, root_x, root_y):
    """The XdndAware window under the root point, searched top-down as a drag source does."""
    root = connection.screen().root
    window = root
    found = None
    while True:
        reply = window.translate_coords(root, root_x, root_y)
        child = reply.child
        if child is None or child == X.NONE or child == 0:
            break
        window = child if not isinstance(child, int) else connection.create_resource_object(
            "window", child)
        if window.get_full_property(atoms.aware, Xatom.ATOM) is not None:
            found = window
    return found


def drop_files(connection, target_window, x, y, paths, timeout=5.0):
    atoms = _Atoms(connection)
    root = connection.screen().root
    coords = target_window.translate_coords(root, 0, 0)
    # translate_coords(root, 0, 0) gives root's origin in the window: negate for the window's
    # place on the root.
    root_x = -coords.x + x
    root_y = -coords.y + y
    target = _deepest_aware_at(connection, atoms, root_x, root_y) or \
        _aware_window(connection, atoms, target_window)
    if target is None:
        raise RuntimeError("no XdndAware window under the drop point")

    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOutput,
                                X.CopyFromParent, event_mask=X.PropertyChangeMask)
    payload = b"".join(_file_uri(p) + b"\r\n" for p in paths)
    source.set_selection_owner(atoms.selection, X.CurrentTime)
    connection.flush()

    def send(kind, data):
        message = event.ClientMessage(window=target, client_type=kind,
                                      data=(32, (data + [0, 0, 0, 0, 0])[:5]))
        target.send_event(message, event_mask=0)
        connection.flush()

    def answer_selection_request(request):
        requestor = request.requestor
        prop = request.property if request.property != X.NONE else request.target
        if request.target == atoms.uri_list:
            requestor.change_property(prop, atoms.uri_list, 8, payload)
        elif request.target == atoms.targets:
            requestor.change_property(prop, Xatom.ATOM, 32, [atoms.uri_list, atoms.targets])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=request.time, requestor=requestor,
                                       selection=request.selection, target=request.target,
                                       property=prop)
        requestor.send_event(notify, event_mask=0)
        connection.flush()

    def pump(until, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while connection.pending_events():
                ev = connection.next_event()
                if ev.type == X.SelectionRequest:
                    answer_selection_request(ev)
                elif ev.type == X.ClientMessage and until(ev):
                    return ev
            time.sleep(0.005)
        return None

    version = target.get_full_property(atoms.aware, Xatom.ATOM).value[0]
    version = min(version, XDND_VERSION)
    send(atoms.enter, [source.id, version << 24, atoms.uri_list, 0, 0])
    status = None
    for _ in range(3):
        send(atoms.position, [source.id, 0, (root_x << 16) | (root_y & 0xFFFF), X.CurrentTime,
                              atoms.copy])
        status = pump(lambda ev: ev.client_type == atoms.status, timeout / 3)
        if status is not None:
            break
    accepted = status is not None and (status.data[1][1] & 1) == 1
    if not accepted:
        send(atoms.leave, [source.id, 0, 0, 0, 0])
        source.destroy()
        connection.flush()
        return False
    send(atoms.drop, [source.id, 0, X.CurrentTime, 0, 0])
    finished = pump(lambda ev: ev.client_type == atoms.finished, timeout)
    # Requests for the data may still arrive just after the finish message.
    pump(lambda ev: False, 0.2)
    source.destroy()
    connection.flush()
    return finished is not None
