// Save names that never replace another measurement's file.
#include "files/save_name.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos_names.h"

namespace {
struct SavedStem {
  int held;
  uint32_t measurement;
  char stem[kSaveStemSize];
};

SavedStem saved[2];

SavedStem& SavedFor(SaveKind kind) { return saved[kind == SaveKind::kMonitor ? 0 : 1]; }

bool StemFree(const char* stem, const char* const* extensions, int count) {
  for (int i = 0; i < count; ++i) {
    char name[kSaveStemSize + 4];
    std::snprintf(name, sizeof name, "%s.%s", stem, extensions[i]);
    if (DosNameTaken(name)) return false;
  }
  return true;
}
}  // namespace

int ChooseSaveStem(SaveKind kind, uint32_t measurement, const char* base,
                   const char* const* extensions, int count, char stem[kSaveStemSize]) {
  const SavedStem& own = SavedFor(kind);
  if (own.held && own.measurement == measurement) {
    std::memcpy(stem, own.stem, kSaveStemSize);
    return 1;
  }
  std::snprintf(stem, kSaveStemSize, "%.8s", base);
  if (StemFree(stem, extensions, count)) return 0;
  for (unsigned n = 1; n <= 999; ++n) {
    char suffix[5];
    const int width = std::snprintf(suffix, sizeof suffix, "~%u", n);
    std::snprintf(stem, kSaveStemSize, "%.*s%s", 8 - width, base, suffix);
    if (StemFree(stem, extensions, count)) return 0;
  }
  stem[0] = '\0';
  return -1;
}

void NoteSavedStem(SaveKind kind, uint32_t measurement, const char* stem) {
  SavedStem& own = SavedFor(kind);
  own.held = 1;
  own.measurement = measurement;
  std::snprintf(own.stem, kSaveStemSize, "%s", stem);
}
