// The two 8259 interrupt controllers behind ports 20h/21h and A0h/A1h. The
// caller holds a DeviceLock (clock_drive.h); nothing here calls into the
// system.
#pragma once
#include <cstdint>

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

// Both controllers' registers, as steady ticks find and leave them.
struct PicController {
  uint8_t irr;
  uint8_t isr;
  uint8_t imr;
  bool read_isr;   // OCW3: the command port reads ISR instead of IRR
  int init_words;  // initialisation words still expected on the data port
  bool operator==(const PicController&) const = default;
};
struct PicRegisters {
  PicController master;
  PicController slave;
  bool operator==(const PicRegisters&) const = default;
};
PicRegisters SavePics();
void RestorePics(const PicRegisters& registers);
// Counts every call that may change either controller: while it stands
// still, so do both.
uint64_t PicChanges();
