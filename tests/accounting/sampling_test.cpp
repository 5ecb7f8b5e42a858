// Utilisation, counter differences and the monitor series.
#include "accounting/sampling.h"

#include <gtest/gtest.h>

#include "accounting/monitor_series.h"
#include "platform/dos/dos.h"
#include "platform/host/host_machine.h"
#include "platform/net/link_speed.h"
#include "platform/services/host_services.h"

namespace {

TEST(Sampling, Utilisation) {
  struct Case {
    uint32_t frames, bytes;
    int32_t tenths;
  } cases[] = {
      {0, 0, 0},
      {0, 1239, 0},
      {0, 1240, 1},
      {1000, 1000000, 816},
      {812, 812 * 1514, 999},
      {14880, 14880 * 60, 864},
      {1, 1228, 1},  // 12 + 1228 = 1240
      // Past 3276.7 % the signed 16-bit result stays at its top instead of
      // turning negative (a screen would show 429 million per cent).
      {0, 32767u * 1240u, 32767},
      {0, 32768u * 1240u, 32767},
      {0, 65536u * 1240u, 32767},
      {700, 700u * 65535u, 32767},
      // The sum wraps in 32 bits: (2^32 - 4 + 12) mod 2^32 = 8.
      {1, 0xFFFFFFFCu, 0},
  };
  for (const Case& c : cases) {
    int32_t held = Utilisation(c.frames, c.bytes);  // widened with its sign
    EXPECT_EQ(held, c.tenths) << c.frames << " " << c.bytes;
  }
  // Shown as whole per cent and tenths.
  int32_t u = Utilisation(1000, 1000000);
  EXPECT_EQ(static_cast<uint32_t>(u) / 10, 81u);
  EXPECT_EQ(static_cast<uint32_t>(u) % 10, 6u);
}

// On another link the divisor grows with it: 1240 × link / 10 Mbit/s, in 64
// bits, so a 10 Gbit/s second of 1.2 GB neither wraps nor overflows.
TEST(Sampling, UtilisationAgainstTheLinkSpeed) {
  struct Case {
    uint64_t link;
    uint32_t frames, bytes;
    int32_t tenths;
  } cases[] = {
      {1'000'000'000, 1000, 1000000, 8},            // 81.6 % of 10M is 0.8 % of 1G
      {1'000'000'000, 81208, 81208u * 1514u, 999},  // a full gigabit of large frames
      {1'000'000'000, 0, 123999, 0},
      {1'000'000'000, 0, 124000, 1},
      {100'000'000, 14880, 14880 * 60, 86},
      {2'500'000'000, 0, 310'000'000, 1000},
      {10'000'000'000, 812080, 812080u * 1514u, 999},
      {1'000'000, 1000, 1000000, 8161},  // a slower line than 10M
      {1'000'000, 0, 0xFFFFFFFFu, 32767},
  };
  // The system reads the host's link speed through the host services.
  InstallHostServices();
  for (const Case& c : cases) {
    SetLinkBitsPerSecond(c.link);
    int32_t held = Utilisation(c.frames, c.bytes);
    EXPECT_EQ(held, c.tenths) << c.link << " " << c.frames << " " << c.bytes;
  }
  SetLinkBitsPerSecond(kDefaultLinkBits);
  EXPECT_EQ(Utilisation(1000, 1000000), 816);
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

TEST_F(Series, StoresLow16BitsUntilFull) {
  const MonitorSeries& series = GetMonitorSeries();
  EXPECT_EQ(series.count, 0u);
  StoreMonitorSample(0x12345, 999, 0x10007);
  EXPECT_EQ(series.frames[0], 0x2345);
  EXPECT_EQ(series.utilisation[0], 999);
  EXPECT_EQ(series.errors[0], 7);
  for (uint32_t i = 1; i < 32767; ++i) StoreMonitorSample(i, i % 1000, i % 3);
  EXPECT_EQ(series.count, 32767u);
  EXPECT_EQ(series.frames[32766], 32766);
  // The 32768th second is counted, not stored: the blocks hold 32767.
  StoreMonitorSample(0xAAAA, 0xBBBB, 0xCCCC);
  EXPECT_EQ(series.count, 32768u);
  EXPECT_EQ(series.frames[32766], 32766);
  ClearMonitorSeries();
  EXPECT_EQ(series.count, 0u);
  EXPECT_EQ(series.frames[1], 1);  // contents stay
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
  SetMemoryLimit(2 * 65535 + 100);
  EXPECT_EQ(AllocMonitorSeries(), -1);
  EXPECT_EQ(GetMonitorSeries().frames, nullptr);
  // Both blocks came back: two can be had again.
  void* one = AllocBlock(65535);
  void* two = AllocBlock(65535);
  EXPECT_NE(one, nullptr);
  EXPECT_NE(two, nullptr);
  FreeBlock(one);
  FreeBlock(two);
  SetMemoryLimit(0);
  EXPECT_EQ(AllocMonitorSeries(), 0);
}

}  // namespace
