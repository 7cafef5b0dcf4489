// SPDX-License-Identifier: MIT
//
// The 24-bit row codecs, compiled for the baseline instruction set and, on
// x86-64 Linux, also with AVX2; the fastest variant the processor runs is
// chosen once, at the first use.
//
// The store keeps columns and the file wants rows, so every variant works
// on a group of columns side by side: the encoders read the group's column
// segments upwards in memory and write the group's part of each file row,
// the decoder reads the group's part of each file row and writes the
// column segments. The file rows of a block hold image rows from the
// bottom up, so a column segment meets them from the last one back.
#include "image/truecolor_kernels.h"

#include <algorithm>
#include <cstring>

#include "image/bmp_layout.h"
#include "image/instruction_set_variants.h"
#include "image/pixel_store.h"

#if defined(KORVEL_X86_VARIANTS)
#include <immintrin.h>
#endif

namespace korvel {
namespace {

// Blue, green and red of p in the low three bytes, as one load and a mask.
std::uint64_t Bgr(const ColorQuad& p) {
  return bmp::LoadLittleEndian<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(&p)) &
         0xFFFFFFu;
}

// Stores the blue, green and red of eight pixels (as Bgr gives them) as
// three 8-byte stores instead of 24 single bytes.
void StoreEightBgr(const std::uint64_t (&p)[8], std::uint8_t* at) {
  bmp::StoreLittleEndian(at, p[0] | p[1] << 24 | p[2] << 48);
  bmp::StoreLittleEndian(at + 8, p[2] >> 16 | p[3] << 8 | p[4] << 32 | p[5] << 56);
  bmp::StoreLittleEndian(at + 16, p[5] >> 8 | p[6] << 16 | p[7] << 40);
}

// Where image row y of a block that starts at image row yFirst is written.
std::uint8_t* FileRow(std::uint8_t* out, int yFirst, int y, std::size_t rowBytes) {
  return out + static_cast<std::size_t>(yFirst - y) * rowBytes;
}

// Columns [xBegin, xEnd) of image rows yTop..yBottom: eight columns at a
// time, the last few one pixel at a time. out is where pixel xBegin of
// image row yFirst goes.
void EncodeColumnRange(const RasterImage& image, int xBegin, int xEnd, int yTop, int yBottom,
                       int yFirst, std::size_t rowBytes, std::uint8_t* out) {
  constexpr int kColumns = 8;
  int x0 = xBegin;
  for (; x0 + kColumns <= xEnd; x0 += kColumns) {
    const ColorQuad* column[kColumns];
    for (int j = 0; j < kColumns; ++j) column[j] = image.Store().Column(x0 + j);
    for (int y = yTop; y <= yBottom; ++y) {
      std::uint64_t p[kColumns];
      for (int j = 0; j < kColumns; ++j) p[j] = Bgr(column[j][y]);
      StoreEightBgr(p,
                    FileRow(out, yFirst, y, rowBytes) + 3 * static_cast<std::size_t>(x0 - xBegin));
    }
  }
  for (; x0 < xEnd; ++x0) {
    const ColorQuad* column = image.Store().Column(x0);
    for (int y = yTop; y <= yBottom; ++y) {
      StoreBgr(column[y],
               FileRow(out, yFirst, y, rowBytes) + 3 * static_cast<std::size_t>(x0 - xBegin));
    }
  }
}

// Columns [xBegin, xEnd) of file rows [rBegin, rEnd), where in holds file
// row 0 and file row r is image row yFirst - r: eight columns at a time,
// the last few one at a time.
void DecodeColumnRange(RasterImage& image, int xBegin, int xEnd, int rBegin, int rEnd,
                       const std::uint8_t* in, int yFirst, std::size_t rowBytes) {
  constexpr int kColumns = 8;
  int x0 = xBegin;
  for (; x0 + kColumns <= xEnd; x0 += kColumns) {
    ColorQuad* column[kColumns];
    for (int j = 0; j < kColumns; ++j) column[j] = image.Store().Column(x0 + j) + yFirst;
    const std::uint8_t* p = in + rBegin * rowBytes + 3 * static_cast<std::size_t>(x0);
    for (int r = rBegin; r < rEnd; ++r, p += rowBytes) {
      for (int j = 0; j < kColumns; ++j) column[j][-r] = PixelOfBgr(p + 3 * j);
    }
  }
  for (; x0 < xEnd; ++x0) {
    ColorQuad* column = image.Store().Column(x0) + yFirst;
    const std::uint8_t* p = in + rBegin * rowBytes + 3 * static_cast<std::size_t>(x0);
    for (int r = rBegin; r < rEnd; ++r, p += rowBytes) column[-r] = PixelOfBgr(p);
  }
}

void EncodeRows24Baseline(const RasterImage& image, int yFirst, int rows, std::size_t rowBytes,
                          std::uint8_t* out) {
  EncodeColumnRange(image, 0, image.Width(), yFirst - rows + 1, yFirst, yFirst, rowBytes, out);
}

void DecodeRows24Baseline(RasterImage& image, const std::uint8_t* in, int yFirst, int rows,
                          std::size_t rowBytes) {
  DecodeColumnRange(image, 0, image.Width(), 0, rows, in, yFirst, rowBytes);
}

#if defined(KORVEL_X86_VARIANTS)
#define KORVEL_AVX2 __attribute__((target("avx2")))
// Inlined into their callers: as a call of its own per block the encoder
// ran about a fifth slower.
#define KORVEL_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

// Transposes eight vectors of eight 32-bit pixels: afterwards v[k] holds
// element k of each vector before.
KORVEL_AVX2_INLINE void Transpose8x8(__m256i (&v)[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// An 8 x 8 block of pixels, columns x0.. and image rows y0..: eight column
// segments are loaded, transposed into eight rows in registers, and each
// row's blue, green and red bytes packed into 24 bytes. out is where pixel
// x0 of image row yFirst goes.
KORVEL_AVX2_INLINE void EncodeBlock8x8(const RasterImage& image, int x0, int y0, int yFirst,
                                       std::size_t rowBytes, std::uint8_t* out) {
  __m256i v[8];
  for (int j = 0; j < 8; ++j) {
    v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image.Store().Column(x0 + j) + y0));
  }
  Transpose8x8(v);  // v[k]: pixels x0..x0+7 of image row y0 + k
  // Drops every fourth byte within each half, then closes the gap between
  // the halves: 24 bytes of blue, green, red.
  const __m256i dropAlpha =
      _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                       9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i closeGap = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  for (int k = 0; k < 8; ++k) {
    const __m256i packed =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v[k], dropAlpha), closeGap);
    std::uint8_t* at = FileRow(out, yFirst, y0 + k, rowBytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm256_extracti128_si256(packed, 1));
  }
}

