// The SDL2 window: the framebuffer through the palette into the window's
// surface (while graphics are off, the text mode screen), scaled by the
// largest whole factor that fits the window and centred in it, black around;
// a present sends the window system only the rows that changed;
// and the keyboard turned into the bytes a PC keyboard gives the system. The
// window first opens at the largest factor that fits the screen's usable area,
// or at the one the host options ask for, and can be resized.
//
// Settings for tests: TORMA_KEY_LOG=path appends every key the window hands
// on, one line each ("00 3b", "0d", "break"); TORMA_WINDOW_SHOT=path writes
// what the window shows after every present, as PNG.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/idle_wait.h"
#include "platform/video/surface.h"
#include "platform/video/text_screen.h"

namespace {

// The window's titles, in the screens' language; the Japanese one also in
// ASCII, so that a search for the program's name finds the window.
const char* window_title = "ＴＯＲＭＡ for DOS/V (TORMA)";
const char* window_ended_title = "ＴＯＲＭＡ for DOS/V (TORMA): ended; a key closes the window";
constexpr int kMaxScale = 8;
// The text mode's foreground: the VGA's default for attribute 07h (on black).
constexpr uint32_t kTextForeground = 0xFFAAAAAAu;

SDL_Window* g_window = nullptr;
// The picture at 640 x 480 in the window surface's pixel format, and what it
// was last made of: a present converts, scales and sends only the rows that
// changed since.
SDL_Surface* g_picture = nullptr;
uint8_t g_shown[kScreenWidth * kScreenHeight];
uint32_t g_shown_colours[16];
SDL_Surface* g_shown_surface = nullptr;  // the window surface last drawn on
int g_shown_width = 0;
int g_shown_height = 0;
bool g_shown_valid = false;
int g_requested_scale = 0;  // 0: the largest that fits the screen
FILE* g_key_log = nullptr;
const char* g_shot_path = nullptr;
std::vector<uint8_t> g_shot_pixels;
// The window system has gone: nothing more is asked of SDL's video but to be
// taken down, and the run ends as when the window is closed.
bool g_window_system_lost = false;

// The window system went away under the window. Told once, with what it was;
// the run then ends at the next keyboard poll as after Ctrl-Break, so a save
// under way finishes first.
void EndForLostWindowSystem(const char* what) {
  if (g_window_system_lost) return;
  g_window_system_lost = true;
  ReportHostMessage("%s; ending the run as a closed window does", what);
  RaiseBreak();
}

#if TORMA_HAVE_X11
// Xlib's default for a lost connection prints its own lines and ends the
// program with exit code 1 from inside whatever call met the loss. Here the
// loss is told and the call returns: Xlib marks the connection dead and
// answers every later call on it at once.
int OnXConnectionLost(Display* display) {
  char what[200];
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::snprintf(what, sizeof what, "the connection to the X server %s was lost",
                name != nullptr && name[0] != '\0' ? name : "of the window");
  EndForLostWindowSystem(what);
  return 0;
}

// Returning from here instead of exiting leaves the program running.
void KeepRunningAfterXLoss(Display*, void*) {}

// Set once the window is open: the handler for every connection, and the
// window's connection's way out. SDL has set its own handlers by then.
void WatchForXLoss() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(OnXConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, KeepRunningAfterXLoss, nullptr);
}
#else
void WatchForXLoss() {}
#endif

// The largest whole factor at which the picture fits width x height (at
// least 1).
int FittingScale(int width, int height) {
  int scale = std::min(width / kScreenWidth, height / kScreenHeight);
  return std::clamp(scale, 1, kMaxScale);
}

void LogKey(const char* text) {
  if (g_key_log == nullptr) return;
  std::fprintf(g_key_log, "%s\n", text);
  std::fflush(g_key_log);
}

void SendByte(uint8_t byte) {
  PushKeyByte(byte);
  char line[8];
  std::snprintf(line, sizeof line, "%02x", byte);
  LogKey(line);
}

void SendFunctionKey(uint8_t scan) {
  PushFunctionKey(scan);
  char line[8];
  std::snprintf(line, sizeof line, "00 %02x", scan);
  LogKey(line);
}

