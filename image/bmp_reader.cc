// SPDX-License-Identifier: MIT
//
// The BMP decoder (DecodeBmp from memory, LoadBmp from a file) and the
// guarded stream read.
//
// DecodeBmp validates the headers before anything is allocated, then
// spreads the pixel rows into the column-major store a block of rows at a
// time, through the row decoders of bmp_rows.h. The result is the same as
// decoding the file one row after the other. LoadBmp reads the headers, and
// when they are accepted the colour table or masks into memory, and runs
// the same decoder on them; the pixel rows follow from the file a block at
// a time, each decoded while it is still in the cache.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if !defined(_WIN32)
#include <sys/uio.h>
#endif

#include "image/bmp_layout.h"
#include "image/bmp_rows.h"
#include "image/byte_cursor.h"
#include "image/pixel_store.h"
#include "image/pixel_tiles.h"
#include "image/unique_file.h"
#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/bmp_format.h"
#include "korvelgraphline/bmp_reader.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace {

// Largest image a file may ask for: 2^28 pixels are 1 GiB in memory.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// One channel of a 16-bit pixel word: the bits of mask, shifted down to at
// most five bits and scaled by 8. Only the top five bits of a wider field
// survive.
struct WordChannel {
  std::uint16_t mask;
  int shift;

  void SetShift() {
    for (shift = 0; (mask >> shift) > 31; ++shift) {
    }
  }
  std::uint8_t Of(unsigned word) const {
    return static_cast<std::uint8_t>(((word & mask) >> shift) * 8);
  }
};

struct WordLayout {
  WordChannel red{0x7C00, 0};  // without masks in the file: 5-5-5
  WordChannel green{0x03E0, 0};
  WordChannel blue{0x001F, 0};
};

// The distance between rows in TakeRows' scratch block: the row's bytes,
// rounded up to whole cache lines, and one line more where that would be a
// multiple of 4096. Rows a multiple of 4096 bytes apart fall into the same
// cache set, and the decoders, which read a few bytes of every row of a
// block before moving on to the next columns, would evict their own rows.
std::size_t ScratchRowBytes(std::size_t rowBytes) {
  constexpr std::size_t kLine = 64;
  const std::size_t lines = (rowBytes + kLine - 1) / kLine * kLine;
  return lines % 4096 == 0 ? lines + kLine : lines;
}

// The rest of a file whose first bytes LoadBmp holds in memory, and the
// block its pixel rows are read into, set aside before the image is
// touched. Rows a multiple of 4096 bytes long are read ScratchRowBytes
// apart (with one gathering read per block where the system has one);
// other rows one after the other, where the 24-bit decoder takes them.
// The stream must be unbuffered: the gathering reads go past it.
class FileRest {
 public:
  // False when the memory cannot be had.
  bool Prepare(std::FILE* file, std::size_t rowBytes, int height) {
    file_ = file;
    rowBytes_ = rowBytes;
    stride_ = rowBytes % 4096 == 0 ? ScratchRowBytes(rowBytes) : rowBytes;
    blockRows_ = tiles::BlockRows(rowBytes, height);
    rows_.reset(new (std::nothrow) std::uint8_t[blockRows_ * stride_]);
    return rows_ != nullptr;
  }

  // Moves count bytes on in the file, or to its end if fewer are left.
  void Skip(std::int64_t count) {
    if (count <= 0) return;
    if (count <= LONG_MAX && std::fseek(file_, static_cast<long>(count), SEEK_CUR) == 0) return;
    // A pipe: read and dropped, a block at a time.
    const std::size_t blockBytes = blockRows_ * rowBytes_;
    while (count > 0) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::int64_t>(count, blockBytes));
      if (std::fread(rows_.get(), 1, wanted, file_) < wanted) return;
      count -= static_cast<std::int64_t>(wanted);
    }
  }

  // Puts the next `count` rows in the block, Stride() apart: the bytes
  // left in the cursor first, then the file's. Returns how many bytes
  // arrived; fewer than count rows at the end of the file or at an error
  // that ends it.
  std::size_t Fill(bmp::ByteCursor& cursor, int count) {
    const std::size_t bytes = count * rowBytes_;
    const std::size_t held = std::min(bytes, cursor.Left());
    for (std::size_t at = 0; at < held;) {
      const std::size_t length = std::min(held - at, rowBytes_ - at % rowBytes_);
      std::memcpy(Place(at), cursor.Here() + at, length);
      at += length;
    }
    cursor.Skip(static_cast<std::int64_t>(held));
    return Read(held, bytes);
  }

  int BlockRows() const { return blockRows_; }
  const std::uint8_t* Rows() const { return rows_.get(); }
  std::size_t Stride() const { return stride_; }

 private:
  // Where byte `at` of the block's rows goes.
  std::uint8_t* Place(std::size_t at) const {
    return rows_.get() + at / rowBytes_ * stride_ + at % rowBytes_;
  }

  // Reads bytes [done, bytes) of the block's rows from the file; returns
  // how far they arrived.
  std::size_t Read(std::size_t done, std::size_t bytes) {
#if !defined(_WIN32)
    if (stride_ != rowBytes_) return ReadGathered(done, bytes);
#endif
    while (done < bytes) {
      const std::size_t wanted = stride_ == rowBytes_
                                     ? bytes - done
                                     : std::min(bytes - done, rowBytes_ - done % rowBytes_);
      const std::size_t got = std::fread(Place(done), 1, wanted, file_);
      done += got;
      if (got < wanted) break;
    }
    return done;
  }

