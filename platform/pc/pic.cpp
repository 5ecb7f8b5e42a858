// The two 8259 interrupt controllers of the PC/AT: the master at 20h/21h and
// the slave at A0h/A1h, cascaded on the master's IRQ 2. Only what the clock's
// interrupt needs is modelled: request, mask and in-service registers,
// non-specific and specific end-of-interrupt, the OCW3 register read select,
// and an initialisation sequence that is accepted and clears the registers as
// the chip does. The cascade input is not held off by its own in-service bit (special
// fully nested mode), so a slave interrupt of higher priority can run while
// another slave interrupt is still in service; a handler therefore must not
// send end-of-interrupt to the master while the slave still has one in service.
#include "platform/pc/pic.h"

namespace {

using Controller = PicController;

// Power-on masks: the timer, keyboard and cascade on the master and the
// clock on the slave are unmasked, as the BIOS leaves them.
constexpr uint8_t kMasterPowerOnMask = 0xF8;
constexpr uint8_t kSlavePowerOnMask = 0xFE;

Controller master{0, 0, kMasterPowerOnMask, false, 0};
Controller slave{0, 0, kSlavePowerOnMask, false, 0};
uint64_t changes = 0;  // calls that may have changed either controller

Controller& ControllerAt(uint16_t port) { return (port & 0x80) ? slave : master; }

void WriteCommand(Controller& c, uint8_t value) {
  if (value & 0x10) {  // ICW1
    c.irr = 0;
    c.isr = 0;
    c.imr = 0;
    c.read_isr = false;
    c.init_words = (value & 0x01) ? 3 : 2;  // ICW2, ICW3 and, if asked, ICW4
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) c.read_isr = (value & 0x01) != 0;
    return;
  }
  // OCW2
  uint8_t command = value & 0xE0;
  if (command == 0x20) {  // non-specific EOI: the highest priority in service
    for (int bit = 0; bit < 8; ++bit) {
      if (c.isr & (1u << bit)) {
        c.isr &= static_cast<uint8_t>(~(1u << bit));
        break;
      }
    }
  } else if (command == 0x60) {  // specific EOI
    c.isr &= static_cast<uint8_t>(~(1u << (value & 0x07)));
  }
}

}  // namespace

uint8_t PicRead(uint16_t port) {
  Controller& c = ControllerAt(port);
  if (port & 0x01) return c.imr;
  return c.read_isr ? c.isr : c.irr;
}

void PicWrite(uint16_t port, uint8_t value) {
  ++changes;
  Controller& c = ControllerAt(port);
  if ((port & 0x01) == 0) {
    WriteCommand(c, value);
    return;
  }
  if (c.init_words > 0) {
    if (--c.init_words == 0) c.imr = 0;
    return;
  }
  c.imr = value;
}

void PicRequestIrq8() {
  ++changes;
  slave.irr |= 0x01;
}

bool PicIrq8Deliverable() {
  if ((slave.irr & 0x01) == 0) return false;
  if (slave.imr & 0x01) return false;
  if (slave.isr & 0x01) return false;
  if (master.imr & 0x04) return false;
  if (master.isr & 0x03) return false;  // timer or keyboard in service
  return true;
}

void PicAcknowledgeIrq8() {
  ++changes;
  slave.irr &= static_cast<uint8_t>(~0x01u);
  slave.isr |= 0x01;
  master.isr |= 0x04;
}

void PicMarkSlaveInService(int irq) {
  ++changes;
  if (irq < 8 || irq > 15) return;
  slave.isr |= static_cast<uint8_t>(1u << (irq - 8));
  master.isr |= 0x04;
}

void ResetPics() {
  ++changes;
  master = Controller{0, 0, kMasterPowerOnMask, false, 0};
  slave = Controller{0, 0, kSlavePowerOnMask, false, 0};
}

PicRegisters SavePics() { return PicRegisters{master, slave}; }

void RestorePics(const PicRegisters& registers) {
  ++changes;
  master = registers.master;
  slave = registers.slave;
}

uint64_t PicChanges() { return changes; }
