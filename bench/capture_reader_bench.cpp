// The capture reader on a classic pcap file in the page cache, against
// libpcap's own read loop over the same file: every record read and its bytes
// copied out as the driver copies them into a receiver's buffer. One
// iteration reads the whole file; items are records.
//   - 60-byte frames (a dense wire), 500,000 of them: 38 MB, more than the
//     processor's caches hold;
//   - frames of 60 to 1514 bytes, 100,000 of them: 50 MB.
// The block reader is read one record at a time and in runs of up to 64, as
// the file sources read it.
#include <benchmark/benchmark.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/capture_reader.h"

namespace {

uint8_t copy_buffer[65536];

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A little-endian microsecond capture of `count` frames, their lengths taken
// in turn from `lengths`, one every 15 microseconds.
std::vector<uint8_t> MakeCapture(size_t count, const std::vector<uint32_t>& lengths) {
  std::vector<uint8_t> out;
  Put32(out, 0xA1B2C3D4);
  Put32(out, 2 | 4u << 16);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 65535);
  Put32(out, 1);
  uint64_t micros = 1717200000ull * 1000000;
  for (size_t i = 0; i < count; ++i, micros += 15) {
    uint32_t length = lengths[i % lengths.size()];
    Put32(out, static_cast<uint32_t>(micros / 1000000));
    Put32(out, static_cast<uint32_t>(micros % 1000000));
    Put32(out, length);
    Put32(out, length);
    for (uint32_t b = 0; b < length; ++b) out.push_back(static_cast<uint8_t>(i * 7 + b));
  }
  return out;
}

// The benchmark's scratch folder and its two captures, removed at the end.
struct Captures {
  std::string folder;
  std::string small;
  std::string mixed;
  Captures() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/capture_bench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return;
    folder = name.data();
    small = Write("small.pcap", MakeCapture(500000, {60}));
    mixed =
        Write("mixed.pcap",
              MakeCapture(100000, {60, 64, 90, 128, 200, 256, 400, 512, 800, 1024, 1200, 1514}));
  }
  ~Captures() {
    if (!small.empty()) std::remove(small.c_str());
    if (!mixed.empty()) std::remove(mixed.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }
  std::string Write(const char* file, const std::vector<uint8_t>& bytes) {
    std::string path = folder + "/" + file;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return "";
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !whole) {
      std::remove(path.c_str());
      return "";
    }
    return path;
  }
};

const Captures& TheCaptures() {
  static Captures captures;
  return captures;
}

const std::string& PathOf(bool mixed) { return mixed ? TheCaptures().mixed : TheCaptures().small; }

inline void CopyOut(const uint8_t* bytes, uint32_t caplen, uint64_t& check) {
  std::memcpy(copy_buffer, bytes, caplen < sizeof copy_buffer ? caplen : sizeof copy_buffer);
  check += copy_buffer[0];
}

void ReadWithBlockReader(benchmark::State& state, bool mixed, int run) {
  const std::string& path = PathOf(mixed);
  if (path.empty()) return state.SkipWithError("no scratch capture");
  uint64_t frames = 0;
  uint64_t check = 0;
  for (auto _ : state) {
    std::string error;
    if (OpenCaptureReader(path, error) != 0) return state.SkipWithError(error.c_str());
    int got;
    CaptureRecord record;
    CaptureRun rest;
    const uint8_t* after;
    while ((got = run > 1 ? ReadCaptureRun(record, rest, run, error)
                          : ReadCaptureRecord(record, error)) > 0) {
      CopyOut(record.bytes, record.caplen, check);
      ++frames;
      while (run > 1 && PeekRunRecord(rest, record, after)) {
        TakeRunRecord(rest, after);
        CopyOut(record.bytes, record.caplen, check);
        ++frames;
      }
    }
    CloseCaptureReader();
    if (got < 0) return state.SkipWithError(error.c_str());
  }
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void ReadWithLibpcap(benchmark::State& state, bool mixed) {
  const std::string& path = PathOf(mixed);
  if (path.empty()) return state.SkipWithError("no scratch capture");
  uint64_t frames = 0;
  uint64_t check = 0;
  for (auto _ : state) {
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* pcap =
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, errbuf);
    if (pcap == nullptr) return state.SkipWithError(errbuf);
    pcap_pkthdr* header;
    const u_char* data;
    while (pcap_next_ex(pcap, &header, &data) == 1) {
      CopyOut(data, header->caplen, check);
      ++frames;
    }
    pcap_close(pcap);
  }
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void BM_Small60Libpcap(benchmark::State& state) { ReadWithLibpcap(state, false); }
void BM_Small60BlockReaderOneByOne(benchmark::State& state) {
  ReadWithBlockReader(state, false, 1);
}
void BM_Small60BlockReaderRuns(benchmark::State& state) { ReadWithBlockReader(state, false, 64); }
void BM_MixedLibpcap(benchmark::State& state) { ReadWithLibpcap(state, true); }
void BM_MixedBlockReaderOneByOne(benchmark::State& state) { ReadWithBlockReader(state, true, 1); }
void BM_MixedBlockReaderRuns(benchmark::State& state) { ReadWithBlockReader(state, true, 64); }

BENCHMARK(BM_Small60Libpcap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Small60BlockReaderOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Small60BlockReaderRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLibpcap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedBlockReaderOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedBlockReaderRuns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
