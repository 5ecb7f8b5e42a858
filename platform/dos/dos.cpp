// DOS services: the break and critical-error hooks, date and time, memory
// blocks under a limit, and program exit.
#include "platform/dos/dos.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/dos/wall_clock.h"

namespace {
std::atomic<BreakHook> break_hook{nullptr};
CriticalErrorHook critical_error_hook = nullptr;
void (*exit_hook)(int code) = nullptr;
std::atomic<void (*)()> foreground_service{nullptr};

unsigned long long memory_limit = 0;  // 0 = no limit
unsigned long long memory_in_use = 0;

// Each block carries its size in front so that freeing gives it back.
struct BlockHeader {
  // Counts only the caller's bytes; the header itself is not charged to the limit.
  uint64_t size;
  // Brings the header to 16 bytes, so the block behind it keeps the 16-byte alignment malloc gives
  // on common 64-bit systems.
  uint64_t pad;
};

void BrokenDownNow(std::tm& out, int& hundredths) {
  int64_t us = WallClockMicroseconds();
  // Splits one clock reading, so seconds and hundredths belong together: 12,345,678 us gives 12
  // seconds and 345,678 / 10,000 = 34 hundredths.
  std::time_t seconds = static_cast<std::time_t>(us / 1000000);
  hundredths = static_cast<int>((us % 1000000) / 10000);
  localtime_r(&seconds, &out);
}
}  // namespace

void SetBreakHook(BreakHook hook) { break_hook.store(hook); }
BreakHook CurrentBreakHook() { return break_hook.load(); }

void SetCriticalErrorHook(CriticalErrorHook hook) { critical_error_hook = hook; }

void SetExitHook(void (*hook)(int code)) { exit_hook = hook; }

void SetForegroundService(void (*service)()) { foreground_service.store(service); }

void ServiceForeground() {
  // Loaded once, so the pointer tested is the one called even if the service is replaced in
  // between.
  if (void (*service)() = foreground_service.load()) service();
}

void GetDosDate(DosDate& date) {
  std::tm tm{};
  int hundredths = 0;
  BrokenDownNow(tm, hundredths);
  // tm counts years from 1900 and months from 0.
  date.year = static_cast<uint16_t>(tm.tm_year + 1900);
  date.month = static_cast<uint8_t>(tm.tm_mon + 1);
  date.day = static_cast<uint8_t>(tm.tm_mday);
  date.weekday = static_cast<uint8_t>(tm.tm_wday);
}

void GetDosTime(DosTime& time) {
  std::tm tm{};
  int hundredths = 0;
  BrokenDownNow(tm, hundredths);
  time.hour = static_cast<uint8_t>(tm.tm_hour);
  time.minute = static_cast<uint8_t>(tm.tm_min);
  time.second = static_cast<uint8_t>(tm.tm_sec);
  time.hundredths = static_cast<uint8_t>(hundredths);
}

void SetMemoryLimit(unsigned long long bytes) { memory_limit = bytes; }

void* AllocBlock(uint32_t size) {
  // The sum is 64-bit and cannot wrap at 4 GB. An exact fit passes: with 900 of 1000 in use, 100
  // succeeds and 101 returns null.
  if (memory_limit != 0 && memory_in_use + size > memory_limit) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  memory_in_use += size;
  return header + 1;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  // Steps back to the header, so the pointer must be one AllocBlock returned.
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  memory_in_use -= header->size;
  std::free(header);
}

void ExitProgram(int code) {
  // Runs before the flushes, so what the hook prints still goes out.
  if (exit_hook != nullptr) exit_hook(code);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
