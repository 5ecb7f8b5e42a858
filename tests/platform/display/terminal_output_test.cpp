// Colours for terminals without 24-bit colour.
#include "platform/display/terminal_output.h"

#include <gtest/gtest.h>

namespace {

// Checks colours against the xterm palette's colour cube and grey ramp: 0x5F87AF has cube levels
// 1, 2 and 3, so its index is 16 + 36 + 12 + 3 = 67.
TEST(TerminalOutput, NearestOf256Colours) {
  struct Case {
    uint32_t rgb;
    unsigned index;
  };
  const Case cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00AAAA, 37},
      {0x808080, 244}, {0x5F87AF, 67},  {0x080808, 232}, {0x0C0C0C, 232},
      {0xEEEEEE, 255}, {0x303030, 236}, {0x00FF00, 46},  {0x0000FF, 21},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestXterm256(c.rgb), c.index) << std::hex << c.rgb;
}

}  // namespace
