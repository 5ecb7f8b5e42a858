// The interrupt vector table: 256 far addresses of handler images.
#include "platform/pc/interrupts.h"

#include <atomic>

namespace {
// Slots hold only pointers, so a handler image must outlive its stay in the table.
std::atomic<VectorAddress> vector_table[256];
}

VectorAddress GetVector(uint8_t n) { return vector_table[n].load(std::memory_order_acquire); }

void SetVector(uint8_t n, VectorAddress handler) {
  vector_table[n].store(handler, std::memory_order_release);
}

void CallInterrupt(uint8_t n, Regs& regs) {
  // Loaded once, so the null checks and the call use the same image even if another thread changes
  // the vector meanwhile.
  VectorAddress handler = GetVector(n);
  if (handler != nullptr && handler->routine != nullptr) handler->routine(regs);
}

void ResetVectors() {
  for (auto& entry : vector_table) entry.store(nullptr, std::memory_order_release);
}
