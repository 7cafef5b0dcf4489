// SPDX-License-Identifier: MIT
//
// The checked chart API against GraphBar and GraphLine: every value source
// (file, open stream, pipe, text in memory, floats) and every way out (a
// path, a buffer, a RasterImage encoded again; BMP and PNG) must give the
// bytes those functions write for the same values, or for PNG the same
// pixels; and every status with the case that causes it.
#include "korvelgraphline/chart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/graph.h"
#include "support/failing_allocation.h"
#include "support/test_files.h"
#ifdef KORVEL_HAS_PNG
#include "support/png_oracle.h"
#endif

namespace korvel {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The bytes GraphBar or GraphLine writes for the value file at path.
Bytes LegacyChart(ChartKind kind, const std::string& valuePath, const ScratchDir& dir) {
  const std::string image = dir.Path("legacy.bmp");
  const auto draw = kind == ChartKind::kBar ? GraphBar : GraphLine;
  EXPECT_EQ(draw(Wide(valuePath).c_str(), Wide(image).c_str()), 999);
  return ReadWholeFile(image);
}

// Where two charts first differ, or empty when they are the same.
std::string Difference(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return "";
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " bytes, want " + std::to_string(expected.size());
  }
  std::size_t i = 0;
  while (actual[i] == expected[i]) ++i;
  return "first difference at byte " + std::to_string(i);
}

// The lines of a stream fed through a pipe by another thread, as standard
// input is fed by the program before it in a shell pipeline.
class PipeStream {
 public:
  explicit PipeStream(const std::string& contents) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    read_ = fdopen(ends[0], "r");
    writer_ = std::thread([fd = ends[1], contents] {
      // The reader may stop at its 800th entry and close the pipe early.
      for (std::size_t done = 0; done < contents.size();) {
        const ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      close(fd);
    });
  }
  ~PipeStream() {
    std::fclose(read_);
    writer_.join();
  }
  std::FILE* get() const { return read_; }

 private:
  std::FILE* read_;
  std::thread writer_;
};

struct Source {
  const char* name;
  std::function<ChartValues(const std::string& path, const std::string& contents)> read;
};

const Source kTextSources[] = {
    {"file", [](const std::string& path,
                const std::string&) { return ChartValues::FromFile(path.c_str()); }},
    {"stream",
     [](const std::string& path, const std::string&) {
       std::FILE* stream = std::fopen(path.c_str(), "rb");
       const ChartValues values = ChartValues::FromStream(stream);
       std::fclose(stream);
       return values;
     }},
    {"pipe",
     [](const std::string&, const std::string& contents) {
       PipeStream pipe(contents);
       return ChartValues::FromStream(pipe.get());
     }},
    {"text",
     [](const std::string&, const std::string& contents) {
       return ChartValues::FromText(contents.data(), contents.size());
     }},
};

#ifdef KORVEL_HAS_PNG
// The BMP bytes of the pixels in a PNG file, as libspng itself decodes
// them, so that PNG outputs compare with the legacy bytes too.
Bytes PngAsBmp(const Bytes& png) {
  const testing::OracleImage decoded = testing::DecodeWithOracle(png);
  EXPECT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.colorType, 3);  // a palette
  if (!decoded.ok || decoded.width != kChartWidth || decoded.height != kChartHeight) return {};
  RasterImage image;
  image.SetDimensions(kChartWidth, kChartHeight);
  for (int y = 0; y < kChartHeight; ++y) {
    for (int x = 0; x < kChartWidth; ++x) {
      const std::uint8_t* p = decoded.At(x, y);
      EXPECT_EQ(p[3], 255);
      image.PutPixel(x, y, ColorQuad{p[2], p[1], p[0], 0});
    }
  }
  Bytes bmp;
  EXPECT_TRUE(EncodeBmp(image, bmp));
  return bmp;
}
#endif

const ChartFormat kFormats[] = {
    ChartFormat::kBmp,
#ifdef KORVEL_HAS_PNG
    ChartFormat::kPng,
#endif
};

// The BMP bytes of the pixels in a chart file of another format.
Bytes AsBmp(const Bytes& file) {
#ifdef KORVEL_HAS_PNG
  return PngAsBmp(file);
#else
  return file;
#endif
}

struct Output {
  const char* name;
  std::function<Bytes(Chart&, const ScratchDir&)> write;
};

