// VENDOR.INI: the prefix syntax, the loading rules and limits, the lookup.
#include "files/vendor_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "tests/files/message_capture.h"
#include "tests/files/scratch_dir.h"

namespace {

uint32_t Slot(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t bytes[4] = {a, b, c, 0};
  uint32_t slot;
  std::memcpy(&slot, bytes, 4);
  return slot;
}

struct PrefixCase {
  const char* token;
  int result;
  uint8_t bytes[3];
};

TEST(VendorPrefix, Syntax) {
  const PrefixCase cases[] = {
      {"00:00:0C", 0, {0x00, 0x00, 0x0c}},
      {"0-0-c", 0, {0x00, 0x00, 0x0c}},
      {"00:00:0C:12:34:56", 0, {0x00, 0x00, 0x0c}},  // a whole MAC address
      {"00:00:0C:aa", 0, {0x00, 0x00, 0x0c}},
      {"0a.Bc.dE", 0, {0x0a, 0xbc, 0xde}},    // either case
      {"08:00:20:", 0, {0x08, 0x00, 0x20}},   // separator after the third group
      {"==08:00:2b", 0, {0x08, 0x00, 0x2b}},  // non-digits before the first group
      {"00::0C", 0, {0x00, 0x00, 0x0c}},      // a group without digits is 0
      {"00:00:", 0, {0x00, 0x00, 0x00}},
      {"0000:0C", -1, {}},                   // a group of four digits
      {"00:00", -1, {}},                     // two groups
      {"00:00:0Cz", -1, {}},                 // a letter after the third group
      {"00:00:0C\x82\xa0", -1, {}},          // a double-byte character is no separator
      {"00:100:0C", -1, {}},                 // a group above 0xFF
      {"00:00:1C0", -1, {}},                 // 0x1C0 is above 0xFF
      {"00:00:0C0", 0, {0x00, 0x00, 0xc0}},  // three digits
      {"00 00 0C", -1, {}},                  // a space is no separator
      {"zz", -1, {}},                        // no hexadecimal digit
      {"", -1, {}},
  };
  for (const PrefixCase& c : cases) {
    uint32_t slot = 0xFFFFFFFF;
    EXPECT_EQ(ParseVendorPrefix(c.token, slot), c.result) << c.token;
    const uint32_t want = c.result == 0 ? Slot(c.bytes[0], c.bytes[1], c.bytes[2]) : 0;
    EXPECT_EQ(slot, want) << c.token;
  }
}

class VendorTable : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeVendorTable();
    SetMemoryLimit(0);
  }
  ScratchDir dir;
};

TEST_F(VendorTable, LinesNamesAndDuplicates) {
  WriteBytes("VENDOR.INI",
             "# maker list\r\n"
             "00:00:0C ABCDEFGHIJKL\r\n"  // the name is cut to 10 bytes
             "\r\n"
             "   \t  ; only a comment\r\n"
             "08-00-20\tSun extra tokens\r\n"
             "00:00:0c Second\r\n"        // a duplicate: the first line wins
             "not-a-prefix Nobody\r\n"    // skipped, uses no entry
             "00:80:87\r\n"               // no name
             "00:00:4C %s%n#comment\r\n"  // a name is plain text
             "00:00:0E \x93\xfa\x96\x7b\x93\x64\x8b\x43\x8a\x94\x8e\xae\r\n"  // 12 bytes
             "00:00:0F Last\x1a"  // Ctrl-Z ends the file
             "00:00:10 Hidden\r\n");
  ASSERT_EQ(LoadVendorTable(), 0);
  EXPECT_EQ(VendorCount(), 7);

  const VendorEntry* v = FindVendor(Slot(0x00, 0x00, 0x0c));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v->name, kVendorNameSize), std::string("ABCDEFGHIJ\0", 11));
  ASSERT_NE(FindVendor(Slot(0x08, 0x00, 0x20)), nullptr);
  EXPECT_STREQ(FindVendor(Slot(0x08, 0x00, 0x20))->name, "Sun");
  ASSERT_NE(FindVendor(Slot(0x00, 0x80, 0x87)), nullptr);
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x80, 0x87))->name, "");
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x00, 0x4c))->name, "%s%n");
  // Ten bytes of a Shift-JIS name: five double-byte characters.
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x00, 0x0e))->name,
               "\x93\xfa\x96\x7b\x93\x64\x8b\x43\x8a\x94");
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x00, 0x0f))->name, "Last");
  EXPECT_EQ(FindVendor(Slot(0x00, 0x00, 0x10)), nullptr);
  EXPECT_EQ(FindVendor(Slot(0x00, 0x00, 0x0d)), nullptr);
  // The stored prefix has the form of a station's first address slot.
  EXPECT_EQ(std::memcmp(v->prefix, "\x00\x00\x0c\x00", 4), 0);
}

