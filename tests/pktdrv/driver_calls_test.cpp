// The driver calls: registers passed, results kept, carry and last error.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pktdrv/packet_driver.h"
#include "platform/net/test_driver.h"
#include "platform/pc/interrupts.h"

namespace {
constexpr uint8_t kVector = 0x60;

void OtherReceiver(Regs&) {}

class DriverCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetVectors();
    ResetDriverRecords();
    InstallTestDriver(kVector);
    ASSERT_EQ(0, FindPacketDriver());
    ClearTestDriverCalls();
  }
  void TearDown() override {
    RemoveTestDriver();
    ResetVectors();
  }

  // The registers of the only call made since the last clear.
  const Regs& OnlyCall(uint8_t function) {
    const auto& calls = TestDriverCalls();
    EXPECT_EQ(1u, calls.size());
    EXPECT_EQ(function, calls.back().function);
    return calls.back().in;
  }
};

TEST_F(DriverCalls, RegistersPassed) {
  DriverInfo* info = GetDriverInfo();

  SetTestDriverInfo(0x0B, 1, 0x0039, 0, "TEST", 1);
  driver_info();
  const Regs& di = OnlyCall(1);
  EXPECT_EQ(1, di.ah);
  EXPECT_EQ(0xFF, di.al);

  ClearTestDriverCalls();
  SetTestDriverResult(2, false, 0, 0x1234);
  access_type(NullReceiver);
  const Regs& at = OnlyCall(2);
  EXPECT_EQ(1, at.al);  // the class from driver_info
  EXPECT_EQ(0xFFFF, at.bx);
  EXPECT_EQ(0, at.dl);
  EXPECT_EQ(0, at.cx);
  EXPECT_EQ(&NullReceiver, at.far_code);
  EXPECT_EQ(0x1234, info->handle);

  ClearTestDriverCalls();
  release_type();
  EXPECT_EQ(0x1234, OnlyCall(3).bx);
  EXPECT_EQ(0x1234, info->handle);  // release does not clear it

  ClearTestDriverCalls();
  get_address();
  const Regs& ga = OnlyCall(6);
  EXPECT_EQ(0x1234, ga.bx);
  EXPECT_EQ(6, ga.cx);
  EXPECT_EQ(static_cast<void*>(info->station_address), ga.es_di);

  ClearTestDriverCalls();
  get_parameters();
  EXPECT_EQ(0, OnlyCall(10).al);

  ClearTestDriverCalls();
  set_rcv_mode(6);
  const Regs& rm = OnlyCall(20);
  EXPECT_EQ(0x1234, rm.bx);
  EXPECT_EQ(6, rm.cx);
  EXPECT_EQ(6, TestDriverReceiveMode());
  ClearTestDriverCalls();
  set_rcv_mode(0);  // outside the standard's modes, passed unchanged
  EXPECT_EQ(0, OnlyCall(20).cx);

  ClearTestDriverCalls();
  DriverStatistics stats{};
  get_statistics(&stats);
  const Regs& gs = OnlyCall(24);
  EXPECT_EQ(0, gs.al);
  EXPECT_EQ(0x1234, gs.bx);
}

TEST_F(DriverCalls, DriverInfoKeepsEverythingEvenOnFailure) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "succeeding");
    ResetDriverRecords();
    GetDriverInfo()->interrupt_number = kVector;
    SetTestDriverInfo(0xFFFF, 11, 0x1234, 3, "NAME", 6);
    // DH is the high byte of the type: it is the error code either way.
    SetTestDriverResult(1, fail, 0x12);
    EXPECT_EQ(fail ? -1 : 0, driver_info());
    const DriverInfo* info = GetDriverInfo();
    EXPECT_EQ(0xFFFF, info->version);
    EXPECT_EQ(11, info->if_class);
    EXPECT_EQ(0x1234, info->if_type);
    EXPECT_EQ(3, info->if_number);
    ASSERT_NE(nullptr, info->name);
    EXPECT_STREQ("NAME", info->name);
    EXPECT_EQ(6, info->functionality);
    EXPECT_EQ(0x12, info->last_error);
  }
}

