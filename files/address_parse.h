// Parsers of the MAC and IP address tokens of the configuration files.
#pragma once
#include <cstdint>

// Value of up to 3 hexadecimal digits (either case), ending at the first
// character that is not one; no digits gives 0.
unsigned HexGroupValue(const char* digits);

// Six groups of up to 3 hexadecimal digits, each at most 0xFF, separated by
// one separator character (any ASCII character other than a letter, a digit,
// a space or a tab). Non-digits before the first group are skipped, blanks
// around a group are skipped, a group without digits is 0 and the rest of the
// token after the sixth group is ignored. On success the address is in the
// two-slot form (bytes 0-2 and a zero byte, bytes 3-5 and a zero byte) and 0
// is returned; on failure both slots are 0 and -1 is returned.
int ParseMacAddress(const char* token, uint32_t& first, uint32_t& second);

// Four groups of up to 3 decimal digits, each at most 255, with the same rules.
// 0 and the bytes in written order, or -1 with the bytes 0.
int ParseIpAddress(const char* token, uint8_t ip[4]);

// True for a character that may separate two groups of an address.
bool IsAddressSeparator(char c);
