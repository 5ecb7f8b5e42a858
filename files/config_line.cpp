// Line reader of the configuration files.
#include "files/config_line.h"

#include <filesystem>
#include <system_error>

#include "platform/dos/dos_names.h"

namespace {
constexpr int kCtrlZ = 0x1A;

// Reads the next character as DOS text mode does: carriage returns vanish and
// Ctrl-Z is the end of the file.
int ReadTextChar(FILE* file) {
  int c;
  do {
    c = std::fgetc(file);
  } while (c == '\r');
  if (c == kCtrlZ) return EOF;
  return c;
}

// Drops the characters up to the next line feed. Returns 1 at end of file.
int SkipRestOfLine(FILE* file) {
  for (;;) {
    int c = ReadTextChar(file);
    if (c == EOF) return 1;
    if (c == '\n') return 0;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

FILE* OpenConfigFile(const char* name) {
  char found[kConfigNameSize];
  if (FindDosName(name, found, sizeof found) != 0) return nullptr;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(found, ec)) return nullptr;
  return std::fopen(found, "rb");
}

int ReadConfigLine(FILE* file, char* line) {
  int stored = 0;
  int ended = 0;
  for (;;) {
    int c = ReadTextChar(file);
    if (c == EOF) {
      ended = 1;
      break;
    }
    if (c == '\n') break;
    if (c == '#' || c == ';') {
      ended = SkipRestOfLine(file);
      break;
    }
    line[stored++] = static_cast<char>(c);
    if (stored == kConfigLineSize - 1) {
      ended = SkipRestOfLine(file);
      break;
    }
  }
  line[stored] = '\0';
  return ended;
}

int SplitConfigLine(char* line, char** tokens, int max_tokens) {
  int count = 0;
  char* p = line;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0' || count == max_tokens) break;
    tokens[count++] = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return count;
}
