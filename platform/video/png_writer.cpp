// Screenshots: the framebuffer as a 24-bit RGB PNG, each palette index shown
// in the colour its register holds.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/video/screen_files.h"
#include "platform/video/surface.h"

int WriteScreenshot(const char* path) {
  uint8_t colours[16][3];
  for (int i = 0; i < 16; ++i) IndexColour(i, colours[i]);
  std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
  const uint8_t* fb = Framebuffer();
  for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * kScreenHeight; ++i) {
    std::memcpy(&rgb[i * 3], colours[fb[i] & 15], 3);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory, then written as one file by the host's writer.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return -1;
  }
  std::vector<uint8_t> png(size);
  const int ok = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  if (!ok) return -1;
  return WriteScreenFile(path, png.data(), size);
}
