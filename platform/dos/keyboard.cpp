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
std::atomic<bool> hold_awake{false};
KeyFeeder key_feeder = nullptr;
std::mutex wake_mutex;
std::condition_variable wake;

// The idle part of a poll: gives the processor away for up to a millisecond,
// or less when a key arrives or a device wants the foreground.
void IdleBriefly() {
  if (hold_awake.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(wake_mutex);
  wake.wait_for(lock, std::chrono::milliseconds(1));
}

void WakeIdlePoll() {
  std::lock_guard<std::mutex> lock(wake_mutex);
  wake.notify_all();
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
  WakeIdlePoll();
}

void PushKeyByte(uint8_t byte) { PushKeyBytes(&byte, 1); }

void PushFunctionKey(uint8_t scan) {
  const uint8_t bytes[2] = {0, scan};
  PushKeyBytes(bytes, 2);
}

// Called from a signal handler too: only the flag, no wake-up.
void RaiseBreak() { break_pending.store(true); }

void HoldForegroundAwake(bool hold) {
  hold_awake.store(hold, std::memory_order_release);
  if (hold) WakeIdlePoll();
}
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
  poll_count.fetch_add(1, std::memory_order_acq_rel);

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
    }
  }
  IdleBriefly();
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
