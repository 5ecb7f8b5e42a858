// The terminal display: the framebuffer shown in a text terminal, one
// terminal cell for each 8 x 19 text cell, centred in a larger terminal, and
// the keyboard read from it.
//
// Characters of the console grid (and graphics text) are shown as themselves
// in UTF-8; every other cell as the block element and the two colours that fit
// its pixels best. A shadow of what the terminal shows keeps the output to the
// cells that changed; frames go out at most 20 times a second, each in one
// write. Keys are read byte by byte from the start; the alternate screen
// (and Ctrl+C as a key rather than a signal) only while the graphics screen is
// up, so the start-up console text stays in the terminal's own scrollback.
// Every way out puts the terminal back as it was.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/cell_blocks.h"
#include "platform/display/display.h"
#include "platform/display/terminal_display.h"
#include "platform/display/terminal_keys.h"
#include "platform/display/terminal_modes.h"
#include "platform/display/terminal_output.h"
#include "platform/display/terminal_text.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/idle_wait.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(50);  // 20 frames a second

// What one terminal cell shows.
enum ShownWidth : uint8_t {
  kCovered = 0,    // the right half of the double-width character to its left
  kNarrow = 1,     // one cell
  kWide = 2,       // a double-width character over this cell and the next
  kAmbiguous = 3,  // a double-byte character that the terminal may show narrow
};
struct ShownCell {
  uint32_t code;
  uint32_t fg;  // 0xRRGGBB; 0 for a space, whose glyph colour does not show
  uint32_t bg;
  uint8_t width;
  bool operator==(const ShownCell&) const = default;
};

// How a cell of the framebuffer looks, worked out when its pixels change.
struct CellLook {
  CellBlock block;
  uint8_t text_fg;
  uint8_t text_bg;
};

std::string device;  // "" = /dev/tty

int columns = kTextColumns;
int rows = kTextRows;
// Where the screen's top-left cell sits, from 0: centred in the terminal.
int screen_top = 0;
int screen_left = 0;
bool size_known = false;
bool too_small = false;
bool look_at_size = false;

ShownCell shown[kTextRows][kTextColumns];
ShownCell wanted[kTextRows][kTextColumns];
bool shown_valid = false;

// The framebuffer, grid and palette as last looked at.
uint8_t last_pixels[kScreenWidth * kScreenHeight];
ConsoleCell last_cells[kTextRows][kTextColumns];
uint8_t last_rgb[16][3];
bool last_valid = false;
CellLook looks[kTextRows][kTextColumns];
uint32_t rendered_generation = 0;
Clock::time_point last_frame;

TerminalKeyDecoder keys = {};
Clock::time_point last_key_byte;

void ForgetScreen() {
  shown_valid = false;
  ForgetOutputState();
}

// --- The size of the terminal ----------------------------------------------

void ShowTooSmall() {
  OutputText("\x1b[0m\x1b[H\x1b[2J");
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        "Please make the terminal at least %d x %d (it is %d x %d now).",
                        kTextColumns, kTextRows, columns, rows);
  if (n > columns) n = columns;
  if (n > 0) OutputText(line, static_cast<size_t>(n));
  FlushOutput();
  ForgetScreen();
}

// Returns true when the screen fits.
bool CheckSize() {
  if (TakeTerminalResized() || look_at_size || !size_known) {
    look_at_size = false;
    int new_columns = kTextColumns;
    int new_rows = kTextRows;
    TerminalSize(new_columns, new_rows);
    bool changed = !size_known || new_columns != columns || new_rows != rows;
    size_known = true;
    columns = new_columns;
    rows = new_rows;
    SetOutputColumns(columns);
    bool small = columns < kTextColumns || rows < kTextRows;
    if (small && (changed || !too_small)) {
      too_small = true;
      ShowTooSmall();
    } else if (!small && (changed || too_small)) {
      too_small = false;
      screen_top = (rows - kTextRows) / 2;
      screen_left = (columns - kTextColumns) / 2;
      OutputText("\x1b[0m\x1b[H\x1b[2J");
      ForgetScreen();
    }
  }
  return !too_small;
}

// --- Working out the cells -------------------------------------------------

uint32_t Rgb(const uint8_t rgb[16][3], int index) {
  return (static_cast<uint32_t>(rgb[index][0]) << 16) | (rgb[index][1] << 8) | rgb[index][2];
}

bool IsBlankCharacter(const ConsoleCell& cell) {
  return (cell.lead == ' ' && cell.trail == 0) || (cell.lead == 0x81 && cell.trail == 0x40);
}

