// The CMOS clock and interrupt controller models under the virtual drive.
#include "platform/pc/clock_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/port_trace.h"
#include "platform/pc/ports.h"

namespace {

constexpr uint64_t kSecond = 1000000000;

std::atomic<int> handler_calls{0};
bool read_c = true;
bool send_eoi = true;

// A handler in the BIOS's manner: acknowledge the clock, then both controllers.
void CountingHandler(Regs&) {
  handler_calls.fetch_add(1);
  if (read_c) {
    OutByte(0x70, 0x0C);
    InByte(0x71);
  }
  if (send_eoi) {
    OutByte(0xA0, 0x20);
    OutByte(0x20, 0x20);
  }
}

std::atomic<int> repeated_runs{0};
void RepeatCounting(uint32_t count) {
  handler_calls.fetch_add(static_cast<int>(count));
  repeated_runs.fetch_add(static_cast<int>(count));
}

const uint8_t kCode[] = {0xCF};
const HandlerImage kCountingImage = {kCode, 1, CountingHandler, nullptr};
// The same handler, with its runs countable in a stretch.
const HandlerImage kRepeatingImage = {kCode, 1, CountingHandler, RepeatCounting};

// A second handler of the same kind, counting apart.
int other_calls = 0;
void OtherHandler(Regs&) {
  ++other_calls;
  OutByte(0x70, 0x0C);
  InByte(0x71);
  OutByte(0xA0, 0x20);
  OutByte(0x20, 0x20);
}
void RepeatOther(uint32_t count) { other_calls += static_cast<int>(count); }
const HandlerImage kOtherImage = {kCode, 1, OtherHandler, nullptr};
const HandlerImage kOtherRepeatingImage = {kCode, 1, OtherHandler, RepeatOther};

uint8_t ReadCmos(uint8_t reg) {
  OutByte(0x70, reg);
  return InByte(0x71);
}

void WriteCmos(uint8_t reg, uint8_t value) {
  OutByte(0x70, reg);
  OutByte(0x71, value);
}

uint8_t SlaveInService() {
  OutByte(0xA0, 0x0B);
  return InByte(0xA0);
}

class ClockModel : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClockDrive();
    ResetClockModel();
    SetVector(0x70, &kCountingImage);
    handler_calls = 0;
    read_c = true;
    send_eoi = true;
  }
  void TearDown() override {
    ResetClockModel();
    SetVector(0x70, nullptr);
  }
  // Periodic interrupt on at `rate`.
  void EnablePeriodic(uint8_t rate) {
    WriteCmos(0x0A, static_cast<uint8_t>(0x20 | rate));
    WriteCmos(0x0B, 0x42);
  }
};

TEST_F(ClockModel, PowerOnRegisters) {
  EXPECT_EQ(ReadCmos(0x0A), 0x26);
  EXPECT_EQ(ReadCmos(0x0B), 0x02);
  EXPECT_EQ(ReadCmos(0x0C), 0x00);
  EXPECT_EQ(ReadCmos(0x0D), 0x80);
  EXPECT_EQ(InByte(0xA1), 0xFE);
  EXPECT_EQ(InByte(0x21), 0xF8);
  EXPECT_FALSE(PeriodicInterruptEnabled());
}

