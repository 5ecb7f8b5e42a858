// The frame dump window while it waits for its key, read back from a second
// thread: its panel at the window's cells with the title bar in colour 8,
// nothing painted outside the saved rectangle, the text at its cells.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "analysis/frame_dump.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "tests/analysis/screen_reading.h"

namespace {

TEST(FrameDumpWindow, PanelAndTextWhileShown) {
  ResetSurface();
  ResetConsole();
  ResetKeyboard();
  ASSERT_EQ(StartGraphics(), 0);
  SetPalette();
  FillRect(0, 0, 639, 479, 1);
  uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = uint8_t(0xC0 + i);
  DumpLines lines;
  FormatDumpLines(bytes, lines);

  // The window is drawn once its wait for a key polls the keyboard: the
  // polls after the one of its first drain. A poll publishes what the
  // worker drew before it.
  const uint64_t polls = KeyPollCount();
  std::thread worker([&lines] { ShowDumpWindow(lines); });
  while (KeyPollCount() < polls + 3) std::this_thread::yield();

  // Cells 16,10-64,15 give the interior (119,170)-(513,286); the title bar
  // (119,147)-(513,166); the outer extent (116,144)-(516,289).
  EXPECT_EQ(PixelAt(116, 144), 5);
  EXPECT_EQ(PixelAt(116, 288), 5);
  EXPECT_EQ(PixelAt(116, 289), 6);
  EXPECT_EQ(PixelAt(516, 289), 6);
  EXPECT_EQ(PixelAt(516, 145), 6);
  EXPECT_EQ(PixelAt(117, 200), 4);
  EXPECT_EQ(PixelAt(119, 170), 0);
  EXPECT_EQ(PixelAt(513, 286), 0);
  EXPECT_EQ(CountColour(119, 147, 513, 166, 8) + CountColour(119, 147, 513, 166, 15), 395 * 20);
  EXPECT_GT(CountColour(120, 149, 200, 164, 15), 100);  // the title
  EXPECT_EQ(CountColour(119, 170, 513, 286, 0) + CountColour(119, 170, 513, 286, 7), 395 * 117);
  // Outside the rectangle the screen is untouched.
  EXPECT_EQ(CountColour(0, 0, 639, 143, 1), 640 * 144);
  EXPECT_EQ(CountColour(0, 290, 639, 479, 1), 640 * 190);
  EXPECT_EQ(CountColour(0, 144, 115, 289, 1), 116 * 146);
  EXPECT_EQ(CountColour(517, 144, 639, 289, 1), 123 * 146);
  // The text: title, header, rule and the four lines.
  EXPECT_EQ(CellText(16, 9, 10), "内部ダンプ");
  EXPECT_EQ(ConsoleText(16, 10, 49), "  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15_");
  EXPECT_EQ(ConsoleText(16, 11, 50), std::string(49, '-') + "_");
  EXPECT_EQ(ConsoleText(16, 12, 49), std::string(lines.line[0]) + "_");
  EXPECT_EQ(ConsoleText(16, 15, 48), " f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff");

  PushFunctionKey(kKeyF8);
  worker.join();
  EXPECT_EQ(CountColour(0, 0, 639, 479, 1), 640 * 480);
  EXPECT_FALSE(KeyWaiting());
  CloseGraphics();
}

}  // namespace
