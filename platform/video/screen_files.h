// Where the screenshots and the text dumps of the screen go: the host may
// write them through a writer of its own (the key script's shots and dumps go
// through the safe writer of the saves); without one they are written
// straight to their path.
#pragma once
#include <cstddef>

// Writes `size` bytes as the whole file `path`: 0, or -1 when it failed.
using ScreenFileWriter = int (*)(const char* path, const void* data, size_t size);

// Host side: the writer from now on (nullptr: straight to the path).
void SetScreenFileWriter(ScreenFileWriter writer);
// Writes through the writer set.
int WriteScreenFile(const char* path, const void* data, size_t size);
