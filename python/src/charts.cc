// SPDX-License-Identifier: MIT

#include "charts.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "chart_values.h"
#include "errors.h"
#include "formats.h"
#include "korvelgraphline/chart.h"

namespace py = pybind11;

namespace korvel_python {
namespace {

// The ChartReport type (a named tuple), made once when the module loads
// and kept for the life of the process.
PyObject* reportType = nullptr;

const char kReportDoc[] =
    "What a chart call drew and wrote.\n"
    "\n"
    "A named tuple of five fields:\n"
    "\n"
    "lines_read      entries read from a value file or text, the unplotted\n"
    "                last one included (0 for numbers)\n"
    "values_plotted  values drawn, at most 799\n"
    "maximum         the largest plotted value, at least 0.0\n"
    "scale           1 / (maximum + 1): a value v lies on row\n"
    "                592 - (v * scale) * 592, in single precision\n"
    "bytes_written   bytes of the file written or returned\n";

void MakeReportType(py::module_& module) {
  const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
  py::object type = namedtuple(
      "ChartReport",
      py::make_tuple("lines_read", "values_plotted", "maximum", "scale", "bytes_written"),
      py::arg("module") = "korvelgraphline");
  type.attr("__doc__") = kReportDoc;
  type.attr("lines_read").attr("__doc__") =
      "Entries read from a value file or text, the unplotted last one included; 0 for numbers.";
  type.attr("values_plotted").attr("__doc__") = "Values drawn, at most 799.";
  type.attr("maximum").attr("__doc__") = "The largest plotted value, at least 0.0.";
  type.attr("scale").attr("__doc__") = "1 / (maximum + 1), in single precision.";
  type.attr("bytes_written").attr("__doc__") = "Bytes of the file written or returned.";
  reportType = type.inc_ref().ptr();
  module.attr("ChartReport") = type;
}

py::object MakeReport(const korvel::ChartReport& report) {
  return py::reinterpret_borrow<py::object>(reportType)(
      report.linesRead, report.valuesPlotted, static_cast<double>(report.maximum),
      static_cast<double>(report.scale), report.bytesWritten);
}

korvel::ChartFormat ChartFormatOf(FileFormat format) {
#if KORVEL_HAS_PNG
  if (format == FileFormat::kPng) return korvel::ChartFormat::kPng;
#endif
  (void)format;  // ChooseFormat gives PNG only where the build has it
  return korvel::ChartFormat::kBmp;
}

// Raises the exception for a report that is not Ok: the picture's failure
// if it has one, else that of the values. filename names the file of the
// failure (None for none).
[[noreturn]] void RaiseChartFailure(const korvel::ChartReport& report, py::handle filename) {
  using korvel::ChartStatus;
  const ChartStatus status = report.Status();
  const int error = report.image != ChartStatus::kOk ? report.imageError : report.sourceError;
  switch (status) {
    case ChartStatus::kSourceMissing:
    case ChartStatus::kSourceUnreadable:
    case ChartStatus::kNotWritten:
      RaiseOsError(error, filename);
    case ChartStatus::kNoMemory:
      PyErr_SetString(PyExc_MemoryError, "no memory for the chart");
      throw py::error_already_set();
    default:
      break;
  }
  throw py::value_error(std::string("the chart was refused: ") + korvel::ChartStatusText(status));
}

// What one chart call made, worked out without the GIL.
struct ChartOutcome {
  korvel::ChartReport drawn;
  korvel::ChartReport output;
  std::vector<std::uint8_t> encoded;  // a PNG file's bytes
};

// The chart of the calling thread, kept for its life: its canvas (about
// 2 MB) is taken by the thread's first chart and repainted by every later
// one. A canvas made and freed on every call would be handed back to the
// system by the C library's allocator and faulted in again, page by page,
// in the next call, and page faults of two threads wait for each other on
// the process's memory map: two threads would not draw twice the charts of
// one. A chart is only used without the GIL by the thread that owns it,
// and a call never runs Python code meanwhile, so it is never used twice
// at once.
korvel::Chart& ThreadChart() {
  thread_local korvel::Chart chart;
  return chart;
}

// Draws the chart and writes it to target; or, without a target, encodes
// it: a BMP file into bmp (kChartBmpBytes of room), a PNG file into
// outcome.encoded.
void DrawWithoutGil(korvel::ChartKind kind, const ChartValuesArgument& argument,
                    const std::string* target, FileFormat format, std::uint8_t* bmp,
                    ChartOutcome& outcome) {
  korvel::Chart& chart = ThreadChart();
  outcome.drawn = chart.Draw(kind, argument.Read());
  if (!outcome.drawn.Ok()) return;
  if (target != nullptr) {
    outcome.output = chart.Save(target->c_str(), ChartFormatOf(format));
  } else if (bmp != nullptr) {
    outcome.output = chart.Encode(bmp, korvel::kChartBmpBytes, korvel::ChartFormat::kBmp);
  } else {
    outcome.output = chart.Encode(outcome.encoded, ChartFormatOf(format));
  }
}

py::object DrawChart(korvel::ChartKind kind, py::handle values, py::handle path,
                     py::handle format) {
  const ChartValuesArgument argument(values);
  const FileFormat fileFormat = ChooseFormat(format, path);
  const bool toFile = !path.is_none();
  const std::string target = toFile ? EncodePath(path) : std::string();
  // A chart over its own value file would destroy the values: refused, as
  // the korvelgraph program refuses it.
  if (toFile && argument.IsSourceFile(target)) {
    throw py::value_error("the chart would replace its own value file " +
                          py::repr(PathForMessages(path)).cast<std::string>());
  }

  // BMP bytes are encoded straight into the bytes object that is returned,
  // made first (with the GIL) at the BMP file's fixed size. Until it is
  // returned no other code sees it, so it is filled without the GIL.
  py::object data;
  std::uint8_t* bmp = nullptr;
  if (!toFile && fileFormat == FileFormat::kBmp) {
    PyObject* made =
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(korvel::kChartBmpBytes));
    if (made == nullptr) throw py::error_already_set();
    data = py::reinterpret_steal<py::object>(made);
    bmp = reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(made));
  }
  ChartOutcome outcome;
  {
    py::gil_scoped_release release;
    DrawWithoutGil(kind, argument, toFile ? &target : nullptr, fileFormat, bmp, outcome);
  }
  if (!outcome.drawn.Ok()) RaiseChartFailure(outcome.drawn, argument.SourceName());
  if (!outcome.output.Ok()) {
    RaiseChartFailure(outcome.output, toFile ? PathForMessages(path) : py::none());
  }
  py::object report = MakeReport(outcome.output);
  if (toFile) return report;
  if (bmp == nullptr) data = BytesOf(outcome.encoded);
  return py::make_tuple(std::move(data), report);
}

