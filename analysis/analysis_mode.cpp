// The analysis menu: measurement, lists, filters and save, until F8.
#include "analysis/analysis_mode.h"

#include <cstdint>

#include "accounting/capture_buffer.h"
#include "analysis/analysis_measurement.h"
#include "analysis/analysis_result.h"
#include "analysis/analysis_screen.h"
#include "analysis/capture_list.h"
#include "files/analysis_statistics.h"
#include "nodes/filter_settings.h"
#include "nodes/node_list.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "screen/message_box.h"

namespace {

// A screen of its own in place of the analysis panels.
void RunSubScreen(void (*screen)()) {
  Beep(1);
  // Clears the panels before the other screen takes over. The redraw afterwards brings back frames
  // and labels only, so the value cells of the last measurement stay empty.
  DrawAnalysisScreen(0);
  screen();
  DrawAnalysisScreen(1);
  DrawKeyBar(kAnalysisIdleKeys);
}
}  // namespace

void RunAnalysisMode() {
  // Nothing is drawn before the buffer is there: a non-zero result shows the message and returns,
  // and F8 is the one way out that frees it.
  if (AllocCaptureBuffer() != 0) {
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  ForgetAnalysisResult();
  DrawKeyBar(kAnalysisIdleKeys);
  DrawAnalysisScreen(1);
  for (;;) {
    switch (PollKey()) {
      case kKeyF1:
        Beep(1);
        ForgetAnalysisResult();
        RunAnalysisMeasurement();
        // The measurement puts up a key bar of its own and does not put this one back, so the
        // menu's keys have to be drawn again.
        DrawKeyBar(kAnalysisIdleKeys);
        break;
      case kKeyF3:
        RunSubScreen(RunCaptureList);
        break;
      case kKeyF4:
        RunSubScreen(RunNodeList);
        break;
      case kKeyF6:
        RunSubScreen(RunFilterSettings);
        break;
      case kKeyF5:
        Beep(1);
        SaveAnalysisStatistics();
        break;
      case kKeyF8:
        Beep(1);
        DrawAnalysisScreen(0);
        FreeCaptureBuffer();
        return;
      default:
        break;
    }
  }
}
