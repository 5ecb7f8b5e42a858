// The live source on a veth pair (run inside a network namespace by
// live_source_test.sh; skipped elsewhere): frames sent on the peer arrive
// (their first 256 bytes, then zeros), the receive mode decides which, mode 6 is promiscuous, and
// the statistics are the interface's kernel counters; a stop hands on what
// the capture took before it, and a measurement that wants no frame gets none.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/host_driver.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/regs.h"
#include "tests/support/driver_client.h"

namespace {

constexpr uint8_t kVector = 0x60;

// The source address of the probes that show the capture is in place; they
// are counted apart and not kept.
constexpr uint8_t kProbeTag = 0xEE;

struct Seen {
  std::atomic<uint32_t> frames{0};
  std::atomic<uint32_t> probes{0};
  uint16_t handle = 0;
  uint8_t buffer[65536];
  std::vector<std::vector<uint8_t>> kept;
};
Seen* seen = nullptr;

void Receiver(Regs& regs) {
  if (regs.ax == 0) {
    regs.es_di = seen->buffer;
    return;
  }
  if (regs.cx >= 12 && seen->buffer[11] == kProbeTag) {
    seen->probes.fetch_add(1);
    return;
  }
  seen->kept.emplace_back(seen->buffer, seen->buffer + regs.cx);
  seen->frames.fetch_add(1);
}

uint64_t ReadNumber(const std::string& path) {
  std::ifstream in(path);
  uint64_t v = 0;
  in >> std::hex >> v;
  return v;
}

uint64_t ReadDecimal(const std::string& path) {
  std::ifstream in(path);
  uint64_t v = 0;
  in >> v;
  return v;
}

class LiveSource : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* in = std::getenv("TORMA_LIVE_IF");
    const char* peer = std::getenv("TORMA_LIVE_PEER");
    if (in == nullptr || peer == nullptr) {
      GTEST_SKIP() << "needs a veth pair: run by live_source_test.sh as root";
    }
    interface_ = in;
    peer_ = peer;
    seen = new Seen();
    socket_ = socket(AF_PACKET, SOCK_RAW, 0);
    ASSERT_GE(socket_, 0);
  }
  void TearDown() override {
    RemoveHostDriver();
    if (socket_ >= 0) close(socket_);
    delete seen;
    seen = nullptr;
  }
  Regs Call(uint8_t function, Regs r) { return CallDriver(kVector, function, r); }
  void Start() {
    std::string error;
    ASSERT_EQ(kDriverResident, InstallHostDriver("live:" + interface_, kVector, error)) << error;
    ASSERT_TRUE(RegisterReceiver(kVector, Receiver, seen->handle));
  }
  // The capture opens on the driver's thread: a mode that takes frames is in
  // place once a probe to the station has come through, a mode that takes
  // none once the interface has left promiscuous mode.
  void SetMode(uint16_t mode) {
    ASSERT_TRUE(SetDriverMode(kVector, seen->handle, mode));
    std::string flags = "/sys/class/net/" + interface_ + "/flags";
    for (int i = 0; i < 2000; ++i) {
      if (mode >= 2 && seen->probes.load() > 0) return;
      if (mode < 2 && (ReadNumber(flags) & IFF_PROMISC) == 0) return;
      if (mode >= 2) Send(MakeProbe());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "mode " << mode << " never took effect";
  }
  std::vector<uint8_t> MakeProbe() {
    Regs g = ZeroRegs();
    uint8_t mac[6];
    g.bx = seen->handle;
    g.cx = 6;
    g.es_di = mac;
    Call(6, g);
    std::vector<uint8_t> f(60, 0);
    std::memcpy(f.data(), mac, 6);
    f[11] = kProbeTag;
    f[12] = 0x08;
    return f;
  }
  HostDriverStatistics Statistics() {
    HostDriverStatistics s;
    ReadDriverStatistics(kVector, seen->handle, s);
    return s;
  }
  void Send(const std::vector<uint8_t>& frame) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(if_nametoindex(peer_.c_str()));
    to.sll_halen = 6;
    std::memcpy(to.sll_addr, frame.data(), 6);
    ASSERT_EQ(static_cast<ssize_t>(frame.size()),
              sendto(socket_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to));
  }
  void WaitFrames(uint32_t n) {
    for (int i = 0; i < 4000 && seen->frames.load() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string interface_, peer_;
  int socket_ = -1;
};

// A frame of `length` bytes to `to` with a type or length field and a tag.
std::vector<uint8_t> MakeFrame(const uint8_t to[6], uint16_t type, uint16_t length, uint8_t tag) {
  std::vector<uint8_t> f(length);
  std::memcpy(f.data(), to, 6);
  const uint8_t from[6] = {0x00, 0x00, 0x0E, 0x11, 0x22, tag};
  std::memcpy(f.data() + 6, from, 6);
  f[12] = static_cast<uint8_t>(type >> 8);
  f[13] = static_cast<uint8_t>(type);
  for (size_t i = 14; i < f.size(); ++i) f[i] = static_cast<uint8_t>(tag + i);
  return f;
}

TEST_F(LiveSource, FramesArriveWholeAndCountInTheKernelsFigures) {
  Start();
  std::string sys = "/sys/class/net/" + interface_;
  // The station address is the interface's own.
  Regs g = ZeroRegs();
  uint8_t mac[6];
  g.bx = seen->handle;
  g.cx = 6;
  g.es_di = mac;
  ASSERT_FALSE(Call(6, g).carry);
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  std::ifstream address(sys + "/address");
  std::string expected;
  address >> expected;
  EXPECT_EQ(expected, text);

  SetMode(6);
  EXPECT_NE(0u, ReadNumber(sys + "/flags") & IFF_PROMISC);
  HostDriverStatistics before = Statistics();
  const uint8_t other[6] = {0x00, 0x00, 0x4C, 0x01, 0x02, 0x03};  // not this station
  const uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const uint8_t* to;
    uint16_t type;
    uint16_t length;
  };
  const Case cases[] = {
      {other, 0x0800, 60},   {other, 0x0806, 60},      {broadcast, 0x8137, 64},
      {other, 0x0100, 65},   {other, 0x05DC, 1514},    {mac, 0x809B, 127},
      {other, 0x6004, 128},  {broadcast, 0x0040, 255}, {other, 0x0800, 256},
      {other, 0x0800, 511},  {other, 0x0800, 512},     {other, 0x0800, 1023},
      {other, 0x0800, 1024}, {other, 0x0800, 1514},
  };
  std::vector<std::vector<uint8_t>> sent;
  uint8_t tag = 1;
  for (const Case& c : cases) {
    sent.push_back(MakeFrame(c.to, c.type, c.length, tag++));
    Send(sent.back());
  }
  WaitFrames(static_cast<uint32_t>(sent.size()));
  ASSERT_EQ(sent.size(), seen->frames.load());
  uint64_t bytes = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    // The capture keeps the first 256 bytes; the driver hands on the rest of
    // the frame's length as zeros.
    std::vector<uint8_t> expected = sent[i];
    for (size_t k = 256; k < expected.size(); ++k) expected[k] = 0;
    EXPECT_EQ(expected, seen->kept[i]) << "frame " << i;
    bytes += sent[i].size();
  }
  HostDriverStatistics after = Statistics();
  EXPECT_EQ(sent.size(), after.packets_in - before.packets_in);
  EXPECT_EQ(bytes, after.bytes_in - before.bytes_in);
  EXPECT_EQ(static_cast<uint32_t>(ReadDecimal(sys + "/statistics/rx_packets")), after.packets_in);
  EXPECT_EQ(0u, after.packets_lost);

  SetMode(0);
  EXPECT_EQ(0u, ReadNumber(sys + "/flags") & IFF_PROMISC);
}

