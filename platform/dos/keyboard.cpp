// The keyboard: a byte queue filled by the display backends and the key feeder,
// read by the system one byte at a time. The poll is also where Ctrl-Break is
// noticed, as DOS checks for a break on keyboard input.
#include "platform/dos/keyboard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"

namespace {
std::mutex queue_mutex;
std::deque<uint8_t> queue;
std::atomic<bool> break_pending{false};
std::atomic<uint64_t> poll_count{0};
int empty_polls = 0;  // consecutive polls that found the queue empty
KeyFeeder key_feeder = nullptr;
constexpr auto kLongestIdle = std::chrono::milliseconds(10);

// The foreground idles on `wake` until the event count moves past what it has
// seen. The waker takes the mutex only when the foreground idles (a seq_cst
// pair: either the waker sees it idle, or the foreground sees the event).
std::mutex wake_mutex;
std::condition_variable wake;
std::atomic<uint64_t> foreground_events{0};
std::atomic<bool> foreground_idle{false};
uint64_t events_seen = 0;  // foreground

// A host device waiting for polls, and one played from them.
std::atomic<uint64_t> poll_target{0};
std::atomic<void (*)()> poll_drive{nullptr};

bool PollsAwaited() { return poll_count.load() < poll_target.load(); }

// The idle part of a poll: gives the processor away until an event, or for
// kLongestIdle at most.
void IdleUntilEvent() {
  if (PollsAwaited()) return;
  std::unique_lock<std::mutex> lock(wake_mutex);
  foreground_idle.store(true);
  wake.wait_for(lock, kLongestIdle,
                [] { return foreground_events.load() != events_seen || PollsAwaited(); });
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

// Called from a signal handler too: only the flag, no wake-up.
void RaiseBreak() { break_pending.store(true); }

void WakeForeground() {
  foreground_events.fetch_add(1);
  if (foreground_idle.load()) {
    std::lock_guard<std::mutex> lock(wake_mutex);
    wake.notify_all();
  }
}

void AwaitKeyPolls(uint64_t target) {
  poll_target.store(target);
  WakeForeground();
}

void SetPollDrive(void (*drive)()) { poll_drive.store(drive); }
bool BreakPending() { return break_pending.load(); }

void SetKeyFeeder(KeyFeeder feeder) { key_feeder = feeder; }

uint64_t KeyPollCount() { return poll_count.load(std::memory_order_acquire); }

void ResetKeyboard() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  queue.clear();
  break_pending.store(false);
  empty_polls = 0;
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
  if (void (*drive)() = poll_drive.load()) drive();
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
