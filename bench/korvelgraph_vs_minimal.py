#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The korvelgraph program as a whole process, beside its peers.

Two comparisons, each run side by side in turns so that both peers see the
same machine load, reported as medians and ratios:

1. One chart per process: `korvelgraph bar VALUES OUT` against
   `minimal_chart VALUES OUT`, a C++ program that only calls GraphBar
   (bench/minimal_chart.cc), over an existing chart file. Target: at most
   1.05x.
2. Batch throughput: `korvelgraph bar --out-dir DIR FILE...` over many value
   files to new files, with --jobs 1 and --jobs 2, in charts per second.
   Target on two cores: two jobs at least 1.8x one job.

    bench/korvelgraph_vs_minimal.py [--build build/release] [--rounds 7]
                                    [--processes 100] [--files 200]

Run it from (or point TMPDIR at) a directory on the disk to be measured.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def write_value_files(directory, count):
    rng = random.Random(799)
    paths = []
    for i in range(count):
        path = os.path.join(directory, f"values-{i:04d}.txt")
        with open(path, "w") as f:
            f.writelines(f"{rng.uniform(-20, 100):.4f}\n" for _ in range(799))
        paths.append(path)
    return paths


def time_processes(command, count):
    """Median wall time of one run of command, over count runs."""
    times = []
    for _ in range(count):
        start = time.perf_counter()
        subprocess.run(command, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def time_batch(program, jobs, files, scratch):
    """Charts per second of one batch to new files."""
    out = os.path.join(scratch, f"batch-{jobs}")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    start = time.perf_counter()
    subprocess.run([program, "bar", "--jobs", str(jobs), "--out-dir", out] + files, check=True)
    return len(files) / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..",
                                                        "build", "release"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--processes", type=int, default=100)
    parser.add_argument("--files", type=int, default=200)
    args = parser.parse_args()
    program = os.path.join(args.build, "tools", "korvelgraph")
    minimal = os.path.join(args.build, "bench", "minimal_chart")

    with tempfile.TemporaryDirectory(prefix="korvel-bench-", dir=".") as scratch:
        files = write_value_files(scratch, args.files)
        chart = os.path.join(scratch, "chart.bmp")
        single = {"korvelgraph": [], "minimal_chart": []}
        batch = {1: [], 2: []}
        for _ in range(args.rounds):
            single["korvelgraph"].append(
                time_processes([program, "bar", files[0], chart], args.processes))
            single["minimal_chart"].append(
                time_processes([minimal, files[0], chart], args.processes))
            for jobs in (1, 2):
                batch[jobs].append(time_batch(program, jobs, files, scratch))

    program_ms = statistics.median(single["korvelgraph"]) * 1e3
    minimal_ms = statistics.median(single["minimal_chart"]) * 1e3
    print(f"{'one chart per process':<34}{'ms':>9}")
    print(f"{'  korvelgraph bar':<34}{program_ms:>9.3f}")
    print(f"{'  minimal_chart (GraphBar only)':<34}{minimal_ms:>9.3f}")
    print(f"{'  ratio korvelgraph / minimal':<34}{program_ms / minimal_ms:>9.2f}")
    one, two = statistics.median(batch[1]), statistics.median(batch[2])
    print(f"{'batch of ' + str(args.files) + ' charts, new files':<34}{'charts/s':>9}")
    print(f"{'  --jobs 1':<34}{one:>9.0f}")
    print(f"{'  --jobs 2':<34}{two:>9.0f}")
    print(f"{'  ratio 2 jobs / 1 job':<34}{two / one:>9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
