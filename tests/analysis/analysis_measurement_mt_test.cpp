// The analysis measurement loop driven as the machine drives it: frames at
// interrupt level and one-second steps of the virtual clock on a second
// thread, keys in the queue; the cells read back once the loop has gone round.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "accounting/node_table.h"
#include "analysis/analysis_measurement.h"
#include "analysis/analysis_result.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"
#include "tests/analysis/screen_reading.h"
#include "tests/files/scratch_dir.h"

namespace {

constexpr uint8_t kF1 = 0x3B, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40;

// Waits until the foreground has polled the keyboard `n` more times.
void WaitPolls(uint64_t n) {
  const uint64_t until = KeyPollCount() + n;
  while (KeyPollCount() < until) std::this_thread::yield();
}

struct TestFrame {
  std::vector<uint8_t> bytes;  // at least 64, as in the receive buffer
  uint16_t length;
};

TestFrame Frame(uint8_t station, uint16_t type, uint16_t length) {
  std::vector<uint8_t> f(length < 64 ? 64 : length, 0);
  std::memset(f.data(), 0xff, 6);
  const uint8_t src[6] = {0x02, 0, 0, 0, 0, station};
  std::memcpy(f.data() + 6, src, 6);
  f[12] = uint8_t(type >> 8);
  f[13] = uint8_t(type);
  f[14] = 0x45;
  f[26] = 10;  // IP source 10.0.0.station
  f[29] = station;
  return TestFrame{f, length};
}

// Frames arrive at interrupt level, as the packet driver delivers them.
void Deliver(const TestFrame& frame, int times = 1) {
  for (int i = 0; i < times; ++i) {
    EnterInterruptLevel();
    AccountFrame(frame.bytes.data(), frame.length);
    LeaveInterruptLevel();
  }
}

// One second of the time base; returns once the loop has worked its step.
void Second() {
  AdvanceVirtualClock(1000000000ull);
  WaitPolls(2);
}

void Key(uint8_t scan) {
  PushFunctionKey(scan);
  WaitPolls(6);
}

class AnalysisMeasurement : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    ResetClockModel();
    UseVirtualClockDrive();
    ASSERT_EQ(StartGraphics(), 0);
    ASSERT_EQ(AllocCaptureBuffer(), 0);
    ZoomLevel = 1;
  }
  void TearDown() override {
    FreeCaptureBuffer();
    CloseGraphics();
    ResetKeyboard();
    ZoomLevel = 1;
  }
  // Runs the measurement in the foreground while `script` drives it.
  template <typename Script>
  void Run(Script script) {
    std::thread driver([&] {
      WaitPolls(2);
      script();
      PushFunctionKey(kF1);
    });
    RunAnalysisMeasurement();
    driver.join();
  }
  ScratchDir dir;
};

