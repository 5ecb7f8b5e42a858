// The files torma-export reads, as records: the monitor data file (.FLG),
// the analysis statistics file (.ALG) and the node list (NODE.INI).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StartTime {
  int year, month, day, hour, minute, second;
};

struct MonitorSecond {
  uint32_t frames;
  uint32_t utilisation;  // tenths of a per cent
  uint32_t errors;
};

struct AnalysisStation {
  uint32_t number;
  uint8_t mac[6];
  bool has_ip;
  uint8_t ip[4];
  bool multiple_ip;
  uint32_t frames_sent;
};

struct NodeLine {
  uint8_t mac[6];
  bool has_ip;
  uint8_t ip[4];
  std::string name;  // UTF-8
};

enum class ExportKind { kMonitor, kAnalysis, kNodes };

struct ExportFile {
  std::string path;
  ExportKind kind = ExportKind::kNodes;
  StartTime start{};
  uint32_t seconds = 0;
  std::vector<MonitorSecond> samples;  // .FLG
  uint32_t stations = 0;               // .ALG
  uint32_t total_frames = 0;
  uint32_t peak_frames = 0;
  uint32_t peak_utilisation = 0;  // tenths of a per cent
  uint32_t protocols[7] = {};     // IP, ARP, IPX, AppleTalk, NetBEUI, IEEE802.3, Other
  uint32_t sizes[6] = {};         // up to 64, 128, 256, 512, 1024, 1514 bytes
  std::vector<AnalysisStation> nodes;
  std::vector<NodeLine> node_lines;  // NODE.INI
};

// Reads and checks one file. 0, or -1 with the line (0: the file as a whole)
// and the reason.
int ReadExportFile(const std::string& path, ExportFile& file, int& line, std::string& reason);

// The tables of the files. CSV holds one of them, with one header line; JSON
// holds every table of a file, under the same names.
enum class ExportTable { kSummary, kProtocols, kSizes, kStations, kSeconds };

// The table of that name ("summary", "protocols", "sizes", "stations",
// "seconds"). 0, or -1 for another name.
int ParseExportTable(const std::string& name, ExportTable& table);
const char* ExportTableName(ExportTable table);
// The table CSV writes of a file of this kind when none is asked for:
// stations for an .ALG and NODE.INI, seconds for an .FLG.
ExportTable DefaultExportTable(ExportKind kind);
// Whether a file of this kind holds the table.
bool KindHasTable(ExportKind kind, ExportTable table);
// The names of the tables a file of this kind holds, as "a, b, c".
std::string KindTableNames(ExportKind kind);
const char* ExportKindName(ExportKind kind);

// The records as UTF-8 CSV or JSON, appended to `out`: the header line of a
// table (the same for every file of a kind), its rows from one file, which
// must hold it, and a file as one JSON object.
void WriteCsvHeader(ExportKind kind, ExportTable table, std::string& out);
void WriteCsvRows(const ExportFile& file, ExportTable table, std::string& out);
void WriteJson(const ExportFile& file, std::string& out, int indent);
