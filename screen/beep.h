// The beep: 880 Hz for n times 100 ms.
#pragma once
#include <cstdint>

// Waits for the whole tone; n <= 0 gives a 1 ms click.
void Beep(int16_t n);
