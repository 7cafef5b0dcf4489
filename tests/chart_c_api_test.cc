// SPDX-License-Identifier: MIT
//
// The C interface of the checked chart API: every argument checked, the
// statuses and reports of the C++ interface in plain structs, and the same
// bytes and pixels as GraphBar and GraphLine (the pixels decoded by
// independent decoders, of BMP and of PNG).
#include "korvelgraphline/chart_c.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "korvelgraphline/graph.h"
#include "support/failing_allocation.h"
#include "support/stb_codec.h"
#include "support/test_files.h"
#ifdef KORVEL_HAS_PNG
#include "support/png_oracle.h"
#endif

namespace korvel {
namespace {

using testing::ScratchDir;

// Each char becomes one wchar_t of the same value, so the ScratchDir paths must stay ASCII for
// GraphBar and GraphLine to open the same names as the C calls.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A chart handle released at the end of the scope.
struct Handle {
  // A new chart holds no drawing: NothingDrawnYetIsRefused shows that save and copy_pixels refuse
  // it until a draw succeeds.
  Handle() : chart(korvel_chart_create()) {}
  ~Handle() { korvel_chart_destroy(chart); }
  korvel_chart* chart;
};

// 800 x 600 pixels at three bytes each (red, green, blue) is 1,440,000 bytes, exactly what
// copy_pixels needs; one byte fewer is refused.
constexpr std::size_t kRgbBytes = 3 * 800 * 600;
// Five values, one per line, whose maximum of 5 gives the scale 1/(5 + 1) = 1/6 that the reports
// show; the file draw reports 6 lines read for this text.
const std::string kText = "3\n1\n4\n1\n5\n";

// Encodes the chart as BMP in memory and copies the bytes out before freeing the buffer with
// korvel_free. A refused encode clears bytes and length, so a failure here gives an empty vector
// as well as a failed expectation.
std::vector<unsigned char> Encoded(korvel_chart* chart) {
  unsigned char* bytes = nullptr;
  size_t length = 0;
  EXPECT_EQ(korvel_chart_encode(chart, KORVEL_FORMAT_BMP, &bytes, &length, nullptr), KORVEL_OK);
  std::vector<unsigned char> out(bytes, bytes + length);
  korvel_free(bytes);
  return out;
}

// Refused calls: each returns KORVEL_INVALID_ARGUMENT with a report that
// says so; a refused draw leaves the chart holding nothing, a refused
// output keeps the drawing.
TEST(ChartCApiTest, EveryArgumentIsChecked) {
  // 800 zeros: more values than the C interface accepts in one draw.
  const float tooMany[800] = {};
  const float notFinite[] = {1.0f, NAN};
  // pixels gives bytes a non-null start and length a non-zero start, so the test can see whether a
  // refused encode resets both.
  unsigned char pixels[16];
  unsigned char* bytes = reinterpret_cast<unsigned char*>(pixels);
  size_t length = 7;
  struct Case {
    const char* name;
    std::function<korvel_status(korvel_chart*, korvel_chart_report*)> call;
    bool draws;  // a draw call, which empties the chart when refused
  };
  // Cases marked false pass a null chart or are outputs (save, encode, copy), which must leave the
  // chart's drawing in place.
  const Case cases[] = {
      {"draw_file: null chart",
       [](korvel_chart*, korvel_chart_report* r) {
         return korvel_chart_draw_file(nullptr, KORVEL_CHART_BAR, "values.txt", r);
       },
       false},
      {"draw_file: null path",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_file(c, KORVEL_CHART_BAR, nullptr, r);
       },
       true},
      {"draw_file: kind 2",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_file(c, 2, "values.txt", r);
       },
       true},
      {"draw_stream: kind -1",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_stream(c, -1, stdin, r);
       },
       true},
      {"draw_stream: null stream",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_stream(c, KORVEL_CHART_LINE, nullptr, r);
       },
       true},
      {"draw_text: null text with a length",
       [](korvel_chart* c, korvel_chart_report* r) {
         // A null text is refused here because a length of 3 comes with it.
         return korvel_chart_draw_text(c, KORVEL_CHART_LINE, nullptr, 3, r);
       },
       true},
      {"draw_text: kind INT_MIN",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_text(c, INT_MIN, "1\n", 2, r);
       },
       true},
      {"draw_floats: 800 values",
       [&tooMany](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_floats(c, KORVEL_CHART_BAR, tooMany, 800, r);
       },
       true},
      {"draw_floats: count beyond memory",
       [&tooMany](korvel_chart* c, korvel_chart_report* r) {
         // A real pointer with a count of SIZE_MAX must be refused by the count alone.
         return korvel_chart_draw_floats(c, KORVEL_CHART_BAR, tooMany, SIZE_MAX, r);
       },
       true},
      {"draw_floats: a NaN",
       [&notFinite](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_floats(c, KORVEL_CHART_BAR, notFinite, 2, r);
       },
       true},
      {"draw_floats: null values with a count",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_draw_floats(c, KORVEL_CHART_BAR, nullptr, 1, r);
       },
       true},
      {"save: null chart",
       [](korvel_chart*, korvel_chart_report* r) {
         return korvel_chart_save(nullptr, "chart.bmp", KORVEL_FORMAT_BMP, r);
       },
       false},
      {"save: null path",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_save(c, nullptr, KORVEL_FORMAT_BMP, r);
       },
       false},
      {"save: format 99",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_save(c, "chart.bmp", 99, r);
       },
       false},
      {"encode: null bytes",
       [&length](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_encode(c, KORVEL_FORMAT_BMP, nullptr, &length, r);
       },
       false},
      {"encode: null length",
       [&bytes](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_encode(c, KORVEL_FORMAT_BMP, &bytes, nullptr, r);
       },
       false},
      {"encode: format -1",
       [&bytes, &length](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_encode(c, -1, &bytes, &length, r);
       },
       false},
      {"encode: null chart",
       [&bytes, &length](korvel_chart*, korvel_chart_report* r) {
         return korvel_chart_encode(nullptr, KORVEL_FORMAT_BMP, &bytes, &length, r);
       },
       false},
      {"copy_pixels: buffer one byte short",
       [](korvel_chart* c, korvel_chart_report* r) {
         // One byte short of an 800 x 600 RGB image is refused, not partly filled.
         std::vector<unsigned char> rgb(kRgbBytes - 1);
         return korvel_chart_copy_pixels(c, rgb.data(), rgb.size(), r);
       },
       false},
      {"copy_pixels: null buffer",
       [](korvel_chart* c, korvel_chart_report* r) {
         return korvel_chart_copy_pixels(c, nullptr, kRgbBytes, r);
       },
       false},
      {"copy_pixels: null chart",
       [](korvel_chart*, korvel_chart_report* r) {
         std::vector<unsigned char> rgb(kRgbBytes);
         return korvel_chart_copy_pixels(nullptr, rgb.data(), rgb.size(), r);
       },
       false},
  };
  // Each case gets its own chart, already drawn from kText, so the final save shows whether this
  // case's refused call emptied it.
  for (const Case& c : cases) {
    Handle handle;
    ASSERT_EQ(
        korvel_chart_draw_text(handle.chart, KORVEL_CHART_BAR, kText.data(), kText.size(), nullptr),
        KORVEL_OK);
    korvel_chart_report report;
    // 0xA5 in every byte means a passing field was written by the refused call itself, not left
    // over from zero.
    std::memset(&report, 0xA5, sizeof report);
    // Reset each round, since an earlier refused encode has already cleared them.
    bytes = pixels;
    length = 7;
    EXPECT_EQ(c.call(handle.chart, &report), KORVEL_INVALID_ARGUMENT) << c.name;
    EXPECT_EQ(report.image, KORVEL_INVALID_ARGUMENT) << c.name;
    EXPECT_EQ(report.image_error, EINVAL) << c.name;
    EXPECT_EQ(report.bytes_written, 0u) << c.name;
    // The same call with no report must still be refused rather than write through the null
    // pointer.
    EXPECT_EQ(c.call(handle.chart, nullptr), KORVEL_INVALID_ARGUMENT) << c.name << ", no report";
    // Saving to /dev/null probes what the chart holds: a drawing gives KORVEL_OK, an emptied chart
    // KORVEL_INVALID_ARGUMENT.
    const korvel_status after =
        korvel_chart_save(handle.chart, "/dev/null", KORVEL_FORMAT_BMP, nullptr);
    EXPECT_EQ(after, c.draws ? KORVEL_INVALID_ARGUMENT : KORVEL_OK) << c.name;
  }
  // A refused encode still clears what it was given.
  bytes = pixels;
  length = 7;
  // With a null chart the encode is refused, yet bytes and length are still set to null and zero.
  EXPECT_EQ(korvel_chart_encode(nullptr, KORVEL_FORMAT_BMP, &bytes, &length, nullptr),
            KORVEL_INVALID_ARGUMENT);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  // Both release calls are given null here; the test expects them to return quietly.
  korvel_chart_destroy(nullptr);
  korvel_free(nullptr);
}

