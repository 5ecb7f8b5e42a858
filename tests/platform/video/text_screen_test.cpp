// The text mode screen: what the console's text before graphics paints, read
// back pixel by pixel against the screen font.
#include "platform/video/text_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video/console.h"
#include "platform/video/screen_font.h"
#include "platform/video/surface.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The text dump's 25 lines, trailing spaces taken off.
std::vector<std::string> DumpedLines() {
  std::string path = ::testing::TempDir() + "text_screen_dump.txt";
  std::vector<std::string> lines;
  if (WriteConsoleText(path.c_str()) != 0) return lines;
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::remove(path.c_str());
  for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = text.substr(start, nl - start);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    SetConsoleUtf8(0);
    std::fflush(stdout);
  }
  void TearDown() override {
    std::fflush(stdout);
    ResetSurface();
    SetConsoleUtf8(-1);
  }

  // Whether the cell (from 1) shows the glyph of a character of 1 or 2 bytes:
  // glyph pixels 7, the rest of the cells, down to row 19, 0.
  static bool Shows(int column, int row, const char* character) {
    size_t n = std::strlen(character);
    ScreenGlyph g = ScreenFontGlyph(character, n);
    const uint8_t* pixels = TextScreenPixels();
    int x0 = (column - 1) * kTextModeCellWidth, y0 = (row - 1) * kTextModeCellHeight;
    for (int y = 0; y < kTextModeCellHeight; ++y) {
      for (int x = 0; x < g.advance; ++x) {
        int gx = x - g.offset;
        bool lit = y < 16 && gx >= 0 && gx < g.width &&
                   (g.bits[y * (g.width / 8) + gx / 8] & (0x80 >> (gx % 8)));
        if (pixels[(y0 + y) * 640 + x0 + x] != (lit ? 7 : 0)) return false;
      }
    }
    return true;
  }
};

TEST_F(TextScreen, LinesWrapAndScrollUpAtTheBottom) {
  // Line n starts with the letter A + n % 26; 27 lines and their line feeds
  // push three off the top, and the last line feed leaves row 25 empty.
  for (int n = 0; n < 27; ++n) {
    char line[4] = {static_cast<char>('A' + n % 26), 'x', '\n', 0};
    ConsolePuts(line);
  }
  EXPECT_TRUE(Shows(1, 1, "D"));
  EXPECT_TRUE(Shows(2, 1, "x"));
  EXPECT_TRUE(Shows(1, 23, "Z"));
  EXPECT_TRUE(Shows(1, 24, "A"));  // the 27th line
  EXPECT_TRUE(Shows(1, 25, " "));  // and the empty line after it
  EXPECT_EQ(TextScreenRow(), 25);

  // 79 columns and a double-byte character: it goes on at the next row.
  ClearTextScreen();
  ConsolePuts(std::string(79, '-').c_str());
  ConsolePuts("漢\tZ\rQ");
  EXPECT_TRUE(Shows(79, 1, "-"));
  EXPECT_TRUE(Shows(80, 1, " "));
  EXPECT_TRUE(Shows(1, 2, "Q"));  // over the first half, after the carriage return
  EXPECT_TRUE(Shows(9, 2, "Z"));  // the tab from column 3 to 9
  EXPECT_EQ(TextScreenColumn(), 2);
}

TEST_F(TextScreen, OnlyTextBeforeAndAfterGraphicsAndEmptyAfterAModeSet) {
  ConsolePuts("before\n");
  ASSERT_EQ(InitGraphics(), 0);
  ConsoleGotoXY(1, 1);
  ConsolePuts("graphics");  // over the graphics screen only
  EXPECT_TRUE(Shows(1, 1, "b"));
  EXPECT_TRUE(Shows(1, 2, " "));
  CloseGraphicsMode();  // the text mode comes back empty
  EXPECT_TRUE(Shows(1, 1, " "));
  ConsolePuts("after");
  EXPECT_TRUE(Shows(1, 1, "a"));
  EXPECT_TRUE(Shows(5, 1, "r"));
}

// A text dump while graphics are off is the text mode screen's text, cell for
// cell as its picture shows it: wrapped, scrolled, a double-byte character
// broken by what is written over half of it; over graphics, the console's.
TEST_F(TextScreen, TextDumpReadsTheScreenShown) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::vector<std::pair<int, std::string>> rows;  // row from 1, its text
  } cases[] = {
      {"27 lines scroll three off the top", {}, {{1, "Dx"}, {23, "Zx"}, {24, "Ax"}, {25, ""}}},
      {"a double-byte character at column 80 goes on at the next row",
       {std::string(79, '-'), "漢\tZ\rQ"},
       {{1, std::string(79, '-')}, {2, "Q       Z"}, {3, ""}}},
      {"a byte over its second half", {"漢\bx"}, {{1, " x"}}},
      {"a double-byte character over a second half", {"ab漢\b\b\b漢"}, {{1, U8(u8"a漢")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearTextScreen();
    if (c.writes.empty()) {
      for (int n = 0; n < 27; ++n) {
        char line[4] = {static_cast<char>('A' + n % 26), 'x', '\n', 0};
        ConsolePuts(line);
      }
    }
    for (const std::string& text : c.writes) ConsolePuts(text.c_str());
    std::vector<std::string> lines = DumpedLines();
    ASSERT_EQ(lines.size(), 25u);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(lines[row - 1], text) << "row " << row;
  }

  ClearTextScreen();
  ConsolePuts("before");
  ASSERT_EQ(InitGraphics(), 0);
  ConsoleGotoXY(3, 2);
  ConsolePuts("graphics");
  std::vector<std::string> lines = DumpedLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "  graphics");
  CloseGraphicsMode();
  ConsolePuts("after");
  lines = DumpedLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "after");
  EXPECT_EQ(lines[1], "");
}

}  // namespace
