# SPDX-License-Identifier: MIT
"""examples/dask_charts.py on a cluster of two worker processes, over a few
hundred value files, every chart compared with the C library's."""
import csv
import importlib.util
import os
import subprocess
import sys

import numpy
import pytest

from conftest import EXAMPLES, value_line

FILES = 300


def load_example():
    spec = importlib.util.spec_from_file_location(
        "dask_charts", os.path.join(EXAMPLES, "dask_charts.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_value_files(folder, count):
    """count value files in three subfolders, 0 to 799 values each; returns
    {relative path: values}."""
    rng = numpy.random.default_rng(2024)
    written = {}
    for i in range(count):
        values = rng.uniform(-50, 500, size=int(rng.integers(0, 800))).round(3).tolist()
        relative = os.path.join("abc"[i % 3], f"series-{i:04d}.txt")
        path = folder / relative
        path.parent.mkdir(exist_ok=True)
        path.write_text("".join(value_line(v) for v in values))
        written[relative] = values
    return written


def test_every_file_under_a_folder_becomes_the_c_library_chart(tmp_path, oracle):
    values_folder, charts = tmp_path / "values", tmp_path / "charts"
    values_folder.mkdir()
    written = write_value_files(values_folder, FILES)
    (values_folder / "notes.md").write_text("not a value file\n")

    result = subprocess.run(
        [sys.executable, os.path.join(EXAMPLES, "dask_charts.py"), "--workers", "2",
         str(values_folder), str(charts)], capture_output=True, text=True, timeout=240)
    assert result.returncode == 0, result.stderr
    assert f"{FILES} charts drawn, 0 failed" in result.stdout

    with open(charts / "report.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert len(rows) == FILES
    for row in rows:
        values = written[row["file"]]
        assert row["chart"] == row["file"][:-len(".txt")] + ".bmp"
        assert row["status"] == "ok"
        assert int(row["values_plotted"]) == len(values)
        assert float(row["maximum"]) == float(numpy.float32(max([0.0] + values)))
        chart = (charts / row["chart"]).read_bytes()
        assert chart == oracle("bar", values_folder / row["file"]), row["file"]


# Said by the Tornado release of the distributed package, not by this code.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_arrays_and_failures_are_reported_row_by_row(tmp_path, oracle_of_numbers):
    from dask.distributed import Client

    example = load_example()
    rng = numpy.random.default_rng(5)
    arrays = [rng.normal(10, 5, size=n) for n in (0, 1, 40, 799)]
    arrays.append(numpy.zeros(800))  # one too many values
    good = tmp_path / "good.txt"
    good.write_text("1\n2\n")
    pairs = [(good, tmp_path / "out" / "good.bmp"),
             (tmp_path / "missing.txt", tmp_path / "out" / "missing.bmp")]
    with example.local_cluster(2) as cluster, Client(cluster) as client:
        assert len(set(client.run(os.getpid).values()) - {os.getpid()}) == 2
        # The workers keep freed memory for the next chart.
        trim = client.run(lambda: os.environ.get("MALLOC_TRIM_THRESHOLD_"))
        assert set(trim.values()) == {example.CHART_WORKER_ENVIRONMENT["MALLOC_TRIM_THRESHOLD_"]}
        array_rows = example.chart_arrays(arrays, tmp_path / "arrays", kind="line")
        file_rows = example.chart_files(pairs, kind="line")

    for values, (name, chart, plotted, maximum, status) in zip(arrays[:4], array_rows):
        assert status == "ok" and plotted == len(values)
        with open(chart, "rb") as written:
            assert written.read() == oracle_of_numbers("line", values.tolist())
    assert array_rows[4][0] == "array-00004"
    assert array_rows[4][4].startswith("ValueError") and "799" in array_rows[4][4]
    assert not os.path.exists(array_rows[4][1])

    assert [row[4] for row in file_rows][0] == "ok"
    assert file_rows[1][4].startswith("FileNotFoundError")
    assert not (tmp_path / "out" / "missing.bmp").exists()


def test_two_files_for_one_chart_are_refused_before_drawing(tmp_path):
    example = load_example()
    (tmp_path / "a.txt").write_text("1\n")
    (tmp_path / "a.dat").write_text("2\n")
    files = example.find_value_files(tmp_path, "a.*")
    with pytest.raises(ValueError, match="would both be drawn"):
        example.chart_paths(files, tmp_path, tmp_path / "charts")
