// Shift-JIS (code page 932) text: character boundaries and conversion to and
// from UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Length of the character at p among the n bytes left: 2 for a lead byte
// followed by a valid trail byte, otherwise 1 (a lone or badly followed lead
// byte is one invalid byte); 0 when n is 0. Never looks beyond p[n - 1].
inline size_t SjisCharLength(const char* p, size_t n) {
  if (n == 0) return 0;
  if (n >= 2 && IsSjisLead(static_cast<uint8_t>(p[0])) && IsSjisTrail(static_cast<uint8_t>(p[1]))) {
    return 2;
  }
  return 1;
}
// The same for NUL-terminated text: a lead byte before the NUL is one byte.
inline size_t SjisCharLength(const char* p) {
  uint8_t b = static_cast<uint8_t>(p[0]);
  if (b == 0) return 0;
  // p[1] exists: at worst it is the NUL.
  return IsSjisLead(b) && IsSjisTrail(static_cast<uint8_t>(p[1])) ? 2 : 1;
}

// Unicode code point of one character of `length` (1 or 2) bytes, or U+FFFD
// when the bytes are no character (a lone lead byte, 80, A0, FD-FF, an
// unassigned pair). Single bytes below 80 are themselves.
uint32_t SjisCodePoint(const char* p, size_t length);

// Appends the UTF-8 form of a code point.
void AppendUtf8(uint32_t code_point, std::string& out);
// Writes the UTF-8 form of a code point into out (room for 4); returns the length.
size_t EncodeUtf8(uint32_t code_point, char* out);

// Shift-JIS to UTF-8; bytes that are no character become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 to Shift-JIS as code page 932 converts it. Characters without a
// Shift-JIS code and malformed UTF-8 become '?'; the result is false then.
bool Utf8ToSjis(std::string_view utf8, std::string& sjis);
std::string Utf8ToSjis(std::string_view utf8);
