// VLAN tags stripped as VLAN offload does: single, stacked and the older 9100
// tags; untagged frames and frames whose tags run past their end left whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/capture_options.h"

namespace {

// Puts `head` at the front of a frame of `length` bytes and fills the rest with 0xAB. `length`
// must be at least the size of `head`, since the copy has no bounds check.
std::vector<uint8_t> Bytes(std::initializer_list<int> head, size_t length) {
  std::vector<uint8_t> bytes(length, 0xAB);
  size_t i = 0;
  for (int b : head) bytes[i++] = static_cast<uint8_t>(b);
  return bytes;
}

// Twelve distinct bytes, so the first tag or type in each frame starts at offset 12 and a shifted
// address shows up in the comparison.
#define ADDRESSES 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12

TEST(VlanTags, StrippedTagsAndFramesLeftWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Both go in and come back changed. `held` may be less than `bytes` has: 15 of 64 ends inside
    // the tag, which needs 12 + 4 + 2 = 18 bytes with its inner type.
    uint32_t held, wire;
    int tags;
    // Each tag takes 4 off both lengths: 68 with two tags gives 60, and 1518 on the wire with one
    // gives 1514. Not checked when `tags` is 0.
    uint32_t out_held, out_wire;
    int inner_type;  // bytes 12-13 afterwards
  } cases[] = {
      {"802.1Q", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x08, 0}, 64), 64, 64, 1, 60, 60, 0x0800},
      {"802.1ad over 802.1Q", Bytes({ADDRESSES, 0x88, 0xA8, 0, 7, 0x81, 0, 0, 5, 0x08, 6}, 68), 68,
       68, 2, 60, 60, 0x0806},
      {"9100 over 9100", Bytes({ADDRESSES, 0x91, 0, 0, 1, 0x91, 0, 0, 2, 0x81, 0x37}, 70), 70, 70,
       2, 62, 62, 0x8137},
      {"capture kept 64 of 1518", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x08, 0}, 64), 64, 1518, 1, 60,
       1514, 0x0800},
      {"802.3 length inside the tag", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0, 46}, 64), 64, 64, 1, 60,
       60, 0x002E},
      {"untagged", Bytes({ADDRESSES, 0x08, 0}, 60), 60, 60, 0, 0, 0, 0},
      {"tag without its inner type", Bytes({ADDRESSES, 0x81, 0, 0, 5}, 16), 16, 16, 0, 0, 0, 0},
      {"second tag cut short", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x81, 0, 0}, 19), 19, 19, 0, 0, 0,
       0},
      {"kept bytes end in the tag", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x08, 0}, 64), 15, 64, 0, 0, 0,
       0},
      {"wire shorter than the tag", Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x08, 0}, 64), 64, 17, 0, 0, 0,
       0},
      {"only addresses", Bytes({ADDRESSES}, 12), 12, 12, 0, 0, 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies, because the call updates them and the checks below still need the case's own values.
    uint32_t held = c.held, wire = c.wire;
    uint8_t buffer[256];
    ASSERT_EQ(StripVlanTags(c.bytes.data(), held, wire, buffer, sizeof buffer), c.tags);
    if (c.tags == 0) {
      EXPECT_EQ(held, c.held);  // untouched
      EXPECT_EQ(wire, c.wire);
      continue;
    }
    EXPECT_EQ(held, c.out_held);
    EXPECT_EQ(wire, c.out_wire);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 12),
              std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + 12));
    // The type is big-endian: 0x81, 0x37 reads as 0x8137.
    EXPECT_EQ(buffer[12] << 8 | buffer[13], c.inner_type);
    // The rest follows the tags unchanged.
    const uint32_t removed = c.held - c.out_held;
    // Starts at the inner type. With two tags, source bytes 20 to 67 must equal output bytes 12 to
    // 59.
    EXPECT_EQ(std::vector<uint8_t>(buffer + 12, buffer + held),
              std::vector<uint8_t>(c.bytes.begin() + 12 + removed, c.bytes.begin() + c.held));
  }
}

// A frame longer than the room keeps what fits.
TEST(VlanTags, LongFrameCutToTheRoom) {
  std::vector<uint8_t> bytes = Bytes({ADDRESSES, 0x81, 0, 0, 5, 0x08, 0}, 9000);
  uint32_t held = 9000, wire = 9000;
  uint8_t buffer[1514];
  ASSERT_EQ(StripVlanTags(bytes.data(), held, wire, buffer, sizeof buffer), 1);
  EXPECT_EQ(held, 1514u);
  // Only the tag comes off the wire length, 9000 - 4; the room limits `held` alone.
  EXPECT_EQ(wire, 8996u);
}

}  // namespace
