#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""PNG files checked against Pillow, an independent decoder and encoder.

  1. What the library writes at every depth, Pillow decodes to the pixels a
     BMP file of the same image loads back as.
  2. What Pillow writes, of every colour type it can, the library loads to
     the pixels Pillow itself decodes, at the depth the colour type gives;
     16-bit files are refused.
  3. A chart as PNG from the chart canvas decodes, in Pillow, to exactly the
     pixels of the BMP chart GraphBar or GraphLine writes for the same values.

    png_pillow_check.py HELPER EXAMPLES_DIR

HELPER is the korvel_png_cross_check program. Run by CTest where Pillow
(Debian: python3-pil) is installed. Prints one line per check and exits 1
if any failed.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what)
    if not ok:
        failures.append(what)


def chunks(path):
    """The chunks of a PNG file: {type: [data, ...]}."""
    with open(path, "rb") as f:
        data = f.read()
    found, at = {}, 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        found.setdefault(kind.decode("latin-1"), []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    return found


def library_to_pillow(helper, work):
    subprocess.run([helper, "write", work], check=True)
    with open(os.path.join(work, "cases.txt")) as listing:
        for line in listing:
            name, width, height = line.split()
            image = Image.open(os.path.join(work, name + ".png"))
            with open(os.path.join(work, name + ".rgba"), "rb") as f:
                expected = f.read()
            got = image.convert("RGBA").tobytes()
            check(image.size == (int(width), int(height)) and got == expected,
                  f"Pillow decodes the library's {name}.png ({image.mode}) to the BMP file's pixels")


def pillow_images():
    """(name, image, save options, expected loaded depth) of every kind of
    file Pillow writes; depth None means refused as 16-bit."""
    gradient = Image.linear_gradient("L").resize((37, 11))
    rgb = Image.merge("RGB", (gradient, gradient.rotate(90).resize((37, 11)), gradient.transpose(0)))
    rgba = rgb.copy()
    rgba.putalpha(gradient.point(lambda v: 255 - v))
    cases = [
        ("1-bit", rgb.convert("1"), {}, 24),
        ("gray", rgb.convert("L"), {}, 24),
        ("gray-key", rgb.convert("L"), {"transparency": 128}, 32),
        ("gray-alpha", rgba.convert("LA"), {}, 32),
        ("rgb", rgb, {}, 24),
        ("rgb-key", rgb, {"transparency": rgb.getpixel((3, 4))}, 32),
        ("rgba", rgba, {}, 32),
        ("16-bit gray", rgb.convert("I").point(lambda v: v * 200).convert("I;16"), {}, None),
    ]
    for colors, bits in ((2, 1), (4, 2), (16, 4), (256, 8)):
        palette = rgb.quantize(colors=colors)
        cases.append((f"palette-{colors}", palette, {"bits": bits}, None))
    palette = rgb.quantize(colors=16)
    cases.append(("palette-alpha", palette, {"transparency": bytes(range(0, 160, 10))}, 32))
    return cases


def indexed_depth(path):
    entries = len(chunks(path)["PLTE"][0]) // 3
    return 1 if entries <= 2 else 4 if entries <= 16 else 8


def pillow_to_library(helper, work):
    for name, image, options, depth in pillow_images():
        path = os.path.join(work, "pillow-" + name.replace(" ", "-") + ".png")
        image.save(path, **options)
        out = path + ".out"
        run = subprocess.run([helper, "read", path, out], capture_output=True, text=True)
        if "16-bit" in name:
            check(run.returncode == 3 and "16-bit" in run.stdout,
                  f"the library refuses Pillow's {name} file: {run.stdout.strip()}")
            continue
        if depth is None:
            depth = indexed_depth(path)
        if run.returncode != 0:
            check(False, f"the library loads Pillow's {name} file: {run.stdout.strip()}")
            continue
        with open(out, "rb") as f:
            head = f.readline().split()
            pixels = f.read()
        decoded = Image.open(path).convert("RGBA")
        expected = decoded.tobytes()
        if depth != 32:  # no alpha in the file: the library's pixels carry 0
            expected = bytes(v if i % 4 != 3 else 0 for i, v in enumerate(expected))
        header = chunks(path)["IHDR"][0]
        check([int(v) for v in head] == [depth, *decoded.size] and pixels == expected,
              f"the library loads Pillow's {name} file ({header[8]}-bit samples) "
              f"as a {depth}-bit image of Pillow's pixels")


def charts(helper, examples, work):
    for values in sorted(glob.glob(os.path.join(examples, "*.txt"))):
        for kind in ("bar", "line"):
            stem = os.path.join(work, f"{os.path.basename(values)[:-4]}-{kind}")
            subprocess.run([helper, "chart", kind, values, stem + ".png", stem + ".bmp"], check=True)
            png, bmp = Image.open(stem + ".png"), Image.open(stem + ".bmp")
            header = chunks(stem + ".png")["IHDR"][0]
            same = png.convert("RGB").tobytes() == bmp.convert("RGB").tobytes()
            check(same and png.size == (800, 600),
                  f"{os.path.basename(stem)}: the PNG chart ({os.path.getsize(stem + '.png')} bytes, "
                  f"{header[8]}-bit palette) holds the BMP chart's pixels")


def main():
    helper, examples = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        library_to_pillow(helper, work)
        pillow_to_library(helper, work)
        charts(helper, examples, work)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
