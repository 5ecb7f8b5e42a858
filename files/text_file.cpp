// Writing a DOS text file through a temporary file beside the target.
#include "files/text_file.h"

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// NAME.EXT -> NAME.$$$ beside it.
std::string PartialName(const std::string& target) {
  fs::path path(target);
  path.replace_extension(".$$$");
  return path.string();
}

// An existing regular file may be replaced only when it could be written.
bool Writable(const std::string& path) {
  FILE* probe = std::fopen(path.c_str(), "r+b");
  if (probe == nullptr) return false;
  std::fclose(probe);
  return true;
}
}  // namespace

int CreateTextFile(TextFile& out, const char* name) {
  out = TextFile{};
  std::error_code ec;
  fs::path path(name);
  fs::file_status status = fs::status(path, ec);
  out.target = name;
  if (fs::exists(status)) {
    if (fs::is_directory(status)) return -1;
    if (!fs::is_regular_file(status)) {
      // A device or pipe keeps no earlier contents: write into it directly.
      out.in_place = 1;
      out.file = std::fopen(name, "wb");
      return out.file != nullptr ? 0 : -1;
    }
    if (!Writable(name)) return -1;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      fs::path real = fs::canonical(path, ec);
      if (ec) return -1;
      out.target = real.string();
    }
  }
  out.partial = PartialName(out.target);
  fs::remove(out.partial, ec);
  out.file = std::fopen(out.partial.c_str(), "wb");
  if (out.file == nullptr) return -1;
  return 0;
}

void WriteText(TextFile& out, const char* text) {
  if (out.file == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    const char* lf = std::strchr(p, '\n');
    size_t n = lf != nullptr ? static_cast<size_t>(lf - p) : std::strlen(p);
    if (n > 0 && std::fwrite(p, 1, n, out.file) != n) out.failed = 1;
    if (lf == nullptr) break;
    if (std::fwrite("\r\n", 1, 2, out.file) != 2) out.failed = 1;
    p = lf + 1;
  }
}

void WriteTextFormat(TextFile& out, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof text)) out.failed = 1;
  WriteText(out, text);
}

int CloseTextFile(TextFile& out) {
  if (out.file == nullptr) return -1;
  if (std::fflush(out.file) != 0 || std::ferror(out.file) != 0) out.failed = 1;
  if (std::fclose(out.file) != 0) out.failed = 1;
  out.file = nullptr;
  if (out.in_place) return out.failed ? -1 : 0;
  std::error_code ec;
  if (!out.failed && std::rename(out.partial.c_str(), out.target.c_str()) == 0) return 0;
  fs::remove(out.partial, ec);
  return -1;
}
