// TEMPORARY: weak stand-ins for the accounting operations until the
// accounting module lands; its definitions take precedence.
#include "shell/accounting_pending.h"

__attribute__((weak)) void ResetAccounting() {}
__attribute__((weak)) int TimeBaseRunning() { return 0; }
__attribute__((weak)) void StopTimeBase() {}
