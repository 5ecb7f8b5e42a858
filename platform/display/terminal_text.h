// Characters for the terminal: Shift-JIS (code page 932) to Unicode and UTF-8.
#pragma once
#include <cstdint>

// The code point of a single-byte character (trail 0) or of a double-byte
// character; 0 when the bytes are not a character of the code page.
uint32_t ShiftJisCodePoint(uint8_t lead, uint8_t trail);
bool IsShiftJisLead(uint8_t byte);
// Writes the UTF-8 bytes of a code point; returns how many (1-4).
int Utf8Bytes(uint32_t code, char out[4]);
// True for characters that every terminal shows two cells wide (kana, kanji,
// full-width forms). Others that code page 932 holds as double-byte (Greek,
// Cyrillic, box drawing, many signs) are one or two cells wide depending on
// the terminal's setting for East Asian ambiguous characters.
bool AlwaysWide(uint32_t code);
