#!/usr/bin/python3
"""Checks an archive written by the packer with Python's own zip reader.

usage: check_zip.py ARCHIVE NAME CONTENT

  NAME     name of the packed entry (UTF-8), which must be the archive's only entry
  CONTENT  file holding what that entry must contain

Prints every fault found, one a line, and exits with 1 when there is any.
"""

import struct
import sys
import zipfile
import zlib

DEFLATED_MAXIMUM = 0x2  # general purpose bits 1-2 of a deflated entry: level 8 or 9
ENCRYPTED = 0x1
LEVEL_9_SLACK = 0.005
LEVEL_9_SLACK_BYTES = 8


def extra_blocks(extra):
    """The extra field's blocks as a set: libzip rewrites a local header with its blocks in
    another order, which changes nothing they say."""
    blocks = set()
    while len(extra) >= 4:
        tag, size = struct.unpack("<HH", extra[:4])
        blocks.add((tag, extra[4:4 + size]))
        extra = extra[4 + size:]
    return blocks


def local_entry(path, info):
    """The entry's local header and compressed bytes, as they lie in the archive."""
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        name = f.read(name_length)
        extra = f.read(extra_length)
        return header, name, extra_blocks(extra), f.read(info.compress_size)


def level_9_size(data):
    """The size zlib deflates the data to at level 9, with either memory level."""
    sizes = []
    for memory_level in (8, 9):
        compressor = zlib.compressobj(9, zlib.DEFLATED, -15, memory_level)
        sizes.append(len(compressor.compress(data) + compressor.flush()))
    return min(sizes)


def deflated_as_tightly_as_level_9(compressed, content):
    """The packer deflates in blocks on every core: each block's start finds no earlier
    bytes to refer to, and a tiny file may be stored rather than coded, so it may exceed
    zlib's level 9 by half a per cent and a few bytes, never more."""
    return len(compressed) <= level_9_size(content) * (1 + LEVEL_9_SLACK) + LEVEL_9_SLACK_BYTES


def check_packed(path, archive, name, content):
    faults = []
    names = archive.namelist()
    if names.count(name) != 1:
        return ["%r is %d times in the archive" % (name, names.count(name))]
    info = archive.getinfo(name)
    if info.compress_type != zipfile.ZIP_DEFLATED:
        faults.append("%r is not deflated (method %d)" % (name, info.compress_type))
    elif not deflated_as_tightly_as_level_9(local_entry(path, info)[3], content):
        faults.append("%r is not deflated as tightly as at level 9" % name)
    if info.flag_bits & 0x6 != DEFLATED_MAXIMUM:
        faults.append("%r is not marked as deflated at maximum level" % name)
    if info.flag_bits & ENCRYPTED:
        faults.append("%r is encrypted" % name)
    if "/" in name or "\\" in name:
        faults.append("%r has a directory part" % name)
    if archive.read(name) != content:
        faults.append("%r does not hold the content" % name)
    return faults


def main(path, name, content_path):
    with open(content_path, "rb") as f:
        content = f.read()
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        faults = ["%r fails its CRC check" % bad] if bad else []
        faults += check_packed(path, archive, name, content)
        faults += ["unexpected entry %r" % n for n in archive.namelist() if n != name]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
