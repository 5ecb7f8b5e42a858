// Saving a screen rectangle into a caller's block and putting it back.
//
// Block layout: a 12-byte header (width, height, left, top as 16-bit little
// endian; first cell column and row, cell columns and rows as bytes), the
// pixels row by row at 4 bits each (left pixel in the high half, rows padded to
// a byte), then the console cells wholly inside the rectangle.
#include <algorithm>
#include <cstring>

#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/surface.h"

namespace {

constexpr uint32_t kHeaderBytes = 12;

struct ImageHeader {
  int width, height, left, top;
  int column, row, columns, rows;  // console cells saved (column, row from 1)
};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

// Cells of the grid lying wholly inside the rectangle: column c covers x from
// 8 (c - 1) to 8 c - 1, row r y from 19 (r - 1) to 19 r - 1.
void CellsInside(int left, int top, int right, int bottom, ImageHeader& h) {
  int first_column = std::max(1, CeilDiv(left, kCellWidth) + 1);
  int last_column = std::min(kTextColumns, FloorDiv(right + 1, kCellWidth));
  int first_row = std::max(1, CeilDiv(top, kCellHeight) + 1);
  int last_row = std::min(kTextRows, FloorDiv(bottom + 1, kCellHeight));
  h.column = first_column;
  h.row = first_row;
  h.columns = last_column - first_column + 1;
  h.rows = last_row - first_row + 1;
  if (h.columns <= 0 || h.rows <= 0) h.column = h.row = h.columns = h.rows = 0;
}

void Normalise(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The header holds 16-bit sizes and positions.
  left = std::clamp(left, -32768, 32767);
  top = std::clamp(top, -32768, 32767);
  right = std::clamp(right, left, std::min(32767, left + 65534));
  bottom = std::clamp(bottom, top, std::min(32767, top + 65534));
}

void Put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
int Get16(const uint8_t* p) { return p[0] | p[1] << 8; }

uint32_t RowBytes(int width) { return static_cast<uint32_t>(width + 1) / 2; }

}  // namespace

uint32_t ImageSize(int left, int top, int right, int bottom) {
  Normalise(left, top, right, bottom);
  ImageHeader h;
  CellsInside(left, top, right, bottom, h);
  uint32_t width = static_cast<uint32_t>(right - left + 1),
           height = static_cast<uint32_t>(bottom - top + 1);
  return kHeaderBytes + RowBytes(static_cast<int>(width)) * height +
         static_cast<uint32_t>(h.columns * h.rows) * sizeof(ConsoleCell);
}

void GetImage(int left, int top, int right, int bottom, void* block) {
  Normalise(left, top, right, bottom);
  uint8_t* out = static_cast<uint8_t*>(block);
  ImageHeader h;
  CellsInside(left, top, right, bottom, h);
  int width = right - left + 1, height = bottom - top + 1;
  Put16(out, width);
  Put16(out + 2, height);
  Put16(out + 4, left);
  Put16(out + 6, top);
  out[8] = static_cast<uint8_t>(h.column);
  out[9] = static_cast<uint8_t>(h.row);
  out[10] = static_cast<uint8_t>(h.columns);
  out[11] = static_cast<uint8_t>(h.rows);
  uint8_t* pixels = out + kHeaderBytes;
  uint32_t row_bytes = RowBytes(width);
  std::memset(pixels, 0, row_bytes * static_cast<uint32_t>(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + row_bytes * static_cast<uint32_t>(y);
    for (int x = 0; x < width; ++x) {
      uint8_t v = PixelAt(left + x, top + y);
      row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
    }
  }
  ConsoleCell* cells =
      reinterpret_cast<ConsoleCell*>(pixels + row_bytes * static_cast<uint32_t>(height));
  CopyCellsOut(h.column, h.row, h.columns, h.rows, cells);
}

void PutImage(int x, int y, const void* block) {
  const uint8_t* in = static_cast<const uint8_t*>(block);
  int width = Get16(in), height = Get16(in + 2);
  int left = static_cast<int16_t>(Get16(in + 4)), top = static_cast<int16_t>(Get16(in + 6));
  ImageHeader h{width, height, left, top, in[8], in[9], in[10], in[11]};
  const uint8_t* pixels = in + kHeaderBytes;
  uint32_t row_bytes = RowBytes(width);
  uint8_t* fb = MutableFramebuffer();
  for (int row = 0; row < height; ++row) {
    int py = y + row;
    if (py < 0 || py >= kScreenHeight) continue;
    const uint8_t* src = pixels + row_bytes * static_cast<uint32_t>(row);
    for (int col = 0; col < width; ++col) {
      int px = x + col;
      if (px < 0 || px >= kScreenWidth) continue;
      fb[py * kScreenWidth + px] = col % 2 == 0 ? src[col / 2] >> 4 : src[col / 2] & 15;
    }
  }
  int l = x, t = y, r = x + width - 1, b = y + height - 1;
  if (!ClipRect(l, t, r, b)) return;
  ForgetCells(l, t, r, b);
  // The saved cells come back where the image lands on the same cell grid.
  int dx = x - h.left, dy = y - h.top;
  if (h.columns > 0 && dx % kCellWidth == 0 && dy % kCellHeight == 0) {
    const ConsoleCell* cells =
        reinterpret_cast<const ConsoleCell*>(pixels + row_bytes * static_cast<uint32_t>(height));
    CopyCellsIn(h.column + dx / kCellWidth, h.row + dy / kCellHeight, h.columns, h.rows, cells);
  }
  MarkSurfaceChanged();
}
