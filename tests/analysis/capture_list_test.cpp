// The capture list read back from the console grid and the framebuffer: the
// rows byte for byte in every address view, intervals and lengths at their
// limits, the movement keys at the edges of short, long and wrapped
// captures, the function keys with their beeps, and the header bar.
#include "analysis/capture_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "accounting/time_base.h"
#include "files/node_names.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker_log.h"
#include "platform/host/key_script.h"
#include "platform/pc/clock_model.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "shell/options.h"
#include "shell/run_settings.h"
#include "tests/analysis/decode_frames.h"
#include "tests/analysis/screen_reading.h"

namespace {

const uint8_t kA[6] = {0x00, 0x00, 0x0C, 0x12, 0x34, 0x56};
const uint8_t kB[6] = {0x08, 0x00, 0x20, 0xAB, 0xCD, 0xEF};
const uint8_t kC[6] = {0x02, 0x60, 0x8C, 0x01, 0x02, 0x03};
const uint8_t kD[6] = {0xAA, 0x00, 0x04, 0x00, 0x0A, 0x04};
const uint8_t kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kIpA[4] = {192, 168, 1, 2};
const uint8_t kIpB[4] = {10, 0, 0, 1};

void SetOptions(bool frame_dump) {
  char program[] = "torma", tt[] = "/tt";
  char* argv[] = {program, tt, nullptr};
  ReadOptions(frame_dump ? 2 : 1, argv);
}

class CaptureList : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    ASSERT_EQ(StartGraphics(), 0);
    SetPalette();
    FillRect(0, 0, 639, 479, 1);
    UseVirtualClockDrive();
    ResetClockModel();
    SelectTickRate(2);
    StartTimeBase();
    ASSERT_EQ(AllocCaptureBuffer(), 0);
    ResetAccounting();
    RestartCapture();
    SetCaptureMode(kCaptureUntilFull);
    AddressView = 1;
    SetOptions(false);
  }
  void TearDown() override {
    if (TimeBaseRunning()) StopTimeBase();
    ResetClockModel();
    SelectTickRate(1);
    ResetAccounting();
    FreeCaptureBuffer();
    CloseGraphics();
    AddressView = 1;
    SetOptions(false);
  }

  // Captures `frame` as a frame of `length` bytes, `ticks` time-base ticks
  // after the capture before it.
  void Capture(const std::vector<uint8_t>& frame, uint16_t length, uint32_t ticks = 0) {
    ticks_ += ticks;
    // Just past the tick: ticks come every 1/1024 s from the start.
    const uint64_t due = (ticks_ * 1000000000ull + 1023) / 1024 + 1000;
    if (due > now_) AdvanceVirtualClock(due - now_), now_ = due;
    std::vector<uint8_t> slot(frame);
    slot.resize(64);
    CaptureFrame(slot.data(), length);
    ASSERT_EQ(CapturedInterval(uint16_t(CapturedCount() - 1)), ticks);
  }

  // Screen row k (1-20) of the list as written: 77 cells from column 2.
  static std::string Row(int k) { return ConsoleText(2, k + 3, 77); }

  uint64_t ticks_ = 0, now_ = 0;
};

void AddStation(const uint8_t mac[6], const uint8_t* ip, const char* name) {
  const uint16_t n = GetNodeCount();
  NodeEntry& entry = GetNodeTable()[n];
  entry = NodeEntry{};
  entry.address_first = MacSlot(mac);
  entry.address_second = MacSlot(mac + 3);
  if (ip != nullptr) {
    std::memcpy(entry.ip_address, ip, 4);
    entry.ip_count = 1;
  }
  entry.frames_sent = 1;
  CopyNodeName(entry.name, name);
  SetNodeCount(uint16_t(n + 1));
}

std::vector<uint8_t> IpFrame(const uint8_t to[6], const uint8_t from[6], const uint8_t to_ip[4],
                             const uint8_t from_ip[4]) {
  std::vector<uint8_t> f = HeaderFrame(to, from, {0x08, 0x00, 0x45, 0x00});
  std::memcpy(f.data() + 26, from_ip, 4);
  std::memcpy(f.data() + 30, to_ip, 4);
  return f;
}

