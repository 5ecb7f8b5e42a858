// The host services: the stand-ins the system runs on alone, and the host's
// own procedures and values once it has filled them in.
#include "platform/services/host_services.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/host/host_machine.h"
#include "platform/host/host_options.h"
#include "platform/metrics/meter.h"
#include "platform/net/link_speed.h"

namespace {

class HostServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMeter();
    SetLinkBitsPerSecond(kDefaultLinkBits);
    SetCurrentHostOptions(HostOptions{});
    SetHostServices(HostServices{});
  }
  void TearDown() override { SetUp(); }
};

MeterReading Read() {
  MeterReading reading;
  ReadMeter(reading);
  return reading;
}

TEST_F(HostServicesTest, StandInsGiveAPlainRunAndReachNoPartOfTheHost) {
  SetLinkBitsPerSecond(1'000'000'000);
  HostOptions options;
  options.save_capture = true;
  SetCurrentHostOptions(options);

  const HostServices& services = CurrentHostServices();
  EXPECT_EQ(services.link_bits_per_second(), kDefaultLinkBits);
  EXPECT_FALSE(services.save_capture);
  std::atomic<uint32_t> frames{0}, protocol[kMeterProtocolCount] = {}, size[kMeterSizeCount] = {};
  std::atomic<uint64_t> bytes{0};
  services.meter_analysis_start(&frames, &bytes, protocol, size);
  services.meter_analysis_second(5, 320, 2);
  services.meter_monitor_start();
  services.meter_monitor_second(7, 448, 1);
  services.meter_measurement_end();
  const MeterReading r = Read();
  EXPECT_EQ(r.mode, kMeterNoMode);
  EXPECT_EQ(r.seconds, 0u);
  EXPECT_EQ(r.frames, 0u);
}

TEST_F(HostServicesTest, TheHostFillsInItsMeterLinkSpeedAndOptions) {
  HostOptions options;
  options.save_capture = true;
  SetCurrentHostOptions(options);
  InstallHostServices();
  const HostServices& services = CurrentHostServices();
  EXPECT_TRUE(services.save_capture);

  // The link speed is asked for each time: a speed the host learns later
  // (--link-speed auto, once the live source has opened) is seen.
  EXPECT_EQ(services.link_bits_per_second(), kDefaultLinkBits);
  SetLinkBitsPerSecond(2'500'000'000);
  EXPECT_EQ(services.link_bits_per_second(), 2'500'000'000u);

  services.meter_monitor_start();
  services.meter_monitor_second(7, 448, 1);
  MeterReading r = Read();
  EXPECT_EQ(r.mode, kMeterMonitor);
  EXPECT_TRUE(r.running);
  EXPECT_EQ(r.seconds, 1u);
  EXPECT_EQ(r.frames, 7u);
  EXPECT_EQ(r.bytes, 448u);
  EXPECT_EQ(r.errors, 1u);
  services.meter_measurement_end();
  EXPECT_FALSE(Read().running);

  std::atomic<uint32_t> frames{0}, protocol[kMeterProtocolCount] = {}, size[kMeterSizeCount] = {};
  std::atomic<uint64_t> bytes{0};
  services.meter_analysis_start(&frames, &bytes, protocol, size);
  frames = 3;
  bytes = 192;
  services.meter_analysis_second(3, 192, 2);
  r = Read();
  EXPECT_EQ(r.mode, kMeterAnalysis);
  EXPECT_EQ(r.stations, 2u);
  EXPECT_EQ(r.frames, 10u);  // the monitor measurement's 7 and these 3
  services.meter_measurement_end();
}

}  // namespace
