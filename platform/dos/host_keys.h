// Host side of the keyboard: the byte queue, Ctrl-Break, and the key feeder.
#pragma once
#include <cstddef>
#include <cstdint>

void PushKeyBytes(const uint8_t* bytes, size_t count);  // any thread
void PushKeyByte(uint8_t byte);
void PushFunctionKey(uint8_t scan);  // 0 then the scan code, together
void RaiseBreak();                   // Ctrl-Break from any thread or a signal
bool BreakPending();
// A host device that ends the run its own way on a Ctrl-Break (the
// unattended run, which saves what it measured): RaiseBreak calls it first,
// and the break stands only when it returns false. Called from any thread
// and from signal handlers. nullptr: none (the default).
using BreakTaker = bool (*)();
void SetBreakTaker(BreakTaker taker);
void ResetKeyboard();  // tests

// A host device that offers keys (the key script's player): the poll calls
// it whenever the system has found the queue empty on two polls in a row.
// True while it has more to offer; false once it has run out, and the run
// then ends with a break. nullptr: none (the default).
using KeyFeeder = bool (*)();
void SetKeyFeeder(KeyFeeder feeder);
// Counts foreground polls; the lockstep source uses it to know that the
// foreground has gone round its loop.
uint64_t KeyPollCount();

// A host device played from the poll (the lockstep replay) may deliver a
// stretch of whole seconds of periodic interrupts in which nothing comes at
// once, before the foreground steps them: a measurement loop finds them all
// pending and steps them as one run. Only the key feeder knows how far that
// may go without it missing a step it waits for, and only a measurement
// loop steps such a run: the feeder's horizon says how many whole seconds,
// from those delivered now, it lets come at once (at least 1). Without a
// feeder, or with one that sets no horizon, or while a host device watches
// every step, the seconds come one at a time. SetKeyFeeder clears the
// horizon.
void SetKeyFeederHorizon(uint64_t (*horizon)());
// A host device that looks at each step itself (the JSON lines, which read
// the DOS clock at each) holds the seconds to one at a time while `watch`.
void WatchEverySecond(bool watch);
// The most whole seconds that may be delivered at once now (at least 1).
uint64_t SecondsDeliverableAtOnce();

// The poll idles, when it finds nothing to do, until something the foreground
// may be waiting for happens: a key, a break, a wake below, a host device
// awaiting polls, events of the display, the time a poll was asked for; or
// for the longest idle wait (10 ms unless set; platform/dos/idle_wait.h).
// A host device calls this when the foreground may have something to do: a
// whole second of periodic interrupts delivered, a file played out. Any
// thread, and a signal handler.
void WakeForeground();
// A host device waits for the foreground to go round its loop (the lockstep
// replay after a whole second): the poll doesn't idle until the poll count has
// reached `target`.
void AwaitKeyPolls(uint64_t target);
// A host device played from the poll (the lockstep replay): called by every
// poll that finds no key and offers none, before it idles. nullptr: none (the
// default).
void SetPollDrive(void (*drive)());
// The key feeder holds that device while the items it works through must all
// see one instant (the dumps after a wait): held, no poll plays it. Foreground.
void HoldPollDrive(bool hold);
