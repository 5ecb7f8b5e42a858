// Terminal modes and their restoring. The restoring used from signal
// handlers, atexit and std::terminate is async-signal-safe: a write of a
// constant text and tcsetattr.
#include "platform/display/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"

namespace {

// Alternate screen, cursor hidden, no autowrap (so that writing the last cell
// never scrolls), colours reset, screen cleared; and the reverse.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

int tty = -1;
termios saved_modes;
volatile sig_atomic_t in_key_mode = 0;  // termios changed
volatile sig_atomic_t in_screen = 0;    // on our alternate screen
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

bool handlers_installed = false;
struct sigaction old_winch;
struct sigaction old_cont;
struct sigaction old_stop;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction old_fatal[kFatalCount];
std::terminate_handler old_terminate = nullptr;
bool atexit_registered = false;

void RestoreModesNow() {
  if (tty < 0) return;
  if (in_screen) {
    in_screen = 0;
    ssize_t ignored = write(tty, kLeaveScreen, sizeof kLeaveScreen - 1);
    (void)ignored;
  }
  if (in_key_mode) {
    in_key_mode = 0;
    tcsetattr(tty, TCSANOW, &saved_modes);
  }
}

void OnFatalSignal(int signal_number) {
  RestoreModesNow();
  ReleaseHostMessagesNow();
  for (int i = 0; i < kFatalCount; ++i)
    if (kFatalSignals[i] == signal_number) sigaction(signal_number, &old_fatal[i], nullptr);
  // Delivered again once this handler returns, to whoever had it before (the
  // default action ends the program).
  raise(signal_number);
}

void OnResize(int) {
  resized = 1;
  WakeForeground();
}
void OnContinue(int) {
  continued = 1;
  WakeForeground();
}

// A stop from outside (kill -TSTP, or the Ctrl-Z key's own raise) gives the
// terminal back first, then stops as the default action would. The program
// goes on here once continued, with this handler in place again, and enters
// the screen anew. So it does at once where the kernel discards the stop (a
// process group that no shell controls).
void OnStop(int) {
  int saved_errno = errno;
  RestoreModesNow();
  ReleaseHostMessagesNow();
  struct sigaction stop_default = {};
  sigemptyset(&stop_default.sa_mask);
  stop_default.sa_handler = SIG_DFL;
  struct sigaction ours;
  sigaction(SIGTSTP, &stop_default, &ours);
  raise(SIGTSTP);  // held until the mask below lets it through
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  continued = 1;
  WakeForeground();
  errno = saved_errno;
}

void OnTerminate() {
  RestoreModesNow();
  ReleaseHostMessagesNow();
  if (old_terminate != nullptr) old_terminate();
  std::abort();
}

void RestoreAtExit() {
  RestoreModesNow();
  ReleaseHostMessagesNow();
}

void InstallHandlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, &old_winch);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, &old_cont);
  // A stop that was ignored when the program started stays ignored.
  sigaction(SIGTSTP, nullptr, &old_stop);
  action.sa_handler = OnStop;
  if (old_stop.sa_handler != SIG_IGN) sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnFatalSignal;
  for (int i = 0; i < kFatalCount; ++i) {
    sigaction(kFatalSignals[i], nullptr, &old_fatal[i]);
    if (old_fatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  old_terminate = std::set_terminate(OnTerminate);
  if (!atexit_registered) {
    atexit_registered = true;
    std::atexit(RestoreAtExit);
  }
}

void RemoveHandlers() {
  if (!handlers_installed) return;
  handlers_installed = false;
  sigaction(SIGWINCH, &old_winch, nullptr);
  sigaction(SIGCONT, &old_cont, nullptr);
  sigaction(SIGTSTP, &old_stop, nullptr);
  for (int i = 0; i < kFatalCount; ++i) {
    struct sigaction current;
    sigaction(kFatalSignals[i], nullptr, &current);
    if (current.sa_handler == OnFatalSignal) sigaction(kFatalSignals[i], &old_fatal[i], nullptr);
  }
  std::set_terminate(old_terminate);
}

// Keys byte by byte without echo, CR kept apart from LF, no flow control;
// reads return at once. Output processing stays, for the lines of the text console.
void SetKeyMode(bool signals) {
  termios raw = saved_modes;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  if (!signals) raw.c_lflag &= ~ISIG;
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &raw);
  in_key_mode = 1;
}

}  // namespace

int OpenTerminalDevice(const std::string& path, std::string& error) {
  if (tty >= 0) CloseTerminalDevice();
  const char* name = path.empty() ? "/dev/tty" : path.c_str();
  int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no terminal to show the screen in (") + name + ": " +
            std::strerror(errno) + ")";
    return -1;
  }
  if (tcgetattr(fd, &saved_modes) != 0) {
    error = std::string(name) + " is not a terminal: " + std::strerror(errno);
    close(fd);
    return -1;
  }
  tty = fd;
  resized = 0;
  continued = 0;
  InstallHandlers();
  SetKeyMode(true);
  return 0;
}

void CloseTerminalDevice() {
  if (tty < 0) return;
  RestoreModesNow();
  RemoveHandlers();
  close(tty);
  tty = -1;
  ReleaseHostMessages();
}

void DropTerminalDevice() {
  if (tty < 0) return;
  in_screen = 0;
  in_key_mode = 0;
  RemoveHandlers();
  close(tty);
  tty = -1;
  ReleaseHostMessages();
}

int TerminalFd() { return tty; }

void EnterTerminalScreen() {
  if (in_screen || tty < 0) return;
  SetKeyMode(false);
  HoldHostMessages();  // from here on a line on the terminal would break the screen
  in_screen = 1;
  WriteToTerminal(kEnterScreen, sizeof kEnterScreen - 1);
}

void LeaveTerminalScreen() {
  if (!in_screen || tty < 0) return;
  in_screen = 0;
  WriteToTerminal(kLeaveScreen, sizeof kLeaveScreen - 1);
  SetKeyMode(true);
  ReleaseHostMessages();
}

bool TerminalScreenActive() { return in_screen != 0; }

void SuspendProgram() {
  RestoreModesNow();
  ReleaseHostMessages();
  raise(SIGTSTP);
}

bool TakeTerminalResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TakeTerminalContinued() {
  if (!continued || tty < 0) return false;
  continued = 0;
  // The shell has had the terminal meanwhile and set its own modes.
  in_screen = 0;
  SetKeyMode(true);
  return true;
}

void TerminalSize(int& columns, int& rows) {
  columns = 80;
  rows = 25;
  winsize size = {};
  if (tty >= 0 && ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

void WriteToTerminal(const char* data, size_t length) {
  while (length > 0 && tty >= 0) {
    ssize_t n = write(tty, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p = {tty, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal has gone
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}
