// The screen font, generated at build time from GNU Unifont's Japanese set and
// indexed by Shift-JIS code.
#pragma once
#include <cstddef>
#include <cstdint>

// 8 x 16 glyph of a single-byte code (ASCII, half-width katakana): 16 bytes,
// one a row, most significant bit at the left. nullptr where none exists.
const uint8_t* SingleByteGlyph(uint8_t code);
// 16 x 16 glyph of a double-byte code (lead << 8 | trail): 32 bytes, two a
// row. nullptr where none exists.
const uint8_t* DoubleByteGlyph(uint16_t code);
// 8 x 16 glyph drawn for a byte sequence that is no Shift-JIS character, or a
// character the font lacks (centred in 16 x 16 for a double-byte one).
const uint8_t* ReplacementGlyph();

// The screen font's picture of one Shift-JIS character of `length` bytes
// (SjisCharLength): its advance (8 or 16) and the glyph, where a missing
// glyph or invalid byte shows the replacement glyph.
struct ScreenGlyph {
  const uint8_t* bits;
  int width;    // of bits: 8 or 16
  int offset;   // x offset of bits inside the advance
  int advance;  // 8 or 16
};
ScreenGlyph ScreenFontGlyph(const char* p, size_t length);
