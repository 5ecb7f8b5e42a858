// Station names from NODE.INI and HOSTS, and the writing of NODE.INI.
#include "files/node_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "files/address_parse.h"
#include "files/config_line.h"
#include "files/text_file.h"
#include "platform/dos/dos_names.h"
#include "screen/message_box.h"
#include "screen/texts.h"

namespace {
constexpr const char kNodeFileName[] = "NODE.INI";
constexpr const char kHostsFileName[] = "HOSTS";
constexpr int kNameBytes = 18;

// Reads the lines of a file and hands the tokens of each line that has any to
// `apply`; returns false if the file can't be opened. `apply` returns false
// to stop reading.
template <typename Apply>
bool ForEachConfigLine(const char* file_name, Apply apply) {
  FILE* file = OpenConfigFile(file_name);
  if (file == nullptr) return false;
  for (;;) {
    char line[kConfigLineSize];
    int ended = ReadConfigLine(file, line);
    char* tokens[kMaxConfigTokens];
    int count = SplitConfigLine(line, tokens, kMaxConfigTokens);
    if (count > 0 && !apply(tokens, count)) break;
    if (ended) break;
  }
  std::fclose(file);
  return true;
}

void AddressBytes(const NodeEntry& entry, uint8_t mac[6]) {
  MacSlotBytes(entry.address_first, mac);
  MacSlotBytes(entry.address_second, mac + 3);
}

// One station line of NODE.INI: address, IP address or ----, name.
void WriteNodeLine(TextFile& out, const NodeEntry& entry) {
  uint8_t mac[6];
  AddressBytes(entry, mac);
  WriteTextFormat(out, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
  if (entry.ip_count != 0) {
    const uint8_t* ip = entry.ip_address;
    WriteTextFormat(out, "\t%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  } else {
    WriteText(out, "\t----");
  }
  char name[kNameBytes + 1];
  CopyNodeName(name, entry.name);
  WriteText(out, "\t");
  WriteText(out, name);  // plain text, never a format
  WriteText(out, "\n");
}
// The station of a raw line of NODE.INI, read as the loader reads it: the
// comment dropped, 127 characters kept, the first token the MAC address.
// 0, or -1 when the line names no station.
int LineStation(const std::string& raw, uint32_t& first, uint32_t& second) {
  char line[kConfigLineSize];
  size_t n = 0;
  while (n < raw.size() && n < kConfigLineSize - 1 && raw[n] != '#' && raw[n] != ';') {
    line[n] = raw[n];
    ++n;
  }
  line[n] = '\0';
  char* tokens[1];
  if (SplitConfigLine(line, tokens, 1) < 1) return -1;
  return ParseMacAddress(tokens[0], first, second);
}

// Copies, as they were, the station lines of the earlier NODE.INI that name
// no station of the table just written: those the table had no room for.
// Returns how many.
unsigned KeepUnwrittenLines(TextFile& out) {
  FILE* file = OpenConfigFile(kNodeFileName);
  if (file == nullptr) return 0;
  unsigned kept = 0;
  std::string raw;
  for (bool ended = false; !ended;) {
    raw.clear();
    for (;;) {
      int c = std::fgetc(file);
      if (c == EOF || c == 0x1A) {  // Ctrl-Z ends DOS text
        ended = true;
        break;
      }
      if (c == '\n') break;
      if (c != '\r' && c != '\0') raw += static_cast<char>(c);
    }
    uint32_t first, second;
    if (LineStation(raw, first, second) != 0 || FindNode(first, second) >= 0) continue;
    WriteText(out, raw.c_str());
    WriteText(out, "\n");
    ++kept;
  }
  std::fclose(file);
  return kept;
}
}  // namespace

void CopyNodeName(char* name, const char* token) {
  size_t n = 0;
  while (n < kNameBytes && token[n] != '\0') ++n;
  std::memcpy(name, token, n);
  std::memset(name + n, 0, kNameBytes + 1 - n);
}

int FindNode(uint32_t first, uint32_t second) {
  const NodeEntry* table = GetNodeTable();
  const int count = GetNodeCount();
  for (int i = 0; i < count; ++i) {
    if (table[i].address_first == first && table[i].address_second == second) return i;
  }
  return -1;
}

int ApplyHostsNames() {
  NodeEntry* table = GetNodeTable();
  const int count = GetNodeCount();
  bool opened = ForEachConfigLine(kHostsFileName, [&](char** tokens, int n) {
    uint8_t ip[4];
    if (n < 2 || ParseIpAddress(tokens[0], ip) != 0) return true;
    for (int i = 0; i < count; ++i) {
      NodeEntry& entry = table[i];
      if (entry.ip_count != 0 && std::memcmp(entry.ip_address, ip, 4) == 0 && entry.name[0] == '\0')
        CopyNodeName(entry.name, tokens[1]);
    }
    return true;
  });
  return opened ? 0 : -1;
}

void ApplyNodeFileNames() {
  NodeEntry* table = GetNodeTable();
  ForEachConfigLine(kNodeFileName, [&](char** tokens, int n) {
    uint32_t first, second;
    if (ParseMacAddress(tokens[0], first, second) != 0) return true;
    int index = FindNode(first, second);
    if (index < 0) return true;
    // Token 2, the IP address, leaves the station's measured address alone.
    if (n >= 3) CopyNodeName(table[index].name, tokens[2]);
    return true;
  });
}

void MergeNodeFile() {
  NodeEntry* table = GetNodeTable();
  int n = GetNodeCount();
  ForEachConfigLine(kNodeFileName, [&](char** tokens, int count) {
    if (n >= kNodeTableSize) return false;
    uint32_t first, second;
    if (ParseMacAddress(tokens[0], first, second) != 0) return true;
    // FindNode sees only the stations that were there before the merge.
    if (FindNode(first, second) >= 0) return true;
    NodeEntry& entry = table[n];
    std::memset(&entry, 0, sizeof entry);
    entry.address_first = first;
    entry.address_second = second;
    ++n;
    uint8_t ip[4];
    if (count >= 2 && ParseIpAddress(tokens[1], ip) == 0) {
      std::memcpy(entry.ip_address, ip, 4);
      entry.ip_count = 1;
    }
    if (count >= 3) CopyNodeName(entry.name, tokens[2]);
    return true;
  });
  SetNodeCount(static_cast<uint16_t>(n));
}

void SaveNodeFile() {
  const uint16_t saved = GetNodeCount();
  MergeNodeFile();
  ApplyHostsNames();
  const unsigned n = GetNodeCount();
  // Written back under the name it was read from, whatever its case.
  char file_name[kConfigNameSize];
  if (FindDosName(kNodeFileName, file_name, sizeof file_name) != 0)
    std::snprintf(file_name, sizeof file_name, "%s", kNodeFileName);
  TextFile out;
  if (CreateTextFile(out, file_name) != 0) {
    ShowMessage("", "    ファイルが開けません", "");
    SetNodeCount(saved);
    return;
  }
  WriteText(out, "#ＴＯＲＭＡ用ノードリストファイル\n#\n");
  const NodeEntry* table = GetNodeTable();
  for (unsigned i = 0; i < n; ++i) WriteNodeLine(out, table[i]);
  const unsigned kept = KeepUnwrittenLines(out);
  int closed = CloseTextFile(out);
  SetNodeCount(saved);
  if (closed != 0) {
    ShowMessage(file_name, "    書き込みに失敗しました", "");
    return;
  }
  char total[48];
  std::snprintf(total, sizeof total, Tr("全登録ノード数は %u です"), n + kept);
  ShowMessage("ノードリストを NODE.INI ファイルに", "　  セーブしました", total);
}
