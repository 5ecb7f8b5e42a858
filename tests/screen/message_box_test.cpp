// The message box: the screen comes back exactly, and only a key pressed
// after the box appeared closes it.
#include "screen/message_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/host/key_script.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/catalogue.h"
#include "screen/graphics.h"
#include "tests/support/screen_check.h"

namespace {
std::vector<uint8_t> Pixels() {
  return std::vector<uint8_t>(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
}

std::vector<ConsoleCell> Cells() {
  std::vector<ConsoleCell> cells;
  for (int r = 1; r <= kTextRows; r++) {
    for (int c = 1; c <= kTextColumns; c++) cells.push_back(ConsoleCellAt(c, r));
  }
  return cells;
}

bool SameCells(const std::vector<ConsoleCell>& a, const std::vector<ConsoleCell>& b) {
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].kind != b[i].kind || a[i].lead != b[i].lead || a[i].trail != b[i].trail ||
        a[i].half != b[i].half) {
      ADD_FAILURE() << "cell " << i % kTextColumns + 1 << "," << i / kTextColumns + 1;
      return false;
    }
  }
  return true;
}

// A busy screen under the box: the title, two panels, console text that runs
// across the box's edges with double-byte characters on them, and graphics
// text (the second panel's title, row 13) along its bottom edge.
void DrawScene() {
  SetPalette();
  DrawTitleScreen();
  DrawPanel(kDriverInfoPanel);
  DrawPanel(kDriverParametersPanel);
  for (int row = 8; row <= 12; row++) {
    ConsoleGotoXY(17, row);
    ConsolePrintf("%d 漢字 text over the box ..... and past its edge 全角 %d", row, row);
  }
  ConsoleGotoXY(60, 11);
  ConsolePrintf("端");
}

class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboard();
    ResetSurface();
    ResetConsole();
    ASSERT_EQ(0, StartGraphics());
  }
  void TearDown() override {
    CloseGraphics();
    while (KeyWaiting()) ReadKey();
  }
};

// One key script for the whole binary: it never runs out (the final wait), so
// no later test meets its end.
void LoadScript() {
  static bool loaded = false;
  if (loaded) return;
  std::string error;
  ASSERT_EQ(0, LoadKeyScript("Enter 'q' F1 'r' wait:999999", error)) << error;
  loaded = true;
}

TEST_F(MessageBox, ScreenComesBackAndEarlyKeysDoNotCloseIt) {
  DrawScene();
  const auto pixels = Pixels();
  const auto cells = Cells();

  // Typed before the box: drained, so the box waits for the script's Enter.
  PushKeyByte('x');
  PushFunctionKey(0x3C);
  LoadScript();
  ShowMessage("line one", "２行目", "");
  EXPECT_TRUE(Pixels() == pixels);
  EXPECT_TRUE(SameCells(cells, Cells()));
  // Enter closed it; the next key offered is the script's 'q'.
  EXPECT_EQ('q', ReadKey());

  // A function key closes the box and its scan code is dropped.
  ShowMessage("", "", "third");
  EXPECT_TRUE(Pixels() == pixels);
  EXPECT_TRUE(SameCells(cells, Cells()));
  EXPECT_EQ('r', ReadKey());
}

TEST(MessageBoxBeforeGraphics, LinesGoToTheConsole) {
  ResetKeyboard();
  ResetSurface();
  ResetConsole();
  ASSERT_EQ(nullptr, MessageSaveArea());
  PushKeyByte('k');
  SetConsoleUtf8(0);  // Shift-JIS passed through
  testing::internal::CaptureStdout();
  ShowMessage(" メモリが足りないので", "   VENDOR.INIがロードできません", "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(" メモリが足りないので\n   VENDOR.INIがロードできません\n", out);
  ASSERT_TRUE(KeyWaiting());  // no key taken
  EXPECT_EQ('k', ReadKey());
}
}  // namespace
