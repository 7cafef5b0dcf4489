#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Remakes the PNG seed corpus in fuzz/seeds-png: small files of every
colour type and bit depth, written by this library (through the
cross-check helper), by Pillow (python3-pil) and by hand (interlaced,
16-bit, cut short, a broken checksum). Inputs the fuzzer found worth keeping
(found-*) are left as they are.

    fuzz/make_png_seeds.py build/release/tests/korvel_png_cross_check
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds-png")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def by_hand(width, height, depth, color_type, rows, interlace=0, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(name, data):
    with open(os.path.join(SEEDS, name), "wb") as f:
        f.write(data)


def main():
    helper = sys.argv[1]
    os.makedirs(SEEDS, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([helper, "write", work], check=True)
        for name in sorted(os.listdir(work)):
            if name.endswith(".png") and os.path.getsize(os.path.join(work, name)) <= 2048:
                shutil.copy(os.path.join(work, name), os.path.join(SEEDS, "ours-" + name))

    gradient = Image.linear_gradient("L").resize((7, 5))
    rgb = Image.merge("RGB", (gradient, gradient.transpose(0), gradient.rotate(90).resize((7, 5))))
    rgba = rgb.copy()
    rgba.putalpha(gradient)
    rgb.convert("1").save(os.path.join(SEEDS, "pillow-gray-1bit-7x5.png"))
    rgb.convert("L").save(os.path.join(SEEDS, "pillow-gray-7x5.png"))
    rgba.convert("LA").save(os.path.join(SEEDS, "pillow-gray-alpha-7x5.png"))
    rgb.save(os.path.join(SEEDS, "pillow-rgb-key-7x5.png"), transparency=rgb.getpixel((1, 1)))
    rgba.save(os.path.join(SEEDS, "pillow-rgba-7x5.png"))
    rgb.quantize(colors=4).save(os.path.join(SEEDS, "pillow-palette-2bit-7x5.png"), bits=2)
    rgb.quantize(colors=16).save(os.path.join(SEEDS, "pillow-palette-alpha-7x5.png"),
                                 transparency=bytes(range(0, 160, 10)))

    write("hand-gray-4bit-key-3x2.png",
          by_hand(3, 2, 4, 0, [b"\x12\x30", b"\xf0\x10"], extra=chunk(b"tRNS", b"\0\x03")))
    write("hand-interlaced-2x2.png", by_hand(2, 2, 8, 0, [b"\1\2", b"\3\4"], interlace=1))
    write("hand-16bit-1x1.png", by_hand(1, 1, 16, 2, [bytes(6)]))
    write("hand-phys-text-1x1.png", by_hand(1, 1, 8, 0, [b"\x80"],
                                            extra=chunk(b"pHYs", struct.pack(">IIB", 2834, 3780, 1)) +
                                            chunk(b"tEXt", b"Title\0seed")))
    good = by_hand(3, 1, 8, 2, [bytes(range(9))])
    write("hand-rgb-cut.png", good[:len(good) - 15])
    broken = bytearray(good)
    broken[-20] ^= 1  # inside the compressed data: its chunk's CRC no longer matches
    write("hand-rgb-bad-crc.png", bytes(broken))
    print("\n".join(sorted(os.listdir(SEEDS))))


if __name__ == "__main__":
    sys.exit(main())
