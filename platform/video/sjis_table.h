// Shift-JIS code tables, generated at build time beside the screen font.
#pragma once
#include <cstddef>
#include <cstdint>

// Unicode code point of a double-byte code (lead << 8 | trail); 0 when the
// pair is no character of code page 932.
uint16_t DoubleByteUnicode(uint16_t code);

// Code points beyond ASCII that code page 932 can encode, sorted by code
// point; sjis is one byte (< 0x100) or lead << 8 | trail.
struct UnicodeSjisPair {
  uint16_t unicode;
  uint16_t sjis;
};
extern const UnicodeSjisPair kUnicodeToSjis[];
extern const size_t kUnicodeToSjisCount;