void SendBreak() {
  RaiseBreak();
  LogKey("break");
}

// Scan codes of the keys that arrive as 0 and a second byte.
int ExtendedScan(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return 0x3B;
    case SDLK_F2:
      return 0x3C;
    case SDLK_F3:
      return 0x3D;
    case SDLK_F4:
      return 0x3E;
    case SDLK_F5:
      return 0x3F;
    case SDLK_F6:
      return 0x40;
    case SDLK_F7:
      return 0x41;
    case SDLK_F8:
      return 0x42;
    case SDLK_UP:
      return 0x48;
    case SDLK_DOWN:
      return 0x50;
    case SDLK_PAGEUP:
      return 0x49;
    case SDLK_PAGEDOWN:
      return 0x51;
    case SDLK_LEFT:
      return 0x4B;
    case SDLK_RIGHT:
      return 0x4D;
    default:
      return -1;
  }
}

// Keys that give one control byte; printable characters come as text input.
int ControlByte(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x0D;
    case SDLK_ESCAPE:
      return 0x1B;
    case SDLK_BACKSPACE:
      return 0x08;
    default:
      return -1;
  }
}

void TakeKey(const SDL_KeyboardEvent& event) {
  SDL_Keycode key = event.keysym.sym;
  bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  if (ctrl && (key == SDLK_c || event.keysym.scancode == SDL_SCANCODE_PAUSE)) {
    if (!event.repeat) SendBreak();
    return;
  }
  int scan = ExtendedScan(key);
  if (scan >= 0) {
    SendFunctionKey(static_cast<uint8_t>(scan));
    return;
  }
  int byte = ControlByte(key);
  if (byte >= 0) SendByte(static_cast<uint8_t>(byte));
}

void TakeText(const char* text) {
  if (SDL_GetModState() & KMOD_CTRL) return;  // Ctrl+letter is a command, not text
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) SendByte(c);
  }
}

int WriteWindowShot(const char* path) {
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (surface == nullptr) return -1;
  int width = surface->w, height = surface->h;
  g_shot_pixels.resize(static_cast<size_t>(width) * height * 3);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return -1;
  int converted =
      SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_RGB24, g_shot_pixels.data(), width * 3);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (converted != 0) return -1;
  // Written beside and renamed, so a reader never sees half a picture. The
  // name beside is new (created exclusively), so no file of the user's is
  // written through or replaced but the picture's own.
  std::string temporary;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    temporary = std::string(path) + ".";
    for (int i = 0; i < 6; ++i) temporary += kLetters[random() % (sizeof kLetters - 1)];
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(temporary.c_str());
    return -1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(temporary.c_str());
    return -1;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, g_shot_pixels.data() + static_cast<size_t>(y) * width * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0 || std::rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

void CloseSdl() {
  if (g_picture) SDL_FreeSurface(g_picture);
  if (g_window && !g_window_system_lost) SDL_DestroyWindow(g_window);
  g_picture = nullptr;
  g_window = nullptr;
  g_shown_surface = nullptr;
  g_shown_valid = false;
  if (g_key_log) std::fclose(g_key_log);
  g_key_log = nullptr;
  // After a lost window system SDL's video is left as it is: taking it down
  // would speak to the dead server on another connection, whose loss Xlib
  // ends the program for. The process is ending; the kernel closes the rest.
  if (g_window_system_lost) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // and SDL's own helpers
}

