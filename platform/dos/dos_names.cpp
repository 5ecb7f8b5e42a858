// Case-blind names in the current directory.
#include "platform/dos/dos_names.h"

#include <sys/stat.h>

#include <cctype>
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
// A folder that may be searched but not read (mode 333, say) can't be
// listed: then every spelling of the name's letters is looked for by name,
// which a DOS name (eight and three characters) allows. `best` gets the
// smallest one there in byte order. A longer name is looked for as given,
// in capitals and in small letters only.
constexpr int kMostProbedLetters = 11;

bool EntryThere(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

bool ProbeCaseVariants(const char* name, std::string& best) {
  std::string variant = name;
  size_t letters[kMostProbedLetters];
  int count = 0;
  bool too_many = false;
  for (size_t i = 0; i < variant.size(); ++i) {
    if (!std::isalpha(static_cast<unsigned char>(variant[i])) ||
        static_cast<unsigned char>(variant[i]) >= 0x80) {
      continue;
    }
    if (count == kMostProbedLetters) {
      too_many = true;
      break;
    }
    letters[count++] = i;
  }
  bool have = false;
  auto consider = [&](const std::string& candidate) {
    if ((!have || candidate < best) && EntryThere(candidate)) {
      best = candidate;
      have = true;
    }
  };
  if (too_many) {
    std::string upper = variant, lower = variant;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    consider(upper);
    consider(lower);
    return have;
  }
  for (unsigned mask = 0; mask < (1u << count); ++mask) {
    for (int bit = 0; bit < count; ++bit) {
      const unsigned char c = static_cast<unsigned char>(variant[letters[bit]]);
      variant[letters[bit]] =
          static_cast<char>((mask >> bit) & 1u ? std::tolower(c) : std::toupper(c));
    }
    consider(variant);
  }
  return have;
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
    // The folder can't be listed (or not to the end): asked name by name.
    if (ec) have = ProbeCaseVariants(name, best);
  }
  if (!have || best.size() + 1 > size) return -1;
  std::memcpy(found, best.c_str(), best.size() + 1);
  return 0;
}

bool DosNameTaken(const char* name) {
  char found[256];
  return FindDosName(name, found, sizeof found) == 0;
}
