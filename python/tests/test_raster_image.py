# SPDX-License-Identifier: MIT
"""RasterImage: files and bytes, depths and tables, copies and rescaling."""
import copy
import errno
import glob
import os
import struct

import numpy
import pytest
from PIL import Image

import korvelgraphline as kgl
from conftest import TEST_DATA, pattern_image

DEPTHS = [1, 4, 8, 16, 24, 32]


def pixels(image):
    return numpy.array(numpy.asarray(image))  # a copy, in row order


def kept_by_depth(image, depth):
    """The pixels a file at depth keeps of image's pixels (an independent
    statement of what each depth stores)."""
    expected = pixels(image)
    if depth == 32:
        return expected
    if depth in (1, 4, 8):
        table = numpy.array(image.palette, dtype=numpy.uint8)
        colors = expected[..., :3].reshape(-1, 1, 3).astype(int)
        distances = ((colors - table[None, :, :3].astype(int)) ** 2).sum(axis=2)
        return table[distances.argmin(axis=1)].reshape(expected.shape)
    expected[..., 3] = 0
    if depth == 16:
        expected[..., :3] &= 0xF8
    return expected


@pytest.mark.parametrize("depth", DEPTHS)
def test_files_and_bytes_hold_the_same_image(depth, tmp_path):
    image = pattern_image(9, 5, depth)
    image.resolution = (300, 150)
    path = tmp_path / "image.bmp"
    image.save(path)
    data = image.save()
    assert data == path.read_bytes()

    for loaded in (kgl.RasterImage.load(path), kgl.RasterImage.load(str(path)),
                   kgl.RasterImage.load(data), kgl.RasterImage.load(bytearray(data)),
                   kgl.RasterImage.load(memoryview(data), format="bmp")):
        assert (loaded.size, loaded.depth) == ((9, 5), depth)
        assert loaded.palette == image.palette
        assert loaded.pixels_per_metre == image.pixels_per_metre == (11811, 5905)
        assert (pixels(loaded) == kept_by_depth(image, depth)).all()


@pytest.mark.skipif("png" not in kgl.FORMATS, reason="this build has no PNG")
@pytest.mark.parametrize("depth", DEPTHS)
def test_png_files_and_bytes_keep_what_a_bmp_file_keeps(depth, tmp_path):
    image = pattern_image(9, 5, depth)
    path = tmp_path / "image.png"
    image.save(path)
    data = image.save(format="png")
    assert data == path.read_bytes() and data[:4] == b"\x89PNG"
    for loaded in (kgl.RasterImage.load(path), kgl.RasterImage.load(data),
                   kgl.RasterImage.load(bytearray(data), format="png")):
        assert loaded.size == (9, 5)
        assert (pixels(loaded) == kept_by_depth(image, depth)).all()
    with pytest.raises(ValueError, match="PNG"):
        kgl.RasterImage.load(data[:40])


@pytest.mark.parametrize("name", sorted(os.path.basename(p)
                                        for p in glob.glob(os.path.join(TEST_DATA, "*.bmp"))))
def test_files_of_other_encoders_load_as_an_independent_decoder_reads_them(name):
    path = os.path.join(TEST_DATA, name)
    image = kgl.RasterImage.load(path)
    from_bytes = kgl.RasterImage.load(open(path, "rb").read())
    assert (pixels(from_bytes) == pixels(image)).all()
    assert from_bytes.palette == image.palette
    if "16bit" in name:
        return  # the other decoder widens 5-bit channels its own way
    reference = numpy.asarray(Image.open(path).convert("RGB"))
    assert (pixels(image)[..., 2::-1] == reference).all()  # BGR to RGB


def test_saved_file_reads_back_in_an_independent_decoder(tmp_path):
    image = pattern_image(13, 7)
    path = tmp_path / "image.bmp"
    image.save(path)
    reference = numpy.asarray(Image.open(path).convert("RGB"))
    assert (pixels(image)[..., 2::-1] == reference).all()


def test_save_picks_the_format_by_name_and_bmp_by_default(tmp_path):
    image = pattern_image(3, 2)
    image.save(tmp_path / "image.dat")
    assert (tmp_path / "image.dat").read_bytes()[:2] == b"BM"
    if "png" in kgl.FORMATS:
        image.save(tmp_path / "image.PNG")
        assert (tmp_path / "image.PNG").read_bytes()[:4] == b"\x89PNG"
        loaded = kgl.RasterImage.load(tmp_path / "image.PNG")
        assert (pixels(loaded) == kept_by_depth(image, 24)).all()
    else:
        with pytest.raises(ValueError, match="BMP only"):
            image.save(tmp_path / "image.png")
        assert not (tmp_path / "image.png").exists()