bool IsText(const ConsoleCell& cell) {
  return cell.kind == kCellSingle || cell.kind == kCellDoubleLead ||
         cell.kind == kCellDoubleTrail || cell.kind == kCellGraphicsText;
}

// Whether the cell starts a double-byte character whose second half is the
// next cell.
bool StartsDouble(const ConsoleCell& cell, const ConsoleCell* next) {
  if (next == nullptr || cell.trail == 0 || !IsShiftJisLead(cell.lead)) return false;
  if (cell.kind == kCellDoubleLead)
    return next->kind == kCellDoubleTrail && next->lead == cell.lead && next->trail == cell.trail;
  if (cell.kind == kCellGraphicsText && cell.half == 0)
    return next->kind == kCellGraphicsText && next->half == 1 && next->lead == cell.lead &&
           next->trail == cell.trail;
  return false;
}

const uint8_t* CellPixels(int row, int column) {
  return Framebuffer() + row * kCellHeight * kScreenWidth + column * kCellWidth;
}

void LookAtText(int row, int column, const uint8_t rgb[16][3]) {
  CellLook& look = looks[row][column];
  const ConsoleCell& cell = ConsoleCellAt(column + 1, row + 1);
  // The console paints its characters in 7 on 0; small-font text is known
  // by its colour.
  int prefer = cell.kind == kCellGraphicsText ? -1 : 7;
  int top = 0, bottom = 0;
  SmallFontTextAt(column + 1, row + 1, prefer, top, bottom);
  ChooseTextColours(CellPixels(row, column), kScreenWidth, rgb, prefer, look.text_fg, look.text_bg);
}

// Graphics text is recorded in the cell that holds most of each glyph; the
// rest of the glyph reaches into the cell above or below, where it would
// show as stray blocks. Those pixels are left out of the block's choice
// (for small-font text, only in the row its strokes reach).
void LookAtBlock(int row, int column, const uint8_t rgb[16][3]) {
  uint16_t spill = 0;
  for (int neighbour = row - 1; neighbour <= row + 1; neighbour += 2) {
    if (neighbour < 0 || neighbour >= kTextRows) continue;
    const ConsoleCell& cell = ConsoleCellAt(column + 1, neighbour + 1);
    if (cell.kind != kCellGraphicsText || IsBlankCharacter(cell)) continue;
    int colour = 0, top = 0, bottom = 0;
    if (SmallFontTextAt(column + 1, neighbour + 1, colour, top, bottom) &&
        (bottom < row * kCellHeight || top >= (row + 1) * kCellHeight))
      continue;
    spill |= static_cast<uint16_t>(1u << looks[neighbour][column].text_fg);
  }
  CellLook& look = looks[row][column];
  if (spill == 0) {
    look.block = ChooseCellBlock(CellPixels(row, column), kScreenWidth, rgb);
    return;
  }
  uint8_t pixels[kCellHeight][kCellWidth];
  LeaveOutSpill(CellPixels(row, column), kScreenWidth, spill, &pixels[0][0]);
  look.block = ChooseCellBlock(&pixels[0][0], kCellWidth, rgb);
}

ShownCell BlockCell(const CellLook& look, const uint8_t rgb[16][3]) {
  ShownCell cell;
  cell.code = look.block.code;
  cell.width = kNarrow;
  cell.bg = Rgb(rgb, look.block.bg);
  cell.fg = look.block.code == 0x20 ? 0 : Rgb(rgb, look.block.fg);
  return cell;
}

void WantRow(int row, const uint8_t rgb[16][3]) {
  for (int column = 0; column < kTextColumns; ++column) {
    const ConsoleCell& cell = ConsoleCellAt(column + 1, row + 1);
    const CellLook& look = looks[row][column];
    ShownCell& want = wanted[row][column];
    if (!IsText(cell) || cell.kind == kCellDoubleTrail ||
        (cell.kind == kCellGraphicsText && cell.half == 1)) {
      // Graphics, or half a character that has lost its other half. (A blank
      // of a text shows as a space in the text's background, so that labels
      // and titles read as one run of text.)
      want = BlockCell(look, rgb);
      continue;
    }
    const ConsoleCell* next =
        column + 1 < kTextColumns ? &ConsoleCellAt(column + 2, row + 1) : nullptr;
    bool is_double = StartsDouble(cell, next);
    uint32_t code = ShiftJisCodePoint(cell.lead, is_double ? cell.trail : 0);
    if (code < 0x20 || code == 0x7F || (!is_double && IsShiftJisLead(cell.lead))) code = '?';
    want.code = code;
    want.fg = Rgb(rgb, look.text_fg);
    want.bg = Rgb(rgb, look.text_bg);
    want.width = kNarrow;
    if (is_double) {
      want.width = AlwaysWide(code) ? kWide : kAmbiguous;
      ShownCell& covered = wanted[row][column + 1];
      covered = {0, want.fg, want.bg, kCovered};
      ++column;
    }
  }
}