#if !defined(_WIN32)
  // Read for rows apart: up to 64 pieces of rows per readv.
  std::size_t ReadGathered(std::size_t done, std::size_t bytes) {
    constexpr int kBatch = 64;
    iovec pieces[kBatch];
    while (done < bytes) {
      int count = 0;
      for (std::size_t at = done; at < bytes && count < kBatch; ++count) {
        const std::size_t length = std::min(bytes - at, rowBytes_ - at % rowBytes_);
        pieces[count].iov_base = Place(at);
        pieces[count].iov_len = length;
        at += length;
      }
      const ssize_t got = readv(fileno(file_), pieces, count);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the end of the file, or an error that ends it
      done += static_cast<std::size_t>(got);
    }
    return done;
  }
#endif

  std::FILE* file_ = nullptr;
  std::size_t rowBytes_ = 0;
  std::size_t stride_ = 0;
  int blockRows_ = 0;
  std::unique_ptr<std::uint8_t[]> rows_;
};

// Copies rows rows, rowBytes apart from in, to ScratchRowBytes apart at
// scratch.
void CopyToScratch(const std::uint8_t* in, int rows, std::size_t rowBytes, std::uint8_t* scratch) {
  const std::size_t stride = ScratchRowBytes(rowBytes);
  for (int r = 0; r < rows; ++r) std::memcpy(scratch + r * stride, in + r * rowBytes, rowBytes);
}

// Takes the pixel rows, bottom row first, from the cursor, and after it
// from the file when there is one. decode(in, stride, yFirst, rows) gets
// the rows that are there whole, a block at a time, stride bytes apart.
// When the data ends first, ended(in, y, bytes) gets what there is of row
// y (fewer bytes than a row, perhaps none).
//
// Rows in memory are copied into a scratch block first where the decoder
// would wait for them: rows a multiple of 4096 bytes apart (see
// ScratchRowBytes), and at depths whose decoders read a few bytes of every
// row without fetching ahead, since copied in order, the rows come into
// the cache at the memory's full speed. Rows read from a file arrive in
// the cache, read straight to where the decoder takes them (FileRest).
template <typename Decode, typename Ended>
void TakeRows(bmp::ByteCursor& cursor, FileRest* file, int depth, int height, std::size_t rowBytes,
              Decode decode, Ended ended) {
  if (file != nullptr) {
    for (int done = 0; done < height; done += file->BlockRows()) {
      const int rows = std::min(file->BlockRows(), height - done);
      const std::size_t got = file->Fill(cursor, rows);
      const int whole = static_cast<int>(got / rowBytes);
      if (whole != 0) decode(file->Rows(), file->Stride(), height - 1 - done, whole);
      if (whole < rows) {
        ended(file->Rows() + whole * file->Stride(), height - 1 - done - whole,
              got - whole * rowBytes);
        return;
      }
    }
    return;
  }

  const int whole = static_cast<int>(std::min<std::size_t>(height, cursor.Left() / rowBytes));
  const int blockRows = tiles::BlockRows(rowBytes, height);
  std::unique_ptr<std::uint8_t[]> scratch;
  if (depth != 24 || rowBytes % 4096 == 0) {
    scratch.reset(new (std::nothrow) std::uint8_t[blockRows * ScratchRowBytes(rowBytes)]);
  }
  for (int done = 0; done < whole; done += blockRows) {
    const int rows = std::min(blockRows, whole - done);
    const std::uint8_t* block = cursor.Here() + done * rowBytes;
    if (!scratch) {
      decode(block, rowBytes, height - 1 - done, rows);
      continue;
    }
    CopyToScratch(block, rows, rowBytes, scratch.get());
    decode(scratch.get(), ScratchRowBytes(rowBytes), height - 1 - done, rows);
  }
  cursor.Skip(static_cast<std::int64_t>(whole * rowBytes));
  if (whole < height) {
    ended(cursor.Here(), height - 1 - whole, cursor.Left());
  }
}