def bmp_file(width=2, height=2, depth=24, compression=0, rows=True):
    """A BMP file of black pixels, or its headers only."""
    row = (width * depth + 31) // 32 * 4
    data = row * abs(height) if rows else 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, compression,
                       (row * abs(height)) & 0xFFFFFFFF, 0, 0, 0, 0)
    return (struct.pack("<2sIHHI", b"BM", (54 + row * abs(height)) & 0xFFFFFFFF, 0, 0, 54) +
            info + b"\0" * data)


LOAD_REFUSALS = [
    ("not an image", b"GIF89a........", "neither a BMP nor a PNG"),
    ("empty", b"", "neither"),
    ("headers cut short", bmp_file()[:30], "not a BMP file this library reads"),
    ("compressed rows", bmp_file(compression=1), "not a BMP file"),
    ("top-down rows", bmp_file(height=-2), "not a BMP file"),
    ("unknown depth", bmp_file(depth=2), "not a BMP file"),
    ("beyond 2^28 pixels", bmp_file(width=1 << 15, height=(1 << 13) + 1, rows=False),
     "not a BMP file"),
]


@pytest.mark.parametrize("name,data,words", LOAD_REFUSALS, ids=[c[0] for c in LOAD_REFUSALS])
def test_data_the_reader_refuses_raises_value_error(name, data, words, tmp_path):
    with pytest.raises(ValueError, match=words):
        kgl.RasterImage.load(data)
    path = tmp_path / "refused.bmp"
    path.write_bytes(data)
    with pytest.raises(ValueError, match=words) as error:
        kgl.RasterImage.load(path)
    assert str(path) in str(error.value)


def test_short_pixel_data_loads_with_the_missing_rows_white():
    whole = bmp_file(width=1, height=2)
    image = kgl.RasterImage.load(whole[:-4])  # the top row is missing
    assert image.read_pixel(0, 0) == (255, 255, 255, 0)
    assert image.read_pixel(0, 1) == (0, 0, 0, 0)


def test_files_that_cannot_be_read_or_written_raise_os_errors(tmp_path, unwritable_file):
    with pytest.raises(FileNotFoundError) as error:
        kgl.RasterImage.load(tmp_path / "missing.bmp")
    assert error.value.errno == errno.ENOENT
    with pytest.raises(IsADirectoryError):
        kgl.RasterImage.load(tmp_path)
    image = pattern_image(4, 4)
    with pytest.raises(FileNotFoundError):
        image.save(tmp_path / "missing" / "image.bmp")
    with pytest.raises(IsADirectoryError):
        image.save(tmp_path)
    with pytest.raises(PermissionError) as error:
        image.save(unwritable_file)
    assert error.value.filename == str(unwritable_file)
    assert unwritable_file.read_bytes() == b"old"


def test_arguments_of_the_wrong_kind_raise():
    with pytest.raises(TypeError):
        kgl.RasterImage.load(12)
    with pytest.raises(ValueError, match="unknown format"):
        kgl.RasterImage.load(b"BM", format="tiff")
    for size in [(0, 5), (5, -1)]:
        with pytest.raises(ValueError):
            kgl.RasterImage(*size)
    with pytest.raises(ValueError, match="depth"):
        kgl.RasterImage(2, 2, depth=12)


def test_new_image_is_white_with_the_table_of_its_depth():
    image = kgl.RasterImage(3, 2, depth=4)
    assert (image.size, image.depth, image.color_count) == ((3, 2), 4, 16)
    assert (pixels(image) == [255, 255, 255, 0]).all()
    assert len(image.palette) == 16
    assert kgl.RasterImage().size == (1, 1) and kgl.RasterImage().palette is None


def test_depths_and_color_tables():
    image = kgl.RasterImage(2, 2)
    before = pixels(image)
    for depth, colors in [(1, 2), (4, 16), (8, 256), (16, None), (24, None), (32, None)]:
        image.change_depth(depth)
        assert image.depth == depth
        assert (len(image.palette) if image.palette else None) == colors
    assert (pixels(image) == before).all()  # the depth acts on saving only
    with pytest.raises(ValueError, match="depth"):
        image.change_depth(2)
    with pytest.raises(ValueError, match="no colour table"):
        image.make_gray_palette()
    with pytest.raises(ValueError, match="no colour table"):
        image.fill_standard_palette()
    with pytest.raises(ValueError, match="no colour table"):
        image.palette_entry(0)

    image.change_depth(4)
    image.make_gray_palette()
    assert [entry[0] for entry in image.palette] == list(range(0, 256, 17))
    image.set_palette_entry(3, (1, 2, 3))
    assert image.palette_entry(3) == (1, 2, 3, 0)
    assert image.nearest_palette_index((2, 2, 3, 99)) == 3
    with pytest.raises(IndexError):
        image.palette_entry(16)
    with pytest.raises(IndexError):
        image.set_palette_entry(-1, (0, 0, 0))
    image.fill_standard_palette()
    assert image.palette_entry(3) != (1, 2, 3, 0)


