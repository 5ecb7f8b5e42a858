// The console: text-phase output, cells painted over graphics, the grid.
#include "platform/video/console.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video/screen_font.h"
#include "platform/video/surface.h"

namespace {

// UTF-8 text of a u8 literal (the plain literals here are Shift-JIS).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ASSERT_EQ(InitGraphics(), 0);
    FillRect(0, 0, 639, 479, 1);  // a background that console cells cover
  }
  void TearDown() override {
    ResetSurface();
    ResetConsole();
    SetConsoleUtf8(-1);
  }

  // The grid row as text: one character per cell, '.' empty, 'L'/'T' the
  // halves of a double-byte character, 'g'/'G' graphics text halves.
  static std::string Kinds(int row) {
    std::string s;
    for (int c = 1; c <= kTextColumns; ++c) {
      const ConsoleCell& cell = ConsoleCellAt(c, row);
      switch (cell.kind) {
        case kCellEmpty:
          s += '.';
          break;
        case kCellSingle:
          s += static_cast<char>(cell.lead);
          break;
        case kCellDoubleLead:
          s += 'L';
          break;
        case kCellDoubleTrail:
          s += 'T';
          break;
        default:
          s += cell.half ? 'G' : 'g';
      }
    }
    return s;
  }
  static std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of('.') + 1);
    return s;
  }
};

// A cell painted whole: index 0 behind, glyph in index 7 in the top 16 rows.
void ExpectCell(int column, int row, const uint8_t* bits, int width, int offset, int cells) {
  int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < cells * kCellWidth; ++x) {
      int gx = x - offset;
      bool set =
          y < 16 && gx >= 0 && gx < width && (bits[y * (width / 8) + gx / 8] & (0x80 >> (gx % 8)));
      ASSERT_EQ(PixelAt(x0 + x, y0 + y), set ? 7 : 0)
          << column << "," << row << " px " << x << "," << y;
    }
  }
}

TEST_F(Console, CellsArePaintedWhole) {
  ConsoleGotoXY(10, 3);
  ConsolePuts(
      "A\x91\x53"
      "\x81");  // A 全, then a cut character
  ExpectCell(10, 3, SingleByteGlyph('A'), 8, 0, 1);
  ExpectCell(11, 3, DoubleByteGlyph(0x9153), 16, 0, 2);
  ExpectCell(13, 3, ReplacementGlyph(), 8, 0, 1);
  // Neighbours untouched.
  EXPECT_EQ(PixelAt(9 * 8 - 9, 40), 1);
  EXPECT_EQ(PixelAt(13 * 8, 40), 1);
  EXPECT_EQ(PixelAt(80, 3 * 19), 1);
  EXPECT_EQ(Trimmed(Kinds(3)), std::string(9, '.') + "ALT\x81");
  EXPECT_EQ(ConsoleColumn(), 14);
  EXPECT_EQ(ConsoleRow(), 3);
}

TEST_F(Console, CursorMovesLikeTheDosConsole) {
  struct Case {
    int column, row;
    std::string text;
    int end_column, end_row;
    std::vector<std::pair<int, std::string>> rows;  // row, kinds trimmed
  } cases[] = {
      {5, 2, "ab\ncd", 3, 3, {{2, "....ab"}, {3, "cd"}}},
      {5, 2, "ab\rc", 2, 2, {{2, "c...ab"}}},
      {79, 4, "xyz", 2, 5, {{4, std::string(78, '.') + "xy"}, {5, "z"}}},
      {80, 4, "x", 1, 5, {{4, std::string(79, '.') + "x"}}},
      // A double-byte character never splits over two rows.
      {80, 6, "\x82\xA0", 3, 7, {{6, ""}, {7, "LT"}}},
      {1, 25, "a\nb", 2, 25, {{25, "b"}}},  // no scrolling: row 25 stays the last
      {80, 25, "pq", 2, 25, {{25, std::string("q") + std::string(78, '.') + "p"}}},
      {3, 8, "a\tb", 10, 8, {{8, "..a     b"}}},  // tab stops at 1, 9, 17 ...
      {0, 0, "k", 2, 1, {{1, "k"}}},              // positions clamp into the grid
      {99, 30, "k", 1, 25, {{25, std::string(79, '.') + "k"}}},
  };
  for (const Case& c : cases) {
    ResetConsole();
    ConsoleGotoXY(c.column, c.row);
    ConsoleWrite(c.text.data(), c.text.size());
    EXPECT_EQ(ConsoleColumn(), c.end_column) << c.text;
    EXPECT_EQ(ConsoleRow(), c.end_row) << c.text;
    for (const auto& [row, kinds] : c.rows) EXPECT_EQ(Trimmed(Kinds(row)), kinds) << c.text;
  }
}

