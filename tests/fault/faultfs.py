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
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:  # pragma: no cover - depends on the machine
    sys.stderr.write("faultfs: the Python module fusepy is missing (Debian: python3-fusepy)\n")
    sys.exit(3)

MIB = 1 << 20
SIZE = 8 * MIB
FAIL_AT = 3 * MIB
HANG_AT = 4 * MIB
READ_ONLY = ("/fail-at-3m.bin", "/hang-at-4m.bin", "/no-open.bin")


class FaultFs(Operations):
    def __init__(self, state, hang_seconds):
        self.state = state
        self.hang_seconds = hang_seconds
        self.lock = threading.Lock()
        self.store = {}  # name -> bytearray, the files of store/
        self.modes = {}
        self.now = time.time()
        self.hung = False

    # -- helpers ---------------------------------------------------------------------------
    def log(self, line):
        with self.lock, open(os.path.join(self.state, "log"), "a") as log:
            log.write(line + "\n")

    def released(self):
        return os.path.exists(os.path.join(self.state, "release"))

    @staticmethod
    def store_name(path):
        if path.startswith("/store/") and "/" not in path[len("/store/"):]:
            return path[len("/store/"):]
        return None

    # -- metadata --------------------------------------------------------------------------
    def getattr(self, path, fh=None):
        base = dict(st_uid=os.getuid(), st_gid=os.getgid(), st_atime=self.now,
                    st_mtime=self.now, st_ctime=self.now)
        if path in ("/", "/store"):
            return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path in READ_ONLY:
            return dict(base, st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=SIZE)
        name = self.store_name(path)
        with self.lock:
            if name is not None and name in self.store:
                return dict(base, st_mode=stat.S_IFREG | self.modes[name], st_nlink=1,
                            st_size=len(self.store[name]))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path == "/":
            return [".", "..", "store"] + [p[1:] for p in READ_ONLY]
        if path == "/store":
            with self.lock:
                return [".", ".."] + sorted(self.store)
        raise FuseOSError(errno.ENOTDIR)

    def access(self, path, amode):
        self.getattr(path)
        return 0

    def statfs(self, path):
        return dict(f_bsize=4096, f_frsize=4096, f_blocks=1 << 20, f_bfree=1 << 19,
                    f_bavail=1 << 19, f_files=1000, f_ffree=900, f_namemax=255)

    # -- the failing files -----------------------------------------------------------------
    def open(self, path, flags):
        if path == "/no-open.bin":
            raise FuseOSError(errno.EACCES)
        self.getattr(path)
        return 0

    def read(self, path, size, offset, fh):
        if path == "/fail-at-3m.bin" and offset + size > FAIL_AT:
            if offset >= FAIL_AT:
                raise FuseOSError(errno.EIO)
            size = FAIL_AT - offset  # the good part first; the next read fails
        if path == "/hang-at-4m.bin" and offset + size > HANG_AT and not self.hung:
            self.log("hang %d" % offset)
            deadline = time.monotonic() + self.hang_seconds
            while not self.released() and time.monotonic() < deadline:
                time.sleep(0.02)
            self.hung = True  # one hang per mount; the reads after it answer at once
        name = self.store_name(path)
        if name is not None:
            with self.lock:
                return bytes(self.store[name][offset:offset + size])
        return b"\0" * max(0, min(size, SIZE - offset))

    # -- the writable folder ---------------------------------------------------------------
    def create(self, path, mode, fi=None):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EACCES)
        with self.lock:
            self.store[name] = bytearray()
            self.modes[name] = mode & 0o7777
        return 0

    def write(self, path, data, offset, fh):
        name = self.store_name(path)
        with self.lock:
            buffer = self.store[name]
            if len(buffer) < offset:
                buffer.extend(b"\0" * (offset - len(buffer)))
            buffer[offset:offset + len(data)] = data
        return len(data)

    def truncate(self, path, length, fh=None):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EACCES)
        with self.lock:
            del self.store[name][length:]
        return 0

    def chmod(self, path, mode):
        name = self.store_name(path)
        if name is None:
            raise FuseOSError(errno.EPERM)
        with self.lock:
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
        with self.lock:
            if old_name not in self.store:
                raise FuseOSError(errno.ENOENT)
            self.store[new_name] = self.store.pop(old_name)
            self.modes[new_name] = self.modes.pop(old_name)
        return 0

    def unlink(self, path):
        name = self.store_name(path)
        with self.lock:
            if name is None or name not in self.store:
                raise FuseOSError(errno.ENOENT)
            del self.store[name]
            del self.modes[name]
        return 0

    def fsync(self, path, datasync, fh):
        return 0

    def fsyncdir(self, path, datasync, fh):
        raise FuseOSError(errno.EIO)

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
    FUSE(fs, mountpoint, foreground=True, nothreads=False, direct_io=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
