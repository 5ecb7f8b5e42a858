// The node list: the stations of the last measurement with their shares.
#pragma once
#include <cstdint>

// Runs the list until F8; returns at once while there is no list to show.
void RunNodeList();

// The state of one visit.
struct NodeListScreen {
  uint16_t count;  // stations, taken on entry
  uint16_t rows;   // rows shown, min(count, 20)
  uint16_t top;    // index of the first station shown
};

// The pieces of RunNodeList. OpenNodeList gives 0 with the list drawn, or -1
// after the message that there are no stations.
int OpenNodeList(NodeListScreen& screen);
// Acts on one key byte; false once F8 has closed the list.
bool NodeListKey(NodeListScreen& screen, uint8_t key);

// 1: the list panel and its column header; 0: the panel erased.
void DrawNodeListHeader(int16_t what);
// Writes the row of station `index` at screen row `row` (1..20), text row
// row + 3, in the current address view.
void DrawNodeRow(int row, int index);