TEST_F(Console, PrintfFormatsAtTheCursor) {
  ConsoleGotoXY(68, 10);
  ConsolePrintf("%9ld ", 1234567L);
  EXPECT_EQ(Trimmed(Kinds(10)), std::string(67, '.') + "  1234567 ");
  EXPECT_EQ(ConsoleCellAt(77, 10).lead, ' ');
  ExpectCell(77, 10, SingleByteGlyph(' '), 8, 0, 1);
}

TEST_F(Console, GraphicsPaintedOverCellsForgetThem) {
  ConsoleGotoXY(1, 2);
  ConsolePuts("abcd\x82\xA0xy");  // a b c d あ x y
  // One pixel in the last row of cell 2.
  FillRect(15, 37, 15, 37, 4);
  EXPECT_EQ(Trimmed(Kinds(2)), "a.cdLTxy");
  // A line over the right half of the double-byte character drops both halves.
  DrawLine(6 * 8 - 1, 0, 6 * 8 - 1, 100, 4);
  EXPECT_EQ(Trimmed(Kinds(2)), "a.cd..xy");
  // A diagonal line forgets only the cells it passes through.
  ResetConsole();
  ConsoleGotoXY(1, 1);
  ConsolePuts("abcdefgh");
  DrawLine(0, 0, 63, 18, 4);  // from cell 1 to cell 8 of row 1
  EXPECT_EQ(Trimmed(Kinds(1)), "");
  ConsoleGotoXY(1, 1);
  ConsolePuts("abcdefgh");
  DrawLine(0, 18, 8, 18, 4);
  EXPECT_EQ(Trimmed(Kinds(1)), "..cdefgh");
  // Clearing the screen forgets everything.
  ClearScreen();
  EXPECT_EQ(Trimmed(Kinds(1)), "");
}

TEST_F(Console, OverwritingHalfACharacterDropsTheOtherHalf) {
  ConsoleGotoXY(1, 4);
  ConsolePuts("\x82\xA0\x82\xA2");  // あい
  ConsoleGotoXY(2, 4);
  ConsolePuts("x");
  EXPECT_EQ(Trimmed(Kinds(4)), ".xLT");
  ConsoleGotoXY(3, 4);
  ConsolePuts("\x82\xA4");  // う over the halves of い
  EXPECT_EQ(Trimmed(Kinds(4)), ".xLT");
  EXPECT_EQ(ConsoleCellAt(3, 4).trail, 0xA4);
  ConsoleGotoXY(4, 4);
  ConsolePuts("y");
  EXPECT_EQ(Trimmed(Kinds(4)), ".x.y");
}

TEST_F(Console, GraphicsTextTakesTheCellsItMostlyCovers) {
  struct Case {
    int x, y;
    const char* text;
    int row;
    std::string kinds;
  } cases[] = {
      {0, 0, "AB", 1, "gg"},        // the title at the screen's top left
      {12, 462, "F1", 25, ".gg"},   // key bar label: 4 px in cell 2 and 3: the left
      {13, 462, "F1", 25, "..gg"},  // 5 px in the right cell
      {8, 30,
       "\x91\x53"
       "x",
       2, ".gGg"},                    // 8 rows in row 2, 8 in row 3: the upper
      {8, 31, "\x91\x53", 3, ".gG"},  // 7 rows in row 2, 9 in row 3
      {636, 100, "\x91\x53", 6, ""},  // a double-byte one past column 80 is left out
  };
  for (const Case& c : cases) {
    ResetConsole();
    DrawText(c.x, c.y, c.text, 15);
    for (int row = 1; row <= kTextRows; ++row) {
      EXPECT_EQ(Trimmed(Kinds(row)), row == c.row ? c.kinds : "")
          << c.x << "," << c.y << " row " << row;
    }
  }
  // Graphics text over console text replaces it in the grid.
  ResetConsole();
  ConsoleGotoXY(1, 5);
  ConsolePuts("0123456789");
  DrawText(16, 4 * 19, "ab", 15);
  EXPECT_EQ(Trimmed(Kinds(5)), "01gg456789");
  EXPECT_EQ(ConsoleCellAt(3, 5).lead, 'a');
}

