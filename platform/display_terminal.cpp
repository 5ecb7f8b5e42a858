// The terminal display: the framebuffer shown in a text terminal, one
// terminal cell for each 8 x 19 text cell, and the keyboard read from it.
//
// Characters of the console grid (and graphics text) are shown as themselves
// in UTF-8; every other cell as the block element and the two colours that fit
// its pixels best. A shadow of what the terminal shows keeps the output to the
// cells that changed; frames go out at most 20 times a second, each in one
// write. Keys are read byte by byte from the start; the alternate screen
// (and Ctrl+C as a key rather than a signal) only while the graphics screen is
// up, so the start-up console text stays in the terminal's own scrollback.
// Every way out puts the terminal back as it was.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/cell_blocks.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/host_keys.h"
#include "platform/surface.h"
#include "platform/terminal_display.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_text.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(50);  // 20 frames a second

// The screen: alternate screen, cursor hidden, no autowrap (so that the last
// cell never scrolls the screen), colours reset, screen cleared.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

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
int tty = -1;
termios saved_modes;
bool have_saved_modes = false;
volatile sig_atomic_t in_key_mode = 0;  // termios changed: keys byte by byte
volatile sig_atomic_t in_screen = 0;    // the alternate screen is ours
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
bool handlers_installed = false;
bool truecolour = true;

int columns = kTextColumns;
int rows = kTextRows;
bool size_known = false;
bool too_small = false;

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

// Output of one frame.
constexpr size_t kOutSize = 256 * 1024;
char out[kOutSize];
size_t out_length = 0;
int cursor_row = 0;  // 1-based; 0 = not known
int cursor_column = 0;
bool colours_known = false;
uint32_t current_fg = 0;
uint32_t current_bg = 0;

TerminalKeyDecoder keys = {};
Clock::time_point last_key_byte;

struct sigaction old_winch;
struct sigaction old_cont;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction old_fatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
std::terminate_handler old_terminate = nullptr;
bool atexit_registered = false;

// --- Writing ---------------------------------------------------------------

void WriteAll(const char* data, size_t length) {
  while (length > 0 && tty >= 0) {
    ssize_t n = write(tty, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p = {tty, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal has gone
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void Flush() {
  WriteAll(out, out_length);
  out_length = 0;
}

void Put(const char* text, size_t length) {
  if (out_length + length > kOutSize) Flush();
  std::memcpy(out + out_length, text, length);
  out_length += length;
}

void Put(const char* text) { Put(text, std::strlen(text)); }

void PutNumber(unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[12];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  Put(text, static_cast<size_t>(n));
}

// The nearest of the 256-colour palette's cube and grey ramp.
unsigned Xterm256(uint32_t rgb) {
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
  int grey = average < 8 ? 0 : (average - 3) / 10;
  if (grey > 23) grey = 23;
  int grey_value = 8 + 10 * grey;
  int grey_error = 0;
  for (int i = 0; i < 3; ++i) grey_error += (grey_value - c[i]) * (grey_value - c[i]);
  if (grey_error < cube_error) return 232 + static_cast<unsigned>(grey);
  return 16 + static_cast<unsigned>(36 * level[0] + 6 * level[1] + level[2]);
}

void PutColour(bool background, uint32_t rgb) {
  Put(background ? "48;" : "38;");
  if (truecolour) {
    Put("2;");
    PutNumber(rgb >> 16);
    Put(";");
    PutNumber((rgb >> 8) & 0xFF);
    Put(";");
    PutNumber(rgb & 0xFF);
  } else {
    Put("5;");
    PutNumber(Xterm256(rgb));
  }
}

void SetColours(uint32_t fg, uint32_t bg, bool need_fg) {
  bool set_fg = need_fg && (!colours_known || fg != current_fg);
  bool set_bg = !colours_known || bg != current_bg;
  if (!set_fg && !set_bg) return;
  if (!colours_known) {
    // Both are needed once the colours are unknown; the glyph colour of a
    // space can be anything.
    set_fg = true;
    set_bg = true;
  }
  Put("\x1b[");
  if (set_fg) PutColour(false, fg);
  if (set_fg && set_bg) Put(";");
  if (set_bg) PutColour(true, bg);
  Put("m");
  if (set_fg) current_fg = fg;
  if (set_bg) current_bg = bg;
  colours_known = true;
}

void MoveTo(int row, int column) {
  if (cursor_row == row && cursor_column == column) return;
  if (cursor_row == row) {
    Put("\x1b[");
    PutNumber(static_cast<unsigned>(column));
    Put("G");
  } else {
    Put("\x1b[");
    PutNumber(static_cast<unsigned>(row));
    Put(";");
    PutNumber(static_cast<unsigned>(column));
    Put("H");
  }
  cursor_row = row;
  cursor_column = column;
}

void PutCode(uint32_t code) {
  char bytes[4];
  Put(bytes, static_cast<size_t>(Utf8Bytes(code, bytes)));
}

void AdvanceCursor(int cells) {
  cursor_column += cells;
  if (cursor_column > kTextColumns) cursor_row = 0;  // held at the margin
}

// --- Restoring the terminal ------------------------------------------------

// Async-signal-safe: a write and tcsetattr only.
void RestoreModesNow() {
  if (tty < 0) return;
  if (in_screen) {
    in_screen = 0;
    ssize_t ignored = write(tty, kLeaveScreen, sizeof kLeaveScreen - 1);
    (void)ignored;
  }
  if (in_key_mode) {
    in_key_mode = 0;
    if (have_saved_modes) tcsetattr(tty, TCSANOW, &saved_modes);
  }
}

void OnFatalSignal(int signal_number) {
  RestoreModesNow();
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == signal_number) sigaction(signal_number, &old_fatal[i], nullptr);
  }
  // Delivered again once this handler returns, to whoever had it before (the
  // default action ends the program).
  raise(signal_number);
}

void OnResize(int) { resized = 1; }
void OnContinue(int) { continued = 1; }

void OnTerminate() {
  RestoreModesNow();
  if (old_terminate != nullptr) old_terminate();
  std::abort();
}

void RestoreAtExit() { RestoreModesNow(); }

void InstallHandlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &old_winch);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, &old_cont);
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], nullptr, &old_fatal[i]);
    if (old_fatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  old_terminate = std::set_terminate(OnTerminate);
  if (!atexit_registered) {
    atexit_registered = true;
    std::atexit(RestoreAtExit);
  }
}