const Output kOutputs[] = {
    {"path",
     [](Chart& chart, const ScratchDir& dir) {
       const ChartReport report = chart.Save(dir.Path("saved.bmp").c_str());
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_EQ(report.bytesWritten, kChartBmpBytes);
       return ReadWholeFile(dir.Path("saved.bmp"));
     }},
    {"buffer",
     [](Chart& chart, const ScratchDir&) {
       Bytes out = {1, 2, 3};  // replaced, not appended to
       const ChartReport report = chart.Encode(out);
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_EQ(report.bytesWritten, out.size());
       return out;
     }},
    {"caller's buffer",
     [](Chart& chart, const ScratchDir&) {
       Bytes out(kChartBmpBytes);
       const ChartReport report = chart.Encode(out.data(), out.size());
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_EQ(report.bytesWritten, kChartBmpBytes);
       return out;
     }},
    {"RasterImage encoded again",
     [](Chart& chart, const ScratchDir&) {
       RasterImage image;
       image.ChangeBitDepth(8);           // a table and a depth to lose
       image.SetResolutionDpi(300, 300);  // and a resolution
       const ChartReport report = chart.CopyToImage(image);
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_EQ(report.bytesWritten, 0u);
       Bytes bmp;
       EXPECT_TRUE(EncodeBmp(image, bmp));
       return bmp;
     }},
#ifdef KORVEL_HAS_PNG
    {"PNG path",
     [](Chart& chart, const ScratchDir& dir) {
       const ChartReport report = chart.Save(dir.Path("saved.png").c_str(), ChartFormat::kPng);
       EXPECT_EQ(report.image, ChartStatus::kOk);
       const Bytes png = ReadWholeFile(dir.Path("saved.png"));
       EXPECT_EQ(report.bytesWritten, png.size());
       return PngAsBmp(png);
     }},
    {"PNG buffer",
     [](Chart& chart, const ScratchDir&) {
       Bytes png = {1, 2, 3};
       const ChartReport report = chart.Encode(png, ChartFormat::kPng);
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_EQ(report.bytesWritten, png.size());
       EXPECT_LT(png.size(), 4096u);
       return PngAsBmp(png);
     }},
    {"PNG caller's buffer",
     [](Chart& chart, const ScratchDir&) {
       Bytes png(4096);
       const ChartReport report = chart.Encode(png.data(), png.size(), ChartFormat::kPng);
       EXPECT_EQ(report.image, ChartStatus::kOk);
       EXPECT_LT(report.bytesWritten, png.size());
       png.resize(report.bytesWritten);
       return PngAsBmp(png);
     }},
#endif
};

// Every text source (each drawn and encoded to a buffer) and every output
// (each of a chart drawn from the text) against GraphBar and GraphLine, for
// the contents of one value file. Sources and outputs are separate steps,
// so each is checked once rather than in every pairing.
void ExpectLegacyBytesEverywhere(const std::string& contents, const std::string& label) {
  ScratchDir dir;
  const std::string path = dir.Path("values.txt");
  testing::WriteFile(path, contents);
  for (ChartKind kind : {ChartKind::kBar, ChartKind::kLine}) {
    const std::string what = label + (kind == ChartKind::kBar ? ", bar" : ", line");
    const Bytes expected = LegacyChart(kind, path, dir);
    ASSERT_EQ(expected.size(), kChartBmpBytes) << what;
    for (const Source& source : kTextSources) {
      Chart chart;
      ASSERT_TRUE(chart.Draw(kind, source.read(path, contents)).Ok())
          << what << ", " << source.name;
      Bytes encoded;
      chart.Encode(encoded);
      EXPECT_EQ(Difference(encoded, expected), "") << what << ", from " << source.name;
    }
    Chart chart;
    chart.Draw(kind, ChartValues::FromText(contents.data(), contents.size()));
    for (const Output& output : kOutputs) {
      EXPECT_EQ(Difference(output.write(chart, dir), expected), "")
          << what << ", to " << output.name;
    }
  }
}

// A value file of up to 820 lines: plain and negative decimals, junk, zero
// bytes, carriage returns, lines longer than a read, and sometimes a last
// line without a line break. One file in four has huge or tiny magnitudes
// too; in the others, the plain values set the scale, so that a value read
// wrongly moves a bar or a line.
std::string RandomValueFile(std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  const int lines = pick(5) == 0 ? pick(4) : pick(821);
  const bool extremes = pick(4) == 0;
  std::string text;
  for (int i = 0; i < lines; ++i) {
    switch (pick(12)) {
      case 0:
        text += "-" + std::to_string(pick(1000)) + "." + std::to_string(pick(100));
        break;
      case 1:
        if (extremes) text += pick(2) ? "3.4e38" : pick(2) ? "-1e39" : "1e-40";
        break;
      case 2:
        text += pick(2) ? "apples" : pick(2) ? " 7.5 apples" : "inf";
        break;
      case 3:
        text += std::to_string(pick(100)) + '\0' + std::to_string(pick(100));
        break;
      case 4:
        text += std::to_string(pick(100)) + "\r";
        break;
      case 5:
        text += std::string(pick(400), ' ') + std::to_string(pick(100));
        break;
      case 6:
        break;  // an empty line
      default:
        text += std::to_string(pick(500)) + "." + std::to_string(pick(1000));
        break;
    }
    text += '\n';
  }
  if (pick(2) == 0) text += std::to_string(pick(100));  // no line break after it
  return text;
}

