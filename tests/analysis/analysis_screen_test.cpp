// The analysis screen read back from the framebuffer and the console grid.
#include "analysis/analysis_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"
#include "tests/analysis/screen_reading.h"
#include "tests/support/screen_check.h"

namespace {

class AnalysisScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ASSERT_EQ(StartGraphics(), 0);
    ZoomLevel = 1;
  }
  void TearDown() override {
    CloseGraphics();
    ZoomLevel = 1;
  }
};

TEST_F(AnalysisScreen, PanelsTitlesAndLabels) {
  FillRect(0, 0, 639, 479, 1);
  DrawAnalysisScreen(1);
  // Graph panel: title bar 47-67 in colour 6, interior black, band below.
  EXPECT_EQ(PixelAt(100, 50), 6);
  EXPECT_EQ(PixelAt(30, 70), 0);
  EXPECT_EQ(PixelAt(230, 431), 0);
  EXPECT_EQ(PixelAt(231, 300), 4);
  EXPECT_EQ(PixelAt(100, 442), 4);
  EXPECT_EQ(PixelAt(100, 443), 6);
  // Mode panel (cells 62,4-78,7): interior 487,56-625,134, title bar in
  // colour 2 above it; the others in colour 6.
  EXPECT_EQ(PixelAt(600, 40), 2);
  EXPECT_EQ(PixelAt(486, 100), 4);
  EXPECT_EQ(PixelAt(487, 100), 0);
  EXPECT_EQ(PixelAt(625, 134), 0);
  EXPECT_EQ(PixelAt(600, 19 * 10 - 20 - 10), 6);   // frames panel title
  EXPECT_EQ(PixelAt(8 * 35 - 9, 19 * 5 - 20), 0);  // protocol panel interior corner
  EXPECT_EQ(PixelAt(8 * 57 + 1, 19 * 21 + 1), 0);  // size panel interior corner

  // Labels in colour 15 at their cells; table headers in colour 3.
  EXPECT_EQ(CellText(62, 4, 8), "開始時 |");
  EXPECT_EQ(CellText(62, 5, 8), " 経過  |");
  EXPECT_EQ(CellText(62, 6, 8), "CPU空き|");
  EXPECT_EQ(CellText(62, 7, 8), "ｷｬﾌﾟﾁｬ |");
  EXPECT_EQ(CellText(62, 10, 6), "毎秒 |");
  EXPECT_EQ(CellText(62, 12, 6), "合計 |");
  EXPECT_EQ(CellText(62, 17, 6), "Bytes|");
  EXPECT_EQ(CellText(62, 21, 6), "送信 |");
  EXPECT_EQ(CellText(35, 5, 23), "ﾌﾟﾛﾄｺﾙ  ﾌﾚｰﾑ数  割合[%]");
  EXPECT_EQ(CellText(35, 9, 8), "AppleTk|");
  EXPECT_EQ(CellText(35, 11, 8), "IEEE   |");
  EXPECT_EQ(CellText(35, 15, 22), "  ｻｲｽﾞ    ﾌﾚｰﾑ数   [%]");
  EXPECT_EQ(CellText(35, 16, 8), "     64|");
  EXPECT_EQ(CellText(35, 21, 8), "\x81\x60 1514|");
  // Label pixels: colour 15 in the label cell, colour 3 in the header.
  EXPECT_GT(CountColour(8 * 61, 19 * 3 + 1, 8 * 69 - 1, 19 * 4 - 1, 15), 20);
  EXPECT_GT(CountColour(8 * 34, 19 * 4 + 1, 8 * 56 - 1, 19 * 5 - 1, 3), 50);
  EXPECT_EQ(CountColour(8 * 34, 19 * 4 + 1, 8 * 56 - 1, 19 * 5 - 1, 15), 0);
  // Values are empty.
  EXPECT_EQ(ConsoleText(70, 4, 8), "________");
  EXPECT_EQ(ConsoleText(44, 6, 12), "____________");
}

