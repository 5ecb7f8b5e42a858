// Start and stop of the host machine around the system.
#include "platform/host/host_machine.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/display/display.h"
#include "platform/metrics/metrics_server.h"
#include "platform/net/host_driver.h"
#include "platform/pc/clock_model.h"

namespace {
std::atomic<bool> shut_down{false};
}

void ShutdownHost() {
  if (shut_down.exchange(true)) return;
  StopMetricsEndpoint();
  RemoveHostDriver();
  ResetClockModel();
  CloseDisplay();
  std::fflush(stdout);
  // What the capture lost, now that no display is on the terminal.
  WriteCaptureLosses(stderr);
}
