// The message box: save the screen under it, show three lines, wait for a
// key, put the screen back.
#include "screen/message_box.h"

#include <cstring>

#include "platform/dos/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/saved_cells.h"
#include "screen/texts.h"

namespace {
// The message panel's outer extent.
constexpr int kBoxLeft = 148, kBoxTop = 144, kBoxRight = 484, kBoxBottom = 232;

SavedCells saved_cells;

void WriteLine(int row, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  ConsoleGotoXY(20, row);
  ConsoleWrite(text, std::strlen(text));
}

void PrintLine(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  ConsolePrintf("%s\n", text);
}
}  // namespace

void ShowMessage(const char* line1, const char* line2, const char* line3) {
  line1 = Tr(line1);
  line2 = Tr(line2);
  line3 = Tr(line3);
  void* save_area = MessageSaveArea();
  if (save_area == nullptr || !GraphicsActive()) {
    // No graphics yet: the text console of the start-up takes the lines.
    PrintLine(line1);
    PrintLine(line2);
    PrintLine(line3);
    return;
  }
  DrainKeys();
  SaveCellsUnder(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, saved_cells);
  GetImage(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, save_area);
  DrawPanel(kMessageBoxPanel);
  WriteLine(10, line1);
  WriteLine(11, line2);
  WriteLine(12, line3);
  Beep(3);
  ReadKey();
  PutImage(kBoxLeft, kBoxTop, save_area);
  RestoreCellsUnder(saved_cells);
  DrainKeys();
}