TEST_F(AnalysisScreen, ScaleLabelsFollowTheZoomLevel) {
  DrawAnalysisScreen(1);
  // The "0" at x = 30 and the labels in colour 0 in the band under the graph.
  EXPECT_GT(CountColour(30, 431, 40, 442, 0), 0);
  ZoomLevel = 0;
  DrawAnalysisScreen(5);
  const int level0_end = CountColour(212, 431, 236, 442, 0);
  std::vector<uint8_t> level0(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  ZoomLevel = 4;
  DrawAnalysisScreen(5);
  std::vector<uint8_t> level4(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  EXPECT_NE(level0, level4);
  EXPECT_GT(level0_end, 0);
  // Level 5 shows the labels of level 4, and a redraw at the same level
  // changes nothing.
  ZoomLevel = 5;
  DrawAnalysisScreen(5);
  std::vector<uint8_t> level5(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  EXPECT_EQ(level4, level5);
  // Only the band right of x = 120 is repainted: the "0" stays.
  for (int x = 30; x < 118; ++x)
    for (int y = 432; y <= 441; ++y)
      ASSERT_EQ(level0[y * kScreenWidth + x], level5[y * kScreenWidth + x]);
}

TEST_F(AnalysisScreen, EraseLeavesOnlyTheBackground) {
  FillRect(0, 0, 639, 479, 1);
  DrawAnalysisScreen(1);
  ShowShareTables((const uint32_t[8]){1, 0, 2, 0, 0, 0, 0, 0}, (const uint32_t[7]){3}, 3);
  DrawAnalysisScreen(0);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 1), 640 * 480);
  EXPECT_EQ(CellText(35, 5, 23), std::string(23, '_'));
  EXPECT_EQ(ConsoleText(44, 6, 12), std::string(12, '_'));
}

TEST_F(AnalysisScreen, ValueCellsAndFormats) {
  DrawAnalysisScreen(1);
  ShowStartTime(9, 5, 7);
  EXPECT_EQ(ConsoleText(70, 4, 9), "09:05:07_");
  ShowElapsedTime(0);
  EXPECT_EQ(ConsoleText(70, 5, 9), " 0: 0:00 ");
  ShowElapsedTime(3600);
  EXPECT_EQ(ConsoleText(70, 5, 9), " 1: 0:00 ");
  ShowElapsedTime(70000);
  EXPECT_EQ(ConsoleText(70, 5, 9), "19:26:40 ");
  ShowIdlePasses(1234567);
  EXPECT_EQ(ConsoleText(70, 6, 8), "1234567 ");
  ShowSecondFrames(812);
  EXPECT_EQ(ConsoleText(68, 10, 10), "      812 ");
  ShowPeakFrames(4000000000u);  // counters are unsigned
  EXPECT_EQ(ConsoleText(68, 11, 11), "4000000000 ");
  ShowSecondUtilisation(999);
  EXPECT_EQ(ConsoleText(68, 15, 10), "     99.9 ");
  ShowPeakUtilisation(5);
  EXPECT_EQ(ConsoleText(68, 16, 10), "      0.5 ");
  ShowSecondKilobytes(1023);
  EXPECT_EQ(ConsoleText(68, 17, 10), "        0k");
  ShowSecondKilobytes(1229312);
  EXPECT_EQ(ConsoleText(68, 17, 10), "     1200k");
  ShowNodeCount(512);
  EXPECT_EQ(ConsoleText(68, 21, 8), "     512");
}

TEST_F(AnalysisScreen, CaptureStatusTexts) {
  DrawAnalysisScreen(1);
  ShowCaptureOff();
  EXPECT_EQ(ConsoleText(70, 7, 8), "   OFF__");
  ClearCaptureStatus();
  ShowCaptureCount(7);
  EXPECT_EQ(ConsoleText(70, 7, 8), "      7 ");
  ShowCaptureFull(1000);
  EXPECT_EQ(ConsoleText(70, 7, 8), "1000Full");
  ShowCaptureStopped(12);
  EXPECT_EQ(ConsoleText(70, 7, 8), "  12Stop");
  ShowRingWrapped(5);
  EXPECT_EQ(ConsoleText(70, 7, 8), " L    5p");  // covers 71-76 only
}

TEST_F(AnalysisScreen, ShareTablesTruncate) {
  DrawAnalysisScreen(1);
  const uint32_t protocol[8] = {1, 9, 1, 0, 0, 0, 0, 1};  // IEEE, SNAP, IP, Other
  const uint32_t size[7] = {2, 0, 0, 0, 0, 0, 1};
  const uint32_t none[8] = {};
  ShowShareTables(none, none, 0);  // no frame yet: the tables stay empty
  EXPECT_EQ(ConsoleText(44, 6, 12), std::string(12, '_'));
  ShowShareTables(protocol, size, 3);
  EXPECT_EQ(ConsoleText(44, 6, 12), "      1   33");         // IP
  EXPECT_EQ(ConsoleText(44, 7, 12), "      0    0");         // ARP
  EXPECT_EQ(ConsoleText(44, 11, 12), "      1   33");        // IEEE802.3
  EXPECT_EQ(ConsoleText(44, 12, 12), "      1   33");        // Other
  EXPECT_EQ(ConsoleText(45, 16, 12), "      2   66");        // up to 64
  EXPECT_EQ(ConsoleText(45, 21, 12), "      0    0");        // up to 1514
  EXPECT_EQ(ConsoleText(35, 22, 30), std::string(30, '_'));  // no row for > 1514
  // Products beyond 32 bits.
  const uint32_t big[8] = {0, 0, 4000000000u};
  ShowShareTables(big, size, 4000000000u);
  EXPECT_EQ(ConsoleText(44, 6, 15), "4000000000  100");
}

TEST_F(AnalysisScreen, GraphBarLengthByZoom) {
  struct Case {
    uint32_t u;
    int zoom;
    uint32_t length;
  } cases[] = {
      {0, 0, 0},     {37, 0, 74},           {100, 0, 200}, {101, 0, 200},  {0xFFFFFFFFu, 0, 200},
      {37, 1, 37},   {200, 1, 200},         {201, 1, 200}, {37, 2, 18},    {400, 2, 200},
      {37, 3, 9},    {800, 3, 200},         {37, 4, 7},    {1000, 4, 200}, {1000, 5, 200},
      {999, 5, 199}, {0xFFFFFFFFu, 3, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GraphBarLength(c.u, c.zoom), c.length) << c.u << " at " << c.zoom;
  }
}

TEST_F(AnalysisScreen, GraphLinesScrollAndWrap) {
  DrawAnalysisScreen(1);
  int y = kGraphFirstLine;
  DrawGraphLine(y, 0);  // a one-pixel mark
  EXPECT_EQ(y, 72);
  EXPECT_EQ(PixelAt(30, 70), 9);
  EXPECT_EQ(PixelAt(30, 71), 9);
  EXPECT_EQ(PixelAt(31, 70), 0);
  EXPECT_EQ(PixelAt(230, 72), 12);  // the place of the next line
  EXPECT_EQ(PixelAt(230, 73), 12);
  EXPECT_EQ(PixelAt(30, 74), 0);
  DrawGraphLine(y, 1000);  // beyond full scale: exactly 200 pixels
  EXPECT_EQ(CountColour(30, 72, 230, 73, 9), 2 * 201);
  EXPECT_EQ(PixelAt(231, 72), 4);
  for (int i = 2; i < 181; ++i) DrawGraphLine(y, 50);
  EXPECT_EQ(y, 70);  // 181 lines, then the top again
  EXPECT_EQ(CountColour(30, 430, 230, 431, 9), 2 * 51);
  EXPECT_EQ(PixelAt(100, 432), 4);  // the last line leaves the band alone
  DrawGraphLine(y, 20);
  EXPECT_EQ(CountColour(30, 70, 230, 71, 9), 2 * 21);
  EXPECT_EQ(PixelAt(200, 70), 0);  // the old line is gone
  EXPECT_EQ(PixelAt(200, 72), 12);
  EXPECT_EQ(PixelAt(50, 74), 9);  // older lines keep their bars
}

// The lines of a run of empty seconds drawn at once are the pixels of as many
// single steps, from every kind of starting line (the top, the bottom, the
// last two, the middle), over runs shorter than a round of the graph's 181
// lines, of one, two rounds and more, at several zoom levels; each over a
// graph full of older bars, so that a line left undrawn shows.
TEST_F(AnalysisScreen, EmptyLinesAtOnceAreThoseOfSingleSteps) {
  const int starts[] = {0, 1, 90, 179, 180};
  const uint32_t counts[] = {1, 2, 3, 179, 180, 181, 182, 361, 362, 363, 5000};
  for (int zoom : {0, 1, 3, 5}) {
    for (int start : starts) {
      for (uint32_t count : counts) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", line " << start << ", " << count);
        auto prepare = [&] {
          ZoomLevel = 1;
          DrawAnalysisScreen(1);
          int y = kGraphFirstLine;
          for (int i = 0; i < 181 + start; ++i) DrawGraphLine(y, 13 + i * 7 % 120);
          ZoomLevel = zoom;
          return y;
        };
        int y = prepare();
        ASSERT_EQ(y, kGraphFirstLine + 2 * start);
        for (uint32_t i = 0; i < count; ++i) DrawGraphLine(y, 0);
        ScreenState single = TakeScreen(y);
        y = prepare();
        DrawEmptyGraphLines(y, count);
        EXPECT_TRUE(SameScreen(single, TakeScreen(y)));
      }
    }
  }
}

}  // namespace