std::vector<uint8_t> SnapIpFrame(const uint8_t to[6], const uint8_t from[6], const uint8_t to_ip[4],
                                 const uint8_t from_ip[4]) {
  std::vector<uint8_t> f = HeaderFrame(to, from, SnapBytes(0x0800));
  f[22] = 0x45;
  std::memcpy(f.data() + 34, from_ip, 4);
  std::memcpy(f.data() + 38, to_ip, 4);
  return f;
}

TEST_F(CaptureList, RowsInEveryView) {
  // 18 bytes ending in the lead byte of a cut double-byte character.
  const char cut[] =
      "\x83\x8b\x81\x5b\x83\x5e\x83\x8b\x81\x5b\x83\x5e\x83\x8b\x81\x5b"
      "A\x83";
  AddStation(kA, kIpA, "router");
  AddStation(kB, kIpB, "");
  AddStation(kD, nullptr, cut);
  AddStation(kC, nullptr, "ルータ");
  const uint8_t kIpC[4] = {172, 16, 254, 255};

  Capture(IpFrame(kB, kA, kIpB, kIpA), 64, 1);
  Capture(SnapIpFrame(kA, kB, kIpA, kIpB), 1514, 1536);
  Capture(HeaderFrame(kAll, kC, {0x08, 0x06}), 12345, 102400);
  Capture(HeaderFrame(kAll, kA, LlcBytes(0xFF, 0xFF, 0x00)), 60, 102398);
  Capture(HeaderFrame(kAll, kD, LlcBytes(0x42, 0x42, 0x03)), 9999, 1023);
  Capture(IpFrame(kC, kB, kIpC, kIpB), 65535, 1024);

  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  EXPECT_EQ(list.count, 6);
  EXPECT_EQ(list.rows, 6);

  // MAC view, the same for view 1 and view 0.
  const char* const mac[] = {
      "    1 |  0.000 |   64 | DoD IP     | 00:00:0c:12:34:56  | 08:00:20:ab:cd:ef  ",
      "    2 |  1.500 | 1514 |SNAP DoD IP | 08:00:20:ab:cd:ef  | 00:00:0c:12:34:56  ",
      "    3 | 99.999 | 9999 | ARP        | 02:60:8c:01:02:03  | ff:ff:ff:ff:ff:ff  ",
      "    4 | 99.998 |   60 |IE802.3 IPX | 00:00:0c:12:34:56  | ff:ff:ff:ff:ff:ff  ",
      "    5 |  0.999 | 9999 | IEEE802.3  | aa:00:04:00:0a:04  | ff:ff:ff:ff:ff:ff  ",
      "    6 |  1.000 | 9999 | DoD IP     | 08:00:20:ab:cd:ef  | 02:60:8c:01:02:03  ",
  };
  for (int view : {1, 0}) {
    AddressView = view;
    OpenCaptureList(list);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), mac[k - 1]) << "view " << view << " row " << k;
    EXPECT_EQ(Row(7), std::string(77, '_'));
  }

  // IP view: IP frames from the IP header, in both framings; others by MAC.
  const char* const ip[] = {
      "    1 |  0.000 |   64 | DoD IP     |   192.168.  1.  2  |    10.  0.  0.  1  ",
      "    2 |  1.500 | 1514 |SNAP DoD IP |    10.  0.  0.  1  |   192.168.  1.  2  ",
      "    3 | 99.999 | 9999 | ARP        | 02:60:8c:01:02:03  | ff:ff:ff:ff:ff:ff  ",
      "    4 | 99.998 |   60 |IE802.3 IPX | 00:00:0c:12:34:56  | ff:ff:ff:ff:ff:ff  ",
      "    5 |  0.999 | 9999 | IEEE802.3  | aa:00:04:00:0a:04  | ff:ff:ff:ff:ff:ff  ",
      "    6 |  1.000 | 9999 | DoD IP     |    10.  0.  0.  1  |   172. 16.254.255  ",
  };
  PushFunctionKey(kKeyF2);
  EXPECT_TRUE(HandleCaptureListKey(list, ReadKey()));
  EXPECT_TRUE(HandleCaptureListKey(list, ReadKey()));
  EXPECT_EQ(AddressView, 2);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), ip[k - 1]) << "row " << k;

  // Names where the table has a named station, else the IP view's column.
  const std::string name_rows[] = {
      "    1 |  0.000 |   64 | DoD IP     | router             |    10.  0.  0.  1  ",
      "    2 |  1.500 | 1514 |SNAP DoD IP |    10.  0.  0.  1  | router             ",
      "    3 | 99.999 | 9999 | ARP        | ルータ             | ff:ff:ff:ff:ff:ff  ",
      "    4 | 99.998 |   60 |IE802.3 IPX | router             | ff:ff:ff:ff:ff:ff  ",
      std::string("    5 |  0.999 | 9999 | IEEE802.3  | ") + cut + " | ff:ff:ff:ff:ff:ff  ",
      "    6 |  1.000 | 9999 | DoD IP     |    10.  0.  0.  1  | ルータ             ",
  };
  EXPECT_TRUE(HandleCaptureListKey(list, kKeyF3));
  EXPECT_EQ(AddressView, 3);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), name_rows[k - 1]) << "row " << k;
  // The columns stay in place after a name cut inside a character.
  EXPECT_EQ(ConsoleCellAt(58, 8).lead, '|');
  EXPECT_EQ(ConsoleCellAt(59, 8).lead, ' ');

  // Each view's row covers the one before it completely: MAC over names.
  EXPECT_TRUE(HandleCaptureListKey(list, kKeyF1));
  EXPECT_EQ(AddressView, 1);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Row(k), mac[k - 1]) << "row " << k;
}

