// The live source: libpcap on a Linux Ethernet interface.
//
// The interface is opened once at install, to learn whether it can be
// captured at all; afterwards it is captured only while the receiver is on
// (modes 2 to 6), promiscuous in mode 6, and only frames coming in (a packet
// driver does not hand its own transmissions back) unless both directions
// were asked for.
//
// The capture is libpcap's memory-mapped ring of blocks: the kernel fills a
// block with frames one after another and hands it over when it is full or
// kBlockTimeoutMs after its first frame, so a busy wire costs a wake a block
// (a couple of thousand small frames), not a wake a frame, and a frame waits
// at most a couple of block timeouts to be seen. A frame keeps its first
// kSnapLength bytes (the system reads the first 64; the driver hands on the
// rest as zeros, as it does for any source that kept less than the wire
// carried); the ring of 64 MiB (--capture-buffer names another size) holds
// several hundred thousand small frames, more than a second at the fastest
// rates a veth or a gigabit card carries, and a thread that the host keeps
// waiting that long loses nothing. Each wake stages what the handed-over
// blocks hold, up to kStagedFrames frames, in a block of this source (libpcap
// gives a block back to the kernel as soon as it has been read) and the
// driver hands the staged frames on one by one, in batches at interrupt level.
//
// Time: while the source captures, the clock model runs on virtual time that
// follows the frames' kernel time stamps. Before a frame is handed on the
// clock is advanced to its stamp, so each frame falls into the second (and
// the tick) its stamp falls in, however late the driver's thread came to it
// and wherever a batch straddles a second. With no frame waiting the clock
// follows the host's real time kFollowLag behind: a frame stamped before that
// is in the ring by then. The DOS date and time stay the host's.
//
// The statistics are the interface's kernel counters, read from
// /sys/class/net/IF/statistics and cut to 32 bits (with both directions the
// transmit counters are added to the receive counters). A kernel counter that
// went back started again (the interface made anew under its name, its driver
// reloaded, the device plugged in again): it goes on from what it had shown,
// by what it counts from its new start, with one line on standard error; a
// counter that can't be read stands where it was. The kernel's drops for
// this capture (ring full) are added to the packets lost and published as the
// source's lost frames.
//
// A capture filter is compiled again for the capture itself and set in the
// kernel, which then hands on only the frames that pass. The interface's
// counters can't be narrowed by it: with a filter the driver's own counters,
// of the frames that pass, stand instead.
//
// During a monitor measurement, whose figures are the interface's counters
// (unless a filter makes them the driver's), a filter that takes no frame
// stands in the kernel. When a measurement stops, the frames it took that the
// driver has not handed on yet (staged, in the ring, in the block the kernel
// is filling) are handed on before the stop takes effect, up to the first one
// stamped after the stop. Between two measurements of an unattended run (the
// frame hold, HoldFramesAfterSecond) the capture stays open: the clock stops
// at the whole second the first one ends with, the ring goes on filling, and
// the next measurement takes the frames and the clock from there.
#include <pcap/pcap.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/dos/host_messages.h"
#include "platform/net/capture_options.h"
#include "platform/net/frame_delivery.h"
#include "platform/net/frame_filter.h"
#include "platform/net/frame_source.h"
#include "platform/net/link_speed.h"
#include "platform/pc/clock_model.h"

