// The generated screen font against unifont_jp.hex, and the small font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/video/screen_font.h"
#include "platform/video/sjis_table.h"
#include "platform/video/small_font.h"
#include "platform/video/surface.h"

namespace {

// Glyphs of the hex file by code point, as hex digit strings.
const std::map<uint32_t, std::string>& HexFont() {
  // Built on the first call and kept for the later ones. A file that cannot be opened gives an
  // empty map, which the tests take as the sign to skip.
  static std::map<uint32_t, std::string> font = [] {
    std::map<uint32_t, std::string> f;
    const char* path = std::getenv("UNIFONT_JP_HEX");
    FILE* in = std::fopen(path ? path : "/usr/share/unifont/unifont_jp.hex", "r");
    if (!in) return f;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
      char* colon = std::strchr(line, ':');
      if (!colon) continue;
      std::string hex(colon + 1);
      while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
      // strtoul stops at the colon, so "0041:..." is stored under 0x41. A code point listed twice
      // keeps its last glyph.
      f[static_cast<uint32_t>(std::strtoul(line, nullptr, 16))] = hex;
    }
    std::fclose(in);
    return f;
  }();
  return font;
}

// Two upper-case digits a byte, to compare as text with the hex file: 16 bytes give 32 digits. The
// third char of the buffer holds snprintf's NUL.
std::string ToHex(const uint8_t* bits, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", bits[i]);
    s += b;
  }
  return s;
}

TEST(ScreenFont, GlyphsMatchTheHexFile) {
  // Without this skip, at() would throw on the empty map.
  if (HexFont().empty()) GTEST_SKIP() << "unifont_jp.hex not found";
  struct Case {
    uint16_t code;  // single byte or lead << 8 | trail
    uint32_t code_point;
  } cases[] = {
      {0x41, 0x0041},    // A
      {0x5C, 0x005C},    // code page 932 keeps the backslash
      {0x7E, 0x007E},    // and the tilde
      {0xB1, 0xFF71},    // half-width katakana A
      {0xDF, 0xFF9F},    // last half-width katakana
      {0x9153, 0x5168},  // 全
      {0x8160, 0x301C},  // wave dash: shown as U+301C
      {0x82A0, 0x3042},  // あ
      {0x889F, 0x4E9C},  // first level-1 kanji
      {0xEAA4, 0x7199},  // last JIS X 0208 kanji
      {0x8140, 0x3000},  // ideographic space
  };
  for (const Case& c : cases) {
    const std::string& hex = HexFont().at(c.code_point);
    // Narrow glyphs are 16 rows of one byte, wide ones 16 rows of two, hence 16 or 32 bytes below.
    if (c.code < 0x100) {
      const uint8_t* g = SingleByteGlyph(static_cast<uint8_t>(c.code));
      // Fatal, since ToHex would read through the null pointer.
      ASSERT_NE(g, nullptr) << std::hex << c.code;
      EXPECT_EQ(ToHex(g, 16), hex) << std::hex << c.code;
    } else {
      const uint8_t* g = DoubleByteGlyph(c.code);
      ASSERT_NE(g, nullptr) << std::hex << c.code;
      EXPECT_EQ(ToHex(g, 32), hex) << std::hex << c.code;
    }
  }
  EXPECT_EQ(ToHex(ReplacementGlyph(), 16), HexFont().at(0xFFFD));
}

TEST(ScreenFont, NarrowGlyphsOfDoubleByteCodesAreCentred) {
  if (HexFont().empty()) GTEST_SKIP() << "unifont_jp.hex not found";
  // Greek capital alpha (83 9F) is 8 wide in the font.
  const std::string& hex = HexFont().at(0x0391);
  // 32 digits are 16 rows of 8 pixels. This also keeps every substr below within the string.
  ASSERT_EQ(hex.size(), 32u);
  const uint8_t* g = DoubleByteGlyph(0x839F);
  ASSERT_NE(g, nullptr);
  for (int row = 0; row < 16; ++row) {
    // Shifting by 4 leaves four blank columns on either side: a row of 0x18 must come out as
    // 0x0180, the bytes 01 80.
    unsigned narrow = static_cast<unsigned>(std::stoul(hex.substr(row * 2, 2), nullptr, 16));
    EXPECT_EQ(g[2 * row] << 8 | g[2 * row + 1], static_cast<int>(narrow << 4)) << row;
  }
  // A box drawing's horizontal stroke (84 9F) still spans the whole cell.
  const uint8_t* box = DoubleByteGlyph(0x849F);
  ASSERT_NE(box, nullptr);
  bool full_row = false;
  // Both bytes must be FF in the same row. A narrow glyph centred as above could not pass, as its
  // outer columns are blank.
  for (int row = 0; row < 16; ++row) full_row |= box[2 * row] == 0xFF && box[2 * row + 1] == 0xFF;
  EXPECT_TRUE(full_row);
}

