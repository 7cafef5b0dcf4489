// SPDX-License-Identifier: MIT
//
// Loads the built shared object by path and calls the chart entry points by
// their exported names, as a host that loads the module at run time does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "korvelgraphline/version.h"

namespace {

using ChartFunction = int (*)(const wchar_t*, const wchar_t*);
using VersionFunction = unsigned long (*)();
using VersionStringFunction = const char* (*)();

// Each test opens the library afresh. RTLD_NOW resolves every symbol at load, so an unresolved
// dependency fails in SetUp, and RTLD_LOCAL keeps its symbols out of later lookups.
class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(KORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // SetUp may have failed and left the handle null, so only an opened handle is closed.
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle_ = nullptr;
};

TEST_F(SharedLibraryTest, ChartFunctionsAreExportedUndecorated) {
  for (const char* name : {"GraphBar", "GraphLine"}) {
    auto chart = reinterpret_cast<ChartFunction>(dlsym(handle_, name));
    ASSERT_NE(chart, nullptr) << name;
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; each chart
    // gets a directory of its own.
    char directory[] = "/tmp/korvel-dlopen-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string image = std::string(directory) + "/chart.bmp";
    const std::wstring wide(image.begin(), image.end());
    // With no values file, each chart function still writes an image and returns 999.
    EXPECT_EQ(chart(nullptr, wide.c_str()), 999);
    struct stat written {};
    ASSERT_EQ(stat(image.c_str(), &written), 0) << name;
    // The same byte count that the encode check below expects.
    EXPECT_EQ(written.st_size, 1440054);
    std::remove(image.c_str());
    rmdir(directory);
  }
}

TEST_F(SharedLibraryTest, CheckedChartInterfaceIsExported) {
  for (const char* name :
       {"korvel_chart_create", "korvel_chart_destroy", "korvel_chart_draw_file",
        "korvel_chart_draw_stream", "korvel_chart_draw_text", "korvel_chart_draw_floats",
        "korvel_chart_save", "korvel_chart_encode", "korvel_chart_copy_pixels", "korvel_free",
        "korvel_chart_status", "korvel_status_text",
        // korvel::Chart::Draw and korvel::ChartValues::FromText
        "_ZN6korvel5Chart4DrawENS_9ChartKindERKNS_11ChartValuesE",
        "_ZN6korvel11ChartValues8FromTextEPKcm"}) {
    // Each name, the two mangled C++ ones included, must resolve in the loaded object.
    EXPECT_NE(dlsym(handle_, name), nullptr) << name;
  }
  // Through the exported C names: a chart drawn from text, encoded.
  using Create = void* (*)();
  using DrawText = int (*)(void*, int, const char*, std::size_t, void*);
  using Encode = int (*)(void*, int, unsigned char**, std::size_t*, void*);
  using Release = void (*)(void*);
  auto create = reinterpret_cast<Create>(dlsym(handle_, "korvel_chart_create"));
  auto drawText = reinterpret_cast<DrawText>(dlsym(handle_, "korvel_chart_draw_text"));
  auto encode = reinterpret_cast<Encode>(dlsym(handle_, "korvel_chart_encode"));
  auto destroy = reinterpret_cast<Release>(dlsym(handle_, "korvel_chart_destroy"));
  auto release = reinterpret_cast<Release>(dlsym(handle_, "korvel_free"));
  ASSERT_TRUE(create && drawText && encode && destroy && release);
  void* chart = create();
  ASSERT_NE(chart, nullptr);
  // The text holds two values in 4 bytes, with no terminator counted; 0 is the success code.
  EXPECT_EQ(drawText(chart, 0, "1\n2\n", 4, nullptr), 0);
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  // The encoded bytes go back through korvel_free and the chart through korvel_chart_destroy. The
  // length must match the file written by the plain chart functions.
  EXPECT_EQ(encode(chart, 0, &bytes, &length, nullptr), 0);
  EXPECT_EQ(length, 1440054u);
  release(bytes);
  destroy(chart);
}

TEST_F(SharedLibraryTest, VersionQueryIsExportedAndMatchesTheHeaders) {
  auto version = reinterpret_cast<VersionFunction>(dlsym(handle_, "korvel_version"));
  auto text = reinterpret_cast<VersionStringFunction>(dlsym(handle_, "korvel_version_string"));
  ASSERT_NE(version, nullptr) << dlerror();
  ASSERT_NE(text, nullptr) << dlerror();
  // Both must equal the header macros, so the headers a host compiles against name the version it
  // loads.
  EXPECT_EQ(version(), KORVELGRAPHLINE_VERSION);
  EXPECT_STREQ(text(), KORVELGRAPHLINE_VERSION_STRING);
}

TEST_F(SharedLibraryTest, InternalHelpersStayHidden) {
  // The value-file reader is internal; only the public API is exported.
  EXPECT_EQ(dlsym(handle_, "_ZN6korvel5chart13ReadValueFileEPKcRNS0_11ValueSeriesE"), nullptr);
  // korvel::IntegerPower(int, int) is exported under its mangled name while the reader is not, so
  // export is chosen per function.
  EXPECT_NE(dlsym(handle_, "_ZN6korvel12IntegerPowerEii"), nullptr);
}

}  // namespace
