// SPDX-License-Identifier: MIT
//
// The 24-bit encoder's variants side by side on a chart-sized image (800 x
// 600, white with a red bar in every column from a varying top down to a
// common base), each writing the whole file's rows from the store, which
// is how SaveBmp writes a 24-bit image of up to 4 MiB. The image and the
// output are made once; the variants run interleaved in one process.
//
//   truecolor_kernels_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "image/truecolor_kernels.h"
#include "korvelgraphline/raster_image.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kRowBytes = 3 * kWidth;

const korvel::RasterImage& ChartLikeImage() {
  static const korvel::RasterImage image = [] {
    korvel::RasterImage canvas;
    canvas.SetDimensions(kWidth, kHeight);
    for (int x = 50; x < kWidth; ++x) {
      const int top = 300 - static_cast<int>(200 * std::sin(x / 25.0)) + x % 7;
      for (int y = top; y <= 550; ++y) canvas.PutPixel(x, y, korvel::ColorQuad{0, 0, 255, 0});
    }
    return canvas;
  }();
  return image;
}

// The variant the benchmark's first argument names, or null (the run then
// skipped with a message) when this processor cannot run it.
const korvel::TrueColorKernels* VariantToRun(benchmark::State& state) {
  const korvel::TrueColorKernels* variants[4];
  const int count = korvel::RunnableTrueColorKernels(variants, 4);
  if (state.range(0) >= count) {
    state.SkipWithError("variant not runnable on this processor");
    return nullptr;
  }
  return variants[state.range(0)];
}

void BM_EncodeRows24(benchmark::State& state) {
  const korvel::TrueColorKernels* variant = VariantToRun(state);
  if (variant == nullptr) return;
  const korvel::TrueColorKernels& kernels = *variant;
  const korvel::RasterImage& image = ChartLikeImage();
  std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[kRowBytes * kHeight]);
  for (auto _ : state) {
    kernels.encodeRows24(image, kHeight - 1, kHeight, kRowBytes, rows.get());
    benchmark::DoNotOptimize(rows.get());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kernels.name);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRowBytes * kHeight));
}

BENCHMARK(BM_EncodeRows24)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// A large photo-like image, made once per size: every pixel differs.
korvel::RasterImage& LargeImage(int width, int height) {
  static std::map<std::pair<int, int>, std::unique_ptr<korvel::RasterImage>> images;
  auto& slot = images[{width, height}];
  if (!slot) {
    slot = std::make_unique<korvel::RasterImage>();
    slot->SetDimensions(width, height);
    std::uint32_t state = 12345;
    korvel::ColorQuad* pixel = slot->PixelData();
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
      state = state * 1664525u + 1013904223u;
      std::memcpy(&pixel[i], &state, sizeof state);
    }
  }
  return *slot;
}

// Each variant over a large image in blocks of 128 file rows, as EncodeBmp
// and DecodeBmp run them: arguments variant, width, height, and 0 to
// encode or 1 to decode.
void BM_LargeRows24(benchmark::State& state) {
  const korvel::TrueColorKernels* variant = VariantToRun(state);
  if (variant == nullptr) return;
  const korvel::TrueColorKernels& kernels = *variant;
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  const bool decode = state.range(3) != 0;
  korvel::RasterImage& image = LargeImage(width, height);
  const std::size_t rowBytes = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
  std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[rowBytes * height]());
  constexpr int kBlockRows = 128;
  for (auto _ : state) {
    for (int done = 0; done < height; done += kBlockRows) {
      const int count = std::min(kBlockRows, height - done);
      std::uint8_t* block = rows.get() + done * rowBytes;
      if (decode) {
        kernels.decodeRows24(image, block, height - 1 - done, count, rowBytes);
      } else {
        kernels.encodeRows24(image, height - 1 - done, count, rowBytes, block);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(kernels.name) + (decode ? " decode" : " encode"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rowBytes * height));
}

BENCHMARK(BM_LargeRows24)
    ->ArgsProduct({{0, 1}, {4096}, {4096}, {0, 1}})
    ->ArgsProduct({{0, 1}, {4000}, {3000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