// How far ahead the codecs ask for memory they will need. The store's
// column segments of one block and the file rows' pieces are too short and
// too many for the processor's own prefetchers to follow, so without these
// hints nearly every line would be waited for: while a group of eight
// columns is encoded or decoded, the next group's segments are fetched,
// and each file row's line kRowLookahead bytes on, which a later group
// will write or read.
constexpr std::size_t kRowLookahead = 96;

// Fetches the line of each of the eight columns from `next` on that image
// row y falls in, for the group after this one: into every cache level
// (kLocality 3) or up to the second (2).
template <int kLocality>
KORVEL_AVX2_INLINE void PrefetchColumns(const ColorQuad* next, std::size_t height, int y) {
  for (int j = 0; j < 8; ++j) __builtin_prefetch(next + j * height + y, 0, kLocality);
}

// Columns [xBegin, xEnd) of `rows` image rows from yFirst up, into out as
// rows rowBytes apart (out is where pixel xBegin of image row yFirst
// goes): 8 x 8 blocks down each group of eight columns, the rows and
// columns left over the baseline way. kPrefetchRows asks for the file
// rows' lines ahead too, where out is not a scratch strip in the cache.
template <bool kPrefetchRows>
KORVEL_AVX2_INLINE void EncodeColumnsAvx2(const RasterImage& image, int xBegin, int xEnd,
                                          int yFirst, int rows, std::size_t rowBytes,
                                          std::uint8_t* out) {
  const int yTop = yFirst - rows + 1;
  const int yBlocksEnd = yTop + rows / 8 * 8;
  const std::size_t height = image.Height();
  int x0 = xBegin;
  for (; x0 + 8 <= xEnd; x0 += 8) {
    std::uint8_t* at = out + 3 * static_cast<std::size_t>(x0 - xBegin);
    const ColorQuad* next = x0 + 16 <= image.Width() ? image.Store().Column(x0 + 8) : nullptr;
    // A group writes 24 bytes of each row: every other group asks for the
    // rows' lines 48 bytes apart, which reaches each 64-byte line.
    const bool rowsAhead = kPrefetchRows && ((x0 - xBegin) & 8) == 0 &&
                           x0 + static_cast<int>(kRowLookahead / 3) < xEnd;
    for (int y = yTop; y < yBlocksEnd; y += 8) {
      // A 64-byte line holds 16 pixels of a column: every other block.
      if (next != nullptr && ((y - yTop) & 8) == 0) PrefetchColumns<3>(next, height, y);
      if (rowsAhead) {
        const std::uint8_t* row = FileRow(at, yFirst, y, rowBytes) + kRowLookahead;
        for (int k = 0; k < 8; ++k, row -= rowBytes) __builtin_prefetch(row, 1, 3);
      }
      EncodeBlock8x8(image, x0, y, yFirst, rowBytes, at);
    }
    if (yBlocksEnd <= yFirst) {
      EncodeColumnRange(image, x0, x0 + 8, yBlocksEnd, yFirst, yFirst, rowBytes, at);
    }
  }
  if (x0 < xEnd) {
    EncodeColumnRange(image, x0, xEnd, yTop, yFirst, yFirst, rowBytes,
                      out + 3 * static_cast<std::size_t>(x0 - xBegin));
  }
}