TEST(ChartApiTest, EveryExampleGivesTheLegacyBytesFromEverySourceToEveryOutput) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KORVEL_EXAMPLES_DIR)) {
    const Bytes bytes = ReadWholeFile(entry.path().string());
    ExpectLegacyBytesEverywhere(std::string(bytes.begin(), bytes.end()),
                                entry.path().filename().string());
    ++examples;
  }
  EXPECT_GE(examples, 3);
}

TEST(ChartApiTest, RandomValueFilesGiveTheLegacyBytesFromEverySourceToEveryOutput) {
  signal(SIGPIPE, SIG_IGN);  // a pipe whose reader stopped at 800 entries
  std::mt19937 random(12);
  std::vector<std::string> files = {"", "\n", "7", "1\n2\n", std::string(900, '\n')};
  for (int i = 0; i < 24; ++i) files.push_back(RandomValueFile(random));
  for (std::size_t i = 0; i < files.size(); ++i) {
    ExpectLegacyBytesEverywhere(files[i], "file " + std::to_string(i) + " of " +
                                              std::to_string(files[i].size()) + " bytes");
  }
}

// Floats are the values themselves: the chart of a value file with one
// line per float that parses back to it exactly.
TEST(ChartApiTest, FloatsDrawTheChartOfTheirValueFile) {
  std::mt19937 random(5);
  const std::vector<float> special = {0.0f, -0.0f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, -1e30f};
  for (int count : {0, 1, 2, 3, 77, 700, 701, 702, 798, 799}) {
    std::vector<float> values(count);
    for (float& v : values) {
      v = random() % 8 == 0 ? special[random() % special.size()]
                            : std::ldexp(static_cast<float>(random() % 20000) - 5000.0f,
                                         static_cast<int>(random() % 20) - 10);
    }
    ScratchDir dir;
    std::string text;
    for (float v : values) {
      char line[32];
      std::snprintf(line, sizeof line, "%.9g\n", v);
      text += line;
    }
    testing::WriteFile(dir.Path("values.txt"), text);
    for (ChartKind kind : {ChartKind::kBar, ChartKind::kLine}) {
      Chart chart;
      const ChartReport report = chart.Draw(kind, ChartValues::FromFloats(values.data(), count));
      EXPECT_TRUE(report.Ok());
      EXPECT_EQ(report.valuesPlotted, count);
      EXPECT_EQ(report.linesRead, 0);
      Bytes encoded;
      chart.Encode(encoded);
      EXPECT_EQ(Difference(encoded, LegacyChart(kind, dir.Path("values.txt"), dir)), "")
          << count << " floats";
    }
  }
}

TEST(ChartApiTest, ReportSaysWhatWasDrawn) {
  struct Case {
    const char* name;
    std::string contents;
    int linesRead, valuesPlotted;
    float maximum, scale;
  };
  std::string nineHundred;
  for (int i = 0; i < 900; ++i) nineHundred += std::to_string(i) + "\n";
  const Case cases[] = {
      {"three lines", "1\n2\n3\n", 4, 3, 3.0f, 0.25f},
      {"last line without a break", "1\n2\n3", 3, 2, 2.0f, 1.0f / 3.0f},
      {"leftover of a two-digit line", "4\n25\n", 3, 2, 25.0f, 1.0f / 26.0f},
      {"empty", "", 1, 0, 0.0f, 1.0f},
      {"negatives only", "-5\n-3\n", 3, 2, 0.0f, 1.0f},
      {"past the cap", nineHundred, 800, 799, 798.0f, 1.0f / 799.0f},
      {"huge", "1e39\n", 2, 1, FLT_MAX, 1.0f / FLT_MAX},
  };
  for (const Case& c : cases) {
    Chart chart;
    const ChartReport report =
        chart.Draw(ChartKind::kLine, ChartValues::FromText(c.contents.data(), c.contents.size()));
    EXPECT_TRUE(report.Ok()) << c.name;
    EXPECT_EQ(report.linesRead, c.linesRead) << c.name;
    EXPECT_EQ(report.valuesPlotted, c.valuesPlotted) << c.name;
    EXPECT_EQ(report.maximum, c.maximum) << c.name;
    EXPECT_EQ(report.scale, c.scale) << c.name;
    EXPECT_EQ(chart.Report().valuesPlotted, c.valuesPlotted) << c.name;
  }
}

