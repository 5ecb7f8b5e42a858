// The configuration readers on one text: read as VENDOR.INI, HOSTS and
// NODE.INI in turn against a table of stations, merged, and every line's
// tokens through the address, IP and prefix parsers.
//
// The save is left out: its message box draws on the text screen, which took
// nine tenths of the time under the sanitizers, and it reads the file only
// through the readers fuzzed here. The three names are links to one file, so
// an input is written once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "files/address_parse.h"
#include "files/config_line.h"
#include "files/node_names.h"
#include "files/vendor_table.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// A few stations, with and without IP addresses, for the names to land on.
void FillTable() {
  static const uint8_t kStations[][10] = {
      {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56, 192, 168, 1, 1},
      {0x08, 0x00, 0x20, 0x01, 0x02, 0x03, 10, 0, 0, 2},
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0},
  };
  NodeEntry* table = GetNodeTable();
  int n = 0;
  for (const auto& s : kStations) {
    NodeEntry& e = table[n++];
    std::memset(&e, 0, sizeof e);
    e.address_first = MacSlot(s);
    e.address_second = MacSlot(s + 3);
    std::memcpy(e.ip_address, s + 6, 4);
    e.ip_count = s[6] != 0;
  }
  SetNodeCount(static_cast<uint16_t>(n));
}

void CheckNames() {
  const NodeEntry* table = GetNodeTable();
  for (int i = 0; i < GetNodeCount(); ++i) {
    if (std::memchr(table[i].name, 0, sizeof table[i].name) == nullptr) std::abort();
  }
}

void ParseTokens(const char* name) {
  FILE* file = OpenConfigFile(name);
  if (file == nullptr) return;
  for (int lines = 0; lines < 100000; ++lines) {
    char line[kConfigLineSize];
    int ended = ReadConfigLine(file, line);
    if (std::strlen(line) >= kConfigLineSize) std::abort();
    char* tokens[kMaxConfigTokens];
    int count = SplitConfigLine(line, tokens, kMaxConfigTokens);
    for (int i = 0; i < count; ++i) {
      uint32_t first, second, slot;
      uint8_t ip[4];
      ParseMacAddress(tokens[i], first, second);
      ParseIpAddress(tokens[i], ip);
      ParseVendorPrefix(tokens[i], slot);
    }
    if (ended) break;
  }
  CloseConfigFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzScratch();
  WriteFuzzFile("NODE.INI", nullptr, 0);
  if (link("NODE.INI", "HOSTS") != 0 || link("NODE.INI", "VENDOR.INI") != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile("NODE.INI", data, size);  // and so HOSTS and VENDOR.INI
  LoadVendorTable();
  if (VendorCount() < 0 || VendorCount() > kVendorTableSize) std::abort();
  FindVendor(GetNodeTable()[0].address_first);
  FreeVendorTable();
  FillTable();
  ApplyHostsNames();
  ApplyNodeFileNames();
  CheckNames();
  MergeNodeFile();
  if (GetNodeCount() > kNodeTableSize) std::abort();
  CheckNames();
  SetNodeCount(0);
  MergeNodeFile();
  ParseTokens("HOSTS");
  return 0;
}