// --- Drawing ---------------------------------------------------------------

void DrawCell(int row, int column) {
  const ShownCell& want = wanted[row][column];
  bool space = want.code == 0x20;
  if (want.width == kAmbiguous) {
    // Clear the second cell first: if the terminal shows the character one
    // cell wide, the second cell is blank in the right colour; if two, the
    // character covers it.
    OutputMoveTo(screen_top + row + 1, screen_left + column + 2);
    OutputColours(want.fg, want.bg, false);
    OutputText(" ");
    ForgetOutputCursor();
    OutputMoveTo(screen_top + row + 1, screen_left + column + 1);
    OutputColours(want.fg, want.bg, true);
    OutputCharacter(want.code, 1);
    ForgetOutputCursor();
  } else {
    OutputMoveTo(screen_top + row + 1, screen_left + column + 1);
    OutputColours(want.fg, want.bg, !space);
    OutputCharacter(want.code, want.width == kWide ? 2 : 1);
  }
  shown[row][column] = want;
  if (want.width == kWide || want.width == kAmbiguous)
    shown[row][column + 1] = wanted[row][column + 1];
}

// Terminals that know it show a frame between these two marks at once
// (synchronised output); others ignore them.
constexpr char kBeginFrame[] = "\x1b[?2026h";
constexpr char kEndFrame[] = "\x1b[?2026l";

void DrawChangedCells() {
  bool drawn = false;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const ShownCell& want = wanted[row][column];
      if (want.width == kCovered) continue;  // drawn with the character to its left
      bool changed = !shown_valid || !(want == shown[row][column]);
      if (!changed && want.width != kNarrow && column + 1 < kTextColumns)
        changed = !(wanted[row][column + 1] == shown[row][column + 1]);
      if (!changed) continue;
      if (!drawn) OutputText(kBeginFrame);
      drawn = true;
      DrawCell(row, column);
    }
  }
  if (drawn) OutputText(kEndFrame);
  shown_valid = true;
}

void RenderFrame() {
  ForgetOutputCursor();  // something else may have written to the terminal
  uint32_t generation = SurfaceGeneration();
  if (!CheckSize()) return;
  if (shown_valid && last_valid && generation == rendered_generation) {
    FlushOutput();
    return;
  }
  rendered_generation = generation;

  uint8_t rgb[16][3];
  for (int i = 0; i < 16; ++i) IndexColour(i, rgb[i]);
  bool all = !last_valid || std::memcmp(rgb, last_rgb, sizeof rgb) != 0;
  std::memcpy(last_rgb, rgb, sizeof rgb);

  // The cells whose pixels or characters changed.
  static bool changed[kTextRows][kTextColumns];
  const uint8_t* frame = Framebuffer();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      bool cell_changed = all;
      const ConsoleCell& cell = ConsoleCellAt(column + 1, row + 1);
      if (std::memcmp(&cell, &last_cells[row][column], sizeof cell) != 0) {
        cell_changed = true;
        last_cells[row][column] = cell;
      }
      for (int y = 0; y < kCellHeight; ++y) {
        size_t offset = static_cast<size_t>(row * kCellHeight + y) * kScreenWidth +
                        static_cast<size_t>(column * kCellWidth);
        if (std::memcmp(frame + offset, last_pixels + offset, kCellWidth) != 0) {
          std::memcpy(last_pixels + offset, frame + offset, kCellWidth);
          cell_changed = true;
        }
      }
      changed[row][column] = cell_changed;
      if (cell_changed) LookAtText(row, column, rgb);
    }
  }
  // Blocks depend on the text above and below as well.
  for (int row = 0; row < kTextRows; ++row) {
    bool row_changed = false;
    for (int column = 0; column < kTextColumns; ++column) {
      if (changed[row][column] || (row > 0 && changed[row - 1][column]) ||
          (row + 1 < kTextRows && changed[row + 1][column])) {
        LookAtBlock(row, column, rgb);
        row_changed = true;
      }
    }
    if (row_changed) WantRow(row, rgb);
  }
  last_valid = true;
  DrawChangedCells();
  FlushOutput();
}

