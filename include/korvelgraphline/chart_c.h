/* SPDX-License-Identifier: MIT */
/* Checked charts for C and for other languages: the C++ chart API of
 * korvelgraphline/chart.h behind an opaque handle, with plain enums and a
 * plain report struct.
 *
 *   korvel_chart* chart = korvel_chart_create();
 *   korvel_chart_report report;
 *   korvel_chart_draw_file(chart, KORVEL_CHART_BAR, "monthly.txt", &report);
 *   if (korvel_chart_save(chart, "monthly.bmp", KORVEL_FORMAT_BMP, &report) != KORVEL_OK) {
 *     fprintf(stderr, "%s\n", korvel_status_text(korvel_chart_status(&report)));
 *   }
 *   korvel_chart_destroy(chart);
 *
 * Conventions of this interface:
 *  - Every function that can fail returns a korvel_status: the failure of
 *    the picture if it has one, else that of the values (see
 *    korvel_chart_report). KORVEL_OK means the values were read and the
 *    picture is where it was asked.
 *  - Every argument is checked. A null pointer where one is needed, a
 *    length or count out of range, a non-finite value, or a kind or format
 *    that is not one of the constants below gives KORVEL_INVALID_ARGUMENT:
 *    nothing is read or written, and a refused draw call leaves the chart
 *    holding nothing. The report pointer may always be null.
 *  - Nothing throws, aborts or prints. Running out of memory gives
 *    KORVEL_NO_MEMORY.
 *  - Thread safety: a chart belongs to one thread at a time; distinct charts
 *    may be used on distinct threads.
 *  - The pictures are exactly those of GraphBar and GraphLine: the same
 *    values give the same 1,440,054 BMP bytes.
 */
#ifndef KORVELGRAPHLINE_CHART_C_H_
#define KORVELGRAPHLINE_CHART_C_H_

#include <stddef.h>
#include <stdio.h>

#include "korvelgraphline/config.h"
#include "korvelgraphline/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What happened to a value source or to a picture (the C++ ChartStatus). */
typedef enum korvel_status {
  KORVEL_OK = 0,
  /* The value file does not exist (ENOENT, ENOTDIR): no values, the chart
   * shows its axes only. */
  KORVEL_SOURCE_MISSING = 1,
  /* The value file or stream could not be opened or read (EACCES, EISDIR,
   * EIO, ...): no values, the chart shows its axes only. */
  KORVEL_SOURCE_UNREADABLE = 2,
  /* No memory for the chart, buffer or pixels: nothing drawn or written. */
  KORVEL_NO_MEMORY = 3,
  /* The image could not be written to its path; a file already there is
   * left as it was. */
  KORVEL_NOT_WRITTEN = 4,
  /* An argument was refused, or the chart holds nothing drawn. */
  KORVEL_INVALID_ARGUMENT = 5
} korvel_status;

/* Chart kinds, passed as int. */
enum {
  KORVEL_CHART_BAR = 0, /* one solid red bar per value */
  KORVEL_CHART_LINE = 1 /* a red polyline through the values */
};

/* Image formats, passed as int. KORVEL_FORMAT_PNG exists only in builds
 * with PNG support (KORVEL_HAS_PNG, see korvelgraphline/config.h). */
enum {
  KORVEL_FORMAT_BMP = 0, /* the 24-bit BMP file of GraphBar and GraphLine */
#ifdef KORVEL_HAS_PNG
  /* A palette PNG file of the chart's colours, 2 bits a pixel, about 1 KB:
   * exactly the pixels of the BMP file. */
  KORVEL_FORMAT_PNG = 1,
#endif
};

/* Every chart is 800 x 600 pixels; as BMP, exactly 1,440,054 bytes. A text
 * source gives at most 800 entries, and a chart plots at most 799 values. */
#define KORVEL_CHART_WIDTH 800
#define KORVEL_CHART_HEIGHT 600
#define KORVEL_CHART_BMP_BYTES 1440054
#define KORVEL_MAX_CHART_VALUES 799

/* What a call did: the outcome for the values (source) and for the picture
 * (image) apart, each with an error number when it is not KORVEL_OK (the
 * system's errno for a missing or unreadable source and for an image not
 * written, ENOMEM for no memory, EINVAL for an invalid argument), and what
 * was drawn. A missing value file still gives a drawn chart: source is then
 * KORVEL_SOURCE_MISSING and image KORVEL_OK. */
