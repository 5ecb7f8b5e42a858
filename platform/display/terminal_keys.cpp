// Escape-sequence decoder for terminal keys.
//
//   xterm, tmux, screen:  F1-F4 ESC O P..S (or ESC [ 1 ; m P..S), F5-F8
//                         ESC [ 15 ~, 17 ~, 18 ~, 19 ~
//   VT220, rxvt:          F1-F5 ESC [ 11 ~ .. 15 ~
//   Linux console:        F1-F5 ESC [ [ A..E
//   cursor keys:          ESC [ A..D or ESC O A..D (with modifiers ESC [ 1 ; m A)
//   PgUp, PgDn:           ESC [ 5 ~, ESC [ 6 ~
// Sequences of other keys (Home, Insert, F9 and up, mouse and focus reports)
// are read whole and dropped. Esc followed by 1..8 is F1..F8, as in terminal
// file managers, for terminals that keep the function keys for themselves.
#include "platform/display/terminal_keys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;

int Emit(TerminalKey* out, int n, uint8_t kind, uint8_t code) {
  out[n].kind = kind;
  out[n].code = code;
  return n + 1;
}

// A byte outside a sequence.
int PlainByte(uint8_t byte, TerminalKey* out, int n) {
  if (byte == 0x03) return Emit(out, n, kTerminalKeyBreak, 0);
  if (byte == 0x1A) return Emit(out, n, kTerminalKeySuspend, 0);
  if (byte == '\r' || byte == '\n') return Emit(out, n, kTerminalKeyByte, 0x0D);
  if (byte == 0x7F || byte == 0x08) return Emit(out, n, kTerminalKeyByte, 0x08);
  if (byte >= 0x20 && byte < 0x7F) return Emit(out, n, kTerminalKeyByte, byte);
  // Other control bytes (a 0 would read as a function key's first byte; Tab
  // as in the window) and bytes of multibyte characters give no key.
  return n;
}

int CursorScan(uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    default:
      return -1;
  }
}

// The scan code of a complete CSI sequence (ESC [ params final), or -1.
int CsiScan(const uint8_t* held, int count) {
  uint8_t final = held[count - 1];
  // Linux console: ESC [ [ A..E.
  if (count == 4 && held[2] == '[') {
    if (final >= 'A' && final <= 'E') return kScanF1 + (final - 'A');
    return -1;
  }
  int first = -1;  // the first parameter, -1 when absent
  bool private_marker = false;
  for (int i = 2; i < count - 1; ++i) {
    uint8_t b = held[i];
    if (b == ';') break;
    if (b >= '0' && b <= '9') {
      first = (first < 0 ? 0 : first) * 10 + (b - '0');
      if (first > 999) return -1;
    } else {
      private_marker = true;  // '<', '?', '>' ... : mouse and other reports
    }
  }
  if (private_marker) return -1;
  int scan = CursorScan(final);
  if (scan >= 0) return (first < 0 || first == 1) ? scan : -1;
  if (final >= 'P' && final <= 'S') return (first < 0 || first == 1) ? kScanF1 + (final - 'P') : -1;
  if (final != '~') return -1;
  switch (first) {
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kScanF1 + (first - 11);
    case 17:
    case 18:
    case 19:
      return kScanF1 + 5 + (first - 17);
    default:
      return -1;
  }
}

// The key of a complete SS3 sequence (ESC O [digits] final).
int Ss3Key(uint8_t final, TerminalKey* out, int n) {
  if (final >= 'P' && final <= 'S') return Emit(out, n, kTerminalKeyScan, kScanF1 + (final - 'P'));
  int scan = CursorScan(final);
  if (scan >= 0) return Emit(out, n, kTerminalKeyScan, static_cast<uint8_t>(scan));
  if (final == 'M') return Emit(out, n, kTerminalKeyByte, 0x0D);  // keypad Enter
  return n;
}

}  // namespace

bool TerminalKeysHeld(const TerminalKeyDecoder& decoder) { return decoder.count > 0; }

int TerminalKeysTimeoutMs(const TerminalKeyDecoder& decoder) {
  return decoder.count == 1 ? kLoneEscapeTimeoutMs : kEscapeTimeoutMs;
}

int FeedTerminalKey(TerminalKeyDecoder& decoder, uint8_t byte, TerminalKey out[2]) {
  int n = 0;
  if (decoder.count == 0) {
    if (byte == kEsc) {
      decoder.held[decoder.count++] = byte;
      return 0;
    }
    return PlainByte(byte, out, n);
  }

  if (decoder.count == 1) {
    // After ESC: a sequence starts, or the ESC was a key of its own.
    if (byte == '[' || byte == 'O') {
      decoder.held[decoder.count++] = byte;
      return 0;
    }
    decoder.count = 0;
    if (byte >= '1' && byte <= '8') return Emit(out, n, kTerminalKeyScan, kScanF1 + (byte - '1'));
    n = Emit(out, n, kTerminalKeyByte, kEsc);
    if (byte == kEsc) {
      decoder.held[decoder.count++] = byte;
      return n;
    }
    return PlainByte(byte, out, n);
  }

  if (byte == kEsc || byte < 0x20 || byte >= 0x7F) {
    // A broken sequence: drop it and take the byte afresh.
    decoder.count = 0;
    if (byte == kEsc) {
      decoder.held[decoder.count++] = byte;
      return 0;
    }
    return PlainByte(byte, out, n);
  }

  decoder.held[decoder.count++] = byte;
  if (decoder.held[1] == 'O') {
    // SS3: digits (modifiers of old xterms) and then the final byte.
    if (byte >= '0' && byte <= '9' && decoder.count < 5) return 0;
    decoder.count = 0;
    return Ss3Key(byte, out, n);
  }

  // CSI: the Linux console's second '[' takes one final byte.
  if (decoder.count == 3 && byte == '[') return 0;
  if (decoder.count == 4 && decoder.held[2] == '[') {
    int scan = CsiScan(decoder.held, decoder.count);
    decoder.count = 0;
    return scan >= 0 ? Emit(out, n, kTerminalKeyScan, static_cast<uint8_t>(scan)) : n;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    int scan = CsiScan(decoder.held, decoder.count);
    decoder.count = 0;
    return scan >= 0 ? Emit(out, n, kTerminalKeyScan, static_cast<uint8_t>(scan)) : n;
  }
  if (decoder.count == static_cast<int>(sizeof decoder.held)) {
    // Too long for any key: drop what is held; the rest reads as characters.
    decoder.count = 0;
  }
  return 0;
}

int FlushTerminalKeys(TerminalKeyDecoder& decoder, TerminalKey out[2]) {
  int n = 0;
  if (decoder.count == 1) {
    n = Emit(out, n, kTerminalKeyByte, kEsc);
  } else if (decoder.count == 2) {
    // Esc typed and then '[' or 'O'.
    n = Emit(out, n, kTerminalKeyByte, kEsc);
    n = Emit(out, n, kTerminalKeyByte, decoder.held[1]);
  }
  decoder.count = 0;
  return n;
}