void RemoveHandlers() {
  if (!handlers_installed) return;
  handlers_installed = false;
  sigaction(SIGWINCH, &old_winch, nullptr);
  sigaction(SIGCONT, &old_cont, nullptr);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction current;
    sigaction(kFatalSignals[i], nullptr, &current);
    if (current.sa_handler == OnFatalSignal) sigaction(kFatalSignals[i], &old_fatal[i], nullptr);
  }
  std::set_terminate(old_terminate);
}

// --- Entering and leaving the terminal's modes -----------------------------

void ForgetScreen() {
  shown_valid = false;
  cursor_row = 0;
  colours_known = false;
}

// Keys byte by byte without echo, CR kept apart from LF, no flow control.
// Output processing stays, for stray lines on stderr. On the screen Ctrl+C,
// Ctrl+Z and Ctrl+\ arrive as bytes; before it they are the usual signals.
void SetKeyMode(bool signals) {
  termios raw = saved_modes;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signals) raw.c_lflag &= ~ISIG;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &raw);
  in_key_mode = 1;
}

void EnterScreen() {
  if (in_screen || tty < 0) return;
  SetKeyMode(false);
  in_screen = 1;
  WriteAll(kEnterScreen, sizeof kEnterScreen - 1);
  ForgetScreen();
  resized = 1;  // look at the size afresh
}

void LeaveScreen() {
  if (!in_screen || tty < 0) return;
  in_screen = 0;
  WriteAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  SetKeyMode(true);
}

// Ctrl+Z on the screen: the shell gets the terminal back until the program is
// continued.
void Suspend() {
  RestoreModesNow();
  raise(SIGTSTP);
}

// --- The size of the terminal ----------------------------------------------

void ShowTooSmall() {
  Put("\x1b[0m\x1b[H\x1b[2J");
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        "Please make the terminal at least %d x %d (it is %d x %d now).",
                        kTextColumns, kTextRows, columns, rows);
  if (n > columns) n = columns;
  if (n > 0) Put(line, static_cast<size_t>(n));
  Flush();
  ForgetScreen();
}

// Returns true when the screen fits.
bool CheckSize() {
  if (resized || !size_known) {
    resized = 0;
    winsize size = {};
    int new_columns = kTextColumns;
    int new_rows = kTextRows;
    if (ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      new_columns = size.ws_col;
      new_rows = size.ws_row;
    }
    bool changed = !size_known || new_columns != columns || new_rows != rows;
    size_known = true;
    columns = new_columns;
    rows = new_rows;
    bool small = columns < kTextColumns || rows < kTextRows;
    if (small && (changed || !too_small)) {
      too_small = true;
      ShowTooSmall();
    } else if (!small && (changed || too_small)) {
      too_small = false;
      Put("\x1b[0m\x1b[H\x1b[2J");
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
  // The console paints its characters in 7 on 0.
  int prefer = cell.kind == kCellGraphicsText ? -1 : 7;
  ChooseTextColours(CellPixels(row, column), kScreenWidth, rgb, prefer, look.text_fg, look.text_bg);
}

// Graphics text is recorded in the cell that holds most of each glyph; the
// rest of the glyph reaches into the cell above or below, where it would
// show as stray blocks. Those pixels are left out of the block's choice.
void LookAtBlock(int row, int column, const uint8_t rgb[16][3]) {
  uint16_t spill = 0;
  for (int neighbour = row - 1; neighbour <= row + 1; neighbour += 2) {
    if (neighbour < 0 || neighbour >= kTextRows) continue;
    const ConsoleCell& cell = ConsoleCellAt(column + 1, neighbour + 1);
    if (cell.kind == kCellGraphicsText && !IsBlankCharacter(cell))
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
    MoveTo(row + 1, column + 2);
    SetColours(want.fg, want.bg, false);
    Put(" ");
    cursor_row = 0;
    MoveTo(row + 1, column + 1);
    SetColours(want.fg, want.bg, true);
    PutCode(want.code);
    cursor_row = 0;
  } else {
    MoveTo(row + 1, column + 1);
    SetColours(want.fg, want.bg, !space);
    PutCode(want.code);
    AdvanceCursor(want.width == kWide ? 2 : 1);
  }
  shown[row][column] = want;
  if (want.width == kWide || want.width == kAmbiguous)
    shown[row][column + 1] = wanted[row][column + 1];
}

void DrawChangedCells() {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const ShownCell& want = wanted[row][column];
      if (want.width == kCovered) continue;  // drawn with the character to its left
      bool changed = !shown_valid || !(want == shown[row][column]);
      if (!changed && want.width != kNarrow && column + 1 < kTextColumns)
        changed = !(wanted[row][column + 1] == shown[row][column + 1]);
      if (changed) DrawCell(row, column);
    }
  }
  shown_valid = true;
}

