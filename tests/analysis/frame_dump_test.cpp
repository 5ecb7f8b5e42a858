// The frame dump: the four lines of a frame's 64 bytes, the window opened
// from the capture list's top row with "/tt", early keys discarded, an
// extended key closing it without a byte left over, the screen and its text
// cells back as they were, and the message when the window's memory can't be
// had.
#include "analysis/frame_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "analysis/capture_list.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker_log.h"
#include "platform/host/key_script.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "shell/options.h"
#include "shell/run_settings.h"
#include "tests/analysis/decode_frames.h"
#include "tests/analysis/screen_reading.h"

namespace {

// The dump line of 16 bytes, worked out digit by digit.
std::string HexLine(const uint8_t* b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string line;
  for (int i = 0; i < 16; ++i) {
    line += ' ';
    line += kDigits[b[i] >> 4];
    line += kDigits[b[i] & 15];
  }
  return line;
}

TEST(FrameDumpLines, SixteenBytesALineInLowerCaseHex) {
  uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = uint8_t(i * 37 + 0xA0);
  DumpLines lines;
  std::memset(&lines, '#', sizeof lines);
  FormatDumpLines(bytes, lines);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(std::string(lines.line[r]), HexLine(bytes + 16 * r)) << r;
    EXPECT_EQ(std::strlen(lines.line[r]), 48u);
  }
  EXPECT_EQ(std::string(lines.line[3]).substr(45), HexLine(bytes + 48).substr(45));
}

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

::testing::AssertionResult SameCells(const std::vector<ConsoleCell>& a,
                                     const std::vector<ConsoleCell>& b) {
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].kind != b[i].kind || a[i].lead != b[i].lead || a[i].trail != b[i].trail ||
        a[i].half != b[i].half) {
      return ::testing::AssertionFailure()
             << "cell " << i % kTextColumns + 1 << "," << i / kTextColumns + 1;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class FrameDump : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    ASSERT_EQ(StartGraphics(), 0);
    SetPalette();
    FillRect(0, 0, 639, 479, 1);
    ASSERT_EQ(AllocCaptureBuffer(), 0);
    ResetAccounting();
    RestartCapture();
    SetCaptureMode(kCaptureUntilFull);
    AddressView = 1;
    char program[] = "torma", tt[] = "/tt";
    char* argv[] = {program, tt, nullptr};
    ReadOptions(2, argv);
  }
  void TearDown() override {
    SetMemoryLimit(0);
    ResetAccounting();
    FreeCaptureBuffer();
    CloseGraphics();
    char program[] = "torma";
    char* argv[] = {program, nullptr};
    ReadOptions(1, argv);
  }
};

// 25 frames: an IPv4 frame of the sample web traffic (or a hand-made one)
// with its frame number in byte 63 and a station name ending in a
// double-byte character across the window's left edge.
std::vector<uint8_t> WebFrame() {
  const std::vector<SampleFrame> frames = ReadSampleCapture("wikipedia.pcap");
  if (!frames.empty()) {
    std::vector<uint8_t> f = frames[0].bytes;
    f.resize(64);
    return f;
  }
  const uint8_t to[6] = {0, 1, 2, 3, 4, 5}, from[6] = {6, 7, 8, 9, 10, 11};
  std::vector<uint8_t> f = HeaderFrame(to, from, {0x08, 0x00, 0x45, 0x00});
  f[22] = 64;  // time to live
  f[23] = 6;   // TCP
  return f;
}