namespace {

constexpr int kSnapLength = 256;
constexpr int kPollMs = 10;  // a stop or a new mode is seen this soon
// A block is handed over this long after its first frame (on the kernel's
// timer: within twice this). A frame's second is its stamp's, however late
// it is read, so the timeout is a matter of wakes, not of the seconds: one
// wake a block, where a millisecond's timeout would wake the thread a
// thousand times a second on any wire busier than that.
constexpr int kBlockTimeoutMs = 8;
// ns from a frame's stamp to its being read, at most: more than twice the
// block timeout.
constexpr int64_t kFollowLag = 50 * 1000000;
constexpr uint64_t kRingBytes = 64u << 20;
constexpr uint64_t kRingSmallest = 1u << 20;  // a ring the kernel refuses is halved down to this
constexpr int kStagedFrames = 4096;
constexpr size_t kStagedBytes = 2u << 20;
constexpr int64_t kSecond = 1000000000;
// Frames from mode 2 on, ticks caught up before each, no receive errors.
constexpr DeliveryKind kLiveKind{2, true, false};

struct StagedFrame {
  uint32_t offset;  // in staged_bytes
  uint32_t held;
  uint32_t wire_length;
  int64_t stamp_ns;  // the kernel's time stamp, real time
};

struct LiveState {
  std::string interface;
  char name[64];  // driver_info's name
  pcap_t* pcap = nullptr;
  bool promiscuous = false;
  bool open_failed = false;   // told once on standard error
  uint64_t ring_bytes = 0;    // what the capture asks for
  uint64_t drops_before = 0;  // drops of handles closed already
  std::chrono::steady_clock::time_point drops_read;

  // The frames taken out of the ring, not all handed on yet.
  int staged = 0;
  int next = 0;  // the current frame
  size_t staged_used = 0;
  bool ring_empty = false;  // the last reading took all the ring held

  // The clock: virtual time since `anchor_virtual` follows real time since
  // `anchor_stamp` (both ns).
  bool anchored = false;
  int64_t anchor_stamp = 0;
  int64_t anchor_virtual = 0;
  int64_t virtual_ns = 0;
  // Real and steady time read together, to see the real-time clock step.
  int64_t check_real = 0;
  int64_t check_steady = 0;

  int mode = 0;         // the receive mode last applied
  bool taking = false;  // the kernel's filter takes frames (else none)
  bool parked = false;  // held between two measurements of a run
  // The counters as get_statistics first read them once the hold was
  // reached (foreground).
  bool frozen = false;
  HostDriverStatistics frozen_statistics{};
};

LiveState live;

// The interface's kernel counters as the statistics show them: each goes on
// from `base`, the counts of the kernel counter's earlier starts, by the value
// last read. Foreground.
enum LiveCounter { kRxPackets, kTxPackets, kRxBytes, kTxBytes, kRxErrors, kTxErrors, kCounters };
struct CounterTrack {
  uint64_t base = 0;
  uint64_t last = 0;
};
CounterTrack counter_tracks[kCounters];
StagedFrame staged_frames[kStagedFrames];
alignas(64) uint8_t staged_bytes[kStagedBytes];
std::atomic<uint64_t> drops{0};  // published for get_statistics and the loss report

int64_t RealNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * kSecond + t.tv_nsec;
}

int64_t SteadyNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * kSecond + t.tv_nsec;
}

// Opens `interface` for capture with a ring of `ring` bytes (0: libpcap's
// own, for a first look). nullptr with the reason in `error`.
pcap_t* OpenCapture(const std::string& interface, bool promiscuous, uint64_t ring,
                    std::string& error) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* pcap = pcap_create(interface.c_str(), errbuf);
  if (pcap == nullptr) {
    error = "interface " + interface + ": " + errbuf;
    return nullptr;
  }
  pcap_set_snaplen(pcap, kSnapLength);
  pcap_set_promisc(pcap, promiscuous ? 1 : 0);
  pcap_set_immediate_mode(pcap, 0);
  pcap_set_timeout(pcap, kBlockTimeoutMs);
  pcap_set_tstamp_precision(pcap, PCAP_TSTAMP_PRECISION_NANO);
  if (ring > 0) pcap_set_buffer_size(pcap, static_cast<int>(ring));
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
  if (FrameFilterActive()) {
    bpf_program program{};
    if (pcap_compile(pcap, &program, FrameFilterExpression().c_str(), 1, PCAP_NETMASK_UNKNOWN) !=
            0 ||
        pcap_setfilter(pcap, &program) != 0) {
      error = "interface " + interface + ": filter expression " + FrameFilterExpression() + ": " +
              pcap_geterr(pcap);
      pcap_freecode(&program);
      pcap_close(pcap);
      return nullptr;
    }
    pcap_freecode(&program);
  }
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

