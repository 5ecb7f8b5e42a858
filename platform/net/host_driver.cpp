// The resident host packet driver: its handler image at a vector, the
// functions it answers, its handles and receive mode, its statistics, and the
// thread that takes frames from the source and hands them to the receivers.
#include "platform/net/host_driver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/host_keys.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/capture_options.h"
#include "platform/net/frame_delivery.h"
#include "platform/net/frame_source.h"
#include "platform/net/test_driver.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/regs.h"

DeliveryState delivery;

namespace {

constexpr int kHandleCount = 8;
constexpr int kTemplateMax = 8;
constexpr uint16_t kHandleBase = 1;  // handle of slot 0
constexpr int kBatchMax = 64;        // frames handed on in one interrupt

struct HandleSlot {
  bool in_use;
  FarRoutine receiver;
  uint16_t template_length;
  uint8_t type_template[kTemplateMax];
};

// Written by the foreground with the receivers held off, read by the driver's
// thread inside the gate: the gate orders them.
struct DriverState {
  const FrameSourceOps* source;
  SourceIdentity identity;
  HandleSlot handles[kHandleCount];
  HostDriverStatistics statistics;  // the block get_statistics points at
  uint8_t parameters[14];           // the block get_parameters points at
};

DriverState state;
// The mode, the stop, the handle that takes every frame and the driver's own
// counters, as the delivery of a frame reads them (platform/net/frame_delivery.h).
std::atomic<int>& receive_mode = delivery.receive_mode;
std::atomic<bool>& stopping = delivery.stopping;
std::atomic<uint32_t> change_count{0};  // mode changes and stop, for waits
// The driver thread's timed sleeps end early on a change too.
std::mutex sleep_mutex;
std::condition_variable sleep_changed;
// A frame due from a source paced in real time is handed on up to this late,
// with the frames due by then: the thread wakes once for a batch, not once a
// frame. The periodic interrupts due after the frame wait for it, so every
// frame still sees exactly the ticks due by its arrival, and every second
// exactly its frames.
constexpr auto kFrameBatchTime = std::chrono::milliseconds(20);
int& applied_mode = delivery.applied_mode;  // driver thread: last mode given to the source
std::atomic<int> mode_in_effect{-1};        // applied_mode, published for the foreground
std::thread driver_thread;
bool resident = false;
bool test_driver_resident = false;
bool play_from_poll = false;  // the source is played by PlayAtPoll, not the thread
bool poll_play_ended = false;
int resident_vector = -1;
std::string resident_source;  // the source as it was opened

// Frames the source lost during a measurement, for the report after the run.
constexpr int kLossRecords = 256;
struct CaptureLoss {
  uint64_t frames;
  int64_t start_us;  // DOS clock at the start of the run of mode 6
};
CaptureLoss losses[kLossRecords];
int loss_count = 0;
uint64_t later_losses = 0;  // frames of the measurements past the table
int later_measurements = 0;

// The run of mode 6 in progress: driver thread, and the foreground once the
// thread has ended. The frames a receiver took during it are counted in
// delivery.frames_taken.
struct PlayRun {
  bool open;
  uint64_t lost_before;
  int64_t start_us;
};
PlayRun play_run;

uint8_t image_bytes[12] = {0xEB, 0x10, 0x90, 'P', 'K', 'T', ' ', 'D', 'R', 'V', 'R', 0};

void AnswerCall(Regs& regs);
void ApplyMode(const FrameSourceOps* source, int mode);
HandlerImage image = {image_bytes, sizeof image_bytes, AnswerCall, nullptr};

void Fail(Regs& regs, uint8_t code) {
  regs.carry = true;
  regs.dh = code;
}

void Succeed(Regs& regs) { regs.carry = false; }

HandleSlot* FindHandle(uint16_t handle) {
  int index = static_cast<int>(handle) - kHandleBase;
  if (index < 0 || index >= kHandleCount || !state.handles[index].in_use) return nullptr;
  return &state.handles[index];
}

// After access_type and release_type.
void NoteHandlesChanged() {
  delivery.every_type_receiver = nullptr;
  delivery.every_type_bx = 0;
  for (HandleSlot& slot : state.handles) {
    if (!slot.in_use) continue;
    if (slot.template_length == 0 && slot.receiver != nullptr) {
      delivery.every_type_receiver = slot.receiver;
      delivery.every_type_bx =
          uint64_t{static_cast<uint16_t>(kHandleBase + (&slot - state.handles))} << 16;
    }
    return;
  }
}

void NotifyChange() {
  change_count.fetch_add(1, std::memory_order_acq_rel);
  change_count.notify_all();
  { std::lock_guard<std::mutex> lock(sleep_mutex); }
  sleep_changed.notify_all();
}

uint64_t SteadyNanoseconds(std::chrono::steady_clock::time_point t) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

void AccessType(Regs& regs) {
  if (regs.al != 1) return Fail(regs, kNoClass);
  if (regs.bx != 0xFFFF && regs.bx != state.identity.type) return Fail(regs, kNoType);
  if (regs.dl != 0 && regs.dl != state.identity.number) return Fail(regs, kNoNumber);
  if (regs.cx > kTemplateMax || (regs.cx > 0 && regs.ds_si == nullptr)) {
    return Fail(regs, kBadType);
  }
  uint8_t wanted[kTemplateMax] = {};
  if (regs.cx > 0) std::memcpy(wanted, regs.ds_si, regs.cx);
  int free_slot = -1;
  for (int i = 0; i < kHandleCount; ++i) {
    const HandleSlot& slot = state.handles[i];
    if (!slot.in_use) {
      if (free_slot < 0) free_slot = i;
      continue;
    }
    if (slot.template_length == regs.cx && std::memcmp(slot.type_template, wanted, regs.cx) == 0) {
      return Fail(regs, kTypeInUse);
    }
  }
  if (free_slot < 0) return Fail(regs, kNoSpace);
  HandleSlot& slot = state.handles[free_slot];
  slot.in_use = true;
  slot.receiver = regs.far_code;
  slot.template_length = regs.cx;
  std::memcpy(slot.type_template, wanted, sizeof wanted);
  NoteHandlesChanged();
  regs.ax = static_cast<uint16_t>(kHandleBase + free_slot);
  Succeed(regs);
}

void GetAddress(Regs& regs) {
  if (FindHandle(regs.bx) == nullptr) return Fail(regs, kBadHandle);
  if (regs.cx < 6 || regs.es_di == nullptr) return Fail(regs, kNoSpace);
  std::memcpy(regs.es_di, state.identity.address, 6);
  regs.cx = 6;
  Succeed(regs);
}

void SetReceiveMode(Regs& regs) {
  if (FindHandle(regs.bx) == nullptr) return Fail(regs, kBadHandle);
  if (regs.cx > 6) return Fail(regs, kBadMode);
  receive_mode.store(regs.cx, std::memory_order_release);
  NotifyChange();
  if (play_from_poll) {
    // No thread to tell: the source takes the mode now, as a driver's
    // thread would at once (a replay that stops sets the DOS clock).
    if (regs.cx != applied_mode) ApplyMode(state.source, regs.cx);
  }
  Succeed(regs);
}

void ReadCounters(HostDriverStatistics& statistics) {
  statistics = delivery.counters;
  if (state.source->read_statistics != nullptr) state.source->read_statistics(statistics);
}

void GetStatistics(Regs& regs) {
  if (FindHandle(regs.bx) == nullptr) return Fail(regs, kBadHandle);
  ReadCounters(state.statistics);
  regs.ds_si = &state.statistics;
  Succeed(regs);
}

void Dispatch(Regs& regs) {
  switch (regs.ah) {
    case 1:  // driver_info
      regs.bx = state.identity.version;
      regs.ch = 1;
      regs.dx = state.identity.type;
      regs.cl = state.identity.number;
      regs.ds_si = const_cast<char*>(state.identity.name);
      regs.al = state.identity.functionality;
      return Succeed(regs);
    case 2:
      return AccessType(regs);
    case 3:  // release_type
      if (HandleSlot* slot = FindHandle(regs.bx)) {
        *slot = HandleSlot{};
        NoteHandlesChanged();
        return Succeed(regs);
      }
      return Fail(regs, kBadHandle);
    case 4:  // send_pkt
      return Fail(regs, kCantSend);
    case 5:  // terminate
      return Fail(regs, kCantTerminate);
    case 6:
      return GetAddress(regs);
    case 10:  // get_parameters
      regs.es_di = state.parameters;
      return Succeed(regs);
    case 20:
      return SetReceiveMode(regs);
    case 21:  // get_rcv_mode
      if (FindHandle(regs.bx) == nullptr) return Fail(regs, kBadHandle);
      regs.ax = static_cast<uint16_t>(receive_mode.load(std::memory_order_acquire));
      return Succeed(regs);
    case 24:
      return GetStatistics(regs);
    default:
      return Fail(regs, kBadCommand);
  }
}

// A source whose modes take time to set up (a live capture opening): waits
// until the driver's thread has given it the mode, so that, as on a real
// driver, the mode is in effect once set_rcv_mode has returned. Never with
// interrupts held off, which the thread may wait for.
void AwaitModeInEffect(int mode) {
  if (InterruptsDisabledHere()) return;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mode_in_effect.load(std::memory_order_acquire) != mode &&
         receive_mode.load(std::memory_order_acquire) == mode &&
         !stopping.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// The handler behind the vector. Like a driver that runs its functions with
// interrupts off, it holds the receivers off while it works.
void AnswerCall(Regs& regs) {
  uint8_t function = regs.ah;
  HoldOffInterruptLevel();
  Dispatch(regs);
  AllowInterruptLevel();
  if (function == 20 && !regs.carry && state.source->await_mode) AwaitModeInEffect(regs.cx);
}

// Enters interrupt level for one frame, unless the driver is being removed
// meanwhile (the foreground may hold interrupts off while it removes it).
bool EnterForFrame() {
  int spins = 0;
  while (!TryEnterInterruptLevel()) {
    if (stopping.load(std::memory_order_acquire)) return false;
    if (++spins > 64) std::this_thread::yield();
  }
  return true;
}

uint8_t FrameByte(const uint8_t* bytes, uint32_t held, uint32_t at) {
  return at < held ? bytes[at] : 0;
}

// Whether the frame's bytes from 12 on match `slot`'s type template (bytes
// past what was kept read as 0).
bool MatchesTemplate(const uint8_t* bytes, uint32_t held, const HandleSlot& slot) {
  for (uint32_t k = 0; k < slot.template_length; ++k) {
    if (FrameByte(bytes, held, 12 + k) != slot.type_template[k]) return false;
  }
  return true;
}

uint64_t SourceFramesLost() {
  return state.source->frames_lost != nullptr ? state.source->frames_lost() : 0;
}

// The delivery's handles, counters and VLAN setting as no source has them.
void ClearDelivery() {
  delivery.strip_vlan = false;
  delivery.every_type_receiver = nullptr;
  delivery.every_type_bx = 0;
  delivery.counters = HostDriverStatistics{};
  delivery.frames_taken = 0;
}

void BeginPlayRun() {
  play_run = PlayRun{true, SourceFramesLost(), WallClockMicroseconds()};
  delivery.frames_taken = 0;
}

void EndPlayRun() {
  if (!play_run.open) return;
  play_run.open = false;
  uint64_t lost = SourceFramesLost() - play_run.lost_before;
  if (lost == 0 || delivery.frames_taken == 0) return;
  if (loss_count < kLossRecords) {
    losses[loss_count++] = CaptureLoss{lost, play_run.start_us};
  } else {
    later_losses += lost;
    ++later_measurements;
  }
}

// Gives the source a new receive mode (the driver's thread, or the foreground
// for a source played from its poll).
void ApplyMode(const FrameSourceOps* source, int mode) {
  int before = applied_mode;
  applied_mode = mode;
  source->apply_mode(mode);
  if (before == 6) EndPlayRun();
  if (mode == 6) BeginPlayRun();
  mode_in_effect.store(mode, std::memory_order_release);
}

// The foreground's keyboard poll, for a source played from there: applies a
// changed mode and plays what is ready, until the source has to wait for the
// foreground (or ends). Nothing when the foreground holds interrupts off.
void PlayAtPoll() {
  const FrameSourceOps* source = state.source;
  for (;;) {
    int mode = receive_mode.load(std::memory_order_acquire);
    if (mode != applied_mode) ApplyMode(source, mode);
    if (poll_play_ended || mode < source->play_mode || InterruptsDisabledHere()) return;
    SourcePlay played = source->play(kBatchMax, false);
    if (played == SourcePlay::kNothingYet) return;
    if (played == SourcePlay::kEnded) poll_play_ended = true;
  }
}

void RunDriver() {
  const FrameSourceOps* source = state.source;
  bool ended = false;
  while (!stopping.load(std::memory_order_acquire)) {
    uint32_t seen = change_count.load(std::memory_order_acquire);
    int mode = receive_mode.load(std::memory_order_acquire);
    if (mode != applied_mode) {
      ApplyMode(source, mode);
      continue;
    }
    if (ended || mode < source->play_mode) {
      HoldPeriodicInterruptsAfter(UINT64_MAX);  // no frame to wait for
      change_count.wait(seen, std::memory_order_acquire);
      continue;
    }
    if (source->play(kBatchMax, true) == SourcePlay::kEnded) {
      ended = true;
      WakeForeground();  // a script may wait for the end
    }
  }
  HoldPeriodicInterruptsAfter(UINT64_MAX);
}

// The sources by the names the command line gives them, in the order the
// messages list them. A name that ends in ':' takes a path or an interface
// after it, which the messages show as `shown` does. The test driver's values
// are made up for the tests, so it is not listed.
struct SourceName {
  const char* name;
  const char* shown;  // nullptr: not listed
};
constexpr SourceName kSourceNames[] = {
    {"none", "none"},     {"demo", "demo"},  {"file:", "file:PATH"},
    {"live:", "live:IF"}, {"test", nullptr},
};

const FrameSourceOps* FindSource(const std::string& spec, std::string& arg) {
  static const FrameSourceOps* const kSources[] = {&kDemoSource, &kPacedFileSource, &kLiveSource};
  for (const FrameSourceOps* ops : kSources) {
    std::string prefix = ops->prefix;
    if (prefix.back() != ':' && spec == prefix) {
      arg.clear();
      return ops;
    }
    if (prefix.back() != ':') prefix += ':';
    if (spec.rfind(prefix, 0) == 0) {
      arg = spec.substr(prefix.size());
      if (ops == &kPacedFileSource && CurrentSourceOptions().lockstep) return &kLockstepFileSource;
      return ops;
    }
  }
  return nullptr;
}

// A driver still resident when the program ends is stopped before the
// records it uses go away.
struct RemoveAtExit {
  ~RemoveAtExit() { RemoveHostDriver(); }
};

int StartSource(const FrameSourceOps* source, const std::string& arg, int vector,
                std::string& error) {
  state = DriverState{};
  state.source = source;
  ClearDelivery();
  delivery.strip_vlan = VlanStripOn();
  play_run = PlayRun{};
  play_from_poll = false;
  poll_play_ended = false;
  if (source->open(arg, state.identity, error) != 0) {
    state = DriverState{};
    return -1;
  }
  std::memcpy(state.parameters, state.identity.parameters, sizeof state.parameters);
  receive_mode.store(0, std::memory_order_release);
  stopping.store(false, std::memory_order_release);
  applied_mode = -1;
  mode_in_effect.store(-1, std::memory_order_release);
  if (play_from_poll) {
    ApplyMode(source, 0);
    SetPollDrive(PlayAtPoll);
  } else {
    driver_thread = std::thread(RunDriver);
  }
  SetVector(static_cast<uint8_t>(vector), &image);
  resident_vector = vector;
  resident = true;
  resident_source = source->prefix;
  if (resident_source.back() == ':') resident_source += arg;
  return 0;
}

}  // namespace

bool ModeAccepts(int mode, const uint8_t* bytes, uint32_t held) {
  if (mode >= 6) return true;
  if (mode < 2) return false;
  bool to_station = true;
  bool broadcast = true;
  for (uint32_t i = 0; i < 6; ++i) {
    uint8_t b = FrameByte(bytes, held, i);
    to_station = to_station && b == state.identity.address[i];
    broadcast = broadcast && b == 0xFF;
  }
  if (to_station) return true;
  if (mode == 2) return false;
  if (broadcast) return true;
  return mode == 5 && (FrameByte(bytes, held, 0) & 1) != 0;
}

FarRoutine FindReceiver(const uint8_t* bytes, uint32_t held, uint64_t& bx) {
  for (int i = 0; i < kHandleCount; ++i) {
    const HandleSlot& slot = state.handles[i];
    if (!slot.in_use) continue;
    if (!MatchesTemplate(bytes, held, slot)) continue;
    bx = uint64_t{static_cast<uint16_t>(kHandleBase + i)} << 16;
    return slot.receiver;
  }
  return nullptr;
}

[[gnu::noinline]] void ReceiveUntagged(const SourceFrame& frame, int mode) {
  constexpr uint32_t kMaxLength = 65535;
  static uint8_t untagged[kMaxLength];  // the thread that plays the source only
  const uint8_t* bytes = frame.bytes;
  uint32_t held = frame.held;
  uint32_t wire_length = frame.wire_length;
  if (StripVlanTags(bytes, held, wire_length, untagged, kMaxLength) > 0) bytes = untagged;
  ReceiveBytes(SourceFrame{bytes, held, wire_length, false}, mode);
}

bool DriverEnterBatch() { return play_from_poll ? TryEnterInterruptLevel() : EnterForFrame(); }

void DriverLeaveBatch() { LeaveInterruptLevel(); }

bool IsSourceName(const std::string& spec) {
  for (const SourceName& source : kSourceNames) {
    const size_t length = std::strlen(source.name);
    if (source.name[length - 1] != ':') {
      if (spec == source.name) return true;
    } else if (spec.size() > length && spec.compare(0, length, source.name) == 0) {
      return true;
    }
  }
  return false;
}

const std::string& ListedSourceNames() {
  static const std::string listed = [] {
    std::vector<const char*> shown;
    for (const SourceName& source : kSourceNames) {
      if (source.shown != nullptr) shown.push_back(source.shown);
    }
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) text += i + 1 == shown.size() ? " or " : ", ";
      text += shown[i];
    }
    return text;
  }();
  return listed;
}

