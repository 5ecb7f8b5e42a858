// Utilisation, counter differences and the monitor series.
#include "accounting/sampling.h"

#include <gtest/gtest.h>

#include <vector>

#include "accounting/monitor_series.h"
#include "platform/dos/dos.h"
#include "platform/host/host_machine.h"
#include "platform/net/link_speed.h"
#include "platform/services/host_services.h"

namespace {

TEST(Sampling, Utilisation) {
  struct Case {
    uint32_t frames;
    uint64_t bytes;
    uint32_t tenths;
  } cases[] = {
      {0, 0, 0},
      {0, 1239, 0},
      {0, 1240, 1},
      {1000, 1000000, 816},
      {812, 812 * 1514, 999},
      {14880, 14880 * 60, 864},
      {1, 1228, 1},  // 12 + 1228 = 1240
      // Past 3276.7 % and past 16 bits the whole figure stands.
      {0, 32767u * 1240u, 32767},
      {0, 32768u * 1240u, 32768},
      {0, 65536u * 1240u, 65536},
      {700, 700u * 65535u, (700u * 12 + 700u * 65535) / 1240},
      // The sum does not wrap at 2^32: 12 + 2^32 - 4 = 2^32 + 8.
      {1, 0xFFFFFFFCu, 3463683},
      {65538, 65538ull * 65535, (65538ull * 12 + 65538ull * 65535) / 1240},
      // Above 2^32 - 1 tenths the figure reads as its top.
      {0, 0xFFFFFFFFull * 1240 + 1239, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 0xFFFFFFFFFFFFull, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utilisation(c.frames, c.bytes), c.tenths) << c.frames << " " << c.bytes;
  }
  // Shown as whole per cent and tenths.
  uint32_t u = Utilisation(1000, 1000000);
  EXPECT_EQ(u / 10, 81u);
  EXPECT_EQ(u % 10, 6u);
}

// On another link the divisor grows with it: 1240 × link / 10 Mbit/s, so a
// 10 Gbit/s second of 1.2 GB neither wraps nor overflows, and a 100 Gbit/s
// second of more than 2^32 bytes reads as the share it is.
TEST(Sampling, UtilisationAgainstTheLinkSpeed) {
  struct Case {
    uint64_t link;
    uint32_t frames;
    uint64_t bytes;
    uint32_t tenths;
  } cases[] = {
      {1'000'000'000, 1000, 1000000, 8},            // 81.6 % of 10M is 0.8 % of 1G
      {1'000'000'000, 81208, 81208u * 1514u, 999},  // a full gigabit of large frames
      {1'000'000'000, 0, 123999, 0},
      {1'000'000'000, 0, 124000, 1},
      {100'000'000, 14880, 14880 * 60, 86},
      {2'500'000'000, 0, 310'000'000, 1000},
      {10'000'000'000, 812080, 812080u * 1514u, 999},
      {1'000'000, 1000, 1000000, 8161},  // a slower line than 10M
      {1'000'000, 0, 0xFFFFFFFFu, 34636833},
      // 65,538 frames of 65,535 bytes: 2^32 + 65,534 bytes, 34.4 Gbit/s.
      {100'000'000'000, 65538, 65538ull * 65535, 346},
      {400'000'000'000, 65538, 65538ull * 65535, 86},
      // 14.88 M minimum frames a second on 10 Gbit/s, as 14,880 on 10 Mbit/s.
      {10'000'000'000, 14'880'952, 14'880'952ull * 60, 864},
      // A slow link told of a huge second: the top, not a wrapped figure.
      {64'000, 0xFFFFFFFFu, 0xFFFFFFFFFFFFull, 0xFFFFFFFFu},
  };
  // The system reads the host's link speed through the host services.
  InstallHostServices();
  for (const Case& c : cases) {
    SetLinkBitsPerSecond(c.link);
    EXPECT_EQ(Utilisation(c.frames, c.bytes), c.tenths)
        << c.link << " " << c.frames << " " << c.bytes;
  }
  SetLinkBitsPerSecond(kDefaultLinkBits);
  EXPECT_EQ(Utilisation(1000, 1000000), 816u);
  SetHostServices(HostServices{});
}

TEST(Sampling, LinkSpeedValues) {
  struct Case {
    const char* text;
    int result;
    uint64_t bits;
  } cases[] = {
      {"10M", 0, 10'000'000},
      {"100M", 0, 100'000'000},
      {"1G", 0, 1'000'000'000},
      {"2.5G", 0, 2'500'000'000},
      {"10G", 0, 10'000'000'000},
      {"400G", 0, 400'000'000'000},
      {"1000000", 0, 1'000'000},
      {"64k", 0, 64'000},
      {"1g", 0, 1'000'000'000},
      {"0", -1, 0},
      {"0M", -1, 0},
      {"400.1G", -1, 0},
      {"1T", -1, 0},
      {"-1G", -1, 0},
      {"", -1, 0},
      {"G", -1, 0},
      {"0x10", -1, 0},
      {"1e9", -1, 0},
      {"1GG", -1, 0},
      {"fast", -1, 0},
      {"1 G", -1, 0},
  };
  for (const Case& c : cases) {
    uint64_t bits = 0;
    EXPECT_EQ(ParseLinkSpeed(c.text, bits), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(bits, c.bits) << c.text;
    }
  }
}

TEST(Sampling, CounterDelta) {
  struct Case {
    uint32_t current, previous, delta;
  } cases[] = {
      {16, 0xFFFFFFF0u, 32}, {100, 40, 60}, {5, 5, 0}, {0, 1, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu, 1}};
  for (const Case& c : cases) EXPECT_EQ(CounterDelta(c.current, c.previous), c.delta);
}

class Series : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AllocMonitorSeries(), 0); }
  void TearDown() override {
    FreeMonitorSeries();
    SetMemoryLimit(0);
  }
};

TEST_F(Series, StoresWholeFiguresUntilFull) {
  const MonitorSeries& series = GetMonitorSeries();
  EXPECT_EQ(series.count, 0u);
  StoreMonitorSample(0x12345, 999, 0x10007);
  EXPECT_EQ(series.frames[0], 0x12345u);
  EXPECT_EQ(series.utilisation[0], 999u);
  EXPECT_EQ(series.errors[0], 0x10007u);
  // 10 Gbit/s of minimum frames, and the top of each figure.
  StoreMonitorSample(14'880'952, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(series.frames[1], 14'880'952u);
  EXPECT_EQ(series.utilisation[1], 0xFFFFFFFFu);
  EXPECT_EQ(series.errors[1], 0xFFFFFFFFu);
  ClearMonitorSeries();
  StoreMonitorSample(0, 0, 0);
  for (uint32_t i = 1; i < 32767; ++i) StoreMonitorSample(i, i % 1000, i % 3);
  EXPECT_EQ(series.count, 32767u);
  EXPECT_EQ(series.frames[32766], 32766u);
  // The 32768th second is counted, not stored: the blocks hold 32767.
  StoreMonitorSample(0xAAAA, 0xBBBB, 0xCCCC);
  EXPECT_EQ(series.count, 32768u);
  EXPECT_EQ(series.frames[32766], 32766u);
  ClearMonitorSeries();
  EXPECT_EQ(series.count, 0u);
  EXPECT_EQ(series.frames[1], 1u);  // contents stay
}

// Empty seconds stored at once are those of as many single samples: from an
// empty series, up to the last element, across it, and past it.
TEST_F(Series, EmptySamplesAtOnceAreSingleSamples) {
  struct Case {
    uint32_t before;  // samples stored first
    uint32_t count;
  } cases[] = {{0, 1}, {0, 1000}, {5, 32762}, {100, 32667}, {32760, 20}, {32767, 5}, {40000, 3}};
  const MonitorSeries& series = GetMonitorSeries();
  std::vector<uint32_t> single[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.count);
    for (int way = 0; way < 2; ++way) {
      ClearMonitorSeries();
      for (uint32_t i = 0; i < 32767; ++i) StoreMonitorSample(7, 8, 9);  // older contents
      ClearMonitorSeries();
      for (uint32_t i = 0; i < c.before; ++i) StoreMonitorSample(i + 1, i % 1000 + 1, i % 3 + 1);
      if (way == 0) {
        for (uint32_t i = 0; i < c.count; ++i) StoreMonitorSample(0, 0, 0);
        single[0].assign(series.frames, series.frames + 32767);
        single[1].assign(series.utilisation, series.utilisation + 32767);
        single[2].assign(series.errors, series.errors + 32767);
        EXPECT_EQ(series.count, c.before + c.count);
      } else {
        StoreEmptyMonitorSamples(c.count);
        EXPECT_EQ(series.count, c.before + c.count);
        EXPECT_EQ(std::vector<uint32_t>(series.frames, series.frames + 32767), single[0]);
        EXPECT_EQ(std::vector<uint32_t>(series.utilisation, series.utilisation + 32767), single[1]);
        EXPECT_EQ(std::vector<uint32_t>(series.errors, series.errors + 32767), single[2]);
      }
    }
  }
}

TEST_F(Series, StartDateAndTime) {
  DosDate date{1996, 7, 23, 2};
  DosTime time{13, 45, 9, 50};
  SetMonitorStart(date, time);
  ClearMonitorSeries();
  const MonitorSeries& series = GetMonitorSeries();
  EXPECT_EQ(series.start_year, 1996);
  EXPECT_EQ(series.start_month, 7);
  EXPECT_EQ(series.start_day, 23);
  EXPECT_EQ(series.start_hour, 13);
  EXPECT_EQ(series.start_minute, 45);
  EXPECT_EQ(series.start_second, 9);
  EXPECT_EQ(series.start_hundredths, 50);
}

TEST_F(Series, FailedAllocationGivesBackWhatItHad) {
  FreeMonitorSeries();
  // Room for two of the three blocks.
  SetMemoryLimit(2 * kMonitorSeriesBlockSize + 100);
  EXPECT_EQ(AllocMonitorSeries(), -1);
  EXPECT_EQ(GetMonitorSeries().frames, nullptr);
  // Both blocks came back: two can be had again.
  void* one = AllocBlock(kMonitorSeriesBlockSize);
  void* two = AllocBlock(kMonitorSeriesBlockSize);
  EXPECT_NE(one, nullptr);
  EXPECT_NE(two, nullptr);
  FreeBlock(one);
  FreeBlock(two);
  SetMemoryLimit(0);
  EXPECT_EQ(AllocMonitorSeries(), 0);
}

}  // namespace