void RenderIfDue(bool force) {
  if (TerminalFd() < 0) return;
  if (!TerminalScreenActive()) {
    if (!GraphicsActive()) return;
    EnterTerminalScreen();
    ForgetScreen();
    look_at_size = true;
    force = true;
  } else if (!GraphicsActive()) {
    // Back to the text console: the terminal is the console again.
    LeaveTerminalScreen();
    return;
  }
  Clock::time_point now = Clock::now();
  if (!force && now - last_frame < kFrameInterval) {
    // A change waits for its turn: the poll comes round for it then.
    if (SurfaceGeneration() != rendered_generation || !shown_valid || !last_valid)
      PollAgainBy(last_frame + kFrameInterval);
    return;
  }
  last_frame = now;
  RenderFrame();
}

// --- Keys ------------------------------------------------------------------

void DeliverKeys(const TerminalKey* decoded, int count) {
  for (int i = 0; i < count; ++i) {
    switch (decoded[i].kind) {
      case kTerminalKeyByte:
        PushKeyByte(decoded[i].code);
        break;
      case kTerminalKeyScan:
        PushFunctionKey(decoded[i].code);
        break;
      case kTerminalKeyBreak:
        RaiseBreak();
        break;
      case kTerminalKeySuspend:
        SuspendProgram();
        break;
    }
  }
}

void ReadKeys() {
  uint8_t bytes[256];
  for (;;) {
    pollfd p = {TerminalFd(), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR)) {
        // The terminal has gone: end the run as after Ctrl-Break.
        DiscardOutput();
        DropTerminalDevice();
        RaiseBreak();
        return;
      }
      break;
    }
    ssize_t n = read(TerminalFd(), bytes, sizeof bytes);
    if (n <= 0) break;
    last_key_byte = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      TerminalKey decoded[2];
      DeliverKeys(decoded, FeedTerminalKey(keys, bytes[i], decoded));
    }
  }
  if (TerminalKeysHeld(keys)) {
    if (Clock::now() - last_key_byte >= std::chrono::milliseconds(TerminalKeysTimeoutMs(keys))) {
      TerminalKey decoded[2];
      DeliverKeys(decoded, FlushTerminalKeys(keys, decoded));
    } else {
      // An Esc alone or the start of a sequence: decided when the rest is late.
      PollAgainBy(last_key_byte + std::chrono::milliseconds(TerminalKeysTimeoutMs(keys)));
    }
  }
}

// --- The operations --------------------------------------------------------

void CloseTerminal();

int OpenTerminal(std::string& error) {
  CloseTerminal();
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) {
    error = "the terminal cannot place text and colours (TERM is not set or is dumb)";
    return -1;
  }
  if (OpenTerminalDevice(device, error) != 0) return -1;
  // A terminal whose character set is not UTF-8 gets plain ASCII: spaces in
  // the cells' colours for the pictures, the characters as they are.
  const bool utf8 = LocaleIsUtf8();
  SetOutputAsciiOnly(!utf8);
  SetCellBlocksSpacesOnly(!utf8);
  const char* colourterm = std::getenv("COLORTERM");
  SetOutputTrueColour(colourterm != nullptr && (std::strcmp(colourterm, "truecolor") == 0 ||
                                                std::strcmp(colourterm, "24bit") == 0));
  keys = {};
  size_known = false;
  too_small = false;
  last_valid = false;
  ForgetScreen();
  last_frame = Clock::now() - kFrameInterval;
  return 0;
}

void CloseTerminal() {
  DiscardOutput();
  CloseTerminalDevice();
}

void PresentTerminal() { RenderIfDue(false); }

void PumpTerminal() {
  if (TerminalFd() < 0) return;
  TakeTerminalContinued();  // back from a stop: the next frame enters the screen anew
  ReadKeys();
  // A new size is shown at once (the message, or the screen again).
  bool resized = TakeTerminalResized();
  if (resized) look_at_size = true;
  RenderIfDue(resized);
}

void BellTerminal(unsigned, unsigned) { WriteToTerminal("\a", 1); }

// The idle wait watches the terminal for keys (and its hang-up).
int WatchTerminal() { return TerminalFd(); }

}  // namespace

void SetTerminalDevice(const char* path) { device = path != nullptr ? path : ""; }

const DisplayOps kTerminalDisplay = {"terminal",   OpenTerminal, CloseTerminal, PresentTerminal,
                                     PumpTerminal, BellTerminal, WatchTerminal};
