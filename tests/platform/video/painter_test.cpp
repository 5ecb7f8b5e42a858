// The framebuffer's painters against plain pixel-by-pixel references, and the
// console's cells left alone when they already show their character: the
// framebuffer must come out the same to the byte either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/screen_font.h"
#include "platform/video/sjis.h"
#include "platform/video/surface.h"

namespace {

using Pixels = std::vector<uint8_t>;

Pixels Snapshot() { return Pixels(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight); }

// Where two pictures first differ, for the failure message.
std::string FirstDifference(const Pixels& want, const Pixels& got) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != got[i]) {
      return "pixel " + std::to_string(i % kScreenWidth) + "," + std::to_string(i / kScreenWidth) +
             ": want " + std::to_string(want[i]) + ", got " + std::to_string(got[i]);
    }
  }
  return "same";
}

// Every pixel a different neighbour of its neighbours, so a painter that
// touches a pixel it should leave shows.
void PaintPattern() {
  uint8_t* fb = MutableFramebuffer();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) fb[y * kScreenWidth + x] = (x * 7 + y * 13) & 15;
  }
}

void ReferenceGlyph(Pixels& fb, int x, int y, const uint8_t* bits, int width, int colour) {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < width; ++col) {
      if (!(bits[row * (width / 8) + col / 8] & (0x80 >> (col % 8)))) continue;
      int px = x + col, py = y + row;
      if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) {
        fb[py * kScreenWidth + px] = static_cast<uint8_t>(colour & 15);
      }
    }
  }
}

void ReferenceRect(Pixels& fb, int left, int top, int right, int bottom, int colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) fb[y * kScreenWidth + x] = static_cast<uint8_t>(colour);
  }
}

// A double-byte code that the font has no glyph for (drawn as the narrow
// replacement glyph in the middle of its two cells).
std::string UnknownDoubleByte() {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsSjisLead(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (IsSjisTrail(static_cast<uint8_t>(trail)) &&
          DoubleByteGlyph(static_cast<uint16_t>(lead << 8 | trail)) == nullptr) {
        return {static_cast<char>(lead), static_cast<char>(trail)};
      }
    }
  }
  return {};
}

class Painter : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ASSERT_EQ(InitGraphics(), 0);
  }
  void TearDown() override {
    ResetSurface();
    ResetConsole();
  }
};

TEST_F(Painter, GlyphsMatchThePixelByPixelPainter) {
  const uint8_t stripes[32] = {0xAA, 0x55, 0x80, 0x01, 0xFF, 0x00, 0x81, 0x7E, 0xF0, 0x0F, 0xC3,
                               0x3C, 0x18, 0xE7, 0x01, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x55, 0xAA,
                               0x0F, 0xF0, 0x80, 0x00, 0x00, 0x01, 0x7F, 0xFE, 0xFF, 0x00};
  struct Glyph {
    const char* name;
    const uint8_t* bits;
    int width;
  } glyphs[] = {
      {"A", SingleByteGlyph('A'), 8},
      {"katakana a", SingleByteGlyph(0xB1), 8},
      {"kanji zen", DoubleByteGlyph(0x9153), 16},
      {"replacement", ReplacementGlyph(), 8},
      {"stripes 8", stripes, 8},
      {"stripes 16", stripes, 16},
  };
  struct Place {
    int x, y;
  } places[] = {
      {0, 0},    {3, 7},     {632, 464}, {624, 464},  // inside, aligned or not
      {633, 10}, {639, 10},  {625, 10},  {-1, 10},   {-7, 10},
      {-9, 10},  {-15, 10},                                       // left, right
      {100, -1}, {100, -15}, {100, 465}, {100, 479},              // top, bottom
      {-3, -5},  {636, 470},                                      // corners
      {-16, 10}, {-8, 10},   {640, 10},  {100, -16}, {100, 480},  // nothing on the screen
  };
  const int colours[] = {0, 7, 15, 21, -1};
  for (const Glyph& g : glyphs) {
    ASSERT_NE(g.bits, nullptr) << g.name;
    for (const Place& p : places) {
      for (int colour : colours) {
        PaintPattern();
        Pixels want = Snapshot();
        ReferenceGlyph(want, p.x, p.y, g.bits, g.width, colour);
        PaintGlyph(p.x, p.y, g.bits, g.width, colour);
        ASSERT_EQ(FirstDifference(want, Snapshot()), "same")
            << g.name << " at " << p.x << "," << p.y << " in " << colour;
      }
    }
  }
}

