// Keyboard: a test for a waiting byte and a one-byte read.
#pragma once
#include <cstdint>

// Nonzero when a byte is waiting. Never waits for a key; with nothing to do it
// idles until something the foreground may be waiting for happens
// (platform/dos/host_keys.h). Each call is also where a pending Ctrl-Break
// runs its hook and the display is serviced.
int KeyWaiting();

// Waits for a byte and returns it.
uint8_t ReadKey();
