// The analysis screen: its seven panels, labels and scale labels, and the
// value cells that the measurement writes.
#pragma once
#include <cstdint>

// 1: every panel, label and scale label with the values empty; 5: the graph's
// middle and end scale labels for the current zoom level; any other value
// erases the seven panels.
void DrawAnalysisScreen(int16_t what);

// Value cells of the right-hand panels.
void ShowStartTime(unsigned hour, unsigned minute, unsigned second);  // 70,4
void ShowElapsedTime(uint32_t elapsed_seconds);                       // 70,5
void ShowIdlePasses(uint32_t idle_passes);                            // 70,6
void ShowSecondFrames(uint32_t frames);                               // 68,10
void ShowPeakFrames(uint32_t frames);                                 // 68,11
void ShowTotalFrames(uint32_t frames);                                // 68,12
void ShowSecondUtilisation(uint32_t utilisation);                     // 68,15
void ShowPeakUtilisation(uint32_t utilisation);                       // 68,16
void ShowSecondKilobytes(uint64_t bytes);                             // 68,17
void ShowNodeCount(unsigned count);                                   // 68,21

// Capture status texts at 70,7.
void ShowCaptureOff();                    // "   OFF"
void ClearCaptureStatus();                // eight spaces
void ShowCaptureCount(unsigned count);    // "%4u" at 73,7
void ShowCaptureFull(unsigned count);     // "%4uFull"
void ShowCaptureStopped(unsigned count);  // "%4uStop"
void ShowRingWrapped(unsigned count);     // "L %4u" at 71,7

// The protocol and size tables: each counter with its share of `total`.
void ShowShareTables(const uint32_t protocol[8], const uint32_t size[7], uint32_t total);

// Bar length in pixels of a utilisation at a zoom level, at most 200.
uint32_t GraphBarLength(uint32_t utilisation, int zoom_level);
// Draws the line of one second at row `y` and moves `y` to the next row.
void DrawGraphLine(int& y, uint32_t utilisation);
// Draws the lines of `count` seconds in a row that had no traffic, as `count`
// calls of DrawGraphLine with utilisation 0 draw them, and moves `y` on.
void DrawEmptyGraphLines(int& y, uint32_t count);

constexpr int kGraphFirstLine = 70;