// The image becomes 1 x 1 at 1 bit, white; its resolution stays.
bool Refuse(RasterImage& image) {
  image.SetDimensions(1, 1);
  image.ChangeBitDepth(1);
  return false;
}

// A depth an image can have; plain rows at every depth, bit fields only at
// 16 bits; sizes that fit the limits. A negative height (rows stored top-down) is refused too.
bool HeadersAccepted(const BitmapInfoHeader& info) {
  const std::uint32_t compression = info.biCompression;
  const int depth = info.biBitCount;
  if (!bmp::IsIndexedDepth(depth) && depth != 16 && depth != 24 && depth != 32) return false;
  if (compression != bmp::kCompressionNone &&
      !(compression == bmp::kCompressionBitfields && depth == 16)) {
    return false;
  }
  const std::int64_t width = info.biWidth;
  const std::int64_t height = info.biHeight;
  return width > 0 && height > 0 && width * height <= kMaxPixels && width * depth <= INT32_MAX;
}

// Signed distance from the end of the headers to the first pixel row.
std::int64_t TableAndGapBytes(const BitmapFileHeader& header) {
  return static_cast<std::int32_t>(header.bfOffBits - std::uint32_t{bmp::kHeaderBytes});
}

// One decoding: the image, the bytes and the headers it has read, and for
// LoadBmp the rest of the file.
class BmpLoad {
 public:
  explicit BmpLoad(RasterImage& image) : image_(image) {}

  // Decodes the file whose first length bytes are at bytes; file_ is null
  // when that is the whole file, else the rest follows from there.
  bool Run(const std::uint8_t* bytes, std::size_t length, FileRest* file = nullptr);

 private:
  bool Refuse() { return korvel::Refuse(image_); }
  void SkipToRows(std::int64_t count);
  bool AllocatePixels();
  void WhitenRowsUpTo(int y);
  std::int64_t TableAndGapBytes() const { return korvel::TableAndGapBytes(fileHeader_); }
  void ReadColorTable();
  WordLayout ReadWordLayout();
  void ReadRows();
  void ReadWordRows(const WordLayout& layout);
  void DecodeWords(const WordLayout& layout, const std::uint8_t* in, int yFirst, int rows,
                   std::size_t rowBytes, int columns);
  void RepeatWord(int x, int y);

  RasterImage& image_;
  bmp::ByteCursor cursor_{nullptr, 0};
  FileRest* file_ = nullptr;
  BitmapFileHeader fileHeader_;
  BitmapInfoHeader info_;
};

bool BmpLoad::Run(const std::uint8_t* bytes, std::size_t length, FileRest* file) {
  cursor_ = bmp::ByteCursor(bytes, length);  // null bytes: no data
  file_ = file;

  const bool fileHeaderWhole = bmp::ReadFields(cursor_, fileHeader_);
  // A signature that did not arrive keeps the default "BM"; the headers
  // missing after it refuse the file below.
  if (fileHeader_.bfType != bmp::kSignature) return false;  // not ours: untouched
  const bool infoHeaderWhole = bmp::ReadFields(cursor_, info_);
  if (!fileHeaderWhole || !infoHeaderWhole) return Refuse();

  // The resolution is taken before the checks, so a refused file leaves it.
  image_.SetPixelsPerMetre(info_.biXPelsPerMeter, info_.biYPelsPerMeter);
  if (!HeadersAccepted(info_) || !image_.ChangeBitDepth(info_.biBitCount) || !AllocatePixels()) {
    return Refuse();
  }

  const int depth = image_.BitDepth();
  if (bmp::IsIndexedDepth(depth)) ReadColorTable();
  if (depth == 16) {
    ReadWordRows(ReadWordLayout());
  } else {
    SkipToRows(TableAndGapBytes() - bmp::TableBytes(depth));
    ReadRows();
  }
  return true;
}

