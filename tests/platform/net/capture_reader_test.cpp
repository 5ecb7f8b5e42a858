// The capture reader against libpcap itself: classic pcap files of every
// byte order, resolution and version, odd lengths and damage give the same
// records, bytes and ending through the block reader as through libpcap.
#include "platform/net/capture_reader.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct RecordSpec {
  uint32_t seconds;
  uint32_t fraction;
  uint32_t caplen;  // as the record header says
  uint32_t len;
  uint32_t written;  // bytes of data actually in the file
};

struct FileSpec {
  const char* name;
  bool big_endian = false;
  bool nano = false;
  uint16_t major = 2;
  uint16_t minor = 4;
  uint32_t snaplen = 65535;
  std::vector<RecordSpec> records;
  size_t cut = 0;  // bytes taken off the end
};

void Put32(std::vector<uint8_t>& out, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v, bool big) {
  out.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
  out.push_back(static_cast<uint8_t>(big ? v : v >> 8));
}

std::string Write(const FileSpec& spec) {
  std::vector<uint8_t> out;
  bool big = spec.big_endian;
  Put32(out, spec.nano ? 0xA1B23C4D : 0xA1B2C3D4, big);
  Put16(out, spec.major, big);
  Put16(out, spec.minor, big);
  Put32(out, 0, big);
  Put32(out, 0, big);
  Put32(out, spec.snaplen, big);
  Put32(out, 1, big);
  uint32_t n = 0;
  for (const RecordSpec& r : spec.records) {
    Put32(out, r.seconds, big);
    Put32(out, r.fraction, big);
    Put32(out, r.caplen, big);
    Put32(out, r.len, big);
    for (uint32_t i = 0; i < r.written; ++i) out.push_back(static_cast<uint8_t>(i * 31 + n));
    ++n;
  }
  out.resize(out.size() - spec.cut);
  std::string path = ::testing::TempDir() + "torma_capture_reader_" + spec.name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return path;
}

struct Got {
  uint32_t caplen, len;
  int64_t stamp_ns;
  std::vector<uint8_t> bytes;
  bool operator==(const Got&) const = default;
};

// Every record, and how the reading ended (0 end of file, -1 damage): one
// record a read, or (`run` > 0) runs of up to `run` records. After each read
// the records read so far and the offset: the reader's, or past the run, both
// as the run is read (CaptureRunOffset) and once its records are taken.
struct RunOffset {
  size_t records;
  uint64_t as_read, as_taken;
};
int ReadOurs(const std::string& path, std::vector<Got>& got, int run = 0,
             std::vector<RunOffset>* offsets = nullptr) {
  std::string error;
  EXPECT_EQ(0, OpenCaptureReader(path, error)) << error;
  auto keep = [&got](const CaptureRecord& r) {
    got.push_back(Got{r.caplen, r.len, r.seconds * 1000000000 + r.subsecond_ns,
                      std::vector<uint8_t>(r.bytes, r.bytes + r.caplen)});
  };
  int result;
  CaptureRun rest;
  for (;;) {
    CaptureRecord record;
    result = run > 0 ? ReadCaptureRun(record, rest, run, error) : ReadCaptureRecord(record, error);
    if (result <= 0) break;
    uint64_t as_read = run > 0 ? CaptureRunOffset(rest) : CaptureReaderOffset();
    keep(record);
    int taken = 1;
    const uint8_t* after;
    while (run > 0 && PeekRunRecord(rest, record, after)) {
      TakeRunRecord(rest, after);
      keep(record);
      ++taken;
    }
    EXPECT_LE(taken, std::max(run, 1));
    uint64_t as_taken = run > 0 ? CaptureRunOffset(rest) : CaptureReaderOffset();
    if (offsets != nullptr) offsets->push_back(RunOffset{got.size(), as_read, as_taken});
  }
  EXPECT_EQ(result < 0, !error.empty()) << error;
  CloseCaptureReader();
  return result;
}

int ReadLibpcap(const std::string& path, std::vector<Got>& got) {
  char errbuf[PCAP_ERRBUF_SIZE];
  pcap_t* p =
      pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, errbuf);
  EXPECT_NE(nullptr, p) << errbuf;
  if (p == nullptr) return -2;
  pcap_pkthdr* h;
  const u_char* data;
  int result;
  while ((result = pcap_next_ex(p, &h, &data)) == 1) {
    int64_t seconds = h->ts.tv_sec < 0 ? h->ts.tv_sec + (int64_t{1} << 32) : h->ts.tv_sec;
    got.push_back(Got{h->caplen, h->len, seconds * 1000000000 + h->ts.tv_usec,
                      std::vector<uint8_t>(data, data + h->caplen)});
  }
  pcap_close(p);
  return result == PCAP_ERROR_BREAK ? 0 : -1;
}

std::vector<RecordSpec> Plain(uint32_t count, uint32_t size_step, uint32_t fraction_step) {
  std::vector<RecordSpec> records;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 1 + (i * size_step) % 1514;
    records.push_back({1700000000 + i / 3, (i % 3) * fraction_step, size, size + i % 2, size});
  }
  return records;
}

