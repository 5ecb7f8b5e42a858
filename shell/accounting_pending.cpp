// TEMPORARY: a weak stand-in for ResetAccounting until the frame accounting
// lands; its definition takes precedence.
#include "shell/accounting_pending.h"

__attribute__((weak)) void ResetAccounting() {}
