// The receive offloads of a network interface that merge frames before a
// capture sees them: GRO (in the kernel) and LRO (on the card). Merged frames
// arrive as one long frame, so the frame counts and size classes of a
// measurement come out wrong.
#pragma once
#include <string>

struct ReceiveOffloads {
  bool gro = false;
  bool lro = false;
};

// Reads the interface's offloads from the kernel (in the current network
// namespace). Returns 0, or -1 when it can't tell (no such interface, a
// kernel or driver that answers neither question); an offload it can't read
// counts as off.
int ReadReceiveOffloads(const std::string& interface, ReceiveOffloads& offloads);