def test_resolution_in_dots_per_inch_and_as_stored():
    image = kgl.RasterImage()
    assert image.pixels_per_metre == (0, 0)
    assert image.resolution == (96, 96)            # an unset field reads as 3780
    assert image.pixels_per_metre == (3780, 3780)  # and is set by the reading
    image.resolution = (96, 300)
    assert image.pixels_per_metre == (3779, 11811)
    assert image.resolution == (95, 299)


def test_pixels_inside_and_outside():
    image = kgl.RasterImage(3, 2)
    image.put_pixel(2, 1, (10, 20, 30))
    image.put_pixel(0, 0, [1, 2, 3, 4])
    assert image.read_pixel(2, 1) == (10, 20, 30, 0)
    assert image.read_pixel(99, -5) == image.read_pixel(2, 0)  # clamped
    for x, y in [(3, 0), (0, 2), (-1, 0)]:
        with pytest.raises(IndexError):
            image.put_pixel(x, y, (0, 0, 0))
    for color, exception in [((0, 0), ValueError), ((0, 0, 0, 0, 0), ValueError),
                              ((256, 0, 0), ValueError), ((-1, 0, 0), ValueError),
                              ("red", TypeError), ((0.5, 0, 0), TypeError)]:
        with pytest.raises(exception):
            image.put_pixel(0, 0, color)
    assert image.read_pixel(0, 0) == (1, 2, 3, 4)


def test_copies_are_independent():
    image = pattern_image(5, 4, depth=8)
    image.resolution = (200, 200)
    for duplicate in (image.copy(), copy.copy(image), copy.deepcopy(image)):
        assert (duplicate.size, duplicate.depth) == (image.size, image.depth)
        assert duplicate.palette == image.palette
        assert (pixels(duplicate) == pixels(image)).all()
        # Through whole dots per inch: 7874 pixels per metre are 199.99,
        # and 199 dots per inch are stored as 7834.
        assert duplicate.pixels_per_metre == (7834, 7834)
        duplicate.put_pixel(0, 0, (1, 1, 1))
        assert image.read_pixel(0, 0) != (1, 1, 1, 0)


def test_block_and_pixel_copies_with_and_without_a_key():
    source = kgl.RasterImage(3, 3)
    view = numpy.asarray(source)
    view[...] = (10, 20, 30, 40)
    view[1, 1] = (0, 0, 255, 7)  # the key colour, whatever its alpha
    target = kgl.RasterImage(4, 4)
    target.copy_block(source, 0, 2, 2, 0, 1, 1, key=(0, 0, 255))
    result = pixels(target)
    assert (result[0, :] == (255, 255, 255, 0)).all() and (result[:, 0] == (255, 255, 255, 0)).all()
    assert (result[2, 2] == (255, 255, 255, 0)).all()  # left alone under the key
    assert (result[1, 1] == (10, 20, 30, 40)).all() and (result[3, 3] == (10, 20, 30, 40)).all()
    target.copy_block(source, 0, 2, 2, 0, 1, 1)
    assert (pixels(target)[2, 2] == (0, 0, 255, 7)).all()
    target.copy_pixel(source, 1, 1, 0, 0)
    assert target.read_pixel(0, 0) == (0, 0, 255, 7)
    target.copy_pixel(source, 0, 0, 0, 0, key=(10, 20, 30))
    assert target.read_pixel(0, 0) == (0, 0, 255, 7)
    target.copy_block(target, 0, 1, 1, 0, 2, 2)  # within one image
    assert target.read_pixel(2, 2) == (0, 0, 255, 7)


RESCALES = [
    ("P", 50, (40, 30)), ("p", 250, (200, 150)), ("W", 20, (20, 15)),
    ("H", 60, (80, 60)), ("F", 8, (8, 6)), ("F", 0, (1, 1)),
]


@pytest.mark.parametrize("mode,size,result", RESCALES)
def test_rescale_modes(mode, size, result):
    image = pattern_image(80, 60, depth=8)
    image.rescale(mode, size)
    assert (image.size, image.depth, image.palette) == (result, 24, None)


def test_rescale_keeps_a_uniform_image_uniform_and_refuses_bad_requests():
    image = kgl.RasterImage(10, 10)
    numpy.asarray(image)[...] = (9, 99, 199, 0)
    image.rescale("P", 170)
    assert (pixels(image) == (9, 99, 199, 0)).all()
    for mode in ("X", "PW", ""):
        with pytest.raises(ValueError, match="mode"):
            image.rescale(mode, 10)
    with pytest.raises(MemoryError):
        image.rescale("W", 2_000_000_000)  # a height of 2e9 rows
    assert image.size == (17, 17)
