// The interrupt flag on the host: interrupt-level code (the clock's tick
// delivery, the packet driver's receiver calls) runs on its own threads, and
// the foreground's CLI must hold all of it off.
//
// Delivering threads bracket every call into the system with
// EnterInterruptLevel()/LeaveInterruptLevel(). The foreground side is
// DisableInterrupts()/EnableInterrupts() (platform/pc/ports.h): DisableInterrupts
// returns only when no thread is at interrupt level, and until the matching
// EnableInterrupts no thread enters it. Lock-free: two seq_cst counters, each
// side raises its own and then looks at the other's.
//
// On a thread that is at interrupt level, DisableInterrupts/EnableInterrupts
// only count (the handler already runs with interrupts off, as on the PC) and
// never wait, so a handler can't deadlock against another interrupt-level
// thread. Entering nests on one thread. A thread at interrupt level must never
// wait for the foreground: the foreground's next CLI waits for it to leave.
#pragma once

// Waits while the foreground has interrupts disabled, then enters. Must not
// be called by a thread that holds interrupts disabled itself (it would wait
// for itself forever).
void EnterInterruptLevel();
// Enters only if interrupts are enabled right now; false otherwise.
bool TryEnterInterruptLevel();
void LeaveInterruptLevel();

// True on a thread between EnterInterruptLevel and LeaveInterruptLevel.
bool AtInterruptLevel();
// True when this thread (at foreground level) holds interrupts disabled.
bool InterruptsDisabledHere();
// True while any foreground thread holds interrupts disabled.
bool InterruptsDisabled();

// The hold of DisableInterrupts/EnableInterrupts without the port trace, for
// host devices whose functions must not run beside interrupt-level code (the
// packet driver's calls, as a driver that runs them with interrupts off).
void HoldOffInterruptLevel();
void AllowInterruptLevel();
