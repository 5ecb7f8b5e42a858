// The 3-D frame, the footed frame and the separator rule.
#include "platform/video/surface.h"
#include "screen/colours.h"
#include "screen/panel.h"

namespace {
// Band under the interior down to b + foot - 1, edges one pixel outside it.
void DrawFrameWithFoot(int l, int t, int r, int b, int foot) {
  FillRect(l - 2, t - 2, r + 2, b + foot - 1, kColourBand);
  DrawLine(l - 3, t - 3, r + 3, t - 3, kColourLightEdge);
  DrawLine(l - 3, t - 3, l - 3, b + foot, kColourLightEdge);
  DrawLine(l - 3, b + foot, r + 3, b + foot, kColourDarkEdge);
  DrawLine(r + 3, t - 2, r + 3, b + foot, kColourDarkEdge);
  FillRect(l, t, r, b, kColourInterior);
}
}  // namespace

void DrawFrame(int left, int top, int right, int bottom) {
  DrawFrameWithFoot(left, top, right, bottom, 3);
}

void DrawFootedFrame(int left, int top, int right, int bottom) {
  DrawFrameWithFoot(left, top, right, bottom, 12);
}

void DrawSeparator(int left, int y, int right) {
  FillRect(left, y + 1, right, y + 2, kColourBand);
  DrawLine(left, y, right, y, kColourDarkEdge);
  DrawLine(left, y + 3, right, y + 3, kColourDarkEdge);
}
