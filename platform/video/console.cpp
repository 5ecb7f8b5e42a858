// The DOS/V console: standard output and the text mode screen before
// graphics, 80 x 25 text cells of 8 x 19 pixels over the graphics afterwards,
// with the character grid that mirrors what the cells show.
#include "platform/video/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/video/framebuffer.h"
#include "platform/video/screen_files.h"
#include "platform/video/screen_font.h"
#include "platform/video/sjis.h"
#include "platform/video/small_font.h"
#include "platform/video/text_screen.h"

// Text written before graphics lands where it would over graphics.
static_assert(kTextModeColumns == kTextColumns && kTextModeRows == kTextRows &&
              kTextModeCellWidth == kCellWidth && kTextModeCellHeight == kCellHeight);
// Console cells are the framebuffer's grid of text cells.
static_assert(kGridColumns == kTextColumns && kGridRows == kTextRows &&
              kGridCellWidth == kCellWidth && kGridCellHeight == kCellHeight);

namespace {

constexpr uint8_t kConsoleBackground = 0;
constexpr uint8_t kConsoleForeground = 7;

int cursor_column = 1, cursor_row = 1;
ConsoleCell grid[kTextRows][kTextColumns];
const ConsoleCell kNoCell = {kCellEmpty, 0, 0, 0};
int utf8_mode = -1;     // -1 not yet asked; 2 another character set, through iconv
char text_codeset[64];  // the locale's character set when utf8_mode is 2

// Cells of small-font text keep the box of their text's strokes: they leave
// the grid when those pixels are painted over, not when their cell is.
struct StrokeBox {
  int16_t left, top, right, bottom;
  uint8_t colour;
  bool used;
};
StrokeBox stroke_boxes[kTextRows][kTextColumns];
bool row_has_strokes[kTextRows];  // a row that may hold such cells

ConsoleCell& Cell(int column, int row) { return grid[row - 1][column - 1]; }
StrokeBox& BoxOf(int column, int row) { return stroke_boxes[row - 1][column - 1]; }

void SetCell(int column, int row, const ConsoleCell& value) {
  Cell(column, row) = value;
  BoxOf(column, row).used = false;
}

bool IsFirstHalf(const ConsoleCell& c) {
  return c.kind == kCellDoubleLead || (c.kind == kCellGraphicsText && c.trail != 0 && c.half == 0);
}
bool IsSecondHalf(const ConsoleCell& c) {
  return c.kind == kCellDoubleTrail || (c.kind == kCellGraphicsText && c.half == 1);
}
bool IsPair(const ConsoleCell& first, const ConsoleCell& second) {
  if (first.lead != second.lead || first.trail != second.trail) return false;
  if (first.kind == kCellDoubleLead) return second.kind == kCellDoubleTrail;
  return first.kind == kCellGraphicsText && second.kind == kCellGraphicsText && second.half == 1;
}

// Halves of double-byte characters whose other half has gone leave the grid;
// only the cells first-1 to last+1 around a change need looking at.
void DropBrokenPairs(int row, int first = 1, int last = kTextColumns) {
  first = std::max(1, first - 1);
  last = std::min(kTextColumns, last + 1);
  for (int c = first; c <= last; ++c) {
    ConsoleCell& cell = Cell(c, row);
    bool broken = (IsFirstHalf(cell) && (c == kTextColumns || !IsPair(cell, Cell(c + 1, row)))) ||
                  (IsSecondHalf(cell) && (c == 1 || !IsPair(Cell(c - 1, row), cell)));
    if (broken) SetCell(c, row, kNoCell);
  }
}

// How text before graphics goes out: in the locale's character set, asked
// once without leaving the locale changed. UTF-8 is converted here, Shift-JIS
// goes out as it is, any other set (ASCII under the C locale, EUC-JP) through
// iconv.
int TextPhaseMode() {
  if (utf8_mode < 0) {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    const char* set = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : "";
    std::string codeset = set ? set : "";
    std::setlocale(LC_CTYPE, saved.c_str());
    std::string folded;
    for (char c : codeset) {
      if (c != '-' && c != '_') folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (folded == "UTF8") {
      utf8_mode = 1;
    } else if (folded.empty() || folded == "SHIFTJIS" || folded == "SJIS" || folded == "CP932" ||
               folded == "WINDOWS31J" || codeset.size() >= sizeof text_codeset) {
      utf8_mode = 0;
    } else {
      utf8_mode = 2;
      std::snprintf(text_codeset, sizeof text_codeset, "%s", codeset.c_str());
    }
  }
  return utf8_mode;
}

// The text a character at a time into the locale's set: UTF-8 here, any
// other set through iconv (`cd`), where a character the set lacks becomes
// '?', so no byte the terminal can't show reaches it.
void WriteEncoded(const char* text, size_t length, iconv_t cd) {
  const bool through_iconv = cd != reinterpret_cast<iconv_t>(-1);
  char buffer[512];
  size_t used = 0;
  for (size_t i = 0; i < length;) {
    size_t n = SjisCharLength(text + i, length - i);
    if (used + 8 > sizeof buffer) {
      std::fwrite(buffer, 1, used, stdout);
      used = 0;
    }
    if (utf8_mode == 1) {
      used += EncodeUtf8(SjisCodePoint(text + i, n), buffer + used);
    } else if (static_cast<unsigned char>(text[i]) < 0x80) {
      buffer[used++] = text[i];
    } else {
      char* in = const_cast<char*>(text + i);
      size_t in_left = n, out_left = 8;
      char* out = buffer + used;
      if (through_iconv) iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (through_iconv && iconv(cd, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
          in_left == 0) {
        used = size_t(out - buffer);
      } else {
        buffer[used++] = '?';
      }
    }
    i += n;
  }
  std::fwrite(buffer, 1, used, stdout);
}

void WriteToStandardOutput(const char* text, size_t length) {
  const int mode = TextPhaseMode();
  if (mode == 0) {
    std::fwrite(text, 1, length, stdout);
  } else if (mode == 2) {
    iconv_t cd = iconv_open(text_codeset, "CP932");
    WriteEncoded(text, length, cd);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  } else {
    WriteEncoded(text, length, reinterpret_cast<iconv_t>(-1));
  }
  std::fflush(stdout);
}

void NextRow() {
  cursor_column = 1;
  if (cursor_row < kTextRows) ++cursor_row;
}

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  // All four bytes in one comparison.
  static_assert(sizeof(ConsoleCell) == sizeof(uint32_t));
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// The framebuffer's tags of the cells, row by row.
const uint32_t* const cell_tags = CellTags();

// The picture of a console cell, as the framebuffer's cell tag: its kind and
// the character's bytes, which give its glyph (or half of it).
uint32_t CellPicture(uint8_t kind, uint8_t lead, uint8_t trail) {
  return uint32_t{kind} << 16 | uint32_t{lead} << 8 | trail;
}

// Paints the cells of one character, 0-based: the glyph in the console's
// colours, a double-byte one's left half in the first cell and right half in
// the second. A cell that already shows its picture is left as it is.
void PaintCharacter(int column, int row, const char* p, size_t n) {
  uint8_t lead = static_cast<uint8_t>(p[0]);
  if (n != 2) {
    uint32_t tag = CellPicture(kCellSingle, lead, 0);
    if (CellTag(column, row) == tag) return;
    ScreenGlyph g = ScreenFontGlyph(p, n);
    PaintCell(column, row, g.bits, kConsoleForeground, kConsoleBackground, tag);
    return;
  }
  uint8_t trail = static_cast<uint8_t>(p[1]);
  uint32_t tags[2] = {CellPicture(kCellDoubleLead, lead, trail),
                      CellPicture(kCellDoubleTrail, lead, trail)};
  if (CellTag(column, row) == tags[0] && CellTag(column + 1, row) == tags[1]) return;
  ScreenGlyph g = ScreenFontGlyph(p, n);
  uint8_t halves[2][16];
  for (int y = 0; y < 16; ++y) {
    // The glyph's row placed in the 16 pixels of the two cells.
    unsigned line = g.width == 16 ? (g.bits[2 * y] << 8 | g.bits[2 * y + 1]) : g.bits[y] << 8;
    line >>= g.offset;
    halves[0][y] = static_cast<uint8_t>(line >> 8);
    halves[1][y] = static_cast<uint8_t>(line);
  }
  for (int half = 0; half < 2; ++half) {
    if (CellTag(column + half, row) == tags[half]) continue;
    PaintCell(column + half, row, halves[half], kConsoleForeground, kConsoleBackground, tags[half]);
  }
}

// A single-byte character that its cell shows and holds already, the
// commonest case (a figure's digit that did not change): the cursor passes
// over it, which is all that painting and recording it again would do.
bool ShownAlready(const ConsoleCell& cell, uint32_t tag, uint8_t c) {
  return SameCell(cell, {kCellSingle, c, 0, 0}) && tag == CellPicture(kCellSingle, c, 0);
}

// Passes over the characters at the start of a text that are such, up to the
// end of the row, in one loop. Returns how many bytes it passed.
size_t PassShownRun(const char* text, size_t length) {
  int column = cursor_column, at = (cursor_row - 1) * kTextColumns + column - 1;
  size_t i = 0;
  while (i < length && column <= kTextColumns) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '\n' || c == '\r' || c == '\t' || SjisCharLength(text + i, length - i) != 1) break;
    if (!ShownAlready((&grid[0][0])[at], cell_tags[at], c)) break;
    ++i, ++column, ++at;
  }
  cursor_column = column;
  if (column > kTextColumns) NextRow();
  return i;
}

// Paints one character (1 or 2 cells) at the cursor and records it.
void PutCharacter(const char* p, size_t n) {
  int cells = n == 2 ? 2 : 1;
  if (cursor_column + cells - 1 > kTextColumns) NextRow();
  PaintCharacter(cursor_column - 1, cursor_row - 1, p, n);
  uint8_t lead = static_cast<uint8_t>(p[0]);
  ConsoleCell first = {kCellSingle, lead, 0, 0}, second = kNoCell;
  if (cells == 2) {
    uint8_t trail = static_cast<uint8_t>(p[1]);
    first = {kCellDoubleLead, lead, trail, 0};
    second = {kCellDoubleTrail, lead, trail, 1};
  }
  // The same character again (a figure that did not change) leaves the grid
  // as it is: console cells hold no stroke box, and the grid has no broken
  // pair for the dropping to find.
  bool same = SameCell(Cell(cursor_column, cursor_row), first) &&
              (cells == 1 || SameCell(Cell(cursor_column + 1, cursor_row), second));
  if (!same) {
    SetCell(cursor_column, cursor_row, first);
    if (cells == 2) SetCell(cursor_column + 1, cursor_row, second);
    DropBrokenPairs(cursor_row, cursor_column, cursor_column + cells - 1);
  }
  cursor_column += cells;
  if (cursor_column > kTextColumns) NextRow();
}

// The cell holding most of a glyph that starts at pixel offset v along an
// axis of cells `size` long, the glyph `extent` long: 0-based, may be outside.
int64_t MostCoveredCell(int64_t v, int size, int extent) {
  int64_t cell = v >= 0 ? v / size : -((-v + size - 1) / size);
  int64_t into = v - cell * size;
  int64_t first = std::min<int64_t>(extent, size - into), second = extent - first;
  return second > first ? cell + 1 : cell;
}

int64_t FloorDiv(int64_t v, int size) { return v >= 0 ? v / size : -((-v + size - 1) / size); }

// Small-font text in the row whose strokes the rectangle touches leaves the
// grid; the row keeps its mark while some is left.
void ForgetStrokesIn(int row, int left, int top, int right, int bottom) {
  bool left_over = false;
  for (int c = 1; c <= kTextColumns; ++c) {
    const StrokeBox& box = BoxOf(c, row);
    if (!box.used) continue;
    if (box.left <= right && left <= box.right && box.top <= bottom && top <= box.bottom) {
      SetCell(c, row, kNoCell);
    } else {
      left_over = true;
    }
  }
  row_has_strokes[row - 1] = left_over;
}

}  // namespace

