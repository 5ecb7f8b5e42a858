// Shift-JIS character boundaries and the UTF-8 conversions.
#include "platform/video/sjis.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/video/sjis_table.h"

namespace {

// UTF-8 text of a u8 literal (the plain literals here are Shift-JIS).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Sjis, CharacterLength) {
  struct Case {
    std::string bytes;
    size_t length;
  } cases[] = {
      {"A", 1},
      {"\x91\x53", 2},  // 全
      {"\x81\x60", 2},  // wave dash
      {"\xB1", 1},      // half-width katakana
      {"\x81", 1},      // lead byte at the end
      {"\x81 ", 1},     // lead byte before an invalid trail
      {"\x81\x7F", 1},  // 7F is no trail byte
      {"\xFC\xFC", 2},  // highest pair
      {"\xFD\x40", 1},  // FD is no lead byte
      {"\xA0\x40", 1},  // neither is A0
      {std::string("\x81\0", 2), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SjisCharLength(c.bytes.data(), c.bytes.size()), c.length) << c.bytes;
  }
  EXPECT_EQ(SjisCharLength("", 0), 0u);
  // With a NUL-terminated text a lead byte before the NUL is one byte.
  std::string cut = "\x91";
  EXPECT_EQ(SjisCharLength(cut.c_str()), 1u);
  EXPECT_EQ(SjisCharLength(cut.c_str() + 1), 0u);
  EXPECT_EQ(SjisCharLength("\x91\x53"), 2u);
}

TEST(Sjis, ToUtf8) {
  struct Case {
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {"\x82\x73\x82\x6E\x82\x71\x82\x6C\x82\x60 for DOS/V",
       U8(u8"ＴＯＲＭＡ for DOS/V")},  // NOLINT
      {"\x83\x82\x83\x6A\x83\x5E\x83\x82\x81\x5B\x83\x68", U8(u8"モニタモード")},
      {"\xC3\xDE\xB0\xC0", U8(u8"ﾃﾞｰﾀ")},
      {"\x81\x60", "\xEF\xBD\x9E"},  // 81 60 is U+FF5E as code page 932 has it
      {"\\~", "\\~"},
      {"a\n\r\tb", "a\n\r\tb"},
      {"\x81", "\xEF\xBF\xBD"},      // cut double-byte character
      {"\x81 x", "\xEF\xBF\xBD x"},  // invalid trail: the trail byte stays itself
      {"\x80\xA0\xFD\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x85\x40", "\xEF\xBF\xBD"},  // unassigned pair
  };
  for (const Case& c : cases) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
}

TEST(Sjis, FromUtf8) {
  struct Case {
    std::string utf8;
    std::string sjis;
    bool complete;
  } cases[] = {
      {U8(u8"全角"), "\x91\x53\x8A\x70", true},
      {U8(u8"〜"), "\x81\x60", true},  // both the wave dash and the fullwidth tilde
      {U8(u8"～"), "\x81\x60", true},
      {U8(u8"ｱｲｳ"), "\xB1\xB2\xB3", true},
      {"plain 7-bit\n", "plain 7-bit\n", true},
      {U8(u8"a😀b"), "a?b", false},     // no code
      {"a\xC3(b", "a?(b", false},      // malformed
      {"\xE3\x81", "??", false},       // cut sequence
      {"\xC0\xAF", "??", false},       // overlong
      {"\xED\xA0\x80", "???", false},  // surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToSjis(c.utf8, out), c.complete) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
  }
}

TEST(Sjis, EveryDoubleByteCharacterSurvivesTheRoundTrip) {
  // Code page 932 has duplicates (NEC and IBM rows): the code that comes back
  // may differ, its character may not.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      if (DoubleByteUnicode(code) == 0) continue;
      std::string sjis = {static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8 = SjisToUtf8(sjis), back;
      ASSERT_TRUE(Utf8ToSjis(utf8, back)) << std::hex << code;
      EXPECT_EQ(SjisToUtf8(back), utf8) << std::hex << code;
    }
  }
}

}  // namespace
