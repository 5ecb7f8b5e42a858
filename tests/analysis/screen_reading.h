// Reading the analysis screen back: console cells as bytes, pixel counts.
#pragma once
#include <string>

#include "platform/video/console.h"
#include "platform/video/surface.h"

// Bytes of `count` cells from (column, row): console text as written, graphics
// text as noted, "_" for a cell that holds nothing.
inline std::string CellText(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    if (cell.kind == kCellEmpty) {
      text += '_';
    } else if (cell.kind == kCellSingle || (cell.kind == kCellGraphicsText && cell.trail == 0)) {
      if (cell.kind == kCellGraphicsText && cell.half == 1) continue;
      text += static_cast<char>(cell.lead);
    } else if (cell.kind == kCellDoubleLead || (cell.kind == kCellGraphicsText && cell.half == 0)) {
      text += static_cast<char>(cell.lead);
      text += static_cast<char>(cell.trail);
    }
  }
  return text;
}

// Console text only: the bytes written at the cells, "_" elsewhere.
inline std::string ConsoleText(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    if (cell.kind == kCellSingle) {
      text += static_cast<char>(cell.lead);
    } else if (cell.kind == kCellDoubleLead) {
      text += static_cast<char>(cell.lead);
      text += static_cast<char>(cell.trail);
    } else if (cell.kind != kCellDoubleTrail) {
      text += '_';
    }
  }
  return text;
}

// Pixels of a colour in a rectangle (both corners included).
inline int CountColour(int left, int top, int right, int bottom, int colour) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += PixelAt(x, y) == colour;
  return n;
}