// The ring's size: --capture-buffer, else kRingBytes.
uint64_t RingBytes() {
  uint64_t asked = CurrentSourceOptions().capture_buffer;
  return asked > 0 ? asked : kRingBytes;
}

// Driver thread: publishes the kernel's drop count.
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
}

// The clock follows from here: real time `stamp` is virtual time now.
void Anchor(int64_t stamp) {
  live.anchored = true;
  live.anchor_stamp = stamp;
  live.check_real = stamp;
  live.check_steady = SteadyNanoseconds();
  live.virtual_ns = static_cast<int64_t>(VirtualClockNanoseconds());
  live.anchor_virtual = live.virtual_ns;
}

// Whether the run's frame hold stops the clock before virtual time
// `target`: then the clock is moved on to the hold's time, and no further.
[[gnu::noinline]] bool HoldStops(int64_t target) {
  int state = frame_hold.state.load(std::memory_order_acquire);
  const uint64_t at = frame_hold.at_ns.load(std::memory_order_acquire);
  if (state == kFrameHoldNone || at > static_cast<uint64_t>(INT64_MAX) ||
      target < static_cast<int64_t>(at)) {
    return false;
  }
  // Marked reached before the clock gets there: the counters read for the
  // second the hold ends are the ones that stand.
  if (state == kFrameHoldArmed && !frame_hold.state.compare_exchange_strong(
                                      state, kFrameHoldReached, std::memory_order_acq_rel)) {
    return state == kFrameHoldReached;
  }
  const int64_t hold = static_cast<int64_t>(at);
  if (hold > live.virtual_ns) {
    AdvanceVirtualClock(static_cast<uint64_t>(hold - live.virtual_ns));
    live.virtual_ns = hold;
  }
  return true;
}

// Moves virtual time on to real time `stamp`; never back. False when the
// run's frame hold stops it short of `stamp`.
bool AdvanceTo(int64_t stamp) {
  int64_t target = live.anchor_virtual + (stamp - live.anchor_stamp);
  if (frame_hold.state.load(std::memory_order_relaxed) != kFrameHoldNone) [[unlikely]] {
    if (HoldStops(target)) return false;
  }
  if (target <= live.virtual_ns) return true;
  AdvanceVirtualClock(static_cast<uint64_t>(target - live.virtual_ns));
  live.virtual_ns = target;
  return true;
}

// A step of the host's real-time clock (set by hand, or by a time service)
// between two readings moves the anchor with it, so that the frames' stamps
// and the seconds go on evenly. (A time service's slow slewing is followed.)
void FollowRealTimeSteps() {
  if (!live.anchored) return;
  int64_t real = RealNanoseconds();
  int64_t steady = SteadyNanoseconds();
  int64_t step = real - (live.check_real + (steady - live.check_steady));
  if (step > kSecond || step < -kSecond) live.anchor_stamp += step;
  live.check_real = real;
  live.check_steady = steady;
}

// With no frame waiting: the clock follows real time kFollowLag behind.
void FollowRealTime() {
  if (!live.anchored) return;
  FollowRealTimeSteps();
  AdvanceTo(live.check_real - kFollowLag);
}

// libpcap's callback: one frame into the staged block.
void StageFrame(u_char*, const pcap_pkthdr* header, const u_char* bytes) {
  const int64_t stamp = static_cast<int64_t>(header->ts.tv_sec) * kSecond + header->ts.tv_usec;
  StagedFrame& f = staged_frames[live.staged++];
  f.held = std::min(header->caplen, header->len);
  f.wire_length = header->len;
  f.offset = static_cast<uint32_t>(live.staged_used);
  f.stamp_ns = stamp;
  std::memcpy(staged_bytes + live.staged_used, bytes, f.held);
  live.staged_used += (f.held + 63) & ~size_t{63};
}

