// Protocol and size classes, and the counters they land in.
#include <gtest/gtest.h>

#include "accounting/frame_accounting.h"
#include "test_frames.h"

namespace {

const uint8_t kDestination[6] = {0x00, 0x00, 0x0E, 0x11, 0x22, 0x33};
const uint8_t kSource[6] = {0x00, 0x00, 0x0E, 0x44, 0x55, 0x66};

struct ClassCase {
  const char* what;
  std::vector<uint8_t> from_byte_12;
  ProtocolClass protocol;
  bool snap;
};

// Bytes 12.. of each case; everything after is zero.
const ClassCase kClassCases[] = {
    {"IPv4", {0x08, 0x00}, kProtocolIp, false},
    {"ARP", {0x08, 0x06}, kProtocolArp, false},
    {"AppleTalk", {0x80, 0x9B}, kProtocolAppleTalk, false},
    {"AARP", {0x80, 0xF3}, kProtocolAppleTalk, false},
    {"IPX 8137", {0x81, 0x37}, kProtocolIpx, false},
    {"IPX 8138", {0x81, 0x38}, kProtocolIpx, false},
    {"IPv6", {0x86, 0xDD}, kProtocolOther, false},
    {"EtherType 0600", {0x06, 0x00, 0xAA, 0xAA, 0x03}, kProtocolOther, false},
    {"length 05FF, DSAP 42", {0x05, 0xFF, 0x42, 0x42, 0x03}, kProtocolIeee8023, false},
    {"length 05FF, SNAP IP",
     {0x05, 0xFF, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08, 0x00},
     kProtocolIp,
     true},
    {"SNAP ARP", {0x00, 0x40, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08, 0x06}, kProtocolArp, true},
    {"SNAP AppleTalk",
     {0x00, 0x40, 0xAA, 0xAA, 0x03, 0x08, 0x00, 0x07, 0x80, 0x9B},
     kProtocolAppleTalk,
     true},
    {"SNAP IPX", {0x00, 0x40, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x81, 0x37}, kProtocolIpx, true},
    {"SNAP unknown",
     {0x00, 0x40, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00},
     kProtocolOther,
     true},
    {"AA AA 04 is not SNAP",
     {0x00, 0x40, 0xAA, 0xAA, 0x04, 0, 0, 0, 0x08, 0x00},
     kProtocolIeee8023,
     false},
    {"AA AB 03 is not SNAP",
     {0x00, 0x40, 0xAA, 0xAB, 0x03, 0, 0, 0, 0x08, 0x00},
     kProtocolIeee8023,
     false},
    {"DSAP E0", {0x00, 0x40, 0xE0, 0xE0, 0x03}, kProtocolIpx, false},
    {"DSAP FF (raw IPX)", {0x00, 0x40, 0xFF, 0xFF}, kProtocolIpx, false},
    {"DSAP F0", {0x00, 0x40, 0xF0, 0xF0, 0x03}, kProtocolNetBeui, false},
    {"DSAP 00", {0x00, 0x00, 0x00}, kProtocolIeee8023, false},
};

// The counter element of each class, written out rather than computed.
int ExpectedElement(ProtocolClass protocol) {
  switch (protocol) {
    case kProtocolIeee8023:
      return 0;
    case kProtocolIp:
      return 2;
    case kProtocolArp:
      return 3;
    case kProtocolIpx:
      return 4;
    case kProtocolAppleTalk:
      return 5;
    case kProtocolNetBeui:
      return 6;
    default:
      return 7;
  }
}

TEST(Classify, ClassAndCountersOfEachFraming) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> frame = MakeFrame(kDestination, kSource, c.from_byte_12);
    EXPECT_EQ(ClassifyProtocol(frame.data()), c.protocol);

    ResetAccounting();
    DeliverFrame(frame);
    uint32_t counters[8];
    CopyProtocolCounters(counters);
    for (int element = 0; element < 8; ++element) {
      uint32_t expected =
          (element == ExpectedElement(c.protocol) ? 1 : 0) + (element == 1 && c.snap ? 1 : 0);
      EXPECT_EQ(counters[element], expected) << "element " << element;
    }
  }
}

TEST(Classify, SizeClassBounds) {
  struct Case {
    uint16_t length;
    int element;
  } cases[] = {{0, 0},    {1, 0},    {14, 0},   {60, 0},   {64, 0},   {65, 1},   {128, 1},
               {129, 2},  {256, 2},  {257, 3},  {512, 3},  {513, 4},  {1024, 4}, {1025, 5},
               {1514, 5}, {1515, 6}, {1600, 6}, {1601, 6}, {65535, 6}};
  static uint8_t frame[65535];
  ResetAccounting();
  uint32_t expected[7] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DeliverFrame(frame, c.length, c.length);
    ++expected[c.element];
    uint32_t counters[7];
    CopySizeCounters(counters);
    for (int element = 0; element < 7; ++element) EXPECT_EQ(counters[element], expected[element]);
  }
  EXPECT_EQ(TakeSecondFrames(), sizeof cases / sizeof cases[0]);
}

TEST(Classify, AccumulatorsAreTakenAndZeroed) {
  ResetAccounting();
  std::vector<uint8_t> small = MakeFrame(kDestination, kSource, {0x08, 0x00}, 60);
  std::vector<uint8_t> large = MakeFrame(kDestination, kSource, {0x08, 0x00}, 1514);
  DeliverFrame(small);
  DeliverFrame(large);
  DeliverFrame(large);
  EXPECT_EQ(TakeSecondFrames(), 3u);
  EXPECT_EQ(TakeSecondBytes(), 60u + 1514u + 1514u);
  EXPECT_EQ(TakeSecondFrames(), 0u);
  EXPECT_EQ(TakeSecondBytes(), 0u);
  // The class counters are cumulative: a take leaves them.
  EXPECT_EQ(ProtocolCounters()[kCounterIp].load(), 3u);
  ResetAccounting();
  EXPECT_EQ(ProtocolCounters()[kCounterIp].load(), 0u);
  EXPECT_EQ(SizeCounters()[5].load(), 0u);
}

}  // namespace
