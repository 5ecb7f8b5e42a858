// Choosing how one 8 x 19 text cell of the framebuffer shows in one terminal
// cell: a block element (eighths, halves, quadrants) or a space, in the two
// palette colours that fit the cell's pixels best.
#pragma once
#include <cstdint>

struct CellBlock {
  uint32_t code;  // Unicode code point: U+0020 or one of U+2580-U+259F
  uint8_t fg;     // palette index of the part the block covers
  uint8_t bg;     // palette index of the rest (the whole cell for a space)
};

// With spaces only (a terminal whose character set has no block elements)
// every cell is a space in the one colour that fits it best.
void SetCellBlocksSpacesOnly(bool on);

// `pixels` points at the cell's top-left pixel; rows are `stride` bytes apart.
// `rgb` gives the colour that each of the 16 palette indices shows.
CellBlock ChooseCellBlock(const uint8_t* pixels, int stride, const uint8_t rgb[16][3]);

// The two colours of a cell that holds a character: the glyph's and the one
// right behind it, found apart from the rows and columns of one colour that
// frames and bands lay across the cell. `prefer_fg` (or -1) is the colour the
// glyph is expected in; a cell without a glyph gets it, or else a colour that
// stands out from the background.
void ChooseTextColours(const uint8_t* pixels, int stride, const uint8_t rgb[16][3], int prefer_fg,
                       uint8_t& fg, uint8_t& bg);

// Copies the cell into `out` (8 x 19, rows 8 bytes apart) with the pixels in
// the colours of `spill` (a bit for each palette index) replaced, in each row
// that holds other colours too, by the commonest of those: strokes of a glyph
// whose character belongs to the next cell. Rows wholly in such a colour stay.
void LeaveOutSpill(const uint8_t* pixels, int stride, uint16_t spill, uint8_t* out);