void ConsoleGotoXY(int column, int row) {
  cursor_column = std::clamp(column, 1, kTextColumns);
  cursor_row = std::clamp(row, 1, kTextRows);
}

void ConsoleWrite(const char* text, size_t length) {
  if (!GraphicsActive()) {
    // The text mode screen shows it too, where a window shows the screen.
    WriteToStandardOutput(text, length);
    WriteTextScreen(text, length);
    return;
  }
  bool painted = false;
  for (size_t i = 0; i < length;) {
    if (size_t passed = PassShownRun(text + i, length - i)) {
      i += passed;
      painted = true;
      continue;
    }
    size_t n = SjisCharLength(text + i, length - i);
    char c = text[i];
    i += n;
    if (n == 1 && c == '\n') {
      NextRow();
    } else if (n == 1 && c == '\r') {
      cursor_column = 1;
    } else if (n == 1 && c == '\t') {
      do {
        if (PassShownRun(" ", 1) == 0) PutCharacter(" ", 1);
      } while ((cursor_column - 1) % 8 != 0);
      painted = true;
    } else {
      PutCharacter(text + i - n, n);
      painted = true;
    }
  }
  if (painted) MarkSurfaceChanged();
}

void ConsolePuts(const char* text) { ConsoleWrite(text, std::strlen(text)); }