TEST(ChartCApiTest, NothingDrawnYetIsRefused) {
  Handle handle;
  korvel_chart_report report;
  EXPECT_EQ(korvel_chart_save(handle.chart, "/dev/null", KORVEL_FORMAT_BMP, &report),
            KORVEL_INVALID_ARGUMENT);
  std::vector<unsigned char> rgb(kRgbBytes);
  EXPECT_EQ(korvel_chart_copy_pixels(handle.chart, rgb.data(), rgb.size(), &report),
            KORVEL_INVALID_ARGUMENT);
}

// Every source of the C interface gives the bytes of the legacy functions.
TEST(ChartCApiTest, EverySourceGivesTheLegacyBytes) {
  ScratchDir dir;
  const std::string values = dir.Path("values.txt");
  testing::WriteFile(values, kText);
  const float floats[] = {3, 1, 4, 1, 5};
  for (int kind : {KORVEL_CHART_BAR, KORVEL_CHART_LINE}) {
    // Both legacy functions share one signature, so the ternary picks a function pointer: GraphBar
    // for bar charts, GraphLine for line charts.
    const auto legacy = kind == KORVEL_CHART_BAR ? GraphBar : GraphLine;
    legacy(Wide(values).c_str(), Wide(dir.Path("legacy.bmp")).c_str());
    const std::vector<std::uint8_t> expected = testing::ReadWholeFile(dir.Path("legacy.bmp"));
    // The legacy file is the reference: every C source below must reproduce it byte for byte.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(KORVEL_CHART_BMP_BYTES));

    Handle handle;
    korvel_chart_report report;
    // One stream for all four draws; only draw_stream reads it, once, and it is closed after the
    // inner loop.
    std::FILE* stream = std::fopen(values.c_str(), "r");
    const std::function<korvel_status()> draws[] = {
        [&] { return korvel_chart_draw_file(handle.chart, kind, values.c_str(), &report); },
        [&] { return korvel_chart_draw_stream(handle.chart, kind, stream, &report); },
        [&] {
          return korvel_chart_draw_text(handle.chart, kind, kText.data(), kText.size(), &report);
        },
        [&] { return korvel_chart_draw_floats(handle.chart, kind, floats, 5, &report); },
    };
    // The same chart is redrawn by each source in turn, so a later draw must fully replace the
    // earlier drawing.
    for (const auto& draw : draws) {
      ASSERT_EQ(draw(), KORVEL_OK);
      EXPECT_EQ(report.values_plotted, 5);
      EXPECT_EQ(report.maximum, 5.0f);
      // Exact float equality: the scale is 1/(5 + 1) computed in float.
      EXPECT_EQ(report.scale, 1.0f / 6.0f);
      const std::vector<unsigned char> encoded = Encoded(handle.chart);
      // The four-iterator std::equal also fails when the lengths differ.
      EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), expected.begin(), expected.end()));
      ASSERT_EQ(
          korvel_chart_save(handle.chart, dir.Path("c.bmp").c_str(), KORVEL_FORMAT_BMP, &report),
          KORVEL_OK);
      // A save reports every byte written, which for a BMP chart is KORVEL_CHART_BMP_BYTES.
      EXPECT_EQ(report.bytes_written, static_cast<size_t>(KORVEL_CHART_BMP_BYTES));
      EXPECT_EQ(testing::ReadWholeFile(dir.Path("c.bmp")), expected);
    }
    std::fclose(stream);
  }
}

