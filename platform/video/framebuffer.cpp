// The framebuffer of palette indices, the colour registers and the graphics
// mode flag, and painting on them without console bookkeeping.
#include "platform/video/framebuffer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace {

uint8_t framebuffer[kScreenWidth * kScreenHeight];
uint8_t colour_registers[256][3];
std::atomic<uint32_t> generation{0};
std::atomic<bool> graphics_active{false};
// The picture each text cell shows while nothing else has painted in it.
uint32_t cell_tags[kGridRows][kGridColumns];
bool any_tags;

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// For each glyph byte, the 8 framebuffer bytes it covers as one word: 0xFF
// under a set bit (most significant bit at the lowest address), else 0.
struct BitMasks {
  uint64_t mask[256];
  constexpr BitMasks() : mask() {
    for (int bits = 0; bits < 256; ++bits) {
      for (int column = 0; column < 8; ++column) {
        if ((bits & (0x80 >> column)) == 0) continue;
        int shift = std::endian::native == std::endian::little ? 8 * column : 8 * (7 - column);
        mask[bits] |= uint64_t{0xFF} << shift;
      }
    }
  }
};
constexpr BitMasks kBitMasks;

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Cells with a pixel in the rectangle, which lies on the screen, lose their tag.
void DropTags(int left, int top, int right, int bottom) {
  if (!any_tags) return;
  int first_row = top / kGridCellHeight,
      last_row = std::min(kGridRows - 1, bottom / kGridCellHeight);
  int first_column = left / kGridCellWidth, last_column = right / kGridCellWidth;
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) cell_tags[row][column] = 0;
  }
}

void DropAllTags() {
  if (!any_tags) return;
  std::memset(cell_tags, 0, sizeof cell_tags);
  any_tags = false;
}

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

uint8_t* MutableFramebuffer() {
  DropAllTags();
  return framebuffer;
}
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
  DropTags(left, top, right, bottom);
  int width = right - left + 1;
  uint8_t c = static_cast<uint8_t>(colour & 15);
  if (width == 8) {
    // A text cell's width, the commonest fill: one 8-byte store a row.
    uint64_t pattern = kEveryByte * c;
    for (int y = top; y <= bottom; ++y) Store8(framebuffer + y * kScreenWidth + left, pattern);
    return;
  }
  for (int y = top; y <= bottom; ++y) {
    std::memset(framebuffer + y * kScreenWidth + left, c, static_cast<size_t>(width));
  }
}

void PaintGlyph(int x, int y, const uint8_t* bits, int width, int colour) {
  if (x >= kScreenWidth || y >= kScreenHeight || x < -width || y < -16) return;
  uint8_t c = static_cast<uint8_t>(colour & 15);
  uint64_t ink = kEveryByte * c;
  int bytes = width / 8;
  int first_row = std::max(0, -y), end_row = std::min(16, kScreenHeight - y);
  if (x + width <= 0 || first_row >= end_row) return;
  DropTags(std::max(x, 0), y + first_row, std::min(x + width - 1, kScreenWidth - 1),
           y + end_row - 1);
  for (int row = first_row; row < end_row; ++row) {
    for (int b = 0; b < bytes; ++b) {
      uint8_t line = bits[row * bytes + b];
      if (line == 0) continue;
      int left = x + 8 * b;
      if (left >= 0 && left <= kScreenWidth - 8) {
        // Eight pixels at once: the set bits take the colour, the rest stay.
        uint8_t* out = framebuffer + (y + row) * kScreenWidth + left;
        uint64_t mask = kBitMasks.mask[line];
        Store8(out, (Load8(out) & ~mask) | (ink & mask));
      } else {
        for (int col = 0; col < 8; ++col) {
          if (line & (0x80 >> col)) Plot(left + col, y + row, c);
        }
      }
    }
  }
}

void PaintCell(int column, int row, const uint8_t bits[16], int foreground, int background,
               uint32_t tag) {
  if (static_cast<unsigned>(column) >= kGridColumns || static_cast<unsigned>(row) >= kGridRows)
    return;
  uint8_t* out = framebuffer + row * kGridCellHeight * kScreenWidth + column * kGridCellWidth;
  uint64_t ink = kEveryByte * static_cast<uint8_t>(foreground & 15);
  uint64_t paper = kEveryByte * static_cast<uint8_t>(background & 15);
  for (int y = 0; y < 16; ++y) {
    uint64_t mask = kBitMasks.mask[bits[y]];
    Store8(out + y * kScreenWidth, (ink & mask) | (paper & ~mask));
  }
  for (int y = 16; y < kGridCellHeight; ++y) Store8(out + y * kScreenWidth, paper);
  cell_tags[row][column] = tag;
  if (tag != 0) any_tags = true;
}

const uint32_t* CellTags() { return &cell_tags[0][0]; }

uint32_t CellTag(int column, int row) {
  if (static_cast<unsigned>(column) >= kGridColumns || static_cast<unsigned>(row) >= kGridRows)
    return 0;
  return cell_tags[row][column];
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
  DropAllTags();
  LoadDefaultRegisters();
  graphics_active.store(false);
}
