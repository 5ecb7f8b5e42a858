// The analysis measurement loop: one per-second step for every second of the
// time base, the capture keys and the zoom keys in between.
#include "analysis/analysis_measurement.h"

#include <cstdint>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "accounting/node_table.h"
#include "accounting/sampling.h"
#include "accounting/time_base.h"
#include "analysis/analysis_result.h"
#include "analysis/analysis_screen.h"
#include "files/node_names.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos/dos.h"
#include "platform/services/host_services.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "shell/run_settings.h"

namespace {
constexpr uint16_t kAnalysisTickRate = 2;  // 1024 ticks per second
constexpr int kReceiveAll = 6;
constexpr int kReceiveNone = 0;

struct Measurement {
  uint32_t frames;
  uint64_t bytes;
  uint32_t utilisation;
  uint32_t total_frames;
  uint32_t peak_frames;
  uint32_t peak_utilisation;
  uint32_t elapsed_seconds;
  uint32_t idle_passes;
  int graph_line;
  CaptureMode capture;  // off, until full or ring, as handed to SetCaptureMode
  uint32_t protocol[8];
  uint32_t size[7];
};

void ShowCapture(Measurement& m) {
  unsigned count = CapturedCount();
  if (m.capture == kCaptureUntilFull) {
    if (count >= kCaptureSlots) {
      ShowCaptureFull(count);
      m.capture = kCaptureOff;
    } else {
      ShowCaptureCount(count);
    }
  } else if (m.capture == kCaptureRing) {
    if (CaptureWrapped() == 1)
      ShowRingWrapped(count);
    else
      ShowCaptureCount(count);
  }
}

void DoSecond(Measurement& m) {
  m.frames = TakeSecondFrames();
  m.bytes = TakeSecondBytes();
  CopyProtocolCounters(m.protocol);
  CopySizeCounters(m.size);
  m.total_frames += m.frames;
  m.utilisation = Utilisation(m.frames, m.bytes);
  ShowSecondFrames(m.frames);
  if (m.frames > m.peak_frames) {
    m.peak_frames = m.frames;
    ShowPeakFrames(m.peak_frames);
  }
  ShowTotalFrames(m.total_frames);
  ShowSecondUtilisation(m.utilisation);
  if (m.utilisation > m.peak_utilisation) {
    m.peak_utilisation = m.utilisation;
    ShowPeakUtilisation(m.peak_utilisation);
  }
  ShowSecondKilobytes(m.bytes);
  ShowNodeCount(GetNodeCount());
  ShowElapsedTime(m.elapsed_seconds);
  ShowIdlePasses(m.idle_passes);
  ShowCapture(m);
  ShowShareTables(m.protocol, m.size, m.total_frames);
  DrawGraphLine(m.graph_line, m.utilisation);
  CurrentHostServices().meter_analysis_second(m.frames, m.bytes, GetNodeCount());
  m.elapsed_seconds += 1;
  m.idle_passes = 0;
}

// The seconds still pending after a step of a second without traffic, when
// nothing has been counted since, had none either: they are stepped at once
// as a run, which leaves the cells, the graph, the figures and the meter as
// that many single steps would. Their idle passes stay those of the step
// before, the loop's passes while it waited for the run.
void DoQuietSeconds(Measurement& m) {
  if (CountedSinceTake()) return;
  uint32_t count = TakePendingSeconds(UINT32_MAX);
  if (count == 0) return;
  m.elapsed_seconds += count - 1;
  ShowElapsedTime(m.elapsed_seconds);
  DrawEmptyGraphLines(m.graph_line, count);
  CurrentHostServices().meter_analysis_quiet_seconds(count, GetNodeCount());
  m.elapsed_seconds += 1;
}

// Capture keys: the capture is emptied while the mode is 0 and only then
// switched on, so the receiver never sees a half-reset capture.
void StartCapture(Measurement& m, CaptureMode state) {
  ClearCaptureStatus();
  RestartCapture();
  m.capture = state;
  SetCaptureMode(state);
}

void HandleKey(Measurement& m, uint8_t key) {
  switch (key) {
    case kKeyF3:
      if (m.capture == kCaptureOff) {
        StartCapture(m, kCaptureUntilFull);
      } else if (m.capture == kCaptureUntilFull) {
        SetCaptureMode(0);
        m.capture = kCaptureOff;
        ShowCaptureStopped(CapturedCount());
      }
      break;
    case kKeyF4:
      if (m.capture == kCaptureOff) StartCapture(m, kCaptureRing);
      break;
    case kKeyF5:
      if (ZoomLevel > 0) --ZoomLevel;
      DrawAnalysisScreen(5);
      break;
    case kKeyF6:
      if (ZoomLevel < 5) ++ZoomLevel;
      DrawAnalysisScreen(5);
      break;
    default:
      break;
  }
}

void StartMeasurement(DosDate& date, DosTime& time) {
  DrawAnalysisScreen(1);
  DrawKeyBar(kAnalysisMeasureKeys);
  GetDosDate(date);
  GetDosTime(time);
  ShowStartTime(time.hour, time.minute, time.second);
  ShowCaptureOff();
  release_type();
  ResetAccounting();
  access_type(AccountingReceiver);
  SelectTickRate(kAnalysisTickRate);
  StartTimeBase();
  get_statistics(GetStatisticsBaseline());
  CurrentHostServices().meter_analysis_start(CountedFrames(), CountedBytes(), ProtocolCounters(),
                                             SizeCounters());
  set_rcv_mode(kReceiveAll);
}

void EndMeasurement(Measurement& m, const DosDate& date, const DosTime& time) {
  set_rcv_mode(kReceiveNone);
  CurrentHostServices().meter_measurement_end();
  SetCaptureMode(0);
  release_type();
  access_type(NullReceiver);
  StopTimeBase();
  m.total_frames += TakeSecondFrames();  // the incomplete last second

  AnalysisResult& result = GetAnalysisResult();
  result.start_year = date.year;
  result.start_day = date.day;
  result.start_month = date.month;
  result.start_minute = time.minute;
  result.start_hour = time.hour;
  result.start_hundredths = time.hundredths;
  result.start_second = time.second;
  result.elapsed_seconds = m.elapsed_seconds;
  result.peak_frames = m.peak_frames;
  result.total_frames = m.total_frames;
  result.peak_utilisation = m.peak_utilisation;
  result.measurement += 1;

  Beep(1);
  ApplyHostsNames();
  ApplyNodeFileNames();
}
}  // namespace

void RunAnalysisMeasurement() {
  DosDate date{};
  DosTime time{};
  StartMeasurement(date, time);
  Measurement m{};
  m.graph_line = kGraphFirstLine;
  m.capture = kCaptureOff;
  for (;;) {
    if (TakePendingSecond()) {
      DoSecond(m);
      if (m.frames == 0 && m.bytes == 0 && CurrentHostServices().pending_seconds_quiet())
        DoQuietSeconds(m);
    } else {
      ++m.idle_passes;
    }
    uint8_t key = PollKey();
    if (key == kKeyF1) break;
    if (key != kNoKey) HandleKey(m, key);
  }
  EndMeasurement(m, date, time);
}
