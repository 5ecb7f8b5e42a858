// Ctrl-Break and critical-error handlers.
#include "shell/hooks.h"

#include "accounting/time_base.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos/dos.h"
#include "screen/graphics.h"

void BreakHandler() {
  if (TimeBaseRunning()) StopTimeBase();
  release_type();
  CloseGraphics();
  ExitProgram(3);
}

// DOS fails the request that met the error (carry set, error 0); the file
// operation's own handling reports it.
void CriticalErrorHandler() {}

void InstallHooks() {
  SetCriticalErrorHook(CriticalErrorHandler);
  SetBreakHook(BreakHandler);
}
