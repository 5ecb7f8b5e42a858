// The vendor table from VENDOR.INI.
#pragma once

// 0, or -1 if the file can't be read or the block can't be allocated.
int LoadVendorTable();
// Releases the table; nothing happens when none was loaded.
void FreeVendorTable();
