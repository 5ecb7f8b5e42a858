// The terminal's key decoder on any byte stream; a byte of 0xFF after
// another 0xFF stands for the escape timeout (a flush). At most two keys
// come of each byte, each of a known kind.
#include <cstdint>
#include <cstdlib>

#include "platform/display/terminal_keys.h"

namespace {
void Check(const TerminalKey* keys, int count) {
  if (count < 0 || count > 2) std::abort();
  for (int i = 0; i < count; ++i) {
    if (keys[i].kind < kTerminalKeyByte || keys[i].kind > kTerminalKeySuspend) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TerminalKeyDecoder decoder{};
  TerminalKey keys[2];
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      Check(keys, FlushTerminalKeys(decoder, keys));
      if (TerminalKeysHeld(decoder)) std::abort();
      ++i;
      continue;
    }
    Check(keys, FeedTerminalKey(decoder, data[i], keys));
    if (decoder.count < 0 || decoder.count > static_cast<int>(sizeof decoder.held)) std::abort();
  }
  Check(keys, FlushTerminalKeys(decoder, keys));
  return 0;
}
