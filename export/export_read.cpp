// Reading the .FLG, .ALG and NODE.INI files back, checking every line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "files/address_parse.h"
#include "files/config_line.h"
#include "platform/video/sjis.h"

namespace {
constexpr const char kBanner[] = "ＴＯＲＭＡ for DOS/V";
constexpr const char kMonitorTitle[] = "モニタモード データ";
constexpr const char kAnalysisTitle[] = "解析測定モード 統計データ";
constexpr off_t kLongestFile = 64 * 1024 * 1024;

struct Failure {
  int line;
  std::string reason;
};

// The most lines a .FLG or .ALG holds before its blank end: the heading and
// 32767 seconds. Lines past these are not kept, only looked at.
constexpr size_t kMostKeptLines = 7 + 32767 + 1;
// Far longer than any line the analyser writes; what is past it isn't kept.
constexpr size_t kLongestLine = 64 * 1024;

// The file's lines in UTF-8, without their CR LF or LF, streamed: only the
// first kMostKeptLines are kept (the rest must be empty in any of the
// analyser's measurement files: `first_text_after` gets the number of the
// first that isn't, 0 for none). `blank` tells a file that holds nothing but
// blanks and line breaks.
int ReadLines(const std::string& path, std::vector<std::string>& lines, size_t& first_text_after,
              bool& blank, std::string& reason) {
  // Checked before fopen, because opening a named pipe for reading would wait for a writer. stat
  // follows symbolic links, so a link to a regular file is accepted.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return -1;
  }
  if (info.st_size > kLongestFile) {
    reason = "longer than any file the analyser writes";
    return -1;
  }
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    reason = std::strerror(errno);
    return -1;
  }
  first_text_after = 0;
  blank = true;
  std::string line;
  size_t number = 0;
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    if (lines.size() < kMostKeptLines) {
      lines.push_back(SjisToUtf8(line));
    } else if (first_text_after == 0 && !line.empty()) {
      first_text_after = number;
    }
    line.clear();
  };
  // True while bytes have come since the last LF. It lets a last line without a line break be
  // finished, and keeps a file that ends in LF from gaining an extra empty line: "a\nb" gives two
  // lines, "a\n" gives one.
  bool open_line = false;
  for (int c; (c = std::getc(in)) != EOF;) {
    if (c == '\n') {
      finish();
      open_line = false;
      continue;
    }
    open_line = true;
    if (c != ' ' && c != '\t' && c != '\r') blank = false;
    if (line.size() < kLongestLine) line += static_cast<char>(c);  // longer ones kept cut
  }
  if (open_line) finish();
  // getc returns EOF both at the end and on a read error; only ferror tells them apart, and it
  // must be asked before fclose.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    reason = "can't be read";
    return -1;
  }
  return 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Removes spaces only. A tab stays in the text and makes Number refuse it.
std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = text.find_last_not_of(' ');
  return text.substr(a, b - a + 1);
}

// A decimal number of up to 10 digits that fits 32 bits.
bool Number(const std::string& text, uint32_t& value) {
  // The limit of 10 digits comes before the arithmetic, so the 64-bit sum can't overflow.
  // 4294967295 passes; 4294967296 also has ten digits and fails the range test. `value` is set
  // only on success.
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 10) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// "u.t": whole per cent and one digit of tenths.
bool Tenths(const std::string& text, uint32_t& value) {
  // Exactly one character must follow the dot: "12.5" has its dot at 2 and length 4, and gives
  // 125. "12" and ".5" are refused. The bound on `whole` is 429496728, so the largest result,
  // 4294967289, still fits 32 bits.
  const std::string t = Trim(text);
  const size_t dot = t.find('.');
  uint32_t whole = 0, tenth = 0;
  if (dot == std::string::npos || dot + 2 != t.size() || !Number(t.substr(0, dot), whole) ||
      !Number(t.substr(dot + 1), tenth) || whole > 0xFFFFFFFFu / 10 - 1)
    return false;
  value = whole * 10 + tenth;
  return true;
}

