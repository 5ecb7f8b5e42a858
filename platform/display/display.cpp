// Display selection and servicing: one backend at a time, pumped on every
// call and presented from the foreground at most 60 times a second, only
// when the surface has changed.
#include "platform/display/display.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/idle_wait.h"
#include "platform/dos/speaker.h"
#include "platform/video/surface.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / 60);

const DisplayOps* g_display = nullptr;
std::thread::id g_foreground;
bool g_presented_once = false;
uint32_t g_presented_generation = 0;
Clock::time_point g_last_present;
bool g_servicing = false;

const DisplayOps* FindDisplay(const std::string& name) {
  if (name == "sdl") return &kSdlDisplay;
  if (name == "terminal") return &kTerminalDisplay;
  if (name == "none") return &kNoDisplay;
  return nullptr;
}

}  // namespace

int OpenDisplay(const std::string& name, std::string& error) {
  if (g_display != nullptr) CloseDisplay();
  const DisplayOps* ops;
  if (name.empty()) {
    ops = WindowSystemReachable() ? &kSdlDisplay : &kTerminalDisplay;
  } else {
    ops = FindDisplay(name);
  }
  if (ops == nullptr) {
    error = "unknown display '" + name + "' (sdl, terminal or none)";
    return -1;
  }
  return OpenDisplayBackend(*ops, error);
}

int OpenDisplayBackend(const DisplayOps& ops, std::string& error) {
  if (g_display != nullptr) CloseDisplay();
  std::string reason;
  if (ops.open(reason) != 0) {
    error = std::string(ops.name) + " display: " + reason;
    return -1;
  }
  g_display = &ops;
  g_foreground = std::this_thread::get_id();
  g_presented_once = false;
  SetForegroundService(ServiceDisplay);
  SetDisplayWatch(ops.watch);
  SetSpeakerOutput(&ops != &kNoDisplay, ops.bell);
  return 0;
}

void CloseDisplay() {
  if (g_display == nullptr) return;
  CloseSpeaker();  // the speaker may be sounding through the display's audio
  SetSpeakerOutput(false, nullptr);
  const DisplayOps* ops = g_display;
  g_display = nullptr;
  SetDisplayWatch(nullptr);
  // An SDL window can only be taken down by its own thread; from any other the
  // process is ending and the operating system takes it down.
  if (ops != &kSdlDisplay || std::this_thread::get_id() == g_foreground) ops->close();
}

const DisplayOps* CurrentDisplay() { return g_display; }

void ServiceDisplay() {
  if (g_display == nullptr || g_servicing) return;
  // Windows belong to the thread that opened them.
  if (std::this_thread::get_id() != g_foreground) return;
  g_servicing = true;
  g_display->pump();
  // The pump may have closed the display (a break hook that ends the run).
  if (g_display != nullptr) {
    uint32_t generation = SurfaceGeneration();
    if (!g_presented_once || generation != g_presented_generation) {
      Clock::time_point now = Clock::now();
      if (!g_presented_once || now - g_last_present >= kFrameInterval) {
        g_display->present();
        g_presented_once = true;
        g_presented_generation = generation;
        g_last_present = now;
      } else {
        PollAgainBy(g_last_present + kFrameInterval);
      }
    }
  }
  g_servicing = false;
}

bool WindowSystemReachable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool named = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
  return named && SdlVideoStarts();
}
