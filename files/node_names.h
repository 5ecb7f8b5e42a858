// Station names from NODE.INI and HOSTS, the lookup of a station by its MAC
// address, and the writing of NODE.INI.
#pragma once
#include <cstdint>

// Index of the first station among 0 .. GetNodeCount() - 1 whose two address
// slots are equal to the given ones, or -1.
int FindNode(uint32_t first, uint32_t second);

// Names the unnamed stations whose IP address HOSTS lists (the first line of
// an address wins). 0, or -1 if HOSTS can't be opened.
int ApplyHostsNames();
// Names the stations that NODE.INI lists, replacing any earlier name.
void ApplyNodeFileNames();
// Appends the stations of NODE.INI that the table lacks (up to 512 in all)
// and raises the node count.
void MergeNodeFile();
// Rewrites NODE.INI from the table merged with the file's earlier content and
// reports the outcome in a message box; the node count stays as it was. The
// earlier file's station lines that the merged table had no room for follow
// as they were, so no station of the file is ever lost.
void SaveNodeFile();

// Copies a name token into a 19-byte name field: at most 18 bytes (a cut may
// fall inside a double-byte character), the rest of the field zero.
void CopyNodeName(char* name, const char* token);
