// IPv4 (EtherType 0x0800): its name, and the addresses of its header for the
// capture list's IP view. The header follows the Ethernet II header at byte
// 14, or the 8-byte LLC and SNAP header at byte 22; the source address is at
// offset 12 of the header and the destination at offset 16.
#include <cstring>

#include "accounting/protocol_class.h"
#include "analysis/decode_protocols.h"

namespace {

constexpr uint16_t kIpType = 0x0800;
constexpr int kSourceAddressOffset = 12;
constexpr int kDestinationAddressOffset = 16;
constexpr int kClassifiedBytes = 22;  // what ClassifyProtocol reads

}  // namespace

const char* IpTypeName(uint16_t type, Encapsulation how) {
  if (type != kIpType) return nullptr;
  return how == kLlcSnap ? "SNAP DoD IP |" : " DoD IP     |";
}

bool FrameIpAddress(const CapturedBytes& frame, int side, uint8_t address[4]) {
  // The class as the receiver's rule gives it, from the frame's own bytes.
  uint8_t head[kClassifiedBytes];
  for (int i = 0; i < kClassifiedBytes; ++i) head[i] = HeldByte(frame, i);
  if (ClassifyProtocol(head) != kProtocolIp) return false;
  const int header =
      HeldWord(frame, kEtherTypeOffset) >= 0x0600 ? kEthernetIpHeaderOffset : kSnapIpHeaderOffset;
  const int at = header + (side == 0 ? kSourceAddressOffset : kDestinationAddressOffset);
  if (!HoldsBytes(frame, at, 4)) return false;
  std::memcpy(address, frame.bytes + at, 4);
  return true;
}
