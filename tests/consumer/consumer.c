/* SPDX-License-Identifier: MIT

   An outside C program using the library's C interface: draws a bar and a
   line chart and checks that each file holds a whole chart ("BM", 1,440,054
   bytes), then checks that the library it runs with reports the version of
   the headers it was compiled with. Works in the current directory. Prints
   one line and exits 0 when all is well; otherwise names the first check
   that failed and exits 1.

   Usage: consumer */
#include <korvelgraphline/graph.h>
#include <korvelgraphline/version.h>

#include <stdio.h>
#include <string.h>

static int Fail(const char* what) {
  fprintf(stderr, "consumer (C): %s\n", what);
  return 1;
}

/* True when path holds 1,440,054 bytes starting with "BM". */
static int IsWholeChart(const char* path) {
  FILE* file = fopen(path, "rb");
  char magic[2] = {0, 0};
  long size = -1;
  if (file == NULL) return 0;
  if (fread(magic, 1, 2, file) == 2 && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  fclose(file);
  return magic[0] == 'B' && magic[1] == 'M' && size == 1440054L;
}

int main(void) {
  FILE* values = fopen("values-c.txt", "w");
  if (values == NULL || fputs("3\n-1\n4.5\n0\n", values) < 0 || fclose(values) != 0) {
    return Fail("cannot write values-c.txt");
  }
  remove("bar-c.bmp");
  remove("line-c.bmp");
  if (GraphBar(L"values-c.txt", L"bar-c.bmp") != 999) return Fail("GraphBar did not return 999");
  if (GraphLine(L"values-c.txt", L"line-c.bmp") != 999) return Fail("GraphLine did not return 999");
  if (!IsWholeChart("bar-c.bmp")) return Fail("bar-c.bmp is not a whole chart");
  if (!IsWholeChart("line-c.bmp")) return Fail("line-c.bmp is not a whole chart");

#if !defined(_WIN32)
  /* The Windows DLL exports the two chart functions only. */
  if (korvel_version() != KORVELGRAPHLINE_VERSION)
    return Fail("korvel_version differs from the headers");
  if (strcmp(korvel_version_string(), KORVELGRAPHLINE_VERSION_STRING) != 0) {
    return Fail("korvel_version_string differs from the headers");
  }
#endif

  printf("consumer (C): bar and line charts drawn with KorvelGraphLine %s\n",
         KORVELGRAPHLINE_VERSION_STRING);
  return 0;
}