// The text after `label`, split at commas.
bool Fields(const std::string& line, const char* label, std::vector<std::string>& fields) {
  // Gives at least one field, and keeps empty fields and blanks: "a,,b" makes three. An empty
  // label matches any line, which is how the record lines are split.
  if (!StartsWith(line, label)) return false;
  fields.clear();
  std::string rest = line.substr(std::strlen(label));
  size_t start = 0;
  for (;;) {
    size_t comma = rest.find(',', start);
    fields.push_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// "Label：, N": one number after the label.
bool LabelledNumber(const std::string& line, const char* label, uint32_t& value) {
  // Removing the label leaves ", 12", which splits into "" and " 12". The first field must be
  // blank, so a line whose label merely begins with this one is refused.
  std::vector<std::string> fields;
  return Fields(line, label, fields) && fields.size() == 2 && Trim(fields[0]).empty() &&
         Number(fields[1], value);
}

bool ValidStart(const StartTime& s) {
  // Any year the four digits hold: a replay of a capture stamped 1970 starts
  // in 1970.
  return s.year >= 0 && s.year <= 9999 && s.month >= 1 && s.month <= 12 && s.day >= 1 &&
         s.day <= 31 && s.hour >= 0 && s.hour <= 23 && s.minute >= 0 && s.minute <= 59 &&
         s.second >= 0 && s.second <= 59;
}

// "測定開始時：, YYYY/MM/DD, hh:mm:ss"
bool Start(const std::string& line, StartTime& s) {
  const char* label = "測定開始時：, ";
  if (!StartsWith(line, label)) return false;
  char tail = 0;
  // The final %c catches anything after the seconds: a clean line converts 6 items, and one more
  // character, even a space, makes 7 and is refused.
  if (std::sscanf(line.c_str() + std::strlen(label), "%4d/%2d/%2d, %2d:%2d:%2d%c", &s.year,
                  &s.month, &s.day, &s.hour, &s.minute, &s.second, &tail) != 6)
    return false;
  return ValidStart(s);
}

// The header lines common to both measurement files, from line 3 on.
Failure ReadHead(const std::vector<std::string>& lines, ExportFile& file) {
  // lines[k] is line k + 1 of the file, and failures carry the file's number. The size test comes
  // first because it covers the indexes up to 4 used below.
  if (lines.size() < 5 || !lines[2].empty()) return {3, "expected an empty line"};
  if (!Start(lines[3], file.start)) return {4, "expected the start date and time"};
  if (!LabelledNumber(lines[4], "測定時間[s]：", file.seconds))
    return {5, "expected the measurement's length in seconds"};
  return {0, ""};
}

// Lines from `from` on must be empty (a file may end in a blank line).
Failure NothingAfter(const std::vector<std::string>& lines, size_t from) {
  // Sees only the lines ReadLines kept; text beyond those is caught in ReadExportFile through
  // first_text_after.
  for (size_t i = from; i < lines.size(); ++i) {
    if (!lines[i].empty()) return {int(i + 1), "unexpected text after the last record"};
  }
  return {0, ""};
}

Failure ReadMonitor(const std::vector<std::string>& lines, ExportFile& file) {
  file.kind = ExportKind::kMonitor;
  Failure head = ReadHead(lines, file);
  if (head.line != 0) return head;
  if (lines.size() < 7 || !lines[5].empty()) return {6, "expected an empty line"};
  if (lines[6] != "データ番号[s], フレーム数[/s], 使用率[%], エラー数[/s]")
    return {7, "expected the column headings"};
  // The records stop at 32767 though the heading's length may be greater: with 40000 in the
  // heading, 32767 lines are expected and file.seconds stays 40000.
  const uint32_t want = file.seconds < 32767 ? file.seconds : 32767;
  size_t i = 7;
  for (uint32_t n = 1; n <= want; ++n, ++i) {
    if (i >= lines.size() || lines[i].empty()) {
      return {int(i + 1), "the file ends after " + std::to_string(n - 1) + " of " +
                              std::to_string(want) + " seconds"};
    }
    std::vector<std::string> f;
    Fields(lines[i], "", f);
    uint32_t number = 0;
    MonitorSecond s{};
    if (f.size() != 4 || !Number(f[0], number) || !Number(f[1], s.frames) ||
        !Tenths(f[2], s.utilisation) || !Number(f[3], s.errors))
      return {int(i + 1), "expected: second, frames, utilisation, errors"};
    // Tested apart from the form of the line, so a missing or repeated second gets its own
    // message.
    if (number != n) return {int(i + 1), "expected second " + std::to_string(n)};
    file.samples.push_back(s);
  }
  return NothingAfter(lines, i);
}

// Drops blanks anywhere in the text, so padded parts are read too: "192.168.  1.  5" becomes
// 192.168.1.5. The address is stored only once all four parts have passed.
bool StationIp(const std::string& text, AnalysisStation& station) {
  std::string t;
  for (char c : text) {
    if (c != ' ') t += c;
  }
  if (t == "----") {
    station.has_ip = false;
    return true;
  }
  uint32_t parts[4];
  size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    size_t dot = t.find('.', start);
    // The first three parts must be followed by a dot and the fourth must not, so both "1.2.3" and
    // "1.2.3.4.5" are refused.
    if ((k < 3) != (dot != std::string::npos)) return false;
    if (!Number(t.substr(start, dot == std::string::npos ? dot : dot - start), parts[k]) ||
        parts[k] > 255)
      return false;
    start = dot + 1;
  }
  station.has_ip = true;
  for (int k = 0; k < 4; ++k) station.ip[k] = static_cast<uint8_t>(parts[k]);
  return true;
}

// Six groups of two hexadecimal digits separated by ':' or '-'.
bool StrictMac(const std::string& text, uint8_t mac[6]) {
  // Six pairs and five separators make 17 characters, and this test lets the indexes below go
  // unchecked. The two separators may be mixed. On failure `mac` may be partly filled, so callers
  // must discard it.
  if (text.size() != 17) return false;
  for (int k = 0; k < 6; ++k) {
    char digits[3] = {text[3 * k], text[3 * k + 1], 0};
    if (!std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isxdigit(static_cast<unsigned char>(digits[1])))
      return false;
    if (k < 5 && text[3 * k + 2] != ':' && text[3 * k + 2] != '-') return false;
    mac[k] = static_cast<uint8_t>(std::strtoul(digits, nullptr, 16));
  }
  return true;
}

Failure ReadAnalysis(const std::vector<std::string>& lines, ExportFile& file) {
  file.kind = ExportKind::kAnalysis;
  Failure head = ReadHead(lines, file);
  if (head.line != 0) return head;
  // The lines whose whole text is known, by their number in the file. Those with figures, such as
  // 7, 9 and 15, are left out and checked one by one below.
  struct Fixed {
    size_t line;
    const char* text;
  };
  static const Fixed kFixed[] = {
      {6, ""},
      {8, ""},
      {12, ""},
      {13, "プロトコル割合"},
      {14, "プロトコル,IP, ARP, IPX, AppleTalk, NetBEUI, IEEE802.3, Other"},
      {16, ""},
      {17, "フレームサイズ分類"},
      {18, "サイズ, ～64, ～128, ～256, ～512, ～1024, ～1514"},
      {20, ""},
      {21, "ノード統計情報"},
      {22, "No, MACアドレス, IPアドレス, 複数IP送信, 送信フレーム数"},
  };
  // Must run before the checks below: passing it proves that the file has at least 22 lines, and
  // they index up to lines[18] without a size test of their own.
  for (const Fixed& f : kFixed) {
    if (f.line > lines.size() || lines[f.line - 1] != f.text)
      return {int(f.line), f.text[0] == '\0' ? std::string("expected an empty line")
                                             : std::string("expected \"") + f.text + "\""};
  }
  if (!LabelledNumber(lines[6], "稼動ノード数：", file.stations))
    return {7, "expected the number of stations"};
  if (!LabelledNumber(lines[8], "合計フレーム数：", file.total_frames))
    return {9, "expected the total of frames"};
  if (!LabelledNumber(lines[9], "最大フレーム数：", file.peak_frames))
    return {10, "expected the peak of frames"};
  std::vector<std::string> f;
  if (!Fields(lines[10], "最大使用率[%]：", f) || f.size() != 2 || !Trim(f[0]).empty() ||
      !Tenths(f[1], file.peak_utilisation))
    return {11, "expected the peak utilisation"};
  // Eight fields: the blank one between the label and the first comma, then the seven counts,
  // hence f[k + 1]. The line of the size classes has the same label, so only its place and its
  // seven fields tell it apart.
  if (!Fields(lines[14], "フレーム数", f) || f.size() != 8 || !Trim(f[0]).empty())
    return {15, "expected the frames of the seven protocols"};
  for (int k = 0; k < 7; ++k) {
    if (!Number(f[k + 1], file.protocols[k]))
      return {15, "expected the frames of the seven protocols"};
  }
  if (!Fields(lines[18], "フレーム数", f) || f.size() != 7 || !Trim(f[0]).empty())
    return {19, "expected the frames of the six size classes"};
  for (int k = 0; k < 6; ++k) {
    if (!Number(f[k + 1], file.sizes[k]))
      return {19, "expected the frames of the six size classes"};
  }
  size_t i = 22;
  for (uint32_t n = 1; n <= file.stations; ++n, ++i) {
    if (i >= lines.size() || lines[i].empty()) {
      return {int(i + 1), "the file ends after " + std::to_string(n - 1) + " of " +
                              std::to_string(file.stations) + " stations"};
    }
    Fields(lines[i], "", f);
    AnalysisStation s{};
    // f[3] is read before the condition below has checked the number of fields, so the size is
    // tested here as well.
    const std::string multiple = f.size() == 5 ? Trim(f[3]) : "";
    // The order matters: the size test guards the indexes, and StationIp sets has_ip before the
    // mark for several addresses is tested, since that mark is accepted only for a station with an
    // address.
    if (f.size() != 5 || !Number(f[0], s.number) || s.number != n || !StrictMac(f[1], s.mac) ||
        !StationIp(f[2], s) || !(multiple.empty() || (multiple == "有り" && s.has_ip)) ||
        !Number(f[4], s.frames_sent))
      return {int(i + 1), "expected station " + std::to_string(n) +
                              ": number, MAC address, IP address or ----, several IP "
                              "addresses, frames sent"};
    s.multiple_ip = !multiple.empty();
    file.nodes.push_back(s);
  }
  return NothingAfter(lines, i);
}

// NODE.INI, read as the analyser reads it (comments from # or ;, tokens at
// blanks), but every line that holds anything must be a station line.
Failure ReadNodes(const std::string& path, ExportFile& file) {
  file.kind = ExportKind::kNodes;
  // Opened anew, because the lines from ReadLines are already converted and limited in number,
  // while ReadConfigLine reads from the stream. A node list may so be longer than kMostKeptLines.
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return {0, std::strerror(errno)};
  Failure failure{0, ""};
  for (int line_number = 1;; ++line_number) {
    char line[kConfigLineSize];
    const int ended = ReadConfigLine(in, line);
    char* tokens[kMaxConfigTokens];
    const int count = SplitConfigLine(line, tokens, kMaxConfigTokens);
    if (count > 0) {
      NodeLine node{};
      uint32_t first = 0, second = 0;
      // StrictMac demands the full form and supplies the bytes; ParseMacAddress serves only as a
      // second yes or no, and its two values aren't used.
      if (!StrictMac(tokens[0], node.mac) || ParseMacAddress(tokens[0], first, second) != 0) {
        failure = {line_number, "not a station line (MAC address, IP address or ----, name)"};
        break;
      }
      // A second token that ParseIpAddress refuses, "----" or other text, isn't a failure: the
      // station just has no address. A line with a MAC address alone is kept with an empty name.
      node.has_ip = count >= 2 && ParseIpAddress(tokens[1], node.ip) == 0;
      if (count >= 3) node.name = SjisToUtf8(tokens[2]);
      file.node_lines.push_back(node);
    }
    // Tested after the line has been used, so what was read together with the end of the file
    // still counts.
    if (ended) break;
  }
  std::fclose(in);
  return failure;
}
}  // namespace

