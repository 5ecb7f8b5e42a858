// The terminal display on a pseudo-terminal: what it writes, read back through
// a model of the terminal, the keys it reads, and the modes it restores.
#include "platform/display/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/terminal_keys.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "terminal_screen_model.h"

namespace {

// UTF-8 text, whatever the execution character set of this file.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

uint32_t RgbOf(int index) {
  uint8_t rgb[3];
  IndexColour(index, rgb);
  return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

class TerminalDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_path_ = ptsname(master_);
    // Keep the slave open, so the pair lives across the display's open and close.
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    SetSize(80, 25);
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    SetTerminalDevice(slave_path_.c_str());
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
  }

  void TearDown() override {
    kTerminalDisplay.close();
    SetTerminalDevice(nullptr);
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    close(slave_);
    close(master_);
  }

  void SetSize(int columns, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  void Open() {
    std::string error;
    ASSERT_EQ(kTerminalDisplay.open(error), 0) << error;
  }

  // Presents a frame once the display's frame interval has passed, and
  // returns what it wrote.
  std::string Frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    kTerminalDisplay.present();
    return Drain();
  }

  std::string Drain() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::string Keys() {
    std::string bytes;
    while (KeyWaiting()) bytes += static_cast<char>(ReadKey());
    return bytes;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

TEST_F(TerminalDisplay, ShowsNothingBeforeGraphicsAndRestoresModesOnClose) {
  termios before;
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  Open();
  kTerminalDisplay.present();
  kTerminalDisplay.pump();
  EXPECT_EQ(Drain(), "");  // the text console is the terminal's own

  ASSERT_EQ(InitGraphics(), 0);
  TerminalScreenModel model(80, 25);
  model.Feed(Frame());
  EXPECT_TRUE(model.alternate);
  EXPECT_FALSE(model.cursor_visible);
  EXPECT_FALSE(model.autowrap);
  termios during;
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);

  kTerminalDisplay.close();
  model.Feed(Drain());
  EXPECT_FALSE(model.alternate);
  EXPECT_TRUE(model.cursor_visible);
  EXPECT_TRUE(model.autowrap);
  termios after;
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST_F(TerminalDisplay, LeavingGraphicsGivesTheTerminalBack) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  TerminalScreenModel model(80, 25);
  model.Feed(Frame());
  ASSERT_TRUE(model.alternate);
  CloseGraphicsMode();
  model.Feed(Frame());
  EXPECT_FALSE(model.alternate);
  EXPECT_TRUE(model.cursor_visible);
  termios modes;
  ASSERT_EQ(tcgetattr(slave_, &modes), 0);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);  // Ctrl+C is a signal again
}

TEST_F(TerminalDisplay, ConsoleTextGraphicsTextAndBlocksInTheirCells) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 1);
  ConsoleGotoXY(3, 2);
  ConsolePuts("Ab漢ｱ");
  // Double-byte characters that a terminal may show one cell wide: the
  // second cell is cleared first, so either way both cells are right.
  ConsoleGotoXY(3, 3);
  ConsolePuts("×─");
  DrawText(8 * 9, 19 * 5 + 2, "テスト", 15);
  // A bar: columns 20-21 of row 10 filled from the bottom up to half the cell.
  FillRect(8 * 19, 19 * 10 - 9, 8 * 21 - 1, 19 * 10 - 1, 4);

  TerminalScreenModel model(80, 25);
  model.Feed(Frame());
  EXPECT_EQ(model.unknown_sequences, 0);
  EXPECT_EQ(model.Text(3, 2, 5), U8(u8"Ab漢ｱ"));
  EXPECT_EQ(model.At(3, 2).fg, RgbOf(7));
  EXPECT_EQ(model.At(3, 2).bg, RgbOf(0));
  EXPECT_TRUE(model.At(6, 2).covered);
  EXPECT_EQ(model.At(3, 3).code, 0xD7u);
  EXPECT_EQ(model.At(4, 3).code, uint32_t(' '));
  EXPECT_EQ(model.At(4, 3).bg, RgbOf(0));
  EXPECT_EQ(model.At(5, 3).code, 0x2500u);
  EXPECT_EQ(model.At(6, 3).code, uint32_t(' '));
  EXPECT_EQ(model.At(6, 3).bg, RgbOf(0));
  EXPECT_EQ(model.At(7, 3).bg, RgbOf(1));
  EXPECT_EQ(model.Text(10, 6, 6), U8(u8"テスト"));
  EXPECT_EQ(model.At(10, 6).fg, RgbOf(15));
  EXPECT_EQ(model.At(10, 6).bg, RgbOf(1));
  EXPECT_EQ(model.At(20, 10).code, 0x2584u);  // lower half
  EXPECT_EQ(model.At(20, 10).fg, RgbOf(4));
  EXPECT_EQ(model.At(20, 10).bg, RgbOf(1));
  EXPECT_EQ(model.At(1, 1).code, uint32_t(' '));
  EXPECT_EQ(model.At(1, 1).bg, RgbOf(1));
  EXPECT_EQ(model.At(80, 25).bg, RgbOf(1));
}

