// Frames, clock ticks and the foreground at once, each on its own thread, as
// the host runs them: every frame, byte, tick and second must be counted
// exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "accounting/node_table.h"
#include "accounting/time_base.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"
#include "test_frames.h"

namespace {

// Stresses the accounting in three ways: a fixed run of frames and virtual seconds with an extra
// thread switching interrupts off and on, a run whose clock goes on for as long as frames arrive,
// and a run on the real-time clock. The main thread plays the foreground throughout. In the first
// two tests it takes once more after joining the producers, so that what arrived after its last
// take is still added before the totals are compared.
constexpr uint64_t kSecond = 1000000000;

std::vector<uint8_t> FrameNumber(uint32_t n) {
  uint8_t source[6];
  StationAddress(n % 600, source);  // more senders than the table holds
  const uint8_t ip[4] = {10, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  // The length asked for runs from 60 to 1514: n = 1454 gives 60 + 1454, and n = 1455 starts again
  // at 60.
  std::vector<uint8_t> frame = MakeIpFrame(source, ip, 60 + n % 1455);
  // One frame in three has its type overwritten with 0x8137. All frames are then IP or IPX, which
  // the sum of the two counters at the end relies on.
  if (n % 3 == 1) {  // IPX
    frame[12] = 0x81;
    frame[13] = 0x37;
  }
  return frame;
}

TEST(AccountingThreads, FramesTicksAndTakesTogether) {
  constexpr uint32_t kFrames = 60000;
  constexpr int kSeconds = 8;
  UseVirtualClockDrive();
  ResetClockModel();
  ASSERT_EQ(AllocCaptureBuffer(), 0);
  ResetAccounting();
  SelectTickRate(2);
  StartTimeBase();
  RestartCapture();
  SetCaptureMode(kCaptureRing);

  std::vector<std::vector<uint8_t>> frames;
  uint64_t bytes_sent = 0;
  for (uint32_t n = 0; n < kFrames; ++n) {
    frames.push_back(FrameNumber(n));
    bytes_sent += frames.back().size();
  }

  std::atomic<bool> done{false};
  // Counts the two producers only; the watcher runs until done is set.
  std::atomic<int> running{2};
  std::thread driver([&] {
    for (const std::vector<uint8_t>& frame : frames) {
      EnterInterruptLevel();
      DeliverFrame(frame);
      LeaveInterruptLevel();
    }
    --running;
  });
  std::thread clock([&] {
    // 1000000000 / 64 is exactly 15625000, so the 512 steps end on the eighth second with nothing
    // lost to rounding.
    for (int step = 0; step < kSeconds * 64; ++step) AdvanceVirtualClock(kSecond / 64);
    --running;
  });
  std::thread watcher([&] {
    // Another foreground-level thread with short CLI windows around port
    // reads, as StartTimeBase and StopTimeBase make them.
    while (!done.load()) {
      // The write to 0x70 selects the register that 0x71 then reads, so nothing may use these
      // ports between the two accesses.
      DisableInterrupts();
      OutByte(0x70, 0x0B);
      EXPECT_EQ(InByte(0x71) & 0x40, 0x40);
      EnableInterrupts();
      std::this_thread::yield();
    }
  });

  uint64_t frames_taken = 0, bytes_taken = 0;
  int seconds = 0;
  uint32_t counters[kProtocolCounterCount];
  auto take = [&] {
    // Takes at most one second per pass; those still pending after the producers end are drained
    // by the loop below.
    if (TakePendingSecond()) ++seconds;
    frames_taken += TakeSecondFrames();
    bytes_taken += TakeSecondBytes();
    CopyProtocolCounters(counters);
    EXPECT_LE(GetNodeCount(), kNodeTableSize);
    EXPECT_LE(CapturedCount(), kCaptureSlots);
  };
  while (running.load() > 0) take();
  driver.join();
  clock.join();
  take();
  while (TakePendingSecond()) ++seconds;
  // The watcher expects bit 0x40 to be set, so it is ended while the time base still runs.
  done = true;
  watcher.join();

  frames_taken += TakeSecondFrames();
  bytes_taken += TakeSecondBytes();
  EXPECT_EQ(frames_taken, kFrames);
  EXPECT_EQ(bytes_taken, bytes_sent);
  EXPECT_EQ(seconds, kSeconds);
  CopyProtocolCounters(counters);
  EXPECT_EQ(counters[kCounterIp] + counters[kCounterIpx], kFrames);
  EXPECT_EQ(GetNodeCount(), kNodeTableSize);

  // A running ring reports its current position as the count; switched off after wrapping, it
  // reports all its slots.
  SetCaptureMode(kCaptureOff);
  EXPECT_EQ(CapturedCount(), kCaptureSlots);
  EXPECT_EQ(CaptureWrapped(), 1);
  StopTimeBase();
  FreeCaptureBuffer();
  ResetClockModel();
}

// The foreground takes while frames and ticks arrive; nothing is lost or
// counted twice, whatever the interleaving.
TEST(AccountingThreads, TakesWhileFramesArrive) {
  constexpr uint32_t kFrames = 200000;
  UseVirtualClockDrive();
  ResetClockModel();
  ResetAccounting();
  SelectTickRate(2);
  StartTimeBase();
  std::vector<uint8_t> frame = FrameNumber(7);
  std::atomic<bool> driver_done{false};
  std::thread driver([&] {
    for (uint32_t n = 0; n < kFrames; ++n) {
      EnterInterruptLevel();
      DeliverFrame(frame);
      LeaveInterruptLevel();
    }
    driver_done = true;
  });
  // The number of ticks depends on how long the driver takes, so seconds are checked against the
  // ticks taken, not against a constant.
  std::thread clock([&] {
    while (!driver_done.load()) AdvanceVirtualClock(kSecond / 1024);
  });
  uint64_t frames_taken = 0, bytes_taken = 0;
  uint64_t ticks_taken = 0;
  while (!driver_done.load()) {
    frames_taken += TakeSecondFrames();
    bytes_taken += TakeSecondBytes();
    ticks_taken += TakeTicks();
  }
  driver.join();
  clock.join();
  frames_taken += TakeSecondFrames();
  bytes_taken += TakeSecondBytes();
  ticks_taken += TakeTicks();
  EXPECT_EQ(frames_taken, kFrames);
  EXPECT_EQ(bytes_taken, uint64_t{kFrames} * frame.size());
  // Whole seconds and ticks agree: every 1024th tick made a pending second.
  int seconds = 0;
  while (TakePendingSecond()) ++seconds;
  // The division drops the unfinished second: 2500 ticks must have made 2 seconds.
  EXPECT_EQ(static_cast<uint64_t>(seconds), ticks_taken / 1024);
  StopTimeBase();
  ResetClockModel();
}

// The real-time drive's own thread delivering ticks while frames arrive.
TEST(AccountingThreads, RealTimeDrive) {
  ResetClockModel();
  UseRealTimeClockDrive();
  ResetAccounting();
  SelectTickRate(2);
  StartTimeBase();
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    std::vector<uint8_t> frame = FrameNumber(3);
    while (!stop.load()) {
      EnterInterruptLevel();
      DeliverFrame(frame);
      LeaveInterruptLevel();
    }
  });
  // The limit keeps a clock that delivers nothing from hanging the test; seconds then stays 0 and
  // the check below fails.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int seconds = 0;
  while (seconds < 1 && std::chrono::steady_clock::now() < give_up) {
    if (TakePendingSecond()) ++seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  driver.join();
  StopTimeBase();
  ResetClockModel();
  UseVirtualClockDrive();
  EXPECT_EQ(seconds, 1);
  EXPECT_GT(TakeSecondFrames(), 0u);
}

}  // namespace