const char kChartArguments[] =
    "values: the values to plot, one of\n"
    "  - a path (str or os.PathLike) of a value file: one decimal number per\n"
    "    line, read exactly as GraphBar and GraphLine read it (the lines that\n"
    "    end in a line break are the values, at most 799);\n"
    "  - bytes or bytearray: the text of such a file;\n"
    "  - numbers: a one-dimensional NumPy array, array.array or any iterable\n"
    "    of real numbers, at most 799, each plotted as the float nearest to\n"
    "    it (beyond the float range, the largest float of its sign), exactly\n"
    "    as the same number written in a value file.\n"
    "path: where to write the chart (str or os.PathLike). The file is\n"
    "  replaced whole or not at all: a failure leaves a file already there\n"
    "  as it was. The value file itself, through any name, is refused.\n"
    "  Without a path the file's bytes are returned.\n"
    "format: 'bmp' (the 24-bit BMP of GraphBar and GraphLine, 1,440,054\n"
    "  bytes) or 'png' where the build has it (see FORMATS); None\n"
    "  picks PNG for a path ending in '.png', otherwise BMP.\n"
    "\n"
    "Returns the ChartReport when a path is given, otherwise (bytes, report).\n"
    "The bytes are those the C library writes for the same values.\n"
    "\n"
    "Raises FileNotFoundError, PermissionError or another OSError (errno and\n"
    "filename set) for a value file that cannot be read or a chart file that\n"
    "cannot be written; nothing is written then. ValueError for more than 799\n"
    "numbers, a number that is not finite, an unknown format, a path that is\n"
    "the value file; TypeError for values of another kind; MemoryError when\n"
    "the chart's memory cannot be had.\n"
    "\n"
    "The GIL is released while the values are read and the chart is drawn,\n"
    "encoded and written, so charts on several threads run in parallel.\n"
    "Each thread keeps the canvas of its charts (about 2 MB) until it ends.\n";

}  // namespace

py::bytes BytesOf(const std::vector<std::uint8_t>& data) {
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(data.size()));
  if (bytes == nullptr) throw py::error_already_set();
  {
    py::gil_scoped_release release;
    if (!data.empty()) std::memcpy(PyBytes_AS_STRING(bytes), data.data(), data.size());
  }
  return py::reinterpret_steal<py::bytes>(bytes);
}

void BindCharts(py::module_& module) {
  MakeReportType(module);
  static const std::string barDoc =
      std::string(
          "bar_chart(values, path=None, format=None)\n--\n\n"
          "Draws an 800 x 600 bar chart: one solid red bar per value, side by\n"
          "side from column 10, on white with blue axes.\n\n") +
      kChartArguments;
  static const std::string lineDoc =
      std::string(
          "line_chart(values, path=None, format=None)\n--\n\n"
          "Draws an 800 x 600 line chart: a red polyline through the values,\n"
          "from just above the axis, on white with blue axes.\n\n") +
      kChartArguments;
  module.def(
      "bar_chart",
      [](py::handle values, py::handle path, py::handle format) {
        return DrawChart(korvel::ChartKind::kBar, values, path, format);
      },
      py::arg("values"), py::arg("path") = py::none(), py::arg("format") = py::none(),
      barDoc.c_str());
  module.def(
      "line_chart",
      [](py::handle values, py::handle path, py::handle format) {
        return DrawChart(korvel::ChartKind::kLine, values, path, format);
      },
      py::arg("values"), py::arg("path") = py::none(), py::arg("format") = py::none(),
      lineDoc.c_str());
}

}  // namespace korvel_python