void ConsolePrintf(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    ConsoleWrite(buffer, static_cast<size_t>(n));
    return;
  }
  // Longer than the whole screen: only start-up texts can be.
  std::unique_ptr<char[]> big(new char[static_cast<size_t>(n) + 1]);
  va_start(args, format);
  std::vsnprintf(big.get(), static_cast<size_t>(n) + 1, format, args);
  va_end(args);
  ConsoleWrite(big.get(), static_cast<size_t>(n));
}

const ConsoleCell& ConsoleCellAt(int column, int row) {
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return kNoCell;
  return Cell(column, row);
}

void ForgetCells(int left, int top, int right, int bottom) {
  if (!ClipRect(left, top, right, bottom)) return;
  int first_column = left / kCellWidth + 1, last_column = right / kCellWidth + 1;
  // Pixel rows 475-479 lie below the grid.
  int first_row = top / kCellHeight + 1, last_row = std::min(kTextRows, bottom / kCellHeight + 1);
  for (int row = first_row; row <= last_row; ++row) {
    bool any = false;
    for (int c = first_column; c <= last_column; ++c) {
      // Small-font text goes by its strokes, below.
      if (Cell(c, row).kind == kCellEmpty || BoxOf(c, row).used) continue;
      any = true;
      Cell(c, row) = kNoCell;
    }
    if (any) DropBrokenPairs(row, first_column, last_column);
  }
  // Strokes reach at most into the rows next to their own.
  for (int row = std::max(1, first_row - 1); row <= std::min(kTextRows, last_row + 1); ++row) {
    if (row_has_strokes[row - 1]) ForgetStrokesIn(row, left, top, right, bottom);
  }
}