// Until the interface has counted `n` more frames than `from` (a few seconds
// at most).
void WaitCounted(const std::string& interface, uint64_t from, uint64_t n) {
  std::string path = "/sys/class/net/" + interface + "/statistics/rx_packets";
  for (int i = 0; i < 2000 && ReadDecimal(path) < from + n; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Frames the capture took before a stop reach the receiver before
// set_rcv_mode 0 returns, also those the driver's thread had not come to:
// here the foreground held the receivers off while they came.
TEST_F(LiveSource, AStopHandsOnTheFramesTakenBeforeIt) {
  Start();
  SetMode(6);
  const std::string rx = "/sys/class/net/" + interface_ + "/statistics/rx_packets";
  const uint8_t other[6] = {0x00, 0x00, 0x4C, 0x01, 0x02, 0x03};
  constexpr uint32_t kFrames = 500;
  uint64_t before = ReadDecimal(rx);
  HoldOffInterruptLevel();
  for (uint32_t i = 0; i < kFrames; ++i) Send(MakeFrame(other, 0x0800, 60, 1));
  WaitCounted(interface_, before, kFrames);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  AllowInterruptLevel();
  ASSERT_TRUE(SetDriverMode(kVector, seen->handle, 0));
  EXPECT_EQ(kFrames, seen->frames.load());
}

// A monitor measurement wants no frame: none reaches the receiver, not even
// at its stop, while the interface's counters count them all.
TEST_F(LiveSource, WithoutFramesWantedNoneIsTakenAndTheCountersCountThem) {
  Start();
  SetFramesWanted(false);
  ASSERT_TRUE(SetDriverMode(kVector, seen->handle, 6));
  HostDriverStatistics start = Statistics();
  const uint8_t other[6] = {0x00, 0x00, 0x4C, 0x01, 0x02, 0x03};
  constexpr uint32_t kFrames = 50;
  for (uint32_t i = 0; i < kFrames; ++i) Send(MakeFrame(other, 0x0800, 60, 1));
  WaitCounted(interface_, start.packets_in, kFrames);
  EXPECT_EQ(kFrames, Statistics().packets_in - start.packets_in);
  ASSERT_TRUE(SetDriverMode(kVector, seen->handle, 0));
  SetFramesWanted(true);
  EXPECT_EQ(0u, seen->frames.load());
  EXPECT_EQ(0u, seen->probes.load());
  // Wanted again, the next measurement takes them.
  SetMode(6);
  Send(MakeFrame(other, 0x0800, 60, 2));
  WaitFrames(1);
  EXPECT_EQ(1u, seen->frames.load());
}

TEST_F(LiveSource, ModeTwoTakesOnlyFramesToTheStation) {
  Start();
  Regs g = ZeroRegs();
  uint8_t mac[6];
  g.bx = seen->handle;
  g.cx = 6;
  g.es_di = mac;
  ASSERT_FALSE(Call(6, g).carry);
  SetMode(2);
  const uint8_t other[6] = {0x00, 0x00, 0x4C, 0x01, 0x02, 0x03};
  const uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Send(MakeFrame(other, 0x0800, 60, 1));
  Send(MakeFrame(broadcast, 0x0806, 60, 2));
  Send(MakeFrame(mac, 0x0800, 100, 3));
  WaitFrames(1);
  ASSERT_EQ(1u, seen->frames.load());
  EXPECT_EQ(100u, seen->kept[0].size());
}

TEST_F(LiveSource, WithoutASourceTheFirstInterfaceIsUsed) {
  std::string error;
  ASSERT_EQ(kDriverResident, InstallHostDriver("", kVector, error)) << error;
  Regs info = Call(1, ZeroRegs());
  EXPECT_NE(nullptr, std::strstr(static_cast<const char*>(info.ds_si), "LIVE"));
}

TEST_F(LiveSource, MissingInterfaceIsNamed) {
  std::string error;
  EXPECT_EQ(kInstallFailed, InstallHostDriver("live:nosuch0", kVector, error));
  EXPECT_NE(std::string::npos, error.find("nosuch0")) << error;
  EXPECT_FALSE(HostDriverResident());
}

}  // namespace
