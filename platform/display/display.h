// platform/display owns showing the screen and taking keys: SDL window, terminal, headless.
//
// Display backends behind one small table of operations.
#pragma once
#include <string>

struct DisplayOps {
  const char* name;
  int (*open)(std::string& error);  // 0, or -1 with a reason
  void (*close)();
  void (*present)();  // show the framebuffer (foreground)
  void (*pump)();     // events: keys, window close, resize
  // Optional: a beep of its own, used instead of the host's audio. Called when
  // the tone starts; ms is 0 there because the length is not known yet.
  void (*bell)(unsigned hz, unsigned ms);
  // Optional: what the foreground's idle wait watches for the display's
  // events (SetDisplayWatch in platform/dos/host_keys.h). nullptr: nothing,
  // for a display whose events come only from the pump.
  int (*watch)() = nullptr;
};

extern const DisplayOps kNoDisplay;
extern const DisplayOps kSdlDisplay;
extern const DisplayOps kTerminalDisplay;

// Opens the display named in the host options ("sdl", "terminal", "none";
// "" = sdl when a window system is reachable, else terminal). 0 or -1 with a
// reason.
int OpenDisplay(const std::string& name, std::string& error);
// Opens a given backend table (OpenDisplay's last step; tests bring their own).
// From then on the keyboard poll and delays service it, and the speaker
// sounds where it says.
int OpenDisplayBackend(const DisplayOps& ops, std::string& error);
void CloseDisplay();
const DisplayOps* CurrentDisplay();
// Pumps the display's events on every call and presents at most 60 times a
// second, only when the surface changed (a change held back asks the poll
// to come again when it is due); called from the keyboard poll and delays.
// Does nothing on any thread but the one that opened the display.
void ServiceDisplay();
// The window's first scale, a whole factor of 640 x 480; 0 (the default) for
// the largest that fits the screen's usable area.
void SetWindowScale(int scale);
// The window's title in English (with --lang en) rather than Japanese.
void SetWindowEnglish(bool english);
// A run that fails before graphics (no packet driver, graphics that can't
// start) ends with its reason on the text console. A window would vanish with
// it: so the window keeps showing it until a key is pressed in it or it is
// closed (its title says so). Nothing for other displays, or once graphics
// run.
void HoldTextScreenUntilKey();
// True when an X11 or Wayland display is named and SDL's video starts on it.
bool WindowSystemReachable();
// The SDL backend's probe behind WindowSystemReachable.
bool SdlVideoStarts();
