// Warnings and errors of the host machine, one line each on standard error
// ("torma: " and the text). While a display owns the terminal that standard
// error writes to, the lines are kept and written when it lets go, so they
// never land in the middle of a screen and are read whole after the run.
#pragma once
#include <cstddef>

// Writes (or keeps) one line; the text has no line break of its own. Safe on
// any thread; not from a signal handler.
void ReportHostMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
