// Block-element choice for one text cell. Every candidate shape splits the
// cell into a covered part (foreground) and the rest (background); each part
// takes the palette colour that is closest, summed over its pixels, to the
// pixels it stands for, and the shape with the smallest total error wins.
//
// The terminal draws the eighth boundaries at fractions of the 19 pixel rows,
// so a pixel row may lie partly on each side: weights count eighths of a row.
#include "platform/display/cell_blocks.h"

#include <cstdint>

namespace {

bool spaces_only = false;
constexpr int kWidth = 8;
constexpr int kHeight = 19;
constexpr int kFull = 8;  // weight of a whole pixel

// Weight (0..8) of pixel row y that lies inside the lower k eighths of the
// cell, whose upper edge is 19 * (8 - k) / 8 rows from the top.
int LowerWeight(int y, int k) {
  int weight = kFull * (y + 1) - kHeight * (8 - k);
  if (weight < 0) return 0;
  if (weight > kFull) return kFull;
  return weight;
}

// The colours present in the cell, as slots 0..count-1.
struct CellColours {
  int count = 0;
  uint8_t index[16];
  int8_t slot_of[16];
  int64_t distance[16][16];  // squared RGB distance between slots
};

int64_t SquaredDistance(const uint8_t a[3], const uint8_t b[3]) {
  int64_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    int64_t d = static_cast<int64_t>(a[i]) - b[i];
    sum += d * d;
  }
  return sum;
}

// Per-slot weighted pixel counts of one part of the cell.
struct Counts {
  int64_t n[16];
};

// The colour slot that represents a part best, and the error it leaves.
int64_t BestColour(const CellColours& colours, const Counts& part, int& best) {
  int64_t best_error = -1;
  best = 0;
  for (int c = 0; c < colours.count; ++c) {
    int64_t error = 0;
    for (int i = 0; i < colours.count; ++i) error += part.n[i] * colours.distance[i][c];
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best = c;
    }
  }
  return best_error;
}

struct Shape {
  uint32_t code;
  enum Kind : uint8_t { kLower, kLeft, kQuadrants } kind;
  uint8_t param;  // eighths for kLower and kLeft; quadrant bits for kQuadrants
};

// Quadrant bits.
constexpr uint8_t kUpperLeft = 1, kUpperRight = 2, kLowerLeft = 4, kLowerRight = 8;

// Shapes up to exchanging the two colours (a block and its complement show the
// same), halves first so that ties fall to the plainer shape.
constexpr Shape kShapes[] = {
    {0x2584, Shape::kLower, 4},
    {0x258C, Shape::kLeft, 4},
    {0x2581, Shape::kLower, 1},
    {0x2582, Shape::kLower, 2},
    {0x2583, Shape::kLower, 3},
    {0x2585, Shape::kLower, 5},
    {0x2586, Shape::kLower, 6},
    {0x2587, Shape::kLower, 7},
    {0x258F, Shape::kLeft, 1},
    {0x258E, Shape::kLeft, 2},
    {0x258D, Shape::kLeft, 3},
    {0x258B, Shape::kLeft, 5},
    {0x258A, Shape::kLeft, 6},
    {0x2589, Shape::kLeft, 7},
    {0x2596, Shape::kQuadrants, kLowerLeft},
    {0x2597, Shape::kQuadrants, kLowerRight},
    {0x2598, Shape::kQuadrants, kUpperLeft},
    {0x259D, Shape::kQuadrants, kUpperRight},
    {0x259A, Shape::kQuadrants, kUpperLeft | kLowerRight},
};

void FindColours(const uint8_t* pixels, int stride, const uint8_t rgb[16][3],
                 CellColours& colours) {
  for (int i = 0; i < 16; ++i) colours.slot_of[i] = -1;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = pixels + y * stride;
    for (int x = 0; x < kWidth; ++x) {
      uint8_t p = row[x] & 15;
      if (colours.slot_of[p] < 0) {
        colours.slot_of[p] = static_cast<int8_t>(colours.count);
        colours.index[colours.count++] = p;
      }
    }
  }
  for (int a = 0; a < colours.count; ++a)
    for (int b = 0; b < colours.count; ++b)
      colours.distance[a][b] = SquaredDistance(rgb[colours.index[a]], rgb[colours.index[b]]);
}

}  // namespace

void SetCellBlocksSpacesOnly(bool on) { spaces_only = on; }