TEST(ChartApiTest, ValuesCanBeDrawnAsBothKindsAndKeptApart) {
  const std::string text = "3\n1\n2\n";
  const ChartValues values = ChartValues::FromText(text.data(), text.size());
  ASSERT_EQ(values.ValueCount(), 3);
  EXPECT_EQ(std::vector<float>(values.Values(), values.Values() + 3),
            (std::vector<float>{3, 1, 2}));
  Chart bar;
  Chart line;
  bar.Draw(ChartKind::kBar, values);
  line.Draw(ChartKind::kLine, values);
  Bytes barBytes;
  Bytes lineBytes;
  bar.Encode(barBytes);
  line.Encode(lineBytes);
  EXPECT_NE(barBytes, lineBytes);
  // A moved chart keeps its drawing; the one it came from holds nothing.
  Chart moved(std::move(bar));
  EXPECT_TRUE(moved.Drawn());
  EXPECT_FALSE(bar.Drawn());
  Bytes again;
  moved.Encode(again);
  EXPECT_EQ(again, barBytes);
  // Drawing again replaces the drawing.
  moved.Draw(ChartKind::kLine, values);
  moved.Encode(again);
  EXPECT_EQ(again, lineBytes);
}

// The values of a fixed array of floats.
template <std::size_t N>
ChartValues ValuesOf(const float (&values)[N]) {
  return ChartValues::FromFloats(values, N);
}

// Every file a chart makes in every format, and the BMP file of its
// RasterImage (which reads every pixel of the canvas), for comparing charts.
std::vector<Bytes> FilesOf(Chart& chart) {
  std::vector<Bytes> files;
  for (ChartFormat format : kFormats) {
    Bytes file;
    EXPECT_EQ(chart.Encode(file, format).image, ChartStatus::kOk);
    files.push_back(file);
  }
  RasterImage image;
  EXPECT_EQ(chart.CopyToImage(image).image, ChartStatus::kOk);
  Bytes bmp;
  EXPECT_TRUE(EncodeBmp(image, bmp));
  files.push_back(bmp);
  return files;
}

// One chart drawn again and again repaints the canvas it keeps: each
// drawing must give the files of a new chart of the same values, whatever
// came before (bars where a line goes, more values than now, a colour
// table of three colours before an axes-only chart of two, a refused
// drawing in between).
TEST(ChartApiTest, DrawsInSequenceGiveTheFilesOfNewCharts) {
  ScratchDir dir;
  std::vector<float> many(kMaxChartValues);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>((i * 37) % 101);
  const float few[] = {5.0f, -2.0f, 9.5f};
  const float notFinite[] = {1.0f, NAN};
  const std::string missing = dir.Path("missing.txt");
  struct Step {
    const char* name;
    ChartKind kind;
    std::function<ChartValues()> values;
    bool drawn;
  };
  const Step steps[] = {
      {"bar of 799", ChartKind::kBar,
       [&] { return ChartValues::FromFloats(many.data(), many.size()); }, true},
      {"line of 3", ChartKind::kLine, [&] { return ChartValues::FromFloats(few, 3); }, true},
      {"bar of 3", ChartKind::kBar, [&] { return ChartValues::FromFloats(few, 3); }, true},
      {"axes only, missing file", ChartKind::kBar,
       [&] { return ChartValues::FromFile(missing.c_str()); }, true},
      {"line of 799", ChartKind::kLine,
       [&] { return ChartValues::FromFloats(many.data(), many.size()); }, true},
      {"refused NaN", ChartKind::kBar, [&] { return ChartValues::FromFloats(notFinite, 2); },
       false},
      {"bar after the refusal", ChartKind::kBar, [&] { return ChartValues::FromFloats(few, 3); },
       true},
      {"unknown kind", static_cast<ChartKind>(7), [] { return ChartValues(); }, false},
      {"axes only, no values", ChartKind::kLine, [] { return ChartValues(); }, true},
      {"bar of 799 again", ChartKind::kBar,
       [&] { return ChartValues::FromFloats(many.data(), many.size()); }, true},
  };
  Chart reused;
  for (const Step& step : steps) {
    const ChartReport report = reused.Draw(step.kind, step.values());
    Chart fresh;
    const ChartReport expected = fresh.Draw(step.kind, step.values());
    EXPECT_EQ(report.Status(), expected.Status()) << step.name;
    EXPECT_EQ(report.valuesPlotted, expected.valuesPlotted) << step.name;
    EXPECT_EQ(report.maximum, expected.maximum) << step.name;
    EXPECT_EQ(reused.Drawn(), step.drawn) << step.name;
    if (step.drawn) {
      const std::vector<Bytes> files = FilesOf(reused);
      const std::vector<Bytes> want = FilesOf(fresh);
      for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(Difference(files[i], want[i]), "") << step.name << ", file " << i;
      }
      continue;
    }
    // No picture after a refusal, though the canvas still holds the last one.
    Bytes buffer(kChartBmpBytes, 0xA5);
    EXPECT_EQ(reused.Encode(buffer.data(), buffer.size()).image, ChartStatus::kInvalidArgument)
        << step.name;
    EXPECT_EQ(buffer, Bytes(kChartBmpBytes, 0xA5)) << step.name;
    EXPECT_EQ(reused.Save(dir.Path("refused.bmp").c_str()).image, ChartStatus::kInvalidArgument)
        << step.name;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("refused.bmp"))) << step.name;
  }
}

