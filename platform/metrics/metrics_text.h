// The meter's figures in the Prometheus text exposition format, version 0.0.4.
#pragma once
#include <string>

#include "platform/metrics/meter.h"

// The content type of the text.
extern const char kMetricsContentType[];

// The value of the `source` label for a driver source as the host driver
// names it: "live:IF" and "demo" as they are, "file:" and the file's name
// without its folder.
std::string MetricsSourceLabel(const std::string& driver_source);

// The whole exposition for one reading, every series labelled with `source`.
std::string FormatMetrics(const MeterReading& reading, const std::string& source);
