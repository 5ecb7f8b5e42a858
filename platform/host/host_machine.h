// Start and stop of the host machine around the system's entry point.
#pragma once

// The system's entry point (shell/).
int TormaMain(int argc, char** argv);

// Puts the host back: display closed, terminal restored, driver thread ended.
void ShutdownHost();

// Memory limit for AllocBlock (0 = none).
void SetMemoryLimit(unsigned long long bytes);

// The break hook that the system installed (nullptr: none yet).
#include "platform/dos/dos.h"
BreakHook CurrentBreakHook();
