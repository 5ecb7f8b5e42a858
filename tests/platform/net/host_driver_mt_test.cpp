// Frames from the host packet driver's thread: the receiver convention, the
// receive mode, the statistics, and the demo segment's traffic.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/net/host_driver.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/regs.h"
#include "tests/support/driver_client.h"

namespace {

constexpr uint8_t kVector = 0x60;
constexpr int kKeep = 1000;

// What the receiver has seen; the frames themselves are kept for the first
// kKeep calls.
struct Seen {
  std::atomic<uint32_t> first_calls{0};
  std::atomic<uint32_t> second_calls{0};
  std::atomic<uint32_t> bytes{0};
  std::atomic<bool> refuse{false};
  std::atomic<bool> after_off{false};  // set once mode 0 has been set
  std::atomic<uint32_t> calls_after_off{0};
  std::atomic<uint32_t> bad_pairs{0};
  uint16_t pending_length = 0;
  uint16_t handle = 0;
  uint8_t buffer[65536 + 16];
  uint16_t lengths[kKeep];
  uint8_t heads[kKeep][64];
};
Seen* seen = nullptr;

void Receiver(Regs& regs) {
  if (seen->after_off.load()) seen->calls_after_off.fetch_add(1);
  if (regs.ax == 0) {
    seen->first_calls.fetch_add(1);
    if (regs.bx != seen->handle) seen->bad_pairs.fetch_add(1);
    seen->pending_length = regs.cx;
    regs.es_di = seen->refuse.load() ? nullptr : seen->buffer;
    // A guard past the announced length shows any write beyond it.
    std::memset(seen->buffer + regs.cx, 0x5A, 16);
    return;
  }
  uint32_t n = seen->second_calls.load();
  if (regs.cx != seen->pending_length || regs.ds_si != seen->buffer || regs.bx != seen->handle) {
    seen->bad_pairs.fetch_add(1);
  }
  for (int i = 0; i < 16; ++i) {
    if (seen->buffer[regs.cx + i] != 0x5A) seen->bad_pairs.fetch_add(1);
  }
  if (n < kKeep) {
    seen->lengths[n] = regs.cx;
    std::memcpy(seen->heads[n], seen->buffer, 64);
  }
  seen->bytes.fetch_add(regs.cx);
  seen->second_calls.fetch_add(1);
}

Regs Call(uint8_t function, Regs regs) { return CallDriver(kVector, function, regs); }

class DemoFrames : public ::testing::Test {
 protected:
  void SetUp() override { seen = new Seen(); }
  void TearDown() override {
    RemoveHostDriver();
    delete seen;
    seen = nullptr;
  }

