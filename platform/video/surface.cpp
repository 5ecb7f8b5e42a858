// The 640 x 480 16-colour graphics surface: one framebuffer of palette
// indices, the palette, start-up and the solid drawing operations.
#include "platform/video/surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/video/console.h"
#include "platform/video/surface_internal.h"

namespace {

uint8_t framebuffer[kScreenWidth * kScreenHeight];
uint8_t colour_registers[256][3];
std::atomic<uint32_t> generation{0};
std::atomic<bool> graphics_active{false};
int start_errors[4];  // by step 1-3

// The attribute controller's default palette: index -> colour register.
constexpr uint8_t kDefaultAttribute[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Power-on colour registers of the 16-colour modes: register bits 0-2 are the
// two-thirds blue, green and red components, bits 3-5 the one-third ones. The
// upper registers repeat the 64.
void LoadDefaultRegisters() {
  for (int reg = 0; reg < 256; ++reg) {
    int r = reg & 63;
    colour_registers[reg][0] = static_cast<uint8_t>((r >> 2 & 1) * 42 + (r >> 5 & 1) * 21);
    colour_registers[reg][1] = static_cast<uint8_t>((r >> 1 & 1) * 42 + (r >> 4 & 1) * 21);
    colour_registers[reg][2] = static_cast<uint8_t>((r & 1) * 42 + (r >> 3 & 1) * 21);
  }
}

struct DefaultRegisters {
  DefaultRegisters() { LoadDefaultRegisters(); }
} default_registers;

inline void Plot(int x, int y, uint8_t colour) {
  if (static_cast<unsigned>(x) < kScreenWidth && static_cast<unsigned>(y) < kScreenHeight) {
    framebuffer[y * kScreenWidth + x] = colour;
  }
}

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

uint8_t* MutableFramebuffer() { return framebuffer; }
void MarkSurfaceChanged() { generation.fetch_add(1, std::memory_order_release); }

bool ClipRect(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kScreenWidth - 1);
  bottom = std::min(bottom, kScreenHeight - 1);
  return left <= right && top <= bottom;
}

void PaintRect(int left, int top, int right, int bottom, int colour) {
  if (!ClipRect(left, top, right, bottom)) return;
  for (int y = top; y <= bottom; ++y) {
    std::memset(framebuffer + y * kScreenWidth + left, colour & 15, right - left + 1);
  }
}

void PaintGlyph(int x, int y, const uint8_t* bits, int width, int colour) {
  uint8_t c = static_cast<uint8_t>(colour & 15);
  int bytes = width / 8;
  if (x >= kScreenWidth || y >= kScreenHeight || x < -width || y < -16) return;
  bool inside = x >= 0 && y >= 0 && x <= kScreenWidth - width && y <= kScreenHeight - 16;
  for (int row = 0; row < 16; ++row) {
    unsigned line = bytes == 2 ? (bits[2 * row] << 8 | bits[2 * row + 1]) : bits[row];
    if (line == 0) continue;
    if (inside) {
      uint8_t* out = framebuffer + (y + row) * kScreenWidth + x;
      for (int col = 0; col < width; ++col) {
        if (line & (1u << (width - 1 - col))) out[col] = c;
      }
    } else {
      for (int col = 0; col < width; ++col) {
        if (line & (1u << (width - 1 - col))) Plot(x + col, y + row, c);
      }
    }
  }
}

int RegisterGraphicsDriver() { return start_errors[1]; }
int RegisterSmallFont() { return start_errors[2]; }

int InitGraphics() {
  if (start_errors[3] != 0) return start_errors[3];
  std::memset(framebuffer, 0, sizeof framebuffer);
  ResetConsole();
  graphics_active.store(true);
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
  graphics_active.store(false);
  MarkSurfaceChanged();
}

bool GraphicsActive() { return graphics_active.load(); }

void ClearScreen() {
  std::memset(framebuffer, 0, sizeof framebuffer);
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

int PaletteRegister(int index) { return kDefaultAttribute[index & 15]; }

void SetColourRegister(int reg, int red, int green, int blue) {
  // The DAC keeps six bits of each component.
  uint8_t* rgb = colour_registers[reg & 255];
  rgb[0] = static_cast<uint8_t>(red & 63);
  rgb[1] = static_cast<uint8_t>(green & 63);
  rgb[2] = static_cast<uint8_t>(blue & 63);
  MarkSurfaceChanged();
}

void GetColourRegister(int reg, uint8_t rgb[3]) {
  std::memcpy(rgb, colour_registers[reg & 255], 3);
}

void IndexColour(int index, uint8_t rgb[3]) {
  const uint8_t* v = colour_registers[PaletteRegister(index)];
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(v[i] << 2 | v[i] >> 4);
}

const uint8_t* Framebuffer() { return framebuffer; }

uint8_t PixelAt(int x, int y) {
  if (static_cast<unsigned>(x) >= kScreenWidth || static_cast<unsigned>(y) >= kScreenHeight)
    return 0;
  return framebuffer[y * kScreenWidth + x];
}

uint32_t SurfaceGeneration() { return generation.load(std::memory_order_acquire); }

void ResetSurface() {
  std::memset(framebuffer, 0, sizeof framebuffer);
  LoadDefaultRegisters();
  graphics_active.store(false);
  std::memset(start_errors, 0, sizeof start_errors);
  MarkSurfaceChanged();
}

void SetGraphicsStartError(int step, int code) {
  if (step >= 1 && step <= 3) start_errors[step] = code;
}
