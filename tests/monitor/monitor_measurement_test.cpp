// The monitor measurement against the test driver and the virtual clock: the
// start and end sequences, the per-second step with its cells, peaks and
// series, failing reads, a silent wire, a backlog of seconds and the keys.
#include "monitor/monitor_measurement.h"

#include <gtest/gtest.h>

#include <string>

#include "accounting/monitor_series.h"
#include "accounting/time_base.h"
#include "monitor/monitor_screen.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/test_driver.h"
#include "platform/pc/clock_model.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"

namespace {

// Compared with the AH register of the calls the test driver recorded, and used to make one
// function fail.
constexpr uint8_t kGetStatistics = 24;
constexpr uint8_t kSetRcvMode = 20;

// Cumulative driver counters.
struct Counters {
  // Tests pass running totals, not amounts per second. The step works on differences, so 1000
  // packets followed by 1150 show as 150 frames.
  uint32_t packets, bytes, errors;
};

// Each test gets a fresh `run`, while surface, console, keyboard, clock, driver and series are
// global and therefore reset here. Time moves when a test advances the virtual clock, and a step
// happens when a later pass sees the elapsed second.
class MonitorMeasurementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    ASSERT_EQ(StartGraphics(), 0);
    SetPalette();
    FillRect(0, 0, 639, 479, 1);
    ResetClockModel();
    UseVirtualClockDrive();
    ResetDriverRecords();
    // The driver has to be in place before FindPacketDriver searches for one, as the search must
    // return 0.
    InstallTestDriver(0x60);
    ASSERT_EQ(FindPacketDriver(), 0);
    ASSERT_EQ(AllocMonitorSeries(), 0);
    ClearMonitorSeries();
    ZoomLevel = 1;
    // 21 May 2024, 09:05:07 local time.
    std::tm start{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 mean May 2024. The start test
    // expects the series to hold 2024 and 5.
    start.tm_year = 124;
    start.tm_mon = 4;
    start.tm_mday = 21;
    start.tm_hour = 9;
    start.tm_min = 5;
    start.tm_sec = 7;
    // With -1, mktime itself decides whether daylight saving applies, which keeps 09:05:07 the
    // local time in whatever zone the test runs.
    start.tm_isdst = -1;
    SetWallClockExact(int64_t(std::mktime(&start)) * 1000000);
  }
  void TearDown() override {
    // The start test ends its measurement itself; the other tests leave the time base running, and
    // it is stopped before the series is freed.
    if (TimeBaseRunning()) StopTimeBase();
    FreeMonitorSeries();
    RemoveTestDriver();
    ResetDriverRecords();
    CloseGraphics();
  }

  static void SetCounters(const Counters& c) {
    // Places 0, 2 and 4 carry the counters under test; the other four stay zero.
    const uint32_t block[7] = {c.packets, 0, c.bytes, 0, c.errors, 0, 0};
    SetTestDriverStatistics(block);
  }
  // One second of virtual time, and the pass that works its step.
  void Second(const Counters& c) {
    // The counters must be set before the pass, which reads them while working its step. A failed
    // ASSERT leaves just this helper, and the calling test runs on.
    SetCounters(c);
    const uint32_t before = run.elapsed_seconds;
    AdvanceVirtualClock(1000000000ull);
    ASSERT_TRUE(RunMonitorPass(run));
    ASSERT_EQ(run.elapsed_seconds, before + 1) << "no step in this pass";
  }
  static int CountCalls(uint8_t function) {
    int n = 0;
    for (const TestDriverCall& call : TestDriverCalls()) n += call.in.ah == function;
    return n;
  }

  MonitorRun run;
};

// The characters of `length` cells from a column of a row; blank for an
// empty cell.
std::string Cells(int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length; c++) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    // A cell of another kind, such as half of a double-byte character, becomes '?', so the text
    // has exactly `length` characters and stray output shows up in the comparison.
    text += cell.kind == kCellSingle ? char(cell.lead) : cell.kind == kCellEmpty ? ' ' : '?';
  }
  return text;
}

TEST_F(MonitorMeasurementTest, StartRegistersTheNullReceiverAndTakesABaseline) {
  SetCounters({1000, 64000, 5});
  ClearTestDriverCalls();
  StartMonitorMeasurement(run);
  std::vector<uint8_t> functions;
  for (const TestDriverCall& call : TestDriverCalls()) functions.push_back(call.in.ah);
  // The order matters: the statistics baseline (24) is read before the receive mode is set (20).
  EXPECT_EQ(functions, (std::vector<uint8_t>{3, 2, 24, 20}));
  EXPECT_EQ(TestDriverCalls()[1].in.far_code, &NullReceiver);
  EXPECT_EQ(TestDriverCalls()[3].in.cx, 6);
  EXPECT_EQ(TestDriverReceiveMode(), 6);
  EXPECT_EQ(GetStatisticsBaseline()->packets_in, 1000u);
  EXPECT_TRUE(TimeBaseRunning());
  // At two ticks per second, the half second advanced below is one tick, and its pass counts as
  // idle.
  EXPECT_EQ(SelectedTicksPerSecond(), 2);
  EXPECT_EQ(Cells(70, 4, 8), "09:05:07");
  const MonitorSeries& series = GetMonitorSeries();
  EXPECT_EQ(series.start_hour, 9);
  EXPECT_EQ(series.start_minute, 5);
  EXPECT_EQ(series.start_month, 5);
  EXPECT_EQ(series.start_day, 21);
  EXPECT_EQ(series.start_year, 2024);
  // Half a second is not a second yet.
  AdvanceVirtualClock(500000000ull);
  ASSERT_TRUE(RunMonitorPass(run));
  EXPECT_EQ(run.elapsed_seconds, 0u);
  EXPECT_EQ(run.idle_passes, 1u);

  ClearTestDriverCalls();
  EndMonitorMeasurement();
  ASSERT_EQ(TestDriverCalls().size(), 1u);
  EXPECT_EQ(TestDriverCalls()[0].in.ah, kSetRcvMode);
  EXPECT_EQ(TestDriverCalls()[0].in.cx, 0);
  EXPECT_FALSE(TimeBaseRunning());
}

