// The two packet driver information panels of the main menu.
#pragma once
#include <cstdint>

// 1 draws both panels with their values; any other value erases them.
void DrawDriverInfo(int mode);

// Interface class and functionality level as words; never fail.
const char* ClassName(unsigned klass);
const char* FunctionalityName(unsigned level);
