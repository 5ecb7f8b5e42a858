// Test helper: compares two PNG pictures pixel for pixel, the second scaled
// up by a whole factor (each of its pixels a square of factor x factor) and,
// when X and Y are given, placed there in a larger first picture that is
// black around it.
//   png_compare WINDOW.png FRAME.png [FACTOR [X Y]]
// Exit 0 when they match, 1 when they differ (the first difference and the
// count go to standard error), 2 when a file cannot be read.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, row by row
};

bool ReadPicture(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: png_compare WINDOW.png FRAME.png [FACTOR [X Y]]\n");
    return 2;
  }
  int factor = argc >= 4 ? std::atoi(argv[3]) : 1;
  bool placed = argc == 6;
  int left = placed ? std::atoi(argv[4]) : 0, top = placed ? std::atoi(argv[5]) : 0;
  Picture window, frame;
  if (factor < 1 || !ReadPicture(argv[1], window) || !ReadPicture(argv[2], frame)) return 2;
  int right = left + frame.width * factor, bottom = top + frame.height * factor;
  if (placed ? (left < 0 || top < 0 || right > window.width || bottom > window.height)
             : (window.width != frame.width * factor || window.height != frame.height * factor)) {
    std::fprintf(stderr, "sizes differ: %dx%d against %dx%d scaled by %d at %d,%d\n", window.width,
                 window.height, frame.width, frame.height, factor, left, top);
    return 1;
  }
  static const unsigned char kBlack[3] = {0, 0, 0};
  long differing = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const unsigned char* a = &window.rgb[(static_cast<size_t>(y) * window.width + x) * 3];
      bool inside = x >= left && x < right && y >= top && y < bottom;
      const unsigned char* b =
          inside ? &frame.rgb[(static_cast<size_t>((y - top) / factor) * frame.width +
                               (x - left) / factor) *
                              3]
                 : kBlack;
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      if (differing++ == 0) {
        std::fprintf(stderr, "first difference at (%d,%d): %02x%02x%02x against %02x%02x%02x\n", x,
                     y, a[0], a[1], a[2], b[0], b[1], b[2]);
      }
    }
  }
  if (differing > 0) {
    std::fprintf(stderr, "%ld pixels differ\n", differing);
    return 1;
  }
  return 0;
}
