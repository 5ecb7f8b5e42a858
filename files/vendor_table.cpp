// The vendor table: one 15,000-byte block of 1000 entries, loaded from
// VENDOR.INI at start-up and released at exit.
#include "files/vendor_table.h"

#include <cstdio>
#include <cstring>

#include "files/address_parse.h"
#include "files/config_line.h"
#include "platform/dos/dos.h"
#include "screen/message_box.h"

namespace {
constexpr const char kVendorFileName[] = "VENDOR.INI";
constexpr uint32_t kVendorBlockSize = kVendorTableSize * sizeof(VendorEntry);
constexpr int kNameBytes = kVendorNameSize - 1;

// Owned here: null whenever no table is loaded, and vendor_count is then 0, so a lookup never
// reads through it.
VendorEntry* vendor_block = nullptr;
int16_t vendor_count = 0;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The prefix sits at offset 11 of a 15-byte entry, so it may be unaligned for a uint32_t; copying
// the bytes avoids a misaligned read.
uint32_t PrefixSlot(const uint8_t prefix[4]) {
  uint32_t slot;
  std::memcpy(&slot, prefix, 4);
  return slot;
}

// Fills entry `vendor_count` from one line's tokens; false when token 1 is no
// prefix.
bool FillEntry(char** tokens, int count) {
  uint32_t slot;
  if (ParseVendorPrefix(tokens[0], slot) != 0) return false;
  VendorEntry& entry = vendor_block[vendor_count];
  // Clears what the block held before, which also supplies the NUL after a name of up to 10 bytes
  // and the empty name of a one-token line.
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.prefix, &slot, 4);
  if (count >= 2) {
    size_t n = 0;
    while (n < kNameBytes && tokens[1][n] != '\0') ++n;
    std::memcpy(entry.name, tokens[1], n);  // may cut a double-byte character
  }
  return true;
}
}  // namespace

int ParseVendorPrefix(const char* token, uint32_t& slot) {
  slot = 0;
  const char* p = token;
  while (*p != '\0' && !IsHexDigit(*p)) ++p;
  if (*p == '\0') return -1;
  uint8_t bytes[4] = {0, 0, 0, 0};
  for (int g = 0; g < 3; ++g) {
    p = SkipBlanks(p);
    char digits[4];
    int n = 0;
    while (IsHexDigit(*p)) {
      // A fourth digit is refused before it is stored, which keeps the last byte of `digits` for
      // the NUL.
      if (n == 3) return -1;
      digits[n++] = *p++;
    }
    digits[n] = '\0';
    const unsigned value = HexGroupValue(digits);
    // Three digits can reach 0xFFF: "0FF" fits a byte, "100" (256) does not.
    if (value > 0xFF) return -1;
    bytes[g] = static_cast<uint8_t>(value);
    p = SkipBlanks(p);
    if (g == 2 && *p == '\0') break;
    if (!IsAddressSeparator(*p)) return -1;
    ++p;
  }
  std::memcpy(&slot, bytes, 4);
  return 0;
}

int LoadVendorTable() {
  FreeVendorTable();
  FILE* file = OpenConfigFile(kVendorFileName);
  if (file == nullptr) return -1;
  vendor_block = static_cast<VendorEntry*>(AllocBlock(kVendorBlockSize));
  if (vendor_block == nullptr) {
    CloseConfigFile(file);
    ShowMessage(" メモリが足りないので", "   VENDOR.INIがロードできません", "");
    return -1;
  }
  while (vendor_count < kVendorTableSize) {
    char line[kConfigLineSize];
    const int ended = ReadConfigLine(file, line);
    char* tokens[kMaxConfigTokens];
    const int count = SplitConfigLine(line, tokens, kMaxConfigTokens);
    // The count moves only past an accepted line, so the next line reuses the entry of a rejected
    // one.
    if (count > 0 && FillEntry(tokens, count)) ++vendor_count;
    // Tested after the line is stored, so a last line that arrives together with the end of the
    // file still counts.
    if (ended) break;
  }
  CloseConfigFile(file);
  return 0;
}

// Pointers obtained from FindVendor are invalid after this.
void FreeVendorTable() {
  FreeBlock(vendor_block);  // nothing for a null block
  vendor_block = nullptr;
  vendor_count = 0;
}

// Scans in file order and compares all four bytes, so a slot whose fourth byte isn't zero matches
// nothing.
const VendorEntry* FindVendor(uint32_t slot) {
  for (int i = 0; i < vendor_count; ++i) {
    if (PrefixSlot(vendor_block[i].prefix) == slot) return &vendor_block[i];
  }
  return nullptr;
}

int16_t VendorCount() { return vendor_count; }
