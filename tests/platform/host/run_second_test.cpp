// The JSON line of a measured second and the times --duration and --interval
// take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/run_command.h"

namespace {
// Builds the string from the returned length, not up to the terminator, so a wrong length shows in
// every comparison made through here.
std::string Line(const RunSecond& second) {
  char out[1024];
  const size_t length = FormatRunSecond(second, out, sizeof out);
  return std::string(out, length);
}

// Seconds of local time at a civil date and time.
int64_t LocalSeconds(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the end. For 1980-01-01 that gives y = 1979, era 4, yoe 379, doy 306 and doe
  // 138732; days is then 584388 + 138732 - 719468 = 3652, the days from 1970 to 1980.
  const int y = year - (month <= 2 ? 1 : 0);
  // Division truncates towards zero, so a negative year is shifted by 399 first to land in the era
  // below.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}
}  // namespace

TEST(RunSecond, TimeWithItsOffset) {
  struct Case {
    int64_t local;
    int offset;
    const char* time;
  } cases[] = {
      {LocalSeconds(2024, 5, 21, 9, 5, 7), 0, "2024-05-21T09:05:07+00:00"},
      {LocalSeconds(2024, 2, 29, 23, 59, 59), -5 * 3600, "2024-02-29T23:59:59-05:00"},
      {LocalSeconds(2027, 1, 1, 0, 0, 0), 9 * 3600 + 30 * 60, "2027-01-01T00:00:00+09:30"},
      {LocalSeconds(1980, 1, 1, 0, 0, 0), -(3 * 3600 + 30 * 60), "1980-01-01T00:00:00-03:30"},
      {LocalSeconds(2099, 12, 31, 23, 59, 59), 14 * 3600, "2099-12-31T23:59:59+14:00"},
  };
  for (const Case& c : cases) {
    RunSecond second{};
    // The seconds are already local: the offset is only written behind the time, never added to
    // it. So 23:59:59 at -5 hours stays 23:59:59 and doesn't move to another day.
    second.local_seconds = c.local;
    second.utc_offset = c.offset;
    const std::string want = std::string("{\"time\":\"") + c.time + "\",\"mode\":\"monitor\"";
    EXPECT_EQ(Line(second).substr(0, want.size()), want) << c.time;
  }
}

TEST(RunSecond, WholeLines) {
  RunSecond second{};
  second.local_seconds = LocalSeconds(2011, 3, 18, 19, 6, 9);
  second.frames = 5000000000ull;  // beyond 32 bits
  second.bytes = 22392;
  second.utilisation = 0.0188928;
  second.errors = 1;
  second.lost = 2;
  EXPECT_EQ(Line(second),
            "{\"time\":\"2011-03-18T19:06:09+00:00\",\"mode\":\"monitor\",\"frames\":5000000000,"
            "\"bytes\":22392,\"utilisation\":0.0188928,\"errors\":1,\"lost\":2}");
  // Analysis mode keeps the fields up to "lost" and appends the protocol, size and stations parts.
  // Every class below gets a different number, so two swapped labels would show.
  second.analysis = true;
  for (int i = 0; i < 8; ++i) second.protocol[i] = static_cast<uint64_t>(i);
  for (int i = 0; i < 7; ++i) second.size[i] = static_cast<uint64_t>(10 + i);
  second.stations = 6;
  EXPECT_EQ(Line(second),
            "{\"time\":\"2011-03-18T19:06:09+00:00\",\"mode\":\"analysis\",\"frames\":5000000000,"
            "\"bytes\":22392,\"utilisation\":0.0188928,\"errors\":1,\"lost\":2,\"protocol\":{"
            "\"IEEE802.3\":0,\"SNAP\":1,\"IP\":2,\"ARP\":3,\"IPX\":4,\"AppleTalk\":5,"
            "\"NetBEUI\":6,\"Other\":7},\"size\":{\"64\":10,\"128\":11,\"256\":12,\"512\":13,"
            "\"1024\":14,\"1514\":15,\"over\":16},\"stations\":6}");
}

TEST(RunSecond, ShortRoomCutsTheLineButNeverOverruns) {
  RunSecond second{};
  second.analysis = true;
  char out[40];
  std::memset(out, 'x', sizeof out);
  // The room passed is 32 though the buffer has 40 bytes: 31 characters and the terminator fill
  // it, and the 'x' at index 32 shows that nothing was written past it. The length returned is
  // that of the cut line.
  const size_t length = FormatRunSecond(second, out, 32);
  EXPECT_EQ(length, 31u);
  EXPECT_EQ(out[31], '\0');
  EXPECT_EQ(out[32], 'x');
}

// The limit is 2147483647 seconds after the unit is applied: 24855d is 24855 x 86400 = 2147472000
// and fits, while one day more makes 2147558400 and is refused. A bare number counts as seconds,
// and zero is refused with or without a unit.
TEST(RunTime, ValuesTakenAndRefused) {
  struct Case {
    const char* text;
    int result;
    uint32_t seconds;
  } cases[] = {
      {"90s", 0, 90},
      {"15m", 0, 900},
      {"8h", 0, 28800},
      {"2d", 0, 172800},
      {"45", 0, 45},
      {"2147483647", 0, 2147483647},
      {"24855d", 0, 2147472000},
      {"24856d", -1, 0},
      {"2147483648", -1, 0},
      {"0", -1, 0},
      {"0s", -1, 0},
      {"", -1, 0},
      {"s", -1, 0},
      {"1w", -1, 0},
      {"1.5h", -1, 0},
      {"-5s", -1, 0},
      {" 5s", -1, 0},
      {"5s ", -1, 0},
      {"5ss", -1, 0},
      {"5S", -1, 0},
      {"999999999999", -1, 0},
  };
  for (const Case& c : cases) {
    uint32_t seconds = 0;
    EXPECT_EQ(ParseRunTime(c.text, seconds), c.result) << c.text;
    // The output is compared only on success; what a refused text leaves in it isn't pinned.
    if (c.result == 0) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}
