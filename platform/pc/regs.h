// Register record for software interrupts and far calls.
#pragma once
#include <cstdint>

struct Regs;

// A far-called routine (a packet driver receiver, an interrupt handler body).
using FarRoutine = void (*)(Regs&);

struct Regs {
  union {
    uint16_t ax;
    struct {
      uint8_t al, ah;
    };
  };
  union {
    uint16_t bx;
    struct {
      uint8_t bl, bh;
    };
  };
  union {
    uint16_t cx;
    struct {
      uint8_t cl, ch;
    };
  };
  union {
    uint16_t dx;
    struct {
      uint8_t dl, dh;
    };
  };
  uint16_t si;
  uint16_t di;
  bool carry;
  void* ds_si;          // the DS:SI pair as a host pointer (nullptr is 0:0)
  void* es_di;          // the ES:DI pair as a host pointer (nullptr is 0:0)
  FarRoutine far_code;  // a far code address passed in registers
};

inline Regs ZeroRegs() {
  Regs r{};
  return r;
}
