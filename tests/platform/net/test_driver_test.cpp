// The test driver: scripted answers, the call log, frames on the caller's thread.
#include "platform/net/test_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/net/host_driver.h"
#include "platform/pc/interrupts.h"

namespace {

// These tests drive the test driver through its interrupt vector: the function number goes into
// ah, and the answer comes back in the registers. A delivered frame reaches Receiver, which notes
// in the variables below what it was called with. Delivery has finished when TestDriverDeliver
// returns, so the tests read those counters at once, without waiting. The fixture installs and
// removes the driver on one vector, while the last two tests manage their own vectors.
uint8_t receive_buffer[64];
int first_calls = 0;
int second_calls = 0;
uint16_t second_length = 0;
bool refuse = false;

// A delivery calls this twice: with ax 0 it asks for a buffer, which goes back in es_di, and
// afterwards it reports the copied frame with its length in cx. A null es_di refuses the frame,
// and the second call then stays out.
void Receiver(Regs& regs) {
  if (regs.ax == 0) {
    ++first_calls;
    regs.es_di = refuse ? nullptr : receive_buffer;
  } else {
    ++second_calls;
    second_length = regs.cx;
  }
}

// The registers are taken by value, so the caller's set keeps its inputs and the answer is only in
// the returned copy.
Regs Call(uint8_t vector, uint8_t function, Regs regs = ZeroRegs()) {
  regs.ah = function;
  CallInterrupt(vector, regs);
  return regs;
}

class TestDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // second_length and receive_buffer keep their old contents, so a test that reads them must
    // first deliver a frame.
    first_calls = second_calls = 0;
    refuse = false;
    InstallTestDriver(0x60);
  }
  void TearDown() override { RemoveTestDriver(); }
};

TEST_F(TestDriver, DefaultsAnswerLikeADriver) {
  Regs info = Call(0x60, 1);
  EXPECT_FALSE(info.carry);
  EXPECT_EQ(1, info.ch);
  EXPECT_STREQ("TEST packet driver", static_cast<const char*>(info.ds_si));
  Regs access = ZeroRegs();
  access.far_code = Receiver;
  access = Call(0x60, 2, access);
  EXPECT_FALSE(access.carry);
  EXPECT_EQ(1, access.ax);
  Regs mode = ZeroRegs();
  mode.cx = 6;
  Call(0x60, 20, mode);
  EXPECT_EQ(6, TestDriverReceiveMode());
  Regs unknown = Call(0x60, 0x55);
  EXPECT_TRUE(unknown.carry);
  EXPECT_EQ(11, unknown.dh);
}

TEST_F(TestDriver, ScriptedResultsAndValues) {
  SetTestDriverResult(2, true, 9, 0xBEEF);
  SetTestDriverResult(10, true, 11);
  // The numbers come back in bx, ch, dx, cl and al, in that order.
  SetTestDriverInfo(0xFFFF, 20, 0x1234, 3, "scripted", 255);
  const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  SetTestDriverAddress(mac);
  const uint32_t counters[7] = {10, 20, 30, 40, 50, 60, 70};
  SetTestDriverStatistics(counters);

  Regs access = ZeroRegs();
  access.far_code = Receiver;
  access = Call(0x60, 2, access);
  EXPECT_TRUE(access.carry);
  EXPECT_EQ(9, access.dh);
  EXPECT_EQ(0xBEEF, access.ax);
  const uint8_t frame[3] = {1, 2, 3};
  EXPECT_EQ(0, TestDriverDeliver(frame, 3));  // the failed registration took nothing

  Regs params = Call(0x60, 10);
  EXPECT_TRUE(params.carry);
  EXPECT_EQ(11, params.dh);

  Regs info = Call(0x60, 1);
  EXPECT_EQ(0xFFFF, info.bx);
  EXPECT_EQ(20, info.ch);
  EXPECT_EQ(0x1234, info.dx);
  EXPECT_EQ(3, info.cl);
  EXPECT_EQ(255, info.al);
  EXPECT_STREQ("scripted", static_cast<const char*>(info.ds_si));

  uint8_t room[6] = {};
  Regs address = ZeroRegs();
  address.cx = 6;
  address.es_di = room;
  EXPECT_FALSE(Call(0x60, 6, address).carry);
  EXPECT_EQ(0, std::memcmp(room, mac, 6));

  Regs stats = Call(0x60, 24);
  EXPECT_FALSE(stats.carry);
  // Seven counters of four bytes each make the 28 bytes.
  EXPECT_EQ(0, std::memcmp(stats.ds_si, counters, 28));
}

