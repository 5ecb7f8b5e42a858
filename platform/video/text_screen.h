// The text mode screen: what a DOS/V PC shows of the console before graphics
// start and after they end, 80 x 25 cells of 8 x 19 pixels that scroll up at
// the bottom. The console writes to it beside standard output; a window shows
// it while graphics are off.
#pragma once
#include <cstddef>
#include <cstdint>

// DOS/V's text mode on the 640 x 480 screen.
constexpr int kTextModeColumns = 80;
constexpr int kTextModeRows = 25;
constexpr int kTextModeCellWidth = 8;
constexpr int kTextModeCellHeight = 19;

// Writes Shift-JIS text at the text cursor: line feed goes to column 1 of the
// next row, carriage return to column 1, tab to the next column 8 n + 1,
// backspace one column back; a character that would pass column 80 goes on
// at the next row; below row 25 the screen scrolls up a row.
void WriteTextScreen(const char* text, size_t length);
// Empty, cursor home: what setting a video mode leaves.
void ClearTextScreen();
// The picture, 640 x 480 palette indices: 0 behind, 7 the glyphs.
const uint8_t* TextScreenPixels();
// The UTF-8 text of a cell (column and row from 1), at most 4 bytes, as
// ConsoleCellUtf8 gives a console cell's: a space for an empty cell, nothing
// for the second half of a double-byte character.
size_t TextScreenCellUtf8(int column, int row, char* out);
// Cursor, counted from 1.
int TextScreenColumn();
int TextScreenRow();
