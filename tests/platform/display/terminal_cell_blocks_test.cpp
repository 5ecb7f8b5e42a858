// Block elements and colours chosen for a text cell's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/display/cell_blocks.h"

namespace {

constexpr int kW = 8;
constexpr int kH = 19;

// The VGA's default 16 colours.
const uint8_t kRgb[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

struct Cell {
  uint8_t px[kH][kW];
  void Fill(int colour) { std::memset(px, colour, sizeof px); }
  void Rect(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) px[y][x] = static_cast<uint8_t>(colour);
  }
  CellBlock Block() const { return ChooseCellBlock(&px[0][0], kW, kRgb); }
};

TEST(CellBlocks, OneColourIsASpace) {
  Cell cell;
  cell.Fill(6);
  CellBlock b = cell.Block();
  EXPECT_EQ(b.code, 0x20u);
  EXPECT_EQ(b.bg, 6);
}

// Rows 0..split-1 in one colour, split..18 in another: the lower eighth block
// whose top edge (19 * (8 - k) / 8 rows down) lies nearest the split.
TEST(CellBlocks, HorizontalSplitGivesNearestLowerEighth) {
  const int top = 1;
  const int bottom = 12;
  for (int split = 0; split <= kH; ++split) {
    Cell cell;
    cell.Fill(top);
    if (split < kH) cell.Rect(0, split, kW - 1, kH - 1, bottom);
    int k = 0;
    for (int j = 1; j <= 8; ++j)
      if (std::fabs(kH * (8 - j) / 8.0 - split) < std::fabs(kH * (8 - k) / 8.0 - split)) k = j;
    CellBlock b = cell.Block();
    if (k == 0 || k == 8) {
      EXPECT_EQ(b.code, 0x20u) << "split " << split;
      EXPECT_EQ(b.bg, k == 0 ? top : bottom) << "split " << split;
    } else {
      EXPECT_EQ(b.code, 0x2580u + k) << "split " << split;
      EXPECT_EQ(b.fg, bottom) << "split " << split;
      EXPECT_EQ(b.bg, top) << "split " << split;
    }
  }
}

TEST(CellBlocks, VerticalSplitGivesLeftEighth) {
  const int left = 4;
  const int right = 0;
  for (int split = 0; split <= kW; ++split) {
    Cell cell;
    cell.Fill(right);
    if (split > 0) cell.Rect(0, 0, split - 1, kH - 1, left);
    CellBlock b = cell.Block();
    if (split == 0 || split == kW) {
      EXPECT_EQ(b.code, 0x20u) << "split " << split;
      EXPECT_EQ(b.bg, split == 0 ? right : left) << "split " << split;
    } else {
      EXPECT_EQ(b.code, 0x2590u - split) << "split " << split;
      EXPECT_EQ(b.fg, left) << "split " << split;
      EXPECT_EQ(b.bg, right) << "split " << split;
    }
  }
}

TEST(CellBlocks, Quadrants) {
  struct Case {
    int x1, y1, x2, y2;  // rectangles in colour 14 on 1; y2 < 0: none
    int x3, y3, x4, y4;
    uint32_t code;
  };
  const Case cases[] = {
      {0, 0, 3, 9, 0, 0, 0, -1, 0x2598},    // upper left
      {4, 0, 7, 9, 0, 0, 0, -1, 0x259D},    // upper right
      {0, 10, 3, 18, 0, 0, 0, -1, 0x2596},  // lower left
      {4, 10, 7, 18, 0, 0, 0, -1, 0x2597},  // lower right
      {0, 0, 3, 9, 4, 10, 7, 18, 0x259A},   // diagonal
  };
  for (const Case& c : cases) {
    Cell cell;
    cell.Fill(1);
    cell.Rect(c.x1, c.y1, c.x2, c.y2, 14);
    if (c.y4 >= 0) cell.Rect(c.x3, c.y3, c.x4, c.y4, 14);
    CellBlock b = cell.Block();
    EXPECT_EQ(b.code, c.code) << std::hex << c.code;
    EXPECT_EQ(b.fg, 14) << std::hex << c.code;
    EXPECT_EQ(b.bg, 1) << std::hex << c.code;
  }
}

TEST(CellBlocks, ThinLineAndBarsPickTheirColours) {
  // A one-pixel rule at the bottom of an otherwise black cell is too thin for
  // any block: the cell stays black.
  Cell rule;
  rule.Fill(0);
  rule.Rect(0, 18, 7, 18, 15);
  EXPECT_EQ(rule.Block().code, 0x20u);
  EXPECT_EQ(rule.Block().bg, 0);

  // A frame's vertical band: background, light edge, two band columns,
  // interior. The band side shows in the band's colour.
  Cell frame;
  frame.Fill(1);
  frame.Rect(4, 0, 4, kH - 1, 7);
  frame.Rect(5, 0, 6, kH - 1, 8);
  frame.Rect(7, 0, 7, kH - 1, 0);
  CellBlock b = frame.Block();
  EXPECT_EQ(b.code, 0x258Cu);  // left half in the background colour
  EXPECT_EQ(b.fg, 1);
  EXPECT_EQ(b.bg, 8);
}

TEST(CellBlocks, ColoursOutsideTheFirstSixteenBitsAreIgnored) {
  // Only the low four bits of a pixel index the palette.
  Cell cell;
  cell.Fill(0x13);
  EXPECT_EQ(cell.Block().bg, 3);
}

// Glyph pixels of a small letter, drawn into rows top..top+8.
void DrawGlyph(Cell& cell, int top, int colour, int dx = 0) {
  static const char* kGlyph[] = {"..##....", ".#..#...", "#....#..", "#....#..", "######..",
                                 "#....#..", "#....#..", "#....#..", "........"};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < kW; ++x)
      if (kGlyph[y][x] == '#' && x + dx < kW)
        cell.px[top + y][x + dx] = static_cast<uint8_t>(colour);
}

