// platform/video owns the screen: framebuffer, palette, drawing, console text, fonts, Shift-JIS.
//
// The 640 x 480 16-colour graphics surface: start-up, drawing, images and
// screenshots, over the framebuffer and palette of framebuffer.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/video/framebuffer.h"

enum GraphFont { kScreenFont = 0, kSmallFont = 1 };

// Graphics start-up in three steps, each returning 0 or a negative error code
// that GraphErrorText turns into a readable text.
enum GraphError {
  kGraphOk = 0,
  kGraphNotStarted = -1,
  kGraphNoHardware = -2,
  kGraphDriverMissing = -3,
  kGraphDriverInvalid = -4,
  kGraphNoMemory = -5,
  kGraphFontMissing = -6,
  kGraphFontInvalid = -7,
  kGraphBadMode = -8,
};
int RegisterGraphicsDriver();
int RegisterSmallFont();
int InitGraphics();
const char* GraphErrorText(int code);
void CloseGraphicsMode();  // back to the text console
// InitGraphics clears the screen, homes the console cursor and empties the
// console grid, as setting a video mode does.

// Drawing, in palette indices 0-15. Rectangles and lines include both ends
// and are clipped to the screen.
void ClearScreen();
void FillRect(int left, int top, int right, int bottom, int colour);
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void DrawRect(int left, int top, int right, int bottom, int colour);
// Text with its top-left corner at (x, y), transparent background. The screen
// font takes Shift-JIS; the small font digits, space and a few signs.
void DrawText(int x, int y, const char* text, int colour, GraphFont font = kScreenFont);
// Width in pixels of a text in a font.
int TextWidth(const char* text, GraphFont font = kScreenFont);

// Save a rectangle into a caller's block and put it back. The block holds a
// small header, the pixels at 4 bits each and the console cells that lie
// wholly inside the rectangle, so console text under a message box comes back
// with it; a 337 x 89 rectangle takes less than 16,000 bytes. Pixels off the
// screen are saved as 0 and not put back.
uint32_t ImageSize(int left, int top, int right, int bottom);
void GetImage(int left, int top, int right, int bottom, void* block);
void PutImage(int x, int y, const void* block);

// Host side.
int WriteScreenshot(const char* path);  // PNG, 24-bit RGB; 0 or -1
// Tests: everything back to power-on (screen 0, default palette, graphics
// off, no injected errors). The generation keeps counting.
void ResetSurface();
// Tests: make start-up step 1 (driver), 2 (small font) or 3 (InitGraphics)
// fail with a GraphError code; 0 removes the failure.
void SetGraphicsStartError(int step, int code);
