// Finding the packet driver by its signature over INT 60h-7Fh.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pktdrv/packet_driver.h"
#include "platform/net/test_driver.h"
#include "platform/pc/interrupts.h"

namespace {
// A handler image: a 3-byte jump, then `text`.
struct Image {
  std::vector<uint8_t> bytes;
  HandlerImage handler;
};

Image MakeImage(const char* text, size_t size = 0) {
  const size_t length = std::strlen(text);
  Image image;
  image.bytes.assign(size != 0 ? size : 3 + length + 1, 0);
  const uint8_t jump[3] = {0xEB, 0x10, 0x90};
  for (size_t i = 0; i < image.bytes.size(); i++) {
    image.bytes[i] = i < 3 ? jump[i] : (i - 3 < length ? uint8_t(text[i - 3]) : 0);
  }
  image.handler = HandlerImage{image.bytes.data(), image.bytes.size(), nullptr, nullptr};
  return image;
}

class FindDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetVectors();
    ResetDriverRecords();
  }
  void TearDown() override { ResetVectors(); }
};

struct SearchCase {
  const char* what;
  std::vector<std::pair<uint8_t, const char*>> images;
  int expected_vector;  // 0: none found
};

TEST_F(FindDriver, SignatureAndRange) {
  const SearchCase cases[] = {
      {"at 0x60", {{0x60, "PKT DRVR"}}, 0x60},
      {"at 0x7F, last of the range", {{0x7F, "PKT DRVR"}}, 0x7F},
      {"only at 0x80", {{0x80, "PKT DRVR"}}, 0},
      {"only at 0x5F", {{0x5F, "PKT DRVR"}}, 0},
      {"lowest of two", {{0x61, "PKT DRVR"}, {0x60, "PKT DRVR"}}, 0x60},
      {"lowest of two, apart", {{0x7E, "PKT DRVR"}, {0x65, "PKT DRVR"}}, 0x65},
      {"lower case", {{0x62, "pkt drvr"}}, 0x62},
      {"mixed case", {{0x63, "Pkt dRvR"}}, 0x63},
      {"byte after the 8 not examined", {{0x64, "PKT DRVRX"}}, 0x64},
      {"underscore for the space", {{0x60, "PKT_DRVR"}}, 0},
      {"one letter off", {{0x60, "PKT DRVS"}}, 0},
      {"case folding is ASCII only",
       {{0x60,
         "PKT\x80"
         "DRVR"}},
       0},
      {"wrong one first, right one later", {{0x60, "NOT DRVR"}, {0x70, "PKT DRVR"}}, 0x70},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetVectors();
    ResetDriverRecords();
    std::vector<Image> images;
    images.reserve(c.images.size());
    for (const auto& [vector, text] : c.images) {
      images.push_back(MakeImage(text));
      SetVector(vector, &images.back().handler);
    }
    if (c.expected_vector == 0) {
      EXPECT_EQ(-1, FindPacketDriver());
      EXPECT_EQ(0, GetDriverInfo()->interrupt_number);  // nothing stored
    } else {
      EXPECT_EQ(0, FindPacketDriver());
      EXPECT_EQ(c.expected_vector, GetDriverInfo()->interrupt_number);
    }
  }
}

TEST_F(FindDriver, ShortOrMissingImageDoesNotMatch) {
  Image exact = MakeImage("PKT DRVR", 11);  // jump and signature, nothing more
  Image short_image = MakeImage("PKT DRVR", 10);
  HandlerImage no_bytes{nullptr, 64, nullptr, nullptr};

  SetVector(0x60, &short_image.handler);
  SetVector(0x61, &no_bytes);
  EXPECT_EQ(-1, FindPacketDriver());

  SetVector(0x62, &exact.handler);
  EXPECT_EQ(0, FindPacketDriver());
  EXPECT_EQ(0x62, GetDriverInfo()->interrupt_number);
}

TEST_F(FindDriver, FindsTheTestDriver) {
  for (uint8_t vector : {uint8_t(0x60), uint8_t(0x7F)}) {
    ResetDriverRecords();
    InstallTestDriver(vector, "pkt drvr");
    EXPECT_EQ(0, FindPacketDriver());
    EXPECT_EQ(vector, GetDriverInfo()->interrupt_number);
    RemoveTestDriver();
  }
  InstallTestDriver(0x80);
  EXPECT_EQ(-1, FindPacketDriver());
  RemoveTestDriver();
}
}  // namespace
