// HP Probe (EtherType 0x8005).
#include "analysis/decode_protocols.h"

const char* HpProbeTypeName(uint16_t type, Encapsulation how) {
  if (type != 0x8005) return nullptr;
  // Both texts fill 13 characters because DrawCaptureRow always writes that many.
  return how == kLlcSnap ? "S HP Probe  |" : " HP Probe   |";
}
