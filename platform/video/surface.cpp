// The 640 x 480 16-colour graphics surface: start-up and the solid drawing
// operations, which take the console's cells they paint over out of its grid.
#include "platform/video/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/text_screen.h"

namespace {

int start_errors[4];  // by step 1-3

// Visits the pixels of the line from (x1, y1) to (x2, y2), both ends included,
// that lie on the screen. Each pixel is computed from its step along the major
// axis, so only the visible part is walked however far the ends lie, and the
// line is the same whichever end is given first.
template <typename Visit>
void WalkLine(int x1, int y1, int x2, int y2, Visit visit) {
  int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Walk in increasing major coordinate.
  if ((x_major && dx < 0) || (!x_major && dy < 0)) {
    std::swap(x1, x2), std::swap(y1, y2);
    dx = -dx, dy = -dy;
  }
  int64_t major0 = x_major ? x1 : y1, minor0 = x_major ? y1 : x1;
  int64_t length = x_major ? dx : dy, rise = x_major ? dy : dx;
  int64_t limit = x_major ? kScreenWidth : kScreenHeight;
  int64_t first = std::max<int64_t>(0, -major0),
          last = std::min<int64_t>(length, limit - 1 - major0);
  int64_t sign = rise < 0 ? -1 : 1, steep = rise < 0 ? -rise : rise;
  for (int64_t i = first; i <= last; ++i) {
    // Minor offset rounded to nearest, halves away from the start.
    int64_t offset = length == 0
                         ? 0
                         : static_cast<int64_t>((static_cast<__int128>(2) * i * steep + length) /
                                                (static_cast<__int128>(2) * length));
    int64_t major = major0 + i, minor = minor0 + sign * offset;
    int64_t x = x_major ? major : minor, y = x_major ? minor : major;
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      visit(static_cast<int>(x), static_cast<int>(y));
    }
  }
}

}  // namespace

int RegisterGraphicsDriver() { return start_errors[1]; }
int RegisterSmallFont() { return start_errors[2]; }

int InitGraphics() {
  if (start_errors[3] != 0) return start_errors[3];
  std::memset(MutableFramebuffer(), 0, kScreenWidth * kScreenHeight);
  ResetConsole();
  SetGraphicsActive(true);
  MarkSurfaceChanged();
  return kGraphOk;
}

const char* GraphErrorText(int code) {
  switch (code) {
    case kGraphOk:
      return "No error";
    case kGraphNotStarted:
      return "Graphics not started";
    case kGraphNoHardware:
      return "No graphics hardware found";
    case kGraphDriverMissing:
      return "Graphics driver not found";
    case kGraphDriverInvalid:
      return "Graphics driver not valid";
    case kGraphNoMemory:
      return "Not enough memory for graphics";
    case kGraphFontMissing:
      return "Font not found";
    case kGraphFontInvalid:
      return "Font not valid";
    case kGraphBadMode:
      return "Graphics mode not supported";
    default:
      return "Unknown graphics error";
  }
}

void CloseGraphicsMode() {
  ClearTextScreen();  // the text mode comes back empty
  SetGraphicsActive(false);
  MarkSurfaceChanged();
}

void ClearScreen() {
  std::memset(MutableFramebuffer(), 0, kScreenWidth * kScreenHeight);
  ForgetCells(0, 0, kScreenWidth - 1, kScreenHeight - 1);
  MarkSurfaceChanged();
}

void FillRect(int left, int top, int right, int bottom, int colour) {
  if (!ClipRect(left, top, right, bottom)) return;
  PaintRect(left, top, right, bottom, colour);
  ForgetCells(left, top, right, bottom);
  MarkSurfaceChanged();
}

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  uint8_t* framebuffer = MutableFramebuffer();
  uint8_t c = static_cast<uint8_t>(colour & 15);
  bool painted = false;
  if (x1 == x2 || y1 == y2) {
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
      framebuffer[y * kScreenWidth + x] = c;
      painted = true;
    });
    int left = x1, top = y1, right = x2, bottom = y2;
    if (painted && ClipRect(left, top, right, bottom)) ForgetCells(left, top, right, bottom);
  } else {
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
      framebuffer[y * kScreenWidth + x] = c;
      ForgetCells(x, y, x, y);
      painted = true;
    });
  }
  if (painted) MarkSurfaceChanged();
}

void DrawRect(int left, int top, int right, int bottom, int colour) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  DrawLine(left, top, right, top, colour);
  DrawLine(left, bottom, right, bottom, colour);
  DrawLine(left, top, left, bottom, colour);
  DrawLine(right, top, right, bottom, colour);
}

void ResetSurface() {
  ResetFramebuffer();
  ClearTextScreen();
  std::memset(start_errors, 0, sizeof start_errors);
  MarkSurfaceChanged();
}

void SetGraphicsStartError(int step, int code) {
  if (step >= 1 && step <= 3) start_errors[step] = code;
}
