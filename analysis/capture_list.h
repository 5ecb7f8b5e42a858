// The capture list: the captured frames, oldest first, twenty rows at a time,
// with interval, length, protocol name and the two station addresses.
#pragma once
#include <cstdint>

#include "analysis/decode_frame.h"

// Runs the list until F8; shows a message and returns at once while there is
// no captured frame.
void RunCaptureList();

// 1 draws the panel, the header bar and the header; any other value erases
// the panel.
void DrawCaptureListFrame(int16_t what);
// Writes screen row k (1 to 20, text row k + 3) with frame i.
void DrawCaptureRow(int16_t k, uint16_t i);
// Writes the source (side 0, 21 characters ending in a bar) or destination
// (side 1, 20 characters) column at the cursor: the IP header's address of an
// IP frame, else the MAC address.
void WriteStationAddress(int16_t side, const CapturedBytes& frame);

// One visit's state: the frame count taken on entry, the rows shown and the
// frame in the top row.
struct CaptureListState {
  uint16_t count;
  uint16_t rows;
  uint16_t top;
};
constexpr uint16_t kCaptureListRows = 20;

// The pieces of RunCaptureList. OpenCaptureList takes the count and draws
// the list with its first rows: 0, or -1 after the message that there is no
// capture. HandleCaptureListKey acts on one byte read; false once F8 has
// closed the list.
int OpenCaptureList(CaptureListState& list);
bool HandleCaptureListKey(CaptureListState& list, uint8_t key);

// An interval of time-base ticks (1024 a second) in milliseconds, at most
// 99,999.
uint32_t IntervalMilliseconds(uint32_t ticks);
