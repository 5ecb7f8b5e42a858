// The capture filter: one compiled BPF program, set up once before the driver
// starts and only read after that, so the driver's thread and the foreground
// may run it without a lock.
#include "platform/net/frame_filter.h"

#include <pcap/pcap.h>

namespace {

struct FrameFilter {
  bool active = false;
  std::string expression;
  bpf_program program{};
};
FrameFilter filter;

}  // namespace

int CompileFrameFilter(const std::string& expression, int link_type, uint32_t snap_length,
                       std::string& error) {
  ClearFrameFilter();
  if (expression.empty()) return 0;
  pcap_t* dead = pcap_open_dead(link_type, static_cast<int>(snap_length));
  if (dead == nullptr) {
    error = "can't compile a filter for link type " + std::to_string(link_type);
    return -1;
  }
  bpf_program program{};
  if (pcap_compile(dead, &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
    error = pcap_geterr(dead);
    pcap_close(dead);
    return -1;
  }
  pcap_close(dead);
  filter.program = program;
  filter.expression = expression;
  filter.active = true;
  return 0;
}

void ClearFrameFilter() {
  if (filter.active) pcap_freecode(&filter.program);
  filter.program = bpf_program{};
  filter.expression.clear();
  filter.active = false;
}

bool FrameFilterActive() { return filter.active; }

const std::string& FrameFilterExpression() { return filter.expression; }

bool FramePassesFilter(const uint8_t* data, uint32_t wire_length, uint32_t held) {
  if (!filter.active) return true;
  return bpf_filter(filter.program.bf_insns, data, wire_length, held) != 0;
}

const void* FrameFilterProgram() { return filter.active ? &filter.program : nullptr; }
