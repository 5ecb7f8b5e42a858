// The exposition text: one family per figure, its HELP and TYPE lines, then
// its series. Label values are escaped and kept to valid UTF-8, as the format
// asks, whatever bytes an interface or file name holds.
#include "platform/metrics/metrics_text.h"

#include <cinttypes>
#include <cstdio>

// The version in this string is that of the text format, while kVersion below is the program's
// own. The charset holds because EscapeLabel lets nothing but valid UTF-8 through from the
// source's name.
const char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

namespace {

// Goes out as a label value without passing through EscapeLabel, so it must hold no quote,
// backslash or line feed.
constexpr const char* kVersion = "0.54";

// The protocol counters in the receiver's order; element 1 is the SNAP count,
// which has a family of its own.
constexpr const char* kProtocolNames[kMeterProtocolCount] = {
    "IEEE802.3", nullptr, "IP", "ARP", "IPX", "AppleTalk", "NetBEUI", "Other"};
// FormatMetrics reads this element on its own and kProtocolOrder leaves it out: its name is a null
// pointer, which Series would append to the text as a string.
constexpr int kSnapElement = 1;
// The order the screen shows them in.
constexpr int kProtocolOrder[] = {2, 3, 4, 5, 6, 0, 7};
// Entry i names r.size[i], so a change of order here moves counts to the wrong label.
constexpr const char* kSizeNames[kMeterSizeCount] = {"64",   "128",  "256", "512",
                                                     "1024", "1514", "over"};

// Length of the valid UTF-8 sequence at `s`, or 0.
size_t Utf8Length(const unsigned char* s, size_t left) {
  unsigned char c = s[0];
  size_t n;
  uint32_t min;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    // min is the lowest code point that needs this many bytes. The last check uses it to refuse
    // overlong forms: C0 AF has the right shape but decodes to 2F, below 80.
    n = 2, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000;
  } else {
    return 0;
  }
  // Tested before the loop, so a sequence cut off by the end of the value is never read past it.
  if (n > left) return 0;
  // Keeps the lead byte's share of the code point: for n = 3 the mask is 0F, so E2 gives 2. Each
  // further byte adds six bits, and E2 82 AC ends as 20AC.
  uint32_t code = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (s[i] & 0x3F);
  }
  // Surrogates and code points past 10FFFF can be spelled with well-formed bytes, yet UTF-8 does
  // not allow them.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Steps by whole sequences, so a character of several bytes is copied unbroken. A bad byte costs
// one step and decoding resumes at the next one: a value ending in E2 82 gives two replacement
// characters.
std::string EscapeLabel(const std::string& value) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(value.data());
  size_t left = value.size();
  while (left > 0) {
    size_t n = Utf8Length(s, left);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
      n = 1;
    } else if (*s == '\\') {
      out += "\\\\";
    } else if (*s == '"') {
      out += "\\\"";
    } else if (*s == '\n') {
      out += "\\n";
    } else {
      out.append(reinterpret_cast<const char*>(s), n);
    }
    s += n;
    left -= n;
  }
  return out;
}

// Collects the text by appending, so the calls must come in the order of the output: Family first,
// then the series of that name. The source has to be set before the first series.
struct Exposition {
  std::string text;
  std::string source;  // the escaped label pair: source="..."

  void Family(const char* name, const char* type, const char* help) {
    text += "# HELP ";
    text += name;
    text += ' ';
    text += help;
    text += "\n# TYPE ";
    text += name;
    text += ' ';
    text += type;
    text += '\n';
  }

  // Copies label values as they are; escaping is the caller's part. With a null label the value is
  // not looked at and the braces hold the source alone.
  void Series(const char* name, const char* label, const char* label_value, const char* value) {
    text += name;
    text += '{';
    text += source;
    if (label != nullptr) {
      text += ',';
      text += label;
      text += "=\"";
      text += label_value;
      text += '"';
    }
    text += "} ";
    text += value;
    text += '\n';
  }

  void Count(const char* name, const char* label, const char* label_value, uint64_t value) {
    // The largest uint64_t has 20 digits, so the number and its closing zero fit.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    Series(name, label, label_value, digits);
  }

  void Ratio(const char* name, double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g", value);
    Series(name, nullptr, nullptr, digits);
  }
};

}  // namespace