TEST_F(MonitorMeasurementTest, StepsShowFiguresPeaksAndTotalsInTheirCells) {
  SetCounters({1000, 500000, 7});
  StartMonitorMeasurement(run);
  for (int i = 0; i < 5; i++) ASSERT_TRUE(RunMonitorPass(run));
  // 150 frames of 1000 bytes and 3 errors.
  Second({1150, 650000, 10});
  EXPECT_EQ(Cells(68, 10, 11), "      150  ");
  EXPECT_EQ(Cells(68, 11, 11), "      150  ");
  EXPECT_EQ(Cells(68, 12, 11), "      150  ");
  EXPECT_EQ(Cells(68, 15, 11), "     12.2  ");  // (150 * 12 + 150000) / 1240
  EXPECT_EQ(Cells(68, 16, 11), "     12.2  ");
  // Bytes are shown in units of 1024, rounded down: 150000 / 1024 = 146.
  EXPECT_EQ(Cells(68, 17, 11), "      146k ");
  EXPECT_EQ(Cells(68, 20, 11), "        3  ");
  EXPECT_EQ(Cells(68, 21, 11), "        3  ");
  EXPECT_EQ(Cells(68, 22, 11), "        3  ");
  // The cell shows the count from before the step, so the first second reads 0:00 although
  // elapsed_seconds is already 1.
  EXPECT_EQ(Cells(70, 5, 9), " 0: 0:00 ");
  // The five passes made before the clock moved. Second() makes a single pass, so later steps show
  // 0.
  EXPECT_EQ(Cells(70, 6, 9), "      5  ");
  // Colour 12 errors bar of 6 pixels over a 150-pixel frames bar.
  EXPECT_EQ(PixelAt(36, 70), 12);
  EXPECT_EQ(PixelAt(37, 70), 10);
  EXPECT_EQ(PixelAt(180, 71), 10);
  EXPECT_EQ(PixelAt(181, 71), 0);
  EXPECT_EQ(PixelAt(245 + 122, 70), 9);
  EXPECT_EQ(PixelAt(245 + 123, 70), 0);
  EXPECT_EQ(PixelAt(100, 72), 12);

  // An equal second and a smaller one leave the peak cells as they were:
  // mark them to see that they are not written again.
  for (int row : {11, 16, 21}) {
    // Column 68 is a leading blank of the figure, so rewriting the cell would replace the mark
    // with a space.
    ConsoleGotoXY(68, row);
    ConsolePuts("x");
  }
  Second({1300, 800000, 13});
  Second({1400, 810000, 14});
  for (int row : {11, 16, 21}) EXPECT_EQ(Cells(68, row, 1), "x") << row;
  EXPECT_EQ(Cells(68, 10, 10), "      100 ");
  // Totals count from the start: 1400 - 1000 = 400, though the last second brought 100.
  EXPECT_EQ(Cells(68, 12, 10), "      400 ");
  EXPECT_EQ(Cells(68, 15, 10), "      0.9 ");  // (1200 + 10000) / 1240
  EXPECT_EQ(Cells(68, 22, 10), "        7 ");
  EXPECT_EQ(Cells(70, 5, 9), " 0: 0:02 ");
  EXPECT_EQ(Cells(70, 6, 9), "      0  ");
  // A larger second raises them.
  Second({1700, 1200000, 20});
  EXPECT_EQ(Cells(68, 11, 10), "      300 ");
  EXPECT_EQ(Cells(68, 21, 10), "        6 ");

  const MonitorSeries& series = GetMonitorSeries();
  ASSERT_EQ(series.count, 4u);
  EXPECT_EQ(series.frames[0], 150);
  // Kept in tenths of a percent: 151800 / 1240 = 122, shown as 12.2.
  EXPECT_EQ(series.utilisation[0], 122);
  EXPECT_EQ(series.errors[0], 3);
  EXPECT_EQ(series.frames[2], 100);
  EXPECT_EQ(series.frames[3], 300);
  // The baseline moves to the latest reading with each step, so it no longer holds the 1000
  // packets of the start.
  EXPECT_EQ(GetStatisticsBaseline()->packets_in, 1700u);
}

