// SPDX-License-Identifier: MIT
//
// The chart functions of the module: bar_chart, line_chart and their
// report.
#ifndef KORVELGRAPHLINE_PYTHON_CHARTS_H_
#define KORVELGRAPHLINE_PYTHON_CHARTS_H_

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

namespace korvel_python {

// Adds ChartReport, bar_chart and line_chart to module.
void BindCharts(pybind11::module_& module);

// A new bytes object holding data. The copy runs without the GIL, as the
// new object is not shared yet.
pybind11::bytes BytesOf(const std::vector<std::uint8_t>& data);

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_CHARTS_H_
