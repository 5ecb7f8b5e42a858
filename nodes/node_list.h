// The node list: the stations of the last measurement with their shares.
#pragma once
#include <cstdint>

// Runs the list until F8; returns at once while there is no list to show.
void RunNodeList();

// The state of one visit.
struct NodeListScreen {
  uint16_t count;  // stations, taken on entry
  uint16_t rows;   // rows shown, min(count, 20)
  uint16_t top;    // position of the first row shown in the order below
  bool by_frames;  // F4: most frames sent first; else the order first seen
};

// The pieces of RunNodeList. OpenNodeList gives 0 with the list drawn, or -1
// after the message that there are no stations.
int OpenNodeList(NodeListScreen& screen);
// Acts on one key byte; false once F8 has closed the list.
bool NodeListKey(NodeListScreen& screen, uint8_t key);

// 1: the list panel and its column header; 0: the panel erased.
void DrawNodeListHeader(int16_t what);
// Writes the row of station `index` at screen row `row` (1..20), text row
// row + 3, in the current address view. The row's number is the station's
// table number in either order.
void DrawNodeRow(int row, int index);
// The table index of the station at position `position` of the order the
// list shows.
uint16_t NodeAtRow(int position);
