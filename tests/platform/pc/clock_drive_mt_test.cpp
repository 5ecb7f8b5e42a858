// The real-time drive delivers periodic interrupts late but exactly: whoever
// looks (a frame's receiver, the foreground's CLI, a whole second) sees every
// interrupt due by then, once each and in order, and none that is not due.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/pc/clock_model.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"

namespace {

std::atomic<uint64_t> handler_calls{0};

void CountingHandler(Regs&) {
  handler_calls.fetch_add(1);
  OutByte(0x70, 0x0C);
  InByte(0x71);
  OutByte(0xA0, 0x20);
  OutByte(0x20, 0x20);
}

const uint8_t kCode[] = {0xCF};
const HandlerImage kCountingImage = {kCode, 1, CountingHandler, nullptr};

uint64_t Now() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Interrupts at 1024 a second due by `t` on a run that began at `origin`: the
// k-th falls floor(k × 976562.5 ns) after it.
uint64_t DueBy(uint64_t origin, uint64_t t) {
  if (t < origin) return 0;
  return (2 * (t - origin + 1) - 1) / 1953125;
}

// What a whole second saw of the handler's runs when it completed.
std::vector<uint64_t> calls_at_second;
std::atomic<int> seconds_seen{0};
void RecordSecond() {
  if (seconds_seen.load() < 3) calls_at_second.push_back(handler_calls.load());
  seconds_seen.fetch_add(1);
}

class RealTimeDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClockModel();
    UseRealTimeClockDrive();
    SetVector(0x70, &kCountingImage);
    handler_calls = 0;
    calls_at_second.clear();
    seconds_seen = 0;
  }
  void TearDown() override {
    SetWholeSecondHook(nullptr);
    ResetClockModel();
    UseVirtualClockDrive();
    SetVector(0x70, nullptr);
  }
  // 1024 a second, from between the two times returned.
  void Enable(uint64_t& before, uint64_t& after) {
    DisableInterrupts();
    OutByte(0x70, 0x0A);
    OutByte(0x71, 0x26);
    OutByte(0x70, 0x0B);
    before = Now();
    OutByte(0x71, 0x42);
    after = Now();
    EnableInterrupts();
  }
};

// Frames on one thread and the foreground's CLIs on another, each reading
// the count of handler runs where it may: never short of what was due before
// it looked, never beyond what was due when it had looked.
TEST_F(RealTimeDrive, EveryLookSeesExactlyTheInterruptsDue) {
  uint64_t before = 0, after = 0;
  Enable(before, after);
  std::atomic<bool> stop{false};
  struct Look {
    uint64_t start, seen, end;
  };
  std::vector<Look> frames, clis;
  std::thread driver([&] {
    while (!stop.load()) {
      uint64_t start = Now();
      EnterInterruptLevel();
      CatchUpPeriodicInterrupts();  // as the driver does before a receiver
      uint64_t seen = handler_calls.load();
      LeaveInterruptLevel();
      frames.push_back({start, seen, Now()});
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
  });
  while (clis.size() < 300) {
    uint64_t start = Now();
    DisableInterrupts();
    uint64_t seen = handler_calls.load();
    EnableInterrupts();
    clis.push_back({start, seen, Now()});
    std::this_thread::sleep_for(std::chrono::microseconds(1300));
  }
  stop = true;
  driver.join();
  for (const std::vector<Look>* looks : {&frames, &clis}) {
    ASSERT_FALSE(looks->empty());
    uint64_t last = 0;
    for (const Look& look : *looks) {
      EXPECT_GE(look.seen, DueBy(after, look.start));
      EXPECT_LE(look.seen, DueBy(before, look.end));
      EXPECT_GE(look.seen, last);
      last = look.seen;
    }
  }
}

// With nobody looking, the drive's thread still completes each whole second
// on time in logic terms: the second comes with exactly its interrupts, after
// every one before it.
TEST_F(RealTimeDrive, WholeSecondsComeWithAllTheirInterrupts) {
  SetWholeSecondHook(RecordSecond);
  uint64_t before = 0, after = 0;
  Enable(before, after);
  while (seconds_seen.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DisableInterrupts();  // the hook's record is read under the drive's own order
  std::vector<uint64_t> seen = calls_at_second;
  EnableInterrupts();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], 1024u);
  EXPECT_EQ(seen[1], 2048u);
  EXPECT_GE(PeriodicSecondsDelivered(), 2u);
}

// A frame yet to be handed on holds back the interrupts due after it, from
// every catch-up and from the whole second, until its source moves the hold.
TEST_F(RealTimeDrive, InterruptsAfterAFrameWaitForIt) {
  SetWholeSecondHook(RecordSecond);
  uint64_t before = 0, after = 0;
  Enable(before, after);
  uint64_t frame_due = after + 1500000000;  // between the first and second whole second
  HoldPeriodicInterruptsAfter(frame_due);
  while (Now() < frame_due + 700000000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DisableInterrupts();
  uint64_t seen = handler_calls.load();
  EnableInterrupts();
  EXPECT_GE(seen, DueBy(after, frame_due));
  EXPECT_LE(seen, DueBy(before, frame_due));
  EXPECT_EQ(seconds_seen.load(), 1);
  // The frame handed on: the second waiting behind it comes, with all its
  // interrupts.
  HoldPeriodicInterruptsAfter(UINT64_MAX);
  while (seconds_seen.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DisableInterrupts();
  std::vector<uint64_t> at_seconds = calls_at_second;
  EnableInterrupts();
  ASSERT_GE(at_seconds.size(), 2u);
  EXPECT_EQ(at_seconds[0], 1024u);
  EXPECT_EQ(at_seconds[1], 2048u);
}

}  // namespace