void NoteGraphicsText(int x, int y, const char* text) {
  int64_t row = MostCoveredCell(y, kCellHeight, 16) + 1;
  if (row < 1 || row > kTextRows) return;
  int first = kTextColumns + 1, last = 0;
  int64_t pen = x;
  for (const char* p = text; size_t n = SjisCharLength(p); p += n) {
    // A double-byte glyph is placed as two half-width ones.
    int64_t column = MostCoveredCell(pen, kCellWidth, 8) + 1;
    pen += n == 2 ? 16 : 8;
    int cells = n == 2 ? 2 : 1;
    if (column < 1 || column + cells - 1 > kTextColumns) continue;
    int c = static_cast<int>(column), r = static_cast<int>(row);
    uint8_t lead = static_cast<uint8_t>(p[0]);
    if (n == 2) {
      uint8_t trail = static_cast<uint8_t>(p[1]);
      SetCell(c, r, {kCellGraphicsText, lead, trail, 0});
      SetCell(c + 1, r, {kCellGraphicsText, lead, trail, 1});
    } else {
      SetCell(c, r, {kCellGraphicsText, lead, 0, 0});
    }
    first = std::min(first, c);
    last = std::max(last, c + cells - 1);
  }
  if (first <= last) DropBrokenPairs(static_cast<int>(row), first, last);
}

