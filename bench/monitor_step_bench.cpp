// Time of one per-second step of a monitor measurement, drawing included:
// the driver's statistics read, the value cells, the series and the graph
// line, against the test driver on the headless surface.
#include <benchmark/benchmark.h>

#include "accounting/monitor_series.h"
#include "accounting/time_base.h"
#include "monitor/monitor_measurement.h"
#include "pktdrv/packet_driver.h"
#include "platform/net/test_driver.h"
#include "platform/pc/clock_model.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"

namespace {

void SetUpMachine() {
  ResetSurface();
  ResetConsole();
  StartGraphics();
  SetPalette();
  ResetClockModel();
  UseVirtualClockDrive();
  ResetDriverRecords();
  InstallTestDriver(0x60);
  FindPacketDriver();
  AllocMonitorSeries();
  ClearMonitorSeries();
  ZoomLevel = 1;
}

void TearDownMachine() {
  if (TimeBaseRunning()) StopTimeBase();
  FreeMonitorSeries();
  RemoveTestDriver();
  CloseGraphics();
}

// Busy seconds: every figure changes and the peaks rise now and then.
void BM_MonitorStepBusy(benchmark::State& state) {
  SetUpMachine();
  MonitorRun run;
  StartMonitorMeasurement(run);
  uint32_t counters[7] = {};
  uint32_t i = 0;
  for (auto _ : state) {
    counters[0] += 100 + (i * 37) % 400;
    counters[2] += 60000 + (i * 7919) % 500000;
    counters[4] += i % 3;
    SetTestDriverStatistics(counters);
    DoMonitorSecond(run);
    i++;
  }
  EndMonitorMeasurement();
  TearDownMachine();
}
BENCHMARK(BM_MonitorStepBusy);

// A silent wire: zeros, no peak ever written.
void BM_MonitorStepSilent(benchmark::State& state) {
  SetUpMachine();
  MonitorRun run;
  StartMonitorMeasurement(run);
  for (auto _ : state) DoMonitorSecond(run);
  EndMonitorMeasurement();
  TearDownMachine();
}
BENCHMARK(BM_MonitorStepSilent);

}  // namespace

BENCHMARK_MAIN();
