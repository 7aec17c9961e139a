#!/usr/bin/python3
"""Writes the small seed files of the fuzz corpora (fuzz/corpus/TARGET)."""
import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pixels(w, h):
    return [[(x + 3 * y) % 16 for x in range(w)] for y in range(h)]


def pcx_rle(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and row[i + run] == row[i] and run < 63:
            run += 1
        if run > 1 or row[i] >= 0xC0:
            out += bytes([0xC0 | run, row[i]])
        else:
            out.append(row[i])
        i += run
    return bytes(out)


def pcx(w, h, planes):
    bpl = (w + 7) // 8
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 1])
    struct.pack_into("<HHHHHH", header, 4, 0, 0, w - 1, h - 1, 72, 72)
    header[65] = planes
    struct.pack_into("<H", header, 66, bpl)
    data = bytearray()
    for row in pixels(w, h):
        for p in range(planes):
            plane = bytearray(bpl)
            for x, v in enumerate(row):
                if v >> p & 1:
                    plane[x // 8] |= 0x80 >> (x % 8)
            data += pcx_rle(plane)
    return bytes(header) + bytes(data)


def bmp4(w, h, rle=False):
    stride = ((w + 1) // 2 + 3) & ~3
    rows = bytearray()
    for row in reversed(pixels(w, h)):
        if rle:
            rows += bytes([w, (row[0] << 4) | row[1], 0, 0])
        else:
            line = bytearray(stride)
            for x, v in enumerate(row):
                line[x // 2] |= v << (4 if x % 2 == 0 else 0)
            rows += line
    if rle:
        rows += bytes([0, 2, 1, 1, 0, 3, 0x12, 0x34, 0, 0, 0, 1])
    table = b"".join(struct.pack("<BBBB", i * 16, i * 16, i * 16, 0) for i in range(16))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 2 if rle else 0, len(rows), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    return head + info + table + bytes(rows)


def bmp1(w, h):
    stride = ((w + 7) // 8 + 3) & ~3
    rows = bytearray()
    for row in reversed(pixels(w, h)):
        line = bytearray(stride)
        for x, v in enumerate(row):
            if v & 1:
                line[x // 8] |= 0x80 >> (x % 8)
        rows += line
    table = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(rows), 2835, 2835, 2, 0)
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + table + bytes(rows)


def gif(w, h, interlace):
    image = Image.new("P", (w, h))
    image.putpalette([i * 16 for i in range(16) for _ in range(3)])
    image.putdata([v for row in pixels(w, h) for v in row])
    out = io.BytesIO()
    image.save(out, "GIF", interlace=interlace, optimize=False)
    return out.getvalue()


def icon():
    w = h = 32
    colour = bytearray()
    mask = bytearray()
    for y in range(h):
        for x in range(0, w, 2):
            colour.append(((x + y) % 16) << 4 | ((x + y + 1) % 16))
        mask += bytes([0xC0, 0, 0, 0x03]) if y < 2 or y > 29 else bytes(4)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    table = bytes(64)
    image = info + table + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 16, 0, 1, 4, len(image), 22)
    return directory + image


def qxih(w, h):
    slice_bytes = (w + 7) // 8
    block = struct.pack("<HH", w, h) + bytes((x * 37 + 11) % 256 for x in range(4 * slice_bytes * h))
    if len(block) % 2:
        block += b"\0"
    header = bytearray(32)
    header[0:4] = b"qxIH"
    struct.pack_into("<HHHHHH", header, 4, 100, 2, 0, w, h, len(block) // 2)
    return bytes(header) + block


put("pcx", "four-planes.pcx", pcx(24, 10, 4))
put("pcx", "one-plane.pcx", pcx(17, 5, 1))
put("bmp", "four-bit.bmp", bmp4(13, 6))
put("bmp", "rle4.bmp", bmp4(8, 4, rle=True))
put("bmp", "one-bit.bmp", bmp1(19, 7))
put("gif", "plain.gif", gif(20, 9, False))
put("gif", "interlaced.gif", gif(12, 17, True))
put("image", "icon.icn", icon())
put("image", "block.icn", qxih(21, 5))
put("config", "vexo.ini", b"[colours]\r\nBorderwid=5\r\nTitlebarcolr=4\r\n  IconPath=C:\\ICON\r\n"
    b"DeskTopFile=PIC.PCX\r\nDefFontNum=2\r\nMousewait=1.5e1\r\nSetpalette=-1\r\n\x1a")
put("font", "short.fnt", bytes((i * 7) % 256 for i in range(3000)))
put("readline", "lines.txt", b"first line\r\nsecond\r\n\r\n" + b"x" * 300 + b"\n\x1a")
put("setting", "comments", b"/dev/usb/lp0\n# mine\nprinter = /dev/usb/lp1  # cable\ncolour = red\n")
put("setting", "forget", b"\n\xef\xbb\xbfPRINTER = queue:dmp\r\nprinter = |cat\r\n")
put("setting", "added", b"queue:dmp\n# no end")