// The encoder's strips, for rows a multiple of kSetStride bytes apart:
// kStripColumns columns of up to kStripRows rows are encoded into a
// scratch strip that stays in the first-level cache, then copied out row
// by row. Written straight into such rows (1366 or 4096 pixels wide, for
// instance), the 8 x 8 blocks' short stores to rows far apart fall into
// one cache set and evict each other, and each row's line was then fetched
// again for the next group of columns. At other distances the copy costs
// more than it saves, and the blocks go straight into the rows.
constexpr std::size_t kSetStride = 4096;
constexpr int kStripColumns = 64;
constexpr int kStripRows = 128;
constexpr std::size_t kStripRowBytes = 3 * kStripColumns;  // 192: six 32-byte moves
constexpr int kStripRowsAhead = 4;

KORVEL_AVX2_INLINE void CopyStripRow(const std::uint8_t* from, std::uint8_t* to) {
  for (std::size_t i = 0; i < kStripRowBytes; i += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
}

KORVEL_AVX2 void EncodeRows24Avx2(const RasterImage& image, int yFirst, int rows,
                                  std::size_t rowBytes, std::uint8_t* out) {
  const int width = image.Width();
  if (rowBytes % kSetStride != 0) {
    EncodeColumnsAvx2<true>(image, 0, width, yFirst, rows, rowBytes, out);
    return;
  }
  alignas(32) std::uint8_t strip[kStripRows * kStripRowBytes];
  for (int r0 = 0; r0 < rows; r0 += kStripRows) {
    const int count = std::min(kStripRows, rows - r0);
    std::uint8_t* block = out + r0 * rowBytes;
    for (int x0 = 0; x0 < width; x0 += kStripColumns) {
      const int columns = std::min(kStripColumns, width - x0);
      std::uint8_t* at = block + 3 * static_cast<std::size_t>(x0);
      if (columns == kStripColumns) {
        EncodeColumnsAvx2<false>(image, x0, x0 + columns, yFirst - r0, count, kStripRowBytes,
                                 strip);
        for (int r = 0; r < count; ++r) {
          // The lines of the row a few on, which the copy writes soon.
          if (r + kStripRowsAhead < count) {
            const std::uint8_t* ahead = at + (r + kStripRowsAhead) * rowBytes;
            for (std::size_t b = 0; b < kStripRowBytes; b += 64)
              __builtin_prefetch(ahead + b, 1, 3);
            __builtin_prefetch(ahead + kStripRowBytes - 1, 1, 3);
          }
          CopyStripRow(strip + r * kStripRowBytes, at + r * rowBytes);
        }
      } else {
        EncodeColumnsAvx2<true>(image, x0, x0 + columns, yFirst - r0, count, rowBytes, at);
      }
    }
  }
}

// The blue, green and red bytes of eight pixels at p, spread to eight
// 32-bit pixels with alpha 0. Reads the 24 bytes only.
KORVEL_AVX2_INLINE __m256i LoadEightBgr(const std::uint8_t* p) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));  // bytes 0..15
  const __m128i high =                                                       // bytes 12..23
      _mm_alignr_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16)), low, 12);
  const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(bytes, spread);
}

