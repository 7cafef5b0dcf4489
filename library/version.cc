// SPDX-License-Identifier: MIT
//
// The library's answer to "which version am I running with": the version
// it was built as, fixed at build time from the same generated header that
// programs compile against.
#include "korvelgraphline/version.h"

extern "C" unsigned long korvel_version(void) { return KORVELGRAPHLINE_VERSION; }

extern "C" const char* korvel_version_string(void) { return KORVELGRAPHLINE_VERSION_STRING; }
