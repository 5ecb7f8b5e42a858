// Test helper: reads the 80 x 25 text cells of a picture of the screen back
// into text, glyph by glyph against the screen font, and prints them as UTF-8
// lines (a cell of no known glyph as '?', an empty one as a space).
//   read_window_text WINDOW.png FACTOR X Y
// FACTOR is the picture's scale and X, Y where its top-left pixel lies in the
// window's picture. A pixel is a glyph's when it is not black. Exit 0, or 2
// when the file cannot be read or is too small.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/video/screen_font.h"
#include "platform/video/sjis.h"

namespace {

constexpr int kColumns = 80, kRows = 25, kCellWidth = 8, kCellHeight = 19;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

bool ReadPicture(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// A glyph's 16 rows as bits, for looking the cells up.
using Bits = std::vector<uint8_t>;
std::map<Bits, std::string> singles, doubles;

void LearnFont() {
  for (int code = 0x20; code <= 0xDF; ++code) {
    if (code > 0x7E && code < 0xA1) continue;
    const uint8_t* bits = SingleByteGlyph(static_cast<uint8_t>(code));
    if (bits == nullptr) continue;
    singles.emplace(Bits(bits, bits + 16), std::string(1, static_cast<char>(code)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsSjisLead(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsSjisTrail(static_cast<uint8_t>(trail))) continue;
      const uint8_t* bits = DoubleByteGlyph(static_cast<uint16_t>(lead << 8 | trail));
      if (bits == nullptr) continue;
      char text[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      doubles.emplace(Bits(bits, bits + 32), std::string(text, 2));
    }
  }
}

Picture picture;
int factor = 1, origin_x = 0, origin_y = 0;

bool Lit(int x, int y) {  // a pixel of the 640 x 480 screen
  int wx = origin_x + x * factor + factor / 2, wy = origin_y + y * factor + factor / 2;
  if (wx < 0 || wy < 0 || wx >= picture.width || wy >= picture.height) return false;
  const unsigned char* p = &picture.rgb[(static_cast<size_t>(wy) * picture.width + wx) * 3];
  return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// The top 16 pixel rows of `cells` cells from a column, as a glyph's bits.
Bits CellBits(int column, int row, int cells) {
  Bits bits;
  for (int y = 0; y < 16; ++y) {
    for (int byte = 0; byte < cells; ++byte) {
      uint8_t value = 0;
      for (int x = 0; x < 8; ++x) {
        if (Lit(column * kCellWidth + byte * 8 + x, row * kCellHeight + y)) value |= 0x80 >> x;
      }
      bits.push_back(value);
    }
  }
  return bits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: read_window_text WINDOW.png FACTOR X Y\n");
    return 2;
  }
  factor = std::atoi(argv[2]);
  origin_x = std::atoi(argv[3]);
  origin_y = std::atoi(argv[4]);
  if (factor < 1 || !ReadPicture(argv[1], picture)) return 2;
  if (origin_x + 640 * factor > picture.width || origin_y + 480 * factor > picture.height) {
    std::fprintf(stderr, "%s: %dx%d holds no 640 x 480 picture at %d,%d scaled by %d\n", argv[1],
                 picture.width, picture.height, origin_x, origin_y, factor);
    return 2;
  }
  LearnFont();
  const Bits blank(16, 0);
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    for (int column = 0; column < kColumns;) {
      Bits one = CellBits(column, row, 1);
      if (one == blank) {
        line += ' ';
        ++column;
        continue;
      }
      if (column + 1 < kColumns) {
        auto found = doubles.find(CellBits(column, row, 2));
        if (found != doubles.end()) {
          line += SjisToUtf8(found->second);
          column += 2;
          continue;
        }
      }
      auto found = singles.find(one);
      line += found != singles.end() ? SjisToUtf8(found->second) : "?";
      ++column;
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
