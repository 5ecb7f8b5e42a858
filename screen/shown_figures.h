// Figures already shown in the value cells of a measuring screen, so that a
// second which changed none of them (most seconds of a quiet wire) neither
// formats nor writes them again. A screen forgets them all whenever it draws
// or erases its panels, as its cells then hold something else.
#pragma once
#include <cstdint>

struct ShownFigure {
  uint32_t generation;  // of the panels it was shown on; 0 never shown
  uint64_t value;
};

// True when the cell still shows `value`; otherwise records it as shown now
// (the caller writes it) and returns false.
bool FigureShown(ShownFigure& figure, uint64_t value);
// The panels were drawn or erased: every figure is to be written again.
void ForgetShownFigures();
