// SPDX-License-Identifier: MIT
//
// KorvelGraphLine: bar and line charts as BMP files, and the raster image
// component beneath them. Including this header gives the whole public API:
// the C chart entry points, the checked chart API in C, the version of the
// headers and of the library, and everything in namespace korvel, PNG files
// included where the library was built with them (KORVEL_HAS_PNG, see
// korvelgraphline/config.h).
#ifndef KORVELGRAPHLINE_KORVELGRAPHLINE_H_
#define KORVELGRAPHLINE_KORVELGRAPHLINE_H_

#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/bmp_format.h"
#include "korvelgraphline/bmp_probe.h"
#include "korvelgraphline/bmp_reader.h"
#include "korvelgraphline/chart.h"
#include "korvelgraphline/chart_c.h"
#include "korvelgraphline/config.h"
#include "korvelgraphline/file_formats.h"
#include "korvelgraphline/graph.h"
#include "korvelgraphline/palette.h"
#include "korvelgraphline/pixel_copy.h"
#include "korvelgraphline/raster_image.h"
#include "korvelgraphline/rescale.h"
#include "korvelgraphline/version.h"
#ifdef KORVEL_HAS_PNG
#include "korvelgraphline/png.h"
#endif

#endif  // KORVELGRAPHLINE_KORVELGRAPHLINE_H_
