// The monitor measurement: start, the loop of per-second steps, the end.
#include "monitor/monitor_measurement.h"

#include <cstring>

#include "accounting/monitor_series.h"
#include "accounting/sampling.h"
#include "accounting/time_base.h"
#include "monitor/monitor_screen.h"
#include "monitor/monitor_values.h"
#include "platform/dos/dos.h"
#include "platform/services/host_services.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "shell/run_settings.h"

namespace {
constexpr int16_t kMonitorTickRate = 1;  // 2 ticks per second
constexpr int kReceiveEverything = 6;
constexpr int kReceiveNothing = 0;

// Frames, bytes and errors of the second, from the driver's counters against
// the baseline, which then moves on to this reading.
void TakeSecondFigures(MonitorRun& run) {
  if (get_statistics(&run.reading) != 0) get_statistics(&run.reading);
  DriverStatistics* baseline = GetStatisticsBaseline();
  run.frames = CounterDelta(run.reading.packets_in, baseline->packets_in);
  baseline->packets_in = run.reading.packets_in;
  run.total_frames += run.frames;
  run.bytes = CounterDelta(run.reading.bytes_in, baseline->bytes_in);
  baseline->bytes_in = run.reading.bytes_in;
  run.utilisation = Utilisation(run.frames, run.bytes);
  run.errors = CounterDelta(run.reading.errors_in, baseline->errors_in);
  baseline->errors_in = run.reading.errors_in;
  run.total_errors += run.errors;
}

void ChangeZoom(int step) {
  int zoom = ZoomLevel + step;
  if (zoom < 0) zoom = 0;
  if (zoom > 5) zoom = 5;
  ZoomLevel = zoom;
  DrawMonitorScreen(5);
}
}  // namespace

void StartMonitorMeasurement(MonitorRun& run) {
  DrawMonitorScreen(1);
  DrawKeyBar(kMonitorMeasureKeys);
  DosDate date;
  DosTime time;
  GetDosDate(date);
  GetDosTime(time);
  ShowMonitorStartTime(time);
  release_type();
  SetMonitorStart(date, time);
  access_type(NullReceiver);
  SelectTickRate(kMonitorTickRate);
  StartTimeBase();
  get_statistics(GetStatisticsBaseline());
  CurrentHostServices().meter_monitor_start();
  set_rcv_mode(kReceiveEverything);
  std::memset(&run, 0, sizeof run);
  // A reading that fails at the first step leaves the baseline standing, so
  // that second shows no traffic.
  run.reading = *GetStatisticsBaseline();
  run.graph_y = kFirstGraphLine;
}

void DoMonitorSecond(MonitorRun& run) {
  TakeSecondFigures(run);
  StoreMonitorSample(run.frames, run.utilisation, run.errors);
  CurrentHostServices().meter_monitor_second(run.frames, run.bytes, run.errors);

  ShowMonitorCount(kFramesRow, run.frames);
  if (run.frames > run.peak_frames) {
    run.peak_frames = run.frames;
    ShowMonitorCount(kPeakFramesRow, run.peak_frames);
  }
  ShowMonitorCount(kTotalFramesRow, run.total_frames);

  ShowMonitorUtilisation(kUtilisationRow, run.utilisation);
  if (run.utilisation > run.peak_utilisation) {
    run.peak_utilisation = run.utilisation;
    ShowMonitorUtilisation(kPeakUtilisationRow, run.peak_utilisation);
  }
  ShowMonitorKilobytes(run.bytes);

  ShowMonitorCount(kErrorsRow, run.errors);
  if (run.errors > run.peak_errors) {
    run.peak_errors = run.errors;
    ShowMonitorCount(kPeakErrorsRow, run.peak_errors);
  }
  ShowMonitorCount(kTotalErrorsRow, run.total_errors);

  ShowMonitorElapsed(run.elapsed_seconds);
  ShowMonitorIdlePasses(run.idle_passes);

  run.graph_y = DrawMonitorGraphLine(run.graph_y, run.frames, run.utilisation, run.errors);

  run.elapsed_seconds += 1;
  run.idle_passes = 0;
}

// The seconds still pending after a step of a second without frames or
// errors, when the driver has counted none since, had none either: they are
// stepped at once as a run, which leaves the cells, the graphs, the stored
// series and the meter as that many single steps would. Their idle passes
// stay those of the step before, the loop's passes while it waited for the
// run.
void DoQuietMonitorSeconds(MonitorRun& run) {
  DriverStatistics now;
  if (get_statistics(&now) != 0) return;
  const DriverStatistics* baseline = GetStatisticsBaseline();
  if (now.packets_in != baseline->packets_in || now.bytes_in != baseline->bytes_in ||
      now.errors_in != baseline->errors_in) {
    return;
  }
  uint32_t count = TakePendingSeconds(UINT32_MAX);
  if (count == 0) return;
  StoreEmptyMonitorSamples(count);
  CurrentHostServices().meter_monitor_quiet_seconds(count);
  run.elapsed_seconds += count - 1;
  ShowMonitorElapsed(run.elapsed_seconds);
  run.graph_y = DrawEmptyMonitorGraphLines(run.graph_y, count);
  run.elapsed_seconds += 1;
}

bool RunMonitorPass(MonitorRun& run) {
  if (TakePendingSecond()) {
    DoMonitorSecond(run);
    if (run.frames == 0 && run.bytes == 0 && run.errors == 0 &&
        CurrentHostServices().pending_seconds_quiet()) {
      DoQuietMonitorSeconds(run);
    }
  } else {
    run.idle_passes += 1;
  }
  switch (PollKey()) {
    case kKeyF1:
      return false;
    case kKeyF5:
      ChangeZoom(-1);
      break;
    case kKeyF6:
      ChangeZoom(+1);
      break;
    default:
      break;
  }
  return true;
}

void EndMonitorMeasurement() {
  set_rcv_mode(kReceiveNothing);
  CurrentHostServices().meter_measurement_end();
  StopTimeBase();
  Beep(1);
}

void RunMonitorMeasurement() {
  MonitorRun run;
  StartMonitorMeasurement(run);
  while (RunMonitorPass(run)) {
  }
  EndMonitorMeasurement();
}
