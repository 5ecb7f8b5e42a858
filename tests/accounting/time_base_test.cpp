// The time base against the clock and interrupt controller models, on the
// virtual drive.
#include "accounting/time_base.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/clock_model.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/port_trace.h"
#include "platform/pc/ports.h"

namespace {

constexpr uint64_t kSecond = 1000000000;

uint8_t ReadCmos(uint8_t reg) {
  DisableInterrupts();
  OutByte(0x70, reg);
  uint8_t value = InByte(0x71);
  EnableInterrupts();
  return value;
}

void WriteCmos(uint8_t reg, uint8_t value) {
  DisableInterrupts();
  OutByte(0x70, reg);
  OutByte(0x71, value);
  EnableInterrupts();
}

uint8_t ReadInService(uint16_t command_port) {
  OutByte(command_port, 0x0B);
  return InByte(command_port);
}

// What the interrupted program had at vector 70h.
const uint8_t kOldCode[] = {0xCF};
const HandlerImage kOldHandler = {kOldCode, 1, nullptr, nullptr};

class TimeBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClockDrive();
    ResetClockModel();
    SetVector(0x70, &kOldHandler);
  }
  void TearDown() override {
    if (TimeBaseRunning()) StopTimeBase();
    SelectTickRate(1);
    ResetClockModel();
    SetVector(0x70, nullptr);
  }
  // Advances by `ticks` periods of the rate started at virtual time 0: tick k
  // falls at k * 1e9 / rate nanoseconds, rounded down.
  static void AdvanceTicks(uint64_t ticks, uint64_t per_second) {
    uint64_t now = VirtualClockNanoseconds();
    uint64_t done = 0;
    while ((done + 1) * kSecond / per_second <= now) ++done;
    uint64_t target = (done + ticks) * kSecond / per_second;
    AdvanceVirtualClock(target - now);
  }
};