TEST_F(VendorTable, ALineCutAt127CharactersAndALastLineWithoutLineFeed) {
  // The name token starts at column 120 of a 200-character line: its first
  // 7 characters are kept.
  std::string line = "00:00:01" + std::string(112, ' ') + std::string(80, 'N') + "\n";
  WriteBytes("VENDOR.INI", line + "00:00:02 Tail");
  ASSERT_EQ(LoadVendorTable(), 0);
  EXPECT_EQ(VendorCount(), 2);
  EXPECT_STREQ(FindVendor(Slot(0, 0, 1))->name, "NNNNNNN");
  EXPECT_STREQ(FindVendor(Slot(0, 0, 2))->name, "Tail");
}

TEST_F(VendorTable, TheFirstThousandUsableLines) {
  std::string text = "garbage line\n";
  for (int i = 0; i < 1200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%02x:%02x:%02x V%d\n", 0x10, i >> 8, i & 0xFF, i);
    text += line;
    if (i == 500) text += "# a comment between\nbad\n";
  }
  WriteBytes("VENDOR.INI", text);
  ASSERT_EQ(LoadVendorTable(), 0);
  EXPECT_EQ(VendorCount(), 1000);
  ASSERT_NE(FindVendor(Slot(0x10, 0, 0)), nullptr);
  EXPECT_STREQ(FindVendor(Slot(0x10, 999 >> 8, 999 & 0xFF))->name, "V999");
  EXPECT_EQ(FindVendor(Slot(0x10, 1000 >> 8, 1000 & 0xFF)), nullptr);
  EXPECT_EQ(FindVendor(Slot(0x10, 1199 >> 8, 1199 & 0xFF)), nullptr);
}

TEST_F(VendorTable, FoundWhateverTheCaseOfItsName) {
  WriteBytes("vendor.ini", "00:00:0C Lower\r\n");
  ASSERT_EQ(LoadVendorTable(), 0);
  ASSERT_NE(FindVendor(Slot(0x00, 0x00, 0x0c)), nullptr);
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x00, 0x0c))->name, "Lower");
  WriteBytes("VENDOR.INI", "00:00:0C Upper\r\n");
  ASSERT_EQ(LoadVendorTable(), 0);
  EXPECT_STREQ(FindVendor(Slot(0x00, 0x00, 0x0c))->name, "Upper");
}

TEST_F(VendorTable, NoFileLeavesTheTableEmpty) {
  EXPECT_EQ(LoadVendorTable(), -1);
  EXPECT_EQ(VendorCount(), 0);
  EXPECT_EQ(FindVendor(Slot(0, 0, 0)), nullptr);
  WriteBytes("VENDOR.INI", "00:00:0C One\n");
  ASSERT_EQ(LoadVendorTable(), 0);
  ASSERT_NE(FindVendor(Slot(0, 0, 0x0c)), nullptr);
  // Loading again starts from an empty table; freeing twice is harmless.
  WriteBytes("VENDOR.INI", "08:00:20 Two\n");
  ASSERT_EQ(LoadVendorTable(), 0);
  EXPECT_EQ(VendorCount(), 1);
  EXPECT_EQ(FindVendor(Slot(0, 0, 0x0c)), nullptr);
  FreeVendorTable();
  FreeVendorTable();
  EXPECT_EQ(VendorCount(), 0);
  EXPECT_EQ(FindVendor(Slot(0x08, 0, 0x20)), nullptr);
}

TEST_F(VendorTable, NoMemoryForTheBlock) {
  WriteBytes("VENDOR.INI", "00:00:0C One\n");
  SetMemoryLimit(1);
  MessageCapture messages;  // before graphics the box goes to the console
  EXPECT_EQ(LoadVendorTable(), -1);
  auto lines = messages.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " メモリが足りないので");
  EXPECT_EQ(lines[1], "   VENDOR.INIがロードできません");
  EXPECT_EQ(VendorCount(), 0);
  EXPECT_EQ(FindVendor(Slot(0, 0, 0x0c)), nullptr);
}

}  // namespace
