// Frames, separators and panels, read back pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/video/surface.h"
#include "screen/catalogue.h"
#include "screen/panel.h"
#include "tests/support/screen_check.h"

namespace {
// Draws frames, separators and panels on a test screen and compares the pixels with colours worked
// out from each description. Extent gives the region to check; PanelColour builds on FrameColour
// and Interior to say what belongs at each pixel. The tests fill the screen with kUntouched first,
// so a stray pixel shows up as a mismatch; that only works for colours other than 13.
constexpr int kUntouched = 13;

// The 3-D frame around (l, t)-(r, b) whose bottom edge is `foot` rows under
// b: light top and left edge, dark bottom and right edge (the right one from
// t - 2), band of colour 4 between, black interior. -1 outside.
int FrameColour(int x, int y, int l, int t, int r, int b, int foot) {
  const int bottom = b + foot;
  if (x < l - 3 || x > r + 3 || y < t - 3 || y > bottom) return -1;
  // The order of these tests decides the corners. For 100,100-200,150 with foot 3, (97,153) is on
  // the left edge too but counts as bottom, 6; (203,97) stays light, 5, as the dark right edge
  // starts at row 98.
  if (y == bottom) return 6;
  if (x == r + 3 && y >= t - 2) return 6;
  if (y == t - 3 || x == l - 3) return 5;
  if (x >= l && x <= r && y >= t && y <= b) return 0;
  return 4;
}

// Turns the -1 for outside into the fill colour, so one lambda can cover a frame and the margin
// around it.
int OrUntouched(int colour) { return colour < 0 ? kUntouched : colour; }

TEST(Frames, FrameAndFootedFrame) {
  struct Case {
    int l, t, r, b;
    bool footed;
  };
  // The third frame's outer edge runs from 0,0 to 639,479, and the fourth has an interior of a
  // single pixel. The footed last one ends at row 431 + 12 = 443.
  const Case cases[] = {{100, 100, 200, 150, false},
                        {100, 100, 200, 150, true},
                        {3, 3, 636, 476, false},
                        {50, 60, 50, 60, false},
                        {30, 47, 230, 431, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.l << "," << c.t << "-" << c.r << "," << c.b << (c.footed ? " footed" : ""));
    StartTestScreen(kUntouched);
    if (c.footed) {
      DrawFootedFrame(c.l, c.t, c.r, c.b);
    } else {
      DrawFrame(c.l, c.t, c.r, c.b);
    }
    const int foot = c.footed ? 12 : 3;
    EXPECT_TRUE(RegionMatches(c.l - 8, c.t - 8, c.r + 8, c.b + foot + 5, [&](int x, int y) {
      return OrUntouched(FrameColour(x, y, c.l, c.t, c.r, c.b, foot));
    }));
  }
}

TEST(Frames, Separator) {
  StartTestScreen(kUntouched);
  DrawSeparator(40, 200, 300);
  EXPECT_TRUE(RegionMatches(30, 190, 310, 210, [](int x, int y) {
    // Both end columns and all four rows belong to the separator: 200 and 203 dark, 201 and 202 in
    // colour 4.
    if (x < 40 || x > 300 || y < 200 || y > 203) return kUntouched;
    return (y == 200 || y == 203) ? 6 : 4;
  }));
}

enum Kind { kCells, kPixels };

struct PanelCase {
  const char* name;
  const Panel* panel;
  Kind kind;
};

// The kind must suit the panel, since it picks both the unit of its coordinates and the functions
// that draw and erase it. Four tests walk this table, so a panel left out of it goes unchecked by
// them.
const PanelCase kCatalogue[] = {
    {"message box", &kMessageBoxPanel, kCells},
    {"frame dump", &kFrameDumpPanel, kCells},
    {"driver info", &kDriverInfoPanel, kCells},
    {"driver parameters", &kDriverParametersPanel, kCells},
    {"monitor frames graph", &kMonitorFramesGraphPanel, kPixels},
    {"monitor utilisation graph", &kMonitorUtilisationGraphPanel, kPixels},
    {"monitor mode", &kMonitorModePanel, kCells},
    {"monitor frames", &kMonitorFramesPanel, kCells},
    {"monitor utilisation", &kMonitorUtilisationPanel, kCells},
    {"monitor errors", &kMonitorErrorsPanel, kCells},
    {"analysis utilisation graph", &kAnalysisUtilisationGraphPanel, kPixels},
    {"analysis mode", &kAnalysisModePanel, kCells},
    {"analysis frames", &kAnalysisFramesPanel, kCells},
    {"analysis utilisation", &kAnalysisUtilisationPanel, kCells},
    {"analysis nodes", &kAnalysisNodesPanel, kCells},
    {"protocol share", &kProtocolSharePanel, kCells},
    {"size classes", &kSizeClassPanel, kCells},
    {"capture list", &kCaptureListPanel, kCells},
    {"node list", &kNodeListPanel, kCells},
    {"filter header", &kFilterHeaderPanel, kCells},
    {"protocol filter", &kProtocolFilterPanel, kCells},
    {"node filter", &kNodeFilterPanel, kCells},
};

// A null title and an empty one both mean no title bar; the null test has to come first.
bool Titled(const Panel& p) { return p.title != nullptr && p.title[0] != '\0'; }

// Interior in pixels.
struct Box {
  // All four sides are inclusive.
  int l, t, r, b;
};
Box Interior(const Panel& p, Kind kind) {
  if (kind == kPixels) return Box{p.left, p.top, p.right, p.bottom};
  // Cell coordinates become pixels with a small margin around the cells. Left 10, top 5, right 20,
  // bottom 8 give 71,75-161,153.
  return Box{8 * p.left - 9, 19 * p.top - 20, 8 * p.right + 1, 19 * p.bottom + 1};
}

// Outer extent: edges included.
Box Extent(const Panel& p, Kind kind) {
  const Box in = Interior(p, kind);
  const bool titled = Titled(p);
  // Only a titled pixel panel has the deep foot. PanelColour makes the same choice, and the two
  // must agree.
  const int foot = (kind == kPixels && titled) ? 12 : 3;
  // The 26 rows over a titled interior are 23 for the bar and what lies under it, plus 3 for the
  // frame's edge. With the interior top at 75 the panel starts at row 49.
  return Box{in.l - 3, in.t - (titled ? 26 : 3), in.r + 3, in.b + foot};
}

// Where the title text goes.
void TitleOrigin(const Panel& p, Kind kind, int& x, int& y) {
  const Box in = Interior(p, kind);
  x = kind == kCells ? in.l + 1 : in.l;
  y = in.t - 21;
}

// The whole panel as drawn, from its description: frame, title bar, band and
// dark line under the bar, interior. -1 outside.
int PanelColour(int x, int y, const Panel& p, Kind kind, int title_colour,
                const std::set<std::pair<int, int>>& title_pixels) {
  const Box in = Interior(p, kind);
  if (!Titled(p)) return FrameColour(x, y, in.l, in.t, in.r, in.b, 3);
  const int foot = kind == kPixels ? 12 : 3;
  // The frame encloses the title bar as well, so its top moves up 23 rows.
  const int colour = FrameColour(x, y, in.l, in.t - 23, in.r, in.b, foot);
  if (colour < 0 || x < in.l || x > in.r || y < in.t - 23 || y >= in.t) return colour;
  // With the interior top at 75, a cell panel's bar covers rows 52 to 71 and the band 72 and 73; a
  // pixel panel's bar goes on to 72, leaving 73 as the band. Row 74 is the dark line in both.
  const int bar_end = kind == kCells ? in.t - 4 : in.t - 3;
  // Title pixels count only within the bar, so text running out of it would be a mismatch.
  if (y <= bar_end) return title_pixels.count({x, y}) ? 15 : title_colour;
  if (y == in.t - 1) return 6;
  return 4;
}

void Draw(const Panel& p, Kind kind) {
  if (kind == kCells) {
    DrawPanel(p);
  } else {
    DrawPixelPanel(p);
  }
}

void Erase(const Panel& p, Kind kind) {
  if (kind == kCells) {
    ErasePanel(p);
  } else {
    ErasePixelPanel(p);
  }
}

std::set<std::pair<int, int>> TitlePixels(const Panel& p, Kind kind) {
  if (!Titled(p)) return {};
  int x, y;
  TitleOrigin(p, kind, x, y);
  return TextPixels(x, y, p.title);
}

TEST(Panels, EveryCataloguePanelDrawnToThePixel) {
  for (const PanelCase& c : kCatalogue) {
    SCOPED_TRACE(c.name);
    const auto title = TitlePixels(*c.panel, c.kind);
    StartTestScreen(kUntouched);
    Draw(*c.panel, c.kind);
    const Box e = Extent(*c.panel, c.kind);
    EXPECT_TRUE(RegionMatches(e.l - 4, e.t - 4, e.r + 4, e.b + 4, [&](int x, int y) {
      return OrUntouched(PanelColour(x, y, *c.panel, c.kind, c.panel->title_colour, title));
    }));
  }
}

TEST(Panels, SmallPanelsTitledAndUntitled) {
  const Panel cases[] = {{"", 6, 10, 5, 20, 8},
                         {"AB", 6, 10, 5, 20, 8},
                         {nullptr, 2, 40, 20, 41, 20},
                         {"ｱ漢", 2, 100, 200, 160, 260}};
  // Runs parallel to cases: entry i says how panel i is measured and drawn.
  const Kind kinds[] = {kCells, kCells, kCells, kPixels};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const auto title = TitlePixels(cases[i], kinds[i]);
    StartTestScreen(kUntouched);
    Draw(cases[i], kinds[i]);
    const Box e = Extent(cases[i], kinds[i]);
    EXPECT_TRUE(RegionMatches(e.l - 4, e.t - 4, e.r + 4, e.b + 4, [&](int x, int y) {
      return OrUntouched(PanelColour(x, y, cases[i], kinds[i], cases[i].title_colour, title));
    }));
  }
}

