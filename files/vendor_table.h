// The vendor table from VENDOR.INI: the first three bytes of MAC addresses
// with a short maker's name, loaded once at start-up.
#pragma once
#include <cstdint>

constexpr int kVendorNameSize = 11;     // up to 10 bytes and a NUL
constexpr int kVendorTableSize = 1000;  // entries in the 15,000-byte block

// One line of VENDOR.INI, 15 bytes: the name, then the prefix in the form of
// a NodeEntry's first address slot (three address bytes and a zero byte).
struct VendorEntry {
  char name[kVendorNameSize];  // empty when the line has no name
  uint8_t prefix[4];
};
static_assert(sizeof(VendorEntry) == 15);

// 0, or -1 if the file can't be read or the block can't be allocated (the
// latter with a message box). The table keeps the order of the file; a table
// loaded earlier is released first.
int LoadVendorTable();
// Releases the table; nothing happens when none was loaded.
void FreeVendorTable();

// The first entry whose prefix equals the slot, or nullptr.
const VendorEntry* FindVendor(uint32_t slot);
// Entries in use (0..1000).
int16_t VendorCount();

// A prefix token: three groups of up to 3 hexadecimal digits, each at most
// 0xFF, each followed by a separator (after the third, the end of the token
// serves too); non-digits before the first group and blanks around a group
// are skipped, anything after the third group's separator is ignored. 0 with
// the slot, or -1 with the slot 0.
int ParseVendorPrefix(const char* token, uint32_t& slot);
