/*
 * Checks that the block allocator keeps to its memory limit and that the DOS date and time follow
 * a wall clock set by hand.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/dos/wall_clock.h"

TEST(DosMemory, LimitCountsBlocksInUse) {
  SetMemoryLimit(100000);
  void* a = AllocBlock(65535);
  ASSERT_NE(nullptr, a);
  // Two blocks would need 131070 bytes of the 100000 allowed.
  EXPECT_EQ(nullptr, AllocBlock(65535));  // would pass the limit
  FreeBlock(a);
  void* b = AllocBlock(65535);  // given back, fits again
  EXPECT_NE(nullptr, b);
  FreeBlock(b);
  SetMemoryLimit(0);
}

TEST(DosClock, ExactClockGivesItsDateAndTime) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 9;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  tm.tm_isdst = -1;
  // The clock counts microseconds, so the added 250000 is a quarter of a second, 25 hundredths.
  SetWallClockExact(static_cast<int64_t>(std::mktime(&tm)) * 1000000 + 250000);
  DosDate d{};
  DosTime t{};
  GetDosDate(d);
  GetDosTime(t);
  EXPECT_EQ(2024, d.year);
  EXPECT_EQ(3, d.month);
  EXPECT_EQ(9, d.day);
  EXPECT_EQ(6, d.weekday);  // a Saturday
  EXPECT_EQ(23, t.hour);
  EXPECT_EQ(59, t.minute);
  EXPECT_EQ(58, t.second);
  EXPECT_EQ(25, t.hundredths);
}
