// The capture filter settings: protocol class and station.
#pragma once
#include <cstdint>

// Runs the settings screen until F8 or Enter.
void RunFilterSettings();

// The state of one visit.
struct FilterScreen {
  bool node_focus;  // false: the protocol list has the focus
  uint16_t choice;  // protocol choice 0..7, the filter's class
  uint16_t saved;   // node count before NODE.INI was merged
  uint16_t items;   // N: node count after the merge; items 0..N
  int top;          // first item of the node window
  int cursor;       // cursor row in the window, 0-based
  int last;         // last row of the window, min(N, 15)
};

// The pieces of RunFilterSettings: entry with the screen drawn, and one key
// byte; FilterSettingsKey gives false once F8 or Enter has set the node
// filter and closed the screen.
void OpenFilterSettings(FilterScreen& screen);
bool FilterSettingsKey(FilterScreen& screen, uint8_t key);

// 1: the explanation and protocol panels with the explanation lines; 10: the
// protocol list with `choice` highlighted; 11, 12: the protocol panel's
// title bar in colour 6 or 2; 0: both panels erased.
void DrawProtocolFilter(int16_t what, int choice);
// 1: the node panel; 10: the node window with the cursor row highlighted; 11,
// 12: its title bar in colour 6 or 2; 0: the panel erased.
void DrawNodeFilter(int16_t what, int cursor, int top, int last);
// The 21-character label of node item `item` into `text` (22 bytes): item 0
// for all stations, item k for table entry k - 1.
void FormatNodeLabel(int item, char* text);
