// The generation of the panels on screen: figures of an older one are stale.
#include "screen/shown_figures.h"

namespace {
uint32_t panels_generation = 1;
}  // namespace

bool FigureShown(ShownFigure& figure, uint64_t value) {
  if (figure.generation == panels_generation && figure.value == value) return true;
  figure.generation = panels_generation;
  figure.value = value;
  return false;
}

void ForgetShownFigures() {
  // A wrap to 0 would make never-shown figures look current.
  if (++panels_generation == 0) panels_generation = 1;
}