TEST_F(FrameDump, TopRowsFrameAndTheScreenComesBack) {
  const std::vector<uint8_t> web = WebFrame();
  for (int n = 0; n < 25; ++n) {
    std::vector<uint8_t> f = web;
    f[63] = uint8_t(n);
    CaptureFrame(f.data(), 64);
  }
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  HandleCaptureListKey(list, kKeyPgDn);  // top 5
  HandleCaptureListKey(list, kKeyUp);    // top 4: frame 5 in the top row
  ASSERT_EQ(list.top, 4);
  // Text across the window's edges: double-byte characters at columns
  // 15-16 and 64-65, and console text on rows 8 and 16 that it half covers.
  ConsoleGotoXY(15, 8);
  ConsolePuts("漢 edge text of row eight ...................... 字 ...");
  ConsoleGotoXY(64, 12);
  ConsolePuts("全");
  ConsoleGotoXY(15, 16);
  ConsolePuts("角");
  const auto pixels = Pixels();
  const auto cells = Cells();

  const std::string path = ::testing::TempDir() + "frame_dump_window.txt";
  std::string error;
  ASSERT_EQ(LoadKeyScript("text:" + path + " F8 wait:999999", error), 0) << error;
  // Typed before Enter: discarded, they don't close the window.
  PushKeyByte('x');
  PushFunctionKey(kKeyF2);
  ClearSpeakerLog();
  EXPECT_TRUE(HandleCaptureListKey(list, kKeyEnter));

  // One beep of 100 ms, no byte of F8 left for the list, the screen back.
  ASSERT_EQ(SpeakerLog().size(), 1u);
  EXPECT_EQ(SpeakerLog()[0].ms, 100u);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(Pixels() == pixels);
  EXPECT_TRUE(SameCells(cells, Cells()));

  // The window as the script saw it: title, header, rule and the top
  // frame's bytes at column 16 of rows 10 to 15.
  const std::vector<std::string> lines = ReadLines(path);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines[8].find(Utf8(u8"内部ダンプ")), std::string::npos) << lines[8];
  const std::string header = "  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15";
  EXPECT_EQ(lines[9].substr(15, 48), header);
  EXPECT_EQ(lines[10].substr(15, 49), std::string(49, '-'));
  const uint8_t* top = CapturedFrame(4);
  ASSERT_EQ(top[63], 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(lines[11 + r].substr(15, 48), HexLine(top + 16 * r)) << r;
  }
  // Addresses and type in the first line; time to live and protocol of the
  // IP header under columns 6 and 7 of the second.
  EXPECT_EQ(lines[11].substr(15 + 12 * 3 + 1, 5), "08 00");
  EXPECT_EQ(header.substr(6 * 3, 3), "  6");
  EXPECT_EQ(lines[12].substr(15 + 6 * 3 + 1, 2), HexLine(top + 22).substr(1, 2));
  EXPECT_EQ(lines[12].substr(15 + 7 * 3 + 1, 2), HexLine(top + 23).substr(1, 2));
  EXPECT_EQ(lines[14].substr(15 + 15 * 3 + 1, 2), "04");  // byte 63
}

TEST_F(FrameDump, WithoutMemoryTheMessageAndTheListGoesOn) {
  std::vector<uint8_t> f = WebFrame();
  CaptureFrame(f.data(), 64);
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  const auto pixels = Pixels();
  const std::string path = ::testing::TempDir() + "frame_dump_memory.txt";
  std::string error;
  // The window's own drain and the box's take a step of the script each:
  // the empty wait goes there, the text dump to the box's wait for a key.
  ASSERT_EQ(LoadKeyScript("wait:0 text:" + path + " Enter wait:999999", error), 0) << error;
  SetMemoryLimit(1);  // every further block fails
  EXPECT_TRUE(HandleCaptureListKey(list, kKeyEnter));
  SetMemoryLimit(0);
  EXPECT_TRUE(Pixels() == pixels);
  const std::vector<std::string> lines = ReadLines(path);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_TRUE(lines[9].starts_with(std::string(19, ' ') + "   ")) << lines[9];
  EXPECT_TRUE(lines[10].starts_with(std::string(19, ' ') + Utf8(u8"  メモリ不足です")))
      << lines[10];
  EXPECT_EQ(lines[11].find(Utf8(u8"内部ダンプ")), std::string::npos);
}

TEST(FrameDumpSaveArea, TheWindowsExtentFitsTheBlock) {
  EXPECT_LE(ImageSize(kDumpSaveLeft, kDumpSaveTop, kDumpSaveRight, kDumpSaveBottom), kDumpSaveSize);
}

}  // namespace