TEST_F(CaptureList, ShortFramesShowOnlyTheirOwnBytes) {
  // A SNAP IP frame leaves its header in slot 0 of a first capture; a
  // second capture's 14-byte frame lands in that slot.
  Capture(SnapIpFrame(kA, kB, kIpA, kIpB), 64);
  RestartCapture();
  Capture(HeaderFrame(kAll, kC, {0x00, 0x00}), 14);
  // An IP frame that ends inside its destination address.
  Capture(IpFrame(kB, kA, kIpB, kIpA), 32);
  AddressView = 2;
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  EXPECT_EQ(Row(1),
            "    1 |  0.000 |   14 | IEEE802.3  | 02:60:8c:01:02:03  | ff:ff:ff:ff:ff:ff  ");
  EXPECT_EQ(Row(2),
            "    2 |  0.000 |   32 | DoD IP     |   192.168.  1.  2  | 08:00:20:ab:cd:ef  ");
}

TEST(CaptureListInterval, MillisecondsWithoutOverflowAndAtMost99999) {
  struct Case {
    uint32_t ticks, ms;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{1024, 1000}, Case{1536, 1500}, Case{102399, 99999},
        Case{102400, 99999}, Case{4194304, 99999}, Case{0xFFFFFFFF, 99999}}) {
    EXPECT_EQ(IntervalMilliseconds(c.ticks), c.ms) << c.ticks;
  }
}

