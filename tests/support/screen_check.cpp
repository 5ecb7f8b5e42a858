// Reading the screen back for tests.
#include "tests/support/screen_check.h"

#include <cstring>

#include "platform/video/console.h"
#include "platform/video/framebuffer.h"
#include "platform/video/surface.h"

void StartTestScreen(int colour) {
  ResetSurface();
  ResetConsole();
  InitGraphics();
  FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
}

std::set<std::pair<int, int>> TextPixels(int x, int y, const char* text) {
  FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
  DrawText(x, y, text, 15, kScreenFont);
  std::set<std::pair<int, int>> pixels;
  for (int py = 0; py < kScreenHeight; py++) {
    for (int px = 0; px < kScreenWidth; px++) {
      if (PixelAt(px, py) == 15) pixels.insert({px, py});
    }
  }
  return pixels;
}

::testing::AssertionResult RegionMatches(int left, int top, int right, int bottom,
                                         const std::function<int(int, int)>& expected) {
  int wrong = 0;
  std::string report;
  for (int y = top; y <= bottom; y++) {
    for (int x = left; x <= right; x++) {
      if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) continue;
      const int want = expected(x, y);
      const int got = PixelAt(x, y);
      if (want != got) {
        if (wrong < 8) {
          report += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                    std::to_string(got) + " not " + std::to_string(want) + ";";
        }
        wrong++;
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << report;
}

::testing::AssertionResult ScreenIsAll(int colour) {
  return RegionMatches(0, 0, kScreenWidth - 1, kScreenHeight - 1,
                       [colour](int, int) { return colour; });
}

std::string GridBytes(int column, int row, int count) {
  std::string bytes;
  for (int c = column; c < column + count && c <= kTextColumns; c++) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    if (cell.kind == kCellSingle) {
      bytes.push_back(char(cell.lead));
    } else if (cell.kind == kCellDoubleLead) {
      bytes.push_back(char(cell.lead));
      bytes.push_back(char(cell.trail));
    }
  }
  return bytes;
}

std::string GridRow(int column, int row) {
  int last = column - 1;
  for (int c = column; c <= kTextColumns; c++) {
    const uint8_t kind = ConsoleCellAt(c, row).kind;
    if (kind == kCellSingle || kind == kCellDoubleLead || kind == kCellDoubleTrail) last = c;
  }
  return GridBytes(column, row, last - column + 1);
}

ScreenState TakeScreen(int y) {
  ScreenState state{{Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight}, {}, y};
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) state.cells.push_back(ConsoleCellAt(column, row));
  return state;
}

bool SameScreen(const ScreenState& a, const ScreenState& b) {
  if (a.y != b.y || a.pixels != b.pixels) return false;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (std::memcmp(&a.cells[i], &b.cells[i], sizeof(ConsoleCell)) != 0) return false;
  }
  return true;
}
