// The line reader and the address parsers of the configuration files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/address_parse.h"
#include "files/config_line.h"
#include "tests/files/scratch_dir.h"

namespace {

struct MacCase {
  const char* token;
  int result;
  uint8_t bytes[6];
};

const MacCase kMacCases[] = {
    {"00-00-0C-12-34-56", 0, {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56}},
    {"00:00:0c:12:34:56", 0, {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56}},
    {"0:0:c:12:34:56", 0, {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56}},     // no leading zeros
    {"0.0.C.12.34.56", 0, {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56}},     // dots
    {"aB:Cd:eF:01:02:03", 0, {0xab, 0xcd, 0xef, 0x01, 0x02, 0x03}},  // either case
    {"000:0ff:00c:1:2:3", 0, {0x00, 0xff, 0x0c, 0x01, 0x02, 0x03}},  // three digits
    {"xx=01:02:03:04:05:06", 0, {1, 2, 3, 4, 5, 6}},  // non-digits skipped up to the first
    {"01::03:04:05:06", 0, {1, 0, 3, 4, 5, 6}},       // a group without digits is 0
    {"01:02:03:04:05:", 0, {1, 2, 3, 4, 5, 0}},       // so is an empty last group
    {"01:02:03:04:05:06:07", 0, {1, 2, 3, 4, 5, 6}},  // rest after group 6 ignored
    {"01:02:03:04:05:06zz", 0, {1, 2, 3, 4, 5, 6}},
    {"01/02\x01"
     "03_04!05~06",
     0,
     {1, 2, 3, 4, 5, 6}},                            // any ASCII non-alnum separates
    {"01 : 02:03:04:05:06", 0, {1, 2, 3, 4, 5, 6}},  // blanks around a group
    {"00:00:0c:12:34", -1, {}},                      // five groups
    {"00:00:0c:12:34:123", -1, {}},                  // group above 0xFF
    {"00:00:0c:1234:56:78", -1, {}},                 // four digits
    {"00:00:0c:12:34:5678", -1, {}},                 // four digits in the last group
    {"00:00:0g:12:34:56", -1, {}},                   // a letter is no separator
    {"00:00:0c:12:34\x81"
     "56",
     -1,
     {}},              // a byte from 0x80 neither
    {"----", -1, {}},  // no digit at all
    {"", -1, {}},
    {"0000.0c12.3456", -1, {}},
};

TEST(ParseMacAddress, TableOfTokens) {
  for (const MacCase& c : kMacCases) {
    SCOPED_TRACE(c.token);
    uint32_t first = 0xdeadbeef, second = 0xdeadbeef;
    ASSERT_EQ(ParseMacAddress(c.token, first, second), c.result);
    uint8_t slots[8];
    std::memcpy(slots, &first, 4);
    std::memcpy(slots + 4, &second, 4);
    const uint8_t* b = c.bytes;
    uint8_t want[8] = {b[0], b[1], b[2], 0, b[3], b[4], b[5], 0};
    EXPECT_EQ(0, std::memcmp(slots, want, 8));
  }
}

struct IpCase {
  const char* token;
  int result;
  uint8_t bytes[4];
};

const IpCase kIpCases[] = {
    {"192.168.1.2", 0, {192, 168, 1, 2}},
    {"10.1..2", 0, {10, 1, 0, 2}},
    {"001.002.003.004", 0, {1, 2, 3, 4}},
    {"255.255.255.255", 0, {255, 255, 255, 255}},
    {"ip=10-0-0-1", 0, {10, 0, 0, 1}},
    {"10.0.0.1/24", 0, {10, 0, 0, 1}},
    {"10.0.0.1234", -1, {}},
    {"10.0.0.256", -1, {}},
    {"10.0.0", -1, {}},
    {"10.0.0.", 0, {10, 0, 0, 0}},
    {"10.0a.0.1", -1, {}},
    {"----", -1, {}},
    {"::1", -1, {}},
    {"", -1, {}},
};

TEST(ParseIpAddress, TableOfTokens) {
  for (const IpCase& c : kIpCases) {
    SCOPED_TRACE(c.token);
    uint8_t ip[4] = {9, 9, 9, 9};
    ASSERT_EQ(ParseIpAddress(c.token, ip), c.result);
    EXPECT_EQ(0, std::memcmp(ip, c.bytes, 4));
  }
}

TEST(HexGroupValue, DigitsAndNone) {
  EXPECT_EQ(HexGroupValue(""), 0u);
  EXPECT_EQ(HexGroupValue("0c"), 0x0cu);
  EXPECT_EQ(HexGroupValue("FfF"), 0xfffu);
  EXPECT_EQ(HexGroupValue("1:"), 1u);
}

// Reads a file of the given bytes with ReadConfigLine until the file ends.
struct ReadLine {
  std::string text;
  int ended;
};
std::vector<ReadLine> ReadAllLines(const std::string& bytes) {
  WriteBytes("LINES.TXT", bytes);
  FILE* f = std::fopen("LINES.TXT", "rb");
  std::vector<ReadLine> lines;
  for (;;) {
    char line[kConfigLineSize];
    std::memset(line, 'x', sizeof line);
    int ended = ReadConfigLine(f, line);
    lines.push_back({line, ended});
    if (ended) break;
  }
  std::fclose(f);
  return lines;
}

TEST(ReadConfigLine, CommentsCarriageReturnsAndEnd) {
  ScratchDir dir;
  auto lines = ReadAllLines("a b\r\n;all comment\r\nname # note\nx;y\n\nlast");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].text, "a b");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "name ");
  EXPECT_EQ(lines[3].text, "x");
  EXPECT_EQ(lines[4].text, "");
  EXPECT_EQ(lines[5].text, "last");  // no line feed at the end
  EXPECT_EQ(lines[5].ended, 1);
  EXPECT_EQ(lines[4].ended, 0);
}

TEST(ReadConfigLine, CtrlZEndsTheFile) {
  ScratchDir dir;
  auto lines = ReadAllLines("one\ntwo\x1Athree\nfour\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_EQ(lines[1].ended, 1);
}

TEST(ReadConfigLine, LongLineCutTo127) {
  ScratchDir dir;
  std::string long_line(200, 'a');
  for (int i = 0; i < 200; ++i) long_line[i] = static_cast<char>('a' + i % 26);
  auto lines = ReadAllLines(long_line + "\nnext\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, long_line.substr(0, 127));
  EXPECT_EQ(lines[1].text, "next");
  // Exactly 127 characters, then the line feed: nothing of the next line lost.
  lines = ReadAllLines(std::string(127, 'b') + "\nc");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "c");
  // A comment mark inside the cut-off part does not matter; a long last line
  // without a line feed ends the file.
  lines = ReadAllLines(std::string(130, 'd'));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].ended, 1);
}

TEST(SplitConfigLine, BlanksAndFullWidthSpace) {
  char line[kConfigLineSize] = " \t00:00:0c:12:34:56\t 10.0.0.1  \x81\x40name\x81\x40  ";
  char* tokens[kMaxConfigTokens];
  ASSERT_EQ(SplitConfigLine(line, tokens, kMaxConfigTokens), 3);
  EXPECT_STREQ(tokens[0], "00:00:0c:12:34:56");
  EXPECT_STREQ(tokens[1], "10.0.0.1");
  EXPECT_STREQ(tokens[2], "\x81\x40name\x81\x40");  // a full-width space is no blank
  char blank[kConfigLineSize] = " \t ";
  EXPECT_EQ(SplitConfigLine(blank, tokens, kMaxConfigTokens), 0);
}

}  // namespace
