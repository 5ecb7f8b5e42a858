// The resident host packet driver and its frame sources.
#pragma once
#include <cstdint>
#include <string>

// The driver's own statistics block, as get_statistics hands it out.
struct HostDriverStatistics {
  uint32_t packets_in;
  uint32_t packets_out;
  uint32_t bytes_in;
  uint32_t bytes_out;
  uint32_t errors_in;
  uint32_t errors_out;
  uint32_t packets_lost;
};

// Makes the driver resident at `vector` with the source named by `spec`
// ("none", "demo", "test", "file:PATH", "live:IF", or "" to choose). Returns 0
// when a driver is resident, 1 when the source is "none" (nothing resident),
// -1 with a one-line reason when the source can't be opened (nothing resident).
int InstallHostDriver(const std::string& spec, int vector, std::string& error);
void RemoveHostDriver();  // stops the driver's thread, clears the vector
bool HostDriverResident();

// True once a file source has played its last frame (key scripts' `eof`).
// Always false for endless sources.
bool SourcePlayedOut();
