#!/usr/bin/env python3
"""Reads a Windows program file's resources and checks its icon group 32512: six 32-bit images,
resource ids 1 to 6, of 16, 24, 32, 48, 64 and 256 pixels, each stored as a PNG of that size and
the same bytes as the rendered icon file's image.
Usage: icon_resources.test.py program.exe larkspiral.ico"""
import struct
import sys

RT_ICON, RT_GROUP_ICON = 3, 14
SIZES = [16, 24, 32, 48, 64, 256]


def fail(message):
    sys.exit("FAIL: " + message)


def resources(pe):
    """{(type, name, language): bytes} of every resource in the file."""
    if pe[:2] != b"MZ":
        fail("not a Windows program file")
    header = struct.unpack_from("<I", pe, 0x3C)[0]
    if pe[header:header + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", pe, header + 6)
    optional = header + 24
    magic = struct.unpack_from("<H", pe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", pe, directories + 2 * 8)
    if rsrc_size == 0:
        fail("the program file has no resources")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", pe, table + 40 * i)
        spans.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(rva):
        for vaddr, size, rawptr in spans:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        fail("address %#x lies in no section" % rva)

    base = offset(rsrc_rva)
    found = {}

    def walk(directory, path):
        named, ids = struct.unpack_from("<12xHH", pe, base + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
            key = path + (name if not name & 0x80000000 else "named",)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key)
            else:
                rva, size = struct.unpack_from("<II", pe, base + target)
                found[key] = pe[offset(rva):offset(rva) + size]

    walk(0, ())
    return found


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack_from(">II", data, 16)


def main(program, icon_file):
    found = resources(open(program, "rb").read())
    groups = {k: v for k, v in found.items() if k[0] == RT_GROUP_ICON}
    if list(groups) != [(RT_GROUP_ICON, 32512, 1033)]:
        fail("icon groups %s, expected only 32512 in language 1033" % list(groups))
    group = groups[(RT_GROUP_ICON, 32512, 1033)]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if (reserved, kind, count) != (0, 1, len(SIZES)):
        fail("the group's header says %s, expected six icons" % [reserved, kind, count])
    ico = open(icon_file, "rb").read()
    for i, size in enumerate(SIZES):
        w, h, colours, _, planes, bits, length, rid = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        expected_dim = 0 if size == 256 else size
        if (w, h, colours, planes, bits, rid) != (expected_dim, expected_dim, 0, 1, 32, i + 1):
            fail("entry %d: %s, expected %d px, 1 plane, 32 bits, id %d"
                 % (i, [w, h, colours, planes, bits, rid], size, i + 1))
        image = found.get((RT_ICON, rid, 1033))
        if image is None or len(image) != length:
            fail("icon %d is missing or its length differs from the group's" % rid)
        if png_size(image) != (size, size):
            fail("icon %d is not a %d-pixel PNG: %s" % (rid, size, png_size(image)))
        # The same image as the icon file's entry of that size (setup and program show the same).
        ico_length, ico_offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        if ico[ico_offset:ico_offset + ico_length] != image:
            fail("icon %d differs from the icon file's %d-pixel image" % (rid, size))
    print("icon group 32512: %s pixels, ids 1-6" % ", ".join(map(str, SIZES)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
