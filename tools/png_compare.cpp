// Test helper: compares two PNG pictures pixel for pixel, the second scaled
// up by a whole factor (each of its pixels a square of factor x factor).
//   png_compare WINDOW.png FRAME.png [FACTOR]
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
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: png_compare WINDOW.png FRAME.png [FACTOR]\n");
    return 2;
  }
  int factor = argc == 4 ? std::atoi(argv[3]) : 1;
  Picture window, frame;
  if (factor < 1 || !ReadPicture(argv[1], window) || !ReadPicture(argv[2], frame)) return 2;
  if (window.width != frame.width * factor || window.height != frame.height * factor) {
    std::fprintf(stderr, "sizes differ: %dx%d against %dx%d scaled by %d\n", window.width,
                 window.height, frame.width, frame.height, factor);
    return 1;
  }
  long differing = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const unsigned char* a = &window.rgb[(static_cast<size_t>(y) * window.width + x) * 3];
      const unsigned char* b =
          &frame.rgb[(static_cast<size_t>(y / factor) * frame.width + x / factor) * 3];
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
