/* SPDX-License-Identifier: MIT */
/* A C program using the checked chart interface: compiled as C99 with
 * warnings as errors, so that the header stays valid C, and linked against
 * the library itself (shared or static), so that the C symbols are there.
 * Draws from text and floats, encodes (BMP, and PNG where the library has
 * it), saves, copies the pixels, and checks
 * a refused call and a missing file. Prints one line; exits 1 on any
 * failed check.
 *
 * Usage: chart_c_program WORK_DIRECTORY */
#include <korvelgraphline/chart_c.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

static unsigned char rgb[3 * KORVEL_CHART_WIDTH * KORVEL_CHART_HEIGHT];

static long FileSize(const char* path) {
  long size = -1;
  FILE* file = fopen(path, "rb");
  if (file != NULL && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (file != NULL) fclose(file);
  return size;
}

int main(int argc, char** argv) {
  static const char text[] = "3\n1\n4\n";
  static const float floats[] = {3.0f, 1.0f, 4.0f};
  char path[4096];
  korvel_chart* chart;
  korvel_chart_report report;
  unsigned char* fromText = NULL;
  unsigned char* fromFloats = NULL;
  size_t textLength = 0;
  size_t floatsLength = 0;
  const unsigned char* axis;
  const unsigned char* bar;

  if (argc != 2 || strlen(argv[1]) > sizeof path - 32) {
    fprintf(stderr, "usage: chart_c_program WORK_DIRECTORY\n");
    return 2;
  }
  chart = korvel_chart_create();
  CHECK(chart != NULL);

  CHECK(korvel_chart_draw_text(chart, KORVEL_CHART_BAR, text, sizeof text - 1, &report) ==
        KORVEL_OK);
  CHECK(report.lines_read == 4 && report.values_plotted == 3);
  CHECK(report.maximum == 4.0f && report.scale == 0.2f);
  CHECK(korvel_chart_encode(chart, KORVEL_FORMAT_BMP, &fromText, &textLength, &report) ==
        KORVEL_OK);
  CHECK(textLength == KORVEL_CHART_BMP_BYTES && report.bytes_written == textLength);
  CHECK(fromText != NULL && fromText[0] == 'B' && fromText[1] == 'M');

  /* Three floats draw the chart of the three lines. */
  CHECK(korvel_chart_draw_floats(chart, KORVEL_CHART_BAR, floats, 3, &report) == KORVEL_OK);
  CHECK(korvel_chart_encode(chart, KORVEL_FORMAT_BMP, &fromFloats, &floatsLength, NULL) ==
        KORVEL_OK);
  CHECK(floatsLength == textLength && fromText != NULL && fromFloats != NULL &&
        memcmp(fromText, fromFloats, textLength) == 0);
  korvel_free(fromText);
  korvel_free(fromFloats);

#ifdef KORVEL_HAS_PNG
  {
    unsigned char* png = NULL;
    size_t pngLength = 0;
    CHECK(korvel_chart_encode(chart, KORVEL_FORMAT_PNG, &png, &pngLength, NULL) == KORVEL_OK);
    CHECK(png != NULL && pngLength > 8 && pngLength < 4096 && memcmp(png, "\211PNG", 4) == 0);
    korvel_free(png);
  }
#endif

  sprintf(path, "%s/chart-from-c.bmp", argv[1]);
  CHECK(korvel_chart_save(chart, path, KORVEL_FORMAT_BMP, &report) == KORVEL_OK);
  CHECK(FileSize(path) == KORVEL_CHART_BMP_BYTES);

  CHECK(korvel_chart_copy_pixels(chart, rgb, sizeof rgb, &report) == KORVEL_OK);
  axis = rgb + 3 * (100 * KORVEL_CHART_WIDTH + 10); /* above the first bar */
  CHECK(axis[0] == 0 && axis[1] == 0 && axis[2] == 255);
  bar = rgb + 3 * (500 * KORVEL_CHART_WIDTH + 100);
  CHECK(bar[0] == 255 && bar[1] == 0 && bar[2] == 0);

  /* A refused call, and a missing value file that still draws the axes. */
  CHECK(korvel_chart_draw_text(chart, 7, text, sizeof text - 1, &report) ==
        KORVEL_INVALID_ARGUMENT);
  CHECK(report.image_error == EINVAL);
  sprintf(path, "%s/no-such-values.txt", argv[1]);
  CHECK(korvel_chart_draw_file(chart, KORVEL_CHART_LINE, path, &report) == KORVEL_SOURCE_MISSING);
  CHECK(report.source_error == ENOENT && report.image == KORVEL_OK);
  CHECK(strcmp(korvel_status_text(korvel_chart_status(&report)), "value source missing") == 0);

  korvel_chart_destroy(chart);
  printf("chart_c_program: %d failed checks\n", failures);
  return failures == 0 ? 0 : 1;
}
