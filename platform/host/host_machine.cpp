// Start and stop of the host machine around the system.
#include "platform/host/host_machine.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/display/display.h"
#include "platform/host/host_options.h"
#include "platform/metrics/meter.h"
#include "platform/metrics/metrics_server.h"
#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"
#include "platform/pc/clock_model.h"
#include "platform/services/host_services.h"

namespace {
std::atomic<bool> shut_down{false};
}

void InstallHostServices() {
  HostServices services;
  services.meter_monitor_start = MeterMonitorStart;
  services.meter_monitor_second = MeterMonitorSecond;
  services.meter_analysis_start = MeterAnalysisStart;
  services.meter_analysis_second = MeterAnalysisSecond;
  services.meter_measurement_end = MeterMeasurementEnd;
  services.link_bits_per_second = LinkBitsPerSecond;
  services.save_capture = CurrentHostOptions().save_capture;
  services.screen_language = CurrentHostOptions().english ? 1 : 0;
  SetHostServices(services);
}

void ShutdownHost() {
  if (shut_down.exchange(true)) return;
  StopMetricsEndpoint();
  RemoveHostDriver();
  ResetClockModel();
  CloseDisplay();
  std::fflush(stdout);
  // The frames the capture lost are reported now that no display holds the
  // terminal.
  WriteCaptureLosses(stderr);
}
