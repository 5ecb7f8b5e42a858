// Graphics start-up, palette and the title screen.
#pragma once

// Enters graphics, clears the screen and allocates the message-box save area.
// 0, or -1 after printing a message.
int StartGraphics();
// Leaves graphics and frees the save area.
void CloseGraphics();
// Programs the nine colour registers of the system's palette.
void SetPalette();
// Background, title strip and title text.
void DrawTitleScreen();

// The 16,000-byte message-box save area; nullptr outside graphics.
void* MessageSaveArea();
constexpr unsigned kMessageSaveAreaSize = 16000;

// Version text, the maker's notice and the title line.
extern const char kVersionText[];
extern const char kMakerNotice[];
// Builds the title line into `text` (room for `size` bytes). Returns its length.
int BuildTitleText(char* text, int size);
