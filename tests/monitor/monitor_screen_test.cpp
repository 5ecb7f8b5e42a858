// The monitor screen read back from the framebuffer: panels, labels, scale
// labels at each zoom level, graph lines, the wrap and the erase.
#include "monitor/monitor_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/net/link_speed.h"
#include "platform/services/host_services.h"
#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"
#include "tests/support/screen_check.h"

namespace {

class MonitorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ASSERT_EQ(StartGraphics(), 0);
    SetPalette();
    FillRect(0, 0, 639, 479, 1);
    ZoomLevel = 1;
  }
  void TearDown() override { CloseGraphics(); }
};

// Pixels of a rectangle, row by row.
std::vector<uint8_t> Region(int left, int top, int right, int bottom) {
  std::vector<uint8_t> pixels;
  for (int y = top; y <= bottom; y++) {
    for (int x = left; x <= right; x++) pixels.push_back(PixelAt(x, y));
  }
  return pixels;
}

int CountColour(int left, int top, int right, int bottom, int colour) {
  int n = 0;
  for (int y = top; y <= bottom; y++) {
    for (int x = left; x <= right; x++) n += PixelAt(x, y) == colour;
  }
  return n;
}

// What a text looks like on a background: drawn alone on a scratch screen.
std::vector<uint8_t> Reference(int left, int top, int right, int bottom, int background, int x,
                               int y, const char* text, int colour, GraphFont font) {
  std::vector<uint8_t> saved(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  FillRect(left, top, right, bottom, background);
  DrawText(x, y, text, colour, font);
  std::vector<uint8_t> pixels = Region(left, top, right, bottom);
  for (int yy = 0; yy < kScreenHeight; yy++) {
    for (int xx = 0; xx < kScreenWidth; xx++) {
      if (PixelAt(xx, yy) != saved[yy * kScreenWidth + xx]) {
        FillRect(xx, yy, xx, yy, saved[yy * kScreenWidth + xx]);
      }
    }
  }
  return pixels;
}

struct ZoomLabels {
  int zoom;
  const char* frames_middle;
  const char* frames_end;
  const char* utilisation_middle;
  const char* utilisation_end;
};
const ZoomLabels kZoomLabels[] = {
    {0, "  50", " 100", "  5", " 10"}, {1, " 100", " 200", " 10", " 20"},
    {2, " 200", " 400", " 20", " 40"}, {3, " 400", " 800", " 40", " 80"},
    {4, " 800", "1600", " 50", "100"}, {5, "1600", "3200", " 50", "100"},
};

// The band under a graph holds "0" at its left and the two labels of the
// zoom level, in colour 0 on colour 4.
void ExpectBandLabels(int left, int middle_x, int end_x, int right, const char* middle,
                      const char* end) {
  const int top = 432, bottom = 441;
  EXPECT_EQ(Region(left, top, middle_x - 1, bottom),
            Reference(left, top, middle_x - 1, bottom, 4, left, 431, "0", 0, kSmallFont))
      << "zero label at " << left;
  EXPECT_EQ(Region(middle_x, top, end_x - 1, bottom),
            Reference(middle_x, top, end_x - 1, bottom, 4, middle_x, 431, middle, 0, kSmallFont))
      << "middle label '" << middle << "'";
  EXPECT_EQ(Region(end_x, top, right, bottom),
            Reference(end_x, top, right, bottom, 4, end_x, 431, end, 0, kSmallFont))
      << "end label '" << end << "'";
}

TEST_F(MonitorScreenTest, GraphPanelsHaveFootedFramesAndScaleLabelsForEachZoom) {
  for (const ZoomLabels& z : kZoomLabels) {
    SCOPED_TRACE(z.zoom);
    ZoomLevel = z.zoom;
    DrawMonitorScreen(1);
    // Interiors black, the band below them, dark line at 443, light edge at 44.
    EXPECT_EQ(CountColour(30, 70, 230, 431, 0), 201 * 362);
    EXPECT_EQ(CountColour(245, 70, 445, 431, 0), 201 * 362);
    EXPECT_EQ(CountColour(27, 443, 233, 443, 6), 207);
    EXPECT_EQ(CountColour(27, 44, 233, 44, 5), 207);
    EXPECT_EQ(CountColour(242, 44, 448, 44, 5), 207);
    EXPECT_EQ(PixelAt(230, 442), 4);
    EXPECT_EQ(PixelAt(445, 442), 4);
    // Title bars in colour 6 with white titles.
    EXPECT_GT(CountColour(30, 47, 230, 67, 15), 0);
    EXPECT_EQ(CountColour(30, 47, 230, 67, 6) + CountColour(30, 47, 230, 67, 15), 201 * 21);
    ExpectBandLabels(30, 112, 206, 230, z.frames_middle, z.frames_end);
    ExpectBandLabels(245, 333, 427, 445, z.utilisation_middle, z.utilisation_end);
  }
}

TEST_F(MonitorScreenTest, CellPanelsCarryTheirTitlesAndLabels) {
  DrawMonitorScreen(1);
  struct Label {
    int row;
    const char* text;
  };
  const Label labels[] = {{4, "開始時 |"}, {5, " 経過  |"}, {6, "CPU空き|"}, {10, "毎秒 |"},
                          {11, "最大 |"},  {12, "合計 |"},  {15, "毎秒 |"},  {16, "最大 |"},
                          {17, "Bytes|"},  {20, "毎秒 |"},  {21, "最大 |"},  {22, "合計 |"}};
  for (const Label& label : labels) {
    SCOPED_TRACE(label.row);
    const int y = 19 * (label.row - 1) + 1;
    EXPECT_EQ(Region(488, y - 1, 623, y + 16),
              Reference(488, y - 1, 623, y + 16, 0, 488, y, label.text, 15, kScreenFont));
  }
  // Title bars: the mode panel in colour 2, the others in colour 6.
  struct Title {
    int row;
    int colour;
  };
  for (const Title& t : {Title{4, 2}, Title{10, 6}, Title{15, 6}, Title{20, 6}}) {
    const int y1 = 19 * t.row - 20;
    EXPECT_EQ(PixelAt(487, y1 - 23), t.colour) << t.row;
    EXPECT_EQ(PixelAt(625, y1 - 4), t.colour) << t.row;
    EXPECT_EQ(PixelAt(484, y1 - 26), 5) << t.row;
    EXPECT_EQ(PixelAt(628, 19 * (t.row + 2) + 4), 6) << t.row;
  }
}

TEST_F(MonitorScreenTest, DrawingTheScreenEmptiesTheValueCells) {
  ConsoleGotoXY(68, 10);
  ConsolePuts("      1234 ");
  ConsoleGotoXY(70, 4);
  ConsolePuts("12:34:56");
  DrawMonitorScreen(1);
  for (int column = 70; column <= 78; column++) {
    EXPECT_EQ(ConsoleCellAt(column, 10).kind, kCellEmpty) << column;
    EXPECT_EQ(ConsoleCellAt(column, 4).kind, kCellEmpty) << column;
  }
}

TEST_F(MonitorScreenTest, ZoomRedrawRepaintsOnlyTheMiddleAndEndLabels) {
  ZoomLevel = 0;
  DrawMonitorScreen(1);
  ZoomLevel = 1;
  DrawMonitorGraphLine(70, 150, 34, 0);
  const std::vector<uint8_t> zero_labels = Region(27, 432, 111, 442);
  const std::vector<uint8_t> graph = Region(30, 70, 230, 431);
  for (const ZoomLabels& z : kZoomLabels) {
    SCOPED_TRACE(z.zoom);
    ZoomLevel = z.zoom;
    DrawMonitorScreen(5);
    ExpectBandLabels(30, 112, 206, 230, z.frames_middle, z.frames_end);
    ExpectBandLabels(245, 333, 427, 445, z.utilisation_middle, z.utilisation_end);
    EXPECT_EQ(Region(27, 432, 111, 442), zero_labels);
    EXPECT_EQ(Region(30, 70, 230, 431), graph);
  }
}

TEST_F(MonitorScreenTest, EraseLeavesOnlyTheBackground) {
  DrawMonitorScreen(1);
  DrawMonitorGraphLine(70, 10, 10, 1);
  DrawMonitorScreen(0);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 1), 640 * 480);
}