// The pixels, top row first in red, green, blue, are those an independent
// decoder finds in the BMP file.
TEST(ChartCApiTest, PixelsAreThoseOfTheBmpFile) {
  Handle handle;
  korvel_chart_draw_text(handle.chart, KORVEL_CHART_LINE, kText.data(), kText.size(), nullptr);
  // Three channels, top row first, in red, green, blue: the layout copy_pixels must match.
  const testing::DecodedImage decoded = testing::DecodeWithStb(Encoded(handle.chart), 3);
  ASSERT_EQ(decoded.pixels.size(), kRgbBytes);
  // Three extra bytes set to 0xEE must survive, since copy_pixels writes only kRgbBytes.
  std::vector<unsigned char> rgb(kRgbBytes + 3, 0xEE);  // room to spare, left alone
  korvel_chart_report report;
  ASSERT_EQ(korvel_chart_copy_pixels(handle.chart, rgb.data(), rgb.size(), &report), KORVEL_OK);
  // Copying into memory writes no file, so bytes_written stays 0.
  EXPECT_EQ(report.bytes_written, 0u);
  EXPECT_TRUE(std::equal(decoded.pixels.begin(), decoded.pixels.end(), rgb.begin()));
  EXPECT_EQ(rgb[kRgbBytes], 0xEE);
  // Pixel (400, 590): row 590 times 800 plus column 400, times three bytes; row 590 holds the x
  // axis.
  const unsigned char* axis = rgb.data() + 3 * (590 * 800 + 400);
  EXPECT_EQ(std::vector<int>(axis, axis + 3), (std::vector<int>{0, 0, 255}));  // blue
}

