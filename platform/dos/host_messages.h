// Warnings and errors of the host machine, one line each on standard error
// ("torma: " and the text). While a display owns the terminal that standard
// error writes to, the lines are kept and written when it lets go, so they
// never land in the middle of a screen and are read whole after the run.
#pragma once
#include <cstddef>

// Writes (or keeps) one line; the text has no line break of its own. Its
// control characters are written as EscapeControlCharacters writes them, so
// a file name or an argument that carries a line feed can't make a second
// line. Safe on any thread; not from a signal handler.
void ReportHostMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The one rule for the text of every message: each control character (below
// 0x20, and 0x7F) of `text[0 .. length)` becomes \xNN, the rest is copied.
// Writes at most `room` - 1 bytes and a zero byte into `out` (an escape is
// never cut in half) and returns how many bytes were written before it.
size_t EscapeControlCharacters(const char* text, size_t length, char* out, size_t room);

// The display has taken the terminal: from now on lines are kept, when
// standard error is a terminal (into a file or a pipe they go at once).
void HoldHostMessages();
// The terminal is back: the kept lines are written, in order, and the next
// ones go at once.
void ReleaseHostMessages();
// The same for the ways out where no lock may be taken (a fatal signal,
// std::terminate, exit): async-signal-safe.
void ReleaseHostMessagesNow();

// Room for the lines kept while held; beyond it they are counted and one
// line says how many were left out.
constexpr size_t kHeldMessageBytes = 32 * 1024;
