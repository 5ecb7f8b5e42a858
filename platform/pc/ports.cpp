// I/O ports of the PC/AT as the host models them: the CMOS clock at 70h/71h
// and the interrupt controllers at 20h/21h and A0h/A1h. Other ports read as
// FFh (nothing on the bus) and ignore writes. Every write to the clock's
// data port is told to the clock drive as well. CLI/STI are in
// interrupt_gate.cpp.
#include "platform/pc/ports.h"

#include "platform/pc/clock_drive.h"
#include "platform/pc/cmos_clock.h"
#include "platform/pc/pic.h"
#include "platform/pc/port_trace.h"

uint8_t InByte(uint16_t port) {
  uint8_t value = 0xFF;  // 70h is write-only, like any empty port
  {
    DeviceLock lock;
    switch (port) {
      case 0x71:
        value = CmosReadData();
        break;
      case 0x20:
      case 0x21:
      case 0xA0:
      case 0xA1:
        value = PicRead(port);
        break;
      default:
        break;
    }
  }
  TracePortAccess('I', port, value);
  return value;
}

void OutByte(uint16_t port, uint8_t value) {
  TracePortAccess('O', port, value);
  DeviceLock lock;
  switch (port) {
    case 0x70:
      CmosWriteIndex(value);
      break;
    case 0x71:
      CmosWriteData(value);
      ClockDrivePeriodicChanged();
      break;
    case 0x20:
    case 0x21:
    case 0xA0:
    case 0xA1:
      PicWrite(port, value);
      break;
    default:
      break;
  }
}
