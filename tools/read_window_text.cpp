// Test helper: reads the 80 x 25 text cells of a picture of the screen back
// into text, glyph by glyph against the screen font, and prints them as UTF-8
// lines (a cell of no known glyph as '?', an empty one as a space).
//   read_window_text WINDOW.png FACTOR X Y [--key-bar]
// With --key-bar it reads the labels of the eight function-key boxes instead,
// one line each, trailing spaces left out.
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

constexpr int kColumns = 80, kRows = 25, kCellHeight = 19;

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
unsigned char unlit[3] = {0, 0, 0};  // the colour behind the glyphs

const unsigned char* Pixel(int x, int y) {  // a pixel of the 640 x 480 screen, or nullptr
  int wx = origin_x + x * factor + factor / 2, wy = origin_y + y * factor + factor / 2;
  if (wx < 0 || wy < 0 || wx >= picture.width || wy >= picture.height) return nullptr;
  return &picture.rgb[(static_cast<size_t>(wy) * picture.width + wx) * 3];
}

bool Lit(int x, int y) {
  const unsigned char* p = Pixel(x, y);
  return p != nullptr && (p[0] != unlit[0] || p[1] != unlit[1] || p[2] != unlit[2]);
}

// The top 16 pixel rows of `cells` glyph cells from pixel (x, y), as bits.
Bits GlyphBits(int x0, int y0, int cells) {
  Bits bits;
  for (int y = 0; y < 16; ++y) {
    for (int byte = 0; byte < cells; ++byte) {
      uint8_t value = 0;
      for (int x = 0; x < 8; ++x) {
        if (Lit(x0 + byte * 8 + x, y0 + y)) value |= 0x80 >> x;
      }
      bits.push_back(value);
    }
  }
  return bits;
}

// The text of `cells` glyph cells from pixel (x, y).
std::string ReadText(int x, int y, int cells) {
  const Bits blank(16, 0);
  std::string line;
  for (int cell = 0; cell < cells;) {
    Bits one = GlyphBits(x + cell * 8, y, 1);
    if (one == blank) {
      line += ' ';
      ++cell;
      continue;
    }
    if (cell + 1 < cells) {
      auto found = doubles.find(GlyphBits(x + cell * 8, y, 2));
      if (found != doubles.end()) {
        line += SjisToUtf8(found->second);
        cell += 2;
        continue;
      }
    }
    auto found = singles.find(one);
    line += found != singles.end() ? SjisToUtf8(found->second) : "?";
    ++cell;
  }
  return line;
}

// The key bar: boxes 70 pixels wide from x = 10 + 75 i (30 + 75 i from F5),
// labels from 2 pixels in at y = 462, on the box's colour.
void PrintKeyBar() {
  for (int i = 0; i < 8; ++i) {
    const int left = (i < 4 ? 10 : 30) + 75 * i;
    const unsigned char* box = Pixel(left + 1, 461);
    for (int c = 0; c < 3; ++c) unlit[c] = box[c];
    std::string label = ReadText(left + 2, 462, 8);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    std::printf("%s\n", label.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool key_bar = argc == 6 && std::string(argv[5]) == "--key-bar";
  if (argc != 5 && !key_bar) {
    std::fprintf(stderr, "usage: read_window_text WINDOW.png FACTOR X Y [--key-bar]\n");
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
  if (key_bar) {
    PrintKeyBar();
    return 0;
  }
  for (int row = 0; row < kRows; ++row) {
    std::printf("%s\n", ReadText(0, row * kCellHeight, kColumns).c_str());
  }
  return 0;
}
