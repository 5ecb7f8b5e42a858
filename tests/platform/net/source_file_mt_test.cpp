// The file source: captures replayed frame by frame, bad files refused,
// play only in receive mode 6, pacing, and lockstep seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/host_driver.h"
#include "platform/net/quiet_stretch.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"
#include "platform/pc/regs.h"
#include "tests/support/driver_client.h"

namespace {

constexpr uint8_t kVector = 0x60;

std::string CapturePath(const char* name) {
  if (const char* dir = std::getenv("TORMA_CAPTURES")) return std::string(dir) + "/" + name;
  const char* source = std::getenv("TORMA_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/tests/captures/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "torma_source_file_" + name;
}

// A record as the pcap file itself says, read here without libpcap.
struct Record {
  int64_t stamp_us;
  uint32_t caplen;
  uint32_t len;
  std::vector<uint8_t> data;
};

uint32_t Read32(const uint8_t* p, bool swapped) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swapped ? __builtin_bswap32(v) : v;
}

std::vector<Record> ReadPcap(const std::vector<uint8_t>& b) {
  std::vector<Record> records;
  if (b.size() < 24) return records;
  uint32_t magic;
  std::memcpy(&magic, b.data(), 4);
  bool swapped = magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1;
  bool nano = magic == 0xA1B23C4D || magic == 0x4D3CB2A1;
  size_t at = 24;
  while (at + 16 <= b.size()) {
    Record r;
    uint32_t sec = Read32(&b[at], swapped);
    uint32_t frac = Read32(&b[at + 4], swapped);
    r.stamp_us = static_cast<int64_t>(sec) * 1000000 + (nano ? frac / 1000 : frac);
    r.caplen = Read32(&b[at + 8], swapped);
    r.len = Read32(&b[at + 12], swapped);
    at += 16;
    if (at + r.caplen > b.size()) break;
    r.data.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + r.caplen));
    at += r.caplen;
    records.push_back(std::move(r));
  }
  return records;
}

// Little-endian pcap writer for made-up captures.
// A classic pcap file of our byte order in the other one.
std::vector<uint8_t> InOtherByteOrder(std::vector<uint8_t> bytes) {
  auto swap = [&bytes](size_t at, size_t size) { std::reverse(&bytes[at], &bytes[at] + size); };
  swap(0, 4);
  swap(4, 2);
  swap(6, 2);
  for (size_t at = 8; at < 24; at += 4) swap(at, 4);
  for (size_t at = 24; at + 16 <= bytes.size();) {
    uint32_t caplen;
    std::memcpy(&caplen, &bytes[at + 8], 4);
    for (size_t k = 0; k < 16; k += 4) swap(at + k, 4);
    at += 16 + caplen;
  }
  return bytes;
}

struct PcapWriter {
  std::vector<uint8_t> bytes;
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  explicit PcapWriter(uint32_t link = 1) {
    Put32(0xA1B2C3D4);
    Put16(2);
    Put16(4);
    Put32(0);
    Put32(0);
    Put32(65535);
    Put32(link);
  }
  // A 60-byte frame whose byte 0x20 holds `tag`.
  void Frame(int64_t stamp_us, uint8_t tag, uint32_t length = 60) {
    Put32(static_cast<uint32_t>(stamp_us / 1000000));
    Put32(static_cast<uint32_t>(stamp_us % 1000000));
    Put32(length);
    Put32(length);
    for (uint32_t i = 0; i < length; ++i) bytes.push_back(i == 0x20 ? tag : 0x11);
  }
};

// The receiver: keeps every frame in order, with the periodic interrupts
// delivered and the DOS clock as it came.
struct Seen {
  std::atomic<uint32_t> frames{0};
  std::atomic<uint32_t> overruns{0};
  std::atomic<uint32_t> stop_after{0};  // sets mode 0 from the receiver after this many
  uint16_t handle = 0;
  uint16_t pending = 0;
  std::vector<std::vector<uint8_t>> kept;
  std::vector<uint32_t> ticks_before;
  std::vector<int64_t> clock_at;
  std::vector<uint32_t> seconds_before;  // of seconds_worked below
  uint8_t buffer[65536 + 16];
};
Seen* seen = nullptr;
std::atomic<uint32_t> ticks{0};           // of TickHandler below
std::atomic<uint32_t> seconds_worked{0};  // by a test's measurement loop

void SetModeFromHere(uint16_t mode) {
  Regs r = ZeroRegs();
  r.ah = 20;
  r.bx = seen->handle;
  r.cx = mode;
  CallInterrupt(kVector, r);
}

