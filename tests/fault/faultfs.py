#!/usr/bin/python3
"""A small FUSE file system whose files fail the way real media do, for Sumvera's tests.

Usage: faultfs.py MOUNTPOINT STATE_FOLDER [--hang-seconds N]

Files (all 8 MiB of zeros unless said otherwise):
  fail-at-3m.bin   reads below 3 MiB work; a read that reaches 3 MiB fails with EIO, as on a
                   failing disk or a pulled stick
  hang-at-4m.bin   the first read that reaches 4 MiB does not return until STATE_FOLDER/release
                   exists or --hang-seconds (default 30) have passed, as on a share that stopped
                   answering; the hang is logged as a line "hang OFFSET" in STATE_FOLDER/log
  no-open.bin      cannot be opened (EACCES)
  store/           a writable folder kept in memory; syncing the folder itself fails with EIO
                   (files in it sync fine), as on a medium that loses its folder updates
  plain/           a writable folder kept in memory where everything works

Hangs on chosen names, armed while the file system runs: each line "OPERATION PATH" of
STATE_FOLDER/hangs makes the first such call on PATH (a path inside the mount, "/plain/a.bin"; one
that ends in "/" stands for every entry of that folder) wait until STATE_FOLDER/release exists or
--hang-seconds have passed, as a share does that stopped answering. The operations:
  getattr   every look at the entry (stat, and the lookup of any call that names it)
  open      opening the file
  readdir   listing the folder
  read      the read of the file's first bytes
  write     a write into the file
  fsync     syncing the file
A line "OPERATION PATH WORD" hangs only a call made by a process whose command line holds WORD
("gpgv": the verifier's read of a keyring, not the program's own look at it). Each line hangs
once and is logged as "hang OPERATION PATH" in STATE_FOLDER/log. Lines of STATE_FOLDER/stuck, of
the same form, hang every such call, not only the first, as a share does that stopped answering
for good: each call waits until the release or its own --hang-seconds, and is logged alike. The
kernel keeps no attributes or names for later: every look reaches the file system.

Files that are one thing on the first open and another afterwards, as on a share that serves
other bytes on each open: each line "PATH<TAB>SOURCE" of STATE_FOLDER/swaps makes the file PATH
(in a writable folder) take the bytes of the host's file SOURCE when it is opened the second time;
that open is logged as "swap PATH".

Runs in the foreground until unmounted or terminated. Writes "ready" to STATE_FOLDER/log once
the file system answers. Needs Debian's python3-fusepy (module fusepy) and a usable /dev/fuse.
"""

import errno
import os
import stat
import sys
import threading
import time

try:
    from fusepy import FUSE, FuseOSError, Operations, fuse_get_context
except ImportError:  # pragma: no cover - depends on the machine
    sys.stderr.write("faultfs: the Python module fusepy is missing (Debian: python3-fusepy)\n")
    sys.exit(3)

MIB = 1 << 20
SIZE = 8 * MIB
FAIL_AT = 3 * MIB
HANG_AT = 4 * MIB
READ_ONLY = ("/fail-at-3m.bin", "/hang-at-4m.bin", "/no-open.bin")
# The writable folders, and whether syncing the folder itself works.
WRITABLE = {"/store": False, "/plain": True}
HANG_OPERATIONS = ("getattr", "open", "readdir", "read", "write", "fsync")


