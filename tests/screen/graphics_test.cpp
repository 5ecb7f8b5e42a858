// Graphics start-up, the palette and the title screen.
#include "screen/graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "tests/support/screen_check.h"

namespace {
// Checks the program's palette, the title screen and the start and close of graphics through the
// state they leave behind. Colours are read from the registers, the title is compared over the
// full screen, and StartGraphics is run once with too little memory and once normally. Surface
// state and the memory limit are shared between tests, so the tests set up what they depend on.
struct Rgb {
  int index, red, green, blue;
};

TEST(Palette, NineEntriesThroughTheRegisterMapping) {
  ResetSurface();
  // Taken before SetPalette, so the final comparison can tell whether register 6 was written by
  // mistake for index 6.
  uint8_t register6_before[3];
  GetColourRegister(6, register6_before);
  SetPalette();
  const Rgb expected[] = {
      {0, 0, 0, 0},     {1, 0, 28, 28},   {2, 28, 0, 16},   {3, 60, 60, 20},
      {4, 48, 48, 48},  {5, 60, 60, 60},  {6, 20, 20, 20},  {7, 52, 52, 52},
      {8, 60, 4, 16},   {9, 21, 21, 63},  {10, 21, 63, 21}, {11, 4, 4, 32},
      {12, 63, 21, 21}, {13, 63, 21, 63}, {14, 63, 63, 21}, {15, 63, 63, 63},
  };
  for (const Rgb& e : expected) {
    SCOPED_TRACE(e.index);
    uint8_t rgb[3];
    // The table is keyed by palette index, so the register is looked up first; its channels are
    // raw 0-63 values.
    GetColourRegister(PaletteRegister(e.index), rgb);
    EXPECT_EQ(e.red, rgb[0]);
    EXPECT_EQ(e.green, rgb[1]);
    EXPECT_EQ(e.blue, rgb[2]);
  }
  // Index 6 is register 20 on the VGA; register 6 itself is left alone.
  uint8_t rgb[3];
  GetColourRegister(20, rgb);
  EXPECT_EQ(20, rgb[0]);
  GetColourRegister(6, rgb);
  EXPECT_EQ(0, std::memcmp(register6_before, rgb, 3));
}

TEST(TitleScreen, StripTextAndBackground) {
  char title[100];
  const int length = BuildTitleText(title, sizeof title);
  // At most 99 bytes leaves room for the NUL in the 100-byte buffer.
  EXPECT_LE(length, 99);
  EXPECT_EQ(0, std::strncmp(title, "ＴＯＲＭＡ for DOS/V  Ver0.54", 29));
  EXPECT_LE(TextWidth(title), 640);  // one line in the strip

  const auto text = TextPixels(0, 0, title);
  // 13 is none of the colours expected below, so a pixel the title screen fails to paint shows up.
  StartTestScreen(13);
  DrawTitleScreen();
  EXPECT_TRUE(RegionMatches(0, 0, 639, 479, [&](int x, int y) {
    if (y > 17) return 1;
    return text.count({x, y}) ? 15 : 9;
  }));
  // The 16-pixel text stays inside the 18-pixel strip.
  for (const auto& [x, y] : text) EXPECT_LE(y, 15);
}

TEST(StartGraphics, NoRoomForTheSaveArea) {
  ResetSurface();
  // One byte short of the save area, the largest limit that must still make the start fail.
  SetMemoryLimit(kMessageSaveAreaSize - 1);
  SetConsoleUtf8(0);  // Shift-JIS passed through
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, StartGraphics());
  const std::string out = testing::internal::GetCapturedStdout();
  // The limit would carry over into later tests, so it is put back before the checks.
  SetMemoryLimit(0);
  EXPECT_EQ("メモリ不足です", out);
  EXPECT_EQ(nullptr, MessageSaveArea());
  EXPECT_FALSE(GraphicsActive());  // back on the text console
  CloseGraphics();                 // harmless now
}

TEST(StartGraphics, StartAndClose) {
  ResetSurface();
  ASSERT_EQ(0, StartGraphics());
  EXPECT_TRUE(GraphicsActive());
  EXPECT_NE(nullptr, MessageSaveArea());
  EXPECT_GE(kMessageSaveAreaSize, ImageSize(148, 144, 484, 232));
  CloseGraphics();
  EXPECT_FALSE(GraphicsActive());
  EXPECT_EQ(nullptr, MessageSaveArea());
  CloseGraphics();  // twice is harmless
}
}  // namespace
