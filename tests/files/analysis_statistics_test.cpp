// The analysis statistics file, byte for byte, for a small known accounting
// state; the no-result, save-twice and failure paths.
#include "files/analysis_statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "accounting/frame_accounting.h"
#include "analysis/analysis_result.h"
#include "tests/files/message_capture.h"
#include "tests/files/scratch_dir.h"

namespace {

// Source addresses of the six stations. The tests feed hand-built frames to the global accounting
// through Account, fill the global result through SetResult, then save and read the file back. The
// expected node table lists kA to kF as 1 to 6, in the order they first send, so reordering the
// Account calls changes the expected text.
const uint8_t kA[6] = {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56};
const uint8_t kB[6] = {0x08, 0x00, 0x20, 0xab, 0xcd, 0xef};
const uint8_t kC[6] = {0x00, 0x80, 0x87, 0x01, 0x02, 0x03};
const uint8_t kD[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x04};
const uint8_t kE[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05};
const uint8_t kF[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x06};

// A frame from `src` of `length` bytes: EtherType or 802.3 length at 12, then
// the bytes given from 14 on.
void Account(const uint8_t src[6], uint16_t type, std::vector<uint8_t> rest, uint16_t length) {
  // `length` must be at least 14 plus the size of `rest`, because the copy below isn't bounded;
  // bytes not given stay 0.
  std::vector<uint8_t> frame(length, 0);
  std::memset(frame.data(), 0xff, 6);
  std::memcpy(frame.data() + 6, src, 6);
  // High byte first, as on the wire: 0x0806 gives 08 at byte 12 and 06 at byte 13.
  frame[12] = uint8_t(type >> 8);
  frame[13] = uint8_t(type);
  if (!rest.empty()) std::memcpy(frame.data() + 14, rest.data(), rest.size());
  AccountFrame(frame.data(), length);
}

std::vector<uint8_t> Ipv4From(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  std::vector<uint8_t> rest(20, 0);
  // Version 4 with a header of five 32-bit words, which is the 20 bytes allocated here.
  rest[0] = 0x45;
  rest[12] = a;  // frame bytes 26..29
  rest[13] = b;
  rest[14] = c;
  rest[15] = d;
  return rest;
}

// The start time fixes the file name: month 07, day 03, hour 09 and minute 05 give 07030905.ALG.
// `peak_utilisation` counts tenths of a percent, so 123 is written as 12.3. The totals are set by
// hand and don't follow from the frames passed to Account.
void SetResult(uint32_t elapsed, uint16_t peak_utilisation = 123) {
  AnalysisResult& r = GetAnalysisResult();
  r.start_year = 2024;
  r.start_month = 7;
  r.start_day = 3;
  r.start_hour = 9;
  r.start_minute = 5;
  r.start_second = 7;
  r.start_hundredths = 99;
  r.elapsed_seconds = elapsed;
  r.total_frames = 11;
  r.peak_frames = 65535;
  r.peak_utilisation = peak_utilisation;
}

class AnalysisStatistics : public ::testing::Test {
 protected:
  // Accounting and result are shared by the whole process, so both are cleared around each test to
  // keep stations or totals from leaking into the next one.
  void SetUp() override { ResetAccounting(); }
  void TearDown() override {
    ResetAccounting();
    ForgetAnalysisResult();
  }
  ScratchDir dir;
};

// Holds the elapsed time 70000, so it only matches a result set with that value; the start
// hundredths don't appear.
const char kHead[] =
    "ＴＯＲＭＡ for DOS/V  Ver0.54  (C) ＴＯＲＭＡ開発室\r\n"
    "解析測定モード 統計データ\r\n"
    "\r\n"
    "測定開始時：, 2024/07/03, 09:05:07\r\n"
    "測定時間[s]：, 70000\r\n"
    "\r\n";

TEST_F(AnalysisStatistics, KnownStateByteForByte) {
  Account(kA, 0x0800, Ipv4From(192, 168, 1, 2), 60);
  Account(kA, 0x0800, Ipv4From(192, 168, 1, 2), 60);
  Account(kA, 0x0800, Ipv4From(10, 0, 0, 1), 100);  // a second IP address
  Account(kB, 0x0806, {0x00, 0x01, 0x08, 0x00}, 64);
  // A SNAP header whose last two bytes carry the IPv4 type. It takes 8 bytes, so the IP header
  // starts at frame byte 22 and its source address at 22 + 12 = 34.
  std::vector<uint8_t> snap = {0xaa, 0xaa, 0x03, 0, 0, 0, 0x08, 0x00};
  snap.resize(20 + 8);
  snap[8 + 12] = 172;  // frame bytes 34..37
  snap[8 + 13] = 16;
  snap[8 + 14] = 0;
  snap[8 + 15] = 5;
  // The 802.3 length leaves out the 14 header bytes: 200 - 14 = 186.
  Account(kC, 186, snap, 200);
  Account(kD, 1500, {0xff, 0xff}, 1514);        // raw IPX
  Account(kD, 1501, {0xf0, 0xf0, 0x03}, 1515);  // NetBEUI, longer than 1514
  Account(kE, 0x809B, {}, 513);                 // AppleTalk
  Account(kE, 0x86DD, {}, 1024);                // another EtherType
  Account(kF, 100, {0x42, 0x42, 0x03}, 128);    // 802.3 LLC
  // 70000 doesn't fit in 16 bits, so a truncated elapsed time would show up in the header.
  SetResult(70000);
  MessageCapture messages;
  SaveAnalysisStatistics();
  auto lines = messages.Take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "07030905.ALG");
  EXPECT_EQ(lines[1], "　　というファイル名で");
  EXPECT_EQ(lines[2], "　　　　データをセーブしました");
  // Ten frames are accounted and the protocol counts add up to 10, while the total of 11 comes
  // from SetResult. The size classes add up to 9: 60, 60 and 64 fall in the first, and the
  // 1515-byte frame is in none. Station 1 keeps its first IP address and is flagged for sending
  // from two. The literals are split after \x60 because a hex escape would swallow the digits that
  // follow.
  const std::string expected = std::string(kHead) +
                               "稼動ノード数：, 6\r\n"
                               "\r\n"
                               "合計フレーム数：, 11\r\n"
                               "最大フレーム数：, 65535\r\n"
                               "最大使用率[%]：, 12.3\r\n"
                               "\r\n"
                               "プロトコル割合\r\n"
                               "プロトコル,IP, ARP, IPX, AppleTalk, NetBEUI, IEEE802.3, Other\r\n"
                               "フレーム数, 4, 1, 1, 1, 1, 1, 1\r\n"
                               "\r\n"
                               "フレームサイズ分類\r\n"
                               "サイズ, \x81\x60"
                               "64, \x81\x60"
                               "128, \x81\x60"
                               "256, \x81\x60"
                               "512, \x81\x60"
                               "1024, \x81\x60"
                               "1514\r\n"
                               "フレーム数,3,2,1,0,2,1\r\n"
                               "\r\n"
                               "ノード統計情報\r\n"
                               "No, MACアドレス, IPアドレス, 複数IP送信, 送信フレーム数\r\n"
                               "    1,00:00:0c:12:34:56,192.168.  1.  2, 有り,         3\r\n"
                               "    2,08:00:20:ab:cd:ef, ----  ,  ,         1\r\n"
                               "    3,00:80:87:01:02:03,172. 16.  0.  5,  ,         1\r\n"
                               "    4,02:00:00:00:00:04, ----  ,  ,         2\r\n"
                               "    5,02:00:00:00:00:05, ----  ,  ,         2\r\n"
                               "    6,02:00:00:00:00:06, ----  ,  ,         1\r\n";
  const std::string written = ReadBytes("07030905.ALG");
  EXPECT_EQ(written, expected);
  // Saving again replaces the file with the same content.
  SaveAnalysisStatistics();
  messages.Take();
  EXPECT_EQ(ReadBytes("07030905.ALG"), expected);
}

