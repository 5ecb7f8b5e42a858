// The frame dump window: saves the screen under it, shows the column header,
// a rule and the four lines of bytes, beeps, waits for any key and puts the
// screen back.
#include "analysis/frame_dump.h"

#include <cstdio>
#include <cstring>

#include "accounting/capture_buffer.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/keys.h"
#include "screen/message_box.h"
#include "screen/saved_cells.h"

namespace {

constexpr int kTextColumn = 16;
constexpr int kHeaderRow = 10;
constexpr int kRuleRow = 11;
constexpr int kFirstLineRow = 12;
const char kColumnHeader[] = "  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15";
const char kRule[] = "-------------------------------------------------";

SavedCells saved_cells;

// A line of text at its cell, ended by a line break.
void WriteLineAt(int column, int row, const char* text) {
  ConsoleGotoXY(column, row);
  ConsoleWrite(text, std::strlen(text));
  ConsoleWrite("\n", 1);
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
  DrainKeys();
  void* saved = AllocBlock(kDumpSaveSize);
  if (saved == nullptr ||
      ImageSize(kDumpSaveLeft, kDumpSaveTop, kDumpSaveRight, kDumpSaveBottom) > kDumpSaveSize) {
    FreeBlock(saved);
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  SaveCellsUnder(kDumpSaveLeft, kDumpSaveTop, kDumpSaveRight, kDumpSaveBottom, saved_cells);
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
  RestoreCellsUnder(saved_cells);
  FreeBlock(saved);
  DrainKeys();
}
