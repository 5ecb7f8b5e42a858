// Figures in the value cells, written without the printf family: the same
// characters as printf's "%Nlu" and "%0Nlu", a good deal faster, for screens
// that write a dozen figures every second.
#pragma once
#include <cstdint>

// Writes `value` in decimal at `out`, at least `width` characters with `fill`
// (' ' or '0') in front; returns the end. Room for max(width, 20) is needed.
char* PutDecimal(char* out, uint64_t value, int width, char fill = ' ');
// Writes the characters of a text without its NUL; returns the end.
char* PutText(char* out, const char* text);

// The shapes the measuring screens share:
// a time of day as "%02u:%02u:%02u",
char* PutClockTime(char* out, unsigned hour, unsigned minute, unsigned second);
// elapsed seconds as hours, minutes and seconds, "%2lu:%2lu:%02lu " (with the
// space after),
char* PutElapsedTime(char* out, uint32_t seconds);
// tenths of a unit with one decimal, "%7lu.%1lu " (with the space after).
char* PutTenths(char* out, uint32_t tenths);
