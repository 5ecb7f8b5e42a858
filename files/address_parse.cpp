// Parsers of the MAC and IP address tokens of the configuration files.
#include "files/address_parse.h"

#include <cstring>

namespace {
// Turns address text into bytes with one scanner for both forms. ParseMacAddress and
// ParseIpAddress call ParseGroups with their group count and base, then arrange the bytes for
// their callers and make sure a failure leaves only zeros.
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Parses `groups` groups of digits of the given base into `bytes`. Returns 0
// or -1, following the rules shared by both address forms.
int ParseGroups(const char* p, int groups, bool hex, uint8_t* bytes) {
  // In the hexadecimal form the letters a to f are digits too, so one of them in leading text
  // already starts the first group.
  auto is_digit = hex ? IsHexDigit : IsDecimalDigit;
  while (*p != '\0' && !is_digit(*p)) ++p;
  if (*p == '\0') return -1;
  for (int g = 0; g < groups; ++g) {
    p = SkipBlanks(p);
    char digits[4];
    int n = 0;
    while (is_digit(*p)) {
      // A fourth digit is refused before it is stored, which keeps the last place in `digits` for
      // the terminator that HexGroupValue stops at.
      if (n == 3) return -1;
      digits[n++] = *p++;
    }
    digits[n] = '\0';
    unsigned value = 0;
    if (hex) {
      value = HexGroupValue(digits);
      if (value > 0xFF) return -1;
    } else {
      for (int i = 0; i < n; ++i) value = value * 10 + static_cast<unsigned>(digits[i] - '0');
      if (value > 255) return -1;
    }
    bytes[g] = static_cast<uint8_t>(value);
    p = SkipBlanks(p);
    if (g < groups - 1) {
      if (!IsAddressSeparator(*p)) return -1;
      ++p;
    }
  }
  return 0;
}
}  // namespace

bool IsAddressSeparator(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Refusing the zero byte keeps ParseGroups from stepping past the end of a token with too few
  // groups.
  return u != 0 && u < 0x80 && !IsLetter(c) && !IsDecimalDigit(c) && c != ' ' && c != '\t';
}

unsigned HexGroupValue(const char* digits) {
  unsigned value = 0;
  for (int i = 0; i < 3 && IsHexDigit(digits[i]); ++i) {
    char c = digits[i];
    // Relies on the ASCII order, where 'a' lies above 'F'. "1fF" gives 1*256 + 15*16 + 15 = 511.
    unsigned d = IsDecimalDigit(c) ? static_cast<unsigned>(c - '0')
                 : (c >= 'a')      ? static_cast<unsigned>(c - 'a' + 10)
                                   : static_cast<unsigned>(c - 'A' + 10);
    value = value * 16 + d;
  }
  return value;
}

int ParseMacAddress(const char* token, uint32_t& first, uint32_t& second) {
  first = 0;
  second = 0;
  uint8_t bytes[6] = {};
  if (ParseGroups(token, 6, true, bytes) != 0) return -1;
  // Copying bytes rather than shifting keeps the address order in memory on any host.
  uint8_t slot[4] = {bytes[0], bytes[1], bytes[2], 0};
  std::memcpy(&first, slot, 4);
  uint8_t slot2[4] = {bytes[3], bytes[4], bytes[5], 0};
  std::memcpy(&second, slot2, 4);
  return 0;
}

int ParseIpAddress(const char* token, uint8_t ip[4]) {
  uint8_t bytes[4] = {};
  int result = ParseGroups(token, 4, false, bytes);
  if (result != 0) std::memset(bytes, 0, 4);
  std::memcpy(ip, bytes, 4);
  return result;
}
