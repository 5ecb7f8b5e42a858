// The text cells under a modal window. A saved screen image brings back the
// cells wholly inside its rectangle; the ones it only partly covered are
// kept here and written again when the window closes.
#pragma once
#include "platform/video/console.h"

// Room for the cells that the largest window touches (the frame dump's).
constexpr int kMaxSavedColumns = 56;
constexpr int kMaxSavedRows = 10;

struct SavedCells {
  int first_column;
  int first_row;
  int columns;
  int rows;
  ConsoleCell cells[kMaxSavedRows][kMaxSavedColumns];
};

// Keeps the cells that the pixel rectangle touches, one column more on each
// side so that a double-byte character across an edge is kept whole.
void SaveCellsUnder(int left, int top, int right, int bottom, SavedCells& saved);
// After the image is back: writes again every kept cell that differs.
void RestoreCellsUnder(const SavedCells& saved);
