// The frame dump: the 64 captured bytes of one frame in hexadecimal, in a
// modal window over the capture list.
#pragma once
#include <cstdint>

// Four lines of 48 characters, each in a 64-byte slot with its terminating
// zero.
constexpr int kDumpLineCount = 4;
constexpr int kDumpSlotSize = 64;
struct DumpLines {
  char line[kDumpLineCount][kDumpSlotSize];
};

// Shows frame i (in the capture list's order) until a key is pressed.
void ShowFrameDump(uint16_t i);
// Shows the prepared lines in the window; puts the screen back afterwards.
void ShowDumpWindow(const DumpLines& lines);
// Line r holds bytes 16 r to 16 r + 15, each as a space and two lower-case
// hexadecimal digits.
void FormatDumpLines(const uint8_t bytes[64], DumpLines& lines);

// The screen rectangle under the window (its panel's whole outer extent) and
// the block that holds it while the window is shown.
constexpr int kDumpSaveLeft = 116, kDumpSaveTop = 144, kDumpSaveRight = 516, kDumpSaveBottom = 289;
constexpr uint32_t kDumpSaveSize = 48000;
