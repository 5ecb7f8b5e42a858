// platform/pc owns the PC/AT: registers, vectors, ports, the interrupt flag, 8259s, CMOS clock.
//
// I/O ports of the PC/AT devices and the interrupt flag.
#pragma once
#include <cstdint>

uint8_t InByte(uint16_t port);
void OutByte(uint16_t port, uint8_t value);

// CLI / STI: while disabled, the device models and the packet driver's receiver
// calls are held off. Calls nest like a counter.
void DisableInterrupts();
void EnableInterrupts();