// Console characters against cells filled and glyphs painted pixel by pixel.
TEST_F(Painter, ConsoleCharactersMatchTheReference) {
  struct Case {
    std::string text;
    int column, row;        // where the cursor is put
    int at_column, at_row;  // where the character lands
  } cases[] = {
      {"A", 1, 1, 1, 1},
      {"~", 80, 25, 80, 25},
      {"\xB1", 40, 12, 40, 12},             // half-width katakana
      {"\x82\xA0", 10, 3, 10, 3},           // hiragana
      {"\x91\x53", 79, 7, 79, 7},           // kanji in the last two columns
      {"\x91\x53", 80, 7, 1, 8},            // ... goes on at the next row
      {"\x91\x53", 80, 25, 1, 25},          // ... the last row stays
      {"\x83\x9F", 5, 5, 5, 5},             // a narrow glyph of a double-byte code
      {UnknownDoubleByte(), 20, 9, 20, 9},  // the narrow replacement, centred
      {"\x81", 30, 2, 30, 2},               // a lead byte without its trail
      {"\x80", 31, 2, 31, 2},               // bytes that are no character
      {"\xFD", 32, 2, 32, 2},
      {" ", 33, 2, 33, 2},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.empty());
    for (int round = 0; round < 2; ++round) {  // a fresh cell, then the same again
      if (round == 0) PaintPattern();
      Pixels want = Snapshot();
      size_t n = SjisCharLength(c.text.data(), c.text.size());
      ScreenGlyph g = ScreenFontGlyph(c.text.data(), n);
      int x = (c.at_column - 1) * kCellWidth, y = (c.at_row - 1) * kCellHeight;
      ReferenceRect(want, x, y, x + (n == 2 ? 16 : 8) - 1, y + kCellHeight - 1, 0);
      ReferenceGlyph(want, x + g.offset, y, g.bits, g.width, 7);
      ConsoleGotoXY(c.column, c.row);
      ConsoleWrite(c.text.data(), c.text.size());
      ASSERT_EQ(FirstDifference(want, Snapshot()), "same")
          << "case at " << c.column << "," << c.row << " round " << round;
    }
  }
}

// What paints over a console text, and so must make the console paint it
// again when the same text is written there.
struct Overpaint {
  const char* name;
  void (*paint)();
};
const Overpaint kOverpaints[] = {
    {"fill", [] { FillRect(85, 40, 90, 41, 3); }},
    {"fill of a whole cell", [] { FillRect(88, 38, 95, 56, 0); }},
    {"diagonal line", [] { DrawLine(80, 38, 100, 56, 14); }},
    {"straight line", [] { DrawLine(70, 45, 120, 45, 14); }},
    {"outline", [] { DrawRect(90, 40, 110, 50, 2); }},
    {"screen font text", [] { DrawText(83, 39, "xy", 7); }},
    {"screen font text in the console's colour", [] { DrawText(88, 38, "B", 7); }},
    {"small font text", [] { DrawText(84, 40, "12", 7, kSmallFont); }},
    {"glyph", [] { PaintGlyph(90, 39, SingleByteGlyph('Q'), 8, 7); }},
    {"image put elsewhere",
     [] {
       static uint8_t block[4096];
       GetImage(0, 200, 39, 230, block);
       PutImage(80, 38, block);
     }},
    {"image put back where it was taken",
     [] {
       static uint8_t block[4096];
       GetImage(80, 38, 119, 56, block);
       FillRect(80, 38, 119, 56, 5);
       PutImage(80, 38, block);
     }},
    {"direct write", [] { MutableFramebuffer()[45 * kScreenWidth + 92] = 9; }},
    {"cleared screen", [] { ClearScreen(); }},
    {"graphics started again", [] { InitGraphics(); }},
    {"other text over half of a double-byte character",
     [] {
       ConsoleGotoXY(13, 3);
       ConsolePuts("Z");
     }},
    {"a double-byte character a cell to the right",
     [] {
       ConsoleGotoXY(12, 3);
       ConsolePuts("\x82\xA0");
     }},
};

