// SPDX-License-Identifier: MIT
//
// Allocating and filling pixel stores.
#include "image/pixel_store.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korvel {
namespace internal {
namespace {

// Fills count pixels with color. Where wchar_t is a 32-bit unit the C
// library's wmemset does it: its string stores write whole cache lines
// without reading them first, about twice as fast as a loop of vector
// stores on a canvas larger than the cache. Elsewhere the pixels are stored
// as 32-bit words, which the compiler turns into vector stores.
void FillPixels(ColorQuad* pixels, std::size_t count, ColorQuad color) {
  std::uint32_t word;
  std::memcpy(&word, &color, sizeof word);
#if WCHAR_MAX > 0xFFFF
  static_assert(sizeof(wchar_t) == sizeof word, "a 32-bit wchar_t is needed for wmemset");
  std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(word), count);
#else
  auto* bytes = reinterpret_cast<unsigned char*>(pixels);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(bytes + i * sizeof word, &word, sizeof word);
#endif
}

// Large stores ask for huge pages: a fresh mapping of small pages costs one
// page fault per 4 KiB on first touch, which can outweigh the work done on
// the pixels. Only advice; the store works the same without it.
void AdviseHugePages(void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes < 2 * kHugePage) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace

void PixelStore::FreePixels::operator()(ColorQuad* pixels) const { ::operator delete(pixels); }

PixelStore PixelStore::Allocate(int width, int height) {
  PixelStore store;
  if (width < 1 || height < 1) return store;
  const unsigned long long count = static_cast<unsigned long long>(width) * height;
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(ColorQuad)) return store;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(ColorQuad);
  auto* pixels = static_cast<ColorQuad*>(::operator new(bytes, std::nothrow));
  if (pixels == nullptr) return store;
  AdviseHugePages(pixels, bytes);
  store.pixels_.reset(pixels);
  store.width_ = width;
  store.height_ = height;
  return store;
}

PixelStore PixelStore::Filled(int width, int height, ColorQuad color) {
  PixelStore store = Allocate(width, height);
  if (!store.Empty()) store.Fill(color);
  return store;
}

void PixelStore::Fill(ColorQuad color) { FillPixels(pixels_.get(), Count(), color); }

}  // namespace internal
}  // namespace korvel
