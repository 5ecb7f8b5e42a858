// Strokes of the small font on a 5 x 7 grid (x 0-4 from the left, y 0-6 from
// the top of the strokes).
#include "platform/video/small_font.h"

#include <cstdint>
#include <cstring>

#include "platform/video/framebuffer.h"

namespace {

// Draws short labels from a table that describes each character as a few straight strokes.
// Painting looks up each character, shifts its strokes to the text position and walks them pixel
// by pixel through PaintRect. Characters missing from the table still take up their advance, so
// the width depends on the text's length alone.
struct Stroke {
  int8_t x1, y1, x2, y2;
};

struct SmallGlyph {
  char c;
  // Bounds the painting loop, so it must match the strokes listed; a smaller number drops the last
  // ones.
  uint8_t count;
  Stroke strokes[16];
};

// A stroke whose two ends are equal is a single dot.
const SmallGlyph kGlyphs[] = {
    {'0', 5, {{1, 0, 3, 0}, {4, 1, 4, 5}, {3, 6, 1, 6}, {0, 5, 0, 1}, {3, 2, 1, 4}}},
    {'1', 3, {{2, 0, 2, 6}, {1, 1, 1, 1}, {1, 6, 3, 6}}},
    {'2', 6, {{0, 1, 0, 1}, {1, 0, 3, 0}, {4, 1, 4, 2}, {3, 3, 1, 4}, {0, 5, 0, 6}, {1, 6, 4, 6}}},
    {'3',
     7,
     {{0, 0, 4, 0},
      {3, 1, 2, 2},
      {3, 2, 3, 2},
      {4, 3, 4, 5},
      {3, 6, 1, 6},
      {0, 5, 0, 5},
      {2, 2, 2, 2}}},
    {'4', 3, {{3, 0, 3, 6}, {2, 1, 0, 4}, {0, 4, 4, 4}}},
    {'5', 5, {{4, 0, 0, 0}, {0, 1, 0, 2}, {1, 2, 3, 2}, {4, 3, 4, 5}, {3, 6, 0, 6}}},
    {'6', 6, {{3, 0, 2, 0}, {1, 1, 0, 2}, {0, 3, 0, 5}, {1, 6, 3, 6}, {4, 5, 4, 4}, {3, 3, 1, 3}}},
    {'7', 3, {{0, 0, 4, 0}, {4, 1, 2, 4}, {2, 5, 2, 6}}},
    {'8',
     8,
     {{1, 0, 3, 0},
      {0, 1, 0, 2},
      {4, 1, 4, 2},
      {1, 3, 3, 3},
      {0, 4, 0, 5},
      {4, 4, 4, 5},
      {1, 6, 3, 6},
      {1, 3, 1, 3}}},
    {'9', 6, {{1, 0, 3, 0}, {0, 1, 0, 2}, {4, 1, 4, 3}, {1, 3, 3, 3}, {4, 4, 3, 5}, {2, 6, 1, 6}}},
    {'.', 1, {{2, 5, 2, 6}}},
    {'%', 5, {{0, 0, 1, 0}, {0, 1, 1, 1}, {4, 0, 0, 6}, {3, 5, 4, 5}, {3, 6, 4, 6}}},
    {'k', 3, {{0, 0, 0, 6}, {3, 2, 1, 4}, {2, 5, 3, 6}}},
    {'K', 3, {{0, 0, 0, 6}, {4, 0, 1, 3}, {2, 4, 4, 6}}},
    {'M', 4, {{0, 6, 0, 0}, {1, 1, 2, 3}, {3, 1, 2, 3}, {4, 0, 4, 6}}},
    {'/', 1, {{4, 0, 0, 6}}},
    {'-', 1, {{1, 3, 3, 3}}},
    {'x', 2, {{0, 2, 4, 6}, {4, 2, 0, 6}}},
};

const SmallGlyph* FindGlyph(char c) {
  for (const SmallGlyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Strokes go pixel by pixel through the surface's own line stepping: they are
// short, so a simple walk suffices.
void PaintStroke(int x1, int y1, int x2, int y2, int colour) {
  int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Error-stepping line walk: the stroke 4,1 to 2,4 of '7' starts with err 2 - 3 = -1 and paints
  // (4,1), (3,2), (3,3), (2,4).
  int err = dx - dy;
  for (;;) {
    PaintRect(x1, y1, x1, y1, colour);
    // Tested after painting, so the end pixel is included and a dot is painted once.
    if (x1 == x2 && y1 == y2) break;
    // Taken once, because the first test changes err and both must judge the same value.
    int e2 = 2 * err;
    if (e2 > -dy) err -= dy, x1 += sx;
    if (e2 < dx) err += dx, y1 += sy;
  }
}

}  // namespace

bool SmallFontHas(char c) { return c == ' ' || FindGlyph(c) != nullptr; }

int SmallFontWidth(const char* text) {
  // Includes the gap after the last character: "10%" gives 18.
  return static_cast<int>(std::strlen(text)) * kSmallFontAdvance;
}

void PaintSmallFontText(int x, int y, const char* text, int colour) {
  for (; *text && x < kScreenWidth; ++text, x += kSmallFontAdvance) {
    const SmallGlyph* g = FindGlyph(*text);
    // Skipping still advances x, so text that starts left of the screen can run into view.
    if (x < -kSmallFontAdvance || y < -kSmallFontHeight || y >= kScreenHeight) continue;
    if (!g) continue;
    for (int i = 0; i < g->count; ++i) {
      const Stroke& s = g->strokes[i];
      PaintStroke(x + s.x1, y + kSmallFontInkTop + s.y1, x + s.x2, y + kSmallFontInkTop + s.y2,
                  colour);
    }
  }
}