// Scale labels in the small font (6-pixel characters, strokes 5 x 7 one row
// below the top edge) at the graphs' positions: the characters with strokes,
// in order, one cell each, in the row holding most of the strokes.
TEST_F(Console, SmallFontTextTakesCellsInOrder) {
  struct Case {
    int x, y;
    const char* text;
    int row;
    std::string cells;  // from column 1, '.' empty
  } cases[] = {
      {30, 431, "0", 23, "....0"},                            // strokes 30-34: 3 px in cell 5
      {112, 431, " 100", 23, std::string(14, '.') + "100"},   // within cells 15-17
      {206, 431, " 200", 23, std::string(26, '.') + "200"},   // cells 27-29
      {112, 431, "1600", 23, std::string(14, '.') + "1600"},  // 4 into 3 cells: one more
      {206, 431, "3200", 23, std::string(25, '.') + "3200"},  // kept in the cells it reaches
      {333, 431, "  5", 23, std::string(43, '.') + "5"},
      {100, 100, "1 2", 6, std::string(12, '.') + "1 2"},  // a space between stays
      {100, 100, "1?2", 6, std::string(12, '.') + "1 2"},  // as does a sign it lacks
      {100, 110, "7", 7, std::string(12, '.') + "7"},      // stroke rows: 3 in row 6, 4 in row 7
      {0, 0, "   ", 0, ""},                                // nothing with strokes: no cells
      {636, 20, "12", 2, std::string(79, '.') + "1"},      // past column 80: left out
  };
  for (const Case& c : cases) {
    ResetConsole();
    DrawText(c.x, c.y, c.text, 0, kSmallFont);
    for (int row = 1; row <= kTextRows; ++row) {
      std::string got;
      for (int column = 1; column <= kTextColumns; ++column) {
        const ConsoleCell& cell = ConsoleCellAt(column, row);
        got += cell.kind == kCellGraphicsText ? static_cast<char>(cell.lead)
               : cell.kind == kCellEmpty      ? '.'
                                              : '?';
      }
      EXPECT_EQ(Trimmed(got), row == c.row ? c.cells : "")
          << c.x << "," << c.y << " '" << c.text << "' row " << row;
    }
  }
}

// A label leaves the grid when its strokes are painted over, all of it, and
// not when graphics go elsewhere in its cells (the graph's last lines).
TEST_F(Console, SmallFontTextGoesWithItsStrokes) {
  struct Case {
    int left, top, right, bottom;
    bool stays;
  } cases[] = {
      {30, 418, 230, 431, true},    // the graph above the strokes
      {112, 432, 117, 441, true},   // its first cell, left of the strokes
      {120, 437, 120, 437, false},  // one stroke pixel, reaching into row 24
      {112, 432, 230, 441, false},  // the band painted again
  };
  for (const Case& c : cases) {
    ResetConsole();
    DrawText(112, 431, " 100", 0, kSmallFont);
    FillRect(c.left, c.top, c.right, c.bottom, 4);
    EXPECT_EQ(Trimmed(Kinds(23)), c.stays ? std::string(14, '.') + "ggg" : "")
        << c.left << "," << c.top;
  }
  // The colour and the strokes' rows for the terminal; other cells have none.
  ResetConsole();
  DrawText(112, 431, " 100", 0, kSmallFont);
  int colour = -1, top = 0, bottom = 0;
  ASSERT_TRUE(SmallFontTextAt(16, 23, colour, top, bottom));
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(top, 432);
  EXPECT_EQ(bottom, 438);
  EXPECT_FALSE(SmallFontTextAt(18, 23, colour, top, bottom));
  // Text over a label's cell takes it, and the cell then goes as any does.
  ConsoleGotoXY(16, 23);
  ConsolePuts("x");
  EXPECT_FALSE(SmallFontTextAt(16, 23, colour, top, bottom));
  FillRect(8 * 15, 418, 8 * 15, 418, 4);
  EXPECT_EQ(ConsoleCellAt(16, 23).kind, kCellEmpty);
  EXPECT_EQ(ConsoleCellAt(15, 23).lead, '1');
}

