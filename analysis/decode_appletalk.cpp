// AppleTalk: DDP (EtherType 0x809B) and the AppleTalk ARP (0x80F3).
#include "analysis/decode_protocols.h"

const char* AppleTalkTypeName(uint16_t type, Encapsulation how) {
  switch (type) {
    case 0x809B:
      return how == kLlcSnap ? "S AppleTalk |" : " AppleTalk  |";
    case 0x80F3:
      return how == kLlcSnap ? "S AppleTkARP|" : "AppleTalkARP|";
    default:
      return nullptr;
  }
}