CellBlock ChooseCellBlock(const uint8_t* pixels, int stride, const uint8_t rgb[16][3]) {
  CellColours colours;
  FindColours(pixels, stride, rgb, colours);

  // Counts per row for the left and right halves, per column, and in total.
  int row_left[kHeight][16] = {};
  int row_right[kHeight][16] = {};
  int column[kWidth][16] = {};
  Counts total = {};
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = pixels + y * stride;
    for (int x = 0; x < kWidth; ++x) {
      int s = colours.slot_of[row[x] & 15];
      if (x < kWidth / 2) {
        ++row_left[y][s];
      } else {
        ++row_right[y][s];
      }
      ++column[x][s];
      total.n[s] += kFull;
    }
  }

  int space_colour = 0;
  int64_t best_error = BestColour(colours, total, space_colour);
  CellBlock best = {0x20, colours.index[space_colour], colours.index[space_colour]};
  if (colours.count == 1 || spaces_only) return best;

  for (const Shape& shape : kShapes) {
    Counts covered = {};
    for (int s = 0; s < colours.count; ++s) {
      int64_t n = 0;
      switch (shape.kind) {
        case Shape::kLower:
          for (int y = 0; y < kHeight; ++y)
            n += LowerWeight(y, shape.param) * (row_left[y][s] + row_right[y][s]);
          break;
        case Shape::kLeft:
          for (int x = 0; x < shape.param; ++x) n += kFull * column[x][s];
          break;
        case Shape::kQuadrants:
          for (int y = 0; y < kHeight; ++y) {
            int lower = LowerWeight(y, 4);
            int upper = kFull - lower;
            if (shape.param & kUpperLeft) n += upper * row_left[y][s];
            if (shape.param & kUpperRight) n += upper * row_right[y][s];
            if (shape.param & kLowerLeft) n += lower * row_left[y][s];
            if (shape.param & kLowerRight) n += lower * row_right[y][s];
          }
          break;
      }
      covered.n[s] = n;
    }
    Counts rest;
    for (int s = 0; s < colours.count; ++s) rest.n[s] = total.n[s] - covered.n[s];
    int fg = 0;
    int bg = 0;
    int64_t error = BestColour(colours, covered, fg) + BestColour(colours, rest, bg);
    if (error < best_error && fg != bg) {
      best_error = error;
      best = {shape.code, colours.index[fg], colours.index[bg]};
    }
  }
  return best;
}

void ChooseTextColours(const uint8_t* pixels, int stride, const uint8_t rgb[16][3], int prefer_fg,
                       uint8_t& fg, uint8_t& bg) {
  // Frames, bands and bars cross a cell as whole rows or columns of one
  // colour; the glyph and what lies right behind it are in the rest.
  bool mixed_row[kHeight];
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = pixels + y * stride;
    mixed_row[y] = false;
    for (int x = 1; x < kWidth; ++x) mixed_row[y] |= (row[x] & 15) != (row[0] & 15);
  }
  bool mixed_column[kWidth] = {};
  for (int x = 0; x < kWidth; ++x) {
    int first = -1;
    for (int y = 0; y < kHeight; ++y) {
      if (!mixed_row[y]) continue;
      int p = pixels[y * stride + x] & 15;
      if (first < 0) {
        first = p;
      } else if (p != first) {
        mixed_column[x] = true;
      }
    }
  }
  int overall[16] = {};
  int detail[16] = {};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int p = pixels[y * stride + x] & 15;
      ++overall[p];
      if (mixed_row[y] && mixed_column[x]) ++detail[p];
    }
  }
  // The two commonest colours of the detail; the one more common over the
  // whole cell is the background.
  int first = -1;
  int second = -1;
  for (int c = 0; c < 16; ++c) {
    if (detail[c] == 0) continue;
    if (first < 0 || detail[c] > detail[first]) {
      second = first;
      first = c;
    } else if (second < 0 || detail[c] > detail[second]) {
      second = c;
    }
  }
  if (first < 0) {
    // Only whole rows of one colour: the commonest colour behind (other than
    // the expected glyph colour, when that is there), a contrasting one in
    // front.
    first = -1;
    for (int c = 0; c < 16; ++c) {
      if (overall[c] == 0 || c == prefer_fg) continue;
      if (first < 0 || overall[c] > overall[first]) first = c;
    }
    if (first < 0) first = prefer_fg;
    bg = static_cast<uint8_t>(first);
  } else if (second < 0) {
    // Only one colour in the detail: take the commonest other colour behind.
    int other = -1;
    for (int c = 0; c < 16; ++c)
      if (c != first && overall[c] > 0 && (other < 0 || overall[c] > overall[other])) other = c;
    if (other < 0) {
      bg = static_cast<uint8_t>(first);
    } else {
      fg = static_cast<uint8_t>(first);
      bg = static_cast<uint8_t>(other);
      return;
    }
  } else {
    bool swap = overall[second] > overall[first];
    if (prefer_fg == first) swap = true;
    if (prefer_fg == second) swap = false;
    if (swap) {
      int t = first;
      first = second;
      second = t;
    }
    fg = static_cast<uint8_t>(second);
    bg = static_cast<uint8_t>(first);
    return;
  }
  if (prefer_fg >= 0 && prefer_fg < 16 && prefer_fg != bg) {
    fg = static_cast<uint8_t>(prefer_fg);
    return;
  }
  int far = 0;
  int64_t far_distance = -1;
  for (int c = 0; c < 16; ++c) {
    int64_t d = SquaredDistance(rgb[c], rgb[bg]);
    if (d > far_distance) {
      far_distance = d;
      far = c;
    }
  }
  fg = static_cast<uint8_t>(far);
}

void LeaveOutSpill(const uint8_t* pixels, int stride, uint16_t spill, uint8_t* out) {
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = pixels + y * stride;
    uint8_t* to = out + y * kWidth;
    int count[16] = {};
    for (int x = 0; x < kWidth; ++x) {
      to[x] = row[x] & 15;
      if (!(spill & (1u << to[x]))) ++count[to[x]];
    }
    int other = -1;
    for (int c = 0; c < 16; ++c)
      if (count[c] > 0 && (other < 0 || count[c] > count[other])) other = c;
    if (other < 0) continue;
    for (int x = 0; x < kWidth; ++x)
      if (spill & (1u << to[x])) to[x] = static_cast<uint8_t>(other);
  }
}