TEST_F(Console, ConsoleTextComesBackWithAScreenImage) {
  // The message box: its outer extent saved, a panel drawn, then put back.
  ConsoleGotoXY(19, 9);
  ConsolePuts("before the box \x82\xA0 end");
  std::vector<uint8_t> block(ImageSize(148, 144, 484, 232));
  ASSERT_LE(block.size(), 16000u);
  GetImage(148, 144, 484, 232, block.data());
  std::string row9 = Kinds(9);
  FillRect(148, 144, 484, 232, 4);
  ConsoleGotoXY(20, 10);
  ConsolePuts("message");
  EXPECT_EQ(Trimmed(Kinds(9)), "");
  PutImage(148, 144, block.data());
  // Cells wholly inside (columns 20-60, rows 9-12) come back; column 19 lies
  // partly outside and stays lost.
  EXPECT_EQ(Trimmed(Kinds(9)), Trimmed(std::string(19, '.') + row9.substr(19)));
  EXPECT_EQ(row9[18], 'b');
  EXPECT_EQ(Trimmed(Kinds(10)), "");
  // Put elsewhere off the cell grid, pixels come back but no cells.
  ResetConsole();
  ConsoleGotoXY(20, 9);
  ConsolePuts("xyz");
  GetImage(148, 144, 484, 232, block.data());
  PutImage(149, 144, block.data());
  EXPECT_EQ(Trimmed(Kinds(9)), "");
}

TEST_F(Console, TextDumpIsTwentyFiveUtf8Lines) {
  ConsoleGotoXY(1, 1);
  ConsolePuts("\x83\x82\x83\x6A\x83\x5E ok \xB1");  // モニタ ok ｱ
  DrawText(0, 19 * 24,
           "\x81\x60"
           "64",
           15);  // ～64 as graphics text on row 25
  ConsoleGotoXY(80, 2);
  ConsolePuts("\x81");
  std::string path = ::testing::TempDir() + "console_test_dump.txt";
  ASSERT_EQ(WriteConsoleText(path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::vector<std::string> lines;
  for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[0], U8(u8"モニタ ok ｱ") + std::string(69, ' '));
  EXPECT_EQ(lines[1], std::string(79, ' ') + "\xEF\xBF\xBD");
  EXPECT_EQ(lines[2], std::string(80, ' '));
  EXPECT_EQ(lines[24], U8(u8"～64") + std::string(76, ' '));
  std::remove(path.c_str());
  EXPECT_EQ(WriteConsoleText("/nonexistent-dir/dump.txt"), -1);
}

TEST_F(Console, TextPhaseGoesToStandardOutput) {
  CloseGraphicsMode();
  struct Case {
    int utf8;
    std::string sjis;
    std::string out;
  } cases[] = {
      {1, "\x83\x70\x83\x50\x83\x62\x83\x67 ok\n", U8(u8"パケット ok\n")},
      {1, "cut \x91", "cut \xEF\xBF\xBD"},
      {0, "\x83\x70\x83\x50\x83\x62\x83\x67 ok\n", "\x83\x70\x83\x50\x83\x62\x83\x67 ok\n"},
  };
  for (const Case& c : cases) {
    SetConsoleUtf8(c.utf8);
    ::testing::internal::CaptureStdout();
    ConsoleWrite(c.sjis.data(), c.sjis.size());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
  }
  // By default the locale decides; the program's own locale stays as it was.
  std::string program_locale = std::setlocale(LC_CTYPE, nullptr);
  const char* saved = std::getenv("LC_ALL");
  std::string saved_value = saved ? saved : "";
  for (auto [locale, out] : {std::pair<const char*, std::string>{"C.UTF-8", U8(u8"全")},
                             std::pair<const char*, std::string>{"C", "?"}}) {
    setenv("LC_ALL", locale, 1);
    SetConsoleUtf8(-1);
    ::testing::internal::CaptureStdout();
    ConsolePuts("\x91\x53");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), out) << locale;
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), program_locale);
  }
  if (saved) {
    setenv("LC_ALL", saved_value.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  // Another character set takes what it has through iconv, '?' for the rest.
  for (auto [codeset, out] : {std::pair<const char*, std::string>{"EUC-JP", "\xC1\xB4 ok"},
                              std::pair<const char*, std::string>{"ANSI_X3.4-1968", "? ok"}}) {
    SetConsoleCharacterSet(codeset);
    ::testing::internal::CaptureStdout();
    ConsolePuts("\x91\x53 ok");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), out) << codeset;
  }
  // Long output goes out whole, converted.
  SetConsoleUtf8(1);
  std::string long_sjis;
  for (int i = 0; i < 1100; ++i) long_sjis += "\x91\x53";
  ::testing::internal::CaptureStdout();
  ConsolePrintf("%s!", long_sjis.c_str());
  std::string expected;
  for (int i = 0; i < 1100; ++i) expected += U8(u8"全");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected + "!");
  // Nothing reached the grid.
  for (int row = 1; row <= kTextRows; ++row) EXPECT_EQ(Trimmed(Kinds(row)), "");
}

}  // namespace
