// The monitor screen: two scrolling graphs and four value panels.
#pragma once
#include <cstdint>

// 1 draws every panel, label and scale label with the values empty; 5 redraws
// the middle and end scale labels for the current zoom level; any other value
// erases the six panels.
void DrawMonitorScreen(int16_t what);

// Graph lines run from y = 70 to y = 430, two pixel rows each.
constexpr int kFirstGraphLine = 70;
constexpr int kLastGraphLine = 430;

// Bar lengths in pixels at a zoom level, each at most 200.
uint32_t FramesBarLength(uint32_t frames, int zoom);
uint32_t UtilisationBarLength(uint32_t utilisation, int zoom);
uint32_t ErrorsBarLength(uint32_t errors);

// Draws the graph line of one second at row y in both graphs, with the mark of
// the next line below it. Returns the row of the next line.
int DrawMonitorGraphLine(int y, uint32_t frames, uint32_t utilisation, uint32_t errors);
// Draws the lines of `count` seconds in a row with no frames and no errors
// from row y on, as `count` calls of DrawMonitorGraphLine draw them. Returns
// the row of the next line.
int DrawEmptyMonitorGraphLines(int y, uint32_t count);

// Scale labels of a zoom level (0-5).
struct MonitorScaleLabels {
  const char* frames_middle;
  const char* frames_end;
  const char* utilisation_middle;
  const char* utilisation_end;
};
const MonitorScaleLabels& MonitorScaleLabelsFor(int zoom);
