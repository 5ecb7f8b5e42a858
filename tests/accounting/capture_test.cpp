// The capture buffer's modes and order, and the capture filter.
#include <gtest/gtest.h>

#include "accounting/capture_buffer.h"
#include "accounting/capture_filter.h"
#include "accounting/frame_accounting.h"
#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "accounting/time_base.h"
#include "platform/dos/dos.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupts.h"
#include "test_frames.h"

namespace {

const uint8_t kStationA[6] = {0x00, 0x00, 0x0E, 0x0A, 0x0A, 0x0A};
const uint8_t kStationB[6] = {0x00, 0x00, 0x0E, 0x0B, 0x0B, 0x0B};
const uint8_t kStationC[6] = {0x00, 0x00, 0x0E, 0x0C, 0x0C, 0x0C};
const uint8_t kIp[4] = {10, 1, 1, 1};

// An IP frame from A to B numbered `n` in bytes 40..43, of length 60 + n % 100.
std::vector<uint8_t> NumberedFrame(uint32_t n) {
  std::vector<uint8_t> frame = MakeFrame(kStationB, kStationA, {0x08, 0x00, 0x45}, 60 + n % 100);
  std::memcpy(frame.data() + 40, &n, 4);
  return frame;
}

uint32_t NumberOf(const uint8_t* captured) {
  uint32_t n;
  std::memcpy(&n, captured + 40, 4);
  return n;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AllocCaptureBuffer(), 0);
    ResetAccounting();
    SetFilterProtocol(kProtocolAll);
    SetFilterNode(0, 0);
  }
  void TearDown() override {
    FreeCaptureBuffer();
    SetFilterProtocol(kProtocolAll);
    SetFilterNode(0, 0);
  }
};

TEST_F(Capture, UntilFullStopsAt1000) {
  RestartCapture();
  SetCaptureMode(kCaptureUntilFull);
  for (uint32_t n = 0; n < 999; ++n) DeliverFrame(NumberedFrame(n));
  EXPECT_EQ(GetCaptureMode(), kCaptureUntilFull);
  EXPECT_EQ(CapturedCount(), 999);
  DeliverFrame(NumberedFrame(999));
  EXPECT_EQ(GetCaptureMode(), kCaptureOff);
  EXPECT_EQ(CapturedCount(), 1000);
  DeliverFrame(NumberedFrame(1000));
  EXPECT_EQ(CapturedCount(), 1000);
  EXPECT_EQ(CaptureWrapped(), 0);
  EXPECT_EQ(NumberOf(CapturedFrame(0)), 0u);
  EXPECT_EQ(NumberOf(CapturedFrame(999)), 999u);
  EXPECT_EQ(CapturedLength(999), 60 + 99);
  EXPECT_EQ(TakeSecondFrames(), 1001u);  // counted all the same
}

TEST_F(Capture, RingAfter1500Frames) {
  RestartCapture();
  SetCaptureMode(kCaptureRing);
  for (uint32_t n = 0; n < 1500; ++n) DeliverFrame(NumberedFrame(n));
  EXPECT_EQ(CaptureWrapped(), 1);
  EXPECT_EQ(CapturedCount(), 500);  // the position in the ring while it runs
  SetCaptureMode(kCaptureOff);
  EXPECT_EQ(CapturedCount(), 1000);
  for (uint16_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(NumberOf(CapturedFrame(i)), 500u + i) << i;
    ASSERT_EQ(CapturedLength(i), 60 + (500 + i) % 100) << i;
  }
  ResetAccounting();
  EXPECT_EQ(CapturedCount(), 0);
  EXPECT_EQ(CaptureWrapped(), 0);
}

TEST_F(Capture, CopiesSixtyFourBytesWhateverTheLength) {
  RestartCapture();
  SetCaptureMode(kCaptureRing);
  std::vector<uint8_t> first(64, 0x77);
  first[12] = 0x08;
  first[13] = 0x06;
  DeliverFrame(first);
  std::vector<uint8_t> runt = MakeFrame(kStationB, kStationA, {0x08, 0x06}, 20);
  DeliverFrame(runt);
  const uint8_t* captured = CapturedFrame(1);
  EXPECT_EQ(CapturedLength(1), 20);
  EXPECT_EQ(std::memcmp(captured, runt.data(), 20), 0);
  EXPECT_EQ(captured[20], 0x77);  // left over from the frame before
  EXPECT_EQ(captured[63], 0x77);
}

