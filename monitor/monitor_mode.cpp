// Monitor mode (placeholder: returns at once).
#include "monitor/monitor_mode.h"

void RunMonitorMode() {}
