// Generates the screen font and the Shift-JIS code table from GNU Unifont's
// Japanese set (unifont_jp.hex: "XXXX:" code point, then 32 hex digits for an
// 8 x 16 glyph or 64 for 16 x 16).
//
// Codes are mapped to Unicode with the C library's iconv for code page 932, so
// the table agrees with the compiler's -fexec-charset=CP932:
// - single bytes: ASCII 20-7E and half-width katakana A1-DF, 8 x 16;
// - double bytes: lead 81-9F or E0-FC, trail 40-7E or 80-FC, 16 x 16. An 8-wide
//   glyph of a double-byte code (Greek, Cyrillic, signs, box drawings) is
//   centred in the 16-wide cell; box drawings keep touching the cell's edges.
// One glyph is chosen by meaning rather than by the code page's mapping: 81 60
// is the wave dash of JIS X 0208 and shows U+301C, since the font's fullwidth
// tilde (U+FF5E, what code page 932 maps it to) sits at the top of the cell.
//
// Output: one C++ file defining SingleByteGlyph, DoubleByteGlyph,
// ReplacementGlyph (platform/video/screen_font.h) and the code tables of
// platform/video/sjis_table.h. Glyph bytes go into string literals, which compile
// far faster than the same bytes as a list of numbers.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct HexGlyph {
  int width = 0;  // 8 or 16
  uint8_t bits[32] = {};
};

constexpr int kFirstLeadLow = 0x81, kLastLeadLow = 0x9F;
constexpr int kFirstLeadHigh = 0xE0, kLastLeadHigh = 0xFC;
constexpr int kFirstTrail = 0x40, kLastTrail = 0xFC;
constexpr int kLeadCount =
    (kLastLeadLow - kFirstLeadLow + 1) + (kLastLeadHigh - kFirstLeadHigh + 1);
constexpr int kTrailCount = kLastTrail - kFirstTrail + 1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int ReadHexFile(const char* path, std::map<uint32_t, HexGlyph>& glyphs) {
  FILE* in = std::fopen(path, "r");
  if (!in) {
    std::fprintf(stderr, "make_screen_font: cannot open %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  char line[256];
  int number = 0;
  while (std::fgets(line, sizeof line, in)) {
    ++number;
    char* colon = std::strchr(line, ':');
    if (!colon) continue;
    uint32_t cp = static_cast<uint32_t>(std::strtoul(line, nullptr, 16));
    const char* hex = colon + 1;
    size_t digits = 0;
    while (HexDigit(hex[digits]) >= 0) ++digits;
    if (digits != 32 && digits != 64) {
      std::fprintf(stderr, "make_screen_font: %s:%d: glyph of %zu digits\n", path, number, digits);
      continue;
    }
    HexGlyph g;
    g.width = digits == 32 ? 8 : 16;
    for (size_t i = 0; i < digits / 2; ++i) {
      g.bits[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
    }
    glyphs[cp] = g;
  }
  std::fclose(in);
  return 0;
}

// Converts bytes with an open iconv descriptor; returns the single code point
// of the result, or 0 when the input is no (single) character.
uint32_t Convert(iconv_t cd, const uint8_t* bytes, size_t length, uint8_t* out,
                 size_t* out_length) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
  size_t in_left = length;
  char* o = reinterpret_cast<char*>(out);
  size_t o_left = 8;
  if (iconv(cd, &in, &in_left, &o, &o_left) == static_cast<size_t>(-1) || in_left != 0) return 0;
  *out_length = 8 - o_left;
  return 1;
}

uint32_t SjisToUnicode(iconv_t to_unicode, const uint8_t* bytes, size_t length) {
  uint8_t out[8];
  size_t n = 0;
  if (!Convert(to_unicode, bytes, length, out, &n) || n != 4) return 0;
  return static_cast<uint32_t>(out[0]) | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

// Shift-JIS code of a code point (one byte, or lead << 8 | trail), 0 if none.
uint16_t UnicodeToSjis(iconv_t to_sjis, uint32_t cp) {
  uint8_t in[4] = {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8),
                   static_cast<uint8_t>(cp >> 16), static_cast<uint8_t>(cp >> 24)};
  uint8_t out[8];
  size_t n = 0;
  if (!Convert(to_sjis, in, 4, out, &n)) return 0;
  if (n == 1) return out[0];
  if (n == 2) return static_cast<uint16_t>(out[0] << 8 | out[1]);
  return 0;
}

int LeadSlot(int lead) {
  if (lead >= kFirstLeadLow && lead <= kLastLeadLow) return lead - kFirstLeadLow;
  if (lead >= kFirstLeadHigh && lead <= kLastLeadHigh) {
    return kLastLeadLow - kFirstLeadLow + 1 + lead - kFirstLeadHigh;
  }
  return -1;
}

bool IsTrail(int trail) { return trail >= 0x40 && trail <= 0xFC && trail != 0x7F; }

// Appends bytes to a C++ string literal body. Octal escapes are at most three
// digits, so a digit may follow one unescaped.
void AppendLiteralBytes(std::string& out, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"' && b != '?') {
      out += static_cast<char>(b);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      out += esc;
    }
  }
}

