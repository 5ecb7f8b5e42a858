// File names of the current directory as DOS sees them: a name matches
// whatever the case of its letters.
#pragma once
#include <cstddef>

// Finds the entry of the current directory whose name is `name` ignoring the
// case of ASCII letters, and copies its name as stored into `found` (room for
// `size` bytes). The entry spelt exactly as `name` wins; among the others the
// smallest in byte order. In a folder that can be searched but not listed,
// each spelling of the name's letters is looked for by name instead. Returns
// 0, or -1 when there is none (or the name doesn't fit).
int FindDosName(const char* name, char* found, size_t size);

// True when some entry of the current directory has this name in any case.
bool DosNameTaken(const char* name);