// A staged frame as the delivery takes it.
void TakeStaged(const StagedFrame& f, SourceFrame& frame) {
  frame.bytes = staged_bytes + f.offset;
  frame.held = f.held;
  frame.wire_length = f.wire_length;
  frame.receive_error = false;
}

// Takes what the ring holds into the staged block. Returns the frames staged.
int StageFromRing() {
  live.staged = 0;
  live.next = 0;
  live.staged_used = 0;
  live.ring_empty = false;
  if (std::chrono::steady_clock::now() - live.drops_read > std::chrono::milliseconds(100)) {
    PublishDrops();
  }
  FollowRealTimeSteps();
  for (;;) {
    // Room for `room` more frames of any size, whatever they turn out to be.
    size_t room = (kStagedBytes - live.staged_used) / (kSnapLength + 64);
    int count = static_cast<int>(std::min<size_t>(room, kStagedFrames - live.staged));
    if (count <= 0) break;
    int before = live.staged;
    int got = pcap_dispatch(live.pcap, count, StageFrame, nullptr);
    if (got < 0 && got != PCAP_ERROR_BREAK) {
      if (!live.open_failed) {
        ReportHostMessage("interface %s: %s", live.interface.c_str(), pcap_geterr(live.pcap));
        live.open_failed = true;
      }
      CloseCapture();  // the frames staged already are still handed on
      break;
    }
    // Fewer than asked for: the ring holds no more for now.
    if (got < count) {
      live.ring_empty = true;
      break;
    }
    if (live.staged == before) break;
  }
  return live.staged;
}

int LiveOpen(const std::string& interface, SourceIdentity& identity, std::string& error) {
  live = LiveState{};
  for (CounterTrack& track : counter_tracks) track = CounterTrack{};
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

  std::snprintf(live.name, sizeof live.name, "LIVE packet driver %s", interface.c_str());
  uint64_t mtu = 1500;
  ReadSysfsNumber("mtu", mtu);
  identity =
      EthernetIdentity(live.name, static_cast<uint16_t>(std::min<uint64_t>(mtu + 14, 65535)));
  ReadAddress(identity.address);
  live.ring_bytes = RingBytes();
  UseVirtualClockDrive();
  return 0;
}

void LiveClose() {
  CloseCapture();
  ClearFrameHold();
  frames_wanted.store(true, std::memory_order_release);
  NoteLinkInterface("");
  UseRealTimeClockDrive();
  live = LiveState{};
}

// Sets the kernel's filter of the open capture: the filter expression (or
// every frame) when `take`, else a filter that takes no frame. Returns 0, or
// -1 with the capture closed (told once on standard error).
int SetCaptureTaking(bool take) {
  if (live.pcap == nullptr) return -1;
  if (take == live.taking) return 0;
  bool set = false;
  if (take && FrameFilterActive()) {
    bpf_program program{};
    set = pcap_compile(live.pcap, &program, FrameFilterExpression().c_str(), 1,
                       PCAP_NETMASK_UNKNOWN) == 0 &&
          pcap_setfilter(live.pcap, &program) == 0;
    pcap_freecode(&program);
  } else {
    bpf_insn keep = BPF_STMT(BPF_RET | BPF_K, static_cast<bpf_u_int32>(take ? 0x40000 : 0));
    bpf_program program{1, &keep};
    set = pcap_setfilter(live.pcap, &program) == 0;
  }
  if (!set) {
    if (!live.open_failed) {
      ReportHostMessage("interface %s: %s", live.interface.c_str(), pcap_geterr(live.pcap));
      live.open_failed = true;
    }
    CloseCapture();
    return -1;
  }
  live.taking = take;
  return 0;
}

// A frame handed on at `mode` whatever the receive mode is now.
void HandOnAtMode(const SourceFrame& frame, int mode) {
  PlayWithVlanStrip<kLiveKind>([&]<DeliveryKind as>() { HandOnFrame<as>(frame, mode); });
}