TEST(CaptureReader, ClassicPcapReadsAsLibpcapReadsIt) {
  std::vector<FileSpec> specs;
  for (bool big : {false, true}) {
    for (bool nano : {false, true}) {
      FileSpec s;
      s.name = big ? (nano ? "be-ns.pcap" : "be-us.pcap") : (nano ? "le-ns.pcap" : "le-us.pcap");
      s.big_endian = big;
      s.nano = nano;
      s.records = Plain(40, 97, nano ? 333333333 : 333333);
      s.records.push_back({0x80000000u, 999999, 0, 60, 0});  // past 2038, nothing kept
      s.records.push_back({0xFFFFFFFFu, nano ? 999999999u : 999999u, 60, 60, 60});
      specs.push_back(s);
    }
  }
  {
    // More than one block, records across the blocks' edges.
    FileSpec s;
    s.name = "blocks.pcap";
    s.snaplen = 262144;
    s.records = Plain(6000, 1009, 1000);
    for (uint32_t size : {65535u, 262144u, 100000u}) s.records.push_back({1, 2, size, size, size});
    specs.push_back(s);
  }
  {
    // Lengths the other way round before version 2.3; in 2.3 only where the
    // kept one is the larger.
    FileSpec s;
    s.name = "v22.pcap";
    s.minor = 2;
    s.records = {{5, 0, 80, 60, 60}, {5, 1, 200, 100, 100}};
    specs.push_back(s);
    s.name = "v23.pcap";
    s.minor = 3;
    s.records = {{5, 0, 80, 60, 60}, {5, 1, 100, 200, 100}};
    specs.push_back(s);
  }
  {
    // Records longer than the snapshot length: the rest is skipped.
    FileSpec s;
    s.name = "snaplen.pcap";
    s.snaplen = 100;
    s.records = {{5, 0, 150, 1514, 150}, {5, 1, 100, 100, 100}, {5, 2, 40, 40, 40}};
    specs.push_back(s);
    s.name = "snaplen-later.pcap";  // the long one within a run
    s.records = {{5, 0, 40, 40, 40}, {5, 1, 150, 1514, 150}, {5, 2, 101, 101, 101}};
    specs.push_back(s);
  }
  {
    // Damage: an absurd length in the middle, a header or data cut short.
    FileSpec s;
    s.name = "huge.pcap";
    s.records = Plain(5, 7, 1);
    s.records.push_back({5, 0, 300000, 300000, 10});
    s.records.push_back({5, 0, 60, 60, 60});
    specs.push_back(s);
    s.name = "cut-header.pcap";
    s.records = Plain(5, 7, 1);
    s.records.push_back({6, 0, 60, 60, 0});
    s.cut = 8;
    specs.push_back(s);
    s.name = "cut-data.pcap";
    s.records = Plain(5, 7, 1);
    s.records.push_back({6, 0, 60, 60, 60});
    s.cut = 10;
    specs.push_back(s);
    s.name = "cut-after-header.pcap";
    s.records = Plain(5, 7, 1);
    s.records.push_back({6, 0, 60, 60, 0});
    s.cut = 0;
    specs.push_back(s);
    s.name = "header-only.pcap";
    s.records = {};
    specs.push_back(s);
  }
  for (const FileSpec& spec : specs) {
    SCOPED_TRACE(spec.name);
    std::string path = Write(spec);
    std::vector<Got> ours;
    std::vector<Got> theirs;
    int our_end = ReadOurs(path, ours);
    int their_end = ReadLibpcap(path, theirs);
    EXPECT_EQ(their_end, our_end);
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_TRUE(theirs[i] == ours[i]) << "record " << i;
    // Taken in runs: the same records, the same end, and after each run the
    // offset past its last record, as one at a time leaves it.
    std::vector<RunOffset> single_offsets;
    std::vector<Got> again;
    ReadOurs(path, again, 0, &single_offsets);
    for (int run : {1, 2, 7, 64}) {
      SCOPED_TRACE(run);
      std::vector<Got> in_runs;
      std::vector<RunOffset> run_offsets;
      EXPECT_EQ(our_end, ReadOurs(path, in_runs, run, &run_offsets));
      EXPECT_TRUE(in_runs == ours);
      for (const RunOffset& o : run_offsets) {
        uint64_t past = single_offsets[o.records - 1].as_read;
        ASSERT_EQ(past, o.as_read) << "run up to record " << o.records;
        ASSERT_EQ(past, o.as_taken) << "run up to record " << o.records;
      }
    }
    std::remove(path.c_str());
  }
}

TEST(CaptureReader, RefusesWhatIsNotAnEthernetCapture) {
  FileSpec s;
  s.name = "other-link.pcap";
  std::string path = Write(s);
  {
    // Link type 101 (raw IP) in place of Ethernet.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    const char raw[4] = {101, 0, 0, 0};
    f.write(raw, 4);
  }
  std::string error;
  EXPECT_EQ(-1, OpenCaptureReader(path, error));
  EXPECT_NE(std::string::npos, error.find("not Ethernet")) << error;
  error.clear();
  EXPECT_EQ(-1, OpenCaptureReader(path + ".missing", error));
  EXPECT_FALSE(error.empty());
  std::remove(path.c_str());
}

TEST(CaptureReader, OffsetFollowsTheRecords) {
  FileSpec s;
  s.name = "offset.pcap";
  s.records = {{1, 0, 60, 60, 60}, {1, 1, 100, 100, 100}};
  std::string path = Write(s);
  std::string error;
  ASSERT_EQ(0, OpenCaptureReader(path, error));
  EXPECT_EQ(24u + 16 + 60 + 16 + 100, CaptureReaderSize());
  EXPECT_EQ(24u, CaptureReaderOffset());
  CaptureRecord r;
  ASSERT_EQ(1, ReadCaptureRecord(r, error));
  EXPECT_EQ(24u + 16 + 60, CaptureReaderOffset());
  ASSERT_EQ(1, ReadCaptureRecord(r, error));
  ASSERT_EQ(0, ReadCaptureRecord(r, error));
  EXPECT_EQ(CaptureReaderSize(), CaptureReaderOffset());
  CloseCaptureReader();
  std::remove(path.c_str());
}

}  // namespace