// One graph line: colour of each pixel of its two rows in both graphs.
struct LineCase {
  int zoom;
  uint32_t frames, utilisation, errors;
  int frames_bar, utilisation_bar, errors_bar;  // pixels beyond x = left
};
const LineCase kLineCases[] = {
    {1, 150, 34, 3, 150, 34, 6},   // errors bar over the start of the frames bar
    {0, 150, 34, 0, 200, 68, 0},   // frames cut to the full bar
    {0, 60, 150, 0, 120, 200, 0},  //
    {1, 0, 0, 0, 0, 0, 0},         // silence: a one-pixel mark in each graph
    {2, 401, 41, 150, 200, 20, 200},
    {3, 799, 81, 0, 199, 20, 0},
    {4, 1600, 1000, 0, 200, 200, 0},
    {4, 8, 4, 0, 1, 0, 0},
    {5, 3199, 999, 0, 199, 199, 0},
    {5, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 200, 200, 200},  // no wrap to a short bar
};

TEST_F(MonitorScreenTest, GraphLineBarsFollowTheZoomLevel) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " frames " << c.frames << " u "
                                    << c.utilisation << " errors " << c.errors);
    DrawMonitorScreen(1);
    ZoomLevel = c.zoom;
    EXPECT_EQ(DrawMonitorGraphLine(100, c.frames, c.utilisation, c.errors), 102);
    for (int y = 100; y <= 101; y++) {
      for (int x = 30; x <= 230; x++) {
        const int offset = x - 30;
        int want = offset <= c.frames_bar ? 10 : 0;
        if (c.errors_bar > 0 && offset <= c.errors_bar) want = 12;
        ASSERT_EQ(PixelAt(x, y), want) << x << "," << y;
      }
      for (int x = 245; x <= 445; x++) {
        ASSERT_EQ(PixelAt(x, y), x - 245 <= c.utilisation_bar ? 9 : 0) << x << "," << y;
      }
    }
    // The mark of the next line, and nothing touched above.
    EXPECT_EQ(CountColour(30, 102, 230, 103, 12), 2 * 201);
    EXPECT_EQ(CountColour(245, 102, 445, 103, 12), 2 * 201);
    EXPECT_EQ(CountColour(30, 104, 230, 104, 0), 201);
    EXPECT_EQ(CountColour(30, 99, 230, 99, 0), 201);
  }
}