TEST_F(CaptureList, FrameHeaderBarAndErase) {
  Capture(IpFrame(kB, kA, kIpB, kIpA), 64);
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  // Header bar (7,37)-(633,56) in colour 2 inside the panel's black
  // interior (7,37)-(633,438); header text in colour 15.
  EXPECT_EQ(PixelAt(7, 37), 2);
  EXPECT_EQ(PixelAt(633, 56), 2);
  EXPECT_EQ(PixelAt(7, 57), 0);
  EXPECT_EQ(PixelAt(633, 438), 0);
  EXPECT_EQ(PixelAt(6, 37), 4);
  EXPECT_EQ(PixelAt(4, 34), 5);
  EXPECT_EQ(PixelAt(636, 441), 6);
  EXPECT_EQ(CountColour(7, 37, 633, 56, 2) + CountColour(7, 37, 633, 56, 15), 627 * 20);
  EXPECT_GT(CountColour(8, 39, 633, 56, 15), 500);
  EXPECT_EQ(CellText(2, 3, 73),
            "  No. | 間隔[s]|ﾊﾞｲﾄ数|   ﾌﾟﾛﾄｺﾙ   |   送信元 ｱﾄﾞﾚｽ     |   送信先 ｱﾄﾞﾚｽ_");
  // The key bar of the list.
  EXPECT_EQ(CellText(1, 25, 8), "_MAC表示");
  // F8: a beep, the panel's extent back to colour 1 and no text left.
  ClearSpeakerLog();
  EXPECT_FALSE(HandleCaptureListKey(list, 'B'));
  ASSERT_EQ(SpeakerLog().size(), 1u);
  EXPECT_EQ(SpeakerLog()[0].hz, 880u);
  EXPECT_EQ(SpeakerLog()[0].ms, 100u);
  EXPECT_EQ(CountColour(4, 34, 636, 441, 1), 633 * 408);
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(CellText(1, row, 80), std::string(80, '_')) << row;
}

// The number column of every shown row: the frames shown, top to bottom.
std::vector<int> ShownNumbers(int rows) {
  std::vector<int> numbers;
  for (int k = 1; k <= rows; ++k) numbers.push_back(std::atoi(ConsoleText(2, k + 3, 5).c_str()));
  return numbers;
}

std::vector<int> Numbers(int first, int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(first + i);
  return numbers;
}

TEST_F(CaptureList, MovementOverSevenFrames) {
  for (int i = 0; i < 7; ++i) Capture(IpFrame(kB, kA, kIpB, kIpA), uint16_t(60 + i));
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  EXPECT_EQ(list.rows, 7);
  EXPECT_EQ(ShownNumbers(7), Numbers(1, 7));
  EXPECT_EQ(Row(8), std::string(77, '_'));
  ClearSpeakerLog();
  for (uint8_t key : {kKeyDown, kKeyPgDn, kKeyUp, kKeyPgUp, uint8_t('P'), uint8_t('Q'),
                      uint8_t('H'), uint8_t('I'), kKeyEnter, uint8_t(0), kNoKey}) {
    EXPECT_TRUE(HandleCaptureListKey(list, key));
    EXPECT_EQ(list.top, 0) << int(key);
    EXPECT_EQ(ShownNumbers(7), Numbers(1, 7)) << int(key);
    EXPECT_EQ(Row(8), std::string(77, '_')) << int(key);
  }
  EXPECT_TRUE(SpeakerLog().empty());  // movement keys and Enter don't beep
}

TEST_F(CaptureList, MovementOverTwentyFiveFrames) {
  for (int i = 0; i < 25; ++i) Capture(IpFrame(kB, kA, kIpB, kIpA), uint16_t(60 + i));
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  EXPECT_EQ(list.rows, 20);
  struct Step {
    uint8_t key;
    uint16_t top;
  };
  const Step steps[] = {{kKeyUp, 0},   {kKeyDown, 1}, {kKeyDown, 2}, {kKeyPgDn, 5},
                        {kKeyDown, 5}, {kKeyPgDn, 5}, {kKeyUp, 4},   {kKeyPgUp, 0},
                        {'Q', 5},      {'I', 0},      {kKeyPgUp, 0}};
  for (const Step& s : steps) {
    EXPECT_TRUE(HandleCaptureListKey(list, s.key));
    EXPECT_EQ(list.top, s.top) << int(s.key);
    EXPECT_EQ(ShownNumbers(20), Numbers(s.top + 1, 20)) << int(s.key);
  }
}

