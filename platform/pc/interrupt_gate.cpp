// The host's interrupt flag: a Dekker-style pair of seq_cst counters.
#include "platform/pc/interrupt_gate.h"

#include <atomic>
#include <thread>

#include "platform/pc/clock_model.h"
#include "platform/pc/port_trace.h"
#include "platform/pc/ports.h"

namespace {

std::atomic<int> disable_count{0};      // foreground CLI nesting, all threads
std::atomic<int> interrupt_threads{0};  // threads at interrupt level

thread_local int interrupt_depth = 0;    // EnterInterruptLevel nesting here
thread_local int handler_cli_depth = 0;  // CLI nesting inside a handler here
thread_local int foreground_cli_depth = 0;

void Pause(int& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    std::this_thread::yield();
  }
}

}  // namespace

bool TryEnterInterruptLevel() {
  if (interrupt_depth > 0) {
    ++interrupt_depth;
    return true;
  }
  if (disable_count.load() > 0) return false;
  interrupt_threads.fetch_add(1);
  if (disable_count.load() > 0) {
    interrupt_threads.fetch_sub(1);
    return false;
  }
  interrupt_depth = 1;
  return true;
}

void EnterInterruptLevel() {
  int spins = 0;
  while (!TryEnterInterruptLevel()) Pause(spins);
}

void LeaveInterruptLevel() {
  if (interrupt_depth == 0) return;
  if (--interrupt_depth > 0) return;
  // IRET: whatever the handler left disabled is restored.
  handler_cli_depth = 0;
  interrupt_threads.fetch_sub(1);
}

bool AtInterruptLevel() { return interrupt_depth > 0; }
bool InterruptsDisabledHere() { return foreground_cli_depth > 0; }
bool InterruptsDisabled() { return disable_count.load() > 0; }

namespace {

// The periodic interrupts due while interrupts were enabled come before the
// foreground's outermost CLI, as on the PC (the real-time drive delivers them
// late, but never past a point where the foreground could tell).
void CatchUpBeforeHold() {
  if (interrupt_depth == 0 && foreground_cli_depth == 0) CatchUpPeriodicInterrupts();
}

void HoldOff() {
  if (interrupt_depth > 0) {
    ++handler_cli_depth;
    return;
  }
  ++foreground_cli_depth;
  disable_count.fetch_add(1);
  int spins = 0;
  while (interrupt_threads.load() > 0) Pause(spins);
}

}  // namespace

void DisableInterrupts() {
  CatchUpBeforeHold();
  TracePortAccess('C', 0, 0);
  HoldOff();
}

void HoldOffInterruptLevel() {
  CatchUpBeforeHold();
  HoldOff();
}

void EnableInterrupts() {
  TracePortAccess('S', 0, 0);
  AllowInterruptLevel();
}

void AllowInterruptLevel() {
  if (interrupt_depth > 0) {
    if (handler_cli_depth > 0) --handler_cli_depth;
    return;
  }
  if (foreground_cli_depth == 0) return;  // STI without CLI: nothing to undo
  --foreground_cli_depth;
  disable_count.fetch_sub(1);
}
