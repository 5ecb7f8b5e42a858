// IPX in its four framings: EtherTypes 0x8137 and 0x8138 (in Ethernet II or
// after LLC/SNAP), IEEE 802.2 LLC with DSAP E0, and raw 802.3, whose IPX
// checksum field FF FF stands where the DSAP would be.
#include "analysis/decode_protocols.h"

const char* IpxTypeName(uint16_t type, Encapsulation how) {
  switch (type) {
    case 0x8137:
      return how == kLlcSnap ? "S IPX(8137) |" : "IPX(0x8137) |";
    case 0x8138:
      return how == kLlcSnap ? "S IPX(8138) |" : "IPX(0x8138) |";
    default:
      return nullptr;
  }
}

const char* IpxSapName(uint8_t dsap) {
  switch (dsap) {
    case 0xE0:
      return "IE802.2 IPX |";
    case 0xFF:
      return "IE802.3 IPX |";
    default:
      return nullptr;
  }
}
