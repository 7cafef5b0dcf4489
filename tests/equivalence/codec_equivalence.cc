// SPDX-License-Identifier: MIT
//
// Compares this library's BMP codec with a previous revision's, in one
// process, on thousands of random images and on damaged variants of their
// files: SaveBmp must write the same bytes (and EncodeBmp too), LoadBmp and
// DecodeBmp must leave the same image with the same result, the header
// probes must give the same fields. Built and run by compare_codec.sh.
//
// Usage: codec_equivalence SCRATCH_DIRECTORY [IMAGES [SEED]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Each include declares the same functions in a different namespace; CODEC_SIDE is undefined
// between them because codec_side.h has no guard and reads the macro afresh. Only the second
// include defines CODEC_SIDE_IN_MEMORY, so Encode, Decode and ProbeBytes exist only in
// current_side.
#define CODEC_SIDE previous_side
#include "codec_side.h"
#undef CODEC_SIDE
#define CODEC_SIDE current_side
#define CODEC_SIDE_IN_MEMORY
#include "codec_side.h"
#undef CODEC_SIDE

namespace {

using Bytes = std::vector<std::uint8_t>;

// main reseeds this engine. Every recipe and every damaged variant draws from it in a fixed order,
// so the same seed replays the same run.
std::mt19937 random_engine;

// Both bounds are included. For example, Between(0, 5) picks one of the six depths in kDepths.
int Between(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_engine);
}

// A file that cannot be opened reads as empty. It then compares unequal to any non-empty file.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exit code 2 marks a setup failure, so it is not confused with exit code 1, which reports
// differences.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

// This is a template because previous_side::Picture and current_side::Picture are distinct types
// with the same fields. Each table holds the 256 entries that Describe reads.
template <typename A, typename B>
bool SamePicture(const A& a, const B& b) {
  return a.depth == b.depth && a.width == b.width && a.height == b.height &&
         a.horizontalPpm == b.horizontalPpm && a.verticalPpm == b.verticalPpm &&
         a.table == b.table && a.pixels == b.pixels;
}

// The two namespaces' Recipe types do not convert into each other, so the fields are copied one by
// one.
template <typename Recipe>
void Copy(const current_side::Recipe& from, Recipe& to) {
  to.depth = from.depth;
  to.width = from.width;
  to.height = from.height;
  to.horizontalDpi = from.horizontalDpi;
  to.verticalDpi = from.verticalDpi;
  to.table = from.table;
  to.pixels = from.pixels;
}

// All 32 bits are random, so the alpha byte varies as well.
std::uint32_t RandomColor() { return static_cast<std::uint32_t>(random_engine()); }

// A random image: any depth, mostly small, now and then large enough for
// the writer's blocks; pixels random, from the table, or of a few colours.
current_side::Recipe RandomRecipe() {
  static const int kDepths[] = {1, 4, 8, 16, 24, 32};
  current_side::Recipe recipe;
  recipe.depth = kDepths[Between(0, 5)];
  // About one recipe in 61 is large, up to 1500 x 1200 = 1,800,000 pixels.
  if (Between(0, 60) == 0) {
    recipe.width = Between(1100, 1500);
    recipe.height = Between(900, 1200);
  } else {
    recipe.width = Between(1, 70);
    recipe.height = Between(1, 70);
  }
  // Two recipes in three set a resolution. The vertical value may be negative, down to -5.
  if (Between(0, 2) > 0) {
    recipe.horizontalDpi = Between(0, 2000);
    recipe.verticalDpi = Between(-5, 2000);
  }
  // Indexed depths get between 0 and 2^depth table entries; depth 4, for example, gets 0 to 16.
  // Deeper images get none.
  const int entries = recipe.depth <= 8 ? Between(0, 1 << recipe.depth) : 0;
  for (int i = 0; i < entries; ++i) recipe.table.push_back(RandomColor());
  std::vector<std::uint32_t> few;
  for (int i = 0; i < 5; ++i) few.push_back(RandomColor());
  // Style 0 draws every pixel at random. Style 1 takes about half from the table when it has
  // entries. Style 2 uses only five colours.
  const int style = Between(0, 2);
  const std::size_t count = static_cast<std::size_t>(recipe.width) * recipe.height;
  for (std::size_t i = 0; i < count; ++i) {
    if (style == 1 && !recipe.table.empty() && Between(0, 1) == 0) {
      recipe.pixels.push_back(recipe.table[Between(0, static_cast<int>(recipe.table.size()) - 1)]);
    } else if (style == 2) {
      recipe.pixels.push_back(few[Between(0, 4)]);
    } else {
      recipe.pixels.push_back(RandomColor());
    }
  }
  return recipe;
}

