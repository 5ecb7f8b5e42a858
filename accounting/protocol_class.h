// Protocol classes of a received frame and the rule that gives them.
// Frame bytes count from 0 at the destination address; multi-byte fields are
// big-endian.
#pragma once
#include <cstdint>

using ProtocolClass = uint16_t;

constexpr ProtocolClass kProtocolAll = 0;  // in a filter: every class
constexpr ProtocolClass kProtocolIp = 1;
constexpr ProtocolClass kProtocolArp = 2;
constexpr ProtocolClass kProtocolIpx = 3;
constexpr ProtocolClass kProtocolAppleTalk = 4;
constexpr ProtocolClass kProtocolNetBeui = 5;
constexpr ProtocolClass kProtocolIeee8023 = 6;
constexpr ProtocolClass kProtocolOther = 7;

// Elements of the protocol counter array (not in class order).
constexpr int kCounterIeee8023 = 0;
constexpr int kCounterSnap = 1;  // every LLC/SNAP frame, beside its class
constexpr int kCounterIp = 2;
constexpr int kCounterArp = 3;
constexpr int kCounterIpx = 4;
constexpr int kCounterAppleTalk = 5;
constexpr int kCounterNetBeui = 6;
constexpr int kCounterOther = 7;
constexpr int kProtocolCounterCount = 8;

// The class of a frame, and whether it came in an 802.3 LLC/SNAP header.
struct FrameClass {
  ProtocolClass protocol;
  bool snap;
};

inline ProtocolClass ClassifyEtherType(uint16_t type) {
  switch (type) {
    case 0x0800:
      return kProtocolIp;
    case 0x0806:
      return kProtocolArp;
    case 0x809B:
    case 0x80F3:
      return kProtocolAppleTalk;
    case 0x8137:
    case 0x8138:
      return kProtocolIpx;
    default:
      return kProtocolOther;
  }
}

// Reads bytes 12..21 of the frame.
inline FrameClass ClassifyFrame(const uint8_t* frame) {
  uint16_t type = static_cast<uint16_t>(frame[12] << 8 | frame[13]);
  if (type == 0x0800) [[likely]]
    return FrameClass{kProtocolIp, false};  // the bulk of most LANs
  if (type >= 0x0600) return FrameClass{ClassifyEtherType(type), false};
  if (frame[14] == 0xAA && frame[15] == 0xAA && frame[16] == 0x03) {
    return FrameClass{ClassifyEtherType(static_cast<uint16_t>(frame[20] << 8 | frame[21])), true};
  }
  switch (frame[14]) {  // DSAP
    case 0xE0:
    case 0xFF:
      return FrameClass{kProtocolIpx, false};
    case 0xF0:
      return FrameClass{kProtocolNetBeui, false};
    default:
      return FrameClass{kProtocolIeee8023, false};
  }
}

// Class 1..7 of the frame whose first 22 bytes are at `frame`.
ProtocolClass ClassifyProtocol(const uint8_t* frame);

// The protocol counter element of a class 1..7.
inline int ProtocolCounterElement(ProtocolClass protocol) {
  static constexpr int8_t kElement[8] = {kCounterOther,    kCounterIp,        kCounterArp,
                                         kCounterIpx,      kCounterAppleTalk, kCounterNetBeui,
                                         kCounterIeee8023, kCounterOther};
  return kElement[protocol & 7];
}

// Offset of the IPv4 source address in an IP frame of this class.
inline int IpSourceOffset(const FrameClass& frame_class) { return 26 + 8 * frame_class.snap; }
