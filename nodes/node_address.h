// The MAC form of a station's address, shared by the node list and the node
// filter list.
#pragma once

#include "accounting/node_table.h"

constexpr int kMacFormLength = 19;

// Writes the 19-character MAC form of the entry's address into `text` (room
// for at least 20 bytes): the maker's name and the last three bytes when the
// vendor table knows the first three and the address view is not 0, else the
// six bytes raw. Hexadecimal digits are lower case.
void FormatMacAddress(const NodeEntry& entry, char* text);