TEST_F(MonitorMeasurementTest, FailingReadIsRetriedOnceThenTheSecondShowsNothing) {
  SetCounters({1000, 500000, 7});
  StartMonitorMeasurement(run);
  SetTestDriverResult(kGetStatistics, true, 0x0B);
  ClearTestDriverCalls();
  Second({1150, 650000, 10});
  EXPECT_EQ(CountCalls(kGetStatistics), 2);
  EXPECT_EQ(Cells(68, 10, 10), "        0 ");
  EXPECT_EQ(Cells(68, 11, 10), "          ");
  EXPECT_EQ(GetMonitorSeries().frames[0], 0);
  // Once the driver answers again, the frames since the baseline show up.
  SetTestDriverResult(kGetStatistics, false, 0);
  // The failed second left the baseline at 1000, so unchanged counters still give 1150 - 1000 =
  // 150.
  Second({1150, 650000, 10});
  EXPECT_EQ(Cells(68, 10, 10), "      150 ");
}

TEST_F(MonitorMeasurementTest, SilentWireShowsZerosEmptyPeaksAndOnePixelMarks) {
  SetCounters({42, 4200, 1});
  StartMonitorMeasurement(run);
  for (int i = 0; i < 3; i++) Second({42, 4200, 1});
  EXPECT_EQ(Cells(68, 10, 10), "        0 ");
  EXPECT_EQ(Cells(68, 15, 10), "      0.0 ");
  EXPECT_EQ(Cells(68, 17, 10), "        0k");
  EXPECT_EQ(Cells(68, 20, 10), "        0 ");
  // A peak is written when a second exceeds the previous one; zero never does, so the cells stay
  // blank.
  for (int row : {11, 16, 21}) EXPECT_EQ(Cells(68, row, 10), "          ") << row;
  for (int y : {70, 72, 74}) {
    EXPECT_EQ(PixelAt(30, y), 10);
    EXPECT_EQ(PixelAt(31, y), 0);
    EXPECT_EQ(PixelAt(245, y), 9);
    EXPECT_EQ(PixelAt(246, y), 0);
  }
  // Three lines of two rows each fill y = 70 to 75, which puts the mark for the next line at 76.
  EXPECT_EQ(PixelAt(30, 76), 12);
}

TEST_F(MonitorMeasurementTest, ElapsedTimeIsHoursMinutesAndSeconds) {
  StartMonitorMeasurement(run);
  struct Case {
    uint32_t elapsed;
    const char* text;
  };
  for (const Case& c :
       {Case{3599, " 0:59:59 "}, Case{3600, " 1: 0:00 "}, Case{36000 + 61, "10: 1:01 "}}) {
    // Jumps ahead without stepping through hours. As the step shows the count before raising it,
    // 36061 reads 10: 1:01.
    run.elapsed_seconds = c.elapsed;
    Second({0, 0, 0});
    EXPECT_EQ(Cells(70, 5, 9), c.text);
  }
}

TEST_F(MonitorMeasurementTest, SecondsThatPileUpAreWorkedOffOnePerPass) {
  StartMonitorMeasurement(run);
  for (int i = 0; i < 4; i++) ASSERT_TRUE(RunMonitorPass(run));
  AdvanceVirtualClock(3000000000ull);
  // The first step shows the four idle passes and restarts their count. The next two have none
  // before them, and the fourth pass finds no second left and is idle again.
  const char* idle[] = {"      4  ", "      0  ", "      0  "};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(RunMonitorPass(run));
    EXPECT_EQ(run.elapsed_seconds, uint32_t(i + 1));
    EXPECT_EQ(Cells(70, 6, 9), idle[i]) << i;
  }
  ASSERT_TRUE(RunMonitorPass(run));
  EXPECT_EQ(run.elapsed_seconds, 3u);
  EXPECT_EQ(run.idle_passes, 1u);
}

TEST_F(MonitorMeasurementTest, ZoomKeysStayWithinTheLevelsAndF1Stops) {
  StartMonitorMeasurement(run);
  struct Case {
    int zoom;
    uint8_t key;
    int after;
  };
  // 0x3F lowers the zoom and 0x40 raises it, stopping at 0 and 5; 'A' (0x41) changes nothing.
  for (const Case& c :
       {Case{0, 0x3F, 0}, Case{1, 0x3F, 0}, Case{4, 0x40, 5}, Case{5, 0x40, 5}, Case{2, 'A', 2}}) {
    ZoomLevel = c.zoom;
    PushFunctionKey(c.key);
    // A function key arrives as two bytes and a pass takes one, so the zoom changes in the second
    // pass.
    ASSERT_TRUE(RunMonitorPass(run));  // the leading zero byte
    EXPECT_EQ(ZoomLevel, c.zoom);
    ASSERT_TRUE(RunMonitorPass(run));
    EXPECT_EQ(ZoomLevel, c.after) << c.zoom << " key " << int(c.key);
  }
  // A plain ';' is F1's code and stops as F1 does.
  PushKeyByte(';');
  EXPECT_FALSE(RunMonitorPass(run));
}

}  // namespace