TEST_F(ClockModel, RateSelectGivesInterruptsPerSecond) {
  struct Case {
    uint8_t rate;
    int per_second;
  } cases[] = {{15, 2}, {14, 4}, {6, 1024}, {3, 8192}, {2, 128}, {1, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ResetClockModel();
    handler_calls = 0;
    EnablePeriodic(c.rate);
    EXPECT_TRUE(PeriodicInterruptEnabled());
    AdvanceVirtualClock(kSecond - 1);
    EXPECT_EQ(handler_calls.load(), c.per_second - 1);
    AdvanceVirtualClock(1);  // the last one falls exactly on the second
    EXPECT_EQ(handler_calls.load(), c.per_second);
    EXPECT_EQ(PeriodicSecondsDelivered(), 1u);
  }
}

TEST_F(ClockModel, NothingWithoutEnableRateOrDivider) {
  struct Case {
    uint8_t a, b;
  } cases[] = {{0x26, 0x02}, {0x20, 0x42}, {0x66, 0x42}, {0x06, 0x42}};
  for (const Case& c : cases) {
    ResetClockModel();
    handler_calls = 0;
    WriteCmos(0x0A, c.a);
    WriteCmos(0x0B, c.b);
    AdvanceVirtualClock(kSecond);
    EXPECT_EQ(handler_calls.load(), 0) << int(c.a) << " " << int(c.b);
  }
}

TEST_F(ClockModel, RegisterCFlagsClearOnRead) {
  WriteCmos(0x0A, 0x2F);
  WriteCmos(0x0B, 0x42);
  SetVector(0x70, nullptr);  // acknowledged by the BIOS stand-in
  OutByte(0xA1, 0xFF);       // masked: the flags stay for us to read
  AdvanceVirtualClock(kSecond / 2);
  EXPECT_EQ(ReadCmos(0x0C), 0xC0);
  EXPECT_EQ(ReadCmos(0x0C), 0x00);
}

TEST_F(ClockModel, MaskedRequestWaitsForUnmask) {
  EnablePeriodic(15);
  OutByte(0xA1, 0xFF);
  AdvanceVirtualClock(kSecond);
  EXPECT_EQ(handler_calls.load(), 0);
  OutByte(0xA1, 0xFE);
  AdvanceVirtualClock(0);
  EXPECT_EQ(handler_calls.load(), 1);
  // The two periods passed while masked collapse into one request.
  AdvanceVirtualClock(kSecond / 2);
  EXPECT_EQ(handler_calls.load(), 2);
}

TEST_F(ClockModel, UnacknowledgedInterruptBlocksTheNext) {
  struct Case {
    bool read_c, send_eoi;
    int calls;
  } cases[] = {{true, true, 4}, {false, true, 1}, {true, false, 1}, {false, false, 1}};
  for (const Case& c : cases) {
    ResetClockModel();
    handler_calls = 0;
    read_c = c.read_c;
    send_eoi = c.send_eoi;
    EnablePeriodic(14);
    AdvanceVirtualClock(kSecond);
    EXPECT_EQ(handler_calls.load(), c.calls) << c.read_c << c.send_eoi;
  }
}

TEST_F(ClockModel, NoDeliveryWhileInterruptsDisabled) {
  EnablePeriodic(15);
  DisableInterrupts();
  AdvanceVirtualClock(kSecond / 2);
  EXPECT_EQ(handler_calls.load(), 0);
  EnableInterrupts();
  AdvanceVirtualClock(0);
  EXPECT_EQ(handler_calls.load(), 1);
}

TEST_F(ClockModel, AdvanceOnAnotherThreadWaitsForSti) {
  EnablePeriodic(15);
  DisableInterrupts();
  std::thread advancer([] { AdvanceVirtualClock(kSecond / 2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handler_calls.load(), 0);  // held off by the CLI
  EnableInterrupts();
  advancer.join();
  EXPECT_EQ(handler_calls.load(), 1);
}

TEST_F(ClockModel, InServiceRegisterAndEndOfInterrupt) {
  send_eoi = false;
  EnablePeriodic(15);
  AdvanceVirtualClock(kSecond / 2);
  ASSERT_EQ(handler_calls.load(), 1);
  EXPECT_EQ(SlaveInService(), 0x01);
  OutByte(0x20, 0x0B);
  EXPECT_EQ(InByte(0x20), 0x04);  // the cascade input on the master
  MarkSlaveInterruptInService(12);
  EXPECT_EQ(SlaveInService(), 0x11);
  OutByte(0xA0, 0x20);  // non-specific: the highest priority, IRQ 8, ends
  EXPECT_EQ(SlaveInService(), 0x10);
  OutByte(0xA0, 0x20);
  EXPECT_EQ(SlaveInService(), 0x00);
  OutByte(0x20, 0x20);
  OutByte(0x20, 0x0B);
  EXPECT_EQ(InByte(0x20), 0x00);
  // OCW3 back to the request register.
  OutByte(0xA0, 0x0A);
  EXPECT_EQ(InByte(0xA0), 0x00);
}

TEST_F(ClockModel, VectorThatRunsNothingIsAcknowledgedLikeTheBios) {
  SetVector(0x70, nullptr);
  EnablePeriodic(15);
  AdvanceVirtualClock(2 * kSecond);
  EXPECT_EQ(SlaveInService(), 0x00);
  EXPECT_EQ(PeriodicSecondsDelivered(), 2u);
}

TEST_F(ClockModel, SecondsDeliveredCountFromEnable) {
  EnablePeriodic(6);
  AdvanceVirtualClock(kSecond * 5 / 2);
  EXPECT_EQ(PeriodicSecondsDelivered(), 2u);
  WriteCmos(0x0B, 0x02);
  WriteCmos(0x0B, 0x42);
  EXPECT_EQ(PeriodicSecondsDelivered(), 0u);
  AdvanceVirtualClock(kSecond);
  EXPECT_EQ(PeriodicSecondsDelivered(), 1u);
  EXPECT_EQ(VirtualClockNanoseconds(), kSecond * 7 / 2);
}

TEST_F(ClockModel, RealTimeDriveDeliversUntilReset) {
  UseRealTimeClockDrive();
  EXPECT_FALSE(VirtualClockDriveInUse());
  EnablePeriodic(6);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handler_calls.load() < 50 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(handler_calls.load(), 50);
  ResetClockModel();
  int after_reset = handler_calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(handler_calls.load(), after_reset);
  UseVirtualClockDrive();
}

TEST_F(ClockModel, PortTraceRecordsAccessesInOrder) {
  StartPortTrace();
  DisableInterrupts();
  OutByte(0x70, 0x0A);
  InByte(0x71);
  EnableInterrupts();
  std::vector<PortAccess> trace = StopPortTrace();
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].kind, 'C');
  EXPECT_EQ(trace[1].kind, 'O');
  EXPECT_EQ(trace[1].port, 0x70);
  EXPECT_EQ(trace[2].kind, 'I');
  EXPECT_EQ(trace[2].value, 0x26);
  EXPECT_EQ(trace[3].kind, 'S');
}

// What the clock's interrupts did, seen after each step of a run and at each
// whole second.
struct Observed {
  std::vector<uint64_t> values;
  bool operator==(const Observed&) const = default;
};
Observed whole_seconds;
void RecordWholeSecond() {
  whole_seconds.values.push_back(VirtualClockNanoseconds());
  whole_seconds.values.push_back(static_cast<uint64_t>(handler_calls.load()));
}

// A fresh clock with the counting handler, repeating or not, and nothing
// observed yet.
void StartObservedRun(bool repeating) {
  ResetClockModel();
  SetVector(0x70, repeating ? &kRepeatingImage : &kCountingImage);
  handler_calls = 0;
  repeated_runs = 0;
  whole_seconds = Observed{};
  SetWholeSecondHook(RecordWholeSecond);
}

// A handler that can repeat gets steady stretches at once; what anyone can see
// of them stays what single deliveries give: the handler's runs, the seconds,
// the time at each whole second, the registers.
TEST_F(ClockModel, SteadyStretchesLookLikeSingleDeliveries) {
  const uint64_t steps[] = {kSecond - 1,     1, kSecond / 3,    1,       kSecond - 7,
                            kSecond * 5 / 2, 0, kSecond / 1024, kSecond, 3};
  for (uint8_t rate : {15, 6, 3, 1}) {
    SCOPED_TRACE(int(rate));
    Observed seen[2];
    Observed seconds[2];
    for (int repeating = 0; repeating < 2; ++repeating) {
      StartObservedRun(repeating);
      EnablePeriodic(rate);
      for (uint64_t step : steps) {
        AdvanceVirtualClock(step);
        seen[repeating].values.insert(
            seen[repeating].values.end(),
            {static_cast<uint64_t>(handler_calls.load()), PeriodicSecondsDelivered(),
             VirtualClockNanoseconds(), SlaveInService(), ReadCmos(0x0C)});
      }
      SetWholeSecondHook(nullptr);
      seconds[repeating] = whole_seconds;
      if (repeating) {
        EXPECT_GT(repeated_runs.load(), 0);  // stretches were delivered at once
      }
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seconds[1], seconds[0]);
  }
}

// A busy wire advances the clock by less than a period at a time, so most
// periodic interrupts come one by one between two advances, into devices
// nothing touched since the one before; a quieter one brings a few or many at
// a time. Whatever the foreground does to the devices between advances, the
// repeating handler's deliveries look as the plain handler's: runs, seconds,
// time, the whole seconds, the registers.
TEST_F(ClockModel, TicksBetweenBusyAdvancesLookLikeSingleDeliveries) {
  enum Action {
    kNothing,
    kRamWrite,
    kRamRead,
    kReadC,
    kDataPort,
    kMaskUnmask,
    kInService,
    kRate,
    kCli,
    kVector
  };
  struct Case {
    const char* name;
    uint8_t rate;
    uint64_t step;  // nanoseconds per advance
    Action action;  // done before every 50th advance
  } cases[] = {
      {"steady", 6, 150000, kNothing},
      {"steady, a period per advance", 6, kSecond / 1024, kNothing},
      {"steady, fast rate", 3, 60000, kNothing},
      {"steady, slow rate", 15, 150000000, kNothing},
      {"a few per advance", 6, 2500000, kNothing},
      {"seconds per advance", 15, 2300000001, kNothing},
      {"a few per advance, data port read", 6, 2500000, kDataPort},
      {"CMOS RAM written", 6, 150000, kRamWrite},
      {"CMOS RAM read", 6, 150000, kRamRead},
      {"register C read", 6, 150000, kReadC},
      {"data port read, index left for the next", 6, 150000, kDataPort},
      {"masked for an advance", 6, 700000, kMaskUnmask},
      {"another interrupt in service", 6, 300000, kInService},
      {"rate changed", 6, 150000, kRate},
      {"interrupts disabled over advances", 6, 150000, kCli},
      {"another handler in turn", 6, 150000, kVector},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Observed seen[2];
    Observed seconds[2];
    for (int repeating = 0; repeating < 2; ++repeating) {
      StartObservedRun(repeating);
      EnablePeriodic(c.rate);
      uint8_t rate = c.rate;
      bool masked = false;
      bool disabled = false;
      bool other = false;
      other_calls = 0;
      for (int i = 0; i < 20000; ++i) {
        if (i % 50 == 0) {
          switch (c.action) {
            case kNothing:
              break;
            case kRamWrite:
              WriteCmos(0x20, static_cast<uint8_t>(i));
              break;
            case kRamRead:
              seen[repeating].values.push_back(ReadCmos(0x20));
              break;
            case kReadC:
              seen[repeating].values.push_back(ReadCmos(0x0C));
              break;
            case kDataPort:  // reads where the index stands: 20h, or where a handler left it
              seen[repeating].values.push_back(InByte(0x71));
              WriteCmos(0x20, 0x5A);
              break;
            case kMaskUnmask:
              OutByte(0xA1, masked ? 0x00 : 0x01);
              masked = !masked;
              break;
            case kInService:
              if (i % 100 == 0) {
                MarkSlaveInterruptInService(12);
              } else {
                OutByte(0xA0, 0x20);
                OutByte(0x20, 0x20);
              }
              break;
            case kRate:
              rate = rate == 6 ? 5 : 6;
              WriteCmos(0x0A, static_cast<uint8_t>(0x20 | rate));
              break;
            case kVector:
              other = !other;
              SetVector(0x70, other ? (repeating ? &kOtherRepeatingImage : &kOtherImage)
                                    : (repeating ? &kRepeatingImage : &kCountingImage));
              break;
            case kCli:
              if (disabled) {
                EnableInterrupts();
              } else {
                DisableInterrupts();
              }
              disabled = !disabled;
              break;
          }
        }
        AdvanceVirtualClock(c.step);
        seen[repeating].values.insert(
            seen[repeating].values.end(),
            {static_cast<uint64_t>(handler_calls.load()), static_cast<uint64_t>(other_calls),
             PeriodicSecondsDelivered(), VirtualClockNanoseconds()});
      }
      if (disabled) EnableInterrupts();
      SetWholeSecondHook(nullptr);
      seen[repeating].values.insert(seen[repeating].values.end(),
                                    {SlaveInService(), ReadCmos(0x0C), ReadCmos(0x0A), InByte(0xA1),
                                     InByte(0x21), ReadCmos(0x20)});
      OutByte(0x20, 0x0B);
      seen[repeating].values.push_back(InByte(0x20));
      seconds[repeating] = whole_seconds;
      if (repeating) {
        EXPECT_GT(repeated_runs.load(), 0);
      }
    }
    EXPECT_GT(seconds[0].values.size(), 0u);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seconds[1], seconds[0]);
  }
}

