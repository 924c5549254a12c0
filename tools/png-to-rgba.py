#!/usr/bin/env python3
"""Turns a PNG into raw RGBA pixels (4 bytes a pixel, top row first), as a C++ source that defines
`lark::config::RgbaPicture NAME()` (by default `application_icon_rgba`), or as the bare bytes with
--raw. Reads the images the icon build makes (8-bit, colour type RGBA or RGB, not interlaced) and
refuses any other, so the program never embeds a picture it cannot show.
Usage: png-to-rgba.py [--raw | --function NAME] in.png out"""
import struct
import sys
import zlib


def fail(message):
    sys.exit("png-to-rgba: " + message)


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG image")
    pos, header, idat = 8, None, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            fail("the image is cut short")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None or not idat:
        fail("the image has no header or no pixels")
    width, height, depth, colour, _, _, interlace = header
    channels = {6: 4, 2: 3}.get(colour)
    if depth != 8 or channels is None or interlace != 0 or width == 0 or height == 0:
        fail("only 8-bit RGB or RGBA images without interlacing are read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        fail("the pixel data has the wrong length")
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = left
            elif kind == 2:
                predictor = up
            elif kind == 3:
                predictor = (left + up) // 2
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            else:
                fail("unknown row filter %d" % kind)
            row[i] = (row[i] + predictor) & 0xFF
        previous = row
        if channels == 4:
            out += row
        else:
            for x in range(width):
                out += row[x * 3:x * 3 + 3] + b"\xff"
    return width, height, bytes(out)


def main(argv):
    raw = argv[:1] == ["--raw"]
    function = "application_icon_rgba"
    args = argv[1:] if raw else argv
    if args[:1] == ["--function"] and len(args) > 1:
        function, args = args[1], args[2:]
    if len(args) != 2 or not function.isidentifier():
        fail("usage: png-to-rgba.py [--raw | --function NAME] in.png out")
    with open(args[0], "rb") as f:
        width, height, pixels = decode(f.read())
    if raw:
        with open(args[1], "wb") as f:
            f.write(pixels)
        return
    rows = ",\n".join(",".join(str(b) for b in pixels[i:i + 32]) for i in range(0, len(pixels), 32))
    with open(args[1], "w") as f:
        f.write("// Made by tools/png-to-rgba.py from %s; do not edit.\n" % args[0].rsplit("/", 1)[-1])
        f.write("#include \"config/application_icon.hpp\"\n\nnamespace lark::config {\nnamespace {\n")
        f.write("const std::uint8_t kPixels[] = {\n%s};\n}  // namespace\n\n" % rows)
        f.write("RgbaPicture %s() { return {kPixels, %d, %d}; }\n\n" % (function, width, height))
        f.write("}  // namespace lark::config\n")


if __name__ == "__main__":
    main(sys.argv[1:])
