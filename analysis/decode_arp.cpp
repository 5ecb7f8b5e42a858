// ARP (EtherType 0x0806).
#include "analysis/decode_protocols.h"

const char* ArpTypeName(uint16_t type, Encapsulation how) {
  // A null result sends NameEtherType on to its next namer.
  if (type != 0x0806) return nullptr;
  return how == kLlcSnap ? "SNAP ARP    |" : " ARP        |";
}