void Receiver(Regs& regs) {
  if (regs.ax == 0) {
    seen->pending = regs.cx;
    std::memset(seen->buffer + regs.cx, 0x5A, 16);
    regs.es_di = seen->buffer;
    return;
  }
  for (int i = 0; i < 16; ++i) {
    if (seen->buffer[regs.cx + i] != 0x5A) seen->overruns.fetch_add(1);
  }
  seen->kept.emplace_back(seen->buffer, seen->buffer + regs.cx);
  seen->ticks_before.push_back(ticks.load());
  seen->clock_at.push_back(WallClockMicroseconds());
  seen->seconds_before.push_back(seconds_worked.load());
  uint32_t n = seen->frames.fetch_add(1) + 1;
  // The receiver may call the driver: at interrupt level nothing waits.
  if (n == seen->stop_after.load()) SetModeFromHere(0);
}

class FileSource : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = new Seen();
    options_ = CurrentSourceOptions();
    SetOptions("1000000");
  }
  void TearDown() override {
    RemoveHostDriver();
    SetSourceOptions(options_);
    delete seen;
    seen = nullptr;
  }
  void SetOptions(const char* speed) {
    SourceOptions o = options_;
    o.lockstep = std::string(speed) == "lockstep";
    o.speed_factor = o.lockstep ? 1.0 : std::atof(speed);
    SetSourceOptions(o);
  }
  void Start(const std::string& path) {
    std::string error;
    ASSERT_EQ(kDriverResident, InstallHostDriver("file:" + path, kVector, error)) << error;
    ASSERT_TRUE(RegisterReceiver(kVector, Receiver, seen->handle));
  }
  void SetMode(uint16_t mode) { ASSERT_TRUE(SetDriverMode(kVector, seen->handle, mode)); }
  HostDriverStatistics Statistics() {
    HostDriverStatistics s;
    ReadDriverStatistics(kVector, seen->handle, s);
    return s;
  }
  // Waits for the file to play out (or for `frames` frames). A lockstep
  // replay is played from the keyboard poll: the wait polls.
  void WaitPlayed(uint32_t frames = 0xFFFFFFFF) {
    for (int i = 0; i < 2000; ++i) {
      if (seen->frames.load() >= frames) return;
      if (frames == 0xFFFFFFFF && SourcePlayedOut()) break;
      if (VirtualClockDriveInUse()) {
        KeyWaiting();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the last frame's calls
  }
  SourceOptions options_;
};

// Every sample capture, frame by frame: the wire length capped at 65535, the
// bytes kept, zeros for what the capture left out, nothing past the length.
TEST_F(FileSource, EveryCaptureFrameByFrame) {
  const char* files[] = {"ipx.pcap",
                         "llc.pcap",
                         "802.1D_spanning_tree.pcap",
                         "LLDP_and_CDP.pcap",
                         "snap-arp.pcap",
                         "snap-tcp.pcap",
                         "wikipedia.pcap",
                         "mpls-in-vlan.pcap",
                         "ipv6_jumbogram_1.pcap",
                         "aarp-heapoverflow-1.pcap"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    std::vector<Record> records = ReadPcap(ReadBytes(CapturePath(name)));
    ASSERT_FALSE(records.empty()) << "no frames read from " << CapturePath(name)
                                  << " (ctest sets TORMA_CAPTURES)";
    delete seen;
    seen = new Seen();
    Start(CapturePath(name));
    SetMode(6);
    WaitPlayed();
    ASSERT_TRUE(SourcePlayedOut());
    ASSERT_EQ(records.size(), seen->frames.load());
    uint32_t bytes = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      uint32_t length = std::min<uint32_t>(r.len, 65535);
      bytes += length;
      const std::vector<uint8_t>& got = seen->kept[i];
      ASSERT_EQ(length, got.size()) << "frame " << i;
      uint32_t held = std::min(r.caplen, length);
      EXPECT_EQ(0, std::memcmp(got.data(), r.data.data(), held)) << "frame " << i;
      for (uint32_t k = held; k < length; ++k) ASSERT_EQ(0, got[k]) << "frame " << i;
    }
    EXPECT_EQ(0u, seen->overruns.load());
    HostDriverStatistics s = Statistics();
    EXPECT_EQ(records.size(), s.packets_in);
    EXPECT_EQ(bytes, s.bytes_in);
    EXPECT_EQ(0u, s.errors_in);
    RemoveHostDriver();
  }
}

