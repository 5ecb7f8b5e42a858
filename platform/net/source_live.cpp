// The live source: libpcap on a Linux Ethernet interface.
//
// The interface is opened once at install, to learn whether it can be
// captured at all; afterwards it is captured only while the receiver is on
// (modes 2 to 6), promiscuous in mode 6, with immediate delivery and a 32 MiB
// kernel buffer, and only frames coming in (a packet driver does not hand its
// own transmissions back) unless both directions were asked for. The
// statistics are the interface's kernel counters, read from
// /sys/class/net/IF/statistics and cut to 32 bits (with both directions the
// transmit counters are added to the receive counters); libpcap's drops are
// added to the packets lost.
#include <pcap/pcap.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dos/host_messages.h"
#include "platform/net/capture_options.h"
#include "platform/net/frame_source.h"
#include "platform/net/link_speed.h"

namespace {

constexpr int kSnapLength = 65535;
constexpr int kKernelBuffer = 32 * 1024 * 1024;

struct LiveState {
  std::string interface;
  char name[64];  // driver_info's name
  pcap_t* pcap = nullptr;
  bool promiscuous = false;
  bool open_failed = false;   // told once on standard error
  uint64_t drops_before = 0;  // drops of handles closed already
  std::chrono::steady_clock::time_point drops_read;
  SourceFrame frame;
  bool ready = false;
};

LiveState live;
std::atomic<uint64_t> drops{0};  // published for get_statistics

// Opens `interface` for capture. nullptr with the reason in `error`.
pcap_t* OpenCapture(const std::string& interface, bool promiscuous, int buffer,
                    std::string& error) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* pcap = pcap_create(interface.c_str(), errbuf);
  if (pcap == nullptr) {
    error = "interface " + interface + ": " + errbuf;
    return nullptr;
  }
  pcap_set_snaplen(pcap, kSnapLength);
  pcap_set_promisc(pcap, promiscuous ? 1 : 0);
  pcap_set_immediate_mode(pcap, 1);
  pcap_set_timeout(pcap, 10);
  if (buffer > 0) pcap_set_buffer_size(pcap, buffer);
  int status = pcap_activate(pcap);
  if (status < 0) {
    std::string detail = pcap_geterr(pcap);
    error = "interface " + interface + ": " + pcap_statustostr(status);
    if (!detail.empty() && detail != pcap_statustostr(status)) error += " (" + detail + ")";
    pcap_close(pcap);
    return nullptr;
  }
  if (pcap_datalink(pcap) != DLT_EN10MB) {
    const char* link = pcap_datalink_val_to_name(pcap_datalink(pcap));
    error = "interface " + interface + ": link type " +
            (link != nullptr ? link : std::to_string(pcap_datalink(pcap))) + " is not Ethernet";
    pcap_close(pcap);
    return nullptr;
  }
  pcap_setdirection(pcap, LiveBothDirections() ? PCAP_D_INOUT : PCAP_D_IN);
  if (pcap_setnonblock(pcap, 1, errbuf) != 0) {
    error = "interface " + interface + ": " + errbuf;
    pcap_close(pcap);
    return nullptr;
  }
  return pcap;
}

std::string SysfsPath(const std::string& leaf) {
  return "/sys/class/net/" + live.interface + "/" + leaf;
}

bool ReadSysfsNumber(const std::string& leaf, uint64_t& value) {
  std::ifstream in(SysfsPath(leaf));
  return static_cast<bool>(in >> value);
}

void ReadAddress(uint8_t address[6]) {
  std::ifstream in(SysfsPath("address"));
  std::string text;
  if (!(in >> text)) return;
  unsigned b[6];
  if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) ==
      6) {
    for (int i = 0; i < 6; ++i) address[i] = static_cast<uint8_t>(b[i]);
  }
}

// Driver thread: publishes libpcap's drop count.
void PublishDrops() {
  uint64_t current = 0;
  pcap_stat stat{};
  if (live.pcap != nullptr && pcap_stats(live.pcap, &stat) == 0) current = stat.ps_drop;
  drops.store(live.drops_before + current, std::memory_order_release);
  live.drops_read = std::chrono::steady_clock::now();
}

void CloseCapture() {
  if (live.pcap == nullptr) return;
  PublishDrops();
  live.drops_before = drops.load(std::memory_order_acquire);
  pcap_close(live.pcap);
  live.pcap = nullptr;
  live.ready = false;
}

int LiveOpen(const std::string& interface, SourceIdentity& identity, std::string& error) {
  live = LiveState{};
  drops.store(0, std::memory_order_release);
  if (interface.empty()) {
    error = "live: needs the name of an interface";
    return -1;
  }
  live.interface = interface;
  NoteLinkInterface(interface);
  // A first, small open: can this interface be captured at all?
  pcap_t* check = OpenCapture(interface, false, 0, error);
  if (check == nullptr) return -1;
  pcap_close(check);

  identity = SourceIdentity{};
  std::snprintf(live.name, sizeof live.name, "LIVE packet driver %s", interface.c_str());
  identity.name = live.name;
  identity.version = 11;
  identity.type = 54;
  identity.number = 0;
  identity.functionality = 6;
  ReadAddress(identity.address);
  uint64_t mtu = 1500;
  ReadSysfsNumber("mtu", mtu);
  uint16_t frame_mtu = static_cast<uint16_t>(std::min<uint64_t>(mtu + 14, 65535));
  const uint8_t parameters[14] = {1,
                                  11,
                                  14,
                                  6,
                                  static_cast<uint8_t>(frame_mtu),
                                  static_cast<uint8_t>(frame_mtu >> 8),
                                  16,
                                  0,
                                  7,
                                  0,
                                  1,
                                  0,
                                  0,
                                  0};
  std::memcpy(identity.parameters, parameters, 14);
  return 0;
}

