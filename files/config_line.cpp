// Line reader of the configuration files.
#include "files/config_line.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dos/dos_names.h"
#include "platform/services/host_services.h"

namespace {
constexpr int kCtrlZ = 0x1A;

// The configuration files open for reading: how far each has been read.
struct ConfigRead {
  FILE* file;
  long long offset;
  int whole;  // a break doesn't end this read
  int cut;
  char name[kConfigNameSize];
};
constexpr int kConfigReads = 4;
ConfigRead config_reads[kConfigReads];
ConfigRead* last_read = nullptr;
// A pending break is looked at once per this many bytes.
constexpr long long kBreakCheckBytes = 64 * 1024;

ConfigRead* ReadOf(FILE* file) {
  if (last_read != nullptr && last_read->file == file) return last_read;
  for (ConfigRead& r : config_reads) {
    if (r.file == file) return last_read = &r;
  }
  return nullptr;
}

void TellCut(ConfigRead& r) {
  r.cut = 1;
  CurrentHostServices().file_cut(r.name, kMostConfigBytes);
}

// Reads the next character as DOS text mode does: carriage returns vanish and
// Ctrl-Z is the end of the file.
int ReadTextChar(FILE* file) {
  int c;
  do {
    c = ReadConfigByte(file);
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

FILE* OpenConfigFile(const char* name, bool whole) {
  char found[kConfigNameSize];
  if (FindDosName(name, found, sizeof found) != 0) return nullptr;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(found, ec)) return nullptr;
  ConfigRead* slot = nullptr;
  for (ConfigRead& r : config_reads) {
    if (r.file == nullptr) {
      slot = &r;
      break;
    }
  }
  if (slot == nullptr) return nullptr;
  FILE* file = std::fopen(found, "rb");
  if (file == nullptr) return nullptr;
  slot->file = file;
  slot->offset = 0;
  slot->whole = whole;
  slot->cut = 0;
  std::snprintf(slot->name, sizeof slot->name, "%s", found);
  return file;
}

bool ConfigFileCut(FILE* file) {
  const ConfigRead* r = ReadOf(file);
  return r != nullptr && r->cut;
}

void CloseConfigFile(FILE* file) {
  if (file == nullptr) return;
  if (ConfigRead* r = ReadOf(file)) {
    r->file = nullptr;
    last_read = nullptr;
  }
  std::fclose(file);
}

int ReadConfigByte(FILE* file) {
  ConfigRead* r = ReadOf(file);
  if (r == nullptr) return std::getc(file);
  if (r->cut) return EOF;
  if (r->offset % kBreakCheckBytes == 0 && r->offset > 0 && !r->whole &&
      CurrentHostServices().break_pending()) {
    r->cut = 1;  // the run is ending: nobody waits for the rest
    return EOF;
  }
  if (r->offset >= kMostConfigBytes) {
    const int c = std::getc(file);
    if (c == EOF) return EOF;  // exactly as long as the bound
    TellCut(*r);
    return EOF;
  }
  const int c = std::getc(file);
  if (c != EOF) ++r->offset;
  return c;
}

long long ConfigFileOffset(FILE* file) {
  const ConfigRead* r = ReadOf(file);
  return r != nullptr ? r->offset : static_cast<long long>(std::ftell(file));
}

int SeekConfigFile(FILE* file, long long offset) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
  if (ConfigRead* r = ReadOf(file)) {
    r->offset = offset;
    r->cut = 0;
  }
  return 0;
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
