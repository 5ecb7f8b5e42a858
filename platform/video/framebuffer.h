// The framebuffer of palette indices and the palette: the pixels under both
// the console's cells and the drawing operations (surface.h), painted here
// without any console bookkeeping.
#pragma once
#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Palette: indices map to colour registers as the VGA attribute controller
// does by default; registers hold red, green and blue 0-63.
int PaletteRegister(int index);
void SetColourRegister(int reg, int red, int green, int blue);
void GetColourRegister(int reg, uint8_t rgb[3]);
// The 8-bit RGB that a palette index shows ((v << 2) | (v >> 4) per channel).
void IndexColour(int index, uint8_t rgb[3]);

// Graphics mode (InitGraphics) or the text console (CloseGraphicsMode).
bool GraphicsActive();
void SetGraphicsActive(bool active);

// Host side: the framebuffer of palette indices, row by row.
const uint8_t* Framebuffer();
uint8_t PixelAt(int x, int y);
// Counts every change to the framebuffer or palette, so displays can skip
// presenting an unchanged screen.
uint32_t SurfaceGeneration();

// Painting for the host layer itself. Whoever takes the framebuffer to write
// in it may paint anywhere: every cell's tag (below) is dropped.
uint8_t* MutableFramebuffer();
void MarkSurfaceChanged();
// Clips and normalises; returns false when nothing is left.
bool ClipRect(int& left, int& top, int& right, int& bottom);
void PaintRect(int left, int top, int right, int bottom, int colour);
// A glyph of `width` (8 or 16) x 16, most significant bit at the left, set
// bits in colour, clipped to the screen.
void PaintGlyph(int x, int y, const uint8_t* bits, int width, int colour);
// The grid of text cells that console text is painted in: 80 x 25 cells of
// 8 x 19 pixels from the top-left corner (pixel rows 475-479 lie below it),
// columns and rows counted from 0 here.
constexpr int kGridColumns = 80;
constexpr int kGridRows = 25;
constexpr int kGridCellWidth = 8;
constexpr int kGridCellHeight = 19;
// Paints a cell whole: `background` over its 8 x 19 pixels and the 8 x 16
// glyph `bits` (one byte a row, most significant bit at the left) in
// `foreground` over its top 16 rows. The cell keeps `tag` (not 0) until any
// other painting reaches one of its pixels, so a painter that gives each tag
// to one picture (bits and colours) only may leave a cell that shows its tag
// as it is: its pixels are that picture already.
void PaintCell(int column, int row, const uint8_t bits[16], int foreground, int background,
               uint32_t tag);
// The tag of the picture a cell shows, or 0 (painted otherwise since, or never).
uint32_t CellTag(int column, int row);
// All the tags, row by row, kGridColumns a row: for a painter that looks at
// many cells.
const uint32_t* CellTags();
// Power-on: every pixel 0, the default colour registers, graphics off. Marks
// no change (the caller does).
void ResetFramebuffer();