// Handlers that give a repeat but whose runs need not leave the chips as they
// found them: each is delivered at once only from where its runs do, and what
// anyone can see stays what the same handler without a repeat gives.
enum class HandlerWay { kRamConstant, kRamCounter, kTwoSlaveEnds, kRegisterCUnread };
HandlerWay handler_way = HandlerWay::kRamConstant;
void WayHandler(Regs&) {
  handler_calls.fetch_add(1);
  switch (handler_way) {
    case HandlerWay::kRamConstant:  // the same byte every run
      WriteCmos(0x21, 0x5A);
      break;
    case HandlerWay::kRamCounter:  // a byte that counts the runs
      WriteCmos(0x21, static_cast<uint8_t>(ReadCmos(0x21) + 1));
      break;
    case HandlerWay::kTwoSlaveEnds:  // ends a further slave interrupt each run
      OutByte(0xA0, 0x20);
      break;
    case HandlerWay::kRegisterCUnread:
      break;
  }
  if (handler_way != HandlerWay::kRegisterCUnread) ReadCmos(0x0C);
  OutByte(0xA0, 0x20);
  OutByte(0x20, 0x20);
}
const HandlerImage kWayImage = {kCode, 1, WayHandler, nullptr};
const HandlerImage kWayRepeatingImage = {kCode, 1, WayHandler, RepeatCounting};