InstallOutcome InstallHostDriver(const std::string& spec, int vector, std::string& error) {
  RemoveHostDriver();
  if (spec == "none") return kNothingResident;
  if (vector < 0x20 || vector > 0xFF) {
    error = "packet driver vector " + std::to_string(vector) + " out of range (0x20 to 0xFF)";
    return kInstallFailed;
  }
  if (spec == "test") {
    InstallTestDriver(static_cast<uint8_t>(vector));
    test_driver_resident = true;
    return kDriverResident;
  }
  if (spec.empty()) {
    // As tcpdump does: the first interface that can be captured, else none.
    std::string name;
    if (FindCaptureInterface(name, error) != 0) return kNothingResident;
    return StartSource(&kLiveSource, name, vector, error) == 0 ? kDriverResident : kNothingResident;
  }
  std::string arg;
  const FrameSourceOps* source = FindSource(spec, arg);
  if (source == nullptr) {
    error = "unknown packet source '" + spec + "' (" + ListedSourceNames() + ")";
    return kInstallFailed;
  }
  return StartSource(source, arg, vector, error) == 0 ? kDriverResident : kInstallFailed;
}

void RemoveHostDriver() {
  if (test_driver_resident) {
    RemoveTestDriver();
    test_driver_resident = false;
  }
  if (!resident) return;
  stopping.store(true, std::memory_order_release);
  NotifyChange();
  if (driver_thread.joinable()) driver_thread.join();
  if (play_from_poll) SetPollDrive(nullptr);
  play_from_poll = false;
  if (GetVector(static_cast<uint8_t>(resident_vector)) == &image) {
    SetVector(static_cast<uint8_t>(resident_vector), nullptr);
  }
  state.source->close();
  EndPlayRun();
  state = DriverState{};
  ClearDelivery();
  receive_mode.store(0, std::memory_order_release);
  resident = false;
  resident_vector = -1;
}