TEST_F(Capture, IntervalsAreTicksSinceThePreviousCapture) {
  UseVirtualClockDrive();
  ResetClockModel();
  SelectTickRate(2);
  StartTimeBase();
  std::vector<uint8_t> frame = NumberedFrame(1);
  AdvanceVirtualClock(10 * 1000000);  // ticks 1..10
  DeliverFrame(frame);                // mode 0: no capture, ticks stay
  RestartCapture();
  SetCaptureMode(kCaptureUntilFull);
  AdvanceVirtualClock(5 * 1000000);
  DeliverFrame(frame);
  DeliverFrame(frame);
  AdvanceVirtualClock(1500 * 1000000);
  DeliverFrame(frame);
  StopTimeBase();
  ResetClockModel();
  SelectTickRate(1);
  EXPECT_EQ(CapturedCount(), 3);
  EXPECT_EQ(CapturedInterval(0), 15u);
  EXPECT_EQ(CapturedInterval(1), 0u);
  EXPECT_EQ(CapturedInterval(2), 1536u);
}

TEST_F(Capture, FilterPasses) {
  const uint32_t a1 = MacSlot(kStationA), a2 = MacSlot(kStationA + 3);
  const uint32_t b1 = MacSlot(kStationB), b2 = MacSlot(kStationB + 3);
  const uint32_t c1 = MacSlot(kStationC), c2 = MacSlot(kStationC + 3);
  struct Case {
    const char* what;
    ProtocolClass protocol;
    uint32_t first, second;
    bool ip_from_a_to_b;  // the frame: IP from A to B, or ARP from C to A
    bool passes;
  } cases[] = {
      {"all classes, node off", kProtocolAll, 0, 0, true, true},
      {"all classes, node off, ARP", kProtocolAll, 0, 0, false, true},
      {"IP only, IP frame", kProtocolIp, 0, 0, true, true},
      {"IP only, ARP frame", kProtocolIp, 0, 0, false, false},
      {"ARP only, ARP frame", kProtocolArp, 0, 0, false, true},
      {"source matches", kProtocolAll, a1, a2, true, true},
      {"destination matches", kProtocolAll, b1, b2, true, true},
      {"neither matches", kProtocolAll, c1, c2, true, false},
      {"ARP from the node", kProtocolAll, c1, c2, false, true},
      {"first slot zero: node test off", kProtocolAll, 0, c2, true, true},
      {"second slot zero: node test off", kProtocolAll, c1, 0, true, true},
      {"half an address matches", kProtocolAll, a1, c2, true, false},
      {"class wrong, node right", kProtocolArp, a1, a2, true, false},
      {"class and node right", kProtocolIp, b1, b2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAccounting();
    SetFilterProtocol(c.protocol);
    SetFilterNode(c.first, c.second);
    uint32_t node[2];
    GetFilterNode(node);
    EXPECT_EQ(node[0], c.first);
    EXPECT_EQ(node[1], c.second);
    EXPECT_EQ(GetFilterProtocol(), c.protocol);
    RestartCapture();
    SetCaptureMode(kCaptureUntilFull);
    if (c.ip_from_a_to_b) {
      DeliverFrame(MakeFrame(kStationB, kStationA, {0x08, 0x00, 0x45}));
    } else {
      DeliverFrame(MakeFrame(kStationA, kStationC, {0x08, 0x06}));
    }
    EXPECT_EQ(CapturedCount(), c.passes ? 1 : 0);
    EXPECT_EQ(TakeSecondFrames(), 1u);  // counted whether or not it passed
    EXPECT_EQ(GetNodeCount(), 1);
  }
}

TEST_F(Capture, AllocFailureChangesNothing) {
  RestartCapture();
  SetCaptureMode(kCaptureRing);
  DeliverFrame(NumberedFrame(42));
  FreeCaptureBuffer();
  EXPECT_EQ(GetCaptureMode(), kCaptureOff);
  EXPECT_EQ(CapturedFrame(0), nullptr);
  SetMemoryLimit(1000);
  EXPECT_EQ(AllocCaptureBuffer(), -1);
  SetMemoryLimit(0);
  EXPECT_EQ(CapturedCount(), 1);
  // A mode set without a block captures nothing and breaks nothing.
  SetCaptureMode(kCaptureRing);
  DeliverFrame(NumberedFrame(43));
  EXPECT_EQ(CapturedCount(), 1);
  ASSERT_EQ(AllocCaptureBuffer(), 0);
  EXPECT_EQ(CapturedCount(), 0);
}

// A frame shorter than the bytes the receiver reads, after a frame that filled
// them: its class, its station (the source address, the IP source) and the
// capture filter see zeros past its length, as the capture list does, never
// the bytes the frame before left in the buffer. With capture on and off.
TEST_F(Capture, ShortFramesAreReadWithZerosPastTheirLength) {
  // SNAP ARP from A to B, every byte from 22 on set.
  std::vector<uint8_t> full =
      MakeFrame(kStationB, kStationA, {0x00, 0x30, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08, 0x06}, 64);
  for (size_t i = 22; i < full.size(); ++i) full[i] = static_cast<uint8_t>(0xC0 + i);
  struct Case {
    const char* what;
    std::vector<uint8_t> from_byte_12;  // of a frame from C to B
    uint16_t length;
    int counter;    // the one protocol counter the short frame steps
    bool snap;      // and the SNAP counter
    uint8_t ip[4];  // C's IP source (0.0.0.0 unless learned from an IP frame)
  } cases[] = {
      {"10 bytes, the source address cut", {}, 10, kCounterIeee8023, false, {}},
      {"16 bytes, AA AA without its 03", {0x00, 0x05, 0xAA, 0xAA}, 16, kCounterIeee8023, false, {}},
      {"21 bytes, SNAP with one byte of its type",
       {0x00, 0x30, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08},
       21,
       kCounterIp,
       true,
       {}},
      {"28 bytes of IP, half the source address",
       {0x08, 0x00, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1},
       28,
       kCounterIp,
       false,
       {10, 1, 0, 0}},
  };
  for (bool capture : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (capture ? ", capture on" : ", capture off"));
      std::vector<uint8_t> frame = MakeFrame(kStationB, kStationC, c.from_byte_12, c.length);
      uint8_t address[6] = {};  // C's address as the frame holds it
      for (size_t i = 6; i < 12 && i < c.length; ++i) address[i - 6] = frame[i];
      ResetAccounting();
      RestartCapture();
      SetFilterNode(MacSlot(address), MacSlot(address + 3));
      SetCaptureMode(capture ? kCaptureRing : kCaptureOff);
      DeliverFrame(full);
      DeliverFrame(frame.data(), c.length, c.length);

      uint32_t counters[kProtocolCounterCount];
      CopyProtocolCounters(counters);
      uint32_t want[kProtocolCounterCount] = {};
      want[kCounterArp] = 1;  // the full frame
      want[kCounterSnap] = 1;
      ++want[c.counter];
      if (c.snap) ++want[kCounterSnap];
      for (int k = 0; k < kProtocolCounterCount; ++k)
        EXPECT_EQ(counters[k], want[k]) << "counter " << k;

      ASSERT_EQ(GetNodeCount(), 2);
      const NodeEntry& entry = GetNodeTable()[1];
      EXPECT_EQ(entry.address_first, MacSlot(address));
      EXPECT_EQ(entry.address_second, MacSlot(address + 3));
      EXPECT_EQ(std::memcmp(entry.ip_address, c.ip, 4), 0);
      EXPECT_EQ(entry.ip_count, c.counter == kCounterIp ? 1 : 0);
      // The filter on C's address takes the short frame alone.
      EXPECT_EQ(CapturedCount(), capture ? 1 : 0);
    }
  }
}

}  // namespace