TEST(TextColours, ConsoleCellsKeepSevenOnZero) {
  Cell cell;
  cell.Fill(0);
  DrawGlyph(cell, 5, 7);
  uint8_t fg = 99, bg = 99;
  ChooseTextColours(&cell.px[0][0], kW, kRgb, 7, fg, bg);
  EXPECT_EQ(fg, 7);
  EXPECT_EQ(bg, 0);
  // A glyph with more ink than paper (a block-like character) stays 7 on 0.
  cell.Fill(7);
  cell.Rect(0, 0, 7, 3, 0);
  ChooseTextColours(&cell.px[0][0], kW, kRgb, 7, fg, bg);
  EXPECT_EQ(fg, 7);
  EXPECT_EQ(bg, 0);
}

TEST(TextColours, GraphicsTextOverFramesAndBands) {
  struct Case {
    const char* what;
    void (*draw)(Cell&);
    int fg, bg;
  };
  const Case cases[] = {
      {"key label: background strip, box outline, box fill, label",
       [](Cell& c) {
         c.Fill(1);
         c.Rect(0, 4, 7, 4, 15);
         c.Rect(0, 5, 7, 18, 2);
         DrawGlyph(c, 7, 3);
       },
       3, 2},
      {"key label at the box's left edge",
       [](Cell& c) {
         c.Fill(1);
         c.Rect(2, 4, 7, 4, 15);
         c.Rect(2, 5, 2, 18, 15);
         c.Rect(3, 5, 7, 18, 2);
         DrawGlyph(c, 7, 3, 3);
       },
       3, 2},
      {"title over the title bar, band and interior below",
       [](Cell& c) {
         c.Fill(6);
         DrawGlyph(c, 2, 15);
         c.Rect(0, 14, 7, 15, 4);
         c.Rect(0, 16, 7, 16, 6);
         c.Rect(0, 17, 7, 18, 0);
       },
       15, 6},
  };
  for (const Case& c : cases) {
    Cell cell;
    c.draw(cell);
    uint8_t fg = 99, bg = 99;
    ChooseTextColours(&cell.px[0][0], kW, kRgb, -1, fg, bg);
    EXPECT_EQ(fg, c.fg) << c.what;
    EXPECT_EQ(bg, c.bg) << c.what;
  }
}

TEST(TextColours, CellWithoutGlyphPixels) {
  Cell cell;
  cell.Fill(1);
  uint8_t fg = 99, bg = 99;
  ChooseTextColours(&cell.px[0][0], kW, kRgb, 7, fg, bg);
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(fg, 7);
  ChooseTextColours(&cell.px[0][0], kW, kRgb, -1, fg, bg);
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(fg, 14);  // the colour farthest from dark blue: yellow
}

}  // namespace

namespace {

TEST(CellBlocks, GlyphSpillIsLeftOut) {
  // The bottom of a cell above a title: background, light edge, band, and the
  // title bar with the tops of white glyph strokes in it.
  Cell cell;
  cell.Fill(1);
  cell.Rect(0, 11, 7, 11, 5);
  cell.Rect(0, 12, 7, 13, 4);
  cell.Rect(0, 14, 7, 18, 6);
  cell.Rect(2, 16, 3, 18, 15);
  cell.Rect(6, 17, 6, 18, 15);
  cell.Rect(0, 9, 7, 9, 15);  // a whole row in the glyph colour stays
  uint8_t out[kH][kW];
  LeaveOutSpill(&cell.px[0][0], kW, 1u << 15, &out[0][0]);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int want = y >= 14 && (cell.px[y][x] == 15) ? 6 : cell.px[y][x];
      EXPECT_EQ(out[y][x], want) << x << "," << y;
    }
  }
  // The block then shows the title bar as a clean lower part.
  CellBlock b = ChooseCellBlock(&out[0][0], kW, kRgb);
  EXPECT_EQ(b.fg, 6);
}

}  // namespace
