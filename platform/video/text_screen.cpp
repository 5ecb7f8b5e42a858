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

// What each cell shows, as text: its Shift-JIS bytes, a double-byte
// character in its first cell, the second marked as its other half.
enum CellKind : uint8_t { kEmpty, kSingle, kFirstHalf, kSecondHalf };
struct TextCell {
  CellKind kind;
  uint8_t lead;
  uint8_t trail;
};
TextCell cells[kTextModeRows][kTextModeColumns];

void ScrollUp() {
  constexpr size_t kRowBytes = static_cast<size_t>(kScreenWidth) * kTextModeCellHeight;
  std::memmove(pixels, pixels + kRowBytes, kRowBytes * (kTextModeRows - 1));
  std::memset(pixels + kRowBytes * (kTextModeRows - 1), kBackground, kRowBytes);
  std::memmove(cells[0], cells[1], sizeof cells[0] * (kTextModeRows - 1));
  std::memset(cells[kTextModeRows - 1], 0, sizeof cells[0]);
}

// The text of the cells a character now covers: a double-byte character cut
// in half by it leaves its other half empty, as its picture is left broken.
void NoteCharacter(const char* p, int cell_count) {
  TextCell* row = cells[cursor_row - 1];
  int first = cursor_column - 1, last = first + cell_count - 1;
  if (row[first].kind == kSecondHalf) row[first - 1] = TextCell{};
  if (last + 1 < kTextModeColumns && row[last].kind == kFirstHalf) row[last + 1] = TextCell{};
  auto lead = static_cast<uint8_t>(p[0]);
  if (cell_count == 2) {
    row[first] = TextCell{kFirstHalf, lead, static_cast<uint8_t>(p[1])};
    row[last] = TextCell{kSecondHalf, 0, 0};
  } else {
    row[first] = TextCell{kSingle, lead, 0};
  }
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
  int cell_count = n == 2 ? 2 : 1;
  if (cursor_column + cell_count - 1 > kTextModeColumns) NextRow();
  NoteCharacter(p, cell_count);
  int x = (cursor_column - 1) * kTextModeCellWidth, y = (cursor_row - 1) * kTextModeCellHeight;
  for (int row = 0; row < kTextModeCellHeight; ++row)
    std::memset(pixels + (y + row) * kScreenWidth + x, kBackground,
                cell_count * kTextModeCellWidth);
  ScreenGlyph g = ScreenFontGlyph(p, n);
  int bytes_per_row = g.width / 8;
  for (int row = 0; row < 16; ++row) {
    uint8_t* line = pixels + (y + row) * kScreenWidth + x + g.offset;
    for (int column = 0; column < g.width; ++column) {
      uint8_t bits = g.bits[row * bytes_per_row + column / 8];
      if (bits & (0x80 >> (column % 8))) line[column] = kForeground;
    }
  }
  cursor_column += cell_count;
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
  std::memset(cells, 0, sizeof cells);
  cursor_column = 1;
  cursor_row = 1;
  MarkSurfaceChanged();
}

const uint8_t* TextScreenPixels() { return pixels; }
int TextScreenColumn() { return cursor_column; }
int TextScreenRow() { return cursor_row; }

size_t TextScreenCellUtf8(int column, int row, char* out) {
  const TextCell& cell = cells[row - 1][column - 1];
  if (cell.kind == kEmpty) {
    out[0] = ' ';
    return 1;
  }
  if (cell.kind == kSecondHalf) return 0;
  char bytes[2] = {static_cast<char>(cell.lead), static_cast<char>(cell.trail)};
  uint32_t cp = SjisCodePoint(bytes, cell.kind == kFirstHalf ? 2 : 1);
  if (cp < 0x20 || cp == 0x7F) cp = 0xFFFD;
  return EncodeUtf8(cp, out);
}
