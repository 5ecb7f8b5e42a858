// Decoding the bytes a terminal sends for keys into the keyboard's bytes:
// function keys and cursor keys in the escape sequences of xterm, VT220,
// rxvt, the Linux console and tmux/screen; Esc then 1..8 as F1..F8; Enter,
// Esc and printable characters; Ctrl+C as Ctrl-Break.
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

// A sequence broken off is given up after this pause.
constexpr int kEscapeTimeoutMs = 40;
// A lone Esc waits longer for a digit: Esc then 1..8, typed as two keys, is
// F1..F8. After this pause it counts as Esc.
constexpr int kLoneEscapeTimeoutMs = 1000;

// Feeds one byte. Writes the keys it completes into `out` (at most 2) and
// returns how many.
int FeedTerminalKey(TerminalKeyDecoder& decoder, uint8_t byte, TerminalKey out[2]);
// After the escape timeout without more bytes: what is held counts as typed
// (a lone ESC is Esc). Returns the number of keys written (at most 2).
int FlushTerminalKeys(TerminalKeyDecoder& decoder, TerminalKey out[2]);
bool TerminalKeysHeld(const TerminalKeyDecoder& decoder);
// How long the decoder may wait for the next byte before what it holds is
// flushed: the lone Esc's pause or a sequence's.
int TerminalKeysTimeoutMs(const TerminalKeyDecoder& decoder);