TEST_F(AnalysisMeasurement, FiguresTablesAndCaptureStates) {
  std::string start, silent, first_total;
  std::string states[10];
  std::string ip_row, arp_row, small_row, peak_after, nodes;
  int zoom_after_f5 = -1, zoom_after_f6 = -1;
  Run([&] {
    start = ConsoleText(70, 4, 8) + "|" + ConsoleText(70, 7, 8);
    Second();  // a silent second
    silent = ConsoleText(68, 10, 10) + "|" + ConsoleText(68, 11, 10) + "|" +
             ConsoleText(68, 15, 10) + "|" + ConsoleText(68, 17, 10) + "|" +
             ConsoleText(68, 21, 8) + "|" + ConsoleText(70, 5, 9) + "|" + ConsoleText(44, 6, 12);
    Key(kF3);  // capture until full
    states[0] = ConsoleText(70, 7, 8);
    Deliver(Frame(1, 0x0800, 60));
    Deliver(Frame(2, 0x0806, 60));
    Deliver(Frame(1, 0x0800, 100));
    Second();
    states[1] = ConsoleText(70, 7, 8);
    ip_row = ConsoleText(44, 6, 12);
    arp_row = ConsoleText(44, 7, 12);
    small_row = ConsoleText(45, 16, 12);
    peak_after = ConsoleText(68, 11, 10);
    nodes = ConsoleText(68, 21, 8);
    Key(kF4);  // ignored while capturing until full
    Key(kF3);  // stop
    states[2] = ConsoleText(70, 7, 8);
    Second();  // nothing more is written while off
    states[3] = ConsoleText(70, 7, 8);
    Key(kF3);  // a new capture until full
    Deliver(Frame(3, 0x0800, 60), 1001);
    Second();
    states[4] = ConsoleText(70, 7, 8);
    Second();  // off again by itself: the text stays
    states[5] = ConsoleText(70, 7, 8);
    Key(kF4);  // ring
    states[6] = ConsoleText(70, 7, 8);
    Deliver(Frame(4, 0x0800, 60), 7);
    Second();
    states[7] = ConsoleText(70, 7, 8);
    Deliver(Frame(4, 0x0800, 60), 1000);
    Key(kF3);  // ignored in a ring
    Second();
    states[8] = ConsoleText(70, 7, 8);
    Key(kF5);
    Key(kF5);
    zoom_after_f5 = ZoomLevel;
    Key(kF6);
    zoom_after_f6 = ZoomLevel;
    first_total = ConsoleText(68, 12, 10);
  });
  EXPECT_EQ(start.substr(2, 1) + start.substr(5, 1), "::");
  EXPECT_EQ(start.substr(8), "|   OFF__");
  EXPECT_EQ(silent, "        0 |__________|      0.0 |        0k|       0| 0: 0:00 |____________");
  EXPECT_EQ(states[0], "        ");
  EXPECT_EQ(states[1], "      3 ");
  EXPECT_EQ(ip_row, "      2   66");
  EXPECT_EQ(arp_row, "      1   33");
  EXPECT_EQ(small_row, "      2   66");
  EXPECT_EQ(peak_after, "        3 ");
  EXPECT_EQ(nodes, "       2");
  EXPECT_EQ(states[2], "   3Stop");
  EXPECT_EQ(states[3], "   3Stop");
  EXPECT_EQ(states[4], "1000Full");
  EXPECT_EQ(states[5], "1000Full");
  EXPECT_EQ(states[6], "        ");
  EXPECT_EQ(states[7], "      7 ");
  EXPECT_EQ(states[8], " L    7 ");
  EXPECT_EQ(zoom_after_f5, 0);
  EXPECT_EQ(zoom_after_f6, 1);
  EXPECT_EQ(first_total, "     2011 ");
  EXPECT_EQ(CapturedCount(), 1000);  // the ring, stopped at the end
  EXPECT_EQ(GetCaptureMode(), kCaptureOff);
}

TEST_F(AnalysisMeasurement, ResultPeaksGraphAndNames) {
  WriteBytes("HOSTS", "10.0.0.1 first\n10.0.0.2 second\n");
  WriteBytes("NODE.INI", "02:00:00:00:00:02 ---- from-node-ini\n");
  GetAnalysisResult().elapsed_seconds = 99;
  int graph_bar = 0, mark = 0;
  Run([&] {
    Deliver(Frame(1, 0x0800, 1514), 812);  // 99.9 %
    Second();
    graph_bar = CountColour(30, 70, 230, 71, 9);
    mark = CountColour(30, 72, 230, 73, 12);
    Deliver(Frame(2, 0x0800, 60), 70000);
    Second();
    Second();
    Deliver(Frame(2, 0x0800, 60), 2);  // the incomplete last second
  });
  const AnalysisResult& r = GetAnalysisResult();
  EXPECT_EQ(r.elapsed_seconds, 3u);
  EXPECT_EQ(r.total_frames, 812u + 70000u + 2u);
  EXPECT_EQ(r.peak_frames, 70000u);
  EXPECT_EQ(r.peak_utilisation, (70000u * 12 + 70000u * 60) / 1240);
  EXPECT_EQ(graph_bar, 2 * 201);
  EXPECT_EQ(mark, 2 * 201);
  EXPECT_EQ(ConsoleText(68, 16, 10), "    406.4 ");
  ASSERT_EQ(GetNodeCount(), 2);
  EXPECT_STREQ(GetNodeTable()[0].name, "first");
  EXPECT_STREQ(GetNodeTable()[1].name, "from-node-ini");
}

}  // namespace
