// The PC/AT devices behind the I/O ports: the CMOS real-time clock and the
// two 8259 interrupt controllers. Every function here expects DeviceMutex()
// to be held by the caller; none of them calls into the system.
#pragma once
#include <cstdint>
#include <mutex>

std::mutex& DeviceMutex();

// CMOS clock (cmos_clock.cpp).
void CmosWriteIndex(uint8_t value);
uint8_t CmosReadData();
void CmosWriteData(uint8_t value);
// One period of the periodic interrupt has passed: sets the periodic flag of
// register C and, when register B enables it, raises IRQ 8.
void CmosPeriodicEvent();
// Cycles of the 32768 Hz base per periodic interrupt while register B enables
// it and register A selects a rate; 0 otherwise.
uint32_t CmosPeriodicCycles();
// Register B's periodic interrupt enable.
bool CmosPeriodicEnabled();
void ResetCmos();

// Interrupt controllers (pic.cpp).
uint8_t PicRead(uint16_t port);
void PicWrite(uint16_t port, uint8_t value);
// Rising edge on IRQ 8 (the clock's interrupt line).
void PicRequestIrq8();
// True when IRQ 8 is requested, unmasked and not in service.
bool PicIrq8Deliverable();
// Interrupt acknowledge for IRQ 8: request to in-service, on the slave and on
// the master's cascade input (IRQ 2).
void PicAcknowledgeIrq8();
// Marks another slave interrupt (IRQ 9..15) in service, as if its handler
// were running and had not yet sent its end-of-interrupt.
void PicMarkSlaveInService(int irq);
void ResetPics();

// Clock drive (clock_drive.cpp): told whenever register A or B changes what
// CmosPeriodicCycles() gives.
void ClockDrivePeriodicChanged();

// Port trace (ports.cpp); takes its own lock.
void TracePortAccess(char kind, uint16_t port, uint8_t value);
