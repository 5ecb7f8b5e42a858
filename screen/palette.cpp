// The system's palette: nine colour registers on the VGA's 0-63 scale.
#include "platform/video/surface.h"
#include "screen/graphics.h"

namespace {
struct PaletteEntry {
  int index;
  int red, green, blue;
};

// In the order they are programmed. The other indices keep the VGA defaults.
constexpr PaletteEntry kPalette[] = {
    {1, 0, 28, 28},   // dark teal: background
    {2, 28, 0, 16},   // dark maroon: key boxes, mode-name title bars
    {3, 60, 60, 20},  // yellow: key labels
    {4, 48, 48, 48},  // light grey: frame band
    {5, 60, 60, 60},  // near white: light edge
    {6, 20, 20, 20},  // dark grey: dark edge, title bars
    {7, 52, 52, 52},  // light grey
    {8, 60, 4, 16},   // red: message-box title bar
    {11, 4, 4, 32},   // dark blue: filter highlight
};
}  // namespace

void SetPalette() {
  for (const PaletteEntry& e : kPalette) {
    SetColourRegister(PaletteRegister(e.index), e.red, e.green, e.blue);
  }
}