// Shows the picture: the rows that changed since the last present, or all of
// it (`whole`: the window was exposed or resized).
void ShowPicture(bool whole) {
  if (g_window == nullptr || g_window_system_lost) return;
  SDL_Surface* surface = SDL_GetWindowSurface(g_window);
  if (surface == nullptr) return;
  uint32_t picture_format = surface->format->BytesPerPixel == 4
                                ? surface->format->format
                                : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888);
  if (g_picture == nullptr || g_picture->format->format != picture_format) {
    if (g_picture != nullptr) SDL_FreeSurface(g_picture);
    g_picture = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, picture_format);
    if (g_picture == nullptr) return;
    whole = true;
  }
  uint32_t colours[16];
  const uint8_t* source;
  if (GraphicsActive()) {
    for (int i = 0; i < 16; ++i) {
      uint8_t rgb[3];
      IndexColour(i, rgb);
      colours[i] = SDL_MapRGB(g_picture->format, rgb[0], rgb[1], rgb[2]);
    }
    source = Framebuffer();
  } else {
    uint32_t foreground = SDL_MapRGB(g_picture->format, (kTextForeground >> 16) & 0xFF,
                                     (kTextForeground >> 8) & 0xFF, kTextForeground & 0xFF);
    for (uint32_t& colour : colours) colour = foreground;
    colours[0] = SDL_MapRGB(g_picture->format, 0, 0, 0);
    source = TextScreenPixels();
  }
  if (!g_shown_valid || surface != g_shown_surface || surface->w != g_shown_width ||
      surface->h != g_shown_height || std::memcmp(colours, g_shown_colours, sizeof colours) != 0)
    whole = true;
  int scale = FittingScale(surface->w, surface->h);
  int left = (surface->w - kScreenWidth * scale) / 2;
  int top = (surface->h - kScreenHeight * scale) / 2;
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));

  static SDL_Rect bands[kScreenHeight];
  int count = 0;
  if (SDL_MUSTLOCK(g_picture)) SDL_LockSurface(g_picture);
  for (int y = 0; y < kScreenHeight;) {
    auto changed = [&](int row) {
      return whole || std::memcmp(source + row * kScreenWidth, g_shown + row * kScreenWidth,
                                  kScreenWidth) != 0;
    };
    if (!changed(y)) {
      ++y;
      continue;
    }
    int first = y;
    for (; y < kScreenHeight && changed(y); ++y) {
      const uint8_t* indices = source + y * kScreenWidth;
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(g_picture->pixels) +
                                              y * g_picture->pitch);
      for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[indices[x] & 15];
      std::memcpy(g_shown + y * kScreenWidth, indices, kScreenWidth);
    }
    bands[count++] = SDL_Rect{0, first, kScreenWidth, y - first};
  }
  if (SDL_MUSTLOCK(g_picture)) SDL_UnlockSurface(g_picture);
  for (int i = 0; i < count; ++i) {
    SDL_Rect from = bands[i];
    SDL_Rect to = {left, top + from.y * scale, kScreenWidth * scale, from.h * scale};
    SDL_BlitScaled(g_picture, &from, surface, &to);
    bands[i] = SDL_Rect{left, top + from.y * scale, kScreenWidth * scale, from.h * scale};
  }
  std::memcpy(g_shown_colours, colours, sizeof colours);
  g_shown_surface = surface;
  g_shown_width = surface->w;
  g_shown_height = surface->h;
  g_shown_valid = true;
  if (g_shot_path != nullptr) WriteWindowShot(g_shot_path);
  if (whole) {
    SDL_UpdateWindowSurface(g_window);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(g_window, bands, count);
  }
}

void PresentSdl() { ShowPicture(false); }

void PumpSdl() {
  if (g_window_system_lost) return;
  bool closing = false;
  bool exposed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        closing = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
          exposed = true;
        }
        break;
      case SDL_KEYDOWN:
        TakeKey(event.key);
        break;
      case SDL_TEXTINPUT:
        TakeText(event.text.text);
        break;
      default:
        break;
    }
  }
  if (closing) SendBreak();  // closing the window is Ctrl-Break
  if (exposed && !closing) ShowPicture(true);
}

// The idle wait's part: the X server's connection, once SDL has taken every
// event already read from it (none waits in Xlib's queue, unseen by poll()).
// On a window system without one, the poll comes again in 10 ms.
int WatchSdl() {
  if (g_window_system_lost) return -1;  // the break is pending: nothing to wait for
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return kDisplayEventsWaiting;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (g_window != nullptr && SDL_GetWindowWMInfo(g_window, &info) &&
      info.subsystem == SDL_SYSWM_X11)
    return ConnectionNumber(info.info.x11.display);
  PollAgainBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  return -1;
}