namespace {
RemoveAtExit remove_at_exit;
}

void WriteCaptureLosses(FILE* out) {
  for (int i = 0; i < loss_count; ++i) {
    std::time_t seconds = static_cast<std::time_t>(losses[i].start_us / 1000000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    std::fprintf(out,
                 "%llu frames lost by the capture during the measurement of %02d/%02d %02d:%02d\n",
                 static_cast<unsigned long long>(losses[i].frames), tm.tm_mon + 1, tm.tm_mday,
                 tm.tm_hour, tm.tm_min);
  }
  if (later_measurements > 0) {
    std::fprintf(out, "%llu frames lost by the capture during %d later measurements\n",
                 static_cast<unsigned long long>(later_losses), later_measurements);
  }
  loss_count = 0;
  later_losses = 0;
  later_measurements = 0;
  std::fflush(out);
}

bool HostDriverResident() { return resident || test_driver_resident; }

int ReadHostDriverCounters(HostDriverStatistics& statistics) {
  if (!resident) return -1;
  HoldOffInterruptLevel();
  ReadCounters(statistics);
  AllowInterruptLevel();
  return 0;
}

std::string HostDriverSource() {
  if (test_driver_resident) return "test";
  return resident ? resident_source : "none";
}

bool SourcePlayedOut() {
  return resident && state.source->played_out != nullptr && state.source->played_out();
}

bool DriverSleepUntil(std::chrono::steady_clock::time_point deadline) {
  auto changed = [] {
    return DriverStopping() || receive_mode.load(std::memory_order_acquire) != applied_mode;
  };
  std::unique_lock<std::mutex> lock(sleep_mutex);
  return !sleep_changed.wait_until(lock, deadline, changed);
}

bool DriverWaitUntil(std::chrono::steady_clock::time_point deadline, bool may_wait) {
  static thread_local std::chrono::steady_clock::time_point last_reading;
  // The ticks after the frame wait for it.
  uint64_t due = SteadyNanoseconds(deadline);
  HoldPeriodicInterruptsAfter(due);
  if (deadline <= last_reading) return true;
  last_reading = std::chrono::steady_clock::now();
  if (deadline <= last_reading) return true;
  if (!may_wait) return false;
  // Late by a batch's time, but never past the next whole second: its frames
  // are all in before it is.
  std::chrono::steady_clock::time_point wake = deadline + kFrameBatchTime;
  uint64_t second = NextWholeSecondSteadyTime();
  if (second >= due && second < SteadyNanoseconds(wake))
    wake = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(second));
  if (!DriverSleepUntil(wake)) return false;
  last_reading = std::chrono::steady_clock::now();
  return true;
}

void PlayFromForegroundPoll() { play_from_poll = true; }

bool DriverStopping() { return stopping.load(std::memory_order_acquire); }

int DriverReceiveMode() { return receive_mode.load(std::memory_order_acquire); }

bool HoldFramesAfterSecond(uint64_t second) {
  if (!resident || !state.source->keeps_hold) return false;
  uint64_t at = VirtualTimeOfWholeSecond(second);
  if (at == UINT64_MAX) return false;
  ClearFrameHold();
  frame_hold.at_ns.store(at, std::memory_order_release);
  frame_hold.state.store(kFrameHoldArmed, std::memory_order_release);
  return true;
}

bool FrameHoldReached() {
  return frame_hold.state.load(std::memory_order_acquire) == kFrameHoldReached;
}

void CancelFrameHold() { ClearFrameHold(); }

void SetFramesWanted(bool wanted) { frames_wanted.store(wanted, std::memory_order_release); }
