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
#include "platform/keyboard.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/message_box.h"

namespace {
constexpr uint8_t kNoKey = 0xFF;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF3 = 0x3D;
constexpr uint8_t kF4 = 0x3E;
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF6 = 0x40;
constexpr uint8_t kF8 = 0x42;

uint8_t PollKey() { return KeyWaiting() ? ReadKey() : kNoKey; }

// A screen of its own in place of the analysis panels.
void RunSubScreen(void (*screen)()) {
  Beep(1);
  DrawAnalysisScreen(0);
  screen();
  DrawAnalysisScreen(1);
  DrawKeyBar(kAnalysisIdleKeys);
}
}  // namespace

void RunAnalysisMode() {
  if (AllocCaptureBuffer() != 0) {
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  ForgetAnalysisResult();
  DrawKeyBar(kAnalysisIdleKeys);
  DrawAnalysisScreen(1);
  for (;;) {
    switch (PollKey()) {
      case kF1:
        Beep(1);
        ForgetAnalysisResult();
        RunAnalysisMeasurement();
        DrawKeyBar(kAnalysisIdleKeys);
        break;
      case kF3:
        RunSubScreen(RunCaptureList);
        break;
      case kF4:
        RunSubScreen(RunNodeList);
        break;
      case kF6:
        RunSubScreen(RunFilterSettings);
        break;
      case kF5:
        Beep(1);
        SaveAnalysisStatistics();
        break;
      case kF8:
        Beep(1);
        DrawAnalysisScreen(0);
        FreeCaptureBuffer();
        return;
      default:
        break;
    }
  }
}
