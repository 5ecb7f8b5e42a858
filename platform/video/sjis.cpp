// Shift-JIS conversions over the generated code tables.
#include "platform/video/sjis.h"

#include <algorithm>

#include "platform/video/sjis_table.h"

// Converts text between Shift-JIS and UTF-8 one character at a time, with a Unicode code point as
// the step between. Towards UTF-8 the double-byte table gives the code point, which is then
// encoded; towards Shift-JIS the sequence is decoded and looked up in the sorted table. Bad input
// never stops a conversion: a substitute character is written and the walk goes on.
uint32_t SjisCodePoint(const char* p, size_t length) {
  uint8_t b = static_cast<uint8_t>(p[0]);
  if (length == 2) {
    uint16_t cp = DoubleByteUnicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(p[1])));
    return cp != 0 ? cp : 0xFFFD;
  }
  if (b < 0x80) return b;
  // Half-width katakana run in the same order in both codes: B1 gives FF61 + 10 = FF71 (hex).
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  return 0xFFFD;
}

size_t EncodeUtf8(uint32_t cp, char* out) {
  // Surrogates and values past 10FFFF have no UTF-8 form, so they are replaced before the length
  // is chosen.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    // U+3042 becomes E3 81 82: the top 4 bits, then two groups of 6.
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(uint32_t cp, std::string& out) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  // Fits two-byte characters that become three bytes; half-width katakana grow from one to three,
  // so the string may still reallocate.
  out.reserve(sjis.size() * 3 / 2);
  size_t i = 0;
  while (i < sjis.size()) {
    size_t n = SjisCharLength(sjis.data() + i, sjis.size() - i);
    AppendUtf8(SjisCodePoint(sjis.data() + i, n), out);
    i += n;
  }
  return out;
}

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length and the code point,
// or length 1 and 0xFFFFFFFF for a malformed one.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  uint8_t b = static_cast<uint8_t>(s[i]);
  size_t n;
  uint32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, cp = b & 0x07, min = 0x10000;
  } else {
    cp = 0xFFFFFFFF;
    return 1;
  }
  if (i + n > s.size()) {
    cp = 0xFFFFFFFF;
    return 1;
  }
  for (size_t k = 1; k < n; ++k) {
    uint8_t c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      cp = 0xFFFFFFFF;
      return 1;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below 80 hex. A malformed sequence
  // counts as one byte, so decoding resumes at the very next byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFFFFFF;
  return cp == 0xFFFFFFFF ? 1 : n;
}

// Shift-JIS code of a code point beyond ASCII, or -1.
int FindSjis(uint32_t cp) {
  // Table entries are 16 bits wide; this also turns the malformed marker 0xFFFFFFFF into -1.
  if (cp > 0xFFFF) return -1;
  const UnicodeSjisPair* end = kUnicodeToSjis + kUnicodeToSjisCount;
  const UnicodeSjisPair* it = std::lower_bound(
      kUnicodeToSjis, end, cp,
      [](const UnicodeSjisPair& pair, uint32_t value) { return pair.unicode < value; });
  if (it == end || it->unicode != cp) return -1;
  return it->sjis;
}

}  // namespace

bool Utf8ToSjis(std::string_view utf8, std::string& sjis) {
  // Emptied before the input is read, so utf8 must not view this same string.
  sjis.clear();
  bool complete = true;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    i += DecodeUtf8(utf8, i, cp);
    int code = cp < 0x80 ? static_cast<int>(cp) : FindSjis(cp);
    if (code < 0) {
      sjis += '?';
      complete = false;
    } else if (code > 0xFF) {
      sjis += static_cast<char>(code >> 8);
      sjis += static_cast<char>(code & 0xFF);
    } else {
      sjis += static_cast<char>(code);
    }
  }
  return complete;
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::string sjis;
  Utf8ToSjis(utf8, sjis);
  return sjis;
}
