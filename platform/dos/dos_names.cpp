// Case-blind names in the current directory.
#include "platform/dos/dos_names.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

int FindDosName(const char* name, char* found, size_t size) {
  std::error_code ec;
  std::string best;
  bool have = false;
  if (fs::symlink_status(name, ec).type() != fs::file_type::not_found && !ec) {
    best = name;
    have = true;
  } else {
    fs::directory_iterator it(".", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (!SameIgnoringCase(entry, name)) continue;
      if (!have || entry < best) best = entry;
      have = true;
    }
  }
  if (!have || best.size() + 1 > size) return -1;
  std::memcpy(found, best.c_str(), best.size() + 1);
  return 0;
}

bool DosNameTaken(const char* name) {
  char found[256];
  return FindDosName(name, found, sizeof found) == 0;
}