// On a faster link the frames full scale grows by the link's factor (the
// labels in at most five characters, the end label keeping its right edge);
// the utilisation scale stays, being a share of the link.
TEST_F(MonitorScreenTest, FramesScaleGrowsWithTheLinkSpeed) {
  struct Case {
    uint64_t link;
    int zoom;
    const char* middle;
    const char* end;
    uint32_t frames;
    uint32_t bar;
  } cases[] = {
      {1'000'000'000, 0, "5000", "10k", 5000, 100},
      {1'000'000'000, 1, "10k", "20k", 20000, 200},
      {1'000'000'000, 5, "160k", "320k", 1600, 1},
      {2'500'000'000, 0, "12.5k", "25k", 250, 2},
      {10'000'000'000, 3, "400k", "800k", 800000, 200},
      {10'000'000'000, 5, "1.6M", "3.2M", 99, 0},
      {400'000'000'000, 5, "64M", "128M", 0xFFFFFFFFu, 200},
      {1'000'000, 0, "   5", "  10", 5, 100},
  };
  // The system reads the host's link speed through the host services.
  InstallHostServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.link << " zoom " << c.zoom);
    SetLinkBitsPerSecond(c.link);
    ZoomLevel = c.zoom;
    const MonitorScaleLabels& labels = MonitorScaleLabelsFor(c.zoom);
    EXPECT_STREQ(labels.frames_middle, c.middle);
    EXPECT_STREQ(labels.frames_end, c.end);
    EXPECT_STREQ(labels.utilisation_middle, kZoomLabels[c.zoom].utilisation_middle);
    EXPECT_STREQ(labels.utilisation_end, kZoomLabels[c.zoom].utilisation_end);
    EXPECT_EQ(FramesBarLength(c.frames, c.zoom), c.bar);
    DrawMonitorScreen(1);
    const int end_x = 230 - 6 * int(std::strlen(c.end) > 4 ? std::strlen(c.end) : 4);
    ExpectBandLabels(30, 112, end_x, 230, c.middle, c.end);
  }
  SetLinkBitsPerSecond(kDefaultLinkBits);
  SetHostServices(HostServices{});
}

TEST_F(MonitorScreenTest, LinesWrapAfter181SecondsWithTheMarkBelowTheNewest) {
  ZoomLevel = 1;
  DrawMonitorScreen(1);
  int y = 70;
  for (int second = 0; second < 181; second++) y = DrawMonitorGraphLine(y, 20, 20, 0);
  EXPECT_EQ(y, 70);
  // The last line at 430 draws no mark: the band under the graph is intact.
  EXPECT_EQ(CountColour(30, 430, 230, 431, 10), 2 * 21);
  EXPECT_EQ(CountColour(30, 432, 111, 432, 4) + CountColour(30, 432, 111, 432, 0), 82);
  EXPECT_EQ(CountColour(30, 70, 230, 431, 12), 0);
  y = DrawMonitorGraphLine(y, 50, 5, 0);
  EXPECT_EQ(y, 72);
  EXPECT_EQ(CountColour(30, 70, 230, 71, 10), 2 * 51);
  EXPECT_EQ(CountColour(30, 72, 230, 73, 12), 2 * 201);
  EXPECT_EQ(CountColour(245, 72, 445, 73, 12), 2 * 201);
  // The lines further down keep what they showed.
  EXPECT_EQ(CountColour(30, 74, 230, 75, 10), 2 * 21);
}

// The lines of a run of seconds without frames drawn at once are the pixels
// of as many single steps, in both graphs, from the top, the bottom, the
// last two and the middle line, over runs shorter than a round of the 181
// lines, of one, two rounds and more, at several zoom levels and on a link
// other than 10 Mbit/s; each over graphs full of older bars and error marks.
TEST_F(MonitorScreenTest, EmptyLinesAtOnceAreThoseOfSingleSteps) {
  InstallHostServices();
  const int starts[] = {0, 1, 90, 179, 180};
  const uint32_t counts[] = {1, 2, 3, 179, 180, 181, 182, 361, 362, 363, 5000};
  for (uint64_t link : {kDefaultLinkBits, uint64_t{1000000000}}) {
    SetLinkBitsPerSecond(link);
    for (int zoom : {0, 1, 4, 5}) {
      for (int start : starts) {
        for (uint32_t count : counts) {
          SCOPED_TRACE(testing::Message()
                       << link << " zoom " << zoom << ", line " << start << ", " << count);
          auto prepare = [&] {
            ZoomLevel = 1;
            DrawMonitorScreen(1);
            int y = kFirstGraphLine;
            for (int i = 0; i < 181 + start; ++i)
              y = DrawMonitorGraphLine(y, 9 + i * 5 % 90, 13 + i * 7 % 120, i % 3);
            ZoomLevel = zoom;
            return y;
          };
          int y = prepare();
          ASSERT_EQ(y, kFirstGraphLine + 2 * start);
          for (uint32_t i = 0; i < count; ++i) y = DrawMonitorGraphLine(y, 0, 0, 0);
          ScreenState single = TakeScreen(y);
          y = DrawEmptyMonitorGraphLines(prepare(), count);
          EXPECT_TRUE(SameScreen(single, TakeScreen(y)));
        }
      }
    }
  }
  SetLinkBitsPerSecond(kDefaultLinkBits);
  SetHostServices(HostServices{});
}

}  // namespace
