// The small stroked font: digits, space and the signs scale labels need
// ('.', '%', 'k', 'K', '/', '-', 'x'), drawn as one-pixel strokes.
//
// Every character advances 6 pixels. Its box is 9 pixels high from the text's
// top edge; the strokes fill a 5 x 7 area one row below that edge, so a label
// whose top edge lies on the last row of a graph stands in the band beneath.
// Other characters advance without drawing.
#pragma once

constexpr int kSmallFontAdvance = 6;
constexpr int kSmallFontHeight = 9;
constexpr int kSmallFontInkTop = 1;  // first row with strokes, from the top edge
constexpr int kSmallFontInkWidth = 5;
constexpr int kSmallFontInkHeight = 7;

int SmallFontWidth(const char* text);
// Whether the font has strokes (or is the space) for a character.
bool SmallFontHas(char c);
// Paints the strokes with the text's top-left corner at (x, y), clipped; no
// console bookkeeping.
void PaintSmallFontText(int x, int y, const char* text, int colour);