// Erasing right after drawing leaves exactly the outer extent in colour 1 and
// nothing else touched.
TEST(Panels, EraseCoversExactlyWhatWasDrawn) {
  for (const PanelCase& c : kCatalogue) {
    SCOPED_TRACE(c.name);
    StartTestScreen(kUntouched);
    Draw(*c.panel, c.kind);
    Erase(*c.panel, c.kind);
    const Box e = Extent(*c.panel, c.kind);
    // Compares the whole screen, so an erase reaching too far is caught wherever it lands.
    EXPECT_TRUE(RegionMatches(0, 0, kScreenWidth - 1, kScreenHeight - 1, [&](int x, int y) {
      return (x >= e.l && x <= e.r && y >= e.t && y <= e.b) ? 1 : kUntouched;
    }));
  }
}

TEST(Panels, RedrawTitleRepaintsOnlyTheTitleBar) {
  for (const PanelCase& c : kCatalogue) {
    SCOPED_TRACE(c.name);
    if (c.kind != kCells) continue;
    const auto title = TitlePixels(*c.panel, c.kind);
    StartTestScreen(kUntouched);
    DrawPanel(*c.panel);
    // A copy, so the catalogue's own panel keeps its title colour.
    Panel selected = *c.panel;
    selected.title_colour = 11;
    RedrawPanelTitle(selected);
    // Without a title the redraw must change nothing; PanelColour then ignores this colour.
    const int colour = Titled(*c.panel) ? 11 : c.panel->title_colour;
    EXPECT_TRUE(RegionMatches(0, 0, kScreenWidth - 1, kScreenHeight - 1, [&](int x, int y) {
      return OrUntouched(PanelColour(x, y, *c.panel, kCells, colour, title));
    }));
  }
}

// The title strip at the top stays for the whole run: nothing reaches it.
TEST(Panels, CatalogueKeepsOffTheTitleStripAndOnScreen) {
  for (const PanelCase& c : kCatalogue) {
    SCOPED_TRACE(c.name);
    const Box e = Extent(*c.panel, c.kind);
    // A titled cell panel starts at pixel row 19 * top - 46, so top 4 gives 30 and passes, while
    // top 3 gives 11 and fails.
    EXPECT_GE(e.t, 18);
    EXPECT_GE(e.l, 0);
    EXPECT_LT(e.r, kScreenWidth);
    // The extent includes the bottom edge: a cell panel with bottom 23 ends at row 441, one with
    // bottom 24 at 460, which is already too low.
    EXPECT_LT(e.b, 460);  // above the key bar
  }
}
}  // namespace
