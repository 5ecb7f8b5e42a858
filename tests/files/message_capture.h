// Catches the lines of message boxes shown while graphics are off: they go to
// standard output, one line each (empty lines are left out).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/video/console.h"

class MessageCapture {
 public:
  MessageCapture() {
    SetConsoleUtf8(0);  // Shift-JIS as it is
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    capturing_ = true;
  }
  ~MessageCapture() {
    if (capturing_) testing::internal::GetCapturedStdout();
  }
  // The lines written since the capture began (or since the last Take).
  std::vector<std::string> Take() {
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      lines.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    testing::internal::CaptureStdout();
    return lines;
  }

 private:
  bool capturing_ = false;
};