// A chart that has its canvas draws again without asking for memory; one
// without a canvas cannot draw without it, and a moved chart takes its
// canvas along.
TEST(ChartApiTest, DrawingAgainTakesNoMemory) {
  const float few[] = {1.0f, 4.0f, 2.0f};
  Chart drawn;
  ASSERT_TRUE(drawn.Draw(ChartKind::kBar, ValuesOf(few)).Ok());
  Chart expected;
  expected.Draw(ChartKind::kLine, ValuesOf(few));
  Bytes want(kChartBmpBytes);
  ASSERT_TRUE(expected.Encode(want.data(), want.size()).Ok());

  Chart moved(std::move(drawn));
  testing::FailLargeAllocations noMemory(64 * 1024);
  EXPECT_TRUE(moved.Draw(ChartKind::kLine, ValuesOf(few)).Ok());
  Bytes file(kChartBmpBytes);
  EXPECT_TRUE(moved.Encode(file.data(), file.size()).Ok());
  EXPECT_EQ(Difference(file, want), "");
  EXPECT_EQ(drawn.Draw(ChartKind::kLine, ValuesOf(few)).image, ChartStatus::kNoMemory);
  EXPECT_FALSE(drawn.Drawn());
}

// Encoding into the caller's buffer: the whole file in a buffer of room
// enough, and nothing at all, not a byte past the room given, otherwise.
TEST(ChartApiTest, EncodeIntoABufferWritesTheFileOrNothing) {
  const float few[] = {3.0f, 1.0f};
  Chart chart;
  ASSERT_TRUE(chart.Draw(ChartKind::kBar, ValuesOf(few)).Ok());
  constexpr std::size_t kGuard = 64;
  constexpr std::uint8_t kUntouched = 0xA5;
  struct Case {
    const char* name;
    ChartFormat format;
    std::ptrdiff_t spare;  // room beyond the file's size (negative: too little)
    bool nullBuffer;
    ChartStatus image;
  };
  const Case cases[] = {
      {"BMP, exact room", ChartFormat::kBmp, 0, false, ChartStatus::kOk},
      {"BMP, more room", ChartFormat::kBmp, 100, false, ChartStatus::kOk},
      {"BMP, a byte short", ChartFormat::kBmp, -1, false, ChartStatus::kInvalidArgument},
      {"BMP, no room", ChartFormat::kBmp, -static_cast<std::ptrdiff_t>(kChartBmpBytes), false,
       ChartStatus::kInvalidArgument},
      {"BMP, null buffer", ChartFormat::kBmp, 0, true, ChartStatus::kInvalidArgument},
      {"unknown format", static_cast<ChartFormat>(99), 0, false, ChartStatus::kInvalidArgument},
#ifdef KORVEL_HAS_PNG
      {"PNG, exact room", ChartFormat::kPng, 0, false, ChartStatus::kOk},
      {"PNG, a byte short", ChartFormat::kPng, -1, false, ChartStatus::kInvalidArgument},
#endif
  };
  for (const Case& c : cases) {
    Bytes expected;
    const bool known = chart.Encode(expected, c.format).Ok();
    if (!known) expected.assign(kChartBmpBytes, 0);  // room for a BMP file
    const std::size_t capacity = expected.size() + c.spare;
    Bytes buffer(capacity + kGuard, kUntouched);
    const ChartReport report =
        chart.Encode(c.nullBuffer ? nullptr : buffer.data(), capacity, c.format);
    EXPECT_EQ(report.image, c.image) << c.name;
    EXPECT_EQ(report.valuesPlotted, 2) << c.name;  // the drawing's fields as they are
    const Bytes past(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end());
    EXPECT_EQ(past, Bytes(kGuard, kUntouched)) << c.name << ": written past the room given";
    buffer.resize(capacity);
    if (c.image != ChartStatus::kOk) {
      EXPECT_EQ(report.imageError, EINVAL) << c.name;
      EXPECT_EQ(report.bytesWritten, 0u) << c.name;
      EXPECT_EQ(buffer, Bytes(capacity, kUntouched)) << c.name << ": written on failure";
      continue;
    }
    EXPECT_EQ(report.imageError, 0) << c.name;
    EXPECT_EQ(report.bytesWritten, expected.size()) << c.name;
    const Bytes file(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(Difference(file, expected), "") << c.name;
    EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()), buffer.end()),
              Bytes(capacity - expected.size(), kUntouched))
        << c.name << ": written past the file";
  }

  Chart never;
  Bytes buffer(kChartBmpBytes, kUntouched);
  EXPECT_EQ(never.Encode(buffer.data(), buffer.size()).image, ChartStatus::kInvalidArgument);
  EXPECT_EQ(buffer, Bytes(kChartBmpBytes, kUntouched));
}

