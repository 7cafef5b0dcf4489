# SPDX-License-Identifier: MIT
"""Bar and line charts of numbers, and the raster image beneath them.

Charts
------
bar_chart(values, path=None, format=None) and line_chart(...) draw an
800 x 600 chart: white background, blue axes, red data. values is the path
of a value file (one decimal number per line), the bytes of such a file, or
numbers (a list, a one-dimensional NumPy array, any iterable; at most 799).
With a path the chart is written there and a ChartReport is returned;
without one the call returns (bytes, report). The bytes are exactly those
the C library writes for the same values: a 24-bit BMP file of 1,440,054
bytes, or PNG where the build has it (FORMATS).

    >>> import korvelgraphline as kgl
    >>> report = kgl.bar_chart("monthly.txt", "monthly.bmp")
    >>> report.values_plotted, report.maximum
    (12, 34.0)
    >>> data, report = kgl.line_chart([3.5, 7, 12, 9])
    >>> len(data)
    1440054

The report (a named tuple) gives lines_read, values_plotted, maximum,
scale and bytes_written. A chart file is replaced whole or not at all.

Images
------
RasterImage is an in-memory picture of 1, 4, 8, 16, 24 or 32 bits per
pixel, read from and written to BMP files (and PNG where the build has it),
from paths or bytes: load, save, depth, change_depth, colour tables
(make_gray_palette, fill_standard_palette, palette), resolution, pixel
access, copies of pixels and blocks, and a bilinear rescale.

numpy.asarray(image) is a writable view of the pixels, without a copy: a
uint8 array of shape (height, width, 4), the last axis blue, green, red,
alpha. The image stores its pixels column by column (pixel (x, y) at
x * height + y), and the array's strides, (4, 4 * height, 1) bytes,
describe exactly that. A view keeps its image alive; while one exists,
set_dimensions and rescale raise BufferError.

    >>> import numpy
    >>> image = kgl.RasterImage(320, 200)
    >>> pixels = numpy.asarray(image)
    >>> pixels[10, 20] = (255, 0, 0, 0)      # row 10, column 20: blue
    >>> image.read_pixel(20, 10)
    (255, 0, 0, 0)

Errors
------
Failures raise the standard exceptions with the cause the library reports:
FileNotFoundError, PermissionError and the other OSError subclasses (errno
and filename set) for files that cannot be read or written, ValueError for
refused values, files and arguments, MemoryError when memory runs out,
BufferError for a resize while the pixels are viewed. A failed write leaves
an existing file as it was.

Threads
-------
The GIL is released while values are read and charts drawn, encoded and
written, and while images are loaded, saved, copied and rescaled: charts
on several Python threads run in parallel. Each RasterImage is used by one
thread at a time (its operations wait for each other); distinct images and
chart calls are independent.
"""

from . import _korvelgraphline as _native
from ._korvelgraphline import FORMATS, ChartReport, RasterImage, __version__

__all__ = [
    "FORMATS",
    "ChartReport",
    "RasterImage",
    "bar_chart",
    "line_chart",
]


def bar_chart(values, path=None, format=None):
    return _native.bar_chart(values, path, format)


def line_chart(values, path=None, format=None):
    return _native.line_chart(values, path, format)


bar_chart.__doc__ = _native.bar_chart.__doc__
line_chart.__doc__ = _native.line_chart.__doc__
# Shown as korvelgraphline.RasterImage, where it is documented and imported
# from.
RasterImage.__module__ = __name__
