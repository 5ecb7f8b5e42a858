// Start and stop of the host machine around the system.
#include "platform/host/host_machine.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/display/display.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/host/host_options.h"
#include "platform/host/run_command.h"
#include "platform/metrics/meter.h"
#include "platform/metrics/metrics_server.h"
#include "platform/net/frame_filter.h"
#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"
#include "platform/net/quiet_stretch.h"
#include "platform/pc/clock_model.h"
#include "platform/services/host_services.h"

namespace {
std::atomic<bool> shut_down{false};

// One line for each name file cut, the first time it is: a file read after
// every measurement would otherwise say it again each time.
constexpr int kToldCuts = 8;
char told_cuts[kToldCuts][256];

void ReportFileCut(const char* name, long long bytes) {
  for (const char* told : told_cuts) {
    if (std::strcmp(told, name) == 0) return;
  }
  for (char* told : told_cuts) {
    if (told[0] == '\0') {
      std::snprintf(told, sizeof told_cuts[0], "%s", name);
      break;
    }
  }
  ReportHostMessage("%s is larger than %lld MiB: only its first %lld MiB are read", name,
                    bytes >> 20, bytes >> 20);
}
}  // namespace

void InstallHostServices() {
  HostServices services;
  // A monitor measurement's figures are the interface's counters: a live
  // capture takes no frame for it.
  services.meter_monitor_start = [] {
    SetFramesWanted(false);
    StartMonitorSeconds();
  };
  services.meter_monitor_second = StepMonitorSecond;
  services.meter_analysis_start =
      [](const std::atomic<uint32_t>* frames, const std::atomic<uint64_t>* bytes,
         const std::atomic<uint32_t>* protocol, const std::atomic<uint32_t>* size) {
        SetFramesWanted(true);
        StartAnalysisSeconds(frames, bytes, protocol, size);
      };
  services.meter_analysis_second = StepAnalysisSecond;
  services.pending_seconds_quiet = LockstepQuietStretchPending;
  services.meter_monitor_quiet_seconds = StepMonitorQuietSeconds;
  services.meter_analysis_quiet_seconds = StepAnalysisQuietSeconds;
  services.meter_measurement_end = MeterMeasurementEnd;
  services.link_bits_per_second = LinkBitsPerSecond;
  services.save_capture = CurrentHostOptions().save_capture;
  services.screen_language = CurrentHostOptions().english ? 1 : 0;
  services.break_pending = BreakPending;
  services.file_cut = ReportFileCut;
  services.file_saved = NoteFileSaved;
  services.save_failed = NoteSaveFailed;
  services.capture_filter = [] { return FrameFilterExpression().c_str(); };
  SetHostServices(services);
}

void ShutdownHost() {
  if (shut_down.exchange(true)) return;
  StopMetricsEndpoint();
  RemoveHostDriver();
  ResetClockModel();
  CloseDisplay();
  WriteHeldRunLines();
  std::fflush(stdout);
  // The frames the capture lost are reported now that no display holds the
  // terminal.
  WriteCaptureLosses(stderr);
}