// Each status with the case that causes it. A missing or unreadable source
// still gives the axes-only chart, written in full.
TEST(ChartStatusTest, EachStatusWithItsCause) {
  ScratchDir dir;
  testing::WriteFile(dir.Path("values.txt"), "1\n2\n");
  std::filesystem::create_directory(dir.Path("a-directory"));
  const std::string missing = dir.Path("missing.txt");
  const Bytes axesOnly = LegacyChart(ChartKind::kBar, missing, dir);
  const std::string out = dir.Path("out.bmp");

  struct Case {
    const char* name;
    std::function<ChartValues()> values;
    std::string path;  // where the chart is saved
    ChartStatus source;
    int sourceError;
    ChartStatus image;
    int imageError;
  };
  const std::string valuePath = dir.Path("values.txt");
  const Case cases[] = {
      {"everything fine", [&] { return ChartValues::FromFile(valuePath.c_str()); }, out,
       ChartStatus::kOk, 0, ChartStatus::kOk, 0},
      {"value file missing", [&] { return ChartValues::FromFile(missing.c_str()); }, out,
       ChartStatus::kSourceMissing, ENOENT, ChartStatus::kOk, 0},
      {"value file under a file",
       [&] { return ChartValues::FromFile((valuePath + "/values.txt").c_str()); }, out,
       ChartStatus::kSourceMissing, ENOTDIR, ChartStatus::kOk, 0},
      {"directory as value file",
       [&] { return ChartValues::FromFile(dir.Path("a-directory").c_str()); }, out,
       ChartStatus::kSourceUnreadable, EISDIR, ChartStatus::kOk, 0},
      {"stream of a directory",
       [&] {
         std::FILE* stream = std::fopen(dir.Path("a-directory").c_str(), "r");
         const ChartValues values = ChartValues::FromStream(stream);
         std::fclose(stream);
         return values;
       },
       out, ChartStatus::kSourceUnreadable, EISDIR, ChartStatus::kOk, 0},
      {"stream open for writing only",
       [&] {
         std::FILE* stream = std::fopen(dir.Path("write-only.txt").c_str(), "w");
         const ChartValues values = ChartValues::FromStream(stream);
         std::fclose(stream);
         return values;
       },
       out, ChartStatus::kSourceUnreadable, EBADF, ChartStatus::kOk, 0},
      {"output directory missing", [&] { return ChartValues::FromFile(valuePath.c_str()); },
       dir.Path("no/such/dir.bmp"), ChartStatus::kOk, 0, ChartStatus::kNotWritten, ENOENT},
      {"output device full", [&] { return ChartValues::FromFile(valuePath.c_str()); }, "/dev/full",
       ChartStatus::kOk, 0, ChartStatus::kNotWritten, ENOSPC},
      {"missing values and output directory",
       [&] { return ChartValues::FromFile(missing.c_str()); }, dir.Path("no/such/dir.bmp"),
       ChartStatus::kSourceMissing, ENOENT, ChartStatus::kNotWritten, ENOENT},
  };
  for (const Case& c : cases) {
    for (ChartFormat format : kFormats) {
      std::remove(out.c_str());
      Chart chart;
      const ChartValues values = c.values();
      EXPECT_EQ(values.Status(), c.source) << c.name;
      EXPECT_EQ(values.Error(), c.sourceError) << c.name;
      const ChartReport drawn = chart.Draw(ChartKind::kBar, values);
      EXPECT_EQ(drawn.image, ChartStatus::kOk) << c.name;
      const ChartReport report = chart.Save(c.path.c_str(), format);
      const std::string name =
          std::string(c.name) + (format == ChartFormat::kBmp ? ", BMP" : ", PNG");
      EXPECT_EQ(report.source, c.source) << name;
      EXPECT_EQ(report.sourceError, c.sourceError) << name;
      EXPECT_EQ(report.image, c.image) << name;
      EXPECT_EQ(report.imageError, c.imageError) << name;
      EXPECT_EQ(report.Status(), c.image != ChartStatus::kOk ? c.image : c.source) << name;
      EXPECT_EQ(report.Ok(), c.source == ChartStatus::kOk && c.image == ChartStatus::kOk);
      if (c.image != ChartStatus::kOk) {
        EXPECT_EQ(report.bytesWritten, 0u) << name;
        continue;
      }
      const Bytes written = ReadWholeFile(out);
      EXPECT_EQ(report.bytesWritten, written.size()) << name;
      if (c.source == ChartStatus::kOk) continue;
      EXPECT_EQ(report.valuesPlotted, 0) << name;
      EXPECT_EQ(report.linesRead, 0) << name;
      EXPECT_EQ(Difference(format == ChartFormat::kBmp ? written : AsBmp(written), axesOnly), "")
          << name;
    }
  }
}

