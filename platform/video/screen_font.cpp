// Glyphs of the screen font for a character, with the replacement glyph where
// the font has none.
#include "platform/video/screen_font.h"

ScreenGlyph ScreenFontGlyph(const char* p, size_t length) {
  if (length == 2) {
    uint16_t code =
        static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
    if (const uint8_t* bits = DoubleByteGlyph(code)) return {bits, 16, 0, 16};
    return {ReplacementGlyph(), 8, 4, 16};
  }
  if (const uint8_t* bits = SingleByteGlyph(static_cast<uint8_t>(p[0]))) return {bits, 8, 0, 8};
  return {ReplacementGlyph(), 8, 0, 8};
}
