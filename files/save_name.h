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
// How often a save chooses again when another save took its free name while
// it was being written (another instance of the program in the same folder).
constexpr int kSaveNameAttempts = 16;

// Chooses the stem for measurement `measurement` of `kind` from its base
// stem `base` (MMDDhhmm), checking `extensions[0 .. count - 1]` (such as
// "ALG"). Returns 0 for a stem that is free, 1 for the stem the same
// measurement was saved under before (to be replaced), -1 when every
// candidate is taken.
int ChooseSaveStem(SaveKind kind, uint32_t measurement, const char* base,
                   const char* const* extensions, int count, char stem[kSaveStemSize]);

// Remembers that measurement `measurement` of `kind` was saved under `stem`.
void NoteSavedStem(SaveKind kind, uint32_t measurement, const char* stem);