// File rows r..r+7 of eight columns, with in at pixel x0 of file row r:
// image rows yLow + 7 (file row r) down to yLow (file row r + 7). The rows
// are spread and transposed in registers, and each column gets its eight
// pixels in one store.
KORVEL_AVX2_INLINE void DecodeBlock8x8(ColorQuad* const (&column)[8], const std::uint8_t* in,
                                       std::size_t rowBytes, int yLow) {
  __m256i v[8];
  for (int k = 0; k < 8; ++k) v[k] = LoadEightBgr(in + (7 - k) * rowBytes);  // image row yLow + k
  Transpose8x8(v);  // v[j]: column j, image rows yLow..yLow+7
  for (int j = 0; j < 8; ++j)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column[j] + yLow), v[j]);
}

// Down each group of eight columns in 8 x 8 blocks, so that every column
// segment is written in order; the rows and columns left over go the
// baseline way.
KORVEL_AVX2 void DecodeRows24Avx2(RasterImage& image, const std::uint8_t* in, int yFirst, int rows,
                                  std::size_t rowBytes) {
  const int width = image.Width();
  const std::size_t height = image.Height();
  const int blockRows = rows / 8 * 8;
  int x0 = 0;
  for (; x0 + 8 <= width; x0 += 8) {
    ColorQuad* column[8];
    for (int j = 0; j < 8; ++j) column[j] = image.Store().Column(x0 + j);
    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x0);
    const ColorQuad* next = x0 + 16 <= width ? image.Store().Column(x0 + 8) : nullptr;
    const bool rowsAhead = x0 + static_cast<int>(kRowLookahead / 3) < width;
    for (int r = 0; r < blockRows; r += 8, p += 8 * rowBytes) {
      // The next group's lines go to the second-level cache only: in the
      // first, columns a multiple of 4096 bytes apart share one set, and
      // the lines fetched for the next group evicted this group's.
      if (next != nullptr && (r & 8) == 0) PrefetchColumns<2>(next, height, yFirst - r - 7);
      if (rowsAhead) {
        for (int k = 0; k < 8; ++k) __builtin_prefetch(p + k * rowBytes + kRowLookahead, 0, 3);
      }
      DecodeBlock8x8(column, p, rowBytes, yFirst - r - 7);
    }
    if (blockRows < rows)
      DecodeColumnRange(image, x0, x0 + 8, blockRows, rows, in, yFirst, rowBytes);
  }
  if (x0 < width) DecodeColumnRange(image, x0, width, 0, rows, in, yFirst, rowBytes);
}

#endif

const InstructionSetVariant<TrueColorKernels> kVariants[] = {
    {{"baseline", EncodeRows24Baseline, DecodeRows24Baseline}, nullptr},
#if defined(KORVEL_X86_VARIANTS)
    {{"avx2", EncodeRows24Avx2, DecodeRows24Avx2}, ProcessorRunsAvx2},
#endif
};

}  // namespace

int RunnableTrueColorKernels(const TrueColorKernels* variants[], int capacity) {
  return RunnableVariants(kVariants, variants, capacity);
}

const TrueColorKernels& FastestTrueColorKernels() {
  static const TrueColorKernels& fastest = FastestVariant(kVariants);  // once per process
  return fastest;
}

}  // namespace korvel
