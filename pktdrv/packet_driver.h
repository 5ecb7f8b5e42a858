// Packet driver client: the driver's records and every call made to it.
#pragma once
#include <cstdint>

#include "platform/pc/regs.h"

// What is known about the resident driver; all zero until filled.
struct DriverInfo {
  uint16_t interrupt_number;   // 0x60-0x7F once found, 0 while there is none
  uint16_t handle;             // AX of the latest access_type
  uint8_t station_address[6];  // wire order
  uint16_t version;            // BX of driver_info
  uint8_t if_class;            // CH of driver_info
  uint16_t if_type;            // DX of driver_info
  uint8_t if_number;           // CL of driver_info
  const char* name;            // DS:SI of driver_info, in the driver's memory
  uint8_t functionality;       // AL of driver_info
  uint8_t last_error;          // DH of a call
};

// The driver's 14-byte parameter block, byte for byte (little-endian).
struct DriverParameters {
  uint8_t major_rev;
  uint8_t minor_rev;
  uint8_t length;
  uint8_t addr_len;
  uint16_t mtu;
  uint16_t multicast_aval;
  uint16_t rcv_bufs;
  uint16_t xmt_bufs;
  uint16_t int_num;
};
static_assert(sizeof(DriverParameters) == 14, "parameter block is 14 bytes");

// The driver's 28-byte statistics block.
struct DriverStatistics {
  uint32_t packets_in;
  uint32_t packets_out;
  uint32_t bytes_in;
  uint32_t bytes_out;
  uint32_t errors_in;
  uint32_t errors_out;
  uint32_t packets_lost;
};
static_assert(sizeof(DriverStatistics) == 28, "statistics block is 28 bytes");

DriverInfo* GetDriverInfo();
DriverParameters* GetDriverParameters();
// The statistics baseline: filled at start-up and at each measurement start.
DriverStatistics* GetStatisticsBaseline();

// Looks for "PKT DRVR" three bytes into the handlers of INT 60h-7Fh. 0 and the
// interrupt number stored, or -1 with nothing stored.
int FindPacketDriver();

// The driver calls: 0 when the carry comes back clear, -1 when it is set.
// While no driver has been found (interrupt number 0) no interrupt is issued:
// each call returns -1 and changes nothing.
int driver_info();
int access_type(FarRoutine receiver);
int release_type();
int get_address();
int get_parameters();
int set_rcv_mode(int mode);
int get_statistics(DriverStatistics* record);

// Receiver that refuses every frame (first call returns ES:DI = 0:0).
void NullReceiver(Regs& regs);

// Puts every record back to zero (tests).
void ResetDriverRecords();
