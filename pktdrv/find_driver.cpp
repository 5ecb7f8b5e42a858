// Finding the resident packet driver by its signature.
#include "pktdrv/packet_driver.h"
#include "platform/pc/interrupts.h"

namespace {
// Scans the vectors upward and stores the first whose handler carries the signature; until then
// the driver calls return -1 without an interrupt.
constexpr uint8_t kFirstVector = 0x60;
constexpr uint8_t kLastVector = 0x7F;
constexpr int kSignatureOffset = 3;  // past the handler's jump
constexpr char kSignature[] = "PKT DRVR";
constexpr int kSignatureLength = 8;

uint8_t UpperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

bool HasSignature(VectorAddress handler) {
  // The signature needs 3 + 8 = 11 bytes, so a shorter handler is rejected before any read.
  if (handler == nullptr || handler->bytes == nullptr ||
      handler->size < size_t(kSignatureOffset + kSignatureLength)) {
    return false;
  }
  for (int i = 0; i < kSignatureLength; i++) {
    // Only the handler's byte is folded, so kSignature must stay upper case.
    if (UpperAscii(handler->bytes[kSignatureOffset + i]) != uint8_t(kSignature[i])) return false;
  }
  return true;
}
}  // namespace

int FindPacketDriver() {
  for (int n = kFirstVector; n <= kLastVector; n++) {
    if (HasSignature(GetVector(uint8_t(n)))) {
      GetDriverInfo()->interrupt_number = uint16_t(n);
      return 0;
    }
  }
  return -1;
}
