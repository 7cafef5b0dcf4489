#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A chart from Python beside the same call from C++.

The Python module's bar_chart against bench/chart_call_loop, which makes
the same checked chart API calls from C++ in a timed loop. Two cases, run
side by side in turns so that both peers see the same machine load,
reported as the median time per call and the ratio Python / C++. Target:
at most 1.2x.

1. file:   a value file of 799 numbers drawn to a chart file, over an
           existing file (bar_chart(path, out) against Chart::Draw of
           ChartValues::FromFile, then Chart::Save).
2. floats: the same 799 numbers as a NumPy float32 array drawn to BMP bytes
           in memory (bar_chart(array) against ChartValues::FromFloats,
           Chart::Draw, Chart::Encode).

    bench/python_chart_vs_cpp.py [--build build/release] [--rounds 15] [--calls 100]

Run it from (or point TMPDIR at) a directory on the disk to be measured.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def write_values(path, count=799):
    rng = random.Random(799)
    with open(path, "w") as f:
        f.writelines(f"{rng.uniform(-20, 100):.4f}\n" for _ in range(count))


def python_per_call(call, calls):
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def cpp_per_call(program, case, values, out, calls):
    result = subprocess.run([program, case, values, out, str(calls)], check=True,
                            capture_output=True, text=True)
    return float(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--calls", type=int, default=100)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import numpy
    import korvelgraphline as kgl
    program = os.path.join(args.build, "bench", "chart_call_loop")

    with tempfile.TemporaryDirectory(prefix="korvel-bench-", dir=".") as scratch:
        values = os.path.join(scratch, "values.txt")
        write_values(values)
        out_python = os.path.join(scratch, "python.bmp")
        out_cpp = os.path.join(scratch, "cpp.bmp")
        array = numpy.loadtxt(values, dtype=numpy.float32)
        # Both peers draw the same chart.
        kgl.bar_chart(values, out_python)
        subprocess.run([program, "file", values, out_cpp, "1"], check=True, capture_output=True)
        assert open(out_python, "rb").read() == open(out_cpp, "rb").read()
        assert kgl.bar_chart(array)[0] == open(out_cpp, "rb").read()

        cases = {
            "file": lambda: kgl.bar_chart(values, out_python),
            "floats": lambda: kgl.bar_chart(array),
        }
        times = {(case, peer): [] for case in cases for peer in ("python", "c++")}
        for _ in range(args.rounds):
            for case, call in cases.items():
                times[(case, "python")].append(python_per_call(call, args.calls))
                times[(case, "c++")].append(
                    cpp_per_call(program, case, values, out_cpp, args.calls))

    print(f"{args.rounds} rounds of {args.calls} calls each; median time per call")
    print(f"{'case':8} {'Python':>10} {'C++':>10} {'ratio':>7}")
    for case in cases:
        python = statistics.median(times[(case, "python")])
        cpp = statistics.median(times[(case, "c++")])
        print(f"{case:8} {python * 1e3:8.3f}ms {cpp * 1e3:8.3f}ms {python / cpp:6.3f}x")


if __name__ == "__main__":
    main()
