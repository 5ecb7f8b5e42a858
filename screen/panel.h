// Framed panels: the 3-D frame, the title bar, drawing and erasing.
#pragma once
#include <cstdint>

// One framed area. The interior is given in text columns and rows (counted
// from 1) for the cell operations, in pixels for the pixel operations. An
// empty title makes the panel untitled.
struct Panel {
  const char* title;
  int16_t title_colour;
  int16_t left, top, right, bottom;
};

// The 3-D frame around the pixel rectangle (l, t)-(r, b); black interior.
void DrawFrame(int left, int top, int right, int bottom);
// As DrawFrame, with an 11-pixel band under the interior.
void DrawFootedFrame(int left, int top, int right, int bottom);
// A 4-pixel horizontal rule from (left, y) to (right, y + 3).
void DrawSeparator(int left, int y, int right);

// Cell panels.
void DrawPanel(const Panel& panel);
void RedrawPanelTitle(const Panel& panel);
void ErasePanel(const Panel& panel);

// Pixel panels.
void DrawPixelPanel(const Panel& panel);
void ErasePixelPanel(const Panel& panel);

bool PanelTitled(const Panel& panel);