// Where no window system answers, SDL falls back to drivers that show nothing
// (offscreen, dummy) or take over the console (KMSDRM): the run would go on
// unseen and deaf. The window is only for the window systems that the
// environment names (SDL_VIDEODRIVER, when set, still decides).
void AskForWindowSystems() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string drivers;
  if (x11 != nullptr && x11[0] != '\0') drivers = "x11";
  if (wayland != nullptr && wayland[0] != '\0') drivers += drivers.empty() ? "wayland" : ",wayland";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "x11" : drivers.c_str());
}

int OpenSdl(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT belongs to the host
  AskForWindowSystems();
  // The window's surface straight to the window system (shared memory on
  // X11), so that a present sends only the rows it changed; not through a
  // texture, which redraws the whole window each time.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return -1;
  }
  // The first size: the largest whole factor that fits the usable area of
  // the screen (without panels and docks), centred there.
  SDL_Rect usable = {0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0)
    usable = {0, 0, kScreenWidth, kScreenHeight};
  int scale = g_requested_scale > 0 ? g_requested_scale : FittingScale(usable.w, usable.h);
  int width = kScreenWidth * scale, height = kScreenHeight * scale;
  g_window = SDL_CreateWindow(window_title, usable.x + std::max(0, (usable.w - width) / 2),
                              usable.y + std::max(0, (usable.h - height) / 2), width, height,
                              SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (g_window != nullptr) {
    SDL_SetWindowMinimumSize(g_window, kScreenWidth, kScreenHeight);
    // Where the window manager has already told its frame, the frame has to
    // fit as well (a smaller factor then), and is centred with the window.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (g_requested_scale == 0 &&
        SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) == 0 &&
        top + left + bottom + right > 0) {
      int room_width = usable.w - left - right, room_height = usable.h - top - bottom;
      scale = std::min(scale, FittingScale(room_width, room_height));
      width = kScreenWidth * scale;
      height = kScreenHeight * scale;
      SDL_SetWindowSize(g_window, width, height);
      SDL_SetWindowPosition(g_window, usable.x + left + std::max(0, (room_width - width) / 2),
                            usable.y + top + std::max(0, (room_height - height) / 2));
    }
  }
  if (g_window == nullptr || SDL_GetWindowSurface(g_window) == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    CloseSdl();
    return -1;
  }
  g_shown_valid = false;
  g_window_system_lost = false;
  WatchForXLoss();
  SDL_RaiseWindow(g_window);
  SDL_SetWindowInputFocus(g_window);
  SDL_StartTextInput();
  const char* log_path = std::getenv("TORMA_KEY_LOG");
  if (log_path != nullptr && log_path[0] != '\0') g_key_log = std::fopen(log_path, "a");
  const char* shot = std::getenv("TORMA_WINDOW_SHOT");
  g_shot_path = (shot != nullptr && shot[0] != '\0') ? shot : nullptr;
  return 0;
}

}  // namespace

const DisplayOps kSdlDisplay = {"sdl", OpenSdl, CloseSdl, PresentSdl, PumpSdl, nullptr, WatchSdl};

void HoldTextScreenUntilKey() {
  if (g_window == nullptr || g_window_system_lost || GraphicsActive()) return;
  SDL_SetWindowTitle(g_window, window_ended_title);
  ShowPicture(true);
  while (!BreakPending()) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, 100)) continue;
    if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      return;
    if (event.type == SDL_WINDOWEVENT) ShowPicture(true);
  }
}

void SetWindowScale(int scale) { g_requested_scale = std::clamp(scale, 0, kMaxScale); }

void SetWindowEnglish(bool english) {
  window_title = english ? "TORMA for DOS/V" : "ＴＯＲＭＡ for DOS/V (TORMA)";
  window_ended_title = english ? "TORMA for DOS/V: ended; a key closes the window"
                               : "ＴＯＲＭＡ for DOS/V (TORMA): ended; a key closes the window";
}

bool SdlVideoStarts() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  AskForWindowSystems();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}
