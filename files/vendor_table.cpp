// The vendor table (placeholder: loads nothing).
#include "files/vendor_table.h"

int LoadVendorTable() { return -1; }
void FreeVendorTable() {}
