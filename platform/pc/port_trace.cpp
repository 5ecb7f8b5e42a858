// The port trace: one log behind its own lock, so that the interrupt flag and
// the ports can record into it from any thread.
#include "platform/pc/port_trace.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex trace_mutex;
std::vector<PortAccess> trace;

}  // namespace

void RecordPortAccess(char kind, uint16_t port, uint8_t value) {
  std::lock_guard<std::mutex> lock(trace_mutex);
  if (!port_trace_on.load(std::memory_order_relaxed)) return;  // stopped meanwhile
  trace.push_back(PortAccess{kind, port, value});
}

void StartPortTrace() {
  std::lock_guard<std::mutex> lock(trace_mutex);
  trace.clear();
  port_trace_on.store(true);
}

std::vector<PortAccess> StopPortTrace() {
  std::lock_guard<std::mutex> lock(trace_mutex);
  port_trace_on.store(false);
  std::vector<PortAccess> result;
  result.swap(trace);
  return result;
}
