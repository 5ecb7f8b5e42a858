// The table of stations seen as frame sources, in first-seen order.
#pragma once
#include <cstdint>

#include "accounting/protocol_class.h"

constexpr uint16_t kNodeTableSize = 512;
constexpr int kNodeNameSize = 19;  // up to 18 bytes and a NUL

struct NodeEntry {
  uint32_t address_first;   // MAC bytes 0..2 and a zero byte (accounting/mac_slots.h)
  uint32_t address_second;  // MAC bytes 3..5 and a zero byte
  uint8_t ip_address[4];    // IPv4 source in wire order; valid when ip_count != 0
  uint32_t frames_sent;     // 1 when the receiver creates the entry, 0 from NODE.INI
  uint16_t ip_count;        // 0 none yet, 1 always the stored address, >1 others seen
  char name[kNodeNameSize];
};

// Entry 0 of the table. Callers read entries; the name files also write names
// and append entries, then call SetNodeCount. Entries are read and extended
// only between measurements.
NodeEntry* GetNodeTable();
uint16_t GetNodeCount();
// n above 512 is taken as 512. Rebuilds the station index from entries
// 0..n-1, so entries appended by callers are found by the receiver.
void SetNodeCount(uint16_t n);

// The receiver's part: attributes one frame to its source station, creating
// the entry while the table has room, and learns the station's IPv4 address
// from IP frames. Runs at interrupt level, one frame at a time.
void AttributeFrameToNode(const uint8_t* frame, FrameClass frame_class);

// Empties the table (count 0) and its index.
void ClearNodeTable();
