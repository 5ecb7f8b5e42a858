// The virtual drive's steady ticks: periodic interrupts delivered without
// raising each of them on the CMOS clock and the 8259s.
//
// A periodic interrupt whose handler gives `repeat` (interrupts.h) and that
// finds the chips as the last delivery found them, with the same handler, is
// delivered by putting the chips back as that delivery left them and running
// the handler's repeat; so is every further one due by the same time, up to
// the one that completes the next whole second. When, besides, the chips
// stood as the last delivery left them until the interrupt fell due, the
// delivery into them repeats itself: while the chips' change counts stand
// still, the next periodic interrupts are delivered without touching the
// chips at all. Everything here runs with the DeviceLock held, at interrupt
// level, on the virtual drive.
#pragma once
#include <cstdint>

// Keeps how the plain delivery about to run finds the chips and which handler
// it runs; EndPlainDelivery keeps how it left them. A delivery that did not
// go through (`delivered` false), ran while the port trace was on, or changed
// the schedule or the vector leaves nothing to repeat.
void BeginPlainDelivery();
void EndPlainDelivery(bool delivered);
// Forgets the last delivery (the clock model's reset).
void ForgetPlainDelivery();

// True when the chips stand as the last delivery left them (their change
// counts have not moved since).
bool ChipsAsLastDeliveryLeft();
// True when the periodic interrupt due next, due by `target`, may be
// delivered without raising it on the chips: nothing is pending, the chips'
// change counts stand where the last delivery (which repeats) left them, and
// the vector and the schedule are as it found them.
bool SteadyTickDueBy(uint64_t target);
// True when the periodic interrupt just raised on the chips (pending, not yet
// counted in the schedule) finds them as the last delivery found them, with
// the same handler, which gives repeat.
bool RaisedTickIsSteady();
// The periodic interrupts from the next one not counted in the schedule that
// fall due by `target` (at least one), up to the one that completes the next
// whole second.
uint64_t SteadyTicksDueBy(uint64_t target);

// Delivers `count` steady periodic interrupts from the next one not counted
// in the schedule: moves the schedule and the virtual time to the last of
// them, counts them delivered, runs the handler's repeat and the whole-second
// hook when they complete a second. With `put_back`, the first of them has
// been raised on the chips: they are put back as the last delivery left them,
// and the delivery repeats from here on when `untouched` (the chips stood as
// that delivery left them until this interrupt was raised). Returns the time
// of the periodic interrupt due next.
uint64_t DeliverSteadyTicks(uint64_t count, bool put_back, bool untouched);
