// The clock drive's side for the I/O ports (clock_model.h is the host's).
#pragma once
#include <mutex>

// The lock of the devices behind the ports: the CMOS clock, both 8259s and
// the drive's schedule.
std::mutex& DeviceMutex();

// Called with DeviceMutex() held after every write to the CMOS clock's data
// port: picks up a change of register A or B to what CmosPeriodicCycles()
// gives (any other write leaves it as it was, and so does this call).
void ClockDrivePeriodicChanged();
