// A fuzz target's scratch folder: made once, entered, and removed at exit;
// the inputs are written there as the files the code under test reads.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string& FuzzScratchPath() {
  static std::string path;
  return path;
}

inline void LeaveFuzzScratch() {
  std::error_code ec;
  if (!FuzzScratchPath().empty()) std::filesystem::remove_all(FuzzScratchPath(), ec);
}

// Also sends standard output (message boxes without graphics) to /dev/null.
inline void EnterFuzzScratch() {
  // In memory where there is a tmpfs: saves sync their files.
  char shm[] = "/dev/shm/torma-fuzz-XXXXXX";
  char tmp[] = "/tmp/torma-fuzz-XXXXXX";
  char* pattern = mkdtemp(shm) != nullptr ? shm : mkdtemp(tmp);
  if (pattern == nullptr || chdir(pattern) != 0) std::abort();
  FuzzScratchPath() = pattern;
  std::atexit(LeaveFuzzScratch);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
}

inline void WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}
