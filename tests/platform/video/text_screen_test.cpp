// The text mode screen: what the console's text before graphics paints, read
// back pixel by pixel against the screen font.
#include "platform/video/text_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/video/console.h"
#include "platform/video/screen_font.h"
#include "platform/video/surface.h"

namespace {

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

}  // namespace
