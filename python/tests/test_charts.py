# SPDX-License-Identifier: MIT
"""bar_chart and line_chart against the C library's own chart files."""
import array
import errno
import os
import pathlib
import subprocess
import sys

import numpy
import pytest

import korvelgraphline as kgl
from conftest import EXAMPLES

CHART_BYTES = 1_440_054
EXAMPLE_FILES = ["monthly.txt", "long-series.txt", "with-negatives.txt"]
DRAW = {"bar": kgl.bar_chart, "line": kgl.line_chart}


@pytest.mark.parametrize("kind", ["bar", "line"])
@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_every_source_and_output_gives_the_c_library_bytes(kind, name, oracle, tmp_path):
    source = os.path.join(EXAMPLES, name)
    expected = oracle(kind, source)
    text = pathlib.Path(source).read_bytes()
    draw = DRAW[kind]

    for values in (source, pathlib.Path(source), text, bytearray(text)):
        data, report = draw(values)
        assert data == expected, type(values)
        assert report.bytes_written == CHART_BYTES

    out = tmp_path / "chart.bmp"
    out.write_bytes(b"an older chart")
    report = draw(source, out)
    assert out.read_bytes() == expected
    assert report == draw(text)[1]


NUMBER_CASES = {
    "floats": [0.1, 2.5, 7.25, -3.0, 12.0],
    "one value": [42.0],
    "none": [],
    "negative only": [-5.0, -1.5],
    "tiny and huge": [1e-30, 3.0e38, -2.5e-7, 1234.5678],
    # Beyond the float range the value file gives the largest float of the
    # sign, and so do numbers.
    "beyond float": [1e39, 5.0, -1e39],
    "int beyond double": [10**400, 1, -(10**400)],
    "ints": [3, 1, 4, 1, 5, 9, 2, 6],
    "799 values": [((i * 37) % 101) - 20 for i in range(799)],
}


@pytest.mark.parametrize("kind", ["bar", "line"])
@pytest.mark.parametrize("case", sorted(NUMBER_CASES))
def test_numbers_draw_as_the_same_numbers_in_a_value_file(kind, case, oracle_of_numbers):
    numbers = NUMBER_CASES[case]
    data, report = DRAW[kind](numbers)
    assert data == oracle_of_numbers(kind, numbers)
    assert report.values_plotted == len(numbers)
    assert report.lines_read == 0


@pytest.mark.parametrize("container", [
    lambda v: numpy.array(v, dtype=numpy.float64),
    lambda v: numpy.array(v, dtype=numpy.float32),
    lambda v: numpy.array(v, dtype=numpy.int16),
    lambda v: numpy.array(v, dtype=numpy.float64)[::-1][::-1],  # a view
    lambda v: numpy.array([v, v], dtype=numpy.float64)[0],       # a row
    lambda v: numpy.repeat(numpy.array(v, dtype=numpy.float64), 2)[::2],  # strided
    lambda v: numpy.array(v, dtype=">f8"),                       # other byte order
    lambda v: numpy.array(v, dtype=numpy.float16),
    lambda v: array.array("d", v),
    lambda v: array.array("i", v),
    tuple,
    lambda v: (x for x in v),
], ids=["float64", "float32", "int16", "view", "row", "strided", "big-endian",
        "float16", "array-d", "array-i", "tuple", "generator"])
def test_containers_of_numbers_give_the_same_chart(container):
    numbers = [3, 8, 1, 9, 4, 7, 2]
    assert kgl.bar_chart(container(numbers))[0] == kgl.bar_chart(numbers)[0]


def test_report_says_what_was_read_and_drawn():
    report = kgl.bar_chart(os.path.join(EXAMPLES, "monthly.txt"))[1]
    scale = numpy.float32(1) / (numpy.float32(34) + numpy.float32(1))
    assert report == kgl.ChartReport(lines_read=13, values_plotted=12, maximum=34.0,
                                     scale=float(scale), bytes_written=CHART_BYTES)
    # No value above zero: the maximum stays 0 and the scale 1.
    assert kgl.line_chart([-1, -2])[1][1:4] == (2, 0.0, 1.0)


def test_report_pickles_as_a_named_tuple():
    import pickle
    report = kgl.bar_chart([1, 2])[1]
    assert pickle.loads(pickle.dumps(report)) == report
    assert report._fields == ("lines_read", "values_plotted", "maximum", "scale",
                              "bytes_written")


def test_each_chart_of_a_thread_is_drawn_anew(oracle_of_numbers, tmp_path):
    # A thread keeps one chart and repaints it for every call: whatever came
    # before, a failed call included, every call gives the C library's bytes.
    many = NUMBER_CASES["799 values"]
    few = [4, -1, 9]
    unwritable = tmp_path / "no" / "chart.bmp"
    steps = [
        ("bar", many, None),
        ("line", few, None),
        ("line", tmp_path / "missing.txt", FileNotFoundError),
        ("bar", few, None),
        ("bar", many, FileNotFoundError),  # to a folder that does not exist
        ("line", few, None),
        ("bar", many, None),
    ]
    for kind, values, error in steps:
        if error is not None:
            with pytest.raises(error):
                DRAW[kind](values, unwritable if isinstance(values, list) else None)
            continue
        assert DRAW[kind](values)[0] == oracle_of_numbers(kind, values), (kind, len(values))


def test_chart_file_of_a_failed_call_is_left_as_it_was(tmp_path):
    out = tmp_path / "chart.bmp"
    out.write_bytes(b"old")
    with pytest.raises(FileNotFoundError):
        kgl.bar_chart(tmp_path / "missing.txt", out)
    with pytest.raises(ValueError):
        kgl.bar_chart([float("nan")], out)
    assert out.read_bytes() == b"old"


