// The capture buffer written as a classic pcap file.
#include "files/capture_file.h"

#include <cstdint>
#include <cstring>
#include <ctime>

#include "accounting/capture_buffer.h"
#include "analysis/analysis_result.h"
#include "files/text_file.h"

namespace {
// Writes the held frames as a pcap file: one 24-byte file header, then a 16-byte record header and
// the held bytes for each frame. Times are the measurement's start plus a running sum of frame
// intervals.
constexpr uint32_t kLinkEthernet = 1;
constexpr uint64_t kCaptureTicksPerSecond = 1024;  // the analysis measurement's time base

// Lowest byte first whatever the host's order, so 0xA1B2C3D4 is stored as D4 C3 B2 A1.
void PutLittle32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The measurement's start as seconds since the epoch, read as local time, and
// its hundredths in microseconds.
void StartStamp(int64_t& seconds, uint32_t& micros) {
  const AnalysisResult& r = GetAnalysisResult();
  std::tm tm{};
  tm.tm_year = r.start_year - 1900;
  tm.tm_mon = r.start_month - 1;
  tm.tm_mday = r.start_day;
  tm.tm_hour = r.start_hour;
  tm.tm_min = r.start_minute;
  tm.tm_sec = r.start_second;
  // Lets mktime decide whether daylight saving time applied at that date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // A start that mktime can't convert counts as 0, so the stamps then run from the epoch.
  seconds = t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
  micros = r.start_hundredths % 100u * 10000u;
}
}  // namespace

int WriteCaptureFile(const char* name) {
  TextFile out;
  if (CreateTextFile(out, name) != 0) return -1;
  uint8_t header[24];
  PutLittle32(header, 0xA1B2C3D4u);
  header[4] = 2, header[5] = 0, header[6] = 4, header[7] = 0;  // version 2.4
  PutLittle32(header + 8, 0);                                  // time zone
  PutLittle32(header + 12, 0);                                 // accuracy
  PutLittle32(header + 16, kCaptureBytes);
  PutLittle32(header + 20, kLinkEthernet);
  WriteData(out, header, sizeof header);

  int64_t start = 0;
  uint32_t start_micros = 0;
  StartStamp(start, start_micros);
  const uint16_t count = CapturedCount();
  // The sum doesn't start at zero, so the held frames keep their distance from the start after
  // older ones were overwritten.
  uint64_t ticks = OverwrittenCaptureTicks();
  for (uint16_t n = 0; n < count && !out.failed; ++n) {
    const uint8_t* frame = CapturedFrame(n);
    if (frame == nullptr) break;
    const uint32_t length = CapturedLength(n);
    const uint32_t held = length < uint32_t(kCaptureBytes) ? length : uint32_t(kCaptureBytes);
    ticks += CapturedInterval(n);
    // Converted from the whole sum each time, so rounding doesn't build up: 1536 ticks are 1500000
    // microseconds. The start's fraction may carry into the seconds below.
    const uint64_t micros = start_micros + ticks * 1000000u / kCaptureTicksPerSecond;
    uint8_t record[16];
    PutLittle32(record, static_cast<uint32_t>(start + int64_t(micros / 1000000u)));
    PutLittle32(record + 4, static_cast<uint32_t>(micros % 1000000u));
    PutLittle32(record + 8, held);
    PutLittle32(record + 12, length);
    WriteData(out, record, sizeof record);
    WriteData(out, frame, held);
  }
  return CloseTextFile(out) == 0 ? 0 : -1;
}
