// The capture list: the captured frames oldest first, twenty rows at a time.
// Each row is 77 characters of fixed-width fields, so a row written over an
// earlier one replaces it whole: number, interval, length, protocol name,
// source and destination in the address view of the run (MAC addresses, IP
// addresses or station names).
#include "analysis/capture_list.h"

#include <cstdio>
#include <cstring>

#include "accounting/capture_buffer.h"
#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "analysis/frame_dump.h"
#include "files/node_names.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "screen/message_box.h"
#include "screen/texts.h"
#include "shell/options.h"
#include "shell/run_settings.h"

namespace {

// The header bar over the rows, and the header on it.
constexpr int kHeaderBarLeft = 7, kHeaderBarTop = 37, kHeaderBarRight = 633, kHeaderBarBottom = 56;
constexpr int kHeaderBarColour = 2;
constexpr int kHeaderColour = 15;
constexpr int kHeaderX = 8, kHeaderY = 39;
const char kHeader[] = "  No. | 間隔[s]|ﾊﾞｲﾄ数|   ﾌﾟﾛﾄｺﾙ   |   送信元 ｱﾄﾞﾚｽ     |   送信先 ｱﾄﾞﾚｽ";

// Screen row k is text row k + 3, from column 2.
constexpr int kRowColumn = 2;
constexpr int kRowOffset = 3;

constexpr uint32_t kLongestInterval = 99999;  // shown as 99.999
constexpr uint16_t kLongestLength = 9999;

// An address column without its closing bar: 20 characters.
constexpr int kColumnWidth = 20;
constexpr int kDestinationAt = 0;  // bytes 0..5
constexpr int kSourceAt = 6;       // bytes 6..11

constexpr int kViewIp = 2;
constexpr int kViewNames = 3;

void WriteSourceBar(int16_t side) {
  if (side == 0) ConsoleWrite("|", 1);
}

void WriteMacAddress(int16_t side, const CapturedBytes& frame) {
  const int at = side == 0 ? kSourceAt : kDestinationAt;
  ConsolePrintf(" %02x:%02x:%02x:%02x:%02x:%02x  ", HeldByte(frame, at), HeldByte(frame, at + 1),
                HeldByte(frame, at + 2), HeldByte(frame, at + 3), HeldByte(frame, at + 4),
                HeldByte(frame, at + 5));
  WriteSourceBar(side);
}

// The station of the table that sent from the side's MAC address, when it
// has a name.
const NodeEntry* NamedStation(int16_t side, const CapturedBytes& frame) {
  const int at = side == 0 ? kSourceAt : kDestinationAt;
  uint8_t address[6];
  for (int i = 0; i < 6; ++i) address[i] = HeldByte(frame, at + i);
  const int index = FindNode(MacSlot(address), MacSlot(address + 3));
  if (index < 0) return nullptr;
  const NodeEntry* station = GetNodeTable() + index;
  return station->name[0] != '\0' ? station : nullptr;
}

// A name column: a space and the name (18 bytes at most) padded with spaces
// to 19 characters. The name is plain text, never a format.
void WriteStationName(int16_t side, const char* name) {
  char column[kColumnWidth];
  std::memset(column, ' ', sizeof column);
  const void* end = std::memchr(name, '\0', kNodeNameSize - 1);
  const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - name)
                                       : kNodeNameSize - 1;
  std::memcpy(column + 1, name, length);
  ConsoleWrite(column, sizeof column);
  WriteSourceBar(side);
}

void WriteStationColumn(int16_t side, const CapturedBytes& frame) {
  if (AddressView == kViewNames) {
    if (const NodeEntry* station = NamedStation(side, frame)) {
      WriteStationName(side, station->name);
      return;
    }
  }
  if (AddressView == kViewIp || AddressView == kViewNames) {
    WriteStationAddress(side, frame);
    return;
  }
  WriteMacAddress(side, frame);
}

void RedrawCaptureRows(const CaptureListState& list) {
  for (uint16_t k = 1; k <= list.rows; ++k) {
    DrawCaptureRow(static_cast<int16_t>(k), static_cast<uint16_t>(list.top + k - 1));
  }
}

// The top row's index for the last page: the list never scrolls past its
// last frame.
uint16_t LastTop(const CaptureListState& list) {
  return static_cast<uint16_t>(list.count - list.rows);
}

}  // namespace

