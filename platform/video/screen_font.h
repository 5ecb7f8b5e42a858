// The screen font, generated at build time from GNU Unifont's Japanese set and
// indexed by Shift-JIS code.
#pragma once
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
