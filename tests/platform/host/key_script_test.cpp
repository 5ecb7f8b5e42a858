/*
 * Parses key scripts into lists of ScriptItem and checks each item's kind and its bytes, count or
 * path. Plain keys and quoted text both end up as the bytes the keyboard would offer, with quoted
 * UTF-8 converted to Shift-JIS on the way.
 */
#include "platform/host/key_script.h"

#include <gtest/gtest.h>

TEST(KeyScript, ParsesKeysWaitsAndFiles) {
  std::vector<ScriptItem> items;
  std::string error;
  ASSERT_EQ(0, ParseKeyScript("F1 enter wait:3 'a b' eof shot:x.png text:t.txt break Esc pgdn",
                              items, error))
      << error;
  // Ten words give twelve items, because the quoted 'a b' becomes one item for each character, its
  // space included.
  ASSERT_EQ(12u, items.size());
  // A key without a character is two bytes, a zero and then its scan code, as with pgdn at the
  // end.
  EXPECT_EQ((std::vector<uint8_t>{0, 0x3B}), items[0].bytes);
  EXPECT_EQ((std::vector<uint8_t>{0x0D}), items[1].bytes);
  EXPECT_EQ(ScriptItemKind::kWait, items[2].kind);
  EXPECT_EQ(3u, items[2].count);
  EXPECT_EQ((std::vector<uint8_t>{'a'}), items[3].bytes);
  EXPECT_EQ((std::vector<uint8_t>{' '}), items[4].bytes);
  EXPECT_EQ((std::vector<uint8_t>{'b'}), items[5].bytes);
  EXPECT_EQ(ScriptItemKind::kEof, items[6].kind);
  EXPECT_EQ("x.png", items[7].path);
  EXPECT_EQ(ScriptItemKind::kText, items[8].kind);
  EXPECT_EQ(ScriptItemKind::kBreak, items[9].kind);
  EXPECT_EQ((std::vector<uint8_t>{0x1B}), items[10].bytes);
  EXPECT_EQ((std::vector<uint8_t>{0, 0x51}), items[11].bytes);
}

TEST(KeyScript, QuotedTextBecomesShiftJis) {
  std::vector<ScriptItem> items;
  std::string error;
  ASSERT_EQ(0, ParseKeyScript(reinterpret_cast<const char*>(u8"'全ｱ'"), items, error)) << error;
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ((std::vector<uint8_t>{0x91, 0x53}), items[0].bytes);  // one offer, two bytes
  EXPECT_EQ((std::vector<uint8_t>{0xB1}), items[1].bytes);
  // A character the keyboard can't give is an error, not a '?' typed.
  for (const char8_t* script : {u8"'caf\u00e9'", u8"'\U0001F600'", u8"'\xff'"}) {
    EXPECT_EQ(-1, ParseKeyScript(reinterpret_cast<const char*>(script), items, error));
    EXPECT_NE(std::string::npos, error.find("Shift-JIS")) << error;
  }
}
