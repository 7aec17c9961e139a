#!/usr/bin/env python3
"""The kernel's picture readers against an independent decoder.

Each picture file is drawn on a headless screen by the picture control (the
draw-picture tool) and decoded by Pillow; every pixel's colour index must
agree. The files are the program's own data files and pictures made here,
by Pillow or by the small writers below, in each format and variant the
readers take.
"""

import argparse
import io
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

WIDTH, HEIGHT = 640, 480

# The kernel palette, 6-bit DAC values widened as the display widens them.
DAC = [(0, 0, 0), (31, 0, 0), (0, 31, 0), (31, 31, 0), (0, 0, 31), (31, 0, 31), (0, 31, 31), (47, 47, 47),
       (31, 31, 31), (63, 0, 0), (0, 63, 0), (63, 63, 0), (0, 0, 63), (63, 0, 63), (0, 63, 63), (63, 63, 63)]
PALETTE = [tuple((v << 2) | (v >> 4) for v in c) for c in DAC]
INDEX_OF_RGB = {rgb: i for i, rgb in enumerate(PALETTE)}


def pattern(width, height, colours=16):
    """Indices that change along rows and columns, in runs of varying length."""
    return [[(x // (1 + y % 5) + 3 * y + x * x // 97) % colours for x in range(width)] for y in range(height)]


def p_image(rows, colours=16):
    image = Image.new("P", (len(rows[0]), len(rows)))
    image.putdata([v for row in rows for v in row])
    flat = [c for rgb in PALETTE[:colours] for c in rgb]
    image.putpalette(flat)
    return image


def pcx_planes(rows):
    """A 4-plane PCX, each scan line coded as one run-length stream."""
    height, width = len(rows), len(rows[0])
    per_line = (width + 15) // 16 * 2
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 1, 0, 0, width - 1, height - 1, 96, 96)
    header += bytes(c for rgb in PALETTE for c in rgb) + bytes([0, 4]) + struct.pack("<HH", per_line, 1)
    out = bytearray(header.ljust(128, b"\0"))
    for row in rows:
        line = bytearray(per_line * 4)
        for plane in range(4):
            for x, v in enumerate(row):
                if v >> plane & 1:
                    line[plane * per_line + x // 8] |= 0x80 >> (x % 8)
        i = 0
        while i < len(line):
            run = 1
            while i + run < len(line) and run < 63 and line[i + run] == line[i]:
                run += 1
            if run > 1 or line[i] >= 0xC0:
                out.append(0xC0 | run)
            out.append(line[i])
            i += run
    return bytes(out)


def bmp_4bit(rows, top_down=False, rle=False):
    height, width = len(rows), len(rows[0])
    order = rows if top_down else rows[::-1]
    data = bytearray()
    for row in order:
        if rle:
            x = 0
            while x < width:
                if x + 8 <= width and len(set(row[x:x + 8])) > 2:
                    # A literal run. Its length is kept even: Pillow drops the
                    # last pixel of an odd one.
                    count = 8
                    packed = bytes(row[x + i] << 4 | row[x + i + 1] for i in range(0, count, 2))
                    data += bytes([0, count]) + packed
                    x += count
                else:
                    count = 1
                    while x + count < width and count < 255 and row[x + count] == row[x]:
                        count += 1
                    data += bytes([count, row[x] * 17])
                    x += count
            data += b"\0\0"
        else:
            packed = bytearray((row[i] << 4 | (row[i + 1] if i + 1 < width else 0)) for i in range(0, width, 2))
            data += packed.ljust((len(packed) + 3) // 4 * 4, b"\0")
    if rle:
        data += b"\0\1"
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in PALETTE)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 4, 2 if rle else 0,
                       len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + bytes(data)


def drawn(tool, path, rect, background):
    with tempfile.NamedTemporaryFile(suffix=".raw") as out:
        result = subprocess.run([tool, str(path), *map(str, rect), out.name, "--background", str(background)],
                                check=True, capture_output=True, text=True)
        return int(result.stdout.strip()), Path(out.name).read_bytes()


def expected_indices(path):
    """Pillow's reading of the file as colour indices; None for a transparent pixel."""
    image = Image.open(path)
    if image.format == "ICO":
        rgba = image.convert("RGBA")
        return rgba.size, [None if a == 0 else INDEX_OF_RGB[(r, g, b)] for r, g, b, a in rgba.getdata()]
    if image.mode == "1":
        return image.size, [1 if v else 0 for v in image.getdata()]
    if image.mode != "P":
        raise ValueError(f"{path}: Pillow reads it as {image.mode}")
    return image.size, list(image.getdata())


def check(tool, path, rect, at, background):
    """Draws the file in rect and compares the picture at `at` with Pillow's."""
    result, screen = drawn(tool, path, rect, background)
    if result != 0:
        return [f"{path.name}: the picture control answered {result}"]
    (width, height), indices = expected_indices(path)
    full_width = width
    width = min(width, rect[2] - at[0] + 1)
    height = min(height, rect[3] - at[1] + 1)
    faults = []
    for y in range(height):
        for x in range(width):
            want = indices[y * full_width + x]
            want = background if want is None else want
            got = screen[(at[1] + y) * WIDTH + at[0] + x]
            if got != want:
                faults.append(f"{path.name}: pixel ({x}, {y}) drawn {got}, Pillow reads {want}")
                if len(faults) > 5:
                    return faults
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--draw", required=True, help="the draw-picture tool")
    parser.add_argument("--data", required=True, help="the program's data directory")
    args = parser.parse_args()
    data = Path(args.data)

    faults = []
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)

        def made(name, content):
            path = work / name
            if isinstance(content, Image.Image):
                buffer = io.BytesIO()
                content.save(buffer, **made.options)
                content = buffer.getvalue()
            path.write_bytes(content)
            return path

        rows = pattern(203, 61)
        files = [
            (data / "ZORP" / "DMP16.PCX", (76, 120, 340, 336), (72, 120)),
            (made("PLANES.PCX", pcx_planes(rows)), (8, 8, 639, 479), (8, 8)),
            (made("STORED.BMP", bmp_4bit(rows)), (3, 5, 639, 479), (3, 5)),
            (made("TOPDOWN.BMP", bmp_4bit(rows, top_down=True)), (3, 5, 639, 479), (3, 5)),
            (made("RLE4.BMP", bmp_4bit(rows, rle=True)), (3, 5, 639, 479), (3, 5)),
        ]
        for name in ("QXINFO", "QXWARN", "QXSTOP", "QXEROR"):
            files.append((data / "ICON" / f"{name}.ICN", (100, 60, 131, 91), (100, 60)))
        made.options = {"format": "BMP"}
        files.append((made("MONO.BMP", p_image(rows).convert("1", dither=Image.Dither.NONE)), (1, 2, 639, 479), (1, 2)))
        made.options = {"format": "PCX"}
        files.append((made("MONO.PCX", p_image(rows).convert("1", dither=Image.Dither.NONE)), (16, 2, 639, 479), (16, 2)))
        for interlace in (False, True):
            made.options = {"format": "GIF", "interlace": interlace}
            files.append((made(f"PLAIN{int(interlace)}.GIF", p_image(rows)), (7, 9, 639, 479), (7, 9)))
        made.options = {"format": "GIF", "transparency": 4}
        files.append((made("CLEAR.GIF", p_image(rows)), (7, 9, 639, 479), (7, 9)))

        for path, rect, at in files:
            # A one-plane picture changes only plane 0: draw it on colour 0.
            background = 0 if path.name == "MONO.PCX" else 5
            faults += check(args.draw, path, rect, at, background)
    for fault in faults:
        print(fault)
    print(f"{len(files)} pictures checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
