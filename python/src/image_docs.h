// SPDX-License-Identifier: MIT
//
// The docstrings of RasterImage. Each method's starts with its signature
// in the form Python reads into __text_signature__, so that help() and
// inspect.signature show the arguments.
#ifndef KORVELGRAPHLINE_PYTHON_IMAGE_DOCS_H_
#define KORVELGRAPHLINE_PYTHON_IMAGE_DOCS_H_

namespace korvel_python {

// Class docstring, so it has no signature line. The strides check out: in a 3-wide, 2-high image,
// pixel (2, 1) is element 2 * 2 + 1 = 5, byte 20, and the strides give 1 * 4 + 2 * (4 * 2) = 20 as
// well.
constexpr char kImageDoc[] =
    "An in-memory picture of 1, 4, 8, 16, 24 or 32 bits per pixel.\n"
    "\n"
    "Every pixel is held as a full colour, whatever the depth: the depth\n"
    "decides whether the image has a colour table (1, 4 and 8 bits) and how\n"
    "its pixels are written to a file, where an indexed image maps each pixel\n"
    "to its nearest table entry. Colours are (blue, green, red, alpha)\n"
    "tuples of 0..255, the order of the bytes in memory; alpha is carried\n"
    "along and only 32-bit files store it. x counts columns from the left, y\n"
    "rows from the top.\n"
    "\n"
    "Pixel view: an image supports the buffer protocol, so numpy.asarray(image)\n"
    "and memoryview(image) see its pixels without a copy: a writable uint8\n"
    "array of shape (height, width, 4), the last axis blue, green, red,\n"
    "alpha. The pixels are stored column by column (pixel (x, y) at\n"
    "x * height + y), and the view's strides say so: (4, 4 * height, 1)\n"
    "bytes. The array is therefore not C-contiguous; numpy.ascontiguousarray\n"
    "makes a row-major copy. Writing to the view writes the image's pixels. A\n"
    "view keeps its image alive. While a view exists, set_dimensions and\n"
    "rescale, which replace the pixel store, raise BufferError; release the\n"
    "views first (del the arrays, memoryview.release()).\n"
    "\n"
    "Threads: each operation takes the image's lock, so an image is used by\n"
    "one thread at a time, and a thread that finds it busy waits without\n"
    "holding the GIL. Loading, saving, copying and rescaling run without the\n"
    "GIL. Writes through a view are not covered by the lock: do not write to\n"
    "a view while another thread saves or reads the same image.\n";

// The text up to ")\n--\n\n" is the signature Python keeps as __text_signature__, and the "/"
// after self makes self positional-only. With no arguments the result is a 1 x 1 white 24-bit
// image.
constexpr char kInitDoc[] =
    "__init__(self, /, width=1, height=1, depth=24)\n--\n\n"
    "A white image (255, 255, 255, alpha 0) of width x height pixels at\n"
    "depth bits, with the standard colour table of its depth at 1, 4 and 8\n"
    "bits, resolution not set.\n"
    "\n"
    "Raises ValueError for a size below 1 or another depth, MemoryError when\n"
    "the pixels cannot be had.";

// The signature has no self, unlike the instance methods below. With format None, first bytes that
// announce neither BMP nor PNG raise ValueError, as does a PNG file in a build that reads BMP
// only.
constexpr char kLoadDoc[] =
    "load(source, format=None)\n--\n\n"
    "A new image from a file.\n"
    "\n"
    "source: a path (str or os.PathLike), or the bytes of a file (bytes,\n"
    "  bytearray, memoryview or another contiguous buffer).\n"
    "format: 'bmp', 'png' (where the build has it, see FORMATS) or\n"
    "  None to go by the file's first bytes.\n"
    "\n"
    "BMP files of 1, 4, 8, 16, 24 and 32 bits are read, uncompressed (16 bits\n"
    "also with bit fields); pixel rows missing from a short file stay white.\n"
    "The image gets the file's depth, colour table, pixels and resolution.\n"
    "\n"
    "Raises FileNotFoundError, PermissionError, IsADirectoryError or another\n"
    "OSError for a path that cannot be read; ValueError for a file the reader\n"
    "refuses (compressed or top-down rows, an unknown depth, more than 2^28\n"
    "pixels, not a BMP or PNG file); MemoryError when the pixels cannot be\n"
    "had. The GIL is released while the file is decoded.";

// 3780 pixels per metre is about 96 dots per inch (3780 x 0.0254 = 96.01). The 4 GiB ceiling is
// the 32-bit file-size field of a BMP header, 2^32 - 1 bytes.
constexpr char kSaveDoc[] =
    "save(self, /, path=None, format=None)\n--\n\n"
    "Writes the image as a file, or returns the file's bytes.\n"
    "\n"
    "path: where to write (str or os.PathLike); None returns the bytes.\n"
    "format: 'bmp' or 'png' (where the build has it); None picks PNG for a\n"
    "  path ending in '.png', otherwise BMP.\n"
    "\n"
    "A BMP file is uncompressed at the image's depth (16 bits as 5-6-5 bit\n"
    "fields); an indexed image without a table gets the standard one first,\n"
    "and a resolution that is not set is written as 3780 pixels per metre.\n"
    "The file is replaced whole or not at all: a failure leaves a file\n"
    "already at path as it was.\n"
    "\n"
    "Raises OSError (PermissionError, FileNotFoundError for a missing\n"
    "directory, ...) when the file cannot be written, ValueError for an image\n"
    "whose file would pass 4 GiB, MemoryError. The GIL is released while the\n"
    "file is encoded and written.";

// No signature line, since this documents a value and not a call. Worked values: 1 bit gives 2, 4
// bits 16, 8 bits 256, 16 bits 65536, and 24 and 32 bits both give 16777216.
constexpr char kColorCountDoc[] =
    "2 ** depth, except 2 ** 24 at 32 bits: the length of the colour table\n"
    "at 1, 4 and 8 bits.";

// No pixel is rewritten here, so going from 24 bits to 1 bit and back loses no colour; only a save
// maps the pixels onto the table.
constexpr char kChangeDepthDoc[] =
    "change_depth(self, /, depth)\n--\n\n"
    "Sets the bits per pixel: 1, 4, 8, 16, 24 or 32.\n"
    "\n"
    "At 1, 4 and 8 bits the image gets a fresh standard colour table,\n"
    "replacing any it had; at the other depths it has none. Pixels keep their\n"
    "colours: the depth takes effect when the image is saved.\n"
    "\n"
    "Raises ValueError for another depth, MemoryError when the table cannot\n"
    "be had (the image is then as it was).";

// Nothing is resampled, unlike rescale: a 10 x 10 image set to 20 x 5 becomes 100 white pixels.
constexpr char kSetDimensionsDoc[] =
    "set_dimensions(self, /, width, height)\n--\n\n"
    "Resizes the image to width x height white pixels; no old pixel\n"
    "survives. Depth, colour table and resolution stay.\n"
    "\n"
    "Raises ValueError for a size below 1, MemoryError when the pixels cannot\n"
    "be had (the image is then as it was), BufferError while views of the\n"
    "pixels exist.";

// Worked: 96 dpi is 96 / 0.0254 = 3779.5 pixels per metre, stored as 3779; read back, 3779 x
// 0.0254 = 95.99 gives 95, so setting and then reading does not round-trip.
constexpr char kResolutionDoc[] =
    "(horizontal, vertical) in dots per inch.\n"
    "\n"
    "Set, the values are stored as pixels per metre (96 becomes 3779).\n"
    "Read, a field that is not set becomes 3780 pixels per metre first, and\n"
    "is then converted back (3779 gives 95): reading changes an unset field,\n"
    "as the C++ queries do. pixels_per_metre reads the fields as they are.";

// This skips the default-filling step, so it is the only reading here that tells an unset field
// (0) from a set one.
constexpr char kPixelsPerMetreDoc[] =
    "(horizontal, vertical) as stored, in pixels per metre; 0 when not set.";

// Example: in a 4 x 3 image, read_pixel(10, -2) returns the pixel at (3, 0).
constexpr char kReadPixelDoc[] =
    "read_pixel(self, /, x, y)\n--\n\n"
    "The pixel at column x, row y as (blue, green, red, alpha).\n"
    "\n"
    "Coordinates are clamped into the image, as the C++ ReadPixel does: a\n"
    "coordinate past the edge reads the last column or row, a negative one\n"
    "the first.";

// No clamping here, unlike read_pixel: (4, 0) in a 4-wide image raises IndexError.
constexpr char kPutPixelDoc[] =
    "put_pixel(self, /, x, y, color)\n--\n\n"
    "Stores color, (blue, green, red) or (blue, green, red, alpha), at\n"
    "column x, row y; alpha is 0 when left out.\n"
    "\n"
    "Raises IndexError outside the image (nothing is written), ValueError for\n"
    "a channel outside 0..255.";

// At the indexed depths the list holds color_count entries: 2, 16 or 256.
constexpr char kPaletteDoc[] =
    "The colour table as a list of (blue, green, red, alpha) tuples, or None\n"
    "at depths without one (16, 24 and 32 bits).";

// Valid indices run from 0 to color_count - 1: 0..1 at 1 bit, 0..15 at 4 bits, 0..255 at 8 bits.
constexpr char kPaletteEntryDoc[] =
    "palette_entry(self, /, index)\n--\n\n"
    "The colour table's entry index as (blue, green, red, alpha).\n"
    "\n"
    "Raises ValueError at depths without a table, IndexError outside it.";

// Pixels hold full colours, so a changed entry only alters which index nearest_palette_index picks
// when the image is saved.
constexpr char kSetPaletteEntryDoc[] =
    "set_palette_entry(self, /, index, color)\n--\n\n"
    "Sets the colour table's entry index; the pixels keep their colours.\n"
    "\n"
    "Raises ValueError at depths without a table, IndexError outside it.";

// The same table that a new image and change_depth give at that depth.
constexpr char kStandardPaletteDoc[] =
    "fill_standard_palette(self, /)\n--\n\n"
    "Overwrites the colour table with the standard table of the depth.\n"
    "\n"
    "Raises ValueError at depths without a table.";

// The 4-bit step is 255 / 15 = 17, so entry 15 is exactly 255; at 8 bits the step is 1.
constexpr char kGrayPaletteDoc[] =
    "make_gray_palette(self, /)\n--\n\n"
    "Replaces the colour table with an even gray ramp: 0, 255 at 1 bit;\n"
    "0, 17, ... 255 at 4 bits; 0, 1, ... 255 at 8 bits.\n"
    "\n"
    "Raises ValueError at depths without a table.";

// Example: with entries black (0, 0, 0) and white (255, 255, 255), grey (128, 128, 128) is 3 x
// 128^2 = 49152 from black and 3 x 127^2 = 48387 from white, so the answer is 1.
constexpr char kNearestDoc[] =
    "nearest_palette_index(self, /, color)\n--\n\n"
    "The index of the table entry nearest to color by squared distance in\n"
    "red, green and blue (alpha takes no part); ties go to the lowest index.\n"
    "0 for an image without a table. Saving maps each pixel this way.";

// Worked: 3780 becomes 96 dpi (96.01, cut) and comes back as 96 / 0.0254 = 3779.5, cut to 3779. An
// unset 0 is first filled to 3780, so it also ends at 3779.
constexpr char kCopyDoc[] =
    "copy(self, /)\n--\n\n"
    "A new image with this one's depth, size, colour table and pixels.\n"
    "\n"
    "The resolution travels through whole dots per inch (3780 pixels per\n"
    "metre become 3779), and, as in the C++ copy, an unset field of this\n"
    "image becomes 3780 on the way. copy.copy and copy.deepcopy do the same.\n"
    "\n"
    "Raises MemoryError when the pixels cannot be had.";

// The key compares blue, green and red only, so a key whose alpha differs from the pixel's still
// matches.
constexpr char kCopyPixelDoc[] =
    "copy_pixel(self, /, source, source_x, source_y, x, y, key=None)\n--\n\n"
    "Copies the pixel (source_x, source_y) of source to (x, y) of this image,\n"
    "all four bytes; with a key colour, not if the source pixel has the\n"
    "key's blue, green and red. Coordinates outside either image land on its\n"
    "nearest edge pixel.";

// Example: left 2, right 4, top 1, bottom 3 is a 3 x 3 block, and giving bottom 1, top 3 names the
// same rows.
constexpr char kCopyBlockDoc[] =
    "copy_block(self, /, source, left, right, bottom, top, x, y, key=None)\n--\n\n"
    "Copies the block of columns left..right and rows top..bottom of source\n"
    "(inclusive; the rows may come in either order) so that its top-left\n"
    "pixel lands at (x, y) of this image. The block is cut to the source,\n"
    "then to this image's right and bottom edges. With a key colour,\n"
    "destination pixels whose source pixel has the key's blue, green and red\n"
    "are left alone. source may be this image.";

// Worked on 200 x 100: 'P' 50 gives 100 x 50, 'W' 50 gives 50 x 25, and 'F' 50 also gives 50 x 25,
// since the width is the longer side. 'P' 1 on a 50 x 50 image gives sides under 1, which become 1
// x 1.
constexpr char kRescaleDoc[] =
    "rescale(self, /, mode, size)\n--\n\n"
    "Bilinear rescale in place, by mode:\n"
    "\n"
    "  'P'  size percent of both sides;\n"
    "  'W'  width size, the height following the aspect ratio;\n"
    "  'H'  height size, the width following the aspect ratio;\n"
    "  'F'  the longer side size (a square goes by its height).\n"
    "\n"
    "Lower case works too. A side that would be below 1 becomes 1. The image\n"
    "is 24-bit without a colour table afterwards, and a resolution field that\n"
    "is not set becomes 3780.\n"
    "\n"
    "Raises ValueError for another mode, MemoryError when the new size cannot\n"
    "be represented or its pixels cannot be had (the image is then as it\n"
    "was), BufferError while views of the pixels exist. The GIL is released\n"
    "while the pixels are computed.";

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_IMAGE_DOCS_H_
