// The Ctrl-Break and critical-error handlers.
#pragma once

// Installs the critical-error handler, then the Ctrl-Break handler.
void InstallHooks();

// Ctrl-Break or Ctrl-C: stop the time base if it runs, release the driver,
// leave graphics, exit code 3. Never returns.
[[noreturn]] void BreakHandler();
// Critical device error: no prompt, no retry; the request fails.
void CriticalErrorHandler();
