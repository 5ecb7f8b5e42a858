// The IEEE 802.2 LLC header of an 802.3 frame: AA AA 03 announces a SNAP
// header whose last two bytes (20 and 21) are an EtherType; otherwise the
// DSAP (byte 14) names the protocol. The SNAP organisation code (bytes 17
// to 19) is not looked at.
#include <cstring>

#include "analysis/decode_protocols.h"

namespace {

constexpr uint8_t kSnapSap = 0xAA;
constexpr uint8_t kUnnumberedInformation = 0x03;

using SapNamer = const char* (*)(uint8_t dsap);
const SapNamer kSapNamers[] = {IpxSapName, NetBeuiSapName};

}  // namespace

bool HasSnapHeader(const CapturedBytes& frame) {
  return HeldByte(frame, kLlcOffset) == kSnapSap && HeldByte(frame, kLlcOffset + 1) == kSnapSap &&
         HeldByte(frame, kLlcOffset + 2) == kUnnumberedInformation;
}

void DecodeLlcName(const CapturedBytes& frame, ProtocolName& name) {
  if (HasSnapHeader(frame)) {
    NameEtherType(HeldWord(frame, kSnapTypeOffset), kLlcSnap, name);
    return;
  }
  const uint8_t dsap = HeldByte(frame, kLlcOffset);
  const char* text = " IEEE802.3  |";
  for (SapNamer namer : kSapNamers) {
    if (const char* family = namer(dsap)) {
      text = family;
      break;
    }
  }
  std::memcpy(name.text, text, kProtocolNameLength);
  name.text[kProtocolNameLength] = '\0';
}
