#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Charts from two Python threads beside charts from one.

The module releases the GIL while it reads values and draws, encodes and
writes a chart, so Python threads draw in parallel. Charts per second with
one thread and with two, run side by side in turns so that both see the
same machine load, reported as medians and the ratio. Target on two cores:
two threads at least 1.7x one.

1. bytes:    799 numbers (a NumPy array) drawn to BMP bytes in memory,
              each array BYTES_PASSES times: a chart to bytes takes a
              fraction of one to a file, and a run of a few milliseconds
              would measure the starting of threads and the machine's
              noise.
2. new files: value files of 799 numbers drawn to new chart files (an
              empty folder each run), as a batch of charts does.
3. existing:  the same over the chart files of the run before: each
              replacement also gives back the old file's pages, work of
              the kernel that two threads share less well.

    bench/python_threads.py [--build build/release] [--rounds 15] [--charts 80]

Measure on a quiet machine: other programs on the two cores take from the
two threads first. The cores the process kept busy (CPU time over wall
time, in brackets) show it: two threads on a quiet machine keep close to
2.0 busy.
"""
import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BYTES_PASSES = 20


def write_values(path, seed, count=799):
    rng = random.Random(seed)
    with open(path, "w") as f:
        f.writelines(f"{rng.uniform(-20, 100):.4f}\n" for _ in range(count))


def charts_per_second(calls, threads, folder):
    """Runs the calls on threads threads, each taking every threads-th one;
    a call gets the folder for its chart, if it writes one. Returns the
    charts per second and the cores the process kept busy meanwhile."""
    def work(first):
        for call in calls[first::threads]:
            call(folder)
    workers = [threading.Thread(target=work, args=(i,)) for i in range(threads)]
    cpu = time.process_time()
    start = time.perf_counter()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    elapsed = time.perf_counter() - start
    return len(calls) / elapsed, (time.process_time() - cpu) / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--charts", type=int, default=80)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import numpy
    import korvelgraphline as kgl

    with tempfile.TemporaryDirectory(prefix="korvel-bench-", dir=".") as scratch:
        paths = []
        for i in range(args.charts):
            path = os.path.join(scratch, f"values-{i:03d}.txt")
            write_values(path, i)
            paths.append(path)
        arrays = [numpy.loadtxt(path, dtype=numpy.float32) for path in paths]
        def chart_file(path):
            return lambda folder: kgl.bar_chart(
                path, os.path.join(folder, os.path.basename(path)[:-4] + ".bmp"))
        to_files = [chart_file(path) for path in paths]
        cases = {
            "bytes": [lambda folder, a=a: kgl.bar_chart(a) for a in arrays] * BYTES_PASSES,
            "new files": to_files,
            "existing": to_files,
        }
        existing = os.path.join(scratch, "existing")
        os.mkdir(existing)
        rates = {(case, threads): [] for case in cases for threads in (1, 2)}
        for round in range(args.rounds):
            for case, calls in cases.items():
                for threads in (1, 2):
                    folder = existing
                    # Every run starts with the files of the runs before
                    # written back, so that the kernel's writeback does not
                    # take a core from it.
                    os.sync()
                    if case == "new files":
                        folder = os.path.join(scratch, f"new-{round}-{threads}")
                        os.mkdir(folder)
                    rates[(case, threads)].append(charts_per_second(calls, threads, folder))
                    if case == "new files":
                        shutil.rmtree(folder)

    print(f"{args.rounds} rounds of {args.charts} charts ({args.charts * BYTES_PASSES} to bytes); "
          "median charts per second, and the cores kept busy")
    print(f"{'case':10} {'1 thread':>16} {'2 threads':>16} {'ratio':>7}")
    for case in cases:
        one, two = ([statistics.median(measure[i] for measure in rates[(case, threads)])
                     for i in (0, 1)] for threads in (1, 2))
        print(f"{case:10} {one[0]:9.1f} ({one[1]:.2f}) {two[0]:9.1f} ({two[1]:.2f}) "
              f"{two[0] / one[0]:6.3f}x")


if __name__ == "__main__":
    main()