void RenderFrame() {
  cursor_row = 0;  // something else may have written to the terminal
  uint32_t generation = SurfaceGeneration();
  if (!CheckSize()) return;
  if (shown_valid && last_valid && generation == rendered_generation) {
    Flush();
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
  Flush();
}

void RenderIfDue(bool force) {
  if (tty < 0) return;
  if (!in_screen) {
    if (!GraphicsActive()) return;
    EnterScreen();
    force = true;
  } else if (!GraphicsActive()) {
    // Back to the text console: the terminal is the console again.
    LeaveScreen();
    return;
  }
  Clock::time_point now = Clock::now();
  if (!force && now - last_frame < kFrameInterval) return;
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
        Suspend();
        break;
    }
  }
}

void ReadKeys() {
  uint8_t bytes[256];
  for (;;) {
    pollfd p = {tty, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR)) {
        // The terminal has gone: end the run as after Ctrl-Break.
        close(tty);
        tty = -1;
        in_screen = 0;
        in_key_mode = 0;
        RaiseBreak();
        return;
      }
      break;
    }
    ssize_t n = read(tty, bytes, sizeof bytes);
    if (n <= 0) break;
    last_key_byte = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      TerminalKey decoded[2];
      DeliverKeys(decoded, FeedTerminalKey(keys, bytes[i], decoded));
    }
  }
  if (TerminalKeysHeld(keys) &&
      Clock::now() - last_key_byte >= std::chrono::milliseconds(kEscapeTimeoutMs)) {
    TerminalKey decoded[2];
    DeliverKeys(decoded, FlushTerminalKeys(keys, decoded));
  }
}

// --- The operations --------------------------------------------------------

void CloseTerminal();

int OpenTerminal(std::string& error) {
  if (tty >= 0) CloseTerminal();
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) {
    error = "the terminal cannot place text and colours (TERM is not set or is dumb)";
    return -1;
  }
  const char* path = device.empty() ? "/dev/tty" : device.c_str();
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no terminal to show the screen in (") + path + ": " +
            std::strerror(errno) + ")";
    return -1;
  }
  if (tcgetattr(fd, &saved_modes) != 0) {
    error = std::string(path) + " is not a terminal: " + std::strerror(errno);
    close(fd);
    return -1;
  }
  have_saved_modes = true;
  tty = fd;
  const char* colourterm = std::getenv("COLORTERM");
  truecolour = colourterm != nullptr &&
               (std::strcmp(colourterm, "truecolor") == 0 || std::strcmp(colourterm, "24bit") == 0);
  keys = {};
  size_known = false;
  too_small = false;
  last_valid = false;
  ForgetScreen();
  last_frame = Clock::now() - kFrameInterval;
  InstallHandlers();
  SetKeyMode(true);
  return 0;
}

void CloseTerminal() {
  if (tty < 0) return;
  out_length = 0;
  RestoreModesNow();
  RemoveHandlers();
  close(tty);
  tty = -1;
  have_saved_modes = false;
}

void PresentTerminal() { RenderIfDue(false); }

void PumpTerminal() {
  if (tty < 0) return;
  if (continued) {
    // Back from a stop: the shell has had the terminal meanwhile.
    continued = 0;
    SetKeyMode(true);
    in_screen = 0;  // entered again at the next frame
  }
  ReadKeys();
  if (tty < 0) return;
  RenderIfDue(resized != 0);
}

void BellTerminal(unsigned, unsigned) {
  if (tty >= 0) WriteAll("\a", 1);
}

}  // namespace

void SetTerminalDevice(const char* path) { device = path != nullptr ? path : ""; }

const DisplayOps kTerminalDisplay = {"terminal",      OpenTerminal, CloseTerminal,
                                     PresentTerminal, PumpTerminal, BellTerminal};
