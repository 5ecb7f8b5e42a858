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
