// Figures written for the value cells, against what printf makes of them.
#include "screen/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Checks the hand-written number formatters against snprintf given the equivalent format, over
// values where the digit count changes and at the integer limits. The Put functions write into the
// caller's buffer and return the end of what they wrote. The tests build their strings from that
// pair of pointers, so a terminating NUL is not relied on.
std::string Printed(const char* format, unsigned long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(DecimalText, FiguresMatchPrintf) {
  const uint64_t values[] = {0,        1,        9,         10,          99,
                             100,      999,      1000,      1234567,     9999999,
                             10000000, 99999999, 999999999, 4294967295u, 18446744073709551615u};
  // Width is a minimum: 1234567 at width 2 still comes out with seven digits. The 20-digit maximum
  // exactly fills width 20 and gets four zeros at width 24.
  struct Width {
    int width;
    char fill;
    const char* format;
  } widths[] = {{0, ' ', "%llu"},    {1, ' ', "%1llu"},   {2, ' ', "%2llu"}, {2, '0', "%02llu"},
                {3, ' ', "%3llu"},   {4, ' ', "%4llu"},   {7, ' ', "%7llu"}, {9, ' ', "%9llu"},
                {20, ' ', "%20llu"}, {24, '0', "%024llu"}};
  for (const Width& w : widths) {
    for (uint64_t v : values) {
      char text[64];
      char* end = PutDecimal(text, v, w.width, w.fill);
      EXPECT_EQ(std::string(text, end), Printed(w.format, v)) << w.format << " " << v;
    }
  }
}

TEST(DecimalText, ScreenShapesMatchPrintf) {
  // The string is built in the lambda's body, after the Put call in its argument list has filled
  // the buffer.
  auto text = [](char* begin, char* end) { return std::string(begin, end); };
  char buffer[64];
  struct Clock {
    unsigned h, m, s;
  } clocks[] = {{0, 0, 0}, {9, 5, 7}, {23, 59, 59}, {255, 255, 255}};
  for (const Clock& c : clocks) {
    char want[64];
    std::snprintf(want, sizeof want, "%02u:%02u:%02u", c.h, c.m, c.s);
    EXPECT_EQ(text(buffer, PutClockTime(buffer, c.h, c.m, c.s)), want);
  }
  // Hours and minutes are padded with spaces, seconds with a zero, and a space ends the text. 3599
  // gives " 0:59:59 ", and the largest value gives "1193046:28:15 ", wider than the usual shape.
  const uint32_t seconds[] = {0, 59, 60, 3599, 3600, 35999, 86399, 86400, 1209600, 4294967295u};
  for (uint32_t e : seconds) {
    char want[64];
    std::snprintf(want, sizeof want, "%2lu:%2lu:%02lu ", static_cast<unsigned long>(e / 3600),
                  static_cast<unsigned long>(e % 3600 / 60), static_cast<unsigned long>(e % 60));
    EXPECT_EQ(text(buffer, PutElapsedTime(buffer, e)), want) << e;
  }
  // The last digit goes behind the point: 5 gives 0.5 and 999 gives 99.9, right-aligned in seven
  // places before the point. 4294967295 needs nine there and pushes the text wider.
  const uint32_t tenths[] = {0, 5, 9, 10, 999, 1000, 99999999, 100000000, 4294967295u};
  for (uint32_t u : tenths) {
    char want[64];
    std::snprintf(want, sizeof want, "%7lu.%1lu ", static_cast<unsigned long>(u / 10),
                  static_cast<unsigned long>(u % 10));
    EXPECT_EQ(text(buffer, PutTenths(buffer, u)), want) << u;
  }
  EXPECT_EQ(text(buffer, PutText(buffer, "Full")), "Full");
  EXPECT_EQ(text(buffer, PutText(buffer, "")), "");
}

}  // namespace
