// The clock drive's side for the I/O ports (clock_model.h is the host's).
#pragma once
#include <mutex>

// The lock of the devices behind the ports: the CMOS clock, both 8259s and
// the drive's schedule. A thread takes it once: a DeviceLock on a thread that
// holds it already (a clock handler reaching the ports while the delivery of
// its tick holds the devices) takes nothing, so a tick costs one lock.
class DeviceLock {
 public:
  DeviceLock() : took_(!held_) {
    if (took_) Take();
  }
  ~DeviceLock() {
    if (took_) Give();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  static bool HeldHere() { return held_; }

 private:
  static void Take();
  static void Give();
  static inline thread_local bool held_ = false;  // this thread holds the lock
  bool took_;
};

// Called with the DeviceLock held after every write to the CMOS clock's data
// port: picks up a change of register A or B to what CmosPeriodicCycles()
// gives (any other write leaves it as it was, and so does this call).
void ClockDrivePeriodicChanged();
