// DOS/V console text: stdout before graphics, text cells over graphics after.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 19;

// Places the cursor at a column and row of the text grid, counted from 1.
void ConsoleGotoXY(int column, int row);
// Writes Shift-JIS text at the cursor. Before graphics start it goes to
// standard output (as UTF-8 when the locale's character set is UTF-8) and to
// the text mode screen (text_screen.h). Over
// graphics each character paints its cells whole: index 0 over the 8 x 19
// cell, the 16-pixel glyph in index 7 in the cell's top 16 rows; a double-byte
// character takes two cells. Line feed goes to column 1 of the next row,
// carriage return to column 1, tab to the next column 8 n + 1; a character
// that would pass column 80 goes on at column 1 of the next row. Below row 25
// the cursor stays on row 25 (no scrolling).
void ConsoleWrite(const char* text, size_t length);
void ConsolePuts(const char* text);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The character grid that tests and the terminal display read.
enum CellKind : uint8_t {
  kCellEmpty = 0,
  kCellSingle,       // a single-byte character in `lead`
  kCellDoubleLead,   // first half of a double-byte character (lead, trail)
  kCellDoubleTrail,  // second half of the double-byte character to the left
  kCellGraphicsText  // covered by graphics text (same byte layout as above)
};
struct ConsoleCell {
  uint8_t kind;
  uint8_t lead;
  uint8_t trail;
  uint8_t half;  // for graphics text: 0 single / first half, 1 second half
};
const ConsoleCell& ConsoleCellAt(int column, int row);
// Graphics painted over the pixel rectangle: every cell with a pixel in it
// leaves the grid, and so does the other half of a double-byte character.
void ForgetCells(int left, int top, int right, int bottom);
// Graphics text drawn in the screen font at a pixel position: each character
// is recorded in the cell holding most of its glyph (a double-byte one in two
// cells).
void NoteGraphicsText(int x, int y, const char* text);
// Graphics text drawn in the small stroked font with its box's top-left corner
// at a pixel position (scale labels). Its characters with strokes, and the
// spaces between them, are recorded as graphics text in the row holding most
// of the strokes: each in the cell holding most of its strokes, in order, one
// cell each, kept within the cells the strokes reach while they fit (six-pixel
// characters do not line up with eight-pixel cells). Such a text leaves the
// grid, all of it, when graphics paint over its strokes' box; painting
// elsewhere in its cells (graph lines above a label) leaves it standing.
void NoteSmallFontText(int x, int y, const char* text, int colour);
// For a cell of small-font text: the colour it was drawn in and the first and
// last pixel rows of its strokes (which may reach into the next row of
// cells). False for any other cell.
bool SmallFontTextAt(int column, int row, int& colour, int& top, int& bottom);
// The UTF-8 text of a cell, at most 4 bytes: a space for an empty cell, the
// character for a single cell or the first half of a double-byte one (it
// stands for both cells), nothing for the second half. Bytes that are no
// character show U+FFFD. Returns the length.
size_t ConsoleCellUtf8(int column, int row, char* out);
// The grid as UTF-8 lines, one per row, trailing spaces kept (while
// graphics are off, the text mode screen's cells instead); 0 or -1.
int WriteConsoleText(const char* path);
// Cursor, counted from 1.
int ConsoleColumn();
int ConsoleRow();
// Empty grid, cursor at column 1, row 1.
void ResetConsole();

// Host side: the character set of text before graphics: -1 from the locale
// (the default), 0 Shift-JIS passed through, 1 converted to UTF-8.
// Under a locale of another character set (ASCII under the C locale, EUC-JP)
// the text goes through iconv into it, a character the set lacks as '?'.
void SetConsoleUtf8(int mode);
// Whether the locale's character set is UTF-8 (as the text phase finds it).
bool LocaleIsUtf8();
// Host side: converts text before graphics into the named character set.
void SetConsoleCharacterSet(const char* codeset);
// Host side: cells saved with a screen image and put back with it.
void CopyCellsOut(int column, int row, int columns, int rows, ConsoleCell* out);
void CopyCellsIn(int column, int row, int columns, int rows, const ConsoleCell* in);