#ifdef KORVEL_HAS_PNG
// A PNG chart holds the pixels of the BMP chart, as libspng decodes them;
// saved, it holds the bytes encoded to memory.
TEST(ChartCApiTest, PngHoldsThePixelsOfTheBmpFile) {
  ScratchDir dir;
  Handle handle;
  korvel_chart_draw_text(handle.chart, KORVEL_CHART_BAR, kText.data(), kText.size(), nullptr);
  std::vector<unsigned char> rgb(kRgbBytes);
  ASSERT_EQ(korvel_chart_copy_pixels(handle.chart, rgb.data(), rgb.size(), nullptr), KORVEL_OK);
  unsigned char* bytes = nullptr;
  size_t length = 0;
  korvel_chart_report report;
  ASSERT_EQ(korvel_chart_encode(handle.chart, KORVEL_FORMAT_PNG, &bytes, &length, &report),
            KORVEL_OK);
  // An encode to memory reports its length as the bytes written.
  EXPECT_EQ(report.bytes_written, length);
  const std::vector<std::uint8_t> png(bytes, bytes + length);
  korvel_free(bytes);
  const testing::OracleImage decoded = testing::DecodeWithOracle(png);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.width, 800);
  ASSERT_EQ(decoded.height, 600);
  int differences = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      // At(x, y) is compared on its first three bytes only, against the same pixel of the copied
      // RGB buffer.
      differences += std::memcmp(decoded.At(x, y), rgb.data() + 3 * (y * 800 + x), 3) != 0;
    }
  }
  EXPECT_EQ(differences, 0);

  ASSERT_EQ(
      korvel_chart_save(handle.chart, dir.Path("chart.png").c_str(), KORVEL_FORMAT_PNG, &report),
      KORVEL_OK);
  EXPECT_EQ(testing::ReadWholeFile(dir.Path("chart.png")), png);
  // /dev/full accepts the open but fails the write, which the report gives as ENOSPC.
  EXPECT_EQ(korvel_chart_save(handle.chart, "/dev/full", KORVEL_FORMAT_PNG, &report),
            KORVEL_NOT_WRITTEN);
  EXPECT_EQ(report.image_error, ENOSPC);
}
#endif

