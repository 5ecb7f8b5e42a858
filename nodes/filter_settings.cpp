// The capture filter settings: a protocol list and a node list side by side,
// one of them with the focus. The protocol class takes effect at each move;
// the station when the screen is left.
#include "nodes/filter_settings.h"

#include <cstdio>
#include <cstring>

#include "accounting/capture_filter.h"
#include "accounting/node_table.h"
#include "files/node_names.h"
#include "nodes/node_address.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/colours.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "screen/texts.h"

namespace {
// Lets the user pick a protocol class and a station for the capture filter from two lists. Opening
// merges NODE.INI into the node table, and keys then move a choice or a cursor and redraw the list
// concerned. Node items are numbered one above table indexes because item 0 stands for all
// stations. FilterScreen carries the state between calls, and closing turns the cursor position
// into a station address and cuts the table back to its earlier count.
constexpr int kProtocolChoices = 8;
constexpr int kWindowRows = 15;  // the window shows rows 0..15 at most
constexpr int kLabelLength = 21;
constexpr int kFocusColour = 2;
constexpr int kOtherColour = 6;
constexpr int kListTop = 133;  // pixel row of the first list row (text row 8)
constexpr int kFirstListRow = 8;

const char* const kProtocolLabels[kProtocolChoices] = {
    " 全フレーム      ", " IP のみ         ", " ARP のみ        ", " IPX のみ        ",
    " AppltTalk       ", " NetBEUI         ", " IEEE            ", " Other           ",
};

// Recolours a copy, so the shared catalogue panel keeps its own title colour.
void RedrawTitle(const Panel& panel, int colour) {
  Panel copy = panel;
  copy.title_colour = static_cast<int16_t>(colour);
  RedrawPanelTitle(copy);
}

void WriteAt(int column, int row, const char* text) {
  ConsoleGotoXY(column, row);
  ConsoleWrite(text, std::strlen(text));  // plain text, never a format
}

void DrawProtocolList(int choice) {
  // The bar goes down first because the chosen label is drawn over it; choice 2 fills from pixel
  // row 171 to 189.
  FillRect(40, kListTop + 19 * choice, 175, kListTop + 18 + 19 * choice, kColourHighlight);
  for (int i = 0; i < kProtocolChoices; ++i) {
    if (i == choice) {
      DrawText(39, kListTop + 19 * i, Tr(kProtocolLabels[i]), kColourTitle, kScreenFont);
    } else {
      WriteAt(6, kFirstListRow + i, Tr(kProtocolLabels[i]));
    }
  }
}

// Draws rows 0 to `last` inclusive, so top + last must not exceed the node count, or a label would
// be read past the table's end.
void DrawNodeWindow(int cursor, int top, int last) {
  FillRect(232, kListTop + 19 * cursor, 399, kListTop + 18 + 19 * cursor, kColourHighlight);
  for (int i = 0; i <= last; ++i) {
    char label[kLabelLength + 1];
    FormatNodeLabel(top + i, label);
    if (i == cursor) {
      DrawText(231, kListTop + 19 * i, label, kColourTitle, kScreenFont);
    } else {
      WriteAt(30, kFirstListRow + i, label);
    }
  }
}

// The item of the station the node filter names: 0 when the filter is off or
// names a station that is not listed.
int FilterItem() {
  uint32_t node[2];
  GetFilterNode(node);
  // Either half being 0 counts as no station.
  if (node[0] == 0 || node[1] == 0) return 0;
  const int index = FindNode(node[0], node[1]);
  return index < 0 ? 0 : index + 1;
}

void RedrawNodeWindow(const FilterScreen& screen) {
  DrawNodeFilter(10, screen.cursor, screen.top, screen.last);
}

void CloseFilterSettings(const FilterScreen& screen) {
  const int item = screen.top + screen.cursor;
  if (item == 0) {
    SetFilterNode(0, 0);  // node test off
  } else {
    // The filter gets the address, not the index, so the choice holds even for an entry that the
    // count below drops. The entry has to be read before that.
    const NodeEntry& entry = GetNodeTable()[item - 1];
    SetFilterNode(entry.address_first, entry.address_second);
  }
  SetNodeCount(screen.saved);  // the stations from NODE.INI leave the table
  DrawProtocolFilter(0, screen.choice);
  DrawNodeFilter(0, screen.cursor, screen.top, screen.last);
}
}  // namespace

void FormatNodeLabel(int item, char* text) {
  char body[kMacFormLength + 1];  // at most 19 characters
  if (item == 0) {
    std::snprintf(body, sizeof body, "%s", Tr("全ノード"));
  } else {
    const NodeEntry& entry = GetNodeTable()[item - 1];
    if (entry.name[0] != '\0') {
      // The precision bounds the read of the name, and the buffer size cuts the result to 19
      // characters.
      std::snprintf(body, sizeof body, "%.*s", kNodeNameSize - 1, entry.name);
    } else if (entry.ip_count != 0) {
      const uint8_t* ip = entry.ip_address;
      std::snprintf(body, sizeof body, "%3u.%3u.%3u.%3u", ip[0], ip[1], ip[2], ip[3]);
    } else {
      FormatMacAddress(entry, body);
    }
  }
  // One space plus a field padded to 20 gives 21 characters, so a shorter label covers a longer
  // one when the window scrolls.
  std::snprintf(text, kLabelLength + 1, " %-20s", body);
}

