# SPDX-License-Identifier: MIT
"""Charts and images on several Python threads.

Whether the GIL is released is shown without timing: a call that reads or
writes a FIFO blocks until another Python thread serves the other end,
which it can only do while the blocked call has let go of the GIL. Held,
the two would wait for each other until the join's time limit.
"""
import concurrent.futures
import os
import threading

import numpy
import pytest

import korvelgraphline as kgl
from conftest import pattern_image

LIMIT = 60  # seconds; a call that held the GIL would never finish


def run_beside(call, serve):
    """Runs call on a new thread while this thread runs serve(); returns
    call's result or raises its exception."""
    outcome = {}

    def target():
        try:
            outcome["result"] = call()
        except BaseException as error:  # handed to the test's thread
            outcome["error"] = error

    thread = threading.Thread(target=target, daemon=True)
    thread.start()
    serve()
    thread.join(LIMIT)
    assert not thread.is_alive(), "the call kept the GIL while it waited"
    if "error" in outcome:
        raise outcome["error"]
    return outcome["result"]


@pytest.fixture
def fifo(tmp_path):
    path = tmp_path / "fifo"
    os.mkfifo(path)
    return path


def test_values_are_read_without_the_gil(fifo, oracle_of_numbers):
    def serve():
        with open(fifo, "w") as writer:
            writer.write("4\n8\n15\n16\n23\n42\n")
    data, report = run_beside(lambda: kgl.bar_chart(fifo), serve)
    assert data == oracle_of_numbers("bar", [4, 8, 15, 16, 23, 42])


def test_charts_are_written_without_the_gil(fifo):
    received = []

    def serve():
        with open(fifo, "rb") as reader:
            received.append(reader.read())
    run_beside(lambda: kgl.line_chart([1, 5, 2], fifo), serve)
    assert received[0] == kgl.line_chart([1, 5, 2])[0]


def test_images_are_loaded_and_saved_without_the_gil(fifo):
    image = pattern_image(31, 17, depth=32)
    received = []

    def read_all():
        with open(fifo, "rb") as reader:
            received.append(reader.read())
    run_beside(lambda: image.save(fifo), read_all)
    assert received[0] == image.save()

    def write_all():
        with open(fifo, "wb") as writer:
            writer.write(received[0])
    loaded = run_beside(lambda: kgl.RasterImage.load(fifo), write_all)
    assert (numpy.asarray(loaded) == numpy.asarray(image)).all()


def test_charts_on_many_threads_are_the_charts_of_one(tmp_path):
    series = [[(i * 7 + j * 13) % 50 - 5 for j in range(10 + i)] for i in range(16)]
    alone = [kgl.bar_chart(values)[0] for values in series]

    def draw(i):
        data, _ = kgl.bar_chart(series[i])
        report = kgl.bar_chart(numpy.array(series[i]), tmp_path / f"chart-{i}.bmp")
        return data, report.values_plotted

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(draw, range(len(series))))
    for i, (data, plotted) in enumerate(results):
        assert data == alone[i]
        assert (tmp_path / f"chart-{i}.bmp").read_bytes() == alone[i]
        assert plotted == len(series[i])


def test_one_image_used_by_many_threads_gives_what_one_thread_would():
    image = pattern_image(120, 90, depth=8)
    expected = image.save()
    expected_copy = image.copy().save()  # its resolution went through dots per inch

    def save(_):
        return image.save(), image.read_pixel(3, 4), image.copy().save()

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for saved, pixel, copied in pool.map(save, range(24)):
            assert saved == expected and copied == expected_copy
            assert pixel == image.read_pixel(3, 4)


def test_copies_in_both_directions_at_once_do_not_wait_for_each_other():
    first, second = pattern_image(200, 200, seed=1), pattern_image(200, 200, seed=2)

    def copy(target, source):
        for _ in range(50):
            target.copy_block(source, 0, 199, 199, 0, 0, 0)

    threads = [threading.Thread(target=copy, args=pair, daemon=True)
               for pair in ((first, second), (second, first))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(LIMIT)
        assert not thread.is_alive(), "two copies waited for each other"
