// Monitor mode: its menu, entered with F1 from the main menu.
#pragma once

// Returns on F8, or at once when the series blocks can't be allocated.
void RunMonitorMode();
