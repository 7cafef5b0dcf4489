// SPDX-License-Identifier: MIT
//
// The cell-pruned nearest-entry search.
#include "image/palette_search.h"

#include <algorithm>
#include <array>
#include <new>

namespace korvel {
namespace {

// Smallest and largest distance along one channel from value to the
// integers lo..hi.
int NearestGap(int value, int lo, int hi) {
  // Zero when value lies inside lo..hi; otherwise the distance to the nearer end, e.g. value 50
  // against 32..47 gives 3.
  return value < lo ? lo - value : value > hi ? value - hi : 0;
}
// For value 40 in 32..47 this is max(8, 7) = 8; a value outside the range also works, since one
// term is then negative.
int FarthestGap(int value, int lo, int hi) { return std::max(value - lo, hi - value); }

}  // namespace

NearestIndexSearch::NearestIndexSearch(const ColorQuad* table, int count)
    : table_(table), count_(table == nullptr ? 0 : std::clamp(count, 0, 256)) {
  // An empty or null table allocates nothing, so Fast() is false and Find scans zero entries and
  // returns 0.
  if (count_ == 0) return;
  // Room for every entry in every cell (at most 4096 x 256 bytes), so used_ can never run past the
  // end.
  candidates_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(kCells) * count_]);
  cellStart_.reset(new (std::nothrow) std::uint32_t[kCells]);
  // Zeroed because a count of 0 marks a cell that is not built yet.
  cellCount_.reset(new (std::nothrow) std::uint16_t[kCells]());
  // Any failed allocation clears candidates_, which alone decides Fast().
  if (!candidates_ || !cellStart_ || !cellCount_) candidates_.reset();
}

int NearestIndexSearch::CellOf(const ColorQuad& color) {
  return ((color.red >> kCellBits) * kCellsPerChannel + (color.green >> kCellBits)) *
             kCellsPerChannel +
         (color.blue >> kCellBits);
}

void NearestIndexSearch::BuildCell(int cell) {
  constexpr int kSide = 1 << kCellBits;
  // The inverse of CellOf: cell 273 = (1 x 16 + 1) x 16 + 1 covers red, green and blue 16..31.
  const int blueLo = (cell % kCellsPerChannel) * kSide;
  const int greenLo = (cell / kCellsPerChannel % kCellsPerChannel) * kSide;
  const int redLo = (cell / (kCellsPerChannel * kCellsPerChannel)) * kSide;
  const int blueHi = blueLo + kSide - 1;
  const int greenHi = greenLo + kSide - 1;
  const int redHi = redLo + kSide - 1;

  // Every colour of the cell lies within `bound` of the entry that is best
  // in the worst case, so its nearest entry is no farther than that.
  int bound = kBeyondAnyDistance;
  int nearest[256];
  for (int i = 0; i < count_; ++i) {
    const ColorQuad& e = table_[i];
    const int fb = FarthestGap(e.blue, blueLo, blueHi);
    const int fg = FarthestGap(e.green, greenLo, greenHi);
    const int fr = FarthestGap(e.red, redLo, redHi);
    bound = std::min(bound, fb * fb + fg * fg + fr * fr);
    const int nb = NearestGap(e.blue, blueLo, blueHi);
    const int ng = NearestGap(e.green, greenLo, greenHi);
    const int nr = NearestGap(e.red, redLo, redHi);
    nearest[i] = nb * nb + ng * ng + nr * nr;
  }
  std::uint8_t* out = candidates_.get() + used_;
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    // At least the entry that set bound survives, since its nearest gap is at most its farthest
    // gap, so a built cell never has count 0.
    if (nearest[i] <= bound) out[kept++] = static_cast<std::uint8_t>(i);
  }
  cellStart_[cell] = used_;
  cellCount_[cell] = static_cast<std::uint16_t>(kept);
  used_ += static_cast<std::uint32_t>(kept);
}

std::uint8_t NearestIndexSearch::Scan(const std::uint8_t* indices, int count,
                                      const ColorQuad& color) const {
  int best = kBeyondAnyDistance;
  std::uint8_t result = 0;
  for (int k = 0; k < count; ++k) {
    const int distance = SquaredColorDistance(table_[indices[k]], color);
    if (distance < best) {
      best = distance;
      result = indices[k];
      if (best == 0) break;  // an exact match cannot be beaten
    }
  }
  return result;
}

std::uint8_t NearestIndexSearch::ScanAll(const ColorQuad& color) const {
  // Built once; lets ScanAll reuse Scan over indices 0..count_-1.
  static const auto kEveryIndex = [] {
    std::array<std::uint8_t, 256> indices{};
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<std::uint8_t>(i);
    return indices;
  }();
  return Scan(kEveryIndex.data(), count_, color);
}

std::uint8_t NearestIndexSearch::Find(const ColorQuad& color) {
  const std::uint32_t key =
      (std::uint32_t{color.red} << 16) | (std::uint32_t{color.green} << 8) | color.blue;
  // lastKey_ starts at 0xFFFFFFFF, above any 24-bit key, so the first call always searches. Alpha
  // is not part of the key.
  if (key == lastKey_) return lastIndex_;
  std::uint8_t index;
  if (!Fast()) {
    index = ScanAll(color);
  } else {
    const int cell = CellOf(color);
    if (cellCount_[cell] == 0) BuildCell(cell);
    index = Scan(candidates_.get() + cellStart_[cell], cellCount_[cell], color);
  }
  lastKey_ = key;
  lastIndex_ = index;
  return index;
}

}  // namespace korvel
