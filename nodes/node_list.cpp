// The node list screen: twenty stations at a time with their addresses in
// one of four views, their frames and their shares, in the order first seen or
// with the most frames sent first (F4); F5 saves NODE.INI.
#include "nodes/node_list.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "accounting/node_table.h"
#include "analysis/analysis_result.h"
#include "files/node_names.h"
#include "nodes/node_address.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "screen/message_box.h"
#include "screen/texts.h"
#include "shell/run_settings.h"

namespace {
constexpr int kPageRows = 20;
constexpr int kRowColumn = 5;
constexpr int kFirstRowOffset = 3;  // screen row 1 is text row 4
constexpr int kHeaderColour = 2;
constexpr int kHeaderTextColour = 15;
constexpr int kNameWidth = 20;
constexpr int kNameBytes = kNodeNameSize - 1;

// The table indexes in the order the rows show them. The table itself, and so
// NODE.INI and the statistics file, keep the order first seen.
uint16_t row_order[kNodeTableSize];

// Appends formatted text at `at` in a row buffer of `size` bytes; returns the
// new end.
int Append(char* row, int at, int size, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int Append(char* row, int at, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(row + at, static_cast<size_t>(size - at), format, args);
  va_end(args);
  if (n < 0) return at;
  return at + n < size ? at + n : size - 1;
}

// The address column, 22 characters, in the given view.
int AppendAddress(char* row, int at, int size, const NodeEntry& entry, int view) {
  if (view == 3) {
    const size_t length = strnlen(entry.name, kNameBytes);
    if (length != 0) {
      char name[kNameWidth + 1];
      std::memset(name, ' ', kNameWidth);
      std::memcpy(name, entry.name, length);
      name[kNameWidth] = '\0';
      return Append(row, at, size, " %s|", name);
    }
    view = 2;
  }
  if (view == 2 && entry.ip_count != 0) {
    const uint8_t* ip = entry.ip_address;
    at = Append(row, at, size, "%s", entry.ip_count > 1 ? " *" : "  ");
    return Append(row, at, size, "  %3u.%3u.%3u.%3u  |", ip[0], ip[1], ip[2], ip[3]);
  }
  char mac[kMacFormLength + 1];
  FormatMacAddress(entry, mac);
  return Append(row, at, size, " %s |", mac);
}

void Redraw(const NodeListScreen& screen) {
  for (int i = 0; i < screen.rows; ++i) DrawNodeRow(i + 1, row_order[screen.top + i]);
}

// The order of the screen's choice. An insertion sort is stable, so stations
// that sent as many frames stay in the order they were first seen, and it
// needs no room beyond the order itself.
void OrderRows(const NodeListScreen& screen) {
  for (uint16_t i = 0; i < screen.count; ++i) row_order[i] = i;
  if (!screen.by_frames) return;
  const NodeEntry* table = GetNodeTable();
  for (int i = 1; i < screen.count; ++i) {
    const uint16_t index = row_order[i];
    const uint32_t frames = table[index].frames_sent;
    int j = i;
    while (j > 0 && table[row_order[j - 1]].frames_sent < frames) {
      row_order[j] = row_order[j - 1];
      --j;
    }
    row_order[j] = index;
  }
}

uint16_t LastTop(const NodeListScreen& screen) {
  return static_cast<uint16_t>(screen.count - screen.rows);
}
}  // namespace

void DrawNodeListHeader(int16_t what) {
  if (what == 0) {
    ErasePanel(kNodeListPanel);
    return;
  }
  DrawPanel(kNodeListPanel);
  FillRect(31, 37, 425, 56, kHeaderColour);
  DrawText(32, 39, Tr("  No. |  送信元 ﾉｰﾄﾞｱﾄﾞﾚｽ   | 送信ﾌﾚｰﾑ数 |割合[%]"), kHeaderTextColour,
           kScreenFont);
}

void DrawNodeRow(int row, int index) {
  const NodeEntry& entry = GetNodeTable()[index];
  const uint32_t total = GetAnalysisResult().total_frames;
  char text[96];
  const int size = sizeof text;
  int at = Append(text, 0, size, "%5u |", static_cast<unsigned>(index + 1));
  at = AppendAddress(text, at, size, entry, AddressView);
  at = Append(text, at, size, " %10lu |", static_cast<unsigned long>(entry.frames_sent));
  if (total > 0) {
    // Truncated shares; the products need more than 32 bits.
    const uint64_t frames = entry.frames_sent;
    const unsigned long percent = static_cast<unsigned long>(frames * 100 / total);
    const unsigned long tenth = static_cast<unsigned long>(frames * 1000 / total % 10);
    at = Append(text, at, size, " %3lu.%1lu", percent, tenth);
  }
  ConsoleGotoXY(kRowColumn, row + kFirstRowOffset);
  ConsoleWrite(text, static_cast<size_t>(at));
}

uint16_t NodeAtRow(int position) { return row_order[position]; }

int OpenNodeList(NodeListScreen& screen) {
  screen.count = GetNodeCount();
  screen.by_frames = false;
  if (screen.count == 0) {
    ShowMessage("  ノード統計データがありません", "  測定してから表示してください", "");
    return -1;
  }
  DrawKeyBar(kNodeListKeys);
  ApplyHostsNames();
  ApplyNodeFileNames();
  DrawNodeListHeader(1);
  screen.rows = screen.count < kPageRows ? screen.count : kPageRows;
  screen.top = 0;
  OrderRows(screen);
  Redraw(screen);
  return 0;
}

bool NodeListKey(NodeListScreen& screen, uint8_t key) {
  switch (key) {
    case kKeyF1:
      Beep(1);
      AddressView = AddressView == 1 ? 0 : 1;
      Redraw(screen);
      break;
    case kKeyF2:
      Beep(1);
      AddressView = 2;
      Redraw(screen);
      break;
    case kKeyF3:
      Beep(1);
      AddressView = 3;
      Redraw(screen);
      break;
    case kKeyF4:
      // The other order, from its first row; it holds until the list closes.
      Beep(1);
      screen.by_frames = !screen.by_frames;
      DrawKeyBar(screen.by_frames ? kNodeListByFramesKeys : kNodeListKeys);
      OrderRows(screen);
      screen.top = 0;
      Redraw(screen);
      break;
    case kKeyF5:
      Beep(1);
      SaveNodeFile();
      break;
    case kKeyF8:
      Beep(1);
      DrawNodeListHeader(0);
      return false;
    case kKeyUp:
      if (screen.top > 0) {
        --screen.top;
        Redraw(screen);
      }
      break;
    case kKeyPgUp:
      screen.top = screen.top > kPageRows ? static_cast<uint16_t>(screen.top - kPageRows) : 0;
      Redraw(screen);
      break;
    case kKeyDown:
      if (screen.top < LastTop(screen)) ++screen.top;
      Redraw(screen);
      break;
    case kKeyPgDn:
      screen.top = static_cast<uint16_t>(screen.top + kPageRows);
      if (screen.top > LastTop(screen)) screen.top = LastTop(screen);
      Redraw(screen);
      break;
    default:
      break;
  }
  return true;
}

void RunNodeList() {
  NodeListScreen screen;
  if (OpenNodeList(screen) != 0) return;
  while (NodeListKey(screen, PollKey())) {
  }
}