// The image's store at the headers' size. At 24 bits the decoder writes
// every pixel of the rows the data holds, and WhitenRowsUpTo the rest, so
// the store is not filled with white first; other depths start white.
bool BmpLoad::AllocatePixels() {
  const int width = info_.biWidth;
  const int height = info_.biHeight;
  if (info_.biBitCount != 24) return image_.SetDimensions(width, height);
  PixelStore store = PixelStore::Allocate(width, height);
  if (store.Empty()) return false;  // the image stays as it was until Refuse
  image_.Store() = std::move(store);
  return true;
}

// Image rows 0..y of every column become white: the rows a short file
// does not reach.
void BmpLoad::WhitenRowsUpTo(int y) {
  for (int x = 0; x < image_.Width(); ++x) {
    ColorQuad* column = image_.Store().Column(x);
    std::fill(column, column + y + 1, kWhite);
  }
}

// Entries 0..k-1 come from the file, where k is the room bfOffBits leaves
// for them; an entry that cannot be read keeps its standard colour. The
// entries after them are white.
void BmpLoad::ReadColorTable() {
  const int count = image_.ColorCount();
  const int fromFile = static_cast<int>(std::clamp<std::int64_t>(TableAndGapBytes() / 4, 0, count));
  for (int i = 0; i < fromFile; ++i) {
    std::uint8_t entry[4];
    if (cursor_.Take(entry, sizeof entry)) {
      image_.SetPaletteEntry(i, ColorQuad{entry[0], entry[1], entry[2], entry[3]});
    }
  }
  for (int i = fromFile; i < count; ++i) image_.SetPaletteEntry(i, kWhite);
}

// The channel masks of a 16-bit file: read after the info header when the
// file has bit fields (each 32-bit mask keeps its low half), else 5-5-5.
// Then skips to the pixel rows.
WordLayout BmpLoad::ReadWordLayout() {
  WordLayout layout;
  std::int64_t gap = TableAndGapBytes();
  if (info_.biCompression != bmp::kCompressionNone) {
    bmp::FieldReader reader(cursor_);
    for (WordChannel* channel : {&layout.red, &layout.green, &layout.blue}) {
      std::uint16_t highHalf = 0;
      reader(channel->mask);
      reader(highHalf);
    }
    gap -= bmp::kMaskBytes;
  }
  for (WordChannel* channel : {&layout.red, &layout.green, &layout.blue}) channel->SetShift();
  SkipToRows(gap);
  return layout;
}

// Moves past the gap of count bytes before the rows: in the bytes held,
// and on in the file for the part beyond them.
void BmpLoad::SkipToRows(std::int64_t count) {
  const std::int64_t held = static_cast<std::int64_t>(cursor_.Left());
  cursor_.Skip(count);
  if (file_ != nullptr && count > held) file_->Skip(count - held);
}

void BmpLoad::ReadRows() {
  const std::size_t rowBytes = bmp::RowBytes(image_.Width(), image_.BitDepth());
  TakeRows(
      cursor_, file_, image_.BitDepth(), image_.Height(), rowBytes,
      [&](const std::uint8_t* in, std::size_t stride, int yFirst, int rows) {
        bmp::DecodeRows(image_, image_.BitDepth(), in, yFirst, rows, stride);
      },
      [&](const std::uint8_t*, int y, std::size_t) {
        // The rest is white: a row cut short too.
        if (image_.BitDepth() == 24) WhitenRowsUpTo(y);
      });
}

void BmpLoad::DecodeWords(const WordLayout& layout, const std::uint8_t* in, int yFirst, int rows,
                          std::size_t rowBytes, int columns) {
  tiles::RowsToStore(image_, in, yFirst, rows, rowBytes, columns,
                     [&layout](const std::uint8_t* row, int x, ColorQuad& pixel) {
                       const unsigned word = bmp::LoadLittleEndian<std::uint16_t>(row + 2 * x);
                       pixel.blue = layout.blue.Of(word);
                       pixel.green = layout.green.Of(word);
                       pixel.red = layout.red.Of(word);  // alpha stays 0
                     });
}

// 16-bit rows. When the data ends, every pixel not reached repeats the last
// whole word; if not even the first word arrived, the pixels stay white.
void BmpLoad::ReadWordRows(const WordLayout& layout) {
  const std::size_t rowBytes = bmp::RowBytes(image_.Width(), 16);
  TakeRows(
      cursor_, file_, 16, image_.Height(), rowBytes,
      [&](const std::uint8_t* in, std::size_t stride, int yFirst, int rows) {
        DecodeWords(layout, in, yFirst, rows, stride, image_.Width());
      },
      [&](const std::uint8_t* in, int y, std::size_t bytes) {
        const int words = static_cast<int>(std::min<std::size_t>(image_.Width(), bytes / 2));
        DecodeWords(layout, in, y, 1, rowBytes, words);
        RepeatWord(words, y);
      });
}