TEST_F(ClockModel, HandlerStretchedOnlyWhereItsRunsRepeat) {
  struct Case {
    const char* name;
    HandlerWay way;
    bool at_once;  // some ticks are delivered at once
  } cases[] = {
      {"writes a constant to CMOS RAM", HandlerWay::kRamConstant, true},
      {"counts its runs in CMOS RAM", HandlerWay::kRamCounter, false},
      {"ends two slave interrupts, three more in service", HandlerWay::kTwoSlaveEnds, true},
      {"leaves register C unread", HandlerWay::kRegisterCUnread, false},
  };
  // Steps of a busy wire, of a few ticks and of seconds; the chips are read
  // after every seventh.
  const uint64_t steps[] = {150000,          kSecond / 1024, 2500000, kSecond - 7, 1,
                            kSecond * 5 / 2, 300000,         0,       kSecond / 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Observed seen[2];
    Observed seconds[2];
    for (int repeating = 0; repeating < 2; ++repeating) {
      StartObservedRun(repeating);
      handler_way = c.way;
      SetVector(0x70, repeating ? &kWayRepeatingImage : &kWayImage);
      for (int irq : {12, 13, 14}) MarkSlaveInterruptInService(irq);
      EnablePeriodic(6);
      for (int i = 0; i < 300; ++i) {
        AdvanceVirtualClock(steps[i % std::size(steps)]);
        seen[repeating].values.insert(seen[repeating].values.end(),
                                      {static_cast<uint64_t>(handler_calls.load()),
                                       PeriodicSecondsDelivered(), VirtualClockNanoseconds()});
        if (i % 7 == 0) {
          OutByte(0x20, 0x0B);
          seen[repeating].values.insert(seen[repeating].values.end(),
                                        {SlaveInService(), InByte(0x20), ReadCmos(0x21)});
        }
      }
      SetWholeSecondHook(nullptr);
      seen[repeating].values.insert(seen[repeating].values.end(),
                                    {SlaveInService(), ReadCmos(0x0C), ReadCmos(0x21)});
      seconds[repeating] = whole_seconds;
      EXPECT_EQ(repeated_runs.load() > 0, repeating && c.at_once);
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seconds[1], seconds[0]);
  }
}

