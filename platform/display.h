// Display backends behind one small table of operations.
#pragma once
#include <string>

struct DisplayOps {
  const char* name;
  int (*open)(std::string& error);  // 0, or -1 with a reason
  void (*close)();
  void (*present)();                       // show the framebuffer (foreground)
  void (*pump)();                          // events: keys, window close, resize
  void (*bell)(unsigned hz, unsigned ms);  // optional: a beep of its own
};

extern const DisplayOps kNoDisplay;
extern const DisplayOps kSdlDisplay;
extern const DisplayOps kTerminalDisplay;

// Opens the display named in the host options. 0 or -1 with a reason.
int OpenDisplay(const std::string& name, std::string& error);
void CloseDisplay();
const DisplayOps* CurrentDisplay();
// Presents at most 60 times a second; called from the keyboard poll and delays.
void ServiceDisplay();
// True when an X11 or Wayland display is reachable.
bool WindowSystemReachable();
