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

// EtherTypes that today's LANs carry and no family above claims, named in the
// field's width in either encapsulation. They are named only: their frames
// are still counted as Other.
struct EtherTypeToken {
  uint16_t type;
  const char* ethernet;
  const char* snap;
};
const EtherTypeToken kNamedEtherTypes[] = {
    {0x86DD, " IPv6       |", "SNAP IPv6   |"},  // IPv6
    {0x88CC, " LLDP       |", "SNAP LLDP   |"},  // link layer discovery
    {0x8100, " 802.1Q     |", "SNAP 802.1Q |"},  // a VLAN tag
    {0x88A8, " QinQ       |", "SNAP QinQ   |"},  // a service VLAN tag (802.1ad)
    {0x8847, " MPLS       |", "SNAP MPLS   |"},  // MPLS, unicast
    {0x8863, " PPPoE Disc |", "S PPPoE Disc|"},  // PPPoE discovery
    {0x8864, " PPPoE Sess |", "S PPPoE Sess|"},  // PPPoE session
    {0x888E, " EAPOL      |", "SNAP EAPOL  |"},  // 802.1X port authentication
    {0x88E5, " MACsec     |", "SNAP MACsec |"},  // MAC security (802.1AE)
    {0x88F7, " PTP        |", "SNAP PTP    |"},  // precision time
    {0x8809, " Slow/LACP  |", "S Slow/LACP |"},  // slow protocols: LACP, marker, OAM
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
  for (const EtherTypeToken& token : kNamedEtherTypes) {
    if (token.type == type) {
      CopyName(how == kLlcSnap ? token.snap : token.ethernet, name);
      return;
    }
  }
  // Any other type: its number, in lower-case hexadecimal.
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
