// The message box: save the screen under it, show three lines, wait for a
// key, put the screen back.
#include "screen/message_box.h"

#include <cstring>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/graphics.h"

namespace {
// The message panel's outer extent.
constexpr int kBoxLeft = 148, kBoxTop = 144, kBoxRight = 484, kBoxBottom = 232;
// Text cells that the extent touches, one column more on each side so that a
// double-byte character across the edge is kept whole.
constexpr int kFirstColumn = kBoxLeft / kCellWidth;      // 18
constexpr int kLastColumn = kBoxRight / kCellWidth + 2;  // 62
constexpr int kFirstRow = kBoxTop / kCellHeight + 1;     // 8
constexpr int kLastRow = kBoxBottom / kCellHeight + 1;   // 13
constexpr int kSavedColumns = kLastColumn - kFirstColumn + 1;
constexpr int kSavedRows = kLastRow - kFirstRow + 1;

ConsoleCell saved_cells[kSavedRows][kSavedColumns];

void DrainKeyboard() {
  while (KeyWaiting()) ReadKey();
}

void WriteLine(int row, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  ConsoleGotoXY(20, row);
  ConsoleWrite(text, std::strlen(text));
}

void SaveCells() {
  for (int r = 0; r < kSavedRows; r++) {
    for (int c = 0; c < kSavedColumns; c++) {
      saved_cells[r][c] = ConsoleCellAt(kFirstColumn + c, kFirstRow + r);
    }
  }
}

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  return a.kind == b.kind && a.lead == b.lead && a.trail == b.trail && a.half == b.half;
}

// The image brings back the cells that lie wholly inside the box; the cells
// that the box only partly covered are written again. Their pixels are
// already back, and console text paints its cells whole in the console's
// colours, which is exactly what the saved pixels hold; graphics text only
// needs its cells noted again.
void RestoreEdgeCells() {
  for (int r = 0; r < kSavedRows; r++) {
    for (int c = 0; c < kSavedColumns; c++) {
      const ConsoleCell& was = saved_cells[r][c];
      const int column = kFirstColumn + c, row = kFirstRow + r;
      if (SameCell(was, ConsoleCellAt(column, row))) continue;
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
  }
}

void PrintLine(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  ConsolePrintf("%s\n", text);
}
}  // namespace

void ShowMessage(const char* line1, const char* line2, const char* line3) {
  void* save_area = MessageSaveArea();
  if (save_area == nullptr || !GraphicsActive()) {
    // No graphics yet: the text console of the start-up takes the lines.
    PrintLine(line1);
    PrintLine(line2);
    PrintLine(line3);
    return;
  }
  DrainKeyboard();
  SaveCells();
  GetImage(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, save_area);
  DrawPanel(kMessageBoxPanel);
  WriteLine(10, line1);
  WriteLine(11, line2);
  WriteLine(12, line3);
  Beep(3);
  ReadKey();
  PutImage(kBoxLeft, kBoxTop, save_area);
  RestoreEdgeCells();
  DrainKeyboard();
}
