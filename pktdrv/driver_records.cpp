// The process-wide driver records.
#include <cstring>

#include "pktdrv/packet_driver.h"

namespace {
// Keeps one copy of each record in static storage and hands out pointers to it, so callers share
// their writes.
DriverInfo driver_info_record;
DriverParameters driver_parameters_record;
DriverStatistics statistics_baseline;
}  // namespace

DriverInfo* GetDriverInfo() { return &driver_info_record; }
DriverParameters* GetDriverParameters() { return &driver_parameters_record; }
DriverStatistics* GetStatisticsBaseline() { return &statistics_baseline; }

void ResetDriverRecords() {
  // Assigned in place, so pointers handed out earlier stay valid.
  driver_info_record = DriverInfo{};
  driver_parameters_record = DriverParameters{};
  statistics_baseline = DriverStatistics{};
}
