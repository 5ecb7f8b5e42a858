// The CMOS real-time clock's register file: index port 70h, data port 71h.
// Registers A (divider and rate select), B (interrupt enables and formats),
// C (interrupt flags, cleared by reading) and D (valid RAM) are modelled; the
// other 124 bytes are plain CMOS RAM. The time-of-day registers are not kept
// up to date: the DOS clock comes from the host.
#include "platform/pc/cmos_clock.h"

#include <cstring>

#include "platform/pc/pic.h"

namespace {

constexpr uint8_t kRegisterA = 0x0A;
constexpr uint8_t kRegisterB = 0x0B;
constexpr uint8_t kRegisterC = 0x0C;
constexpr uint8_t kRegisterD = 0x0D;

// Power-on values as the BIOS leaves them: 32.768 kHz divider with rate 6
// (1024 Hz) in A; 24-hour BCD and no interrupt enabled in B.
constexpr uint8_t kPowerOnA = 0x26;
constexpr uint8_t kPowerOnB = 0x02;

constexpr uint8_t kIrqf = 0x80;   // register C: an enabled flag is set
constexpr uint8_t kPie = 0x40;    // register B: periodic interrupt enable
constexpr uint8_t kFlags = 0x70;  // PF, AF, UF in C; PIE, AIE, UIE in B

uint8_t index_register = 0x0D;
uint8_t nmi_mask = 0;
uint8_t ram[128];  // the bytes other than A to D
uint8_t register_a = kPowerOnA;
uint8_t register_b = kPowerOnB;
uint8_t register_c = 0;
uint64_t changes = 0;  // calls that may have changed the registers or the RAM

// IRQF follows the flags that B enables; its rising edge requests IRQ 8.
void UpdateIrqFlag() {
  bool raised = (register_c & register_b & kFlags) != 0;
  if (raised && (register_c & kIrqf) == 0) {
    register_c |= kIrqf;
    PicRequestIrq8();
  } else if (!raised) {
    register_c &= static_cast<uint8_t>(~kIrqf);
  }
}

}  // namespace

void CmosWriteIndex(uint8_t value) {
  ++changes;
  index_register = value & 0x7F;
  nmi_mask = value & 0x80;
}

uint8_t CmosReadData() {
  switch (index_register) {
    case kRegisterA:
      return register_a & 0x7F;  // update-in-progress always clear
    case kRegisterC: {
      uint8_t value = register_c;
      ++changes;
      register_c = 0;  // reading acknowledges: the flags and IRQF drop
      return value;
    }
    case kRegisterD:
      return 0x80;
    case kRegisterB:
      return register_b;
    default:
      return ram[index_register];
  }
}

void CmosWriteData(uint8_t value) {
  ++changes;
  switch (index_register) {
    case kRegisterA:
      register_a = value & 0x7F;
      break;
    case kRegisterB:
      register_b = value;
      UpdateIrqFlag();
      break;
    case kRegisterC:
    case kRegisterD:
      break;  // read-only
    default:
      ram[index_register] = value;
      break;
  }
}

void CmosPeriodicEvent() {
  ++changes;
  register_c |= 0x40;
  UpdateIrqFlag();
}

uint32_t CmosPeriodicCycles() {
  if ((register_b & kPie) == 0) return 0;
  uint8_t a = register_a;
  if ((a & 0x70) != 0x20) return 0;  // divider not running at 32.768 kHz
  int rate = a & 0x0F;
  if (rate == 0) return 0;
  if (rate <= 2) return rate == 1 ? 128 : 256;  // the chip's 256 and 128 Hz
  return 1u << (rate - 1);
}

bool CmosPeriodicEnabled() { return (register_b & kPie) != 0; }

void ResetCmos() {
  ++changes;
  std::memset(ram, 0, sizeof ram);
  register_a = kPowerOnA;
  register_b = kPowerOnB;
  register_c = 0;
  index_register = kRegisterD;
  nmi_mask = 0;
}

CmosRegisters SaveCmos() {
  CmosRegisters registers{index_register, nmi_mask, register_a, register_b, register_c, {}};
  std::memcpy(registers.ram, ram, sizeof ram);
  return registers;
}

void RestoreCmos(const CmosRegisters& registers) {
  ++changes;
  index_register = registers.index;
  nmi_mask = registers.nmi_mask;
  register_a = registers.a;
  register_b = registers.b;
  register_c = registers.c;
  std::memcpy(ram, registers.ram, sizeof ram);
}

uint64_t CmosChanges() { return changes; }