// Writes little-endian and skips bytes past the end. At offset 18 of a 20-byte file, only two
// bytes change.
void Put32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4 && at + i < file.size(); ++i)
    file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads a signed little-endian value, or 0 when the file is too short. The 64-bit result lets two
// such fields multiply without overflow.
std::int64_t Int32At(const Bytes& file, std::size_t at) {
  if (file.size() < at + 4) return 0;
  return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                   static_cast<std::uint32_t>(file[at + 3]) << 24);
}

// Damaged variants of a file: cut short, longer, header fields changed,
// bytes overwritten. Variants whose headers ask for a large image that the
// reader would accept are left out (they only cost time).
std::vector<Bytes> Variants(const Bytes& file) {
  // The first variant is the undamaged file.
  std::vector<Bytes> variants = {file};
  // Cut at any length from 0 to the whole file.
  variants.emplace_back(file.begin(), file.begin() + Between(0, static_cast<int>(file.size())));
  // Cut within the first 80 bytes, which usually truncates the headers.
  variants.emplace_back(file.begin(),
                        file.begin() + std::min<std::size_t>(file.size(), Between(0, 80)));
  Bytes longer = file;
  // The added tail repeats a single random byte value.
  longer.resize(file.size() + Between(1, 300), static_cast<std::uint8_t>(Between(0, 255)));
  variants.push_back(longer);
  for (int i = 0; i < 4; ++i) {
    Bytes changed = file;
    // Offsets follow the BMP headers: 10 is bfOffBits, 18 and 22 are width and height, 28 is the
    // bit count and 30 is the compression. Widths and heights stay between -3 and 90, so reading
    // them stays cheap.
    switch (Between(0, 6)) {
      case 0:
        Put32(changed, 10, Between(0, 1200));
        break;  // bfOffBits
      case 1:
        Put32(changed, 10, static_cast<std::uint32_t>(random_engine()));
        break;
      case 2:
        Put32(changed, 30, Between(0, 4));
        break;  // biCompression
      case 3:
        changed[28] =
            static_cast<std::uint8_t>(std::vector<int>{1, 2, 4, 8, 16, 24, 32, 0}[Between(0, 7)]);
        break;
      case 4:
        Put32(changed, 18, Between(-3, 90));
        break;  // biWidth
      case 5:
        Put32(changed, 22, Between(-3, 90));
        break;  // biHeight
      default:
        for (int k = Between(1, 8); k > 0; --k) {
          changed[Between(0, static_cast<int>(changed.size()) - 1)] =
              static_cast<std::uint8_t>(random_engine());
        }
    }
    variants.push_back(changed);
  }
  // Pure noise of up to 200 bytes. Half the time it starts with "BM", so it gets past the
  // signature.
  Bytes noise(Between(0, 200));
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random_engine());
  if (noise.size() >= 2 && Between(0, 1) == 0) noise[0] = 'B', noise[1] = 'M';
  variants.push_back(noise);

  std::vector<Bytes> kept;
  for (Bytes& v : variants) {
    // A variant is skipped when its width is positive and width x height lies above 2^21 and at
    // most 2^28. For example, 2000 x 2000 = 4,000,000 is skipped, while a 1500 x 1200 file
    // (1,800,000) is kept.
    const std::int64_t pixels = Int32At(v, 18) * Int32At(v, 22);
    if (Int32At(v, 18) > 0 && pixels > (std::int64_t{1} << 21) && pixels <= (std::int64_t{1} << 28))
      continue;
    kept.push_back(std::move(v));
  }
  return kept;
}

