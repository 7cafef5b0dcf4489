#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The PNG chart beside Pillow's PNG encoder, side by side in one run.

Both peers get the same pixels: the 800 x 600 bar and line charts of a value
file (examples/long-series.txt unless told otherwise), drawn by korvelgraph
as BMP files that Pillow loads as RGB images. Pillow is timed in this
process around save(format="PNG") into memory, as it comes (its default)
and with optimize=True; its smallest file of these pixels is also looked
for as a palette image (the three colours, optimize=True). The library is
timed through png_bench (Google Benchmark): the chart canvas's EncodePng,
and EncodePng of the same pixels as a 24-bit RasterImage.

The peers take turns, several rounds per chart, so that all see the same
machine load. The report gives each one's median time per file and its
size, and the library's ratios: time against Pillow's default save (the
target is at most 0.25) and size against Pillow's smallest file (the target
is at most 1.0).

    bench/png_vs_pillow.py [--bench build/release/bench/png_bench]
                           [--korvelgraph build/release/tools/korvelgraph]
                           [--values examples/long-series.txt]
                           [--rounds 3] [--seconds 1.0]

Needs /usr/bin/python3 with Debian's python3-pil.
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "build", "release")
KINDS = ("bar", "line")
PEERS = ("pillow", "pillow-optimize", "library-canvas", "library-image")


def pillow_save(image, **options):
    out = io.BytesIO()
    image.save(out, format="PNG", **options)
    return out.getvalue()


def time_pillow(image, seconds, **options):
    """Median wall time per save, and the file's size."""
    size = len(pillow_save(image, **options))  # also the warm-up
    times = []
    deadline = time.perf_counter() + seconds
    while time.perf_counter() < deadline or len(times) < 3:
        start = time.perf_counter()
        pillow_save(image, **options)
        times.append(time.perf_counter() - start)
    return statistics.median(times), size


def smallest_pillow_palette(image):
    """Pillow's optimized file of the pixels as a palette image, when the
    palette holds them exactly; else None."""
    colors = image.getcolors(256)
    if colors is None:
        return None
    palette = image.quantize(colors=len(colors))
    if palette.convert("RGB").tobytes() != image.tobytes():
        return None
    return len(pillow_save(palette, optimize=True))


def time_library(bench, values, kind, seconds):
    """{peer: (median wall time, size)} from png_bench."""
    result = subprocess.run(
        [bench, values, f"--benchmark_filter=/{kind}$", "--benchmark_repetitions=3",
         f"--benchmark_min_time={seconds / 6:.3f}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    runs = [b for b in json.loads(result.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    found = {}
    for peer, name in (("library-canvas", "BM_ChartEncodePng"), ("library-image", "BM_ImageEncodePng")):
        mine = [b for b in runs if b["run_name"].startswith(name + "/")]
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[mine[0]["time_unit"]]
        found[peer] = (statistics.median(b["real_time"] for b in mine) * scale, int(mine[0]["bytes"]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(BUILD, "bench", "png_bench"))
    parser.add_argument("--korvelgraph", default=os.path.join(BUILD, "tools", "korvelgraph"))
    parser.add_argument("--values", default=os.path.join(HERE, "..", "examples", "long-series.txt"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=1.0)
    args = parser.parse_args()

    images = {}
    with tempfile.TemporaryDirectory() as work:
        for kind in KINDS:
            path = os.path.join(work, kind + ".bmp")
            subprocess.run([args.korvelgraph, kind, args.values, path], check=True)
            images[kind] = Image.open(path).convert("RGB")
            images[kind].load()

    times = {kind: {peer: [] for peer in PEERS} for kind in KINDS}
    sizes = {kind: {} for kind in KINDS}
    for _ in range(args.rounds):
        for kind in KINDS:
            for peer, options in (("pillow", {}), ("pillow-optimize", {"optimize": True})):
                spent, size = time_pillow(images[kind], args.seconds, **options)
                times[kind][peer].append(spent)
                sizes[kind][peer] = size
            for peer, (spent, size) in time_library(args.bench, args.values, kind, args.seconds).items():
                times[kind][peer].append(spent)
                sizes[kind][peer] = size

    print(f"{'chart':<7}{'peer':<26}{'ms':>8}{'bytes':>8}")
    worst = {peer: [0.0, 0.0] for peer in ("library-canvas", "library-image")}
    for kind in KINDS:
        medians = {peer: statistics.median(times[kind][peer]) * 1e3 for peer in PEERS}
        for peer in PEERS:
            print(f"{kind:<7}{peer:<26}{medians[peer]:>8.2f}{sizes[kind][peer]:>8}")
        palette = smallest_pillow_palette(images[kind])
        if palette is not None:
            print(f"{kind:<7}{'pillow-palette-optimize':<26}{'':>8}{palette:>8}")
        smallest = min(size for size in (sizes[kind]["pillow"], sizes[kind]["pillow-optimize"], palette)
                       if size is not None)
        for peer in worst:
            time_ratio = medians[peer] / medians["pillow"]
            size_ratio = sizes[kind][peer] / smallest
            worst[peer] = [max(worst[peer][0], time_ratio), max(worst[peer][1], size_ratio)]
            print(f"{'':<7}{peer + ' / pillow':<26}{time_ratio:>8.3f}{size_ratio:>8.3f}")
    print("ratios: time against Pillow's default save, size against Pillow's smallest file")
    time_ratio, size_ratio = worst["library-canvas"]
    print(f"PNG chart (chart canvas), worst: time {time_ratio:.3f} (target 0.25), "
          f"size {size_ratio:.3f} (target 1.0)")
    time_ratio, size_ratio = worst["library-image"]
    print(f"EncodePng of the chart as a RasterImage, worst: time {time_ratio:.3f}, "
          f"size {size_ratio:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
