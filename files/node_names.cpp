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
// The lines that open every NODE.INI the program writes.
constexpr const char* kNodeFileHeading[] = {"#ＴＯＲＭＡ用ノードリストファイル", "#"};

// Reads the lines of a file and hands the tokens of each line that has any to
// `apply`; returns false if the file can't be opened. `apply` returns false
// to stop reading.
// `whole`: a read that a break doesn't cut (the save's).
template <typename Apply>
bool ForEachConfigLine(const char* file_name, bool whole, Apply apply) {
  FILE* file = OpenConfigFile(file_name, whole);
  if (file == nullptr) return false;
  for (;;) {
    char line[kConfigLineSize];
    int ended = ReadConfigLine(file, line);
    char* tokens[kMaxConfigTokens];
    int count = SplitConfigLine(line, tokens, kMaxConfigTokens);
    if (count > 0 && !apply(tokens, count)) break;
    if (ended) break;
  }
  CloseConfigFile(file);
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

// One raw line of the earlier NODE.INI, as the save copies it: carriage
// returns and zero bytes dropped, Ctrl-Z the end of the file. `start` gets
// the offset of its first byte. Returns 1 when the file ended on this line,
// and `raw` is then empty when there was no line left at all.
int ReadRawLine(FILE* file, std::string& raw, long long& start) {
  raw.clear();
  start = ConfigFileOffset(file);
  for (;;) {
    const int c = ReadConfigByte(file);
    if (c == EOF || c == 0x1A) return 1;  // Ctrl-Z ends DOS text
    if (c == '\n') return 0;
    if (c != '\r' && c != '\0') raw += static_cast<char>(c);
  }
}

// A line the save keeps where it stands: a comment line ("#" or ";" first
// after any blanks) or a blank one.
bool CommentLine(const std::string& raw) {
  const size_t at = raw.find_first_not_of(" \t");
  return at == std::string::npos || raw[at] == '#' || raw[at] == ';';
}

// Where the comment lines of the earlier NODE.INI stand among its station
// lines. The comment lines before the first station line open the file; the
// others go with the station line that follows them (or close the file when
// none does). A range [from, to) holds a run of lines, of which the comment
// lines are copied.
struct NodeFileLayout {
  int has_station;
  int top_has_comment;                   // the opening lines hold a comment line
  long long top_from;                    // the opening lines after the heading: [top_from,
  long long top_to;                      // top_to)
  long long block_from[kNodeTableSize];  // a table station's comment lines, -1 for none
  long long block_to[kNodeTableSize];
  long long owner_line[kNodeTableSize];  // where the station's first line starts, -1 for none
};
NodeFileLayout layout;

void ScanNodeFileLayout(FILE* file) {
  layout.has_station = 0;
  layout.top_has_comment = 0;
  layout.top_from = layout.top_to = 0;
  for (unsigned i = 0; i < kNodeTableSize; ++i) layout.block_from[i] = layout.owner_line[i] = -1;
  std::string raw;
  long long start;
  // The heading every save writes first is not copied a second time.
  if (ReadRawLine(file, raw, start) == 0 && raw == kNodeFileHeading[0] &&
      ReadRawLine(file, raw, start) == 0 && raw == kNodeFileHeading[1]) {
    layout.top_from = ConfigFileOffset(file);
  }
  if (SeekConfigFile(file, layout.top_from) != 0) return;
  long long pending = -1;
  for (bool ended = false; !ended;) {
    ended = ReadRawLine(file, raw, start) != 0;
    if (ended && raw.empty()) {
      if (!layout.has_station) layout.top_to = start;
      break;
    }
    uint32_t first, second;
    if (LineStation(raw, first, second) != 0) {
      if (CommentLine(raw) && pending < 0) pending = start;
      if (CommentLine(raw) && !layout.has_station) layout.top_has_comment = 1;
      if (ended && !layout.has_station) layout.top_to = ConfigFileOffset(file);
      continue;
    }
    const int index = FindNode(first, second);
    if (!layout.has_station) {
      layout.has_station = 1;
      layout.top_to = start;
      pending = -1;
    }
    if (index >= 0 && layout.owner_line[index] < 0) {
      layout.owner_line[index] = start;
      if (pending >= 0) {
        layout.block_from[index] = pending;
        layout.block_to[index] = start;
      }
    }
    pending = -1;
  }
}

// Copies the comment lines of [from, to) as they were.
void CopyCommentLines(TextFile& out, FILE* file, long long from, long long to) {
  if (SeekConfigFile(file, from) != 0) return;
  std::string raw;
  for (;;) {
    long long start;
    const bool ended = ReadRawLine(file, raw, start) != 0;
    if (start >= to || (ended && raw.empty())) break;
    if (CommentLine(raw)) {
      WriteText(out, raw.c_str());
      WriteText(out, "\n");
    }
    if (ended) break;
  }
}

// After the table's stations: the station lines of the earlier NODE.INI that
// name no station of the table (those it had no room for), as they were, each
// with the comment lines before it, then the comment lines that close the
// file. The comment lines before a repeated station line stay too. Returns how
// many station lines were copied.
unsigned KeepUnwrittenLines(TextFile& out, FILE* file) {
  if (SeekConfigFile(file, 0) != 0) return 0;
  unsigned kept = 0;
  std::string raw;
  long long pending = -1;
  bool seen_station = false;
  for (;;) {
    long long start;
    const bool ended = ReadRawLine(file, raw, start) != 0;
    if (ended && raw.empty()) break;
    uint32_t first, second;
    if (LineStation(raw, first, second) != 0) {
      if (CommentLine(raw) && pending < 0) pending = start;
      if (ended) break;
      continue;
    }
    const int index = FindNode(first, second);
    const long long resume = ConfigFileOffset(file);
    // The comment lines before the first station line open the file, and a
    // table station's own ones were written with it.
    const bool written = !seen_station || (index >= 0 && layout.owner_line[index] == start);
    if (!written && pending >= 0) CopyCommentLines(out, file, pending, start);
    if (index < 0) {
      WriteText(out, raw.c_str());
      WriteText(out, "\n");
      ++kept;
    }
    seen_station = true;
    pending = -1;
    if (ended || SeekConfigFile(file, resume) != 0) break;
  }
  if (pending >= 0 && layout.has_station) {
    CopyCommentLines(out, file, pending, kMostConfigBytes + 1);
  }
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

namespace {
int ApplyHostsNamesRead(bool whole) {
  NodeEntry* table = GetNodeTable();
  const int count = GetNodeCount();
  bool opened = ForEachConfigLine(kHostsFileName, whole, [&](char** tokens, int n) {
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

void MergeNodeFileRead(bool whole) {
  NodeEntry* table = GetNodeTable();
  int n = GetNodeCount();
  ForEachConfigLine(kNodeFileName, whole, [&](char** tokens, int count) {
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
}  // namespace

int ApplyHostsNames() { return ApplyHostsNamesRead(false); }

void ApplyNodeFileNames() {
  NodeEntry* table = GetNodeTable();
  ForEachConfigLine(kNodeFileName, false, [&](char** tokens, int n) {
    uint32_t first, second;
    if (ParseMacAddress(tokens[0], first, second) != 0) return true;
    int index = FindNode(first, second);
    if (index < 0) return true;
    // Token 2, the IP address, leaves the station's measured address alone.
    if (n >= 3) CopyNodeName(table[index].name, tokens[2]);
    return true;
  });
}

void MergeNodeFile() { MergeNodeFileRead(false); }

void SaveNodeFile() {
  const uint16_t saved = GetNodeCount();
  // Whole reads: a break while saving never leaves stations out.
  MergeNodeFileRead(true);
  ApplyHostsNamesRead(true);
  const unsigned n = GetNodeCount();
  // Written back under the name it was read from, whatever its case.
  char file_name[kConfigNameSize];
  if (FindDosName(kNodeFileName, file_name, sizeof file_name) != 0)
    std::snprintf(file_name, sizeof file_name, "%s", kNodeFileName);
  FILE* earlier = OpenConfigFile(kNodeFileName, true);
  if (earlier != nullptr) ScanNodeFileLayout(earlier);
  TextFile out;
  // An earlier file larger than what is read would lose its end: it stays.
  if ((earlier != nullptr && ConfigFileCut(earlier)) || CreateTextFile(out, file_name) != 0) {
    CloseConfigFile(earlier);
    ShowMessage("", "    ファイルが開けません", "");
    SetNodeCount(saved);
    return;
  }
  for (const char* line : kNodeFileHeading) {
    WriteText(out, line);
    WriteText(out, "\n");
  }
  if (earlier != nullptr && layout.top_has_comment)
    CopyCommentLines(out, earlier, layout.top_from, layout.top_to);
  const NodeEntry* table = GetNodeTable();
  for (unsigned i = 0; i < n; ++i) {
    if (earlier != nullptr && layout.block_from[i] >= 0)
      CopyCommentLines(out, earlier, layout.block_from[i], layout.block_to[i]);
    WriteNodeLine(out, table[i]);
  }
  const unsigned kept = earlier != nullptr ? KeepUnwrittenLines(out, earlier) : 0;
  CloseConfigFile(earlier);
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