void LiveClose() {
  CloseCapture();
  NoteLinkInterface("");
  live = LiveState{};
}

void LiveApplyMode(int mode) {
  bool want_open = mode >= 2;
  bool want_promiscuous = mode == 6;
  if (live.pcap != nullptr && (!want_open || live.promiscuous != want_promiscuous)) {
    CloseCapture();
  }
  if (!want_open || live.pcap != nullptr) return;
  std::string error;
  live.pcap = OpenCapture(live.interface, want_promiscuous, kKernelBuffer, error);
  live.promiscuous = want_promiscuous;
  if (live.pcap == nullptr && !live.open_failed) {
    ReportHostMessage("%s", error.c_str());
    live.open_failed = true;
  }
}

int LivePeek(SourceFrame& frame, bool may_wait) {
  if (live.ready) {
    frame = live.frame;
    return 1;
  }
  if (live.pcap == nullptr) {
    if (may_wait)
      DriverSleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    return 0;
  }
  if (std::chrono::steady_clock::now() - live.drops_read > std::chrono::milliseconds(100)) {
    PublishDrops();
  }
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int got = pcap_next_ex(live.pcap, &header, &data);
  if (got == 0) {
    if (!may_wait) return 0;
    // Nothing waiting: sleep on the socket, briefly, so that a stop or a new
    // mode is seen soon.
    pollfd fd{pcap_get_selectable_fd(live.pcap), POLLIN, 0};
    if (fd.fd >= 0) poll(&fd, 1, 20);
    return 0;
  }
  if (got < 0) {
    if (!live.open_failed) {
      ReportHostMessage("interface %s: %s", live.interface.c_str(), pcap_geterr(live.pcap));
      live.open_failed = true;
    }
    CloseCapture();
    return 0;
  }
  live.frame.bytes = data;
  live.frame.held = std::min(header->caplen, header->len);
  live.frame.wire_length = header->len;
  live.frame.receive_error = false;
  live.ready = true;
  frame = live.frame;
  return 1;
}

void LiveConsume() { live.ready = false; }

// Foreground: the kernel's counters of the interface, as 32-bit counters.
void LiveReadStatistics(HostDriverStatistics& s) {
  struct Counter {
    const char* leaf;
    uint32_t* field;
  };
  const Counter counters[] = {
      {"statistics/rx_packets", &s.packets_in}, {"statistics/tx_packets", &s.packets_out},
      {"statistics/rx_bytes", &s.bytes_in},     {"statistics/tx_bytes", &s.bytes_out},
      {"statistics/rx_errors", &s.errors_in},   {"statistics/tx_errors", &s.errors_out},
  };
  for (const Counter& c : counters) {
    uint64_t value = 0;
    if (ReadSysfsNumber(c.leaf, value)) *c.field = static_cast<uint32_t>(value);
  }
  s.packets_lost += static_cast<uint32_t>(drops.load(std::memory_order_acquire));
  if (LiveBothDirections()) {
    // Both directions: the frames this host sent count as traffic seen.
    s.packets_in += s.packets_out;
    s.bytes_in += s.bytes_out;
  }
}

}  // namespace

const FrameSourceOps kLiveSource = {
    "live:",  2,           LiveOpen,           LiveClose, LiveApplyMode,
    LivePeek, LiveConsume, LiveReadStatistics, nullptr,
};

int FindCaptureInterface(std::string& name, std::string& error) {
  name.clear();
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_if_t* devices = nullptr;
  if (pcap_findalldevs(&devices, errbuf) != 0) {
    error = std::string("no interface list: ") + errbuf;
    return -1;
  }
  std::string reasons;
  for (pcap_if_t* d = devices; d != nullptr; d = d->next) {
    if ((d->flags & PCAP_IF_LOOPBACK) != 0 || (d->flags & PCAP_IF_UP) == 0) continue;
    // Network interfaces only, not libpcap's other devices (any, nflog, usbmon...).
    if (!std::ifstream("/sys/class/net/" + std::string(d->name) + "/address")) continue;
    std::string why;
    pcap_t* pcap = OpenCapture(d->name, false, 0, why);
    if (pcap == nullptr) {
      // Interfaces that aren't Ethernet at all are no candidates; others
      // that failed are worth naming.
      if (why.find("not Ethernet") == std::string::npos) {
        reasons += reasons.empty() ? why : "; " + why;
      }
      continue;
    }
    pcap_close(pcap);
    name = d->name;
    break;
  }
  pcap_freealldevs(devices);
  if (name.empty()) {
    error = reasons;
    return -1;
  }
  return 0;
}