// DH goes to the last error after every call of some functions, and only
// after a failing call of the others.
TEST_F(DriverCalls, LastErrorRule) {
  DriverStatistics stats{};
  struct Case {
    const char* name;
    uint8_t function;
    bool always;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"driver_info", 1, true, [] { return driver_info(); }},
      {"access_type", 2, true, [] { return access_type(NullReceiver); }},
      {"release_type", 3, true, [] { return release_type(); }},
      {"get_address", 6, true, [] { return get_address(); }},
      {"get_parameters", 10, false, [] { return get_parameters(); }},
      {"set_rcv_mode", 20, false, [] { return set_rcv_mode(6); }},
      {"get_statistics", 24, false, [&] { return get_statistics(&stats); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetDriverInfo()->last_error = 0x77;
    SetTestDriverResult(c.function, false, 0x11);
    EXPECT_EQ(0, c.call());
    EXPECT_EQ(c.always ? 0x11 : 0x77, GetDriverInfo()->last_error);

    SetTestDriverResult(c.function, true, 0x22);
    EXPECT_EQ(-1, c.call());
    EXPECT_EQ(0x22, GetDriverInfo()->last_error);
  }
}

TEST_F(DriverCalls, FailingAccessTypeKeepsItsAxAsHandle) {
  SetTestDriverResult(2, true, 0x0A, 0xBEEF);
  EXPECT_EQ(-1, access_type(OtherReceiver));
  EXPECT_EQ(0xBEEF, GetDriverInfo()->handle);
  ClearTestDriverCalls();
  set_rcv_mode(6);
  EXPECT_EQ(0xBEEF, OnlyCall(20).bx);  // later calls use it
}

TEST_F(DriverCalls, ParametersCopiedOnSuccessOnly) {
  const uint8_t block[14] = {1, 9, 14, 6, 0xDC, 0x05, 0, 0, 8, 0, 2, 0, 0x0B, 0};
  SetTestDriverParameters(block);

  SetTestDriverResult(10, true, 0x0B);
  EXPECT_EQ(-1, get_parameters());
  const uint8_t zeros[14] = {};
  EXPECT_EQ(0, std::memcmp(zeros, GetDriverParameters(), 14));
  EXPECT_EQ(0x0B, GetDriverInfo()->last_error);

  SetTestDriverResult(10, false, 0);
  EXPECT_EQ(0, get_parameters());
  const DriverParameters* p = GetDriverParameters();
  EXPECT_EQ(0, std::memcmp(block, p, 14));
  EXPECT_EQ(1, p->major_rev);
  EXPECT_EQ(9, p->minor_rev);
  EXPECT_EQ(1500, p->mtu);
  EXPECT_EQ(8, p->rcv_bufs);
  EXPECT_EQ(11, p->int_num);

  // The block was copied at once: the driver changing its own later does not
  // show through.
  const uint8_t other[14] = {2, 0, 14, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  SetTestDriverParameters(other);
  EXPECT_EQ(1, GetDriverParameters()->major_rev);
}

TEST_F(DriverCalls, StatisticsCopiedIntoTheCallersRecord) {
  const uint32_t counters[7] = {10, 20, 30, 40, 50, 60, 70};
  SetTestDriverStatistics(counters);
  DriverStatistics mine{};
  EXPECT_EQ(0, get_statistics(&mine));
  EXPECT_EQ(0, std::memcmp(counters, &mine, sizeof mine));
  EXPECT_EQ(0u, GetStatisticsBaseline()->packets_in);  // baseline untouched

  const uint32_t later[7] = {11, 21, 31, 41, 51, 61, 71};
  SetTestDriverStatistics(later);
  EXPECT_EQ(10u, mine.packets_in);  // copied, not referenced

  SetTestDriverResult(24, true, 0x0C);
  EXPECT_EQ(-1, get_statistics(&mine));
  EXPECT_EQ(10u, mine.packets_in);
  EXPECT_EQ(70u, mine.packets_lost);
}

TEST_F(DriverCalls, AddressWrittenIntoDriverInfo) {
  const uint8_t mac[6] = {0x00, 0x00, 0x0C, 0xAB, 0xCD, 0xEF};
  SetTestDriverAddress(mac);
  EXPECT_EQ(0, get_address());
  EXPECT_EQ(0, std::memcmp(mac, GetDriverInfo()->station_address, 6));
}

TEST_F(DriverCalls, NullReceiverRefusesEveryFrame) {
  ASSERT_EQ(0, access_type(NullReceiver));
  ASSERT_EQ(0, set_rcv_mode(6));
  const uint8_t frame[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, TestDriverDeliver(frame, sizeof frame));

  Regs first = ZeroRegs();
  first.cx = 60;
  first.es_di = &first;  // whatever was there
  NullReceiver(first);
  EXPECT_EQ(nullptr, first.es_di);
}

// Without a driver (interrupt number 0) no call reaches any interrupt and
// nothing changes.
TEST_F(DriverCalls, NoDriverIssuesNoInterrupt) {
  ResetDriverRecords();
  ClearTestDriverCalls();
  SetTestDriverInfo(1, 1, 1, 1, "X", 1);
  DriverStatistics stats{};
  stats.packets_in = 5;
  EXPECT_EQ(-1, driver_info());
  EXPECT_EQ(-1, access_type(NullReceiver));
  EXPECT_EQ(-1, release_type());
  EXPECT_EQ(-1, get_address());
  EXPECT_EQ(-1, get_parameters());
  EXPECT_EQ(-1, set_rcv_mode(6));
  EXPECT_EQ(-1, get_statistics(&stats));
  EXPECT_TRUE(TestDriverCalls().empty());
  EXPECT_EQ(5u, stats.packets_in);
  const DriverInfo* info = GetDriverInfo();
  EXPECT_EQ(0, info->handle);
  EXPECT_EQ(0, info->version);
  EXPECT_EQ(0, info->if_class);
  EXPECT_EQ(nullptr, info->name);
  EXPECT_EQ(0, info->last_error);
  const uint8_t zeros[14] = {};
  EXPECT_EQ(0, std::memcmp(zeros, info->station_address, 6));
  EXPECT_EQ(0, std::memcmp(zeros, GetDriverParameters(), 14));
}
}  // namespace