// The statuses of the C++ interface, each with a cause, through the C one.
TEST(ChartCApiTest, StatusesAndErrorNumbers) {
  ScratchDir dir;
  testing::WriteFile(dir.Path("values.txt"), kText);
  Handle handle;
  korvel_chart_report report;

  // A missing value file is a source failure with ENOENT, yet the axes are still drawn, so the
  // image part stays KORVEL_OK.
  EXPECT_EQ(korvel_chart_draw_file(handle.chart, KORVEL_CHART_BAR, dir.Path("missing.txt").c_str(),
                                   &report),
            KORVEL_SOURCE_MISSING);
  EXPECT_EQ(report.source_error, ENOENT);
  EXPECT_EQ(report.image, KORVEL_OK);  // the axes are drawn
  // The save returns the status of the draw it follows while writing the whole axes-only file, and
  // korvel_chart_status combines the report into that same status.
  EXPECT_EQ(
      korvel_chart_save(handle.chart, dir.Path("axes.bmp").c_str(), KORVEL_FORMAT_BMP, &report),
      KORVEL_SOURCE_MISSING);
  EXPECT_EQ(report.image, KORVEL_OK);
  EXPECT_EQ(report.bytes_written, static_cast<size_t>(KORVEL_CHART_BMP_BYTES));
  EXPECT_EQ(korvel_chart_status(&report), KORVEL_SOURCE_MISSING);

  // dir.Path("") names the scratch directory itself, which cannot be read as values: EISDIR.
  EXPECT_EQ(korvel_chart_draw_file(handle.chart, KORVEL_CHART_BAR, dir.Path("").c_str(), &report),
            KORVEL_SOURCE_UNREADABLE);
  EXPECT_EQ(report.source_error, EISDIR);

  EXPECT_EQ(korvel_chart_draw_file(handle.chart, KORVEL_CHART_BAR, dir.Path("values.txt").c_str(),
                                   &report),
            KORVEL_OK);
  EXPECT_EQ(report.lines_read, 6);
  EXPECT_EQ(korvel_chart_save(handle.chart, "/dev/full", KORVEL_FORMAT_BMP, &report),
            KORVEL_NOT_WRITTEN);
  EXPECT_EQ(report.image_error, ENOSPC);
  // A path into a missing directory fails with ENOENT before any byte is written.
  EXPECT_EQ(
      korvel_chart_save(handle.chart, dir.Path("no/dir.bmp").c_str(), KORVEL_FORMAT_BMP, &report),
      KORVEL_NOT_WRITTEN);
  EXPECT_EQ(report.image_error, ENOENT);
  EXPECT_EQ(report.bytes_written, 0u);

  // A chart that was drawn keeps its canvas and draws again without
  // memory; a new one cannot, and then holds nothing to encode.
  Handle fresh;
  {
    // Inside this scope allocations above 64 KiB fail: handle reuses its canvas from earlier
    // draws, while fresh cannot get one.
    testing::FailLargeAllocations noCanvas(64 * 1024);
    EXPECT_EQ(
        korvel_chart_draw_text(handle.chart, KORVEL_CHART_BAR, kText.data(), kText.size(), &report),
        KORVEL_OK);
    EXPECT_EQ(
        korvel_chart_draw_text(fresh.chart, KORVEL_CHART_BAR, kText.data(), kText.size(), &report),
        KORVEL_NO_MEMORY);
    EXPECT_EQ(report.image_error, ENOMEM);
  }
  unsigned char* bytes = nullptr;
  size_t length = 0;
  // After the scope fresh still holds nothing, so the encode repeats KORVEL_NO_MEMORY and hands
  // back no buffer.
  EXPECT_EQ(korvel_chart_encode(fresh.chart, KORVEL_FORMAT_BMP, &bytes, &length, &report),
            KORVEL_NO_MEMORY);
  EXPECT_EQ(bytes, nullptr);
  // With no report there is nothing to combine, and that is an invalid argument.
  EXPECT_EQ(korvel_chart_status(nullptr), KORVEL_INVALID_ARGUMENT);
}

TEST(ChartCApiTest, StatusTexts) {
  EXPECT_STREQ(korvel_status_text(KORVEL_OK), "ok");
  EXPECT_STREQ(korvel_status_text(KORVEL_SOURCE_MISSING), "value source missing");
  EXPECT_STREQ(korvel_status_text(KORVEL_NOT_WRITTEN), "image not written");
  // A number outside the known statuses gets the text "unknown status".
  EXPECT_STREQ(korvel_status_text(-3), "unknown status");
}

}  // namespace
}  // namespace korvel