TEST_F(AnalysisStatistics, EmptyTableAndPeakUtilisationForms) {
  struct Case {
    uint16_t peak;
    const char* text;
  } cases[] = {{123, "12.3"}, {5, "0.5"}, {1000, "100.0"}, {0, "0.0"}};
  // The start time is the same in each pass, so each save replaces the file of the pass before.
  // The capture must end with the pass, since Google Test allows only one stdout capture at a
  // time.
  for (const Case& c : cases) {
    SetResult(1, c.peak);
    MessageCapture messages;
    SaveAnalysisStatistics();
    messages.Take();
    const std::string text = ReadBytes("07030905.ALG");
    EXPECT_NE(text.find(std::string("最大使用率[%]：, ") + c.text + "\r\n"), std::string::npos)
        << c.text;
    // Lines 1 to 22 and no station line.
    const std::string tail = "送信フレーム数\r\n";
    // The text ends with the column titles of the node table, so no station row follows them.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("稼動ノード数：, 0\r\n"), std::string::npos);
  }
}

TEST_F(AnalysisStatistics, NoResultWritesNothing) {
  // Zero elapsed seconds alone means no result here; the other fields are filled in as usual.
  SetResult(0);
  MessageCapture messages;
  SaveAnalysisStatistics();
  auto lines = messages.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], "     データがありません");
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(AnalysisStatistics, WriteAndCreateFailuresAreReported) {
  SetResult(10);
  MessageCapture messages;
  std::vector<std::string> lines;
  if (FullDeviceThere()) {
    // /dev/full can be opened, but writes to it fail with "no space left", which reaches the write
    // error rather than the open error.
    std::filesystem::create_symlink("/dev/full", "07030905.ALG");
    SaveAnalysisStatistics();
    lines = messages.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "07030905.ALG");
    EXPECT_EQ(lines[1], "    書き込みに失敗しました");
    // Removes the link itself, freeing the name for the directory below.
    std::filesystem::remove("07030905.ALG");
  }
  // A directory can't be opened for writing even by the super-user, so this case doesn't depend on
  // who runs the test.
  std::filesystem::create_directory("07030905.ALG");
  SaveAnalysisStatistics();
  lines = messages.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "    ファイルが開けません");
}

}  // namespace
