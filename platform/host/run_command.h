// The unattended run (--run monitor|analysis): the host enters the mode and
// starts a measurement at once, as F1 or F2 and then F1 would, and ends it at
// the end of a capture file, after --duration, on SIGINT, SIGTERM or SIGHUP,
// or when the measurement was stopped on its screen. Each measurement is then
// saved as F5 saves it, and one line on standard output names each file
// written. With --interval the measurements follow one another, each saved at
// its end. The host drives the same keys a person would, so the system runs
// as it always does.
//
// --json-lines writes one JSON object for each per-second step of a
// measurement, with or without --run.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Reads a time as --duration and --interval take it: digits and one of s, m,
// h or d (seconds alone without one), at least 1 s and at most 2^31 - 1 s.
// Returns 0, or -1 when the text is no such time.
int ParseRunTime(const std::string& text, uint32_t& seconds);

// Opens the --json-lines output (before the host changes folder) and, with
// --run, makes the run's player the keyboard's key feeder and takes SIGINT,
// SIGTERM and SIGHUP for it. The options of the run must have been set.
// Returns 0, or -1 with a one-line reason.
int StartRunCommand(std::string& error);

// With `hold` the `wrote` lines wait for WriteHeldRunLines: a display in the
// terminal owns standard output.
void HoldRunLines(bool hold);

// The host services the run and the JSON lines add to the meter's: the
// meter's own, and after them the run's part.
void NoteFileSaved(const char* name);
void NoteSaveFailed(const char* name, const char* reason);
void StartMonitorSeconds();
void StepMonitorSecond(uint32_t frames, uint32_t bytes, uint32_t errors);
void StartAnalysisSeconds(const std::atomic<uint32_t>* frames, const std::atomic<uint64_t>* bytes,
                          const std::atomic<uint32_t>* protocol, const std::atomic<uint32_t>* size);
void StepAnalysisSecond(uint32_t frames, uint64_t bytes, uint32_t stations);
void StepMonitorQuietSeconds(uint32_t count);
void StepAnalysisQuietSeconds(uint32_t count, uint32_t stations);

// True once a save of this run has failed: the run then ends with code 1.
bool RunSaveFailed();
// Writes the `wrote` lines held back while a display in the terminal owned
// standard output; called once it has let go.
void WriteHeldRunLines();

// One JSON line of a per-second step, as --json-lines writes it (without the
// line feed), into `out` of `room` bytes; returns its length. `protocol` and
// `size` are the second's frames of each protocol class (the receiver's
// order) and size class, and with `stations` only written in analysis mode.
struct RunSecond {
  int64_t local_seconds;  // the system's date and time, as seconds of local time
  int utc_offset;         // of local time, in seconds east of UTC
  bool analysis;
  uint64_t frames;
  uint64_t bytes;
  double utilisation;  // share of the link
  uint64_t errors;
  uint64_t lost;
  uint64_t protocol[8];
  uint64_t size[7];
  uint32_t stations;
};
size_t FormatRunSecond(const RunSecond& second, char* out, size_t room);