// A file without read permission. Root reads it all the same, so as root
// the check runs in a child process that has given root up.
TEST(ChartStatusTest, UnreadableValueFile) {
  ScratchDir dir;
  const std::string path = dir.Path("values.txt");
  testing::WriteFile(path, "1\n2\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0);
  auto unreadable = [&path] {
    const ChartValues values = ChartValues::FromFile(path.c_str());
    return values.Status() == ChartStatus::kSourceUnreadable && values.Error() == EACCES &&
           values.ValueCount() == 0;
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(unreadable());
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    _exit(unreadable() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "root could not give up its rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not reported as unreadable with EACCES";
}

// Without memory for the canvas nothing is drawn, every later output step
// says so, and nothing is written: a file already at the path stays. (A
// chart drawn before keeps its canvas and needs no memory to draw again:
// a chart moved from has none.)
TEST(ChartStatusTest, NoMemoryForTheCanvas) {
  ScratchDir dir;
  testing::WriteFile(dir.Path("old.bmp"), "an earlier chart");
  const std::string text = "1\n2\n";
  const ChartValues values = ChartValues::FromText(text.data(), text.size());
  Chart chart;
  chart.Draw(ChartKind::kBar, values);
  Chart elsewhere(std::move(chart));
  {
    testing::FailLargeAllocations noCanvas(64 * 1024);
    const ChartReport report = chart.Draw(ChartKind::kBar, values);
    EXPECT_EQ(report.image, ChartStatus::kNoMemory);
    EXPECT_EQ(report.imageError, ENOMEM);
    EXPECT_EQ(report.source, ChartStatus::kOk);
  }
  EXPECT_FALSE(chart.Drawn());
  EXPECT_EQ(chart.Save(dir.Path("old.bmp").c_str()).image, ChartStatus::kNoMemory);
  EXPECT_EQ(chart.Save(dir.Path("new.bmp").c_str()).Status(), ChartStatus::kNoMemory);
  Bytes buffer = {7};
  EXPECT_EQ(chart.Encode(buffer).image, ChartStatus::kNoMemory);
  EXPECT_EQ(buffer, Bytes{7});
  const Bytes old = ReadWholeFile(dir.Path("old.bmp"));
  EXPECT_EQ(std::string(old.begin(), old.end()), "an earlier chart");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new.bmp")));
}

// Refused arguments: nothing is read or written, and a refused drawing
// leaves the chart holding nothing, so that no earlier chart is saved in
// its place.
TEST(ChartStatusTest, RefusedArguments) {
  const float tooMany[800] = {};
  const float notFinite[] = {1.0f, NAN, 2.0f};
  const float infinite[] = {INFINITY};
  struct SourceCase {
    const char* name;
    ChartValues values;
  };
  const SourceCase sources[] = {
      {"null path", ChartValues::FromFile(nullptr)},
      {"null stream", ChartValues::FromStream(nullptr)},
      {"null text with a length", ChartValues::FromText(nullptr, 1)},
      {"800 floats", ChartValues::FromFloats(tooMany, 800)},
      {"a NaN", ChartValues::FromFloats(notFinite, 3)},
      {"an infinity", ChartValues::FromFloats(infinite, 1)},
      {"null floats with a count", ChartValues::FromFloats(nullptr, 2)},
  };
  for (const SourceCase& c : sources) {
    EXPECT_EQ(c.values.Status(), ChartStatus::kInvalidArgument) << c.name;
    EXPECT_EQ(c.values.Error(), EINVAL) << c.name;
    EXPECT_EQ(c.values.ValueCount(), 0) << c.name;
    Chart chart;
    chart.Draw(ChartKind::kBar, ChartValues());
    const ChartReport report = chart.Draw(ChartKind::kBar, c.values);
    EXPECT_EQ(report.source, ChartStatus::kInvalidArgument) << c.name;
    EXPECT_EQ(report.image, ChartStatus::kInvalidArgument) << c.name;
    EXPECT_FALSE(chart.Drawn()) << c.name;
  }
  // Empty sources are not refused.
  EXPECT_EQ(ChartValues::FromText(nullptr, 0).Status(), ChartStatus::kOk);
  EXPECT_EQ(ChartValues::FromFloats(nullptr, 0).Status(), ChartStatus::kOk);

  ScratchDir dir;
  Chart chart;
  EXPECT_EQ(chart.Report().image, ChartStatus::kInvalidArgument);  // never drawn
  Bytes buffer;
  RasterImage image;
  EXPECT_EQ(chart.Save(dir.Path("never.bmp").c_str()).image, ChartStatus::kInvalidArgument);
  EXPECT_EQ(chart.Encode(buffer).image, ChartStatus::kInvalidArgument);
  EXPECT_EQ(chart.CopyToImage(image).image, ChartStatus::kInvalidArgument);
  EXPECT_EQ(chart.Draw(static_cast<ChartKind>(2), ChartValues()).image,
            ChartStatus::kInvalidArgument);
  EXPECT_EQ(chart.Draw(static_cast<ChartKind>(-1), ChartValues()).image,
            ChartStatus::kInvalidArgument);
  EXPECT_FALSE(chart.Drawn());

  chart.Draw(ChartKind::kLine, ChartValues());
  EXPECT_EQ(chart.Save(nullptr).image, ChartStatus::kInvalidArgument);
  EXPECT_EQ(chart.Save(dir.Path("unknown.bmp").c_str(), static_cast<ChartFormat>(99)).imageError,
            EINVAL);
  EXPECT_EQ(chart.Encode(buffer, static_cast<ChartFormat>(99)).image,
            ChartStatus::kInvalidArgument);
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("never.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("unknown.bmp")));
  EXPECT_TRUE(chart.Drawn());  // refused outputs keep the drawing
}

TEST(ChartStatusTest, EveryStatusHasItsText) {
  EXPECT_STREQ(ChartStatusText(ChartStatus::kOk), "ok");
  EXPECT_STREQ(ChartStatusText(ChartStatus::kSourceMissing), "value source missing");
  EXPECT_STREQ(ChartStatusText(ChartStatus::kSourceUnreadable), "value source unreadable");
  EXPECT_STREQ(ChartStatusText(ChartStatus::kNoMemory), "no memory");
  EXPECT_STREQ(ChartStatusText(ChartStatus::kNotWritten), "image not written");
  EXPECT_STREQ(ChartStatusText(ChartStatus::kInvalidArgument), "invalid argument");
  EXPECT_STREQ(ChartStatusText(static_cast<ChartStatus>(42)), "unknown status");
}

// A stream is read from where it stands and is left open.
TEST(ChartApiTest, StreamIsReadFromItsPositionAndLeftOpen) {
  ScratchDir dir;
  testing::WriteFile(dir.Path("values.txt"), "header line\n5\n6\n");
  std::FILE* stream = std::fopen(dir.Path("values.txt").c_str(), "r");
  char header[32];
  ASSERT_NE(std::fgets(header, sizeof header, stream), nullptr);
  const ChartValues values = ChartValues::FromStream(stream);
  EXPECT_EQ(values.Status(), ChartStatus::kOk);
  EXPECT_EQ(std::vector<float>(values.Values(), values.Values() + values.ValueCount()),
            (std::vector<float>{5, 6}));
  EXPECT_EQ(std::fgetc(stream), EOF);  // still open, at its end
  EXPECT_EQ(std::fclose(stream), 0);
}

}  // namespace
}  // namespace korvel
