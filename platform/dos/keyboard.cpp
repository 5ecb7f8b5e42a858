// The keyboard: a byte queue filled by the display backends and the key feeder,
// read by the system one byte at a time. The poll is also where Ctrl-Break is
// noticed, as DOS checks for a break on keyboard input.
#include "platform/dos/keyboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/idle_wait.h"

namespace {
std::mutex queue_mutex;
std::deque<uint8_t> queue;
std::atomic<bool> break_pending{false};
std::atomic<bool (*)()> break_taker{nullptr};
std::atomic<uint64_t> poll_count{0};
int empty_polls = 0;  // consecutive polls that found the queue empty
KeyFeeder key_feeder = nullptr;
uint64_t (*feeder_horizon)() = nullptr;
bool every_second_watched = false;
using Clock = std::chrono::steady_clock;

// The foreground idles in poll() on an eventfd until the event count moves
// past what it has seen. A waker writes to the descriptor only while the
// foreground idles (a seq_cst pair: either the waker sees it idle, or the
// foreground sees the event). A write is safe in a signal handler as well.
int MakeWakeDescriptor() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
const int wake_fd = MakeWakeDescriptor();
std::atomic<uint64_t> foreground_events{0};
std::atomic<bool> foreground_idle{false};
uint64_t events_seen = 0;  // foreground

// The longest idle wait, 0 for none; and the display's descriptor to watch.
std::atomic<int64_t> longest_idle_ns{10000000};
std::atomic<int (*)()> display_watch{nullptr};
// The earliest time the next poll is wanted by, asked for since the last idle
// wait (foreground only). max(): none.
Clock::time_point poll_again_by = Clock::time_point::max();

// A host device waiting for polls, and one played from them.
std::atomic<uint64_t> poll_target{0};
std::atomic<void (*)()> poll_drive{nullptr};
bool poll_drive_held = false;  // foreground

bool PollsAwaited() { return poll_count.load() < poll_target.load(); }

void SignalWake() {
  if (wake_fd < 0) return;
  uint64_t one = 1;
  ssize_t written = write(wake_fd, &one, sizeof one);
  (void)written;  // the counter full: a wake is pending anyway
}

void DrainWakes() {
  uint64_t count;
  while (wake_fd >= 0 && read(wake_fd, &count, sizeof count) > 0) {
  }
}

// The idle part of a poll: gives the processor away until an event, the
// display's descriptor turns readable, the time a poll was asked for, or the
// longest idle wait has passed.
void IdleUntilEvent() {
  Clock::time_point deadline = poll_again_by;
  poll_again_by = Clock::time_point::max();
  if (PollsAwaited()) return;
  int64_t longest = longest_idle_ns.load(std::memory_order_relaxed);
  Clock::time_point now = Clock::now();
  if (longest > 0) deadline = std::min(deadline, now + std::chrono::nanoseconds(longest));
  int display_fd = -1;
  if (int (*watch)() = display_watch.load()) display_fd = watch();
  if (display_fd == kDisplayEventsWaiting) return;
  foreground_idle.store(true);
  while (foreground_events.load() == events_seen && !PollsAwaited() && !break_pending.load()) {
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {display_fd, POLLIN, 0}};
    int count = display_fd >= 0 ? 2 : 1;
    int result;
    if (deadline == Clock::time_point::max()) {
      result = ppoll(fds, count, nullptr, nullptr);
    } else {
      now = Clock::now();
      if (now >= deadline) break;
      int64_t left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
      timespec timeout = {static_cast<time_t>(left / 1000000000),
                          static_cast<long>(left % 1000000000)};
      result = ppoll(fds, count, &timeout, nullptr);
    }
    if (result < 0 && errno != EINTR) break;  // can't wait: poll again
    if (result > 0 && (fds[0].revents & POLLIN)) DrainWakes();
    if (result > 0 && count == 2 && fds[1].revents != 0) break;  // the display has events
  }
  foreground_idle.store(false);
  events_seen = foreground_events.load();
}