TEST_F(FileSource, BadFilesAreRefusedWithOneLine) {
  std::vector<uint8_t> ipx = ReadBytes(CapturePath("ipx.pcap"));
  ASSERT_GT(ipx.size(), 100u) << "nothing read from " << CapturePath("ipx.pcap")
                              << " (ctest sets TORMA_CAPTURES)";
  PcapWriter raw_ip(101);
  raw_ip.Frame(1000000, 1);
  std::vector<uint8_t> bad_record(ipx.begin(), ipx.begin() + 24);
  for (int i = 0; i < 8; ++i) bad_record.push_back(0);
  for (uint8_t b : {0xFF, 0xFF, 0xFF, 0x7F, 0x40, 0, 0, 0})
    bad_record.push_back(b);  // caplen 2 GiB
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool create;
    const char* says;
  };
  const Case cases[] = {
      {"missing.pcap", {}, false, "No such file"},
      {"text.pcap",
       {'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0, 0, 0, 0, 0, 0,
        0,   0,   0,   0,   0,   0,    0, 0, 0, 0, 0, 0, 0},
       true,
       "not a capture"},
      {"short.pcap", std::vector<uint8_t>(ipx.begin(), ipx.begin() + 10), true, "not a capture"},
      {"empty.pcap", {}, true, "not a capture"},
      {"raw.pcap", raw_ip.bytes, true, "not Ethernet"},
      {"badrecord.pcap", bad_record, true, "damaged"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name);
    std::remove(path.c_str());
    if (c.create) WriteBytes(path, c.bytes);
    std::string error;
    EXPECT_EQ(kInstallFailed, InstallHostDriver("file:" + path, kVector, error)) << c.name;
    EXPECT_FALSE(HostDriverResident());
    EXPECT_EQ(nullptr, GetVector(kVector));
    EXPECT_NE(std::string::npos, error.find(path)) << error;
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

TEST_F(FileSource, TruncatedLastRecordPlaysUpToTheDamage) {
  std::vector<uint8_t> ipx = ReadBytes(CapturePath("ipx.pcap"));
  ASSERT_GT(ipx.size(), 100u) << "nothing read from " << CapturePath("ipx.pcap")
                              << " (ctest sets TORMA_CAPTURES)";
  std::vector<Record> records = ReadPcap(ipx);
  ipx.resize(ipx.size() - 5);
  std::string path = TempPath("truncated.pcap");
  WriteBytes(path, ipx);
  ::testing::internal::CaptureStderr();
  Start(path);
  SetMode(6);
  WaitPlayed();
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(SourcePlayedOut());
  EXPECT_EQ(records.size() - 1, seen->frames.load());
  EXPECT_NE(std::string::npos, said.find(path)) << said;
  EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
}

TEST_F(FileSource, PcapngPlaysLikePcap) {
  // Section header, an Ethernet interface, three enhanced packet blocks.
  std::vector<uint8_t> b;
  auto put32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(0x0A0D0D0A);
  put32(28);
  put32(0x1A2B3C4D);
  put32(0x00000001);  // version 1.0
  put32(0xFFFFFFFF);
  put32(0xFFFFFFFF);
  put32(28);
  put32(1);  // interface description
  put32(20);
  put32(1);  // LINKTYPE_ETHERNET, reserved 0
  put32(65535);
  put32(20);
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t length = 60 + i * 4;
    put32(6);
    put32(32 + length);
    put32(0);
    put32(0);
    put32(1000000 * (i + 1));  // microseconds
    put32(length);
    put32(length);
    for (uint32_t k = 0; k < length; ++k) b.push_back(static_cast<uint8_t>(i * 16 + k));
    put32(32 + length);
  }
  std::string path = TempPath("three.pcapng");
  WriteBytes(path, b);
  Start(path);
  SetMode(6);
  WaitPlayed();
  ASSERT_EQ(3u, seen->frames.load());
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(60 + i * 4, seen->kept[i].size());
    EXPECT_EQ(i * 16 + 5, seen->kept[i][5]);
  }
}

// pcap seconds are unsigned 32-bit: a capture from 2038 on keeps its date.
TEST_F(FileSource, StampsFrom2038OnAreNotWrapped) {
  for (int64_t stamp_us : {int64_t{2147483648} * 1000000, int64_t{2214131696} * 1000000 + 5}) {
    PcapWriter w;
    w.Frame(stamp_us, 0);
    std::string path = TempPath("2040.pcap");
    WriteBytes(path, w.bytes);
    SetOptions("lockstep");
    Start(path);
    EXPECT_EQ(stamp_us, WallClockMicroseconds());
    RemoveHostDriver();
  }
}

TEST_F(FileSource, PlaysOnlyInModeSixAndResumes) {
  std::vector<Record> records = ReadPcap(ReadBytes(CapturePath("wikipedia.pcap")));
  ASSERT_GT(records.size(), 50u) << "too few frames read from " << CapturePath("wikipedia.pcap")
                                 << " (ctest sets TORMA_CAPTURES)";
  seen->stop_after = 50;
  Start(CapturePath("wikipedia.pcap"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0u, seen->frames.load());  // mode 0 from the start
  SetMode(6);
  WaitPlayed(50);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(50u, seen->frames.load());
  EXPECT_FALSE(SourcePlayedOut());
  SetMode(6);
  WaitPlayed();
  ASSERT_EQ(records.size(), seen->frames.load());
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(0, std::memcmp(seen->kept[i].data(), records[i].data.data(),
                             std::min<size_t>(records[i].caplen, seen->kept[i].size())))
        << i;
  }
}