TEST_F(TestDriver, LogsEveryCallWithItsRegisters) {
  // Empties the log so that the size of two below counts just this test's own calls.
  ClearTestDriverCalls();
  Regs in = ZeroRegs();
  in.bx = 0x4321;
  in.cx = 6;
  Call(0x60, 20, in);
  Call(0x60, 3, in);
  const auto& log = TestDriverCalls();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(20, log[0].function);
  EXPECT_EQ(0x4321, log[0].in.bx);
  EXPECT_EQ(6, log[0].in.cx);
  EXPECT_EQ(0x60, log[0].vector);
  EXPECT_EQ(3, log[1].function);
}

TEST_F(TestDriver, DeliversWithTheTwoCalls) {
  Regs access = ZeroRegs();
  access.far_code = Receiver;
  uint16_t handle = Call(0x60, 2, access).ax;
  (void)handle;
  uint8_t frame[60];
  for (int i = 0; i < 60; ++i) frame[i] = static_cast<uint8_t>(i);
  // The frame holds only the values 0 to 59, so 0xEE marks bytes the copy did not touch; the
  // buffer's 64 bytes leave four of them past the frame.
  std::memset(receive_buffer, 0xEE, sizeof receive_buffer);
  EXPECT_EQ(1, TestDriverDeliver(frame, 60));
  EXPECT_EQ(1, first_calls);
  EXPECT_EQ(1, second_calls);
  EXPECT_EQ(60, second_length);
  EXPECT_EQ(0, std::memcmp(receive_buffer, frame, 60));
  EXPECT_EQ(0xEE, receive_buffer[60]);  // exactly the frame's length copied

  // A refused frame still costs the first call, so first_calls goes from 1 to 2 while second_calls
  // stays at 1 and no receiver is counted.
  refuse = true;
  EXPECT_EQ(0, TestDriverDeliver(frame, 60));
  EXPECT_EQ(2, first_calls);
  EXPECT_EQ(1, second_calls);

  // Once function 3 has released the receiver, a delivery does not even ask for a buffer.
  Call(0x60, 3);
  EXPECT_EQ(0, TestDriverDeliver(frame, 60));
  EXPECT_EQ(2, first_calls);
}

TEST(TestDriverVectors, SignaturesAndSeveralVectors) {
  InstallTestDriver(0x7F, "pkt drvr");
  InstallTestDriver(0x80);
  VectorAddress low = GetVector(0x7F);
  ASSERT_NE(nullptr, low);
  // The signature starts three bytes into the handler; comparing eight bytes leaves out the
  // terminating zero.
  EXPECT_EQ(0, std::memcmp(low->bytes + 3, "pkt drvr", 8));
  ASSERT_NE(nullptr, GetVector(0x80));
  EXPECT_EQ(0, std::memcmp(GetVector(0x80)->bytes + 3, "PKT DRVR", 8));
  ClearTestDriverCalls();
  Call(0x80, 1);
  Call(0x7F, 1);
  ASSERT_EQ(2u, TestDriverCalls().size());
  EXPECT_EQ(0x80, TestDriverCalls()[0].vector);
  EXPECT_EQ(0x7F, TestDriverCalls()[1].vector);
  // A single removal clears both vectors.
  RemoveTestDriver();
  EXPECT_EQ(nullptr, GetVector(0x7F));
  EXPECT_EQ(nullptr, GetVector(0x80));
}

TEST(TestDriverVectors, InstalledThroughTheHostDriver) {
  std::string error;
  ASSERT_EQ(kDriverResident, InstallHostDriver("test", 0x61, error));
  EXPECT_TRUE(HostDriverResident());
  ASSERT_NE(nullptr, GetVector(0x61));
  EXPECT_EQ(0, std::memcmp(GetVector(0x61)->bytes + 3, "PKT DRVR", 8));
  RemoveHostDriver();
  EXPECT_EQ(nullptr, GetVector(0x61));
  EXPECT_FALSE(HostDriverResident());
}

}  // namespace