void NoteSmallFontText(int x, int y, const char* text, int colour) {
  int64_t row =
      MostCoveredCell(int64_t{y} + kSmallFontInkTop, kCellHeight, kSmallFontInkHeight) + 1;
  if (row < 1 || row > kTextRows) return;
  // From the first to the last character with strokes.
  constexpr size_t kMostCharacters = 128;  // more than a screen's width
  size_t length = std::min(std::strlen(text), kMostCharacters);
  auto drawn = [](char c) { return c != ' ' && SmallFontHas(c); };
  size_t first = length, last = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!drawn(text[i])) continue;
    if (first == length) first = i;
    last = i;
  }
  if (first == length) return;
  size_t count = last - first + 1;
  int64_t pen = int64_t{x} + int64_t{kSmallFontAdvance} * static_cast<int64_t>(first);
  int64_t last_pen = int64_t{x} + int64_t{kSmallFontAdvance} * static_cast<int64_t>(last);
  // Each in the cell holding most of its strokes, or right of the one before;
  // then back into the cells the strokes reach, as far as they give room.
  int64_t cells[kMostCharacters];
  for (size_t i = 0; i < count; ++i) {
    int64_t most = MostCoveredCell(pen + kSmallFontAdvance * static_cast<int64_t>(i), kCellWidth,
                                   kSmallFontInkWidth);
    cells[i] = i == 0 ? most : std::max(most, cells[i - 1] + 1);
  }
  int64_t first_reached = FloorDiv(pen, kCellWidth);
  int64_t last_reached = FloorDiv(last_pen + kSmallFontInkWidth - 1, kCellWidth);
  int64_t limit = std::max(last_reached, first_reached + static_cast<int64_t>(count) - 1);
  for (size_t i = count; i-- > 0;)
    cells[i] = std::min(cells[i], i + 1 == count ? limit : cells[i + 1] - 1);

  auto clip = [](int64_t v, int high) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, 0, high));
  };
  StrokeBox box = {clip(pen, kScreenWidth - 1),
                   clip(int64_t{y} + kSmallFontInkTop, kScreenHeight - 1),
                   clip(last_pen + kSmallFontInkWidth - 1, kScreenWidth - 1),
                   clip(int64_t{y} + kSmallFontInkTop + kSmallFontInkHeight - 1, kScreenHeight - 1),
                   static_cast<uint8_t>(colour & 15),
                   true};
  int r = static_cast<int>(row), low = kTextColumns + 1, high = 0;
  for (size_t i = 0; i < count; ++i) {
    if (cells[i] < 0 || cells[i] >= kTextColumns) continue;
    int c = static_cast<int>(cells[i]) + 1;
    char ch = text[first + i];
    SetCell(c, r, {kCellGraphicsText, static_cast<uint8_t>(drawn(ch) ? ch : ' '), 0, 0});
    BoxOf(c, r) = box;
    row_has_strokes[r - 1] = true;
    low = std::min(low, c);
    high = std::max(high, c);
  }
  if (low <= high) DropBrokenPairs(r, low, high);
}

bool SmallFontTextAt(int column, int row, int& colour, int& top, int& bottom) {
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return false;
  const StrokeBox& box = BoxOf(column, row);
  if (!box.used) return false;
  colour = box.colour;
  top = box.top;
  bottom = box.bottom;
  return true;
}

size_t ConsoleCellUtf8(int column, int row, char* out) {
  const ConsoleCell& cell = ConsoleCellAt(column, row);
  if (cell.kind == kCellEmpty) {
    out[0] = ' ';
    return 1;
  }
  if (IsSecondHalf(cell)) return 0;
  char bytes[2] = {static_cast<char>(cell.lead), static_cast<char>(cell.trail)};
  uint32_t cp = SjisCodePoint(bytes, IsFirstHalf(cell) ? 2 : 1);
  if (cp < 0x20 || cp == 0x7F) cp = 0xFFFD;
  return EncodeUtf8(cp, out);
}

int WriteConsoleText(const char* path) {
  // The screen shown: the console over graphics, or before graphics start
  // and after they end the text mode screen.
  size_t (*cell_text)(int, int, char*) = GraphicsActive() ? ConsoleCellUtf8 : TextScreenCellUtf8;
  static char text[kTextRows * (kTextColumns * 4 + 1)];
  size_t used = 0;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      used += cell_text(column, row, text + used);
    }
    text[used++] = '\n';
  }
  return WriteScreenFile(path, text, used);
}

int ConsoleColumn() { return cursor_column; }
int ConsoleRow() { return cursor_row; }

void ResetConsole() {
  std::memset(grid, 0, sizeof grid);
  std::memset(stroke_boxes, 0, sizeof stroke_boxes);
  std::memset(row_has_strokes, 0, sizeof row_has_strokes);
  cursor_column = cursor_row = 1;
}

void SetConsoleUtf8(int mode) { utf8_mode = mode < 0 ? -1 : mode > 0 ? 1 : 0; }

bool LocaleIsUtf8() { return TextPhaseMode() == 1; }

void SetConsoleCharacterSet(const char* codeset) {
  utf8_mode = 2;
  std::snprintf(text_codeset, sizeof text_codeset, "%s", codeset);
}

void CopyCellsOut(int column, int row, int columns, int rows, ConsoleCell* out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) out[r * columns + c] = ConsoleCellAt(column + c, row + r);
  }
}

void CopyCellsIn(int column, int row, int columns, int rows, const ConsoleCell* in) {
  for (int r = 0; r < rows; ++r) {
    int y = row + r;
    if (y < 1 || y > kTextRows) continue;
    for (int c = 0; c < columns; ++c) {
      int x = column + c;
      if (x >= 1 && x <= kTextColumns) SetCell(x, y, in[r * columns + c]);
    }
    DropBrokenPairs(y);
  }
}
