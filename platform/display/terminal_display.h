// The terminal display's settings for tests (the backend itself is
// kTerminalDisplay in display.h).
#pragma once

// The terminal device the display opens; nullptr or "" for /dev/tty (the
// controlling terminal). Tests pass a pseudo-terminal.
void SetTerminalDevice(const char* path);