TEST_F(TimeBaseTest, TickRateByMode) {
  struct Case {
    uint16_t mode;
    uint16_t ticks_per_second;
    uint8_t rate_code;
  } cases[] = {{0, 2, 15}, {1, 2, 15}, {2, 1024, 6}, {3, 2, 15}, {0xFFFF, 2, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SelectTickRate(c.mode);
    EXPECT_EQ(SelectedTicksPerSecond(), c.ticks_per_second);
    StartTimeBase();
    EXPECT_EQ(ReadCmos(0x0A), 0x20 | c.rate_code);
    AdvanceVirtualClock(kSecond);
    EXPECT_EQ(TakeTicks(), c.ticks_per_second);
    StopTimeBase();
  }
}

TEST_F(TimeBaseTest, StartAndStopPortSequences) {
  SelectTickRate(2);
  StartPortTrace();
  StartTimeBase();
  std::vector<PortAccess> start = StopPortTrace();
  std::vector<PortAccess> expected_start = {
      {'C', 0, 0},       {'I', 0xA1, 0xFE}, {'O', 0xA1, 0xFF}, {'S', 0, 0},       {'C', 0, 0},
      {'O', 0x70, 0x0A}, {'I', 0x71, 0x26}, {'O', 0x70, 0x0A}, {'O', 0x71, 0x26}, {'S', 0, 0},
      {'C', 0, 0},       {'O', 0x70, 0x0B}, {'I', 0x71, 0x02}, {'O', 0x70, 0x0B}, {'O', 0x71, 0x42},
      {'S', 0, 0},       {'C', 0, 0},       {'I', 0xA1, 0xFF}, {'O', 0xA1, 0xFE}, {'S', 0, 0}};
  ASSERT_EQ(start.size(), expected_start.size());
  for (size_t i = 0; i < start.size(); ++i) {
    EXPECT_EQ(start[i].kind, expected_start[i].kind) << i;
    EXPECT_EQ(start[i].port, expected_start[i].port) << i;
    EXPECT_EQ(start[i].value, expected_start[i].value) << i;
  }

  StartPortTrace();
  AdvanceTicks(1, 1024);
  std::vector<PortAccess> tick = StopPortTrace();
  std::vector<PortAccess> expected_tick = {
      {'C', 0, 0},       {'O', 0x70, 0x0C}, {'I', 0x71, 0xC0}, {'O', 0xA0, 0x20}, {'O', 0xA0, 0x0B},
      {'I', 0xA0, 0x00}, {'O', 0x20, 0x20}, {'O', 0x70, 0x0C}, {'I', 0x71, 0x00}, {'S', 0, 0}};
  ASSERT_EQ(tick.size(), expected_tick.size());
  for (size_t i = 0; i < tick.size(); ++i) {
    EXPECT_EQ(tick[i].kind, expected_tick[i].kind) << i;
    EXPECT_EQ(tick[i].port, expected_tick[i].port) << i;
    EXPECT_EQ(tick[i].value, expected_tick[i].value) << i;
  }

  StartPortTrace();
  StopTimeBase();
  std::vector<PortAccess> stop = StopPortTrace();
  std::vector<PortAccess> expected_stop = {
      {'C', 0, 0},       {'I', 0xA1, 0xFE}, {'O', 0xA1, 0xFF}, {'S', 0, 0}, {'C', 0, 0},
      {'I', 0xA1, 0xFF}, {'O', 0xA1, 0xFE}, {'S', 0, 0},       {'C', 0, 0}, {'O', 0x70, 0x0B},
      {'O', 0x71, 0x02}, {'O', 0x70, 0x0A}, {'O', 0x71, 0x26}, {'S', 0, 0}};
  ASSERT_EQ(stop.size(), expected_stop.size());
  for (size_t i = 0; i < stop.size(); ++i) {
    EXPECT_EQ(stop[i].kind, expected_stop[i].kind) << i;
    EXPECT_EQ(stop[i].port, expected_stop[i].port) << i;
    EXPECT_EQ(stop[i].value, expected_stop[i].value) << i;
  }
}

TEST_F(TimeBaseTest, StartStopPutsRegistersAndVectorBack) {
  // A clock left at 8 Hz with the alarm interrupt on, in binary 12-hour mode.
  WriteCmos(0x0A, 0x2D);
  WriteCmos(0x0B, 0x24);
  SelectTickRate(2);
  StartTimeBase();
  EXPECT_EQ(ReadCmos(0x0A), 0x26);
  EXPECT_EQ(ReadCmos(0x0B), 0x44);  // alarm and update-ended off, periodic on
  EXPECT_NE(GetVector(0x70), &kOldHandler);
  EXPECT_EQ(TimeBaseRunning(), 1);
  AdvanceVirtualClock(kSecond);
  StopTimeBase();
  EXPECT_EQ(TimeBaseRunning(), 0);
  EXPECT_EQ(ReadCmos(0x0A), 0x2D);
  EXPECT_EQ(ReadCmos(0x0B), 0x24);
  EXPECT_EQ(GetVector(0x70), &kOldHandler);
  EXPECT_EQ(InByte(0xA1) & 0x01, 0);
  EXPECT_FALSE(PeriodicInterruptEnabled());
}

TEST_F(TimeBaseTest, PendingSecondEveryTicksPerSecondTicks) {
  struct Case {
    uint16_t mode;
    uint64_t per_second;
  } cases[] = {{1, 2}, {2, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per_second);
    ResetClockModel();
    SelectTickRate(c.mode);
    StartTimeBase();
    for (int second = 0; second < 3; ++second) {
      AdvanceTicks(c.per_second - 1, c.per_second);
      EXPECT_FALSE(TakePendingSecond());
      AdvanceTicks(1, c.per_second);
      EXPECT_TRUE(TakePendingSecond());
      EXPECT_FALSE(TakePendingSecond());
    }
    StopTimeBase();
  }
}

TEST_F(TimeBaseTest, BacklogIsWorkedOffOneSecondAtATime) {
  SelectTickRate(2);
  StartTimeBase();
  AdvanceVirtualClock(3 * kSecond);
  EXPECT_TRUE(TakePendingSecond());
  EXPECT_TRUE(TakePendingSecond());
  EXPECT_TRUE(TakePendingSecond());
  EXPECT_FALSE(TakePendingSecond());
}

TEST_F(TimeBaseTest, PendingSecondsAreTakenTogetherUpToTheMostAsked) {
  SelectTickRate(2);
  StartTimeBase();
  EXPECT_EQ(TakePendingSeconds(UINT32_MAX), 0u);
  AdvanceVirtualClock(5 * kSecond);
  EXPECT_EQ(TakePendingSeconds(0), 0u);
  EXPECT_EQ(TakePendingSeconds(2), 2u);
  EXPECT_EQ(TakePendingSeconds(UINT32_MAX), 3u);
  EXPECT_FALSE(TakePendingSecond());
  // A stretch of hours as the virtual drive delivers it, a second short of
  // what the counter holds.
  AdvanceVirtualClock(32766 * kSecond);
  EXPECT_TRUE(TakePendingSecond());
  EXPECT_EQ(TakePendingSeconds(UINT32_MAX), 32765u);
}

TEST_F(TimeBaseTest, TakeTicksZeroesTheCount) {
  SelectTickRate(2);
  StartTimeBase();
  AdvanceVirtualClock(kSecond / 4);
  EXPECT_EQ(TakeTicks(), 256u);
  EXPECT_EQ(TakeTicks(), 0u);
  AdvanceTicks(1, 1024);
  EXPECT_EQ(TakeTicks(), 1u);
}

TEST_F(TimeBaseTest, StartZeroesCountersOfTheLastRun) {
  SelectTickRate(2);
  StartTimeBase();
  AdvanceVirtualClock(kSecond * 3 / 2);
  StopTimeBase();
  StartTimeBase();
  EXPECT_EQ(TakeTicks(), 0u);
  EXPECT_FALSE(TakePendingSecond());
}

TEST_F(TimeBaseTest, SelectTickRateWaitsForTheNextStart) {
  SelectTickRate(1);
  StartTimeBase();
  SelectTickRate(2);
  AdvanceVirtualClock(kSecond);
  EXPECT_EQ(TakeTicks(), 2u);
  EXPECT_TRUE(TakePendingSecond());
  EXPECT_FALSE(TakePendingSecond());
}

TEST_F(TimeBaseTest, NoEndOfInterruptToMasterWhileAnotherSlaveInterruptIsInService) {
  SelectTickRate(2);
  StartTimeBase();
  AdvanceTicks(1, 1024);
  EXPECT_EQ(ReadInService(0xA0), 0x00);
  EXPECT_EQ(ReadInService(0x20), 0x00);

  MarkSlaveInterruptInService(12);
  StartPortTrace();
  AdvanceTicks(1, 1024);
  std::vector<PortAccess> trace = StopPortTrace();
  EXPECT_EQ(TakeTicks(), 2u);
  for (const PortAccess& access : trace) {
    EXPECT_FALSE(access.kind == 'O' && access.port == 0x20) << "end-of-interrupt to the master";
  }
  EXPECT_EQ(ReadInService(0xA0), 0x10);  // IRQ 8 ended, IRQ 12 still in service
  EXPECT_EQ(ReadInService(0x20), 0x04);  // the cascade stays in service for IRQ 12

  // IRQ 12's handler ends: the clock goes on.
  OutByte(0xA0, 0x20);
  OutByte(0x20, 0x20);
  AdvanceTicks(1, 1024);
  EXPECT_EQ(TakeTicks(), 1u);
  EXPECT_EQ(ReadInService(0x20), 0x00);
}

}  // namespace

