#!/usr/bin/env python3
"""Lists an archive's members, one a line, with everything that makes their
bytes: name, mode, owner, time and a digest of the contents. Two listings
compared line by line show which members of two archives differ and how.

    archive_members.py FILE.deb|FILE.zip|FILE.tar.*
A .deb lists its ar members and, within them, the members of each tar.
"""
import hashlib
import io
import sys
import tarfile
import zipfile


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def tar_lines(data, prefix):
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for m in archive.getmembers():
            contents = archive.extractfile(m).read() if m.isfile() else b""
            yield (f"{prefix}{m.name} {m.mode:o} {m.uid}:{m.gid} {m.uname}:{m.gname} "
                   f"{m.mtime} {m.type.decode()} {m.linkname} {digest(contents)}")


def ar_lines(data):
    if not data.startswith(b"!<arch>\n"):
        sys.exit("not an ar archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        name = header[:16].decode().strip().rstrip("/")
        mtime, uid, gid = (header[16:28].strip(), header[28:34].strip(), header[34:40].strip())
        mode, size = header[40:48].strip(), int(header[48:58])
        body = data[at + 60:at + 60 + size]
        yield f"{name} {mode.decode()} {uid.decode()}:{gid.decode()} {mtime.decode()} {digest(body)}"
        if ".tar" in name:
            yield from tar_lines(body, name + ":")
        at += 60 + size + size % 2


def zip_lines(path):
    with zipfile.ZipFile(path) as archive:
        for i in archive.infolist():
            yield (f"{i.filename} {i.external_attr >> 16:o} system={i.create_system} "
                   f"{'-'.join(map(str, i.date_time))} extra={i.extra.hex()} "
                   f"method={i.compress_type} {digest(archive.read(i))}")


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".deb"):
        lines = ar_lines(data)
    elif path.endswith(".zip"):
        lines = zip_lines(path)
    else:
        lines = tar_lines(data, "")
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