def errno_of(error):
    return error.value.errno


READ_FAILURES = [
    # (name, make the values path from tmp_path, exception, errno)
    ("missing", lambda d: d / "missing.txt", FileNotFoundError, errno.ENOENT),
    ("directory", lambda d: d, IsADirectoryError, errno.EISDIR),
    ("below a file", lambda d: (d / "f").write_text("1\n") and d / "f" / "x.txt",
     NotADirectoryError, errno.ENOTDIR),
]


@pytest.mark.parametrize("name,make,exception,number", READ_FAILURES,
                         ids=[case[0] for case in READ_FAILURES])
def test_value_file_that_cannot_be_read_raises_with_its_errno(name, make, exception, number,
                                                              tmp_path):
    values = make(tmp_path)
    with pytest.raises(exception) as error:
        kgl.line_chart(values)
    assert errno_of(error) == number
    assert error.value.filename == str(values)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_value_file_without_read_permission_raises_permission_error(tmp_path):
    values = tmp_path / "secret.txt"
    values.write_text("1\n2\n")
    values.chmod(0)
    with pytest.raises(PermissionError) as error:
        kgl.bar_chart(values)
    assert errno_of(error) == errno.EACCES


def test_chart_that_cannot_be_written_raises_and_keeps_the_old_file(unwritable_file, tmp_path):
    with pytest.raises(PermissionError) as error:
        kgl.bar_chart([1, 2, 3], unwritable_file)
    assert error.value.filename == str(unwritable_file)
    assert unwritable_file.read_bytes() == b"old"

    with pytest.raises(FileNotFoundError):
        kgl.bar_chart([1, 2, 3], tmp_path / "no-such-directory" / "chart.bmp")
    with pytest.raises(IsADirectoryError):
        kgl.bar_chart([1, 2, 3], tmp_path)


REFUSED_VALUES = [
    ("nan", [1.0, float("nan")], ValueError, "finite"),
    ("infinity", [float("inf")], ValueError, "finite"),
    ("800 numbers", list(range(800)), ValueError, "799"),
    ("800 in an array", numpy.zeros(800), ValueError, "799"),
    ("two dimensions", numpy.zeros((3, 2)), ValueError, "one-dimensional"),
    ("strings", ["1", "2"], TypeError, ""),
    ("complex", [1j], TypeError, ""),
    ("not iterable", 12.5, TypeError, "path, the bytes"),
    ("none", None, TypeError, "path, the bytes"),
    ("zero byte in the path", "values\0.txt", ValueError, "null"),
]


@pytest.mark.parametrize("name,values,exception,words", REFUSED_VALUES,
                         ids=[case[0] for case in REFUSED_VALUES])
def test_refused_values_raise(name, values, exception, words):
    with pytest.raises(exception, match=words):
        kgl.bar_chart(values)


def test_chart_over_its_own_value_file_is_refused(tmp_path):
    values = tmp_path / "values.txt"
    values.write_text("1\n2\n")
    alias = tmp_path / "alias.txt"
    alias.symlink_to(values)
    for target in (values, str(values), alias):
        with pytest.raises(ValueError, match="its own value file"):
            kgl.bar_chart(values, target)
    assert values.read_text() == "1\n2\n"


def test_unknown_format_raises_value_error(tmp_path):
    with pytest.raises(ValueError, match="unknown format"):
        kgl.bar_chart([1], format="gif")
    with pytest.raises(TypeError):
        kgl.bar_chart([1], format=1)


@pytest.mark.skipif("png" in kgl.FORMATS, reason="this build has PNG")
def test_png_is_refused_where_the_build_has_none(tmp_path):
    with pytest.raises(ValueError, match="BMP only"):
        kgl.bar_chart([1], format="png")
    with pytest.raises(ValueError, match="BMP only"):
        kgl.bar_chart([1], tmp_path / "chart.PNG")
    assert not (tmp_path / "chart.PNG").exists()


@pytest.mark.skipif("png" not in kgl.FORMATS, reason="this build has no PNG")
def test_png_chart_holds_the_pixels_of_the_bmp_chart(tmp_path):
    numbers = [5, 3, 9, 1]
    bmp = kgl.RasterImage.load(kgl.bar_chart(numbers)[0])
    png_bytes, report = kgl.bar_chart(numbers, format="png")
    assert png_bytes[:8] == b"\x89PNG\r\n\x1a\n" and report.bytes_written == len(png_bytes)
    kgl.bar_chart(numbers, tmp_path / "chart.png")  # PNG by the name
    assert (tmp_path / "chart.png").read_bytes() == png_bytes
    png = kgl.RasterImage.load(png_bytes)
    assert (numpy.asarray(png)[..., :3] == numpy.asarray(bmp)[..., :3]).all()


def test_running_out_of_memory_raises_memory_error():
    # A child process whose address space cannot grow by a chart's canvas
    # (about 2 MB) or by a large image.
    program = """
import resource, korvelgraphline as kgl
with open("/proc/self/status") as status:
    size = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + (1 << 20), resource.RLIM_INFINITY))
outcomes = []
for call in (lambda: kgl.bar_chart([1, 2, 3]), lambda: kgl.RasterImage(4000, 4000)):
    try:
        call()
        outcomes.append("drawn")
    except MemoryError:
        outcomes.append("MemoryError")
print(" ".join(outcomes))
"""
    result = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                            check=True)
    assert result.stdout.split() == ["MemoryError", "MemoryError"]
