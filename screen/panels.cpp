// Cell panels and pixel panels: frame, title bar, interior; erasing.
#include "platform/video/surface.h"
#include "screen/colours.h"
#include "screen/panel.h"
#include "screen/texts.h"

namespace {
// The interior of a cell panel in pixels: the text cells with one pixel to
// spare at the left and top and two at the right and bottom.
struct PixelBox {
  int x1, y1, x2, y2;
};

PixelBox CellInterior(const Panel& p) {
  return PixelBox{8 * p.left - 9, 19 * p.top - 20, 8 * p.right + 1, 19 * p.bottom + 1};
}

void DrawCellTitleBar(const Panel& p, const PixelBox& box) {
  FillRect(box.x1, box.y1 - 23, box.x2, box.y1 - 4, p.title_colour);
  DrawText(box.x1 + 1, box.y1 - 21, Tr(p.title), kColourTitle, kScreenFont);
}
}  // namespace

bool PanelTitled(const Panel& panel) { return panel.title != nullptr && panel.title[0] != '\0'; }

void DrawPanel(const Panel& panel) {
  const PixelBox box = CellInterior(panel);
  if (!PanelTitled(panel)) {
    DrawFrame(box.x1, box.y1, box.x2, box.y2);
    return;
  }
  DrawFrame(box.x1, box.y1 - 23, box.x2, box.y2);
  DrawSeparator(box.x1, box.y1 - 4, box.x2);
  DrawCellTitleBar(panel, box);
}

void RedrawPanelTitle(const Panel& panel) {
  if (!PanelTitled(panel)) return;
  DrawCellTitleBar(panel, CellInterior(panel));
}

void ErasePanel(const Panel& panel) {
  const int top = PanelTitled(panel) ? 19 * panel.top - 46 : 19 * panel.top - 23;
  FillRect(8 * panel.left - 12, top, 8 * panel.right + 4, 19 * panel.bottom + 4, kColourBackground);
}

void DrawPixelPanel(const Panel& panel) {
  const int l = panel.left, t = panel.top, r = panel.right, b = panel.bottom;
  if (!PanelTitled(panel)) {
    DrawFrame(l, t, r, b);
    return;
  }
  DrawFootedFrame(l, t - 23, r, b);
  DrawSeparator(l, t - 4, r);
  FillRect(l, t - 23, r, t - 3, panel.title_colour);
  DrawText(l, t - 21, Tr(panel.title), kColourTitle, kScreenFont);
}

void ErasePixelPanel(const Panel& panel) {
  const int l = panel.left, t = panel.top, r = panel.right, b = panel.bottom;
  if (PanelTitled(panel)) {
    FillRect(l - 3, t - 26, r + 3, b + 12, kColourBackground);
  } else {
    FillRect(l - 3, t - 3, r + 3, b + 3, kColourBackground);
  }
}
