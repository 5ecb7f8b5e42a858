// The text mode screen, painted cell by cell as text arrives.
#include "platform/video/text_screen.h"

#include <cstring>

#include "platform/video/framebuffer.h"
#include "platform/video/screen_font.h"
#include "platform/video/sjis.h"

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kForeground = 7;

uint8_t pixels[kScreenWidth * kScreenHeight];
int cursor_column = 1, cursor_row = 1;

void ScrollUp() {
  constexpr size_t kRowBytes = static_cast<size_t>(kScreenWidth) * kTextModeCellHeight;
  std::memmove(pixels, pixels + kRowBytes, kRowBytes * (kTextModeRows - 1));
  std::memset(pixels + kRowBytes * (kTextModeRows - 1), kBackground, kRowBytes);
}

void NextRow() {
  cursor_column = 1;
  if (cursor_row < kTextModeRows) {
    ++cursor_row;
  } else {
    ScrollUp();
  }
}

void PutCharacter(const char* p, size_t n) {
  int cells = n == 2 ? 2 : 1;
  if (cursor_column + cells - 1 > kTextModeColumns) NextRow();
  int x = (cursor_column - 1) * kTextModeCellWidth, y = (cursor_row - 1) * kTextModeCellHeight;
  for (int row = 0; row < kTextModeCellHeight; ++row)
    std::memset(pixels + (y + row) * kScreenWidth + x, kBackground, cells * kTextModeCellWidth);
  ScreenGlyph g = ScreenFontGlyph(p, n);
  int bytes_per_row = g.width / 8;
  for (int row = 0; row < 16; ++row) {
    uint8_t* line = pixels + (y + row) * kScreenWidth + x + g.offset;
    for (int column = 0; column < g.width; ++column) {
      uint8_t bits = g.bits[row * bytes_per_row + column / 8];
      if (bits & (0x80 >> (column % 8))) line[column] = kForeground;
    }
  }
  cursor_column += cells;
  if (cursor_column > kTextModeColumns) NextRow();
}

}  // namespace

void WriteTextScreen(const char* text, size_t length) {
  for (size_t i = 0; i < length;) {
    size_t n = SjisCharLength(text + i, length - i);
    char c = text[i];
    if (n == 1 && c == '\n') {
      NextRow();
    } else if (n == 1 && c == '\r') {
      cursor_column = 1;
    } else if (n == 1 && c == '\b') {
      if (cursor_column > 1) --cursor_column;
    } else if (n == 1 && c == '\t') {
      do {
        PutCharacter(" ", 1);
      } while ((cursor_column - 1) % 8 != 0);
    } else if (n == 1 && c == '\a') {
      // The console beeps; nothing shows.
    } else {
      PutCharacter(text + i, n);
    }
    i += n;
  }
  MarkSurfaceChanged();
}

void ClearTextScreen() {
  std::memset(pixels, kBackground, sizeof pixels);
  cursor_column = 1;
  cursor_row = 1;
  MarkSurfaceChanged();
}

const uint8_t* TextScreenPixels() { return pixels; }
int TextScreenColumn() { return cursor_column; }
int TextScreenRow() { return cursor_row; }
