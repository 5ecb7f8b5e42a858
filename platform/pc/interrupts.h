// Interrupt vector table and software interrupts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc/regs.h"

// `count` further runs of a handler in a row, each finding the ports as the
// run before it found them.
using HostRepeatRoutine = void (*)(uint32_t count);

// What a vector points at: the first bytes of the handler's image (readable
// memory, as on the PC) and the host routine that runs when it is called.
// `host_repeat` is the one entry that has no counterpart on the PC, a
// shortcut for the host alone: a hardware interrupt's handler whose port
// accesses depend only on what the ports answer may give the effect on its own
// records of `count` runs, without the port accesses. The host then delivers
// a steady stretch of that interrupt at once, putting the devices as the last
// run left them, when nothing else ran in between and the devices stood as
// that run found them (steady_ticks.h). nullptr: the handler runs every time.
struct HandlerImage {
  const uint8_t* bytes;
  size_t size;
  FarRoutine routine;
  HostRepeatRoutine host_repeat;
};

// A vector's value: the address of a handler image, or nullptr (0000:0000).
using VectorAddress = const HandlerImage*;

VectorAddress GetVector(uint8_t n);
void SetVector(uint8_t n, VectorAddress handler);

// Issues INT n. A vector without a routine returns at once (an IRET stub).
void CallInterrupt(uint8_t n, Regs& regs);

// Clears the whole table (host start and tests).
void ResetVectors();
