# SPDX-License-Identifier: MIT
"""The buffer view of the pixels: layout, reads and writes against
read_pixel and put_pixel, lifetime, and resizing while viewed."""
import gc
import hashlib
import weakref

import numpy
import pytest

import korvelgraphline as kgl
from conftest import pattern_image

SIZES = [(1, 1), (5, 3), (3, 5), (1, 7), (7, 1), (800, 600)]


@pytest.mark.parametrize("width,height", SIZES)
def test_view_describes_the_column_major_store(width, height):
    image = kgl.RasterImage(width, height)
    view = numpy.asarray(image)
    assert view.shape == (height, width, 4) and view.dtype == numpy.uint8
    assert view.strides == (4, 4 * height, 1)
    assert view.flags.writeable and not view.flags.owndata
    assert numpy.shares_memory(view, numpy.asarray(image))  # no copy either time
    described = memoryview(image)
    assert (described.format, described.ndim, described.nbytes) == ("B", 3, width * height * 4)


@pytest.mark.parametrize("width,height", SIZES[:5])
def test_view_reads_what_read_pixel_reads(width, height):
    image = pattern_image(width, height, seed=width * 10 + height)
    view = numpy.asarray(image)
    for y in range(height):
        for x in range(width):
            assert tuple(view[y, x]) == image.read_pixel(x, y), (x, y)


def test_writes_through_the_view_and_put_pixel_meet():
    image = kgl.RasterImage(6, 4)
    view = numpy.asarray(image)
    rng = numpy.random.default_rng(7)
    for _ in range(50):
        x, y = int(rng.integers(6)), int(rng.integers(4))
        color = tuple(int(c) for c in rng.integers(0, 256, 4))
        if rng.integers(2):
            view[y, x] = color
        else:
            image.put_pixel(x, y, color)
        assert image.read_pixel(x, y) == color
        assert tuple(view[y, x]) == color
    # Whole rows and columns through slicing.
    view[2, :] = (1, 2, 3, 4)
    view[:, 5] = (9, 8, 7, 6)
    assert image.read_pixel(0, 2) == (1, 2, 3, 4)
    assert image.read_pixel(5, 2) == image.read_pixel(5, 0) == (9, 8, 7, 6)


def test_view_writes_reach_the_saved_file():
    image = kgl.RasterImage(2, 2, depth=32)
    numpy.asarray(image)[1, 0] = (11, 22, 33, 44)
    loaded = kgl.RasterImage.load(image.save())
    assert loaded.read_pixel(0, 1) == (11, 22, 33, 44)


def test_view_keeps_the_image_alive():
    image = kgl.RasterImage(3, 2)
    image.put_pixel(2, 1, (5, 6, 7, 8))
    alive = weakref.ref(image)
    view = numpy.asarray(image)
    del image
    gc.collect()
    assert alive() is not None
    assert tuple(view[1, 2]) == (5, 6, 7, 8)
    view[0, 0] = 1
    del view
    gc.collect()
    assert alive() is None


@pytest.mark.parametrize("resize", [
    lambda image: image.set_dimensions(2, 2),
    lambda image: image.rescale("P", 50),
], ids=["set_dimensions", "rescale"])
def test_resizing_is_refused_while_viewed(resize):
    image = pattern_image(8, 6)
    before = numpy.array(numpy.asarray(image))
    view = numpy.asarray(image)
    described = memoryview(image)
    with pytest.raises(BufferError, match="2 view"):
        resize(image)
    assert image.size == (8, 6) and (view == before).all()
    del view
    with pytest.raises(BufferError, match="1 view"):
        resize(image)
    described.release()
    resize(image)
    assert image.size != (8, 6)
    assert numpy.asarray(image).shape == (image.height, image.width, 4)


def test_other_changes_are_allowed_while_viewed():
    image = pattern_image(4, 4)
    view = numpy.asarray(image)
    image.change_depth(8)
    image.make_gray_palette()
    image.copy_block(pattern_image(2, 2, seed=3), 0, 1, 1, 0, 0, 0)
    assert tuple(view[0, 0]) == image.read_pixel(0, 0)
    image.save()


def test_views_that_need_row_order_are_refused_unless_the_store_has_it():
    image = kgl.RasterImage(3, 2)
    with pytest.raises(BufferError, match="column by column"):
        hashlib.sha256(image)  # asks for plain contiguous bytes
    # One row: the store is in row order, and plain bytes are given.
    single_row = pattern_image(3, 1)
    assert hashlib.sha256(single_row).digest() == \
        hashlib.sha256(numpy.asarray(single_row).tobytes()).digest()
    # A row-major copy is one call away.
    copy = numpy.ascontiguousarray(numpy.asarray(image))
    assert copy.flags.c_contiguous and (copy == numpy.asarray(image)).all()
