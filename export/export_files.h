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

// The records as UTF-8 CSV or JSON, appended to `out`.
void WriteCsv(const ExportFile& file, std::string& out);
void WriteJson(const ExportFile& file, std::string& out, int indent);
