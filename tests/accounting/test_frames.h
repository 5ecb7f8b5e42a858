// Frames for the accounting tests, and delivery with the driver's two calls.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "accounting/frame_accounting.h"
#include "platform/pc/regs.h"

// A 64-byte frame (or `length`) from `source` to `destination` with bytes
// 12.. as given.
inline std::vector<uint8_t> MakeFrame(const uint8_t destination[6], const uint8_t source[6],
                                      std::vector<uint8_t> from_byte_12, size_t length = 64) {
  std::vector<uint8_t> frame(length < 12 + from_byte_12.size() ? 12 + from_byte_12.size() : length);
  std::memcpy(frame.data(), destination, 6);
  std::memcpy(frame.data() + 6, source, 6);
  // An empty vector's data may be null, which memcpy may not be given even for no bytes.
  if (!from_byte_12.empty())
    std::memcpy(frame.data() + 12, from_byte_12.data(), from_byte_12.size());
  return frame;
}

// Ethernet II IPv4 from `ip` (bytes 26..29).
inline std::vector<uint8_t> MakeIpFrame(const uint8_t source[6], const uint8_t ip[4],
                                        size_t length = 64) {
  static const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<uint8_t> frame = MakeFrame(kBroadcast, source, {0x08, 0x00, 0x45}, length);
  std::memcpy(frame.data() + 26, ip, 4);
  return frame;
}

// The driver's side of the receiver convention: asks for a buffer for
// `length` bytes, copies the frame (zeros past the bytes given) and makes the
// second call. Returns false if the receiver refused the frame.
inline bool DeliverFrame(const uint8_t* frame, size_t kept, uint16_t length) {
  Regs regs = ZeroRegs();
  regs.ax = 0;
  regs.bx = 1;
  regs.cx = length;
  AccountingReceiver(regs);
  if (regs.es_di == nullptr) return false;
  uint8_t* buffer = static_cast<uint8_t*>(regs.es_di);
  size_t copied = kept < length ? kept : length;
  std::memcpy(buffer, frame, copied);
  std::memset(buffer + copied, 0, length - copied);
  Regs second = ZeroRegs();
  second.ax = 1;
  second.bx = 1;
  second.cx = length;
  second.ds_si = buffer;
  AccountingReceiver(second);
  return true;
}

inline bool DeliverFrame(const std::vector<uint8_t>& frame) {
  return DeliverFrame(frame.data(), frame.size(), static_cast<uint16_t>(frame.size()));
}

// A distinct station address for number n.
inline void StationAddress(uint32_t n, uint8_t out[6]) {
  out[0] = 0x02;
  out[1] = 0x00;
  out[2] = static_cast<uint8_t>(n >> 24);
  out[3] = static_cast<uint8_t>(n >> 16);
  out[4] = static_cast<uint8_t>(n >> 8);
  out[5] = static_cast<uint8_t>(n);
}
