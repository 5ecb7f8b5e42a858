// Interrupt vector table and software interrupts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc/regs.h"

// What a vector points at: the first bytes of the handler's image (readable
// memory, as on the PC) and the host routine that runs when it is called.
struct HandlerImage {
  const uint8_t* bytes;
  size_t size;
  FarRoutine routine;
};

// A vector's value: the address of a handler image, or nullptr (0000:0000).
using VectorAddress = const HandlerImage*;

VectorAddress GetVector(uint8_t n);
void SetVector(uint8_t n, VectorAddress handler);

// Issues INT n. A vector without a routine returns at once (an IRET stub).
void CallInterrupt(uint8_t n, Regs& regs);

// Clears the whole table (host start and tests).
void ResetVectors();
