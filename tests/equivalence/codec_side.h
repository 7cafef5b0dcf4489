// SPDX-License-Identifier: MIT
//
// One side of the codec comparison: a few whole operations on BMP files,
// in terms that do not depend on the library's own types. codec_side.cc is
// compiled twice, once against the library under test and once against a
// previous revision whose namespace is renamed, and the driver compares
// the two. Define CODEC_SIDE to the side's namespace before including.
// No include guard: the driver includes it once per side.
#include <cstdint>
#include <string>
#include <vector>

namespace CODEC_SIDE {

// An image's whole state. Colours are 0xAARRGGBB; pixels row by row from
// the top, the table always 256 entries as PaletteEntry answers them.
struct Picture {
  int depth = 24;
  int width = 1;
  int height = 1;
  int horizontalPpm = 0;
  int verticalPpm = 0;
  std::vector<std::uint32_t> table;
  std::vector<std::uint32_t> pixels;
};

// How to build an image: depth, size, pixels, the table entries to set
// (indexed depths) and the resolution in dots per inch (0, 0: not set).
struct Recipe {
  int depth = 24;
  int width = 1;
  int height = 1;
  int horizontalDpi = 0;
  int verticalDpi = 0;
  std::vector<std::uint32_t> table;
  std::vector<std::uint32_t> pixels;
};

// SaveBmp of the image the recipe builds; false when the image could not
// be built or saved.
bool Save(const Recipe& recipe, const std::string& path);

// LoadBmp of path into a 4 x 3 24-bit image with one marked pixel and a
// resolution of 72 x 300 dots per inch.
bool Load(const std::string& path, Picture& after);

// The header probes of path, every field in file order, then the depth.
std::vector<std::int64_t> Probe(const std::string& path);

#ifdef CODEC_SIDE_IN_MEMORY
// EncodeBmp of the image the recipe builds.
bool Encode(const Recipe& recipe, std::vector<std::uint8_t>& bytes);
// DecodeBmp into the image Load starts from.
bool Decode(const std::vector<std::uint8_t>& bytes, Picture& after);
// The header probes on bytes, as Probe.
std::vector<std::int64_t> ProbeBytes(const std::vector<std::uint8_t>& bytes);
#endif

}  // namespace CODEC_SIDE
