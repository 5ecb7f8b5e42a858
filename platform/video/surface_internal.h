// Surface painting for the host layer itself: no console bookkeeping, so the
// console can paint its own cells.
#pragma once
#include <cstddef>
#include <cstdint>

uint8_t* MutableFramebuffer();
void MarkSurfaceChanged();
// Clips and normalises; returns false when nothing is left.
bool ClipRect(int& left, int& top, int& right, int& bottom);
void PaintRect(int left, int top, int right, int bottom, int colour);
// A glyph of `width` (8 or 16) x 16, most significant bit at the left, set
// bits in colour, clipped to the screen.
void PaintGlyph(int x, int y, const uint8_t* bits, int width, int colour);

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
