// Time base: counts the CMOS clock's periodic interrupt (IRQ 8, vector 70h)
// and turns ticks into whole seconds. 2 ticks per second for monitor
// measurements, 1024 for analysis measurements.
#pragma once
#include <cstdint>

#include "platform/pc/regs.h"

// Mode 2 selects 1024 ticks per second (rate code 6), any other value 2 ticks
// per second (rate code 15). Takes effect at the next StartTimeBase.
void SelectTickRate(uint16_t mode);
uint16_t SelectedTicksPerSecond();

// Zeroes the counters, installs TickHandler at vector 70h and turns the
// clock's periodic interrupt on at the selected rate.
void StartTimeBase();
// Turns the periodic interrupt off and puts the vector and the clock's
// registers A and B back as StartTimeBase found them. Only while running.
void StopTimeBase();
// 1 between StartTimeBase and StopTimeBase.
int TimeBaseRunning();

// Ticks since the previous call (or the start), zeroed in the same step.
uint32_t TakeTicks();
// Consumes one whole second counted by the handler: true if one was pending.
bool TakePendingSecond();
// Consumes every whole second pending, at most `most`: how many it took.
uint32_t TakePendingSeconds(uint32_t most);

// The vector 70h handler body.
void TickHandler(Regs& regs);
// What `count` runs of TickHandler in a row do to the counters (its port
// accesses depend on nothing the handler keeps): the host repeat of its
// image, for the host's steady stretches of ticks.
void RepeatTickHandler(uint32_t count);
