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
// Writes Shift-JIS text at the cursor (line feed goes to column 1 of the next
// row). Before graphics start it goes to standard output.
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
// Graphics painted over the pixel rectangle: its cells leave the grid.
void ForgetCells(int left, int top, int right, int bottom);
// Graphics text drawn at a pixel position: cells it covers record it.
void NoteGraphicsText(int x, int y, const char* text);
// The grid as UTF-8 lines, one per row, trailing spaces kept.
int WriteConsoleText(const char* path);
void ResetConsole();
