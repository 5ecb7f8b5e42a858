// The meter's counters over a run of measurements, and their text.
#include "platform/metrics/meter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/metrics/metrics_text.h"
#include "platform/net/link_speed.h"

namespace {

// Stand-ins for the receiver's counters.
struct Receiver {
  // Frames and classes are 32 bits wide and can wrap during a run, whereas bytes has 64.
  std::atomic<uint32_t> frames{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint32_t> protocol[kMeterProtocolCount] = {};
  std::atomic<uint32_t> size[kMeterSizeCount] = {};

  // A start other than zero checks that the meter counts from what the counters held at the start
  // of a measurement, not from zero.
  void Reset(uint32_t start = 0) {
    frames = start;
    bytes = start;
    for (auto& c : protocol) c = start;
    for (auto& c : size) c = start;
  }
  // The element and size class are the caller's choice and aren't worked out from the length: a
  // frame of 100 bytes goes into class 5 unless told otherwise. The product is widened before
  // multiplying, since n x length can pass 32 bits.
  void Count(uint32_t n, uint32_t length, int element = 2, int size_class = 5) {
    frames += n;
    bytes += uint64_t(n) * length;
    protocol[element] += n;
    size[size_class] += n;
  }
  // Hands over the counters' addresses, and the meter reads them while the measurement runs. So
  // the Receiver has to live until MeterMeasurementEnd, which each test calls before its Receiver
  // goes out of scope.
  void Start() { MeterAnalysisStart(&frames, &bytes, protocol, size); }
};

MeterReading Read() {
  MeterReading r;
  ReadMeter(r);
  return r;
}

TEST(Meter, AnalysisCountersAreLiveAndRunOverMeasurements) {
  // The meter's totals outlast a test, so each one has to start by clearing them or it would add
  // to the figures of the last.
  ResetMeter();
  Receiver rx;
  EXPECT_EQ(Read().mode, kMeterNoMode);
  EXPECT_FALSE(Read().running);

  rx.Reset();
  rx.Start();
  rx.Count(10, 100);
  MeterReading r = Read();  // between two seconds: what the receiver has counted
  EXPECT_TRUE(r.running);
  EXPECT_EQ(r.mode, kMeterAnalysis);
  EXPECT_EQ(r.frames, 10u);
  EXPECT_EQ(r.bytes, 1000u);
  EXPECT_EQ(r.seconds, 0u);
  MeterAnalysisSecond(10, 1000, 3);
  rx.Count(5, 60, 4, 0);
  MeterMeasurementEnd();
  r = Read();
  EXPECT_FALSE(r.running);
  // The 10 frames passed with the second aren't added to those read from the counters: the total
  // is 10 + 5, not 25.
  EXPECT_EQ(r.frames, 15u);
  EXPECT_EQ(r.protocol[2], 10u);
  EXPECT_EQ(r.protocol[4], 5u);
  EXPECT_EQ(r.size[0], 5u);
  EXPECT_EQ(r.seconds, 1u);
  EXPECT_EQ(r.stations, 3u);
  // The five frames after the step are in the totals but not in the last second's figure, which
  // only a step changes.
  EXPECT_EQ(r.second_frames, 10u);

  // Frames after the end don't count; the next measurement resets the
  // receiver's counters and adds to what the run holds.
  rx.Count(100, 100);
  EXPECT_EQ(Read().frames, 15u);
  // The counters go back to zero before Start, so the drop from 115 isn't taken as traffic: 15 + 7
  // = 22 frames. The seconds begin again with each measurement, while the frame totals run on.
  rx.Reset();
  rx.Start();
  rx.Count(7, 100);
  EXPECT_EQ(Read().frames, 22u);
  EXPECT_EQ(Read().seconds, 0u);
  MeterMeasurementEnd();
  EXPECT_EQ(Read().frames, 22u);
  EXPECT_EQ(Read().protocol[2], 17u);
}

TEST(Meter, A32BitCounterThatWrapsKeepsGrowing) {
  ResetMeter();
  Receiver rx;
  // 256 below the wrap, so the first 1000 frames take the 32-bit counters round to 744. The byte
  // counter starts at the same value but passes 2^32 without wrapping.
  rx.Reset(0xFFFFFF00u);  // the receiver's counters near their wrap
  rx.Start();
  uint64_t want = 0;
  for (int second = 0; second < 40; ++second) {
    rx.Count(1000, 1514);
    want += 1000ull * 1514;
    MeterAnalysisSecond(1000, 1000 * 1514, 1);
  }
  rx.Count(3, 1514);
  want += 3 * 1514;
  EXPECT_EQ(Read().bytes, want);  // past the 32-bit wrap, read between seconds
  MeterMeasurementEnd();
  EXPECT_EQ(Read().bytes, want);
  EXPECT_EQ(Read().frames, 40003u);
}

// 65,538 frames of 65,535 bytes: 2^32 + 65,534 bytes in one second, which a
// 32-bit count of the second would take as 65,534.
TEST(Meter, ASecondOfMoreThan4GiBCountsWhole) {
  ResetMeter();
  Receiver rx;
  rx.Reset();
  rx.Start();
  rx.Count(65538, 65535);
  const uint64_t want = 65538ull * 65535;
  EXPECT_EQ(Read().bytes, want);
  MeterAnalysisSecond(65538, want, 1);
  // The bytes were already visible before the step, so taking the second in must leave the total
  // as it was.
  EXPECT_EQ(Read().bytes, want);
  EXPECT_EQ(Read().second_bytes, want);
  rx.Count(1, 60);
  MeterMeasurementEnd();
  EXPECT_EQ(Read().bytes, want + 60);
}

TEST(Meter, MonitorSecondsAddTheDriversFigures) {
  ResetMeter();
  Receiver rx;
  rx.Reset();
  rx.Start();
  rx.Count(4, 64);
  MeterMeasurementEnd();

  MeterMonitorStart();
  EXPECT_EQ(Read().mode, kMeterMonitor);
  EXPECT_EQ(Read().seconds, 0u);
  rx.Count(50, 64);  // the receiver isn't counting in monitor mode
  MeterMonitorSecond(100, 64000, 2);
  // A second with no frames still counts as a second and can still bring errors: 2 + 1 = 3. It
  // also puts the last second's frames back to 0.
  MeterMonitorSecond(0, 0, 1);
  MeterReading r = Read();
  // 4 from the analysis and 100 from the driver; the 50 the receiver counted since are left out.
  EXPECT_EQ(r.frames, 104u);
  EXPECT_EQ(r.bytes, 4u * 64 + 64000);
  EXPECT_EQ(r.errors, 3u);
  EXPECT_EQ(r.seconds, 2u);
  EXPECT_EQ(r.second_frames, 0u);
  EXPECT_EQ(r.protocol[2], 4u);  // analysis classes stand as the last analysis left them
  MeterMeasurementEnd();
  EXPECT_FALSE(Read().running);
  // The mode outlasts the measurement, so only the running flag tells that it is over.
  EXPECT_EQ(Read().mode, kMeterMonitor);
}

// name{labels} -> value of every series in an exposition.
std::map<std::string, std::string> Series(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A label value may hold spaces but the figure after it can't, so the line is split at the
    // last one. A key seen twice keeps the later value.
    size_t space = line.rfind(' ');
    out[line.substr(0, space)] = line.substr(space + 1);
  }
  return out;
}

TEST(MetricsText, FiguresAndLabels) {
  MeterReading r{};
  r.frames = 5000000000ull;  // beyond 32 bits
  r.protocol[0] = 6;
  r.protocol[1] = 1;
  r.protocol[7] = 8;
  r.size[6] = 2;
  r.second_frames = 1000;
  r.second_bytes = 1000000;
  r.mode = kMeterAnalysis;
  r.running = true;
  std::map<std::string, std::string> s = Series(FormatMetrics(r, "live:eth0"));
  // Indexing a map with a missing key adds an empty entry, so a misspelt or absent series fails
  // here and also swells the count checked at the end.
  EXPECT_EQ(s["torma_frames_total{source=\"live:eth0\"}"], "5000000000");
  EXPECT_EQ(s["torma_protocol_frames_total{source=\"live:eth0\",protocol=\"IEEE802.3\"}"], "6");
  EXPECT_EQ(s["torma_protocol_frames_total{source=\"live:eth0\",protocol=\"Other\"}"], "8");
  // Element 1 has a series of its own and isn't among the protocol labels, hence the 7 and the 1
  // after it in the count below.
  EXPECT_EQ(s["torma_snap_frames_total{source=\"live:eth0\"}"], "1");
  EXPECT_EQ(s["torma_size_frames_total{source=\"live:eth0\",size=\"over\"}"], "2");
  EXPECT_EQ(s["torma_build_info{source=\"live:eth0\",version=\"0.54\"}"], "1");
  EXPECT_EQ(s["torma_measurement_running{source=\"live:eth0\",mode=\"analysis\"}"], "1");
  EXPECT_EQ(s["torma_measurement_running{source=\"live:eth0\",mode=\"monitor\"}"], "0");
  // (1000 frames x 12 + 1,000,000 bytes) x 8 bits of 10 Mbit/s, then of 1 Gbit/s.
  EXPECT_EQ(s["torma_utilisation_ratio{source=\"live:eth0\"}"], "0.8096");
  EXPECT_EQ(s["torma_link_bytes_per_second{source=\"live:eth0\"}"], "1250000");
  SetLinkBitsPerSecond(1'000'000'000);
  s = Series(FormatMetrics(r, "live:eth0"));
  // The link speed is shared by the whole process, so it is put back as soon as the text is made,
  // before any check. The utilisation at 1 Gbit/s is a hundredth of that at 10 Mbit/s.
  SetLinkBitsPerSecond(kDefaultLinkBits);
  EXPECT_EQ(s["torma_utilisation_ratio{source=\"live:eth0\"}"], "0.008096");
  EXPECT_EQ(s["torma_link_bytes_per_second{source=\"live:eth0\"}"], "125000000");
  EXPECT_EQ(s["torma_frames_per_second{source=\"live:eth0\"}"], "1000");
  EXPECT_EQ(s.size(), 1u + 4 + 7 + 1 + 7 + 4 + 2 + 1);  // every series, once
}

TEST(MetricsText, SourceLabels) {
  struct Case {
    const char* driver;
    const char* label;
  } cases[] = {
      {"demo", "demo"},
      {"live:eth0", "live:eth0"},
      {"file:/data/caps/monday.pcap", "file:monday.pcap"},
      {"file:monday.pcap", "file:monday.pcap"},
      {"none", "none"},
  };
  // A file's label drops its directories but keeps the "file:" prefix; the other drivers pass
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(MetricsSourceLabel(c.driver), c.label) << c.driver;
}

TEST(MetricsText, LabelValuesAreEscapedAndUtf8) {
  struct Case {
    const char* source;
    const char* written;
  } cases[] = {
      {"file:a\"b.pcap", "file:a\\\"b.pcap"},
      {"file:a\\b", "file:a\\\\b"},
      {"file:a\nb", "file:a\\nb"},
      {"file:\xE6\x9C\x88.pcap", "file:\xE6\x9C\x88.pcap"},          // UTF-8 as it is
      {"file:\x8C\x8E.pcap", "file:\xEF\xBF\xBD\xEF\xBF\xBD.pcap"},  // Shift-JIS bytes
      {"file:\xE6\x9C", "file:\xEF\xBF\xBD\xEF\xBF\xBD"},            // cut short
  };
  // Each byte that isn't part of valid UTF-8 becomes a U+FFFD of its own (EF BF BD), so a
  // three-byte character cut after two gives two of them, not one.
  for (const Case& c : cases) {
    std::string text = FormatMetrics(MeterReading{}, c.source);
    std::string want = std::string("torma_frames_total{source=\"") + c.written + "\"} 0\n";
    EXPECT_NE(text.find(want), std::string::npos) << c.source;
  }
}

// Compares field by field. A figure added to MeterReading has to be added here as well, or the
// quiet-seconds test won't notice a difference in it.
bool SameReading(const MeterReading& a, const MeterReading& b) {
  bool same = a.frames == b.frames && a.bytes == b.bytes && a.errors == b.errors &&
              a.lost == b.lost && a.second_frames == b.second_frames &&
              a.second_bytes == b.second_bytes && a.stations == b.stations &&
              a.seconds == b.seconds && a.mode == b.mode && a.running == b.running;
  for (int i = 0; i < kMeterProtocolCount; ++i) same = same && a.protocol[i] == b.protocol[i];
  for (int i = 0; i < kMeterSizeCount; ++i) same = same && a.size[i] == b.size[i];
  return same;
}

// A run of quiet seconds at once reads as many single steps of no traffic,
// in either mode, after a busy second and with frames the receiver counted
// since the last step (which the analysis steps take in as they come).
TEST(Meter, QuietSecondsAtOnceReadAsSingleSteps) {
  for (uint32_t count : {1u, 2u, 4096u}) {
    SCOPED_TRACE(count);
    MeterReading single[2];
    MeterReading at_once[2];
    for (int way = 0; way < 2; ++way) {
      // Both ways start from a cleared meter and go through the same traffic; only the quiet
      // seconds are stepped differently. Index 0 of each array is read during the analysis, index
      // 1 during the monitor measurement after it.
      ResetMeter();
      Receiver rx;
      rx.Reset(40);
      rx.Start();
      rx.Count(10, 100);
      MeterAnalysisSecond(10, 1000, 3);
      // These two frames are still unstepped when the quiet seconds begin, so both ways have to
      // take them into the totals.
      rx.Count(2, 64, 3, 0);
      if (way == 0) {
        for (uint32_t i = 0; i < count; ++i) MeterAnalysisSecond(0, 0, 4);
      } else {
        MeterAnalysisQuietSeconds(count, 4);
      }
      (way == 0 ? single : at_once)[0] = Read();
      MeterMeasurementEnd();
      MeterMonitorStart();
      // A busy second first, so that the quiet ones have last-second figures to clear.
      MeterMonitorSecond(70, 7000, 2);
      if (way == 0) {
        for (uint32_t i = 0; i < count; ++i) MeterMonitorSecond(0, 0, 0);
      } else {
        MeterMonitorQuietSeconds(count);
      }
      (way == 0 ? single : at_once)[1] = Read();
      MeterMeasurementEnd();
    }
    EXPECT_TRUE(SameReading(single[0], at_once[0]));
    EXPECT_TRUE(SameReading(single[1], at_once[1]));
    // The busy second and then the quiet ones: 4097 for a count of 4096.
    EXPECT_EQ(at_once[0].seconds, count + 1);
    EXPECT_EQ(at_once[1].frames, 12u + 70u);
  }
}

}  // namespace
