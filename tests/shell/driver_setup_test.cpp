// Opening the driver at start-up: the calls in their order, and the one
// failure that is reported.
#include "shell/driver_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "pktdrv/packet_driver.h"
#include "platform/net/test_driver.h"
#include "platform/pc/interrupts.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"

namespace {
class DriverSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetVectors();
    ResetDriverRecords();
    InstallTestDriver(0x61);
    ASSERT_EQ(0, FindPacketDriver());
    ClearTestDriverCalls();
    ResetSurface();  // text console: the messages go to standard output
    SetConsoleUtf8(0);
  }
  void TearDown() override {
    RemoveTestDriver();
    ResetVectors();
  }
};

TEST_F(DriverSetup, CallsInOrder) {
  const uint32_t counters[7] = {100, 2, 6400, 128, 1, 0, 3};
  SetTestDriverStatistics(counters);
  testing::internal::CaptureStdout();
  OpenPacketDriver();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  const auto& calls = TestDriverCalls();
  const uint8_t order[] = {1, 10, 2, 20, 6, 24};
  ASSERT_EQ(std::size(order), calls.size());
  for (size_t i = 0; i < calls.size(); i++) {
    EXPECT_EQ(order[i], calls[i].function) << i;
  }
  EXPECT_EQ(&NullReceiver, calls[2].in.far_code);
  EXPECT_EQ(0, calls[3].in.cx);  // receive mode 0
  EXPECT_EQ(100u, GetStatisticsBaseline()->packets_in);
  EXPECT_EQ(3u, GetStatisticsBaseline()->packets_lost);
}

// Only get_parameters is reported, with the driver's DH in decimal; the
// other calls go on and their failures are not shown.
TEST_F(DriverSetup, FailuresAtStartUp) {
  SetTestDriverResult(10, true, 11);
  SetTestDriverResult(2, true, 5, 0x0777);
  SetTestDriverResult(20, true, 8);
  SetTestDriverResult(6, true, 1);
  SetTestDriverResult(24, true, 1);
  testing::internal::CaptureStdout();
  OpenPacketDriver();
  EXPECT_EQ("ドライバパラメータの取得に失敗しました : 11\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(6u, TestDriverCalls().size());
  EXPECT_EQ(0x0777, GetDriverInfo()->handle);
  EXPECT_EQ(0, GetDriverParameters()->major_rev);
}
}  // namespace
