// The text cells under a modal window, kept and written back.
#include "screen/saved_cells.h"

namespace {
int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  return a.kind == b.kind && a.lead == b.lead && a.trail == b.trail && a.half == b.half;
}

// Writes the character that started at (column, row) again: console text is
// painted whole in the console's colours, which is what the pixels there
// already show; graphics text is only noted.
void RestoreCell(int column, int row, const ConsoleCell& was) {
  const bool double_byte = was.kind == kCellDoubleLead ||
                           (was.kind == kCellGraphicsText && was.half == 0 && was.trail != 0);
  const char text[3] = {char(was.lead), double_byte ? char(was.trail) : '\0', '\0'};
  if (was.kind == kCellSingle || was.kind == kCellDoubleLead) {
    ConsoleGotoXY(column, row);
    ConsoleWrite(text, double_byte ? 2 : 1);
  } else if (was.kind == kCellGraphicsText && was.half == 0) {
    NoteGraphicsText(kCellWidth * (column - 1), kCellHeight * (row - 1), text);
  }
}
}  // namespace

void SaveCellsUnder(int left, int top, int right, int bottom, SavedCells& saved) {
  saved.first_column = Clamp(left / kCellWidth, 1, kTextColumns);
  saved.first_row = Clamp(top / kCellHeight + 1, 1, kTextRows);
  const int last_column = Clamp(right / kCellWidth + 2, 1, kTextColumns);
  const int last_row = Clamp(bottom / kCellHeight + 1, 1, kTextRows);
  saved.columns = Clamp(last_column - saved.first_column + 1, 0, kMaxSavedColumns);
  saved.rows = Clamp(last_row - saved.first_row + 1, 0, kMaxSavedRows);
  for (int r = 0; r < saved.rows; r++) {
    for (int c = 0; c < saved.columns; c++) {
      saved.cells[r][c] = ConsoleCellAt(saved.first_column + c, saved.first_row + r);
    }
  }
}

void RestoreCellsUnder(const SavedCells& saved) {
  for (int r = 0; r < saved.rows; r++) {
    for (int c = 0; c < saved.columns; c++) {
      const ConsoleCell& was = saved.cells[r][c];
      const int column = saved.first_column + c, row = saved.first_row + r;
      if (!SameCell(was, ConsoleCellAt(column, row))) RestoreCell(column, row, was);
    }
  }
}
