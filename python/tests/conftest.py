# SPDX-License-Identifier: MIT
"""Fixtures shared by the module's tests.

The tests run against the package of the build tree (PYTHONPATH set by
CTest). KORVEL_CHART_ORACLE names a program that calls GraphBar or
GraphLine, the C library's own chart functions: its files are the bytes
every chart is compared with.
"""
import os
import shutil
import subprocess

import pytest

EXAMPLES = os.environ.get("KORVEL_EXAMPLES_DIR",
                          os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
# BMP files written by independent encoders.
TEST_DATA = os.environ.get("KORVEL_TEST_DATA_DIR",
                           os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data"))


def value_line(number):
    """A value-file line that the library parses to the float nearest number."""
    if isinstance(number, int) and abs(number) > 1e308:
        return "1e400\n" if number > 0 else "-1e400\n"
    return repr(float(number)) + "\n"


@pytest.fixture
def oracle(tmp_path):
    """oracle(kind, values_path) -> the bytes GraphBar/GraphLine write."""
    program = os.environ.get("KORVEL_CHART_ORACLE")
    if not program:
        pytest.fail("KORVEL_CHART_ORACLE is not set: run the tests through ctest")
    counter = iter(range(1_000_000))

    def draw(kind, values_path):
        out = tmp_path / f"oracle-{next(counter)}.bmp"
        subprocess.run([program, kind, str(values_path), str(out)], check=True)
        return out.read_bytes()

    return draw


@pytest.fixture
def oracle_of_numbers(oracle, tmp_path):
    """oracle_of_numbers(kind, numbers) -> the C library's chart of a value
    file holding the numbers, one a line."""
    counter = iter(range(1_000_000))

    def draw(kind, numbers):
        path = tmp_path / f"numbers-{next(counter)}.txt"
        path.write_text("".join(value_line(n) for n in numbers))
        return oracle(kind, path)

    return draw


@pytest.fixture
def unwritable_file(tmp_path):
    """An existing file (holding b"old") that this process may not replace:
    read-only in a read-only directory, or, for root, immutable."""
    directory = tmp_path / "locked"
    directory.mkdir()
    path = directory / "chart.bmp"
    path.write_bytes(b"old")
    if os.geteuid() == 0:
        if not shutil.which("chattr") or subprocess.run(
                ["chattr", "+i", str(path)], capture_output=True).returncode != 0:
            pytest.skip("root, and the file system cannot make a file immutable")
        yield path
        subprocess.run(["chattr", "-i", str(path)], check=True)
    else:
        path.chmod(0o444)
        directory.chmod(0o555)
        yield path
        directory.chmod(0o755)


def pattern_image(width, height, depth=24, seed=1):
    """A width x height image of pseudo-random colours (alpha included),
    filled through its pixel view, at depth."""
    import numpy
    import korvelgraphline as kgl
    image = kgl.RasterImage(width, height)
    rng = numpy.random.default_rng(seed)
    numpy.asarray(image)[...] = rng.integers(0, 256, size=(height, width, 4), dtype=numpy.uint8)
    image.change_depth(depth)
    return image