// A measurement stops: hands on, at the mode that is ending, the frames the
// capture took before the stop that the driver has not handed on yet, those
// staged and those the ring holds, with the block the kernel is filling (it
// hands a block over kBlockTimeoutMs after its first frame, on its timer's
// beat). It ends at the first frame stamped after the stop, or once the ring
// has stayed empty for kDrainWaitMs.
void DrainCapture(int mode) {
  constexpr int kDrainWaitMs = 4 * kBlockTimeoutMs;
  const int64_t stop = RealNanoseconds();
  int64_t give_up = SteadyNanoseconds() + kDrainWaitMs * 1000000LL;
  for (;;) {
    if (live.next >= live.staged) {
      if (live.pcap == nullptr || SteadyNanoseconds() >= give_up) return;
      if (StageFromRing() == 0) {
        pollfd fd{pcap_get_selectable_fd(live.pcap), POLLIN, 0};
        if (fd.fd >= 0) poll(&fd, 1, 1);
        continue;
      }
    }
    if (!DriverEnterBatch()) return;
    bool after_stop = false;
    for (int n = 0; n < 64 && live.next < live.staged; ++n) {
      const StagedFrame& f = staged_frames[live.next];
      if (f.stamp_ns > stop) {
        after_stop = true;
        break;
      }
      AdvanceTo(f.stamp_ns);
      SourceFrame frame;
      TakeStaged(f, frame);
      HandOnAtMode(frame, mode);
      ++live.next;
    }
    DriverLeaveBatch();
    if (after_stop || DriverStopping()) return;
  }
}

void LiveApplyMode(int mode) {
  const bool want_promiscuous = mode == 6;
  const int before = live.mode;
  live.mode = mode;
  if (mode < 2) {
    if (live.pcap != nullptr &&
        frame_hold.state.load(std::memory_order_acquire) == kFrameHoldReached) {
      // Between two measurements of a run: everything waits as it stands.
      live.parked = true;
      return;
    }
    // A hold not come to ends with the measurement.
    ClearFrameHold();
    if (live.pcap != nullptr && before >= 2 && live.taking) DrainCapture(before);
    CloseCapture();
    live.staged = 0;
    live.next = 0;
    live.anchored = false;
    return;
  }
  if (live.pcap != nullptr && live.promiscuous != want_promiscuous) {
    CloseCapture();
    live.parked = false;
  }
  const bool take = frames_wanted.load(std::memory_order_acquire) || FrameFilterActive();
  if (live.pcap != nullptr) {
    if (live.parked) {
      // The run's next measurement goes on from where the hold stopped the
      // one before: the same clock, the frames that waited.
      live.parked = false;
      ClearFrameHold();
    } else {
      live.staged = 0;
      live.next = 0;
    }
    SetCaptureTaking(take);
    return;
  }
  live.parked = false;
  live.staged = 0;
  live.next = 0;
  std::string error;
  // A ring the kernel can't give is asked for again at half the size.
  for (uint64_t ring = live.ring_bytes;; ring /= 2) {
    live.pcap = OpenCapture(live.interface, want_promiscuous, ring, error);
    if (live.pcap != nullptr || ring <= kRingSmallest) break;
  }
  live.promiscuous = want_promiscuous;
  live.taking = true;
  if (live.pcap != nullptr) SetCaptureTaking(take);
  // Virtual time goes on from the moment the capture is open (what the
  // kernel put in the ring while it opened falls into the first second).
  Anchor(RealNanoseconds());
  PublishDrops();
  if (live.pcap == nullptr && !live.open_failed) {
    ReportHostMessage("%s", error.c_str());
    live.open_failed = true;
  }
}