// Fills pixel x of row y onwards, and every row above y, with the pixel
// decoded last before it: (x - 1, y), or the end of the row below.
void BmpLoad::RepeatWord(int x, int y) {
  const int width = image_.Width();
  if (x == 0 && y == image_.Height() - 1) return;  // no word arrived at all
  const ColorQuad last = x > 0 ? image_.ReadPixel(x - 1, y) : image_.ReadPixel(width - 1, y + 1);
  for (int column = 0; column < width; ++column) {
    ColorQuad* pixels = image_.Store().Column(column);
    std::fill(pixels, pixels + y, last);
    if (column >= x) pixels[y] = last;
  }
}

}  // namespace

bool ReadChecked(void* destination, int itemSize, int count, std::FILE* stream) {
  if (destination == nullptr || stream == nullptr || itemSize < 0 || count < 0) return false;
  if (std::feof(stream)) return false;
  if (itemSize == 0 || count == 0) return true;

  // Through a scratch buffer, so that an item cut short by the end of the
  // data leaves its destination as it was.
  const std::size_t size = static_cast<std::size_t>(itemSize);
  std::uint8_t local[4096];
  std::unique_ptr<std::uint8_t[]> large;
  std::uint8_t* scratch = local;
  std::size_t scratchItems = sizeof local / size;
  if (scratchItems == 0) {
    large.reset(new (std::nothrow) std::uint8_t[size]);
    if (!large) return false;
    scratch = large.get();
    scratchItems = 1;
  }
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::size_t remaining = static_cast<std::size_t>(count); remaining > 0;) {
    const std::size_t items = std::min(remaining, scratchItems);
    const std::size_t got = std::fread(scratch, 1, items * size, stream);
    const std::size_t whole = got / size;
    std::memcpy(out, scratch, whole * size);
    if (whole < items) return false;
    out += whole * size;
    remaining -= items;
  }
  return true;
}

bool DecodeBmp(const std::uint8_t* bytes, std::size_t length, RasterImage& image) {
  if (!TypeSizesValid()) return false;
  return BmpLoad(image).Run(bytes, length);
}

bool RasterImage::LoadBmp(const char* path) {
  if (!TypeSizesValid()) return false;
  UniqueFile file = OpenFile(path, "rb");
  if (!file) return Refuse(*this);
  // Unbuffered: the rows are read straight into their block (FileRest).
  std::setvbuf(file.get(), nullptr, _IONBF, 0);

  // Headers that refuse the file are all the decoder looks at.
  std::uint8_t head[bmp::kHeaderBytes];
  const std::size_t headBytes = std::fread(head, 1, sizeof head, file.get());
  bmp::ByteCursor cursor(head, headBytes);
  BitmapFileHeader fileHeader;
  BitmapInfoHeader info;
  const bool whole = bmp::ReadFields(cursor, fileHeader) && bmp::ReadFields(cursor, info);
  if (!whole || fileHeader.bfType != bmp::kSignature || !HeadersAccepted(info)) {
    return DecodeBmp(head, headBytes, *this);
  }

  // The headers and what the decoder reads before the rows: the colour
  // table or the masks, no more than the gap before the rows leaves room
  // for (the masks are read even where it leaves none).
  std::uint8_t front[bmp::kHeaderBytes + 4 * 256];
  const std::size_t frontBytes =
      bmp::kHeaderBytes + std::clamp<std::int64_t>(TableAndGapBytes(fileHeader), bmp::kMaskBytes,
                                                   sizeof front - bmp::kHeaderBytes);
  std::memcpy(front, head, headBytes);
  const std::size_t got =
      headBytes + std::fread(front + headBytes, 1, frontBytes - headBytes, file.get());

  FileRest rest;
  if (!rest.Prepare(file.get(), bmp::RowBytes(info.biWidth, info.biBitCount), info.biHeight)) {
    // Out of memory: refused as the decoder refuses, after the resolution.
    SetPixelsPerMetre(info.biXPelsPerMeter, info.biYPelsPerMeter);
    return Refuse(*this);
  }
  return BmpLoad(*this).Run(front, got, &rest);
}

}  // namespace korvel