TEST_F(Painter, TextWrittenAgainAfterOtherPaintingShowsWhole) {
  const char* text =
      "AB\x82\xA0\x91\x53"
      "9";  // cells 11-17 of row 3
  // The text, something painted over it, the text again: with the console
  // passing over the cells it shows already, or made to paint every cell
  // afresh.
  auto write_over = [&](const Overpaint& over, bool afresh) {
    ResetConsole();
    ClearScreen();
    PaintPattern();
    ConsoleGotoXY(11, 3);
    ConsolePuts(text);
    over.paint();
    if (afresh) MutableFramebuffer();
    ConsoleGotoXY(11, 3);
    ConsolePuts(text);
    return Snapshot();
  };
  for (const Overpaint& over : kOverpaints) {
    Pixels got = write_over(over, false);
    Pixels want = write_over(over, true);
    ASSERT_EQ(FirstDifference(want, got), "same") << over.name;
  }
}

// The grid may hold no half of a double-byte character without its other
// half: writing a character that is already there leaves the grid untouched.
bool GridHasBrokenPair() {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int c = 1; c <= kTextColumns; ++c) {
      const ConsoleCell& cell = ConsoleCellAt(c, row);
      bool first = cell.kind == kCellDoubleLead ||
                   (cell.kind == kCellGraphicsText && cell.trail != 0 && cell.half == 0);
      bool second =
          cell.kind == kCellDoubleTrail || (cell.kind == kCellGraphicsText && cell.half == 1);
      if (!first && !second) continue;
      const ConsoleCell& other = ConsoleCellAt(first ? c + 1 : c - 1, row);
      bool paired = other.lead == cell.lead && other.trail == cell.trail &&
                    (cell.kind == kCellGraphicsText
                         ? other.kind == kCellGraphicsText && other.half != cell.half
                         : other.kind == (first ? kCellDoubleTrail : kCellDoubleLead));
      if (!paired) return true;
    }
  }
  return false;
}

// Random console text, figures rewritten in place and graphics over them, as
// the measuring screens do every second; each step compared with the same
// step painted without leaving any cell alone.
TEST_F(Painter, RandomScreensComeOutTheSameWithoutTheShortcut) {
  const std::string unknown = UnknownDoubleByte();
  // Figures, spaces, double-byte characters sharing a lead byte, the narrow
  // replacement, a cut character and a tab.
  const std::string pieces[] = {"0",        "0",     "7",    " ",  "\xB1",    "\x82\xA0",
                                "\x82\xA2", unknown, "\x81", "\t", "\x91\x53"};
  std::vector<size_t> screens[2];  // a hash of the framebuffer after each step
  for (int pass = 0; pass < 2; ++pass) {
    std::mt19937 random(20240521);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ResetConsole();
    ASSERT_EQ(InitGraphics(), 0);
    PaintPattern();
    for (int step = 0; step < 3000; ++step) {
      if (pass == 1) MutableFramebuffer();  // drops every cell's picture
      int what = pick(20);
      // Everything in and around the cells the texts take, past the screen's
      // right edge too, so that texts often come back to cells painted over.
      int x = pick(110) + 550, y = pick(90) - 10;
      if (what < 14) {
        std::string text;
        for (int i = pick(4) + 1; i > 0; --i) text += pieces[pick(std::size(pieces))];
        ConsoleGotoXY(pick(8) + 73, pick(3) + 1);
        ConsoleWrite(text.data(), text.size());
      } else if (what == 14) {
        FillRect(x, y, x + pick(12), y + pick(20), pick(16));
      } else if (what == 15) {
        DrawLine(x, y, x + pick(60) - 30, y + pick(60) - 30, pick(16));
      } else if (what == 16) {
        DrawText(x, y,
                 pick(2) ? "\x91\x53"
                           "a"
                         : "Q",
                 pick(16));
      } else if (what == 17) {
        DrawText(x, y, "10 5", pick(16), kSmallFont);
      } else if (what == 18) {
        static uint8_t block[8192];
        GetImage(x, y, x + 40, y + 30, block);
        PutImage(pick(2) ? x : x + 8 * (pick(5) - 2), pick(2) ? y : y + 19, block);
      } else {
        PaintGlyph(x, y, SingleByteGlyph('#'), 8, pick(16));
      }
      ASSERT_FALSE(GridHasBrokenPair()) << "step " << step;
      screens[pass].push_back(std::hash<std::string_view>{}(
          {reinterpret_cast<const char*>(Framebuffer()), kScreenWidth * kScreenHeight}));
    }
  }
  ASSERT_EQ(screens[0].size(), screens[1].size());
  for (size_t i = 0; i < screens[0].size(); ++i) ASSERT_EQ(screens[0][i], screens[1][i]) << i;
}

}  // namespace
