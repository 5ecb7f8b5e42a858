// Host messages: straight to standard error, or kept in a fixed buffer while
// a display shows its screen on the same terminal.
#include "platform/dos/host_messages.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr char kPrefix[] = "torma: ";
constexpr char kLeftOut[] = "torma: more messages came than were kept; the rest were left out\n";

std::mutex message_mutex;
std::atomic<bool> held{false};
char kept[kHeldMessageBytes];
// kept[written, length) is still to be written; both only grow while held,
// and go back to 0 under the lock once everything has been written.
std::atomic<size_t> kept_length{0};
std::atomic<size_t> kept_written{0};
std::atomic<bool> left_out{false};

void WriteAll(const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: atomics and write(2) only.
void WriteKept() {
  size_t end = kept_length.load(std::memory_order_acquire);
  size_t start = kept_written.exchange(end, std::memory_order_acq_rel);
  if (start < end) WriteAll(kept + start, end - start);
  if (left_out.exchange(false)) WriteAll(kLeftOut, sizeof kLeftOut - 1);
}

}  // namespace

size_t EscapeControlCharacters(const char* text, size_t length, char* out, size_t room) {
  if (room == 0) return 0;
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      if (used + 4 >= room) break;
      static const char kHex[] = "0123456789ABCDEF";
      out[used++] = '\\';
      out[used++] = 'x';
      out[used++] = kHex[c >> 4];
      out[used++] = kHex[c & 15];
    } else {
      if (used + 1 >= room) break;
      out[used++] = static_cast<char>(c);
    }
  }
  out[used] = '\0';
  return used;
}

void ReportHostMessage(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  const size_t text_length = static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1;
  char line[1024];
  std::memcpy(line, kPrefix, sizeof kPrefix - 1);
  // The text's zero byte gives way to the line break.
  size_t length = sizeof kPrefix - 1 +
                  EscapeControlCharacters(text, text_length, line + sizeof kPrefix - 1,
                                          sizeof line - (sizeof kPrefix - 1));
  line[length++] = '\n';

  std::lock_guard<std::mutex> lock(message_mutex);
  if (!held.load(std::memory_order_acquire)) {
    std::fflush(stderr);  // after whatever stdio still holds for it
    WriteAll(line, length);
    return;
  }
  size_t at = kept_length.load(std::memory_order_relaxed);
  if (at + length > kHeldMessageBytes) {
    left_out.store(true);
    return;
  }
  std::memcpy(kept + at, line, length);
  kept_length.store(at + length, std::memory_order_release);
}

void HoldHostMessages() {
  if (!isatty(STDERR_FILENO)) return;
  std::lock_guard<std::mutex> lock(message_mutex);
  held.store(true, std::memory_order_release);
}

void ReleaseHostMessages() {
  std::lock_guard<std::mutex> lock(message_mutex);
  held.store(false, std::memory_order_release);
  WriteKept();
  kept_length.store(0, std::memory_order_relaxed);
  kept_written.store(0, std::memory_order_relaxed);
}

void ReleaseHostMessagesNow() {
  held.store(false, std::memory_order_release);
  WriteKept();
}
