#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A card for the tests: a FUSE file system that passes everything through to a backing
folder, and can lie about one file.

    lying_card.py BACKING MOUNTPOINT --log LOG
                  [--corrupt NAME | --drop NAME | --fail-close NAME | --fail-fsync NAME]
                  [--write-rate BYTES] [--read-rate BYTES]

--corrupt NAME     stores every byte written to NAME inverted, but says the write succeeded;
--drop NAME        throws away what is written to NAME, but says the write succeeded;
--fail-close NAME  fails every close() of NAME (the flush that each close sends) with EIO,
                   after the bytes were stored, as a driver does that reports a failed
                   write only at the end;
--fail-fsync NAME  fails every fsync() of NAME with EIO.
NAME is a path below the mount point ("GAMES/PIT.BIN"), matched ignoring ASCII letter case.

--write-rate BYTES, --read-rate BYTES make the card slow: the bytes of all files' writes
(or reads) together pass at most at that many bytes a second, as through a slow card.

The kernel's page cache stays on (files are opened with keep_cache), so a reader that does
not get past the cache still sees the bytes that were written and not those stored: only a
read that drops the cached pages finds out that the card lied.

Every read that reaches the card, write, flush and fsync (and create, truncate, unlink,
rename) is appended to LOG as one line: the operation, TAB, the path below the mount point
(with "\\", TAB and LF escaped as "\\\\", "\\t", "\\n"), and for a read or write TAB and
the number of bytes; a rename has the old and the new path. The file is opened for
appending, so a test may truncate it
to start counting afresh.

