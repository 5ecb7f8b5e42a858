// Command-line options.
#include "shell/options.h"

namespace {
// Keeps two switches that ReadOptions sets from the arguments and the two getters report; both are
// false until it has run.
bool frame_dump_option = false;
bool debug_option = false;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Whole-argument comparison, ASCII letters in any case.
bool SameOption(const char* arg, const char* option) {
  for (; *arg != '\0' && *option != '\0'; arg++, option++) {
    // Only arg is lowered, so option must be given in lower case.
    if (LowerAscii(*arg) != *option) return false;
  }
  // "/t" and "/ttx" both match "/tt" until one string ends, and fail here.
  return *arg == '\0' && *option == '\0';
}
}  // namespace

void ReadOptions(int argc, char** argv) {
  frame_dump_option = false;
  debug_option = false;
  for (int i = 1; i < argc; i++) {
    if (argv[i] == nullptr) continue;
    if (SameOption(argv[i], "/tt")) frame_dump_option = true;
    if (SameOption(argv[i], "/dd")) debug_option = true;
  }
}

bool FrameDumpOption() { return frame_dump_option; }
bool DebugOption() { return debug_option; }
