// Decoding the bytes a terminal sends for keys into the keyboard's bytes:
// function keys and cursor keys in the escape sequences of xterm, VT220,
// rxvt, the Linux console and tmux/screen; Enter, Esc and printable
// characters; Ctrl+C as Ctrl-Break.
#pragma once
#include <cstdint>

enum TerminalKeyKind : uint8_t {
  kTerminalKeyByte = 1,  // a plain byte: a character, Enter 0Dh, Esc 1Bh
  kTerminalKeyScan,      // a function or cursor key: 0 and then this scan code
  kTerminalKeyBreak,     // Ctrl+C: Ctrl-Break
  kTerminalKeySuspend    // Ctrl+Z: stop the program, as the shell would
};

struct TerminalKey {
  uint8_t kind;
  uint8_t code;
};

// Bytes of an escape sequence not yet complete.
struct TerminalKeyDecoder {
  uint8_t held[16];
  int count;
};

// A lone Esc is told from the start of a sequence by the pause after it.
constexpr int kEscapeTimeoutMs = 40;

// Feeds one byte. Writes the keys it completes into `out` (at most 2) and
// returns how many.
int FeedTerminalKey(TerminalKeyDecoder& decoder, uint8_t byte, TerminalKey out[2]);
// After the escape timeout without more bytes: what is held counts as typed
// (a lone ESC is Esc). Returns the number of keys written (at most 2).
int FlushTerminalKeys(TerminalKeyDecoder& decoder, TerminalKey out[2]);
bool TerminalKeysHeld(const TerminalKeyDecoder& decoder);