// A figure that did not change is not written again, but one whose panels
// were drawn again is: the cells the panels cleared show it once more.
TEST_F(AnalysisScreen, UnchangedFiguresStandUntilThePanelsAreDrawnAgain) {
  DrawAnalysisScreen(1);
  const uint32_t protocol[8] = {0, 0, 3, 1, 0, 0, 0, 0}, size[7] = {4, 0, 0, 0, 0, 0, 0};
  auto show = [&] {
    ShowTotalFrames(4);
    ShowSecondUtilisation(12);
    ShowNodeCount(2);
    ShowShareTables(protocol, size, 4);
  };
  show();
  const std::string total = CellText(68, 12, 10), share = CellText(44, 6, 12);
  EXPECT_EQ(total, "        4 ");
  // Something else in the cells, as a panel that was erased leaves them.
  ConsoleGotoXY(68, 12);
  ConsolePuts("xxxxxxxxxx");
  ConsoleGotoXY(44, 6);
  ConsolePuts("xxxxxxxxxxxx");
  show();  // the same figures: nothing written
  EXPECT_EQ(CellText(68, 12, 10), "xxxxxxxxxx");
  DrawAnalysisScreen(0);
  DrawAnalysisScreen(1);
  show();
  EXPECT_EQ(CellText(68, 12, 10), total);
  EXPECT_EQ(CellText(44, 6, 12), share);
  ShowTotalFrames(5);  // a new figure is written at once
  EXPECT_EQ(CellText(68, 12, 10), "        5 ");
}
