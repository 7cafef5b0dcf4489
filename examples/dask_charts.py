#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draws a chart for every value file under a folder, on a Dask cluster.

    examples/dask_charts.py VALUES CHARTS [--kind bar|line] [--format bmp|png]
                            [--pattern GLOB] [--workers N | --scheduler ADDRESS]

Every file under VALUES whose name matches GLOB (default *.txt), in any
subfolder, becomes a chart in the same place under CHARTS, named after it
(VALUES/2024/may.txt becomes CHARTS/2024/may.bmp). Beside the charts,
CHARTS/report.csv lists every file with its chart, the values plotted, the
largest value and a status: "ok", or the error that stopped the chart. The
program exits with 1 when any chart failed.

Without --scheduler it starts a cluster of N worker processes on this
machine (dask.distributed.LocalCluster, N = 2 by default). With
--scheduler tcp://HOST:8786 it sends the work to a cluster that is already
running (dask-scheduler on one machine, dask-worker tcp://HOST:8786 on
each of the others); every worker needs the korvelgraphline module, and
VALUES and CHARTS must be the same paths on every machine (a shared file
system), since the workers read and write the files themselves. Start
those workers with the environment of CHART_WORKER_ENVIRONMENT below
(MALLOC_TRIM_THRESHOLD_=16777216 MALLOC_MMAP_THRESHOLD_=8388608 dask-worker
...): Dask's own default makes every chart take more than twice as long.

The functions below are the same work for use from Python:
chart_files() for value files, chart_arrays() for arrays of numbers. Both
run on whatever Dask scheduler is active: a distributed Client once one is
made, otherwise Dask's local scheduler.
"""
import argparse
import csv
import os
import pathlib
import sys

import dask.bag

import korvelgraphline

REPORT_COLUMNS = ("file", "chart", "values_plotted", "maximum", "status")
# Dask's nanny starts each worker with MALLOC_TRIM_THRESHOLD_=65536, so that
# the C library's allocator hands freed memory back to the system at once.
# Every chart takes a canvas of about 2 MB and frees it: with that setting
# the canvas is given back after each chart and faulted in again, page by
# page, for the next, which more than doubles the time a chart takes. These
# workers keep up to 16 MiB: room for the canvas, the file and its bytes.
# Naming the trim threshold also fixes glibc's mmap threshold, which would
# otherwise adapt by itself; it is set to match.
CHART_WORKER_ENVIRONMENT = {
    "MALLOC_TRIM_THRESHOLD_": str(16 << 20),
    "MALLOC_MMAP_THRESHOLD_": str(8 << 20),
}
# Files (or arrays) drawn by one task: enough to make the scheduling cost
# small beside the drawing, few enough to share the work out evenly.
PER_TASK = 25


def find_value_files(folder, pattern="*.txt"):
    """The files under folder whose names match pattern, in a stable order."""
    return sorted(path for path in pathlib.Path(folder).rglob(pattern) if path.is_file())


def chart_paths(files, values_folder, charts_folder, format="bmp"):
    """The chart of each file: its place under values_folder, repeated under
    charts_folder, with the format's suffix. Raises ValueError when two files
    would get the same chart (a.txt and a.dat side by side)."""
    charts = {}
    for file in files:
        relative = pathlib.Path(file).relative_to(values_folder)
        chart = pathlib.Path(charts_folder) / relative.with_suffix("." + format)
        if chart in charts:
            raise ValueError(f"{charts[chart]} and {file} would both be drawn to {chart}")
        charts[chart] = file
    return [(file, chart) for chart, file in charts.items()]


def _draw(kind, values, chart, format):
    """Draws one chart; the report row's last three fields."""
    draw = korvelgraphline.bar_chart if kind == "bar" else korvelgraphline.line_chart
    try:
        pathlib.Path(chart).parent.mkdir(parents=True, exist_ok=True)
        report = draw(values, chart, format=format)
    except (OSError, ValueError, TypeError, MemoryError) as error:
        return 0, 0.0, f"{type(error).__name__}: {error}"
    return report.values_plotted, report.maximum, "ok"


