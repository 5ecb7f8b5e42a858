// A monitor measurement: the driver's counters sampled once a second.
#pragma once
#include <cstdint>

#include "pktdrv/packet_driver.h"

// The variables of one measurement, all 0 at its start except the graph row.
struct MonitorRun {
  // Figures of the last second.
  uint32_t frames;
  uint32_t bytes;
  uint32_t errors;
  uint32_t utilisation;  // tenths of a per cent
  // Aggregates.
  uint32_t total_frames;
  uint32_t total_errors;
  uint32_t peak_frames;
  uint32_t peak_utilisation;
  uint32_t peak_errors;
  uint32_t elapsed_seconds;
  uint32_t idle_passes;
  // Receives each second's get_statistics.
  DriverStatistics reading;
  // Pixel row of the next graph line.
  int graph_y;
};

// Runs a measurement until F1 ends it.
void RunMonitorMeasurement();

// The pieces of RunMonitorMeasurement.
void StartMonitorMeasurement(MonitorRun& run);
// One pass of the loop: a pending second's step or an idle pass, then one
// look at the keyboard. Returns false once F1 has ended the measurement.
bool RunMonitorPass(MonitorRun& run);
void DoMonitorSecond(MonitorRun& run);
void EndMonitorMeasurement();