The daemon stays in the foreground and ends with the process that started it.
"""

import argparse
import ctypes
import errno
import os
import signal
import sys
import threading
import time

import fusepy

# Paths arrive as bytes; Latin-1 maps each byte to one character and back, so that names
# that are not valid UTF-8 pass through unchanged.
ENCODING = "latin-1"


def die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM, 0, 0, 0)
    if os.getppid() == 1:
        sys.exit(1)


def escaped(raw):
    return raw.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n")


class Throttle:
    """Lets bytes pass at a steady rate: each call waits until the bytes before it would have
    passed at that rate, then books its own."""

    def __init__(self, bytes_per_second):
        self.rate = bytes_per_second
        self.free_at = time.monotonic()
        self.lock = threading.Lock()

    def wait_for(self, count):
        if not self.rate:
            return
        with self.lock:
            now = time.monotonic()
            start = max(self.free_at, now)
            self.free_at = start + count / self.rate
            wait = self.free_at - now
        time.sleep(wait)


class LyingCard(fusepy.Operations):
    use_ns = True

    def __init__(self, backing, log_path, mode, target, write_rate=0, read_rate=0):
        self.backing = os.fsencode(os.path.abspath(backing))
        self.writes = Throttle(write_rate)
        self.reads = Throttle(read_rate)
        self.mode = mode
        self.target = target.encode("utf-8").lstrip(b"/").lower() if target else None
        self.log = open(log_path, "ab", buffering=0)
        self.log_lock = threading.Lock()

    # Paths.

    def raw(self, path):
        return path.encode(ENCODING)

    def real(self, path):
        return self.backing + self.raw(path)

    def is_target(self, path):
        return self.target is not None and self.raw(path).lstrip(b"/").lower() == self.target

    def note(self, operation, *fields):
        line = operation.encode() + b"".join(b"\t" + field for field in fields) + b"\n"
        with self.log_lock:
            self.log.write(line)

    def note_path(self, operation, path, *extra):
        self.note(operation, escaped(self.raw(path).lstrip(b"/")), *extra)

    # Metadata.

    def getattr(self, path, fh=None):
        st = os.fstat(fh.fh) if fh is not None else os.lstat(self.real(path))
        names = ("st_mode", "st_ino", "st_dev", "st_nlink", "st_uid", "st_gid", "st_size",
                 "st_blocks", "st_rdev")
        attrs = {name: getattr(st, name) for name in names}
        attrs["st_atime"] = st.st_atime_ns
        attrs["st_mtime"] = st.st_mtime_ns
        attrs["st_ctime"] = st.st_ctime_ns
        return attrs

    def access(self, path, amode):
        if not os.access(self.real(path), amode, follow_symlinks=False):
            raise fusepy.FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self.real(path), follow_symlinks=False)
        else:
            os.utime(self.real(path), ns=times, follow_symlinks=False)

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        names = ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree",
                 "f_favail", "f_flag", "f_namemax")
        return {name: getattr(st, name) for name in names}

    # Folders and names.

    def readdir(self, path, fh):
        return [".", ".."] + [name.decode(ENCODING) for name in os.listdir(self.real(path))]

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def mknod(self, path, mode, dev):
        os.mknod(self.real(path), mode, dev)

    def unlink(self, path):
        os.unlink(self.real(path))
        self.note_path("unlink", path)

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))
        self.note("rename", escaped(self.raw(old).lstrip(b"/")), escaped(self.raw(new).lstrip(b"/")))

    def symlink(self, target, source):
        # fusepy names them the other way round: `target` is the new link, `source` its text.
        os.symlink(self.raw(source), self.real(target))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def readlink(self, path):
        return os.readlink(self.real(path)).decode(ENCODING)

    # Files.

    def open(self, path, fi):
        fi.fh = os.open(self.real(path), fi.flags & ~os.O_CREAT)
        fi.keep_cache = 1
        return 0

    def create(self, path, mode, fi):
        fi.fh = os.open(self.real(path), fi.flags | os.O_CREAT, mode)
        fi.keep_cache = 1
        self.note_path("create", path)
        return 0

    def read(self, path, size, offset, fh):
        data = os.pread(fh.fh, size, offset)
        self.reads.wait_for(len(data))
        self.note_path("read", path, str(len(data)).encode())
        return data

    def write(self, path, data, offset, fh):
        self.writes.wait_for(len(data))
        self.note_path("write", path, str(len(data)).encode())
        if self.is_target(path):
            if self.mode == "drop":
                return len(data)
            if self.mode == "corrupt":
                data = bytes(byte ^ 0xFF for byte in data)
        return os.pwrite(fh.fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh.fh, length)
        else:
            os.truncate(self.real(path), length)
        self.note_path("truncate", path)

    def flush(self, path, fh):
        self.note_path("flush", path)
        self.fail_if_told("close", path)
        # Like close(2) on the backing file, without closing it: writes out what it holds.
        os.close(os.dup(fh.fh))

    def fsync(self, path, datasync, fh):
        self.note_path("fsync", path)
        self.fail_if_told("fsync", path)
        if datasync:
            os.fdatasync(fh.fh)
        else:
            os.fsync(fh.fh)

    def release(self, path, fh):
        os.close(fh.fh)

    # Failures.

    def fail_if_told(self, operation, path):
        if self.is_target(path) and self.mode == "fail-" + operation:
            raise fusepy.FuseOSError(errno.EIO)


def main():
    parser = argparse.ArgumentParser(description="A pass-through card file system that can lie.")
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--log", required=True)
    lies = parser.add_mutually_exclusive_group()
    lies.add_argument("--corrupt", metavar="NAME")
    lies.add_argument("--drop", metavar="NAME")
    lies.add_argument("--fail-close", metavar="NAME")
    lies.add_argument("--fail-fsync", metavar="NAME")
    parser.add_argument("--write-rate", type=int, default=0, metavar="BYTES")
    parser.add_argument("--read-rate", type=int, default=0, metavar="BYTES")
    # Only root, or a user that /etc/fuse.conf allows it (Debian ships it off), may let
    # other users into the mount; fusermount refuses the whole mount otherwise.
    parser.add_argument("--allow-other", action="store_true")
    arguments = parser.parse_args()

    die_with_parent()
    mode, target = "plain", None
    if arguments.corrupt:
        mode, target = "corrupt", arguments.corrupt
    elif arguments.drop:
        mode, target = "drop", arguments.drop
    elif arguments.fail_close:
        mode, target = "fail-close", arguments.fail_close
    elif arguments.fail_fsync:
        mode, target = "fail-fsync", arguments.fail_fsync
    card = LyingCard(arguments.backing, arguments.log, mode, target, arguments.write_rate,
                     arguments.read_rate)
    fusepy.FUSE(card, arguments.mountpoint, raw_fi=True, encoding=ENCODING, foreground=True,
                nothreads=True, big_writes=True, max_write=131072, fsname="vexmire-lying-card",
                subtype="lyingcard", **({"allow_other": True} if arguments.allow_other else {}))


if __name__ == "__main__":
    main()
