// Test helper: checks a screenshot of the main menu pixel by pixel.
//   check_menu_shot SHOT.png
// Every pixel must show one of the 16 palette colours (0-63 values expanded
// as a VGA DAC does), and each region its colours: the title strip, the
// background, the eight key boxes, the two titled information panels with
// their edges, band, title bar and interior; glyph pixels only where text
// may stand. Exit 0 when it holds, 1 when it doesn't (the first differences
// go to standard error), 2 when the file cannot be read.
#include <png.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 640, kHeight = 480;

// The palette after start-up, on the 0-63 scale.
constexpr int kPalette[16][3] = {{0, 0, 0},    {0, 28, 28},  {28, 0, 16},  {60, 60, 20},
                                 {48, 48, 48}, {60, 60, 60}, {20, 20, 20}, {52, 52, 52},
                                 {60, 4, 16},  {21, 21, 63}, {21, 63, 21}, {4, 4, 32},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

int Expand(int v) { return (v << 2) | (v >> 4); }

int failures = 0;

void Fail(int x, int y, const std::string& what) {
  if (failures < 12) std::fprintf(stderr, "(%d,%d): %s\n", x, y, what.c_str());
  failures++;
}

std::vector<int> index_of;  // palette index of each pixel, -1 if none

int At(int x, int y) { return index_of[size_t(y) * kWidth + size_t(x)]; }

// Allowed colours for one pixel; checked in the order the regions are given.
void Expect(int x, int y, std::set<int> allowed, const char* region) {
  const int got = At(x, y);
  if (allowed.count(got) == 0) {
    Fail(x, y, std::string(region) + ": colour " + std::to_string(got));
  }
}

struct CellPanel {
  int c1, r1, c2, r2;
  int text_rows[2];  // console rows written inside
};

// Colour of a titled cell panel's pixel by its geometry; -1 outside; 100 for
// the title bar (title colour or title text), 101 for the interior (black or
// console glyphs).
int TitledPanelColour(const CellPanel& p, int x, int y) {
  const int x1 = 8 * p.c1 - 9, y1 = 19 * p.r1 - 20, x2 = 8 * p.c2 + 1, y2 = 19 * p.r2 + 1;
  const int t = y1 - 23;
  if (x < x1 - 3 || x > x2 + 3 || y < t - 3 || y > y2 + 3) return -1;
  if (y == y2 + 3) return 6;
  if (x == x2 + 3 && y >= t - 2) return 6;
  if (y == t - 3 || x == x1 - 3) return 5;
  if (x < x1 || x > x2 || y < t || y > y2) return 4;
  if (y <= y1 - 4) return 100;
  if (y <= y1 - 2) return 4;
  if (y == y1 - 1) return 6;
  return 101;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_menu_shot SHOT.png\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
    return 2;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
    return 2;
  }
  if (image.width != kWidth || image.height != kHeight) {
    std::fprintf(stderr, "%s: %ux%u, not 640x480\n", argv[1], image.width, image.height);
    return 1;
  }

  index_of.assign(size_t(kWidth) * kHeight, -1);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      const unsigned char* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
      for (int i = 0; i < 16; i++) {
        if (p[0] == Expand(kPalette[i][0]) && p[1] == Expand(kPalette[i][1]) &&
            p[2] == Expand(kPalette[i][2])) {
          index_of[size_t(y) * kWidth + size_t(x)] = i;
          break;
        }
      }
      if (At(x, y) < 0) Fail(x, y, "not a palette colour");
    }
  }

  const CellPanel panels[2] = {{8, 5, 72, 10, {5, 10}}, {8, 14, 72, 19, {14, 19}}};
  constexpr int kBoxes[8] = {10, 85, 160, 235, 330, 405, 480, 555};
  bool title_text_seen = false;
  int glyphs_in_row[26] = {};

  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      // Title strip, text in 15 with its top-left corner at (0, 0).
      if (y <= 17) {
        Expect(x, y, y <= 15 ? std::set<int>{9, 15} : std::set<int>{9}, "title strip");
        if (At(x, y) == 15) title_text_seen = true;
        continue;
      }
      // Key bar.
      if (y >= 460) {
        int box = -1;
        for (int i = 0; i < 8; i++) {
          if (x >= kBoxes[i] && x <= kBoxes[i] + 70) box = i;
        }
        if (box < 0) {
          Expect(x, y, {1}, "between key boxes");
        } else if (x == kBoxes[box] || x == kBoxes[box] + 70 || y == 460 || y == 479) {
          Expect(x, y, {15}, "key box outline");
        } else if (x >= kBoxes[box] + 2 && x < kBoxes[box] + 2 + 64 && y >= 462 && y < 478) {
          Expect(x, y, {2, 3}, "key label");
        } else {
          Expect(x, y, {2}, "key box");
        }
        continue;
      }
      // Information panels.
      int colour = -1;
      const CellPanel* in = nullptr;
      for (const CellPanel& p : panels) {
        const int c = TitledPanelColour(p, x, y);
        if (c >= 0) {
          colour = c;
          in = &p;
        }
      }
      if (colour < 0) {
        Expect(x, y, {1}, "background");
      } else if (colour == 100) {
        const int x1 = 8 * in->c1 - 9, y1 = 19 * in->r1 - 20;
        const bool text = x >= x1 + 1 && y >= y1 - 21 && y <= y1 - 6;
        Expect(x, y, text ? std::set<int>{6, 15} : std::set<int>{6}, "panel title bar");
      } else if (colour == 101) {
        // Console text: glyphs in 7 on 0, inside the cells of the written
        // rows from column 8 on.
        const int column = x / 8 + 1, row = y / 19 + 1;
        const bool text = column >= in->c1 && row >= in->text_rows[0] && row <= in->text_rows[1];
        Expect(x, y, text ? std::set<int>{0, 7} : std::set<int>{0}, "panel interior");
        if (At(x, y) == 7) glyphs_in_row[row]++;
      } else {
        Expect(x, y, {colour}, "panel frame");
      }
    }
  }
  if (!title_text_seen) Fail(0, 0, "no title text in the strip");
  bool at_left = false;  // the title starts at x = 0: its first glyph is there
  for (int y = 0; y <= 15; y++) {
    for (int x = 0; x < 8; x++) at_left = at_left || At(x, y) == 15;
  }
  if (!at_left) Fail(0, 0, "title text does not start at the left edge");
  for (const CellPanel& p : panels) {
    for (int row = p.text_rows[0]; row <= p.text_rows[1]; row++) {
      if (glyphs_in_row[row] == 0) Fail(0, row, "no console text in row " + std::to_string(row));
    }
  }
  if (failures != 0) {
    std::fprintf(stderr, "%s: %d pixels wrong\n", argv[1], failures);
    return 1;
  }
  return 0;
}