def _draw_files(tasks):
    return [(str(file), str(chart)) + _draw(kind, file, chart, format)
            for file, chart, kind, format in tasks]


def _draw_arrays(tasks):
    return [(name, str(chart)) + _draw(kind, values, chart, format)
            for name, values, chart, kind, format in tasks]


def _run(tasks, draw):
    if not tasks:
        return []
    partitions = (len(tasks) + PER_TASK - 1) // PER_TASK
    bag = dask.bag.from_sequence(tasks, npartitions=partitions)
    return bag.map_partitions(draw).compute()


def chart_files(files_and_charts, kind="bar", format="bmp"):
    """Draws each (value file, chart path) pair; returns one report row per
    file: (file, chart, values plotted, maximum, status)."""
    tasks = [(os.path.abspath(file), os.path.abspath(chart), kind, format)
             for file, chart in files_and_charts]
    return _run(tasks, _draw_files)


def chart_arrays(arrays, charts_folder, kind="bar", format="bmp", names=None):
    """Draws each array of numbers (at most 799 each) to charts_folder/NAME.bmp
    (or .png), NAME from names or array-00000, array-00001, ...; returns one
    report row per array, its name in the file column."""
    names = names or [f"array-{i:05d}" for i in range(len(arrays))]
    folder = os.path.abspath(charts_folder)
    tasks = [(name, values, os.path.join(folder, f"{name}.{format}"), kind, format)
             for name, values in zip(names, arrays)]
    return _run(tasks, _draw_arrays)


def write_report(rows, path, values_folder=None, charts_folder=None):
    """Writes the rows as a CSV table with a header line; files and charts
    relative to their folders where those are given."""
    def shown(name, folder):
        return os.path.relpath(name, folder) if folder else name
    with open(path, "w", newline="") as table:
        writer = csv.writer(table)
        writer.writerow(REPORT_COLUMNS)
        for file, chart, plotted, maximum, status in rows:
            writer.writerow((shown(file, values_folder), shown(chart, charts_folder),
                             plotted, repr(maximum), status))


def local_cluster(workers=2):
    """A dask.distributed LocalCluster of worker processes for charts: one
    thread each, the allocator settings of CHART_WORKER_ENVIRONMENT, no
    dashboard."""
    import dask.config
    from dask.distributed import LocalCluster

    environment = dict(dask.config.get("distributed.nanny.pre-spawn-environ"))
    environment.update(CHART_WORKER_ENVIRONMENT)
    with dask.config.set({"distributed.nanny.pre-spawn-environ": environment}):
        return LocalCluster(n_workers=workers, threads_per_worker=1, dashboard_address=None)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("values", help="folder of value files")
    parser.add_argument("charts", help="folder for the charts and report.csv")
    parser.add_argument("--kind", choices=("bar", "line"), default="bar")
    parser.add_argument("--format", choices=korvelgraphline.FORMATS, default="bmp")
    parser.add_argument("--pattern", default="*.txt", help="names of value files (*.txt)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=2,
                       help="worker processes of a cluster on this machine (2)")
    where.add_argument("--scheduler", help="address of a running cluster's scheduler")
    args = parser.parse_args(argv)

    from dask.distributed import Client

    files = find_value_files(args.values, args.pattern)
    pairs = chart_paths(files, args.values, args.charts, args.format)
    os.makedirs(args.charts, exist_ok=True)
    if args.scheduler:
        with Client(args.scheduler):
            rows = chart_files(pairs, args.kind, args.format)
    else:
        with local_cluster(args.workers) as cluster, Client(cluster):
            rows = chart_files(pairs, args.kind, args.format)
    report = os.path.join(args.charts, "report.csv")
    write_report(rows, report, args.values, args.charts)
    failed = [row for row in rows if row[4] != "ok"]
    print(f"{len(rows) - len(failed)} charts drawn, {len(failed)} failed; see {report}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