void DrawProtocolFilter(int16_t what, int choice) {
  switch (what) {
    case 1:
      DrawPanel(kFilterHeaderPanel);
      DrawPanel(kProtocolFilterPanel);
      WriteAt(8, 3, Tr(" このフィルタは、キャプチャするデータを選別するものです"));
      WriteAt(8, 4, Tr(" カーソルキーで選択してください"));
      break;
    case 10:
      DrawProtocolList(choice);
      break;
    case 11:
      RedrawTitle(kProtocolFilterPanel, kOtherColour);
      break;
    case 12:
      RedrawTitle(kProtocolFilterPanel, kFocusColour);
      break;
    case 0:
      ErasePanel(kProtocolFilterPanel);
      ErasePanel(kFilterHeaderPanel);
      break;
    default:
      break;
  }
}

void DrawNodeFilter(int16_t what, int cursor, int top, int last) {
  switch (what) {
    case 1:
      DrawPanel(kNodeFilterPanel);
      break;
    case 10:
      DrawNodeWindow(cursor, top, last);
      break;
    case 11:
      RedrawTitle(kNodeFilterPanel, kOtherColour);
      break;
    case 12:
      RedrawTitle(kNodeFilterPanel, kFocusColour);
      break;
    case 0:
      ErasePanel(kNodeFilterPanel);
      break;
    default:
      break;
  }
}

void OpenFilterSettings(FilterScreen& screen) {
  DrawKeyBar(kFilterSettingsKeys);
  screen.node_focus = false;
  screen.choice = GetFilterProtocol();
  // Only the highlighted choice falls back to 0 here; the filter's class is not set until an up or
  // down key.
  if (screen.choice >= kProtocolChoices) screen.choice = 0;
  // Must be taken before the merge, since closing restores this count.
  screen.saved = GetNodeCount();
  MergeNodeFile();
  screen.items = GetNodeCount();
  // With 3 stations `last` is 3, giving four rows including item 0; from 15 stations on, the
  // window has sixteen rows.
  screen.last = screen.items < kWindowRows ? screen.items : kWindowRows;
  // Looked up after the merge, so a station known only from NODE.INI is found too.
  const int chosen = FilterItem();
  if (chosen <= kWindowRows) {
    screen.top = 0;
    screen.cursor = chosen;
  } else {
    // The chosen item goes to the top row unless the window would then run past the end. With 40
    // stations, item 20 gives top 20 and cursor 0, while item 30 gives top 25 and cursor 5.
    screen.top = chosen + kWindowRows > screen.items ? screen.items - kWindowRows : chosen;
    screen.cursor = chosen - screen.top;
  }
  DrawProtocolFilter(1, screen.choice);
  DrawProtocolFilter(10, screen.choice);
  DrawNodeFilter(1, screen.cursor, screen.top, screen.last);
  RedrawNodeWindow(screen);
  DrawNodeFilter(11, screen.cursor, screen.top, screen.last);
}

bool FilterSettingsKey(FilterScreen& screen, uint8_t key) {
  switch (key) {
    case kKeyF8:
    case kKeyEnter:
      Beep(1);
      // Both keys apply the station under the cursor, whichever list has the focus.
      CloseFilterSettings(screen);
      return false;
    case kKeyF1:
    case kKeyLeft:
      Beep(1);
      screen.node_focus = false;
      DrawProtocolFilter(12, screen.choice);
      DrawNodeFilter(11, screen.cursor, screen.top, screen.last);
      break;
    case kKeyF2:
    case kKeyRight:
      Beep(1);
      screen.node_focus = true;
      DrawProtocolFilter(11, screen.choice);
      DrawNodeFilter(12, screen.cursor, screen.top, screen.last);
      break;
    case kKeyUp:
      if (!screen.node_focus) {
        if (screen.choice > 0) --screen.choice;
        SetFilterProtocol(screen.choice);
        DrawProtocolFilter(10, screen.choice);
      } else {
        // The cursor moves inside the window first; only at the top row does the window itself
        // scroll, and at item 0 both stay put.
        if (--screen.cursor < 0) {
          screen.cursor = 0;
          if (screen.top > 0) --screen.top;
        }
        RedrawNodeWindow(screen);
      }
      break;
    case kKeyDown:
      if (!screen.node_focus) {
        if (screen.choice < kProtocolChoices - 1) ++screen.choice;
        SetFilterProtocol(screen.choice);
        DrawProtocolFilter(10, screen.choice);
      } else {
        if (++screen.cursor > screen.last) {
          screen.cursor = screen.last;
          // Scrolls only while the last row would still show an existing item: with 40 stations
          // and `last` 15, top stops at 25.
          if (screen.top + 1 + screen.last <= screen.items) ++screen.top;
        }
        RedrawNodeWindow(screen);
      }
      break;
    default:
      break;
  }
  return true;
}

void RunFilterSettings() {
  FilterScreen screen;
  OpenFilterSettings(screen);
  // The condition does all the work, and a byte that matches no case simply leads to the next
  // poll.
  while (FilterSettingsKey(screen, PollKey())) {
  }
}
