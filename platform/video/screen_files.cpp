// Screenshots and text dumps through the host's writer, or straight to the path.
#include "platform/video/screen_files.h"

#include <atomic>
#include <cstdio>

namespace {
// Sends a finished block of bytes to the writer held in one atomic pointer, or to plain stdio
// while that pointer is null.
std::atomic<ScreenFileWriter> screen_file_writer{nullptr};

int WriteStraight(const char* path, const void* data, size_t size) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return -1;
  const bool written = std::fwrite(data, 1, size, out) == size;
  const bool failed = std::ferror(out) != 0;
  // fclose stands first so the file is closed even after a short write, and its final flush counts
  // as well.
  return std::fclose(out) == 0 && written && !failed ? 0 : -1;
}
}  // namespace

void SetScreenFileWriter(ScreenFileWriter writer) { screen_file_writer.store(writer); }

int WriteScreenFile(const char* path, const void* data, size_t size) {
  const ScreenFileWriter writer = screen_file_writer.load();
  return writer != nullptr ? writer(path, data, size) : WriteStraight(path, data, size);
}
