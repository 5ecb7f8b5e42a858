// The records as CSV (one table, one header line) and as JSON (every table of
// a file, under the names the CSV gives them).
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "export/export_files.h"

namespace {
// Turns one ExportFile into text appended to a string the caller owns. For CSV, a table is chosen
// by name or by the kind's default, KindHasTable tells whether the kind carries it, and header and
// rows come from separate calls that must get the same kind and table for the columns to match.
// WriteJson needs only the file and writes its tables as one object. Both forms share the
// formatting helpers and these two arrays, whose order must follow the counters in ExportFile.
const char* const kProtocolNames[7] = {"IP",      "ARP",       "IPX",  "AppleTalk",
                                       "NetBEUI", "IEEE802.3", "Other"};
const unsigned kSizeBounds[6] = {64, 128, 256, 512, 1024, 1514};

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so 256 or more is clipped to the
  // 255 bytes really held, and a negative result appends nothing. Text of unbounded length, such
  // as a name or a path, is added to the string directly instead.
  if (n > 0) out.append(text, static_cast<size_t>(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

// The start plus `offset` seconds, as the files keep it: local time, no zone.
std::string IsoTime(const StartTime& s, uint32_t offset) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0; both shifts are undone when the result is
  // printed.
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  tm.tm_sec = s.second;
  // Counted as if it were UTC, so no daylight saving shift comes in.
  std::time_t t = timegm(&tm) + static_cast<std::time_t>(offset);
  // Splitting the sum again carries into every field: 23:59:58 plus 5 seconds becomes 00:00:03 of
  // the next day.
  std::tm out{};
  gmtime_r(&t, &out);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return text;
}

// Integer arithmetic on a value held in tenths, so nothing is rounded: 873 gives "87.3" and 5
// gives "0.5".
std::string Tenths(uint32_t value) {
  return std::to_string(value / 10) + "." + std::to_string(value % 10);
}

std::string Mac(const uint8_t mac[6]) {
  char text[24];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::string Ip(const uint8_t ip[4]) {
  char text[24];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

// A CSV field, quoted when it holds a comma, a quote, a line break or blanks
// at its ends.
std::string CsvField(const std::string& text) {
  // The empty test comes first because front() and back() need at least one character. An empty
  // field stays unquoted.
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text) quote |= c == ',' || c == '"' || c == '\n' || c == '\r';
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned, or bytes from 0x80 up could be negative and fall into the control character
  // branch. They pass through unchanged, so the output is valid UTF-8 only if the text was.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct TableEntry {
  ExportTable table;
  const char* name;
};
// The single source of table names for parsing, printing and listing. Its order is the order in
// which KindTableNames lists them.
const TableEntry kTables[] = {
    {ExportTable::kSummary, "summary"}, {ExportTable::kProtocols, "protocols"},
    {ExportTable::kSizes, "sizes"},     {ExportTable::kStations, "stations"},
    {ExportTable::kSeconds, "seconds"},
};
}  // namespace

// The match is exact, including case. On -1 `table` keeps the value it had.
int ParseExportTable(const std::string& name, ExportTable& table) {
  for (const TableEntry& entry : kTables) {
    if (name == entry.name) {
      table = entry.table;
      return 0;
    }
  }
  return -1;
}

const char* ExportTableName(ExportTable table) {
  for (const TableEntry& entry : kTables) {
    if (entry.table == table) return entry.name;
  }
  return "";
}

// Must stay a table that KindHasTable accepts for the same kind.
ExportTable DefaultExportTable(ExportKind kind) {
  return kind == ExportKind::kMonitor ? ExportTable::kSeconds : ExportTable::kStations;
}

bool KindHasTable(ExportKind kind, ExportTable table) {
  switch (kind) {
    case ExportKind::kMonitor:
      return table == ExportTable::kSeconds;
    case ExportKind::kAnalysis:
      return table != ExportTable::kSeconds;
    case ExportKind::kNodes:
      break;
  }
  return table == ExportTable::kStations;
}

// Filters kTables through KindHasTable, so kAnalysis gives "summary, protocols, sizes, stations".
std::string KindTableNames(ExportKind kind) {
  std::string names;
  for (const TableEntry& entry : kTables) {
    if (!KindHasTable(kind, entry.table)) continue;
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

const char* ExportKindName(ExportKind kind) {
  switch (kind) {
    case ExportKind::kMonitor:
      return "monitor";
    case ExportKind::kAnalysis:
      return "analysis";
    case ExportKind::kNodes:
      break;
  }
  return "nodes";
}

void WriteCsvHeader(ExportKind kind, ExportTable table, std::string& out) {
  switch (table) {
    case ExportTable::kSeconds:
      out += "second,time,frames,utilisation_percent,errors\n";
      break;
    case ExportTable::kSummary:
      out += "start,seconds,station_count,total_frames,peak_frames,peak_utilisation_percent\n";
      break;
    case ExportTable::kProtocols:
      out += "protocol,frames\n";
      break;
    case ExportTable::kSizes:
      out += "size_up_to,frames\n";
      break;
    case ExportTable::kStations:
      // The one table whose columns depend on the kind: node files carry a name for each address
      // but no frame counts. WriteCsvRows makes the same choice from file.kind.
      out +=
          kind == ExportKind::kNodes ? "mac,ip,name\n" : "station,mac,ip,multiple_ip,frames_sent\n";
      break;
  }
}

void WriteCsvRows(const ExportFile& file, ExportTable table, std::string& out) {
  switch (table) {
    case ExportTable::kSeconds:
      for (size_t i = 0; i < file.samples.size(); ++i) {
        const MonitorSecond& s = file.samples[i];
        // Seconds are numbered from 1 but timed from offset 0, so row 1 bears the start time
        // itself.
        Append(out, "%zu,%s,%u,%s,%u\n", i + 1, IsoTime(file.start, uint32_t(i)).c_str(), s.frames,
               Tenths(s.utilisation).c_str(), s.errors);
      }
      break;
    case ExportTable::kSummary:
      Append(out, "%s,%u,%u,%u,%u,%s\n", IsoTime(file.start, 0).c_str(), file.seconds,
             file.stations, file.total_frames, file.peak_frames,
             Tenths(file.peak_utilisation).c_str());
      break;
    case ExportTable::kProtocols:
      for (int k = 0; k < 7; ++k) Append(out, "%s,%u\n", kProtocolNames[k], file.protocols[k]);
      break;
    case ExportTable::kSizes:
      for (int k = 0; k < 6; ++k) Append(out, "%u,%u\n", kSizeBounds[k], file.sizes[k]);
      break;
    case ExportTable::kStations:
      if (file.kind == ExportKind::kNodes) {
        for (const NodeLine& n : file.node_lines) {
          // Built without Append, whose buffer would cut a long name. The name is also the only
          // free text in these rows, so it alone goes through CsvField.
          out += Mac(n.mac) + "," + (n.has_ip ? Ip(n.ip) : "") + "," + CsvField(n.name) + "\n";
        }
        break;
      }
      for (const AnalysisStation& s : file.nodes) {
        // The temporary strings behind the c_str() calls live until the whole call has ended, so
        // the pointers stay valid while Append formats them.
        Append(out, "%u,%s,%s,%s,%u\n", s.number, Mac(s.mac).c_str(),
               s.has_ip ? Ip(s.ip).c_str() : "", s.multiple_ip ? "true" : "false", s.frames_sent);
      }
      break;
  }
}

// Writes one object, its lines after the first break also starting with `indent` blanks, which
// must not be negative. The header is left open, and each kind's branch adds its tables and closes
// the object.
void WriteJson(const ExportFile& file, std::string& out, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  out += pad + "{\"file\": " + JsonString(file.path) + ", \"kind\": \"" +
         ExportKindName(file.kind) + "\"";
  switch (file.kind) {
    case ExportKind::kMonitor:
      // Named second_count because "seconds" is the array of samples in this kind; in an analysis
      // "seconds" is the measured length.
      Append(out, ", \"start\": \"%s\", \"second_count\": %u,\n", IsoTime(file.start, 0).c_str(),
             file.seconds);
      out += pad + " \"seconds\": [";
      for (size_t i = 0; i < file.samples.size(); ++i) {
        const MonitorSecond& s = file.samples[i];
        // The separator goes before each item but the first, since JSON allows no comma after the
        // last one.
        out += i == 0 ? "\n" : ",\n";
        Append(out,
               "%s  {\"second\": %zu, \"time\": \"%s\", \"frames\": %u, "
               "\"utilisation_percent\": %s, \"errors\": %u}",
               pad.c_str(), i + 1, IsoTime(file.start, uint32_t(i)).c_str(), s.frames,
               Tenths(s.utilisation).c_str(), s.errors);
      }
      // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its
      // own.
      out += file.samples.empty() ? "]}" : "\n" + pad + " ]}";
      break;
    case ExportKind::kAnalysis: {
      // This goes through Append in one piece, so any key added here counts towards its 255 bytes.
      Append(out,
             ", \"start\": \"%s\", \"seconds\": %u, \"station_count\": %u, \"total_frames\": %u, "
             "\"peak_frames\": %u, \"peak_utilisation_percent\": %s,\n",
             IsoTime(file.start, 0).c_str(), file.seconds, file.stations, file.total_frames,
             file.peak_frames, Tenths(file.peak_utilisation).c_str());
      out += pad + " \"protocols\": {";
      for (int k = 0; k < 7; ++k)
        Append(out, "%s\"%s\": %u", k == 0 ? "" : ", ", kProtocolNames[k], file.protocols[k]);
      out += "},\n" + pad + " \"sizes\": [";
      for (int k = 0; k < 6; ++k) {
        Append(out, "%s{\"size_up_to\": %u, \"frames\": %u}", k == 0 ? "" : ", ", kSizeBounds[k],
               file.sizes[k]);
      }
      out += "],\n" + pad + " \"stations\": [";
      for (size_t i = 0; i < file.nodes.size(); ++i) {
        const AnalysisStation& s = file.nodes[i];
        out += i == 0 ? "\n" : ",\n";
        Append(out,
               "%s  {\"station\": %u, \"mac\": \"%s\", \"ip\": %s, \"multiple_ip\": %s, "
               "\"frames_sent\": %u}",
               pad.c_str(), s.number, Mac(s.mac).c_str(),
               s.has_ip ? ("\"" + Ip(s.ip) + "\"").c_str() : "null",
               s.multiple_ip ? "true" : "false", s.frames_sent);
      }
      out += file.nodes.empty() ? "]}" : "\n" + pad + " ]}";
      break;
    }
    case ExportKind::kNodes:
      out += ",\n" + pad + " \"stations\": [";
      for (size_t i = 0; i < file.node_lines.size(); ++i) {
        const NodeLine& n = file.node_lines[i];
        out += i == 0 ? "\n" : ",\n";
        // Joined as strings because the name can be of any length. A missing address is a bare
        // null, so the quotes belong to the address and not to the surrounding text.
        out += pad + "  {\"mac\": \"" + Mac(n.mac) +
               "\", \"ip\": " + (n.has_ip ? "\"" + Ip(n.ip) + "\"" : std::string("null")) +
               ", \"name\": " + JsonString(n.name) + "}";
      }
      out += file.node_lines.empty() ? "]}" : "\n" + pad + " ]}";
      break;
  }
  // Only an outermost object ends its line; a caller that nests it adds its own comma or line
  // break.
  if (indent == 0) out += "\n";
}
