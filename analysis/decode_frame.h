// Decoding of a captured frame's header bytes: the protocol name that the
// capture list shows, and the IPv4 addresses of its IP view.
//
// A decoder reads only the bytes that the frame holds, at most the 64 bytes
// of its capture slot: a field that a shorter frame does not hold whole reads
// as 0, so the slot's left-over bytes of an earlier frame never show.
#pragma once
#include <cstdint>

#include "accounting/capture_buffer.h"

// The first bytes of a frame as the capture holds them, and how many of them
// are the frame's own: the frame's length, at most 64.
struct CapturedBytes {
  const uint8_t* bytes;
  uint16_t held;
};

// The captured bytes of a frame of `length` bytes.
inline CapturedBytes HeldBytes(const uint8_t* slot, uint16_t length) {
  return CapturedBytes{slot, length < kCaptureBytes ? length : uint16_t{kCaptureBytes}};
}

// Byte `at` of the frame, 0 past its end.
inline uint8_t HeldByte(const CapturedBytes& frame, int at) {
  return at >= 0 && at < frame.held ? frame.bytes[at] : 0;
}
// Whether the frame holds the `count` bytes from `at` on.
inline bool HoldsBytes(const CapturedBytes& frame, int at, int count) {
  return at >= 0 && count >= 0 && at + count <= frame.held;
}
// Bytes `at` and `at` + 1 as a big-endian number; 0 unless both are held.
inline uint16_t HeldWord(const CapturedBytes& frame, int at) {
  if (!HoldsBytes(frame, at, 2)) return 0;
  return static_cast<uint16_t>(frame.bytes[at] << 8 | frame.bytes[at + 1]);
}

// A protocol name: 13 characters, the last a bar, and a terminating zero.
constexpr int kProtocolNameLength = 13;
struct ProtocolName {
  char text[kProtocolNameLength + 1];
};

// The name that bytes 12 and 13 (and for an 802.3 frame its LLC and SNAP
// header) give the frame.
void DecodeProtocolName(const CapturedBytes& frame, ProtocolName& name);

// The source (side 0) or destination (side 1) IPv4 address from the IP header
// of an IP frame. False for a frame of another class, or one that ends before
// the address.
bool FrameIpAddress(const CapturedBytes& frame, int side, uint8_t address[4]);