  void Start(const char* spec) {
    std::string error;
    ASSERT_EQ(kDriverResident, InstallHostDriver(spec, kVector, error)) << error;
    ASSERT_TRUE(RegisterReceiver(kVector, Receiver, seen->handle));
  }
  void SetMode(uint16_t mode) { ASSERT_TRUE(SetDriverMode(kVector, seen->handle, mode)); }
  HostDriverStatistics Statistics(uint16_t handle = 0) {
    HostDriverStatistics s;
    EXPECT_TRUE(ReadDriverStatistics(kVector, handle != 0 ? handle : seen->handle, s));
    return s;
  }
  // Waits until the receiver has had `frames` second calls (or a time limit).
  void WaitFrames(uint32_t frames, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (seen->second_calls.load() < frames && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(DemoFrames, NothingArrivesBeforeModeSix) {
  Start("demo");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(0u, seen->first_calls.load());
  EXPECT_EQ(0u, Statistics().packets_in);
}

TEST_F(DemoFrames, TwoCallsPerFrameAndStatisticsMatch) {
  Start("demo");
  SetMode(6);
  WaitFrames(200, std::chrono::seconds(5));
  SetMode(0);
  seen->after_off.store(true);
  HostDriverStatistics s = Statistics();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, seen->calls_after_off.load());  // mode 0 holds from its return on
  EXPECT_EQ(0u, seen->bad_pairs.load());
  EXPECT_GE(seen->second_calls.load(), 200u);
  EXPECT_EQ(seen->first_calls.load(), seen->second_calls.load());
  EXPECT_EQ(seen->second_calls.load(), s.packets_in);
  EXPECT_EQ(seen->bytes.load(), s.bytes_in);
  EXPECT_EQ(0u, s.packets_lost);
  EXPECT_EQ(0u, s.packets_out);
}

TEST_F(DemoFrames, RefusedFramesStillCount) {
  Start("demo");
  seen->refuse.store(true);
  SetMode(6);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen->first_calls.load() < 50 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SetMode(0);
  HostDriverStatistics s = Statistics();
  EXPECT_EQ(0u, seen->second_calls.load());
  EXPECT_GE(s.packets_in, 50u);
  EXPECT_EQ(seen->first_calls.load(), s.packets_in);
  EXPECT_EQ(s.packets_in, s.packets_lost);
  EXPECT_GT(s.bytes_in, 50u * 60u);
}

TEST_F(DemoFrames, ReleasedHandleGetsNoFrames) {
  Start("demo");
  SetMode(6);
  WaitFrames(20, std::chrono::seconds(5));
  // A second handle, for a type no frame has, to read the statistics through.
  static const uint8_t kNoSuchType[2] = {0xFF, 0xFF};
  Regs typed = ZeroRegs();
  typed.al = 1;
  typed.bx = 0xFFFF;
  typed.cx = 2;
  typed.ds_si = const_cast<uint8_t*>(kNoSuchType);
  typed.far_code = Receiver;
  typed = Call(2, typed);
  ASSERT_FALSE(typed.carry);
  Regs release = ZeroRegs();
  release.bx = seen->handle;
  ASSERT_FALSE(Call(3, release).carry);
  seen->after_off.store(true);
  uint32_t before = Statistics(typed.ax).packets_lost;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(0u, seen->calls_after_off.load());
  // The mode stays 6: frames go on counting, and are lost for want of a receiver.
  EXPECT_GT(Statistics(typed.ax).packets_lost, before);
}

// Kinds of frame by their bytes, as an analyser would tell them apart.
enum Mix {
  kIp,
  kArp,
  kIpxRaw,
  kIpxLlc,
  kIpxSnap,
  kIpxII,
  kAtalkII,
  kAtalkSnap,
  kNetBeui,
  kOtherLlc,
  kOtherType,
  kMixCount
};

int KindOf(const uint8_t* f) {
  uint16_t type = static_cast<uint16_t>(f[12] << 8 | f[13]);
  if (type >= 0x0600) {
    switch (type) {
      case 0x0800:
        return kIp;
      case 0x0806:
        return kArp;
      case 0x8137:
        return kIpxII;
      case 0x809B:
        return kAtalkII;
      default:
        return kOtherType;
    }
  }
  if (f[14] == 0xFF && f[15] == 0xFF) return kIpxRaw;
  if (f[14] == 0xE0 && f[15] == 0xE0) return kIpxLlc;
  if (f[14] == 0xF0 && f[15] == 0xF0) return kNetBeui;
  if (f[14] == 0xAA && f[15] == 0xAA) {
    uint16_t snap = static_cast<uint16_t>(f[20] << 8 | f[21]);
    if (snap == 0x8137) return kIpxSnap;
    if (snap == 0x809B) return kAtalkSnap;
    return kOtherLlc;
  }
  return kOtherLlc;
}

TEST_F(DemoFrames, SegmentSpeaksEveryProtocolAtEverydaySizes) {
  Start("demo");
  SetMode(6);
  WaitFrames(kKeep, std::chrono::seconds(20));
  SetMode(0);
  ASSERT_GE(seen->second_calls.load(), static_cast<uint32_t>(kKeep));
  int kinds[kMixCount] = {};
  int small = 0, full = 0;
  uint8_t sources[kKeep][6];
  int stations = 0;
  for (int i = 0; i < kKeep; ++i) {
    uint16_t length = seen->lengths[i];
    EXPECT_GE(length, 60);
    EXPECT_LE(length, 1514);
    small += length <= 64;
    full += length == 1514;
    ++kinds[KindOf(seen->heads[i])];
    bool known = false;
    for (int s = 0; s < stations && !known; ++s) {
      known = std::memcmp(sources[s], seen->heads[i] + 6, 6) == 0;
    }
    if (!known) std::memcpy(sources[stations++], seen->heads[i] + 6, 6);
  }
  for (int k = 0; k < kMixCount; ++k) EXPECT_GT(kinds[k], 0) << "kind " << k;
  EXPECT_GT(small, kKeep / 10);
  EXPECT_GT(full, kKeep / 20);
  EXPECT_GE(stations, 24);
  EXPECT_GT(Statistics().errors_in, 0u);
}

TEST_F(DemoFrames, SameSeedSameFrames) {
  constexpr int kFrames = 100;
  auto first_frames = [this](const char* spec) {
    std::vector<uint8_t> taken;
    Start(spec);
    SetMode(6);
    WaitFrames(kFrames, std::chrono::seconds(10));
    SetMode(0);
    EXPECT_GE(seen->second_calls.load(), static_cast<uint32_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
      taken.push_back(static_cast<uint8_t>(seen->lengths[i]));
      taken.push_back(static_cast<uint8_t>(seen->lengths[i] >> 8));
      taken.insert(taken.end(), seen->heads[i], seen->heads[i] + 64);
    }
    RemoveHostDriver();
    delete seen;
    seen = new Seen();
    return taken;
  };
  std::vector<uint8_t> one = first_frames("demo");
  std::vector<uint8_t> two = first_frames("demo");
  std::vector<uint8_t> other = first_frames("demo:7");
  EXPECT_EQ(one, two);
  EXPECT_NE(one, other);
}

}  // namespace