bool QueueEmpty() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  return queue.empty();
}

[[noreturn]] void RunBreak() {
  break_pending.store(false);
  BreakHook hook = CurrentBreakHook();
  if (hook != nullptr) hook();
  // The hook never returns; without one DOS ends the program.
  ExitProgram(3);
}
}  // namespace

void PushKeyBytes(const uint8_t* bytes, size_t count) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.insert(queue.end(), bytes, bytes + count);
  }
  WakeForeground();
}

void PushKeyByte(uint8_t byte) { PushKeyBytes(&byte, 1); }

void PushFunctionKey(uint8_t scan) {
  const uint8_t bytes[2] = {0, scan};
  PushKeyBytes(bytes, 2);
}

// Called from a signal handler too: a flag and a write, both safe there.
void RaiseBreak() {
  if (bool (*taker)() = break_taker.load()) {
    if (taker()) return;
  }
  break_pending.store(true);
  WakeForeground();
}

void WakeForeground() {
  foreground_events.fetch_add(1);
  if (foreground_idle.load()) SignalWake();
}

void SetLongestIdle(std::chrono::nanoseconds longest) {
  longest_idle_ns.store(longest.count(), std::memory_order_relaxed);
}

void SetBreakTaker(BreakTaker taker) { break_taker.store(taker); }

void SetDisplayWatch(int (*watch)()) { display_watch.store(watch); }

void PollAgainBy(std::chrono::steady_clock::time_point deadline) {
  poll_again_by = std::min(poll_again_by, deadline);
}

void AwaitKeyPolls(uint64_t target) {
  poll_target.store(target);
  WakeForeground();
}

void SetPollDrive(void (*drive)()) { poll_drive.store(drive); }
void HoldPollDrive(bool hold) { poll_drive_held = hold; }
bool BreakPending() { return break_pending.load(); }

void SetKeyFeeder(KeyFeeder feeder) {
  key_feeder = feeder;
  feeder_horizon = nullptr;
}

void SetKeyFeederHorizon(uint64_t (*horizon)()) { feeder_horizon = horizon; }

void WatchEverySecond(bool watch) { every_second_watched = watch; }

uint64_t SecondsDeliverableAtOnce() {
  if (every_second_watched || key_feeder == nullptr || feeder_horizon == nullptr) return 1;
  uint64_t horizon = feeder_horizon();
  return horizon > 1 ? horizon : 1;
}

uint64_t KeyPollCount() { return poll_count.load(std::memory_order_acquire); }

void ResetKeyboard() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  queue.clear();
  break_pending.store(false);
  empty_polls = 0;
  poll_drive_held = false;
}

int KeyWaiting() {
  ServiceForeground();
  if (break_pending.load()) RunBreak();
  poll_count.fetch_add(1);

  if (!QueueEmpty()) {
    empty_polls = 0;
    return 1;
  }
  ++empty_polls;
  if (key_feeder != nullptr) {
    // A key is offered only once the system has found the queue empty on two
    // polls in a row, so a loop that drains waiting keys never eats it.
    if (empty_polls >= 2) {
      empty_polls = 0;
      if (!key_feeder()) RunBreak();
      if (break_pending.load()) RunBreak();
      if (!QueueEmpty()) return 1;
    } else {
      return 0;  // the next poll offers a key: no idling before it
    }
  }
  // Nothing to do: the foreground would wait for the next interrupt, so a
  // device played from here goes on at once.
  if (void (*drive)() = poll_drive.load(); drive != nullptr && !poll_drive_held) drive();
  IdleUntilEvent();
  return 0;
}

uint8_t ReadKey() {
  while (!KeyWaiting()) {
  }
  std::lock_guard<std::mutex> lock(queue_mutex);
  uint8_t byte = queue.front();
  queue.pop_front();
  return byte;
}