TEST(ScreenFont, EveryCharacterOfTheCodePageHasAGlyph) {
  // Only the user-defined area (lead F0-F9) has no glyphs.
  int missing = 0, characters = 0;
  // The ranges also take in pairs that are no characters, such as trail 7F or leads A0-DF. Those
  // have no Unicode value and must have no glyph either.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      if (DoubleByteUnicode(code) == 0) {
        EXPECT_EQ(DoubleByteGlyph(code), nullptr) << std::hex << code;
        continue;
      }
      ++characters;
      if (lead >= 0xF0 && lead <= 0xF9) continue;
      if (DoubleByteGlyph(code) == nullptr) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  // Keeps the check above from passing on an empty table, where nothing would be missing.
  EXPECT_GT(characters, 7000);
  for (int b = 0; b < 256; ++b) {
    // The space counts as having a glyph, though it shows nothing. Control codes, 7F, 80, A0 and
    // E0-FF must give null.
    bool expected = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
    EXPECT_EQ(SingleByteGlyph(static_cast<uint8_t>(b)) != nullptr, expected) << std::hex << b;
  }
}

TEST(ScreenFont, NoGlyphOutsideTheCodeRanges) {
  // Trails 7F, 3F and FD, then leads A0, 80 and FD, and last a single-byte code with a zero lead.
  for (uint16_t code : {0x817F, 0x813F, 0x81FD, 0xA040, 0x8000, 0xFD40, 0x0041}) {
    EXPECT_EQ(DoubleByteGlyph(code), nullptr) << std::hex << code;
    EXPECT_EQ(DoubleByteUnicode(code), 0) << std::hex << code;
  }
}

// The small font's strokes, read back from the framebuffer.
class SmallFont : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSurface();
    InitGraphics();
  }
  // The ink of one character drawn at (100, 100), as 9 rows of 6 columns.
  std::vector<std::string> Ink(char c) {
    // Clears the same area that is scanned below, both edges included, so ink of an earlier call
    // is not taken for this character's.
    FillRect(90, 90, 130, 130, 0);
    char text[2] = {c, 0};
    DrawText(100, 100, text, 15, kSmallFont);
    std::vector<std::string> rows;
    for (int y = 90; y <= 130; ++y) {
      for (int x = 90; x <= 130; ++x) {
        // The last column and the last row of the cell must stay blank, which keeps neighbouring
        // characters apart: with an advance of 6, ink may lie in x 100 to 104 only.
        bool inside = x >= 100 && x < 100 + kSmallFontAdvance - 1 && y >= 100 + kSmallFontInkTop &&
                      y < 100 + kSmallFontHeight - 1;
        if (!inside) {
          EXPECT_EQ(PixelAt(x, y), 0) << c << " at " << x - 100 << "," << y - 100;
        }
      }
    }
    for (int y = 0; y < kSmallFontHeight; ++y) {
      std::string row;
      for (int x = 0; x < kSmallFontAdvance; ++x) row += PixelAt(100 + x, 100 + y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(SmallFont, CharactersStayInTheirBoxAndDiffer) {
  const char* set = "0123456789.%kKM/-x";
  // Keyed by the whole picture, so emplace fails when two characters look alike, and the entry it
  // returns names the earlier one.
  std::map<std::vector<std::string>, char> seen;
  for (const char* p = set; *p; ++p) {
    EXPECT_TRUE(SmallFontHas(*p));
    std::vector<std::string> ink = Ink(*p);
    bool any = false;
    // A single blank character would still be unique in the map, so ink is checked separately.
    for (const std::string& row : ink) any |= row.find('#') != std::string::npos;
    EXPECT_TRUE(any) << *p;
    auto [it, fresh] = seen.emplace(ink, *p);
    EXPECT_TRUE(fresh) << *p << " looks like " << it->second;
  }
}

TEST_F(SmallFont, LabelsAdvanceSixPixelsAndSpacesDrawNothing) {
  // The space takes a full advance too: 4 characters of 6 pixels.
  EXPECT_EQ(TextWidth(" 100", kSmallFont), 24);
  EXPECT_EQ(TextWidth("", kSmallFont), 0);
  std::vector<std::string> one = Ink('1');
  FillRect(0, 0, 639, 479, 0);
  DrawText(200, 300, " 1?", 15, kSmallFont);
  for (int y = 0; y < kSmallFontHeight; ++y) {
    for (int x = 0; x < 18; ++x) {
      // The space covers columns 0-5, the 1 columns 6-11 and the question mark 12-17. Column 8 is
      // thus compared with column 2 of the 1 drawn alone, and the outer cells must be blank.
      bool expected = x >= 6 && x < 12 && one[y][x - 6] == '#';
      EXPECT_EQ(PixelAt(200 + x, 300 + y) != 0, expected) << x << "," << y;
    }
  }
  // Shows that the blank third cell above is that of a character the font lacks.
  EXPECT_FALSE(SmallFontHas('?'));
}

}  // namespace
