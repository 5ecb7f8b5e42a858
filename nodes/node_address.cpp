// The MAC form of a station's address.
#include "nodes/node_address.h"

#include <cstdio>

#include "accounting/mac_slots.h"
#include "files/vendor_table.h"
#include "shell/run_settings.h"

void FormatMacAddress(const NodeEntry& entry, char* text) {
  uint8_t mac[6];
  MacSlotBytes(entry.address_first, mac);
  MacSlotBytes(entry.address_second, mac + 3);
  const VendorEntry* vendor = FindVendor(entry.address_first);
  if (vendor != nullptr && AddressView != 0) {
    // The name is an argument, never the format; it has at most 10 bytes.
    std::snprintf(text, kMacFormLength + 1, "%-10s %02x:%02x:%02x", vendor->name, mac[3], mac[4],
                  mac[5]);
  } else {
    std::snprintf(text, kMacFormLength + 1, " %02x:%02x:%02x:%02x:%02x:%02x ", mac[0], mac[1],
                  mac[2], mac[3], mac[4], mac[5]);
  }
}