// A graph's scale labels in the small font, black in the grey band under the
// black graph: their digits, in the label's colour on the band, and the band
// below them as plain as beside them.
TEST_F(TerminalDisplay, ScaleLabelsReadAsTheirDigits) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 1);
  FillRect(28, 68, 232, 441, 4);
  FillRect(30, 70, 230, 431, 0);
  DrawLine(27, 442, 233, 442, 6);
  DrawText(30, 431, "0", 0, kSmallFont);
  DrawText(112, 431, "1600", 0, kSmallFont);
  DrawText(206, 431, "3200", 0, kSmallFont);

  TerminalScreenModel model(80, 25);
  model.Feed(Frame());
  EXPECT_EQ(model.Text(5, 23, 1), "0");
  EXPECT_EQ(model.Text(15, 23, 4), "1600");
  EXPECT_EQ(model.Text(26, 23, 4), "3200");
  for (int column : {5, 15, 16, 17, 18, 26, 29}) {
    EXPECT_EQ(model.At(column, 23).fg, RgbOf(0)) << column;
    EXPECT_EQ(model.At(column, 23).bg, RgbOf(4)) << column;
    EXPECT_EQ(model.At(column, 24).code, model.At(10, 24).code) << column;
    EXPECT_EQ(model.At(column, 24).bg, model.At(10, 24).bg) << column;
  }
  for (int column : {5, 15, 18, 26}) {  // the graph above them
    EXPECT_EQ(model.At(column, 22).code, uint32_t(' ')) << column;
    EXPECT_EQ(model.At(column, 22).bg, RgbOf(0)) << column;
  }
}

TEST_F(TerminalDisplay, WritesOnlyWhatChanged) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 1);
  TerminalScreenModel model(80, 25);
  std::string first = Frame();
  model.Feed(first);
  EXPECT_GT(first.size(), 2000u);

  // Nothing changed: nothing written.
  EXPECT_EQ(Frame(), "");

  // One value rewritten in place: a few cells' worth of bytes.
  ConsoleGotoXY(40, 12);
  ConsolePuts("1234");
  std::string second = Frame();
  model.Feed(second);
  EXPECT_LT(second.size(), 120u);
  EXPECT_EQ(model.Text(40, 12, 4), "1234");
  // The same text again repaints the same pixels: nothing to write.
  ConsoleGotoXY(40, 12);
  ConsolePuts("1234");
  EXPECT_EQ(Frame(), "");
}

TEST_F(TerminalDisplay, AtMostTwentyFramesASecond) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  Frame();
  // A value changing every millisecond for a quarter of a second, presented
  // each time: each frame that goes out starts by placing the cursor in row 1.
  auto start = std::chrono::steady_clock::now();
  int value = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
    ConsoleGotoXY(1, 1);
    ConsolePrintf("%04d", ++value % 10000);
    kTerminalDisplay.present();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  kTerminalDisplay.pump();  // the pump shows what was held back
  std::string bytes = Drain();
  int frames = 0;
  for (size_t at = bytes.find("\x1b[1;"); at != std::string::npos;
       at = bytes.find("\x1b[1;", at + 1))
    ++frames;
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, 7);
  TerminalScreenModel model(80, 25);
  model.Feed(bytes);
  char last[8];
  std::snprintf(last, sizeof last, "%04d", value % 10000);
  EXPECT_EQ(model.Text(1, 1, 4), last);
}

TEST_F(TerminalDisplay, TwoHundredFiftySixColoursWithoutTrueColour) {
  unsetenv("COLORTERM");
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 4);
  std::string bytes = Frame();
  EXPECT_EQ(bytes.find("38;2;"), std::string::npos);
  EXPECT_EQ(bytes.find("48;2;"), std::string::npos);
  EXPECT_NE(bytes.find("48;5;"), std::string::npos);
}