// Every difference is counted for the summary and the exit code, but only the first 20 are
// printed.
int failures = 0;

void Fail(const std::string& what, std::uint32_t image) {
  if (++failures <= 20) std::fprintf(stderr, "image %u: %s\n", image, what.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCRATCH_DIRECTORY [IMAGES [SEED]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // atoi returns 0 for non-numeric text, which means no images are run. Without a SEED argument
  // the seed is 1.
  const int images = argc > 2 ? std::atoi(argv[2]) : 3000;
  random_engine.seed(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
  const std::string previousPath = dir + "/previous.bmp";
  const std::string currentPath = dir + "/current.bmp";
  const std::string inputPath = dir + "/input.bmp";
  long files = 0, loads = 0;

  for (int n = 0; n < images; ++n) {
    const std::uint32_t image = static_cast<std::uint32_t>(n);
    const current_side::Recipe recipe = RandomRecipe();
    previous_side::Recipe previousRecipe;
    Copy(recipe, previousRecipe);
    // Removing old files first keeps a failed save from leaving an earlier image's file to be
    // read.
    std::remove(previousPath.c_str());
    std::remove(currentPath.c_str());
    const bool previousSaved = previous_side::Save(previousRecipe, previousPath);
    const bool currentSaved = current_side::Save(recipe, currentPath);
    Bytes encoded;
    const bool encodedOk = current_side::Encode(recipe, encoded);
    // All three writers must agree on success. If they do not, the image has no reference file and
    // is skipped.
    if (previousSaved != currentSaved || currentSaved != encodedOk) {
      Fail("save results differ", image);
      continue;
    }
    // The previous side's file is the reference for both the current SaveBmp and EncodeBmp.
    const Bytes file = ReadBytes(previousPath);
    if (ReadBytes(currentPath) != file) Fail("SaveBmp bytes differ", image);
    if (encoded != file) Fail("EncodeBmp bytes differ from the previous SaveBmp", image);
    ++files;

    for (const Bytes& variant : Variants(file)) {
      WriteBytes(inputPath, variant);
      // Load and Decode start from the same prepared image, so whatever a failed read leaves
      // behind is compared too.
      previous_side::Picture before;
      current_side::Picture after, decoded;
      const bool previousResult = previous_side::Load(inputPath, before);
      const bool currentResult = current_side::Load(inputPath, after);
      const bool decodedResult = current_side::Decode(variant, decoded);
      if (previousResult != currentResult || !SamePicture(before, after)) {
        Fail("LoadBmp differs on a variant of " + std::to_string(variant.size()) + " bytes", image);
      }
      if (decodedResult != currentResult || !SamePicture(decoded, after)) {
        Fail("DecodeBmp differs from LoadBmp on a variant of " + std::to_string(variant.size()) +
                 " bytes",
             image);
      }
      // Probes are compared as whole vectors, headers first and the depth last.
      const std::vector<std::int64_t> probed = previous_side::Probe(inputPath);
      if (current_side::Probe(inputPath) != probed || current_side::ProbeBytes(variant) != probed) {
        Fail("probes differ", image);
      }
      ++loads;
    }
  }
  std::printf("codec comparison: %d images, %ld files, %ld loads and probes, %d differences\n",
              images, files, loads, failures);
  std::remove(previousPath.c_str());
  std::remove(currentPath.c_str());
  std::remove(inputPath.c_str());
  // Exit code 1 when any difference was counted.
  return failures == 0 ? 0 : 1;
}