TEST_F(CaptureList, WrappedRingShowsTheOldestFirst) {
  SetCaptureMode(kCaptureRing);
  for (int n = 0; n < 1500; ++n) {
    std::vector<uint8_t> f = IpFrame(kB, kA, kIpB, kIpA);
    Capture(f, uint16_t(100 + n));
  }
  SetCaptureMode(kCaptureOff);
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  EXPECT_EQ(list.count, 1000);
  // Row i shows number i + 1 and the length of the (501 + i)th frame.
  auto lengths_match = [](int top) {
    for (int k = 1; k <= 20; ++k) {
      const int i = top + k - 1;
      if (std::atoi(ConsoleText(2, k + 3, 5).c_str()) != i + 1) return false;
      if (std::atoi(ConsoleText(18, k + 3, 5).c_str()) != 100 + 500 + i) return false;
    }
    return true;
  };
  EXPECT_TRUE(lengths_match(0));
  EXPECT_TRUE(HandleCaptureListKey(list, kKeyPgDn));
  EXPECT_EQ(list.top, 20);
  EXPECT_TRUE(lengths_match(20));
  for (int i = 0; i < 60; ++i) HandleCaptureListKey(list, kKeyPgDn);
  EXPECT_EQ(list.top, 980);
  EXPECT_TRUE(lengths_match(980));
  EXPECT_EQ(ConsoleText(2, 23, 7), " 1000 |");
  HandleCaptureListKey(list, kKeyDown);
  EXPECT_EQ(list.top, 980);
  HandleCaptureListKey(list, kKeyUp);
  EXPECT_TRUE(lengths_match(979));
}

TEST_F(CaptureList, ViewKeysBeepAndPlainCharactersActLikeThem) {
  Capture(IpFrame(kB, kA, kIpB, kIpA), 64);
  CaptureListState list;
  ASSERT_EQ(OpenCaptureList(list), 0);
  struct Step {
    uint8_t key;
    int view;
  };
  // F1 twice from view 1 comes back to it; ';' '<' '=' are F1 F2 F3.
  const Step steps[] = {{kKeyF1, 0}, {kKeyF1, 1}, {kKeyF2, 2}, {kKeyF1, 1}, {kKeyF3, 3},
                        {kKeyF1, 1}, {'<', 2},    {'=', 3},    {';', 1},    {';', 0}};
  ClearSpeakerLog();
  for (const Step& s : steps) {
    EXPECT_TRUE(HandleCaptureListKey(list, s.key));
    EXPECT_EQ(AddressView, s.view) << int(s.key);
  }
  EXPECT_EQ(SpeakerLog().size(), std::size(steps));
  // F4 to F7 do nothing and give no beep.
  ClearSpeakerLog();
  for (uint8_t key : {kKeyF4, kKeyF5, kKeyF6, kKeyF7}) EXPECT_TRUE(HandleCaptureListKey(list, key));
  EXPECT_TRUE(SpeakerLog().empty());
  EXPECT_EQ(AddressView, 0);
}

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message instead of the list, with no capture or after a new
// measurement emptied it; the screen behind stays as it was.
TEST_F(CaptureList, NoCaptureShowsTheMessage) {
  const std::string dir = ::testing::TempDir();
  const std::string first = dir + "capture_list_none.txt", second = dir + "capture_list_reset.txt";
  std::string error;
  ASSERT_EQ(LoadKeyScript("text:" + first + " Enter text:" + second + " F8 wait:999999", error), 0)
      << error;
  RunCaptureList();
  Capture(IpFrame(kB, kA, kIpB, kIpA), 64);
  ResetAccounting();
  ResetKeyboard();  // the script's next text dump waits for the box's own polls
  RunCaptureList();
  EXPECT_FALSE(KeyWaiting());  // the F8's scan code went with the box
  EXPECT_EQ(CountColour(0, 0, 639, 479, 1), 640 * 480);
  for (const std::string& path : {first, second}) {
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_GE(lines.size(), 12u) << path;
    EXPECT_TRUE(
        lines[9].starts_with(std::string(19, ' ') + Utf8(u8"  キャプチャデータがありません")))
        << lines[9];
    EXPECT_TRUE(lines[10].starts_with(std::string(19, ' ') +
                                      Utf8(u8"  測定開始後、キャプチャをして下さい")))
        << lines[10];
    std::remove(path.c_str());
  }
}

}  // namespace
