// Decimal figures for the value cells.
#include "screen/decimal_text.h"

char* PutDecimal(char* out, uint64_t value, int width, char fill) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) *out++ = fill;
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* PutText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

char* PutClockTime(char* out, unsigned hour, unsigned minute, unsigned second) {
  out = PutDecimal(out, hour, 2, '0');
  *out++ = ':';
  out = PutDecimal(out, minute, 2, '0');
  *out++ = ':';
  return PutDecimal(out, second, 2, '0');
}

char* PutElapsedTime(char* out, uint32_t seconds) {
  out = PutDecimal(out, seconds / 3600, 2);
  *out++ = ':';
  out = PutDecimal(out, seconds % 3600 / 60, 2);
  *out++ = ':';
  out = PutDecimal(out, seconds % 60, 2, '0');
  *out++ = ' ';
  return out;
}

char* PutTenths(char* out, uint32_t tenths) {
  out = PutDecimal(out, tenths / 10, 7);
  *out++ = '.';
  out = PutDecimal(out, tenths % 10, 1);
  *out++ = ' ';
  return out;
}