typedef struct korvel_chart_report {
  korvel_status source;
  int source_error;
  korvel_status image;
  int image_error;
  size_t bytes_written; /* bytes of the saved or encoded file, else 0 */
  int lines_read;       /* n: entries read from a text source, the unplotted
                           last one included; 0 for floats */
  int values_plotted;   /* N: values drawn, at most 799 */
  float maximum;        /* M: the largest plotted value, at least 0 */
  float scale;          /* S = 1 / (M + 1) */
} korvel_chart_report;

/* A chart: its canvas (about 2 MB, taken when first drawn and kept until
 * the chart is destroyed: later draw calls repaint it and take no memory)
 * and the report of its last drawing. */
typedef struct korvel_chart korvel_chart;

/* A new chart holding nothing, or null when there is no memory. */
KORVEL_EXPORT korvel_chart* korvel_chart_create(void);

/* Releases chart and everything it holds. Null is allowed. */
KORVEL_EXPORT void korvel_chart_destroy(korvel_chart* chart);

/* Draw a chart of kind (KORVEL_CHART_BAR or KORVEL_CHART_LINE) from a value
 * source, replacing whatever chart held; the report says what was read and
 * drawn. A missing or unreadable source still draws the axes-only chart
 * (image KORVEL_OK) and returns that source's status. Without memory for
 * the canvas of a chart never drawn, or for refused arguments, the chart
 * holds no picture afterwards and the output calls repeat that failure.
 *
 * Text sources are read as GraphBar and GraphLine read a value file: one
 * decimal number per line, at most 800 entries, the last entry (the text
 * after the last line break) never plotted. */

/* The value file at path. */
KORVEL_EXPORT korvel_status korvel_chart_draw_file(korvel_chart* chart, int kind, const char* path,
                                                   korvel_chart_report* report);

/* The lines of an open stream (stdin, a pipe), from its current position.
 * The stream is not closed; it is read in blocks, so after 800 entries it
 * may have been read past the last line used. */
KORVEL_EXPORT korvel_status korvel_chart_draw_stream(korvel_chart* chart, int kind, FILE* stream,
                                                     korvel_chart_report* report);

/* length bytes of text, taken exactly as the bytes of a value file (zero
 * bytes included). text may be null only with a length of 0. */
KORVEL_EXPORT korvel_status korvel_chart_draw_text(korvel_chart* chart, int kind, const char* text,
                                                   size_t length, korvel_chart_report* report);

/* count floats, each one plotted value, in order: the chart of a value file
 * of count lines that parse to them. count is at most 799, every value
 * finite; values may be null only with a count of 0. */
KORVEL_EXPORT korvel_status korvel_chart_draw_floats(korvel_chart* chart, int kind,
                                                     const float* values, size_t count,
                                                     korvel_chart_report* report);

/* Writes the drawn chart to path in format (KORVEL_FORMAT_BMP or
 * KORVEL_FORMAT_PNG), replacing the file there as a whole; the format is
 * never taken from the name. KORVEL_NOT_WRITTEN, with errno in the report's
 * image_error, leaves a file already at path as it was. */
KORVEL_EXPORT korvel_status korvel_chart_save(korvel_chart* chart, const char* path, int format,
                                              korvel_chart_report* report);

/* Stores the file korvel_chart_save would write in a new block of memory:
 * *bytes points to it and *length holds its size. Release it with
 * korvel_free. On failure *bytes is null and *length 0 (when those
 * pointers are not null themselves). */
KORVEL_EXPORT korvel_status korvel_chart_encode(korvel_chart* chart, int format,
                                                unsigned char** bytes, size_t* length,
                                                korvel_chart_report* report);

/* Releases a block from korvel_chart_encode. Null is allowed. */
KORVEL_EXPORT void korvel_free(void* bytes);

/* Copies the drawn chart's pixels into rgb as 600 rows of 800 pixels, top
 * row first, three bytes a pixel (red, green, blue): the pixels of the BMP
 * file. size is the room at rgb and must be at least 1,440,000 bytes;
 * nothing beyond those is written. */
KORVEL_EXPORT korvel_status korvel_chart_copy_pixels(korvel_chart* chart, unsigned char* rgb,
                                                     size_t size, korvel_chart_report* report);

/* The status a report stands for: image if it is not KORVEL_OK, else
 * source; KORVEL_INVALID_ARGUMENT for a null report. */
KORVEL_EXPORT korvel_status korvel_chart_status(const korvel_chart_report* report);

/* A short English description of status, never null. */
KORVEL_EXPORT const char* korvel_status_text(int status);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KORVELGRAPHLINE_CHART_C_H_ */