int ReadExportFile(const std::string& path, ExportFile& file, int& line, std::string& reason) {
  // Clears what a reused `file` held before. After a failure it may contain the records read up to
  // the bad line, so use it only when 0 is returned.
  file = ExportFile{};
  file.path = path;
  std::vector<std::string> lines;
  size_t first_text_after = 0;
  bool blank = true;
  if (ReadLines(path, lines, first_text_after, blank, reason) != 0) {
    line = 0;
    return -1;
  }
  Failure failure{0, ""};
  if (blank) {
    // Not even a node list: every one the analyser writes has its heading.
    failure = {0, "empty: not a monitor data file, an analysis statistics file or a node list"};
  } else if (!lines.empty() && StartsWith(lines[0], kBanner)) {
    if (lines.size() > 1 && lines[1] == kMonitorTitle) {
      failure = ReadMonitor(lines, file);
    } else if (lines.size() > 1 && lines[1] == kAnalysisTitle) {
      failure = ReadAnalysis(lines, file);
    } else {
      failure = {2, "neither a monitor data file nor an analysis statistics file"};
    }
    // Looked at only when the reader found no fault, so that an earlier bad line is the one
    // reported.
    if (failure.line == 0 && failure.reason.empty() && first_text_after != 0)
      failure = {int(first_text_after), "unexpected text after the last record"};
  } else {
    // Whatever lacks the banner is tried as a node list, so a foreign file is reported at its
    // first line that isn't a station line.
    failure = ReadNodes(path, file);
  }
  if (failure.line == 0 && failure.reason.empty()) return 0;
  line = failure.line;
  reason = failure.reason;
  return -1;
}
