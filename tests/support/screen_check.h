// Helpers for tests that read the screen back: pixels, text masks and the
// console grid.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/console.h"

// Fresh surface, console and graphics mode, the whole screen in `colour`.
void StartTestScreen(int colour = 0);

// The pixels that `text` sets when drawn at (x, y) in the screen font. Draws
// on the screen: call it before setting up the picture under test.
std::set<std::pair<int, int>> TextPixels(int x, int y, const char* text);

// Compares every pixel of the rectangle with `expected(x, y)`; reports the
// first few differences.
::testing::AssertionResult RegionMatches(int left, int top, int right, int bottom,
                                         const std::function<int(int, int)>& expected);

// Every pixel of the screen in one colour, or the first one that is not.
::testing::AssertionResult ScreenIsAll(int colour);

// The bytes of the console grid from (column, row) on, `count` cells; a
// double-byte character gives its two bytes, empty cells give nothing.
std::string GridBytes(int column, int row, int count);
// The bytes of the whole row from `column` to the last written cell.
std::string GridRow(int column, int row);

// Snapshot of the whole screen: the framebuffer and every console cell, with
// the graph line `y` a drawing loop had come to.
struct ScreenState {
  std::vector<uint8_t> pixels;
  std::vector<ConsoleCell> cells;
  int y;
};
ScreenState TakeScreen(int y);
bool SameScreen(const ScreenState& a, const ScreenState& b);
