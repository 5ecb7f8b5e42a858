// Shared by the node list and filter settings tests: a graphics screen, a
// scratch folder for the name files, stations put into the table, and the
// console read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "analysis/analysis_result.h"
#include "files/vendor_table.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/speaker_log.h"
#include "platform/host/key_script.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"
#include "tests/files/scratch_dir.h"

// Puts a station at the end of the table. `ip` "a.b.c.d" or nullptr.
inline NodeEntry& AddStation(const char* mac, const char* ip, uint16_t ip_count, uint32_t frames,
                             const char* name = "") {
  unsigned m[6];
  std::sscanf(mac, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
  uint8_t bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = uint8_t(m[i]);
  const uint16_t n = GetNodeCount();
  NodeEntry& e = GetNodeTable()[n];
  std::memset(&e, 0, sizeof e);
  e.address_first = MacSlot(bytes);
  e.address_second = MacSlot(bytes + 3);
  if (ip != nullptr) {
    unsigned a, b, c, d;
    std::sscanf(ip, "%u.%u.%u.%u", &a, &b, &c, &d);
    const uint8_t v[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    std::memcpy(e.ip_address, v, 4);
  }
  e.ip_count = ip_count;
  e.frames_sent = frames;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  SetNodeCount(uint16_t(n + 1));
  return e;
}

// `count` stations 02:00:00:00:hh:ll, station i sending i + 1 frames.
inline void AddNumberedStations(int count) {
  for (int i = 0; i < count; ++i) {
    char mac[24];
    std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", i >> 8, i & 0xFF);
    AddStation(mac, nullptr, 0, uint32_t(i + 1));
  }
}

// The console bytes of `count` cells from (column, row): "_" for a cell
// without console text, a double-byte character as its two bytes.
inline std::string Cells(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    if (cell.kind == kCellSingle) {
      text += char(cell.lead);
    } else if (cell.kind == kCellDoubleLead) {
      text += char(cell.lead);
      text += char(cell.trail);
    } else if (cell.kind != kCellDoubleTrail) {
      text += '_';
    }
  }
  return text;
}

// Graphics text noted in the cells: the bytes, "_" for other cells.
inline std::string GraphicsCells(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const ConsoleCell& cell = ConsoleCellAt(c, row);
    if (cell.kind != kCellGraphicsText) {
      text += '_';
    } else if (cell.half == 0) {
      text += char(cell.lead);
      if (cell.trail != 0) text += char(cell.trail);
    }
  }
  return text;
}

inline int CountColour(int left, int top, int right, int bottom, int colour) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += PixelAt(x, y) == colour;
  return n;
}

// Beeps of 880 Hz recorded since the last ClearSpeakerLog.
inline int Beeps() {
  int n = 0;
  for (const ToneRecord& tone : SpeakerLog()) n += tone.hz == 880;
  return n;
}

// The text dump of a key script as bytes; the file holds UTF-8.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class NodeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboard();
    ResetSurface();
    ResetConsole();
    ASSERT_EQ(StartGraphics(), 0);
    SetPalette();
    FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
    SetNodeCount(0);
    GetAnalysisResult().total_frames = 0;
    AddressView = 1;
    FreeVendorTable();
    ClearSpeakerLog();
  }
  void TearDown() override {
    CloseGraphics();
    SetNodeCount(0);
    FreeVendorTable();
    AddressView = 1;
  }
  // Loads VENDOR.INI from `text`.
  static void LoadVendors(const char* text) {
    WriteBytes("VENDOR.INI", text);
    ASSERT_EQ(LoadVendorTable(), 0);
  }
  // Runs a key script that ends in an endless wait, so no later poll meets
  // its end.
  static void LoadKeys(const std::string& keys) {
    std::string error;
    ASSERT_EQ(LoadKeyScript(keys + " wait:999999", error), 0) << error;
  }
  ScratchDir dir;
};