TEST_F(FileSource, PacedByTimestampsAtTheSpeedFactor) {
  PcapWriter w;
  w.Frame(5000000, 1);
  w.Frame(5400000, 2);  // 0.4 s later: 0.2 s at speed 2
  std::string path = TempPath("paced.pcap");
  WriteBytes(path, w.bytes);
  SetOptions("2");
  Start(path);
  SetMode(6);
  auto start = std::chrono::steady_clock::now();
  WaitPlayed(1);
  EXPECT_EQ(1u, seen->frames.load());
  WaitPlayed(2);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(2u, seen->frames.load());
  EXPECT_GE(took, std::chrono::milliseconds(190));  // never early
  WaitPlayed();  // the end of the file is found after the last frame's calls
  EXPECT_TRUE(SourcePlayedOut());
}

// Lockstep: a foreground that counts the frames of each second between its
// polls, as a measurement loop does.
std::atomic<uint32_t> pending_seconds{0};

std::atomic<uint32_t> stop_at_tick{0};  // the handler sets mode 0 at this tick
std::atomic<bool> stopped_by_tick{false};
std::atomic<uint32_t> ticks_a_second{2};  // as register A selects

void TickHandler(Regs&) {
  OutByte(0x70, 0x0C);
  InByte(0x71);
  uint32_t n = ticks.fetch_add(1) + 1;
  if (n % ticks_a_second.load() == 0) pending_seconds.fetch_add(1);
  OutByte(0xA0, 0x20);
  OutByte(0x20, 0x20);
  if (n == stop_at_tick.load()) {
    stopped_by_tick = true;
    SetModeFromHere(0);
  }
}
const uint8_t kIret[] = {0xCF};
const HandlerImage kTickImage = {kIret, 1, TickHandler, nullptr};

TEST_F(FileSource, LockstepSecondsAreTheCapturesSeconds) {
  // Seconds counted from the first frame at 100.25 s: [100.25, 101.25) holds
  // three frames, the one exactly at 101.25 opens the second second, then a
  // quiet second, then two frames; the fourth second, which holds the last
  // frame, is completed before the file has played out.
  const int64_t t0 = 100250000;
  const int64_t stamps[] = {t0,           t0 + 400000,  t0 + 999999, t0 + 1000000,
                            t0 + 1500000, t0 + 3000001, t0 + 3999999};
  const uint32_t expected[] = {3, 2, 0, 2};
  PcapWriter w;
  for (int64_t s : stamps) w.Frame(s, 0);
  std::string path = TempPath("lockstep.pcap");
  WriteBytes(path, w.bytes);

  ResetClockModel();
  SetVector(0x70, &kTickImage);
  ticks = 0;
  pending_seconds = 0;
  SetOptions("lockstep");
  Start(path);
  EXPECT_TRUE(VirtualClockDriveInUse());
  EXPECT_EQ(t0, WallClockMicroseconds());  // DOS time is the capture's from the start
  // The time base: 2 Hz periodic interrupt, then receive mode 6.
  OutByte(0x70, 0x0A);
  OutByte(0x71, 0x2F);
  OutByte(0x70, 0x0B);
  OutByte(0x71, 0x42);
  uint64_t virtual_start = VirtualClockNanoseconds();
  SetMode(6);
  std::vector<uint32_t> per_second;
  uint32_t counted = 0;
  // The measurement loop: one poll and at most one second a pass, until the
  // file has played out.
  for (int pass = 0; pass < 2000000 && !SourcePlayedOut(); ++pass) {
    KeyWaiting();
    if (pending_seconds.load() > 0) {
      pending_seconds.fetch_sub(1);
      uint32_t now = seen->frames.load();
      per_second.push_back(now - counted);
      counted = now;
    }
  }
  WaitPlayed();
  EXPECT_EQ(seen->frames.load(), counted);
  ASSERT_EQ(4u, per_second.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], per_second[i]) << "second " << i;
  // Time stops at the end of the last frame's second.
  EXPECT_EQ(virtual_start + 4 * uint64_t{1000000000}, VirtualClockNanoseconds());
  EXPECT_EQ(t0 + 4000000, WallClockMicroseconds());
  EXPECT_EQ(0u, pending_seconds.load());
  RemoveHostDriver();
  SetVector(0x70, nullptr);
  ResetClockModel();
}

// Lockstep with a key feeder that lets seconds come at once: a stretch of
// whole seconds in which no frame comes, after a second that had none so
// far, is delivered at once, at most as many as the feeder's horizon says,
// and is said to be quiet while it is pending; a second that holds a frame,
// or follows one that had a frame, comes alone. The foreground takes every
// pending second at each pass, as a measurement loop steps a stretch.
uint64_t feeder_horizon = 1;
bool FeedNothing() { return true; }
uint64_t FeederHorizon() { return feeder_horizon; }

