// One frame of output for the terminal display, gathered in a buffer and
// written at once: characters, cursor placement and colours, with the cursor
// and the colours tracked so that only what differs is sent.
#pragma once
#include <cstddef>
#include <cstdint>

// 24-bit colours (SGR 38;2 / 48;2) or the 256-colour palette (38;5 / 48;5).
void SetOutputTrueColour(bool on);
// The terminal's width, for following the cursor.
void SetOutputColumns(int columns);
// After a clear or foreign output: cursor and colours are not known.
void ForgetOutputState();
void ForgetOutputCursor();

void OutputText(const char* text, size_t length);
void OutputText(const char* text);
// Only ASCII goes out (a locale whose character set is not UTF-8): any other
// character as a '?' in each of its cells.
void SetOutputAsciiOnly(bool on);
// One character, as UTF-8; `cells` is how far it moves the cursor.
void OutputCharacter(uint32_t code, int cells);
// Places the cursor at a row and column counted from 1.
void OutputMoveTo(int row, int column);
// The colours for what follows; a space needs no glyph colour.
void OutputColours(uint32_t fg, uint32_t bg, bool need_fg);
// Writes what was gathered in one write; DiscardOutput drops it.
void FlushOutput();
void DiscardOutput();

// The nearest colour of the 256-colour palette's cube and grey ramp.
unsigned NearestXterm256(uint32_t rgb);
