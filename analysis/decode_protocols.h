// The protocol families that the decoders tell apart, behind the Ethernet and
// LLC dispatch of decode_ether.cpp and decode_llc.cpp.
#pragma once
#include <cstdint>

#include "analysis/decode_frame.h"

// How an EtherType came: in an Ethernet II header, or in the SNAP header that
// follows an 802.3 LLC header.
enum Encapsulation : uint8_t { kEthernetII = 0, kLlcSnap = 1 };

// Each family names the EtherTypes it carries, or gives nullptr for a type
// that is not its own.
using EtherTypeNamer = const char* (*)(uint16_t type, Encapsulation how);
const char* IpTypeName(uint16_t type, Encapsulation how);         // decode_ip.cpp
const char* ArpTypeName(uint16_t type, Encapsulation how);        // decode_arp.cpp
const char* HpProbeTypeName(uint16_t type, Encapsulation how);    // decode_hp_probe.cpp
const char* AppleTalkTypeName(uint16_t type, Encapsulation how);  // decode_appletalk.cpp
const char* IpxTypeName(uint16_t type, Encapsulation how);        // decode_ipx.cpp

// Families reached through an LLC DSAP, or nullptr for another DSAP.
const char* IpxSapName(uint8_t dsap);      // decode_ipx.cpp
const char* NetBeuiSapName(uint8_t dsap);  // decode_netbeui.cpp

// The name of an EtherType in either encapsulation, a number for one that no
// family claims (decode_ether.cpp).
void NameEtherType(uint16_t type, Encapsulation how, ProtocolName& name);

// An 802.3 frame: the LLC header and, with SNAP, the EtherType after it
// (decode_llc.cpp).
void DecodeLlcName(const CapturedBytes& frame, ProtocolName& name);

// Where the LLC header's SNAP announcement, the SNAP type and the IP header
// of an LLC/SNAP frame lie.
constexpr int kEtherTypeOffset = 12;
constexpr int kLlcOffset = 14;
constexpr int kSnapTypeOffset = 20;
constexpr int kEthernetIpHeaderOffset = 14;
constexpr int kSnapIpHeaderOffset = 22;

// Whether bytes 14, 15 and 16 are AA AA 03: an LLC header announcing SNAP.
bool HasSnapHeader(const CapturedBytes& frame);