class FaultFs(Operations):
    def __init__(self, state, hang_seconds):
        self.state = state
        self.hang_seconds = hang_seconds
        self.mutex = threading.Lock()
        self.store = {}  # path -> bytearray, the files of the writable folders
        self.modes = {}
        self.now = time.time()
        self.hung = False
        self.fired = set()  # the armed hangs that have hung already
        self.opens = {}  # path -> how often it has been opened, for the swaps

    # -- helpers ---------------------------------------------------------------------------
    def log(self, line):
        with self.mutex, open(os.path.join(self.state, "log"), "a") as log:
            log.write(line + "\n")

    def released(self):
        return os.path.exists(os.path.join(self.state, "release"))

    def wait_for_release(self):
        deadline = time.monotonic() + self.hang_seconds
        while not self.released() and time.monotonic() < deadline:
            time.sleep(0.02)

    def armed(self):
        """The armed hangs: (operation, path, caller word or None, whether it hangs once)."""
        rules = []
        for name, once in (("hangs", True), ("stuck", False)):
            try:
                with open(os.path.join(self.state, name)) as lines:
                    rules += [(line.split(), once) for line in lines]
            except OSError:
                pass
        return [(rule[0], rule[1], rule[2] if len(rule) == 3 else None, once)
                for rule, once in rules if len(rule) in (2, 3) and rule[0] in HANG_OPERATIONS]

    @staticmethod
    def caller_holds(word):
        """Whether the command line of the process that made the current call holds `word`."""
        try:
            with open("/proc/%d/cmdline" % fuse_get_context()[2], "rb") as cmdline:
                return word.encode() in cmdline.read()
        except OSError:
            return False

    def maybe_hang(self, operation, path):
        """Hangs here when an armed line names this call and, if it hangs once, has not hung yet."""
        for rule_operation, rule_path, caller, once in self.armed():
            if rule_operation != operation:
                continue
            if caller is not None and not self.caller_holds(caller):
                continue
            if rule_path.endswith("/"):
                if os.path.dirname(path) + "/" != rule_path:
                    continue
            elif rule_path != path:
                continue
            if once:
                with self.mutex:
                    if (rule_operation, rule_path, caller) in self.fired:
                        continue
                    self.fired.add((rule_operation, rule_path, caller))
            self.log("hang %s %s" % (operation, path))
            self.wait_for_release()
            return

    def swaps(self):
        try:
            with open(os.path.join(self.state, "swaps")) as lines:
                rules = [line.rstrip("\n").split("\t", 1) for line in lines]
        except OSError:
            return {}
        return {rule[0]: rule[1] for rule in rules if len(rule) == 2}

    def maybe_swap(self, path):
        """Gives the file its second bytes at its second open, when a swap names it."""
        source = self.swaps().get(path)
        name = self.store_name(path)
        if source is None or name is None:
            return
        with self.mutex:
            self.opens[path] = self.opens.get(path, 0) + 1
            if self.opens[path] != 2:
                return
        with open(source, "rb") as second:
            data = bytearray(second.read())
        with self.mutex:
            self.store[name] = data
        self.log("swap %s" % path)

    @staticmethod
    def folder_of(path):
        folder, name = os.path.split(path)
        return folder if folder in WRITABLE and name else None

    def store_name(self, path):
        """The key of a file in a writable folder, or None when the path is no such file."""
        return path if self.folder_of(path) is not None else None

    # -- metadata --------------------------------------------------------------------------
    def getattr(self, path, fh=None):
        self.maybe_hang("getattr", path)
        return self.attributes(path)

    def attributes(self, path):
        base = dict(st_uid=os.getuid(), st_gid=os.getgid(), st_atime=self.now,
                    st_mtime=self.now, st_ctime=self.now)
        if path == "/" or path in WRITABLE:
            return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path in READ_ONLY:
            return dict(base, st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=SIZE)
        name = self.store_name(path)
        with self.mutex:
            if name is not None and name in self.store:
                return dict(base, st_mode=stat.S_IFREG | self.modes[name], st_nlink=1,
                            st_size=len(self.store[name]))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        self.maybe_hang("readdir", path)
        if path == "/":
            return [".", ".."] + [p[1:] for p in WRITABLE] + [p[1:] for p in READ_ONLY]
        if path in WRITABLE:
            with self.mutex:
                return [".", ".."] + sorted(os.path.basename(p) for p in self.store
                                            if os.path.dirname(p) == path)
        raise FuseOSError(errno.ENOTDIR)

    def access(self, path, amode):
        self.attributes(path)
        return 0

    def statfs(self, path):
        return dict(f_bsize=4096, f_frsize=4096, f_blocks=1 << 20, f_bfree=1 << 19,
                    f_bavail=1 << 19, f_files=1000, f_ffree=900, f_namemax=255)

    # -- the failing files -----------------------------------------------------------------
    def open(self, path, flags):
        self.maybe_hang("open", path)
        if path == "/no-open.bin":
            raise FuseOSError(errno.EACCES)
        self.attributes(path)
        self.maybe_swap(path)
        return 0

    def read(self, path, size, offset, fh):
        if offset == 0:
            self.maybe_hang("read", path)
        if path == "/fail-at-3m.bin" and offset + size > FAIL_AT:
            if offset >= FAIL_AT:
                raise FuseOSError(errno.EIO)
            size = FAIL_AT - offset  # the good part first; the next read fails
        if path == "/hang-at-4m.bin" and offset + size > HANG_AT and not self.hung:
            self.log("hang %d" % offset)
            self.wait_for_release()
            self.hung = True  # one hang per mount; the reads after it answer at once
        name = self.store_name(path)
        if name is not None:
            with self.mutex:
                return bytes(self.store[name][offset:offset + size])
        return b"\0" * max(0, min(size, SIZE - offset))

    # -- the writable folder ---------------------------------------------------------------
    def create(self, path, mode, fi=None):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EACCES)
        with self.mutex:
            self.store[name] = bytearray()
            self.modes[name] = mode & 0o7777
        return 0

    def write(self, path, data, offset, fh):
        self.maybe_hang("write", path)
        name = self.store_name(path)
        with self.mutex:
            buffer = self.store[name]
            if len(buffer) < offset:
                buffer.extend(b"\0" * (offset - len(buffer)))
            buffer[offset:offset + len(data)] = data
        return len(data)

    def truncate(self, path, length, fh=None):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EACCES)
        with self.mutex:
            del self.store[name][length:]
        return 0

    def chmod(self, path, mode):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EPERM)
        with self.mutex:
            self.modes[name] = mode & 0o7777
        return 0

    def chown(self, path, uid, gid):
        return 0

    def utimens(self, path, times=None):
        return 0

    def rename(self, old, new):
        old_name, new_name = self.store_name(old), self.store_name(new)
        if old_name is None or new_name is None:
            raise FuseOSError(errno.EXDEV)
        with self.mutex:
            if old_name not in self.store:
                raise FuseOSError(errno.ENOENT)
            self.store[new_name] = self.store.pop(old_name)
            self.modes[new_name] = self.modes.pop(old_name)
        return 0

    def unlink(self, path):
        name = self.store_name(path)
        with self.mutex:
            if name is None or name not in self.store:
                raise FuseOSError(errno.ENOENT)
            del self.store[name]
            del self.modes[name]
        return 0

    def fsync(self, path, datasync, fh):
        self.maybe_hang("fsync", path)
        return 0

    def fsyncdir(self, path, datasync, fh):
        if not WRITABLE.get(path, False):
            raise FuseOSError(errno.EIO)
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return 0


class Ready(threading.Thread):
    """Says "ready" once the mount answers, so that a test knows when to start."""

    def __init__(self, mountpoint, fs):
        super().__init__(daemon=True)
        self.mountpoint, self.fs = mountpoint, fs

    def run(self):
        for _ in range(500):
            if os.path.exists(os.path.join(self.mountpoint, "fail-at-3m.bin")):
                self.fs.log("ready")
                return
            time.sleep(0.01)


def main():
    args = sys.argv[1:]
    hang_seconds = 30.0
    if "--hang-seconds" in args:
        at = args.index("--hang-seconds")
        hang_seconds = float(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    mountpoint, state = args
    fs = FaultFs(state, hang_seconds)
    Ready(mountpoint, fs).start()
    # direct_io: every read reaches us, so the faults sit exactly where the offsets say, whatever
    # the page cache holds.
    # No attribute or entry kept by the kernel: every look reaches the file system, so that a hang
    # armed on a name is met by the next look at it.
    FUSE(fs, mountpoint, foreground=True, nothreads=False, direct_io=True, attr_timeout=0,
         entry_timeout=0, negative_timeout=0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
