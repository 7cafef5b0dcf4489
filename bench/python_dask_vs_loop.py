#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Charts through Dask on a two-worker local cluster beside a plain loop.

examples/dask_charts.py's chart_files on its LocalCluster of two worker
processes (local_cluster) against a loop of bar_chart calls in this process,
over the same value files to new chart files; and, as the floor of what two
processes can do here without a scheduler, the same files shared out to a
multiprocessing pool of two processes. Charts per second, run side by side
in turns, medians and the ratios to the loop. The cluster is started, and its workers
import the module, before the measurements; each Dask run includes
scheduling, moving the file names to the workers and the report rows back.

    bench/python_dask_vs_loop.py [--build build/release] [--rounds 7] [--files 400]

Run it from (or point TMPDIR at) a directory on the disk to be measured.
"""
import argparse
import importlib.util
import multiprocessing
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write_value_files(folder, count):
    rng = random.Random(400)
    paths = []
    for i in range(count):
        path = os.path.join(folder, f"values-{i:04d}.txt")
        with open(path, "w") as f:
            f.writelines(f"{rng.uniform(-20, 100):.4f}\n" for _ in range(799))
        paths.append(path)
    return paths


def draw_files(pairs):
    import korvelgraphline
    for path, chart in pairs:
        korvelgraphline.bar_chart(path, chart)
    return len(pairs)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--files", type=int, default=400)
    args = parser.parse_args()
    package = os.path.abspath(os.path.join(args.build, "python"))
    sys.path.insert(0, package)
    # The worker processes import the module from the same place.
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [package,
                                                             os.environ.get("PYTHONPATH")]))
    import korvelgraphline as kgl
    from dask.distributed import Client
    spec = importlib.util.spec_from_file_location(
        "dask_charts", os.path.join(HERE, "..", "examples", "dask_charts.py"))
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)

    with tempfile.TemporaryDirectory(prefix="korvel-bench-", dir=".") as scratch, \
            example.local_cluster(2) as cluster, Client(cluster), \
            multiprocessing.get_context("spawn").Pool(2) as pool:
        paths = write_value_files(fresh(os.path.join(scratch, "values")), args.files)
        # The workers import the module with their first task: not measured.
        warm = fresh(os.path.join(scratch, "warm"))
        example.chart_files([(path, os.path.join(warm, f"{i}.bmp"))
                             for i, path in enumerate(paths[:8])])
        pool.map(draw_files, [[], []])  # the pool's processes import the module
        rates = {"loop": [], "dask": [], "pool": []}
        for _ in range(args.rounds):
            out = fresh(os.path.join(scratch, "loop"))
            start = time.perf_counter()
            for path in paths:
                kgl.bar_chart(path, os.path.join(out, os.path.basename(path)[:-4] + ".bmp"))
            rates["loop"].append(len(paths) / (time.perf_counter() - start))

            out = fresh(os.path.join(scratch, "dask"))
            pairs = [(path, os.path.join(out, os.path.basename(path)[:-4] + ".bmp"))
                     for path in paths]
            start = time.perf_counter()
            rows = example.chart_files(pairs)
            rates["dask"].append(len(paths) / (time.perf_counter() - start))
            assert all(row[4] == "ok" for row in rows)

            out = fresh(os.path.join(scratch, "pool"))
            pairs = [(path, os.path.join(out, os.path.basename(path)[:-4] + ".bmp"))
                     for path in paths]
            start = time.perf_counter()
            drawn = sum(pool.map(draw_files, [pairs[0::2], pairs[1::2]]))
            rates["pool"].append(drawn / (time.perf_counter() - start))

    loop = statistics.median(rates["loop"])
    dask = statistics.median(rates["dask"])
    pool = statistics.median(rates["pool"])
    print(f"{args.rounds} rounds of {args.files} charts; median charts per second")
    print(f"plain loop, one process        {loop:8.1f}")
    print(f"Dask, 2-worker LocalCluster    {dask:8.1f}   {dask / loop:.3f}x")
    print(f"multiprocessing pool of 2      {pool:8.1f}   {pool / loop:.3f}x")


if __name__ == "__main__":
    main()