// Nothing is delivered at once where a single delivery would not go through
// (a masked line), where the handler has no repeat, or while the port trace
// runs (it sees every access).
TEST_F(ClockModel, NoStretchWhereSingleDeliveriesWouldDiffer) {
  SetVector(0x70, &kRepeatingImage);
  EnablePeriodic(6);
  AdvanceVirtualClock(kSecond / 4);
  EXPECT_EQ(handler_calls.load(), 256);

  OutByte(0xA1, 0x01);  // masked: the first request waits
  AdvanceVirtualClock(kSecond / 4);
  EXPECT_EQ(handler_calls.load(), 256);
  OutByte(0xA1, 0x00);
  AdvanceVirtualClock(1);
  EXPECT_EQ(handler_calls.load(), 257);

  repeated_runs = 0;
  SetVector(0x70, &kCountingImage);
  AdvanceVirtualClock(kSecond / 4);
  EXPECT_EQ(handler_calls.load(), 257 + 256);
  EXPECT_EQ(repeated_runs.load(), 0);

  SetVector(0x70, &kRepeatingImage);
  StartPortTrace();
  AdvanceVirtualClock(kSecond / 8);
  std::vector<PortAccess> trace = StopPortTrace();
  EXPECT_EQ(handler_calls.load(), 257 + 256 + 128);
  EXPECT_EQ(repeated_runs.load(), 0);
  EXPECT_EQ(trace.size(), 128u * 4);
}

}  // namespace