void WriteNumbers(FILE* out, const std::string& decl, const std::vector<unsigned>& values) {
  std::fprintf(out, "%s = {", decl.c_str());
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n" : "", values[i]);
  }
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_screen_font unifont_jp.hex output.cpp\n");
    return 2;
  }
  std::map<uint32_t, HexGlyph> font;
  if (ReadHexFile(argv[1], font) != 0) return 1;
  iconv_t to_unicode = iconv_open("UTF-32LE", "CP932");
  iconv_t to_sjis = iconv_open("CP932", "UTF-32LE");
  if (to_unicode == reinterpret_cast<iconv_t>(-1) || to_sjis == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "make_screen_font: iconv has no CP932\n");
    return 1;
  }

  // Single bytes: 256 glyphs of 16 bytes, a bit set per present code.
  std::vector<uint8_t> single(256 * 16, 0);
  std::vector<unsigned> single_present(8, 0);
  int single_count = 0;
  for (int b = 0x20; b <= 0xDF; ++b) {
    if (b > 0x7E && b < 0xA1) continue;
    uint8_t byte = static_cast<uint8_t>(b);
    uint32_t cp = SjisToUnicode(to_unicode, &byte, 1);
    auto it = font.find(cp);
    if (cp == 0 || it == font.end() || it->second.width != 8) {
      std::fprintf(stderr, "make_screen_font: no 8 x 16 glyph for byte %02X (U+%04X)\n", b, cp);
      continue;
    }
    std::memcpy(&single[b * 16], it->second.bits, 16);
    single_present[b / 32] |= 1u << (b % 32);
    ++single_count;
  }
  auto replacement = font.find(0xFFFD);
  if (replacement == font.end() || replacement->second.width != 8) {
    std::fprintf(stderr, "make_screen_font: no 8 x 16 replacement glyph U+FFFD\n");
    return 1;
  }

  // Double bytes: a dense index over the lead and trail ranges into a store of
  // the glyphs that exist; the code table beside it.
  std::vector<unsigned> glyph_index(kLeadCount * kTrailCount, 0);
  std::vector<unsigned> code_points(kLeadCount * kTrailCount, 0);
  std::string double_store;
  int double_count = 0, codes = 0, narrow = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    int slot = LeadSlot(lead);
    if (slot < 0) continue;
    for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
      if (!IsTrail(trail)) continue;
      uint8_t pair[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
      uint32_t cp = SjisToUnicode(to_unicode, pair, 2);
      if (cp == 0 || cp > 0xFFFF) continue;
      size_t at = static_cast<size_t>(slot) * kTrailCount + (trail - kFirstTrail);
      code_points[at] = cp;
      ++codes;
      uint32_t shown = (lead == 0x81 && trail == 0x60) ? 0x301C : cp;
      auto it = font.find(shown);
      if (it == font.end()) continue;
      uint8_t bits[32];
      if (it->second.width == 16) {
        std::memcpy(bits, it->second.bits, 32);
      } else {
        // Box drawings and the horizontal bar reach the cell's edges, so their
        // edge columns are carried out to the wider cell's edges.
        bool extend = shown == 0x2015 || (shown >= 0x2500 && shown <= 0x257F);
        for (int row = 0; row < 16; ++row) {
          uint16_t wide = static_cast<uint16_t>(it->second.bits[row] << 4);
          if (extend && (wide & 0x0800)) wide |= 0xF000;
          if (extend && (wide & 0x0010)) wide |= 0x000F;
          bits[2 * row] = static_cast<uint8_t>(wide >> 8);
          bits[2 * row + 1] = static_cast<uint8_t>(wide);
        }
        ++narrow;
      }
      AppendLiteralBytes(double_store, bits, 32);
      double_store += "\"\n\"";
      glyph_index[at] = static_cast<unsigned>(++double_count);
    }
  }

  // Unicode to Shift-JIS as the code page converts it: every code point of the
  // basic plane beyond ASCII that converts, sorted by code point.
  std::vector<unsigned> reverse;
  for (uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    uint16_t code = UnicodeToSjis(to_sjis, cp);
    if (code == 0) continue;
    reverse.push_back(cp);
    reverse.push_back(code);
  }
  iconv_close(to_unicode);
  iconv_close(to_sjis);

  FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "make_screen_font: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  std::fprintf(out,
               "// Generated by make_screen_font from %s; do not edit.\n"
               "// %d single-byte glyphs, %d double-byte glyphs (%d of them centred 8-wide "
               "ones) of %d double-byte codes.\n"
               "#include \"platform/video/screen_font.h\"\n"
               "#include \"platform/video/sjis_table.h\"\n\n"
               "namespace {\n"
               "constexpr int kTrailCount = %d;\n",
               argv[1], single_count, double_count, narrow, codes, kTrailCount);
  WriteNumbers(out, "const unsigned kSinglePresent[8]", single_present);
  std::string literal;
  AppendLiteralBytes(literal, single.data(), single.size());
  std::fprintf(out, "const char kSingleGlyphs[] = \"%s\";\n", literal.c_str());
  literal.clear();
  AppendLiteralBytes(literal, replacement->second.bits, 16);
  std::fprintf(out, "const char kReplacementGlyph[] = \"%s\";\n", literal.c_str());
  WriteNumbers(out, "const uint16_t kDoubleIndex[" + std::to_string(glyph_index.size()) + "]",
               glyph_index);
  std::fprintf(out, "const char kDoubleGlyphs[] =\n\"%s\";\n", double_store.c_str());
  WriteNumbers(out, "const uint16_t kDoubleUnicode[" + std::to_string(code_points.size()) + "]",
               code_points);
  std::fprintf(out, "}  // namespace\n\n");
  WriteNumbers(out,
               "const UnicodeSjisPair kUnicodeToSjis[" + std::to_string(reverse.size() / 2) + "]",
               reverse);
  std::fprintf(
      out,
      "const size_t kUnicodeToSjisCount = %zu;\n\n"
      "static int DoubleSlot(uint16_t code) {\n"
      "  int lead = code >> 8, trail = code & 0xFF;\n"
      "  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;\n"
      "  if (lead >= 0x81 && lead <= 0x9F) return (lead - 0x81) * kTrailCount + trail - 0x40;\n"
      "  if (lead >= 0xE0 && lead <= 0xFC) return (lead - 0xE0 + 31) * kTrailCount + trail - "
      "0x40;\n"
      "  return -1;\n"
      "}\n\n"
      "const uint8_t* SingleByteGlyph(uint8_t code) {\n"
      "  if (!(kSinglePresent[code / 32] >> (code %% 32) & 1)) return nullptr;\n"
      "  return reinterpret_cast<const uint8_t*>(kSingleGlyphs) + code * 16;\n"
      "}\n\n"
      "const uint8_t* DoubleByteGlyph(uint16_t code) {\n"
      "  int slot = DoubleSlot(code);\n"
      "  if (slot < 0 || kDoubleIndex[slot] == 0) return nullptr;\n"
      "  return reinterpret_cast<const uint8_t*>(kDoubleGlyphs) + (kDoubleIndex[slot] - 1) * "
      "32;\n"
      "}\n\n"
      "const uint8_t* ReplacementGlyph() {\n"
      "  return reinterpret_cast<const uint8_t*>(kReplacementGlyph);\n"
      "}\n\n"
      "uint16_t DoubleByteUnicode(uint16_t code) {\n"
      "  int slot = DoubleSlot(code);\n"
      "  return slot < 0 ? 0 : kDoubleUnicode[slot];\n"
      "}\n",
      reverse.size() / 2);
  if (std::fclose(out) != 0) return 1;
  return 0;
}