TEST_F(FileSource, LockstepQuietStretchesComeAtOnceWithinTheFeedersHorizon) {
  // Frames in the first second, a gap of eight quiet seconds, two frames in
  // the eleventh second, one exactly at its end, a gap of seventeen.
  const int64_t t0 = 100250000;
  const int64_t stamps[] = {t0,           t0 + 500000, t0 + 10200000, t0 + 10700000, t0 + 11000000,
                            t0 + 30000000};
  PcapWriter w;
  for (int64_t s : stamps) w.Frame(s, 0);
  std::string path = TempPath("stretches.pcap");
  WriteBytes(path, w.bytes);
  struct Case {
    uint64_t horizon;  // 0: a feeder without one
    // Seconds taken at each pass that found any, with the frames of each.
    std::vector<std::pair<uint32_t, uint32_t>> steps;
  };
  const Case cases[] = {
      {0, {}},
      {UINT64_MAX, {{1, 2}, {9, 0}, {1, 2}, {1, 1}, {18, 0}, {1, 1}}},
      {4,
       {{1, 2},
        {4, 0},
        {4, 0},
        {1, 0},
        {1, 2},
        {1, 1},
        {4, 0},
        {4, 0},
        {4, 0},
        {4, 0},
        {2, 0},
        {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.horizon);
    ResetClockModel();
    SetVector(0x70, &kTickImage);
    ticks = 0;
    pending_seconds = 0;
    SetKeyFeeder(FeedNothing);
    feeder_horizon = c.horizon;
    if (c.horizon != 0) SetKeyFeederHorizon(FeederHorizon);
    SetOptions("lockstep");
    Start(path);
    OutByte(0x70, 0x0A);
    OutByte(0x71, 0x2F);
    OutByte(0x70, 0x0B);
    OutByte(0x71, 0x42);
    SetMode(6);
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    uint32_t counted = seen->frames.load();
    bool quiet_told_right = true;
    for (int pass = 0; pass < 2000000 && !SourcePlayedOut(); ++pass) {
      KeyWaiting();
      if (uint32_t pending = pending_seconds.exchange(0)) {
        quiet_told_right = quiet_told_right && LockstepQuietStretchPending() == (pending > 1);
        uint32_t now = seen->frames.load();
        steps.emplace_back(pending, now - counted);
        counted = now;
      }
    }
    WaitPlayed();
    EXPECT_TRUE(quiet_told_right);
    if (c.horizon == 0) {
      ASSERT_EQ(steps.size(), 31u);
      for (const auto& step : steps) EXPECT_EQ(step.first, 1u);
    } else {
      EXPECT_EQ(steps, c.steps);
    }
    RemoveHostDriver();
    SetKeyFeeder(nullptr);
    SetVector(0x70, nullptr);
    ResetClockModel();
  }
}

// Lockstep, play stopped while the last frame's second waits for its step:
// the replay ends there, the second stays unworked, and time stands at the
// last frame for good.
TEST_F(FileSource, LockstepStopBeforeTheLastSecondIsWorked) {
  const int64_t t0 = 700000000;
  PcapWriter w;
  w.Frame(t0, 0);
  w.Frame(t0 + 500000, 0);
  std::string path = TempPath("short.pcap");
  WriteBytes(path, w.bytes);
  ResetClockModel();
  SetVector(0x70, &kTickImage);
  ticks = 0;
  pending_seconds = 0;
  SetOptions("lockstep");
  Start(path);
  OutByte(0x70, 0x0A);
  OutByte(0x71, 0x2F);
  OutByte(0x70, 0x0B);
  OutByte(0x71, 0x42);
  uint64_t virtual_start = VirtualClockNanoseconds();
  SetMode(6);
  // One keyboard poll: both frames play, and time runs to the end of their
  // second, whose step is then awaited.
  KeyWaiting();
  ASSERT_EQ(1u, pending_seconds.load());
  EXPECT_EQ(2u, seen->frames.load());
  EXPECT_FALSE(SourcePlayedOut());
  EXPECT_EQ(virtual_start + 1000000000, VirtualClockNanoseconds());
  SetMode(0);
  EXPECT_TRUE(SourcePlayedOut());
  EXPECT_EQ(t0 + 500000, WallClockMicroseconds());
  SetMode(6);
  for (int pass = 0; pass < 100; ++pass) KeyWaiting();
  EXPECT_EQ(1u, pending_seconds.load());
  EXPECT_EQ(virtual_start + 1000000000, VirtualClockNanoseconds());
  RemoveHostDriver();
  SetVector(0x70, nullptr);
  ResetClockModel();
}

// Lockstep, play stopped while the source waits for the step of a second:
// the DOS clock stands at the next frame's time, where play goes on, not
// where the stop happened to find it.
TEST_F(FileSource, LockstepClockStandsAtTheNextFrameWhilePlayStops) {
  const int64_t t0 = 500000000;
  PcapWriter w;
  w.Frame(t0, 0);
  w.Frame(t0 + 500000, 0);
  w.Frame(t0 + 10000000, 0);  // after nine silent seconds
  std::string path = TempPath("paused.pcap");
  WriteBytes(path, w.bytes);
  ResetClockModel();
  SetVector(0x70, &kTickImage);
  ticks = 0;
  pending_seconds = 0;
  SetOptions("lockstep");
  Start(path);
  OutByte(0x70, 0x0A);
  OutByte(0x71, 0x2F);
  OutByte(0x70, 0x0B);
  OutByte(0x71, 0x42);
  SetMode(6);
  // One keyboard poll: the source stops at the first whole second.
  KeyWaiting();
  ASSERT_EQ(1u, pending_seconds.load());
  SetMode(0);
  EXPECT_EQ(2u, seen->frames.load());
  EXPECT_EQ(t0 + 10000000, WallClockMicroseconds());
  // Play goes on with that frame at once.
  SetMode(6);
  WaitPlayed();
  EXPECT_EQ(3u, seen->frames.load());
  RemoveHostDriver();
  SetVector(0x70, nullptr);
  ResetClockModel();
}

// Lockstep, frame by frame: each frame comes after exactly the periodic
// interrupts due by its time (one due at its very time included), with the
// DOS clock in its hundredth of a second, across the batches in which the
// file is read and the frames are handed on (64 records), whole seconds,
// stamps that repeat, a stop from the receiver and a jump of more than 30
// days that ends the replay.
TEST_F(FileSource, LockstepFramesComeAfterTheTicksDueByThem) {
  struct Case {
    const char* name;
    std::vector<int64_t> offsets_us;  // from the first frame
    uint32_t stop_after;              // the receiver sets mode 0 at this frame, then play goes on
    uint32_t stop_at_tick;            // the tick handler sets mode 0 at this tick, then the same
    uint32_t resumed_at;              // after a stop: the first frame timed afresh
    uint32_t played;                  // frames handed on in all
  };
  auto every_ms = [](int count) {
    std::vector<int64_t> offsets;
    for (int i = 0; i < count; ++i) offsets.push_back(i * int64_t{1000});
    return offsets;
  };
  std::vector<int64_t> repeats;  // 70 frames at each stamp
  for (int64_t at : {0, 499999, 500000, 999999, 1000000, 1000001})
    repeats.insert(repeats.end(), 70, at);
  std::vector<int64_t> hundredths;
  for (int64_t at = 0; at < 1200000; at += 9999) hundredths.push_back(at);
  std::vector<int64_t> month = every_ms(150);
  for (int64_t& at : month) {
    if (&at - month.data() >= 100) at += int64_t{30} * 24 * 3600 * 1000000 + 1000000;
  }
  const Case cases[] = {
      {"a frame each ms for 1.5 s", every_ms(1500), 0, 0, 0, 1500},
      {"repeated stamps", repeats, 0, 0, 0, 420},
      {"stamps 9999 us apart", hundredths, 0, 0, 0, static_cast<uint32_t>(hundredths.size())},
      {"stop inside the second batch", every_ms(1500), 100, 0, 100, 1500},
      {"stop at the frame on the whole second", every_ms(1500), 1001, 0, 1001, 1500},
      {"stop at a batch's last frame", every_ms(300), 128, 0, 128, 300},
      // The frame at the tick is ready when the tick stops play: it goes
      // first, at once, and the one after it is timed afresh.
      {"stop from the tick at a frame", every_ms(1500), 0, 1, 501, 1500},
      // The tick that completes a second stops play before its frame is
      // ready: that frame is timed afresh, where time stood.
      {"stop from the tick of a whole second", every_ms(1500), 0, 2, 1000, 1500},
      {"jump of more than 30 days", month, 0, 0, 0, 100},
  };
  const int64_t t0 = 100250000;
  // Also in the other byte order, whose records the source takes one by one
  // through the reader rather than where they lie in its block.
  for (bool other_order : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(other_order ? "other byte order" : "our byte order");
      PcapWriter w;
      for (int64_t at : c.offsets_us) w.Frame(t0 + at, 0);
      std::string path = TempPath("frames.pcap");
      WriteBytes(path, other_order ? InOtherByteOrder(w.bytes) : w.bytes);
      delete seen;
      seen = new Seen();
      seen->stop_after = c.stop_after;
      stop_at_tick = c.stop_at_tick;
      stopped_by_tick = false;
      ResetClockModel();
      SetVector(0x70, &kTickImage);
      ticks = 0;
      pending_seconds = 0;
      SetOptions("lockstep");
      ::testing::internal::CaptureStderr();
      Start(path);
      OutByte(0x70, 0x0A);
      OutByte(0x71, 0x2F);  // 2 Hz
      OutByte(0x70, 0x0B);
      OutByte(0x71, 0x42);
      SetMode(6);
      bool resumed = false;
      std::vector<uint32_t> by_second;  // frames handed on by the step of each second
      for (int pass = 0; pass < 2000000 && !SourcePlayedOut(); ++pass) {
        KeyWaiting();
        if (pending_seconds.load() > 0) {
          pending_seconds.fetch_sub(1);
          by_second.push_back(seen->frames.load());
        }
        if (!resumed && ((c.stop_after != 0 && seen->frames.load() == c.stop_after) ||
                         stopped_by_tick.load())) {
          resumed = true;
          SetMode(6);
        }
      }
      std::string said = ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(SourcePlayedOut());
      ASSERT_EQ(c.played, seen->frames.load());
      EXPECT_EQ(c.played < c.offsets_us.size() ? 1 : 0, std::count(said.begin(), said.end(), '\n'))
          << said;
      // Virtual time from the first frame; after the stop, from where time
      // stood (the frame before, or the tick).
      std::vector<int64_t> virtual_us;
      int64_t resumed_by = 0;
      for (uint32_t i = 0; i < c.played; ++i) {
        if (c.resumed_at != 0 && i == c.resumed_at) {
          int64_t stood =
              c.stop_at_tick != 0 ? c.stop_at_tick * int64_t{500000} : c.offsets_us[i - 1];
          resumed_by = c.offsets_us[i] - stood;
        }
        virtual_us.push_back(c.offsets_us[i] - resumed_by);
      }
      // Without a stop, every second that holds a frame is stepped (a stop
      // counts the seconds afresh from where play goes on).
      if (c.resumed_at == 0) {
        ASSERT_GT(by_second.size(), static_cast<size_t>(virtual_us.back() / 1000000));
      }
      for (size_t k = 0; k < by_second.size(); ++k) {
        auto before = std::lower_bound(virtual_us.begin(), virtual_us.end(),
                                       static_cast<int64_t>(k + 1) * 1000000);
        EXPECT_EQ(static_cast<uint32_t>(before - virtual_us.begin()), by_second[k])
            << "second " << k;
      }
      for (uint32_t i = 0; i < c.played; ++i) {
        ASSERT_EQ(static_cast<uint32_t>(virtual_us[i] / 500000), seen->ticks_before[i])
            << "frame " << i;
        int64_t stamp = t0 + c.offsets_us[i];
        int64_t clock = seen->clock_at[i];
        ASSERT_TRUE(clock <= stamp && clock / 10000 == stamp / 10000)
            << "frame " << i << " stamped " << stamp << ", clock " << clock;
      }
      RemoveHostDriver();
      SetVector(0x70, nullptr);
      ResetClockModel();
    }
  stop_at_tick = 0;
}

// A classic pcap capture of our byte order as pcapng: one Ethernet
// interface that stamps in nanoseconds, one enhanced packet block a record.
std::vector<uint8_t> AsPcapng(const std::vector<uint8_t>& pcap) {
  std::vector<uint8_t> b;
  auto put32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  uint32_t magic = Read32(pcap.data(), false);
  bool nano = magic == 0xA1B23C4D;
  put32(0x0A0D0D0A);  // section header
  put32(28);
  put32(0x1A2B3C4D);
  put32(0x00000001);
  put32(0xFFFFFFFF);
  put32(0xFFFFFFFF);
  put32(28);
  put32(1);  // interface description, with if_tsresol 9 and the end of options
  put32(32);
  put32(1);
  put32(Read32(&pcap[16], false));
  put32(9 | 1u << 16);
  put32(9);
  put32(0);
  put32(32);
  for (size_t at = 24; at + 16 <= pcap.size();) {
    uint64_t stamp_ns = uint64_t{Read32(&pcap[at], false)} * 1000000000 +
                        uint64_t{Read32(&pcap[at + 4], false)} * (nano ? 1 : 1000);
    uint32_t caplen = Read32(&pcap[at + 8], false);
    uint32_t len = Read32(&pcap[at + 12], false);
    uint32_t padded = (caplen + 3) & ~3u;
    put32(6);
    put32(32 + padded);
    put32(0);
    put32(static_cast<uint32_t>(stamp_ns >> 32));
    put32(static_cast<uint32_t>(stamp_ns));
    put32(caplen);
    put32(len);
    for (uint32_t k = 0; k < padded; ++k) b.push_back(k < caplen ? pcap[at + 16 + k] : 0);
    put32(32 + padded);
    at += 16 + caplen;
  }
  return b;
}

// Lockstep: the same captures replayed once as pcap, whose records the source
// takes in runs from the reader's block (inside the second under way a frame
// comes on the short path, with one check and one short advance of the
// clock), and once as pcapng, whose records libpcap gives one at a time
// (every frame comes the long way). Every frame comes after the same ticks,
// with the same DOS clock, in the same second, and the replays end alike:
// with periodic interrupts at 2 Hz and at 1024 Hz, across runs, whole seconds,
// the progress line's every 1024th frame, and stops from the receiver and
// from the tick handler.
TEST_F(FileSource, LockstepShortAndLongPathsAgree) {
  struct Trace {
    std::vector<uint32_t> ticks_before;
    std::vector<int64_t> clock_at;
    std::vector<uint32_t> seconds_before;
    uint32_t seconds = 0;
    uint64_t virtual_ns = 0;
    int64_t clock_us = 0;
  };
  struct Capture {
    std::string name;
    std::vector<uint8_t> pcap;
    uint32_t stop_after = 0;    // the receiver sets mode 0 at this frame, then play goes on
    uint32_t stop_at_tick = 0;  // the tick handler sets mode 0 at this tick, then the same
  };
  std::vector<Capture> captures;
  for (const char* name : {"ipx.pcap", "802.1D_spanning_tree.pcap", "LLDP_and_CDP.pcap",
                           "wikipedia.pcap", "mpls-in-vlan.pcap", "snap-tcp.pcap"}) {
    captures.push_back({name, ReadBytes(CapturePath(name))});
    ASSERT_GT(captures.back().pcap.size(), 24u) << CapturePath(name);
  }
  const int64_t t0 = 100250000;
  auto made = [t0](const std::vector<int64_t>& offsets_us) {
    PcapWriter w;
    uint32_t n = 0;
    for (int64_t at : offsets_us) {
      w.Frame(t0 + at, static_cast<uint8_t>(n), 60 + n % 7 * 100);
      ++n;
    }
    return w.bytes;
  };
  std::vector<int64_t> dense;  // a frame each 700 us for 3 s
  for (int64_t at = 0; at < 3000000; at += 700) dense.push_back(at);
  std::vector<int64_t> edges;  // 70 frames at each stamp about whole seconds
  for (int64_t at : {0, 499999, 500000, 999999, 1000000, 1000001, 2999999, 3000000})
    edges.insert(edges.end(), 70, at);
  std::vector<int64_t> quiet = {0, 1, 2500000, 2500001, 7000000, 7999999};
  captures.push_back({"dense", made(dense)});
  captures.push_back({"stamps about whole seconds", made(edges)});
  captures.push_back({"quiet seconds", made(quiet)});
  captures.push_back({"dense, stopped by the receiver", made(dense), 100});
  captures.push_back({"dense, stopped at the first tick", made(dense), 0, 1});
  captures.push_back({"dense, stopped at a whole second's tick", made(dense), 0, 4});

  auto replay = [this](const std::string& path, const Capture& c, uint8_t rate_bits) {
    Trace trace;
    delete seen;
    seen = new Seen();
    seen->stop_after = c.stop_after;
    stop_at_tick = c.stop_at_tick;
    stopped_by_tick = false;
    ticks_a_second = rate_bits == 0x2F ? 2 : 1024;
    ResetClockModel();
    SetVector(0x70, &kTickImage);
    ticks = 0;
    pending_seconds = 0;
    seconds_worked = 0;
    SetOptions("lockstep");
    Start(path);
    OutByte(0x70, 0x0A);
    OutByte(0x71, rate_bits);
    OutByte(0x70, 0x0B);
    OutByte(0x71, 0x42);
    SetMode(6);
    bool resumed = false;
    for (int pass = 0; pass < 2000000 && !SourcePlayedOut(); ++pass) {
      KeyWaiting();
      if (pending_seconds.load() > 0) {
        pending_seconds.fetch_sub(1);
        seconds_worked.fetch_add(1);
      }
      if (!resumed &&
          ((c.stop_after != 0 && seen->frames.load() == c.stop_after) || stopped_by_tick.load())) {
        resumed = true;
        SetMode(6);
      }
    }
    EXPECT_TRUE(SourcePlayedOut());
    trace.ticks_before = seen->ticks_before;
    trace.clock_at = seen->clock_at;
    trace.seconds_before = seen->seconds_before;
    trace.seconds = seconds_worked.load();
    trace.virtual_ns = VirtualClockNanoseconds();
    trace.clock_us = WallClockMicroseconds();
    RemoveHostDriver();
    SetVector(0x70, nullptr);
    ResetClockModel();
    return trace;
  };

  for (const Capture& c : captures) {
    SCOPED_TRACE(c.name);
    std::string pcap_path = TempPath("paths.pcap");
    std::string pcapng_path = TempPath("paths.pcapng");
    WriteBytes(pcap_path, c.pcap);
    WriteBytes(pcapng_path, AsPcapng(c.pcap));
    size_t frames = ReadPcap(c.pcap).size();
    for (uint8_t rate_bits : {uint8_t{0x2F}, uint8_t{0x26}}) {
      SCOPED_TRACE(rate_bits == 0x2F ? "2 Hz" : "1024 Hz");
      Trace short_way = replay(pcap_path, c, rate_bits);
      Trace long_way = replay(pcapng_path, c, rate_bits);
      ASSERT_EQ(frames, short_way.ticks_before.size());
      ASSERT_EQ(frames, long_way.ticks_before.size());
      for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(long_way.ticks_before[i], short_way.ticks_before[i]) << "frame " << i;
        ASSERT_EQ(long_way.clock_at[i], short_way.clock_at[i]) << "frame " << i;
        ASSERT_EQ(long_way.seconds_before[i], short_way.seconds_before[i]) << "frame " << i;
      }
      EXPECT_EQ(long_way.seconds, short_way.seconds);
      EXPECT_EQ(long_way.virtual_ns, short_way.virtual_ns);
      EXPECT_EQ(long_way.clock_us, short_way.clock_us);
    }
  }
  stop_at_tick = 0;
  ticks_a_second = 2;
}

}  // namespace