TEST_F(TerminalDisplay, TooSmallShowsAMessageUntilResized) {
  SetSize(60, 20);
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 1);
  TerminalScreenModel small(60, 20);
  small.Feed(Frame());
  EXPECT_EQ(small.Text(1, 1, 41), "Please make the terminal at least 80 x 25");
  EXPECT_EQ(small.At(1, 2).bg, 0xFFFFFFFFu);  // nothing of the screen drawn
  ConsoleGotoXY(1, 1);
  ConsolePuts("still running");
  EXPECT_EQ(Frame(), "");

  SetSize(80, 25);
  raise(SIGWINCH);
  kTerminalDisplay.pump();
  TerminalScreenModel model(80, 25);
  model.Feed(Drain());
  EXPECT_EQ(model.Text(1, 1, 13), "still running");
  EXPECT_EQ(model.At(80, 25).bg, RgbOf(1));
}

// In a larger terminal the screen sits in the middle, the rest left in the
// terminal's own colours; a new size moves it.
TEST_F(TerminalDisplay, CentredInALargerTerminal) {
  struct Size {
    int columns, rows, left, top;  // left, top: the screen's first cell, from 1
  };
  const Size sizes[] = {{100, 30, 11, 3}, {81, 26, 1, 1}, {131, 50, 26, 13}};
  SetSize(sizes[0].columns, sizes[0].rows);
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  FillRect(0, 0, 639, 479, 1);
  ConsoleGotoXY(1, 1);
  ConsolePuts("top left");
  ConsoleGotoXY(73, 25);
  ConsolePuts("bottom r");
  bool first = true;
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    TerminalScreenModel model(size.columns, size.rows);
    if (first) {
      model.Feed(Frame());
    } else {
      SetSize(size.columns, size.rows);
      raise(SIGWINCH);
      kTerminalDisplay.pump();
      model.Feed(Drain());
    }
    first = false;
    EXPECT_EQ(model.unknown_sequences, 0);
    EXPECT_EQ(model.Text(size.left, size.top, 8), "top left");
    EXPECT_EQ(model.Text(size.left + 72, size.top + 24, 8), "bottom r");
    EXPECT_EQ(model.At(size.left + 40, size.top + 12).bg, RgbOf(1));
    EXPECT_EQ(model.At(size.left + 79, size.top + 23).bg, RgbOf(1));
    EXPECT_EQ(model.At(size.left + 79, size.top + 24).bg, RgbOf(0));  // console text
    if (size.left > 1) {
      EXPECT_EQ(model.At(size.left - 1, size.top).bg, 0xFFFFFFFFu);
      EXPECT_EQ(model.At(size.left + 80, size.top + 24).bg, 0xFFFFFFFFu);
    }
    if (size.top > 1) {
      EXPECT_EQ(model.At(size.left, size.top - 1).bg, 0xFFFFFFFFu);
      EXPECT_EQ(model.At(size.left, size.top + 25).bg, 0xFFFFFFFFu);
    }
  }
}

TEST_F(TerminalDisplay, KeysFromTheTerminal) {
  Open();
  ASSERT_EQ(InitGraphics(), 0);
  Frame();
  Type("\x1bOP\x1b[19~a\r\x1b[A");
  kTerminalDisplay.pump();
  const char kTyped[] = {0, 0x3B, 0, 0x42, 'a', 0x0D, 0, 0x48};
  EXPECT_EQ(Keys(), std::string(kTyped, sizeof kTyped));

  // A lone Esc counts once its pause has passed; Esc then a digit is a
  // function key.
  Type("\x1b");
  kTerminalDisplay.pump();
  EXPECT_EQ(Keys(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(kLoneEscapeTimeoutMs + 20));
  kTerminalDisplay.pump();
  EXPECT_EQ(Keys(), "\x1b");
  Type("\x1b");
  kTerminalDisplay.pump();
  Type("3");
  kTerminalDisplay.pump();
  EXPECT_EQ(Keys(), std::string("\0\x3D", 2));

  // Ctrl+C is Ctrl-Break.
  EXPECT_FALSE(BreakPending());
  Type("\x03");
  kTerminalDisplay.pump();
  EXPECT_TRUE(BreakPending());
  ResetKeyboard();
}

TEST_F(TerminalDisplay, BellWritesBel) {
  Open();
  kTerminalDisplay.bell(880, 0);
  EXPECT_EQ(Drain(), "\a");
}

TEST_F(TerminalDisplay, OpenFailsWithoutATerminal) {
  SetTerminalDevice("/nonexistent/tty");
  std::string error;
  EXPECT_EQ(kTerminalDisplay.open(error), -1);
  EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos);
  SetTerminalDevice(slave_path_.c_str());
  setenv("TERM", "dumb", 1);
  EXPECT_EQ(kTerminalDisplay.open(error), -1);
  EXPECT_NE(error.find("TERM"), std::string::npos);
}

}  // namespace
