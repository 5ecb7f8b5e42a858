// Output buffer of the terminal display.
#include "platform/display/terminal_output.h"

#include <cstdlib>
#include <cstring>

#include "platform/display/terminal_modes.h"
#include "platform/display/terminal_text.h"

namespace {

// Room for a whole screen at its worst (every cell placed and coloured).
constexpr size_t kOutSize = 256 * 1024;
// Bytes gathered since the last write; the first out_length of them are valid, with no terminating
// zero.
char out[kOutSize];
size_t out_length = 0;

// Columns of the terminal; the cursor is not followed beyond them (without
// autowrap it stays on the last column).
int terminal_columns = 80;

// Picks the form PutColour writes: three decimal components, or one palette index from
// NearestXterm256.
bool truecolour = true;
bool ascii_only = false;
// Tracks where the cursor will be once the buffered bytes reach the terminal, not where it is now.
// Rows count from 1, so 0 matches no requested row and forces a full placement.
int cursor_row = 0;  // from 1; 0 = not known
int cursor_column = 0;
// While false, current_fg and current_bg mean nothing and the next OutputColours sends both.
bool colours_known = false;
uint32_t current_fg = 0;
uint32_t current_bg = 0;

// The digits come out lowest first and are then reversed; the do-while makes 0 print as "0".
void PutNumber(unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[12];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  OutputText(text, static_cast<size_t>(n));
}

// Writes only the parameters; OutputColours adds the opening escape and the closing "m". The top
// byte of rgb must be 0, as the red part is taken without a mask.
void PutColour(bool background, uint32_t rgb) {
  OutputText(background ? "48;" : "38;");
  if (truecolour) {
    OutputText("2;");
    PutNumber(rgb >> 16);
    OutputText(";");
    PutNumber((rgb >> 8) & 0xFF);
    OutputText(";");
    PutNumber(rgb & 0xFF);
  } else {
    OutputText("5;");
    PutNumber(NearestXterm256(rgb));
  }
}

}  // namespace

void SetOutputTrueColour(bool on) { truecolour = on; }

void SetOutputColumns(int columns) { terminal_columns = columns; }

void ForgetOutputState() {
  cursor_row = 0;
  colours_known = false;
}

void ForgetOutputCursor() { cursor_row = 0; }

// A text that no longer fits sends the earlier bytes first, so a large frame may leave in several
// writes. A single text must not exceed kOutSize.
void OutputText(const char* text, size_t length) {
  if (out_length + length > kOutSize) FlushOutput();
  std::memcpy(out + out_length, text, length);
  out_length += length;
}

void OutputText(const char* text) { OutputText(text, std::strlen(text)); }

void SetOutputAsciiOnly(bool on) { ascii_only = on; }

void OutputCharacter(uint32_t code, int cells) {
  char bytes[4];
  if (ascii_only && code >= 0x80) {
    OutputText("??", static_cast<size_t>(cells > 1 ? 2 : 1));
  } else {
    OutputText(bytes, static_cast<size_t>(Utf8Bytes(code, bytes)));
  }
  cursor_column += cells;
  // Past the last column the real cursor stays put while the count runs on, so the position is
  // forgotten: at width 80, a character in column 80 gives 81 and the next OutputMoveTo sends row
  // and column.
  if (cursor_column > terminal_columns) cursor_row = 0;
}

void OutputMoveTo(int row, int column) {
  if (cursor_row == row && cursor_column == column) return;
  OutputText("\x1b[");
  // In the same row the shorter column-only form does: from row 5, column 3 to column 10 sends
  // "10G" instead of "5;10H".
  if (cursor_row == row) {
    PutNumber(static_cast<unsigned>(column));
    OutputText("G");
  } else {
    PutNumber(static_cast<unsigned>(row));
    OutputText(";");
    PutNumber(static_cast<unsigned>(column));
    OutputText("H");
  }
  cursor_row = row;
  cursor_column = column;
}

void OutputColours(uint32_t fg, uint32_t bg, bool need_fg) {
  // For a space, a changed glyph colour is not sent and current_fg keeps the old value, so the
  // next visible glyph still sees the difference.
  bool set_fg = need_fg && (!colours_known || fg != current_fg);
  bool set_bg = !colours_known || bg != current_bg;
  if (!set_fg && !set_bg) return;
  if (!colours_known) {
    // From the unknown state both are set; the glyph colour of a space can be
    // anything.
    set_fg = true;
    set_bg = true;
  }
  OutputText("\x1b[");
  if (set_fg) PutColour(false, fg);
  if (set_fg && set_bg) OutputText(";");
  if (set_bg) PutColour(true, bg);
  OutputText("m");
  if (set_fg) current_fg = fg;
  if (set_bg) current_bg = bg;
  colours_known = true;
}

void FlushOutput() {
  WriteToTerminal(out, out_length);
  out_length = 0;
}

// The tracked cursor and colours still describe the dropped bytes; after ForgetOutputState the
// next placement and colours go out in full.
void DiscardOutput() { out_length = 0; }

// Compares the best cube entry with the best grey by squared error; a tie goes to the cube. For
// 0x808080 the cube offers 135 (error 147) and the ramp 128 (error 0), giving 232 + 12 = 244.
unsigned NearestXterm256(uint32_t rgb) {
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int c[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
              static_cast<int>(rgb & 0xFF)};
  int level[3];
  int cube_error = 0;
  for (int i = 0; i < 3; ++i) {
    int best = 0;
    for (int l = 1; l < 6; ++l)
      if (std::abs(kLevels[l] - c[i]) < std::abs(kLevels[best] - c[i])) best = l;
    level[i] = best;
    int d = kLevels[best] - c[i];
    cube_error += d * d;
  }
  int average = (c[0] + c[1] + c[2]) / 3;
  // The ramp runs 8, 18 .. 238 in 24 steps, and subtracting 3 rounds to the nearest: 12 gives step
  // 0, 13 gives step 1.
  int grey = average < 8 ? 0 : (average - 3) / 10;
  if (grey > 23) grey = 23;
  int grey_value = 8 + 10 * grey;
  int grey_error = 0;
  for (int i = 0; i < 3; ++i) grey_error += (grey_value - c[i]) * (grey_value - c[i]);
  if (grey_error < cube_error) return 232 + static_cast<unsigned>(grey);
  return 16 + static_cast<unsigned>(36 * level[0] + 6 * level[1] + level[2]);
}
