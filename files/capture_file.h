// The capture buffer as a pcap file (MMDDhhmm.PCA beside the .ALG), for
// packet tools: Ethernet, the 64 bytes held of each frame and its length,
// time stamps from the measurement's start plus each frame's ticks.
#pragma once

// Writes the frames held, oldest first, to `name`. 0, or -1 when the file
// can't be created or written (an earlier file of that name is kept).
int WriteCaptureFile(const char* name);
