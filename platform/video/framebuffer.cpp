// The framebuffer of palette indices, the colour registers and the graphics
// mode flag, and painting on them without console bookkeeping.
#include "platform/video/framebuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

uint8_t framebuffer[kScreenWidth * kScreenHeight];
uint8_t colour_registers[256][3];
std::atomic<uint32_t> generation{0};
std::atomic<bool> graphics_active{false};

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
  int width = right - left + 1;
  uint8_t c = static_cast<uint8_t>(colour & 15);
  if (width == 8) {
    // A text cell's width, the commonest fill: one 8-byte store a row.
    uint64_t pattern = 0x0101010101010101ull * c;
    for (int y = top; y <= bottom; ++y) {
      std::memcpy(framebuffer + y * kScreenWidth + left, &pattern, sizeof pattern);
    }
    return;
  }
  for (int y = top; y <= bottom; ++y) {
    std::memset(framebuffer + y * kScreenWidth + left, c, static_cast<size_t>(width));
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

bool GraphicsActive() { return graphics_active.load(); }
void SetGraphicsActive(bool active) { graphics_active.store(active); }

void ResetFramebuffer() {
  std::memset(framebuffer, 0, sizeof framebuffer);
  LoadDefaultRegisters();
  graphics_active.store(false);
}
