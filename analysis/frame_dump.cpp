// The frame dump window: saves the screen under it, shows the column header,
// a rule and the four lines of bytes, beeps, waits for any key and puts the
// screen back.
#include "analysis/frame_dump.h"

#include <cstdio>
#include <cstring>

#include "accounting/capture_buffer.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/message_box.h"

namespace {

constexpr int kTextColumn = 16;
constexpr int kHeaderRow = 10;
constexpr int kRuleRow = 11;
constexpr int kFirstLineRow = 12;
const char kColumnHeader[] = "  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15";
const char kRule[] = "-------------------------------------------------";

// Text cells that the saved rectangle touches, one column more on each side
// so that a double-byte character across its edge is kept whole. The image
// brings back the cells wholly inside; the others are written again.
constexpr int kFirstColumn = kDumpSaveLeft / kCellWidth;      // 14
constexpr int kLastColumn = kDumpSaveRight / kCellWidth + 2;  // 66
constexpr int kFirstRow = kDumpSaveTop / kCellHeight + 1;     // 8
constexpr int kLastRow = kDumpSaveBottom / kCellHeight + 1;   // 16
constexpr int kSavedColumns = kLastColumn - kFirstColumn + 1;
constexpr int kSavedRows = kLastRow - kFirstRow + 1;

ConsoleCell saved_cells[kSavedRows][kSavedColumns];

void DrainKeyboard() {
  while (KeyWaiting()) ReadKey();
}

// A line of text at its cell, ended by a line break.
void WriteLineAt(int column, int row, const char* text) {
  ConsoleGotoXY(column, row);
  ConsoleWrite(text, std::strlen(text));
  ConsoleWrite("\n", 1);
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

void RestoreEdgeCells() {
  for (int r = 0; r < kSavedRows; r++) {
    for (int c = 0; c < kSavedColumns; c++) {
      const ConsoleCell& was = saved_cells[r][c];
      const int column = kFirstColumn + c, row = kFirstRow + r;
      if (!SameCell(was, ConsoleCellAt(column, row))) RestoreCell(column, row, was);
    }
  }
}

}  // namespace

void FormatDumpLines(const uint8_t bytes[64], DumpLines& lines) {
  for (int r = 0; r < kDumpLineCount; ++r) {
    const uint8_t* b = bytes + 16 * r;
    std::snprintf(lines.line[r], kDumpSlotSize,
                  " %02x %02x %02x %02x %02x %02x %02x %02x"
                  " %02x %02x %02x %02x %02x %02x %02x %02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
  }
}

void ShowFrameDump(uint16_t i) {
  const uint8_t* bytes = CapturedFrame(i);
  if (bytes == nullptr) return;  // no capture block
  DumpLines lines;
  FormatDumpLines(bytes, lines);
  ShowDumpWindow(lines);
}

void ShowDumpWindow(const DumpLines& lines) {
  DrainKeyboard();
  void* saved = AllocBlock(kDumpSaveSize);
  if (saved == nullptr ||
      ImageSize(kDumpSaveLeft, kDumpSaveTop, kDumpSaveRight, kDumpSaveBottom) > kDumpSaveSize) {
    FreeBlock(saved);
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  SaveCells();
  GetImage(kDumpSaveLeft, kDumpSaveTop, kDumpSaveRight, kDumpSaveBottom, saved);
  DrawPanel(kFrameDumpPanel);
  WriteLineAt(kTextColumn, kHeaderRow, kColumnHeader);
  WriteLineAt(kTextColumn, kRuleRow, kRule);
  for (int r = 0; r < kDumpLineCount; ++r) {
    WriteLineAt(kTextColumn, kFirstLineRow + r, lines.line[r]);
  }
  Beep(1);
  ReadKey();
  PutImage(kDumpSaveLeft, kDumpSaveTop, saved);
  RestoreEdgeCells();
  FreeBlock(saved);
  DrainKeyboard();
}