// Gets the next frame of the ring ready: the next staged one, or, when all
// are handed on and the source may wait, the ring staged again.
FrameReady ReadyLiveFrame(SourceFrame& frame, bool may_wait) {
  if (live.next >= live.staged) {
    // Between the frames of a batch only what is staged already: the ring is
    // read again outside the batch.
    if (!may_wait) return FrameReady::kNotYet;
    // Once the ring has given all it held, the next reading waits for the
    // kernel to hand over a block: one wake a block.
    if (live.pcap == nullptr || live.ring_empty || StageFromRing() == 0) {
      FollowRealTime();
      if (live.pcap == nullptr) {
        DriverSleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        return FrameReady::kNotYet;
      }
      // Nothing handed over: sleep on the socket until the kernel hands over
      // a block, briefly, so that a stop or a new mode is seen soon.
      live.ring_empty = false;
      pollfd fd{pcap_get_selectable_fd(live.pcap), POLLIN, 0};
      if (fd.fd >= 0) poll(&fd, 1, kPollMs);
      return FrameReady::kNotYet;
    }
  }
  const StagedFrame& f = staged_frames[live.next];
  if (!AdvanceTo(f.stamp_ns)) [[unlikely]] {
    // Held between two measurements: the frame waits for the next one.
    if (may_wait)
      DriverSleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    return FrameReady::kNotYet;
  }
  TakeStaged(f, frame);
  return FrameReady::kReady;
}

void ConsumeLiveFrame() { ++live.next; }

SourcePlay PlayLive(int count, bool may_wait) {
  return PlayReadyFrames<kLiveKind>(count, may_wait, ReadyLiveFrame, ConsumeLiveFrame);
}

void ReadLiveCounters(HostDriverStatistics& s);

// The counters, or while the run's frame hold stands the ones first read
// after it was reached.
void LiveReadStatistics(HostDriverStatistics& s) {
  if (frame_hold.state.load(std::memory_order_acquire) != kFrameHoldReached) {
    live.frozen = false;
    ReadLiveCounters(s);
    return;
  }
  if (!live.frozen) {
    ReadLiveCounters(s);
    live.frozen_statistics = s;
    live.frozen = true;
  }
  s = live.frozen_statistics;
}

uint64_t LiveFramesLost() { return drops.load(std::memory_order_acquire); }

// Foreground: the kernel's counters of the interface, as 32-bit counters;
// with a capture filter, the driver's own, of the frames that pass.
void ReadLiveCounters(HostDriverStatistics& s) {
  if (FrameFilterActive()) {
    s.packets_lost += static_cast<uint32_t>(drops.load(std::memory_order_acquire));
    return;
  }
  struct Counter {
    const char* leaf;
    uint32_t* field;
  };
  const Counter counters[kCounters] = {
      {"rx_packets", &s.packets_in}, {"tx_packets", &s.packets_out}, {"rx_bytes", &s.bytes_in},
      {"tx_bytes", &s.bytes_out},    {"rx_errors", &s.errors_in},    {"tx_errors", &s.errors_out},
  };
  const Counter* went_back = nullptr;
  uint64_t back_from = 0, back_to = 0;
  for (int i = 0; i < kCounters; ++i) {
    CounterTrack& track = counter_tracks[i];
    uint64_t value = 0;
    if (ReadSysfsNumber(std::string("statistics/") + counters[i].leaf, value)) {
      if (value < track.last) {
        if (went_back == nullptr) {
          went_back = &counters[i];
          back_from = track.last;
          back_to = value;
        }
        track.base += track.last;
      }
      track.last = value;
    }
    *counters[i].field = static_cast<uint32_t>(track.base + track.last);
  }
  if (went_back != nullptr) {
    ReportHostMessage(
        "interface %s: its counters started again (%s went from %llu to %llu); counting on from "
        "the new start",
        live.interface.c_str(), went_back->leaf, static_cast<unsigned long long>(back_from),
        static_cast<unsigned long long>(back_to));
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
    "live:",        2,    LiveOpen, LiveClose, LiveApplyMode, PlayLive, LiveReadStatistics, nullptr,
    LiveFramesLost, true, true,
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