std::string MetricsSourceLabel(const std::string& driver_source) {
  if (driver_source.rfind("file:", 0) == 0) {
    size_t slash = driver_source.find_last_of('/');
    // A path that ends in a slash has no file name to keep, so the source is then returned whole,
    // as is one without a slash.
    if (slash != std::string::npos && slash + 1 < driver_source.size()) {
      return "file:" + driver_source.substr(slash + 1);
    }
  }
  return driver_source;
}

std::string FormatMetrics(const MeterReading& r, const std::string& source) {
  Exposition e;
  // Escaped once here, since Series repeats this pair in each line without looking at it.
  e.source = "source=\"" + EscapeLabel(source) + "\"";
  e.text.reserve(4096);

  e.Family("torma_build_info", "gauge", "The program's version.");
  e.Series("torma_build_info", "version", kVersion, "1");

  e.Family("torma_frames_total", "counter",
           "Frames received during measurements, over the whole run.");
  e.Count("torma_frames_total", nullptr, nullptr, r.frames);
  e.Family("torma_bytes_total", "counter",
           "Bytes of the frames received during measurements, over the whole run.");
  e.Count("torma_bytes_total", nullptr, nullptr, r.bytes);
  e.Family("torma_receive_errors_total", "counter",
           "Frames the packet driver received with an error during measurements.");
  e.Count("torma_receive_errors_total", nullptr, nullptr, r.errors);
  e.Family("torma_frames_lost_total", "counter",
           "Frames the packet driver could not hand over during analysis measurements.");
  e.Count("torma_frames_lost_total", nullptr, nullptr, r.lost);

  e.Family("torma_protocol_frames_total", "counter",
           "Frames of analysis measurements by protocol class.");
  // One index picks both the name and the counter, so the display order can't part a count from
  // its label.
  for (int element : kProtocolOrder) {
    e.Count("torma_protocol_frames_total", "protocol", kProtocolNames[element],
            r.protocol[element]);
  }
  e.Family("torma_snap_frames_total", "counter",
           "Frames of analysis measurements with an LLC/SNAP header, also counted in their "
           "protocol class.");
  e.Count("torma_snap_frames_total", nullptr, nullptr, r.protocol[kSnapElement]);
  e.Family("torma_size_frames_total", "counter",
           "Frames of analysis measurements by length: up to the size given, or over 1514 bytes.");
  for (int i = 0; i < kMeterSizeCount; ++i) {
    e.Count("torma_size_frames_total", "size", kSizeNames[i], r.size[i]);
  }

  // Bits on the wire, with 12 bytes of preamble and check sequence for each
  // frame, as the screens reckon the load.
  double bits = (static_cast<double>(r.second_frames) * 12.0 + r.second_bytes) * 8.0;
  e.Family("torma_utilisation_ratio", "gauge", "Share of the link used in the last second.");
  // With 1,000 frames of 64,000 bytes in all, bits is (12,000 + 64,000) * 8 = 608,000, which is
  // 0.0608 of a 10 Mbit/s link. The ratio is not capped at 1.
  e.Ratio("torma_utilisation_ratio", bits / MeterLinkBitsPerSecond());
  // In bytes, the base unit the exposition format asks for: 1,250,000 for a
  // 10 Mbit/s segment.
  e.Family("torma_link_bytes_per_second", "gauge",
           "Speed of the link the utilisation is taken against, in bytes per second.");
  e.Count("torma_link_bytes_per_second", nullptr, nullptr,
          static_cast<uint64_t>(MeterLinkBitsPerSecond()) / 8);
  e.Family("torma_frames_per_second", "gauge", "Frames of the last second.");
  e.Count("torma_frames_per_second", nullptr, nullptr, r.second_frames);
  e.Family("torma_stations", "gauge", "Stations in the node table at the last analysis second.");
  e.Count("torma_stations", nullptr, nullptr, r.stations);
  e.Family("torma_measurement_running", "gauge", "1 while a measurement of the mode runs.");
  // Both modes are written in each exposition, with 0 for the one not running, so neither series
  // disappears between measurements. At most one can be 1, as the reading holds a single mode.
  e.Count("torma_measurement_running", "mode", "monitor",
          r.running && r.mode == kMeterMonitor ? 1 : 0);
  e.Count("torma_measurement_running", "mode", "analysis",
          r.running && r.mode == kMeterAnalysis ? 1 : 0);
  e.Family("torma_measurement_seconds", "gauge",
           "Seconds stepped in the current measurement, or the last one.");
  e.Count("torma_measurement_seconds", nullptr, nullptr, r.seconds);
  return e.text;
}