// A steady stretch of ticks delivered at once must leave the counters as the
// same ticks one by one: ticks taken, whole seconds pending, and where the
// next whole second falls.
TEST_F(TimeBaseTest, RepeatedTicksCountAsTheSameTicksOneByOne) {
  struct Case {
    uint16_t mode;
    uint32_t before;  // single ticks first
    uint32_t count;   // then this many more
  } cases[] = {{2, 0, 1},      {2, 0, 1023}, {2, 0, 1024}, {2, 1, 1023}, {2, 1, 1024},
               {2, 700, 2000}, {2, 1023, 1}, {2, 5, 5000}, {1, 0, 1},    {1, 1, 1},
               {1, 0, 2},      {1, 1, 7},    {1, 0, 9}};
  struct Outcome {
    uint32_t ticks;
    int seconds;
    uint32_t ticks_to_next_second;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [](const Case& c, bool repeat) {
    ResetClockModel();
    SelectTickRate(c.mode);
    StartTimeBase();
    Regs regs = ZeroRegs();
    for (uint32_t i = 0; i < c.before; ++i) TickHandler(regs);
    if (repeat) {
      RepeatTickHandler(c.count);
    } else {
      for (uint32_t i = 0; i < c.count; ++i) TickHandler(regs);
    }
    Outcome outcome{TakeTicks(), 0, 0};
    while (TakePendingSecond()) ++outcome.seconds;
    while (!TakePendingSecond()) {
      TickHandler(regs);
      ++outcome.ticks_to_next_second;
    }
    StopTimeBase();
    return outcome;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << ", " << c.before << " then " << c.count);
    Outcome one_by_one = run(c, false);
    Outcome at_once = run(c, true);
    EXPECT_EQ(at_once.ticks, one_by_one.ticks);
    EXPECT_EQ(at_once.seconds, one_by_one.seconds);
    EXPECT_EQ(at_once.ticks_to_next_second, one_by_one.ticks_to_next_second);
  }
}

// The clock's own delivery of a long stretch (steady runs at once) against
// the same stretch with the port trace on, which delivers tick by tick.
TEST_F(TimeBaseTest, SteadyRunsGiveTheCountsOfSingleDeliveries) {
  const uint64_t steps[] = {kSecond / 3,     1, kSecond - 7, kSecond * 5 / 2, kSecond / 1024,
                            3 * kSecond + 1, 0, kSecond};
  for (uint16_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> counts[2];
    for (int traced = 0; traced < 2; ++traced) {
      ResetClockModel();
      SelectTickRate(mode);
      StartTimeBase();
      if (traced) StartPortTrace();
      for (uint64_t step : steps) {
        AdvanceVirtualClock(step);
        counts[traced].push_back(TakeTicks());
        uint32_t seconds = 0;
        while (TakePendingSecond()) ++seconds;
        counts[traced].push_back(seconds);
      }
      if (traced) StopPortTrace();
      StopTimeBase();
    }
    EXPECT_EQ(counts[0], counts[1]);
  }
}