uint32_t IntervalMilliseconds(uint32_t ticks) {
  const uint64_t ms = uint64_t{ticks} * 1000 / 1024;
  return ms >= 100000 ? kLongestInterval : static_cast<uint32_t>(ms);
}

void DrawCaptureListFrame(int16_t what) {
  if (what != 1) {
    ErasePanel(kCaptureListPanel);
    return;
  }
  DrawPanel(kCaptureListPanel);
  FillRect(kHeaderBarLeft, kHeaderBarTop, kHeaderBarRight, kHeaderBarBottom, kHeaderBarColour);
  DrawText(kHeaderX, kHeaderY, Tr(kHeader), kHeaderColour, kScreenFont);
}

void WriteStationAddress(int16_t side, const CapturedBytes& frame) {
  uint8_t ip[4];
  if (!FrameIpAddress(frame, side, ip)) {
    WriteMacAddress(side, frame);
    return;
  }
  ConsolePrintf("   %3u.%3u.%3u.%3u  ", ip[0], ip[1], ip[2], ip[3]);
  WriteSourceBar(side);
}

void DrawCaptureRow(int16_t k, uint16_t i) {
  const uint8_t* slot = CapturedFrame(i);
  if (slot == nullptr) return;  // no capture block
  uint16_t length = CapturedLength(i);
  const CapturedBytes frame = HeldBytes(slot, length);
  const uint32_t ms = IntervalMilliseconds(CapturedInterval(i));
  if (length > kLongestLength) length = kLongestLength;
  ProtocolName name;
  DecodeProtocolName(frame, name);

  ConsoleGotoXY(kRowColumn, k + kRowOffset);
  ConsolePrintf("%5u |%3u.%03u |%5u |", unsigned{i} + 1, unsigned(ms / 1000), unsigned(ms % 1000),
                unsigned{length});
  ConsoleWrite(name.text, kProtocolNameLength);
  WriteStationColumn(0, frame);
  WriteStationColumn(1, frame);
}

int OpenCaptureList(CaptureListState& list) {
  list.count = CapturedCount();
  list.top = 0;
  if (list.count == 0 || CapturedFrame(0) == nullptr) {
    list.count = 0;
    list.rows = 0;
    ShowMessage("  キャプチャデータがありません", "  測定開始後、キャプチャをして下さい", "");
    return -1;
  }
  list.rows = list.count < kCaptureListRows ? list.count : kCaptureListRows;
  DrawKeyBar(kCaptureListKeys);
  DrawCaptureListFrame(1);
  RedrawCaptureRows(list);
  return 0;
}

bool HandleCaptureListKey(CaptureListState& list, uint8_t key) {
  switch (key) {
    case kKeyF1:
      Beep(1);
      AddressView = AddressView == 1 ? 0 : 1;
      RedrawCaptureRows(list);
      break;
    case kKeyF2:
      Beep(1);
      AddressView = kViewIp;
      RedrawCaptureRows(list);
      break;
    case kKeyF3:
      Beep(1);
      AddressView = kViewNames;
      RedrawCaptureRows(list);
      break;
    case kKeyUp:
      if (list.top > 0) {
        --list.top;
        RedrawCaptureRows(list);
      }
      break;
    case kKeyDown:
      list.top = list.top + 1 < LastTop(list) ? static_cast<uint16_t>(list.top + 1) : LastTop(list);
      RedrawCaptureRows(list);
      break;
    case kKeyPgUp:
      list.top =
          list.top > kCaptureListRows ? static_cast<uint16_t>(list.top - kCaptureListRows) : 0;
      RedrawCaptureRows(list);
      break;
    case kKeyPgDn:
      list.top = list.top + kCaptureListRows < LastTop(list)
                     ? static_cast<uint16_t>(list.top + kCaptureListRows)
                     : LastTop(list);
      RedrawCaptureRows(list);
      break;
    case kKeyEnter:
      if (FrameDumpOption()) ShowFrameDump(list.top);
      break;
    case kKeyF8:
      Beep(1);
      DrawCaptureListFrame(0);
      return false;
    default:
      break;
  }
  return true;
}

void RunCaptureList() {
  CaptureListState list;
  if (OpenCaptureList(list) != 0) return;
  while (HandleCaptureListKey(list, PollKey())) {
  }
}
