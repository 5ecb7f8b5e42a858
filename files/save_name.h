// The name a measurement's file is saved under. The first save of a
// measurement takes MMDDhhmm.EXT when no file of that name exists (in any
// case); otherwise the stem's end gives way to "~1" ... "~9", then "~10" ...
// "~99", "~100" ... "~999": MMDDhh~1.EXT, MMDDh~10.EXT, and so on, the first
// that is free for every extension the save writes. Saving the same
// measurement again replaces the file it wrote before.
#pragma once
#include <cstdint>

enum class SaveKind { kMonitor, kAnalysis };

constexpr int kSaveStemSize = 9;  // eight characters and the zero byte

// Chooses the stem for measurement `measurement` of `kind` from its base
// stem `base` (MMDDhhmm), checking `extensions[0 .. count - 1]` (such as
// "ALG"). Returns 0, or -1 when every candidate is taken.
int ChooseSaveStem(SaveKind kind, uint32_t measurement, const char* base,
                   const char* const* extensions, int count, char stem[kSaveStemSize]);

// Remembers that measurement `measurement` of `kind` was saved under `stem`.
void NoteSavedStem(SaveKind kind, uint32_t measurement, const char* stem);
