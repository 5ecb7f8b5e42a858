// Shift-JIS to Unicode for the terminal display. Single bytes map directly;
// double-byte characters go through iconv once, into a table built on first
// use.
#include "platform/display/terminal_text.h"

#include <iconv.h>

#include <cstring>

namespace {

// 31 + 29 = 60 lead bytes; LeadSlot packs the two ranges into rows without a gap.
constexpr int kLeads = 0x9F - 0x81 + 1 + 0xFC - 0xE0 + 1;  // 81-9F, E0-FC
constexpr int kTrails = 0xFC - 0x40 + 1;                   // 40-FC
// Indexed by LeadSlot and trail - 0x40; 0 marks a pair without a character.
uint32_t double_table[kLeads][kTrails];
bool table_built = false;

// Row of a lead byte, or -1 for any other byte: 0x9F gives 30 and 0xE0 follows with 31.
int LeadSlot(uint8_t lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + (0x9F - 0x81 + 1);
  return -1;
}

void BuildTable() {
  // Set before the conversion is opened, so a failure is not tried again on every character; the
  // table then stays all 0 and every double-byte lookup gives 0.
  table_built = true;
  std::memset(double_table, 0, sizeof double_table);
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    int slot = LeadSlot(static_cast<uint8_t>(lead));
    if (slot < 0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is not a trail byte in Shift-JIS; its column stays 0.
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8] = {};
      char* in_p = in;
      char* out_p = reinterpret_cast<char*>(out);
      size_t in_left = 2;
      size_t out_left = sizeof out;
      // Puts the converter back in its initial state, so a pair that failed does not affect the
      // next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1)) continue;
      // Only a pair that gives exactly one code point, four bytes in UTF-32, is kept.
      if (sizeof out - out_left != 4) continue;
      // Assembled byte by byte from little-endian output, so the result does not depend on the
      // host's byte order.
      double_table[slot][trail - 0x40] =
          out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    }
  }
  iconv_close(cd);
}

}  // namespace

bool IsShiftJisLead(uint8_t byte) { return LeadSlot(byte) >= 0; }

// Trail 0 selects the single-byte reading, where 0xB1 gives 0xFF71, while 0x80, 0xA0 and a lead
// byte on its own give 0. The first pair with a lead and trail in range builds the table.
uint32_t ShiftJisCodePoint(uint8_t lead, uint8_t trail) {
  if (trail == 0) {
    if (lead < 0x80) return lead;
    if (lead >= 0xA1 && lead <= 0xDF) return 0xFF61 + (lead - 0xA1);  // half-width katakana
    return 0;
  }
  int slot = LeadSlot(lead);
  if (slot < 0 || trail < 0x40 || trail > 0xFC) return 0;
  if (!table_built) BuildTable();
  return double_table[slot][trail - 0x40];
}

// Adds no terminating zero, and does not check for surrogates or values above 0x10FFFF. For
// example 0x3042 takes three bytes, E3 81 82.
int Utf8Bytes(uint32_t code, char out[4]) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// The range ending at 0xFF60 stops just before the half-width katakana that ShiftJisCodePoint
// returns from 0xFF61 on, so those stay one cell wide.
bool AlwaysWide(uint32_t code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
         (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
         (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF01 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6);
}
