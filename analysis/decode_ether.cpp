// The Ethernet header: bytes 12 and 13 are an EtherType from 0x0600 on and
// an IEEE 802.3 length below it. EtherTypes go to the family that carries
// them, in an Ethernet II header or after an LLC/SNAP header alike.
#include <cstdio>
#include <cstring>

#include "analysis/decode_protocols.h"

namespace {

constexpr uint16_t kFirstEtherType = 0x0600;

const EtherTypeNamer kEtherTypeNamers[] = {
    IpTypeName, ArpTypeName, HpProbeTypeName, AppleTalkTypeName, IpxTypeName,
};

void CopyName(const char* text, ProtocolName& name) {
  std::strncpy(name.text, text, kProtocolNameLength);
  name.text[kProtocolNameLength] = '\0';
}

}  // namespace

void NameEtherType(uint16_t type, Encapsulation how, ProtocolName& name) {
  for (EtherTypeNamer namer : kEtherTypeNamers) {
    if (const char* text = namer(type, how)) {
      CopyName(text, name);
      return;
    }
  }
  // A type without a family: its number, in lower-case hexadecimal.
  std::snprintf(name.text, sizeof name.text, how == kLlcSnap ? "SNAP 0x%04x |" : " 0x%04x     |",
                unsigned{type});
}

void DecodeProtocolName(const CapturedBytes& frame, ProtocolName& name) {
  const uint16_t type = HeldWord(frame, kEtherTypeOffset);
  if (type >= kFirstEtherType) {
    NameEtherType(type, kEthernetII, name);
    return;
  }
  DecodeLlcName(frame, name);
}
