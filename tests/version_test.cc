// SPDX-License-Identifier: MIT
//
// The version headers and the library's version query: generated from the
// project's version, packed one byte per part, and answered by the library
// with exactly what the headers say.
#include "korvelgraphline/version.h"

#include <gtest/gtest.h>

#include <cstdio>

// The packed number is meant for preprocessor comparisons too.
#if !(KORVELGRAPHLINE_VERSION >= (1UL << 24))
#error "KORVELGRAPHLINE_VERSION does not work in #if"
#endif

namespace {

TEST(VersionTest, HeadersCarryTheProjectVersion) {
  int major = 0, minor = 0, patch = 0, tweak = 0;
  ASSERT_EQ(std::sscanf(KORVEL_PROJECT_VERSION, "%d.%d.%d.%d", &major, &minor, &patch, &tweak), 4)
      << KORVEL_PROJECT_VERSION;
  EXPECT_EQ(KORVELGRAPHLINE_VERSION_MAJOR, major);
  EXPECT_EQ(KORVELGRAPHLINE_VERSION_MINOR, minor);
  EXPECT_EQ(KORVELGRAPHLINE_VERSION_PATCH, patch);
  EXPECT_EQ(KORVELGRAPHLINE_VERSION_TWEAK, tweak);
  EXPECT_STREQ(KORVELGRAPHLINE_VERSION_STRING, KORVEL_PROJECT_VERSION);
  const unsigned long packed =
      (static_cast<unsigned long>(major) << 24) | (static_cast<unsigned long>(minor) << 16) |
      (static_cast<unsigned long>(patch) << 8) | static_cast<unsigned long>(tweak);
  EXPECT_EQ(KORVELGRAPHLINE_VERSION, packed);
}

TEST(VersionTest, LibraryReportsTheVersionOfItsHeaders) {
  EXPECT_EQ(korvel_version(), KORVELGRAPHLINE_VERSION);
  EXPECT_STREQ(korvel_version_string(), KORVELGRAPHLINE_VERSION_STRING);
}

}  // namespace
