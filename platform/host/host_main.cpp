// Host entry point: takes the host options, sets up the machine (display,
// packet driver, keyboard script, clock) and runs the system.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/idle_wait.h"
#include "platform/dos/speaker.h"
#include "platform/dos/wall_clock.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_options.h"
#include "platform/host/key_script.h"
#include "platform/host/run_command.h"
#include "platform/metrics/metrics_server.h"
#include "platform/metrics/metrics_text.h"
#include "platform/net/capture_options.h"
#include "platform/net/frame_filter.h"
#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"
#include "platform/net/receive_offloads.h"
#include "platform/pc/clock_model.h"
#include "platform/services/host_services.h"

namespace {
void OnBreakSignal(int) { RaiseBreak(); }

constexpr const char* kVersionText = "torma 0.54 (host machine for Linux)\n";
// The one line that tells how to capture without root, naming this program.
void ReportCaptureHint() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  ReportHostMessage("to capture without root: sudo setcap cap_net_raw,cap_net_admin+ep %s",
                    n > 0 ? path : "build/torma");
}

// With --link-speed auto the figures are taken against the live interface's
// own speed; where there is none to read they stay at 10 Mbit/s, and a line
// says why.
void ResolveLinkSpeed() {
  const std::string& interface = LinkInterface();
  uint64_t bits = 0;
  if (!interface.empty() && ReadInterfaceLinkSpeed(interface, bits) == 0) {
    SetLinkBitsPerSecond(bits);
    return;
  }
  SetLinkBitsPerSecond(kDefaultLinkBits);
  if (interface.empty()) {
    ReportHostMessage("--link-speed auto: no live interface, taken as 10 Mbit/s");
  } else {
    ReportHostMessage("--link-speed auto: %s reports no speed, taken as 10 Mbit/s",
                      interface.c_str());
  }
}
// One line when the live interface's receive offloads merge frames before
// the capture sees them.
void ReportMergedFrames() {
  const std::string& interface = LinkInterface();
  ReceiveOffloads offloads;
  if (interface.empty() || ReadReceiveOffloads(interface, offloads) != 0) return;
  if (!offloads.gro && !offloads.lro) return;
  const char* which = offloads.gro && offloads.lro ? "GRO and LRO" : offloads.gro ? "GRO" : "LRO";
  ReportHostMessage(
      "%s merges received frames (%s): frame counts and sizes will be wrong; "
      "turn it off with: ethtool -K %s gro off lro off",
      interface.c_str(), which, interface.c_str());
}

// Runs before the host machine goes. A start-up that failed leaves its reason
// in the window until it has been read (never in a scripted run).
// An unattended run whose save failed ends with 1 instead of the system's 0.
void EndRun(int code) {
  if (code == 255 && !CurrentHostOptions().has_keys && CurrentHostOptions().run.empty() &&
      CurrentDisplay() == &kSdlDisplay)
    HoldTextScreenUntilKey();
  ShutdownHost();
  if (code == 0 && RunSaveFailed()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(1);
  }
}

// Makes the folder and the folders above it that are missing, and makes it
// the current folder. Returns 0, or -1 with the reason.
int EnterOutputFolder(const std::string& folder, std::string& error) {
  std::string path;
  size_t at = 0;
  while (at <= folder.size()) {
    size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    at = slash + 1;
    if (path.empty()) continue;  // the root
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "--output-dir: can't make " + path + ": " + std::strerror(errno);
      return -1;
    }
  }
  if (chdir(folder.c_str()) != 0) {
    error = "--output-dir: can't work in " + folder + ": " + std::strerror(errno);
    return -1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  // A reader of standard output or error that has gone away costs the
  // messages, not the run: a write then fails and the message is dropped.
  std::signal(SIGPIPE, SIG_IGN);
  SetExitHook(EndRun);  // ExitProgram puts the host machine back first
  // A measurement's loop has a second to work: its idle poll returns at once.
  SetWholeSecondHook(WakeForeground);
  // Everything the foreground waits for wakes it: its idle poll has no limit.
  SetLongestIdle(std::chrono::nanoseconds(0));
  HostOptions options;
  std::string error;
  if (ParseHostOptions(argc, argv, options, error) != 0) {
    ReportHostMessage("%s", error.c_str());
    PrintUsage(stderr);
    return 255;
  }
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  // A filter expression libpcap can't compile ends the run before any screen,
  // with libpcap's message. Every source hands on Ethernet frames, so the
  // expression is compiled for Ethernet.
  if (CompileFrameFilter(options.filter, kEthernetLinkType, kFilterSnapLength, error) != 0) {
    ReportHostMessage("filter expression %s: %s", options.filter.c_str(), error.c_str());
    return 255;
  }
  SetCurrentHostOptions(options);
  SourceOptions sources;
  sources.speed_factor = options.speed_factor;
  sources.lockstep = options.lockstep;
  sources.capture_buffer = options.capture_buffer;
  // Headless, nobody sees the screen, so a replay shows its progress instead.
  sources.progress = options.display == "none";
  SetSourceOptions(sources);
  if (options.has_memory_limit) SetMemoryLimit(options.memory_limit);
  if (options.has_clock) SetWallClockStart(options.clock_epoch);

  // Ctrl-C and Ctrl-Break reach the system as DOS's break, at its next poll.
  std::signal(SIGINT, OnBreakSignal);
  std::signal(SIGTERM, OnBreakSignal);
  std::signal(SIGHUP, OnBreakSignal);

  if (options.has_metrics &&
      StartMetricsEndpoint(options.metrics, options.metrics_web_config, error) != 0) {
    ReportHostMessage("%s", error.c_str());
    return 255;
  }

  SetWindowScale(options.scale);
  SetWindowEnglish(options.english);
  std::string display = options.display;
  if (display.empty()) display = WindowSystemReachable() ? "sdl" : "terminal";
  if (OpenDisplay(display, error) != 0) {
    ReportHostMessage("%s", error.c_str());
    StopMetricsEndpoint();
    return 255;
  }
  // Headless and in lockstep nobody is paced by the beeps and the pauses.
  // Nor is an unattended run: its beeps and pauses between two measurements
  // would only leave frames uncounted.
  if (display == "none" && (options.lockstep || !options.run.empty())) SetDelaysTakeNoTime(true);

  if (options.has_keys && LoadKeyScript(options.keys, error) != 0) {
    ReportHostMessage("%s", error.c_str());
    ShutdownHost();
    return 255;
  }
  // The terminal's screen is drawn on standard output.
  if (display == "terminal" && options.has_json_lines && options.json_lines == "-") {
    ReportHostMessage("--json-lines -: the terminal display draws on standard output; name a file");
    ShutdownHost();
    return 255;
  }
  HoldRunLines(display == "terminal");
  if (StartRunCommand(error) != 0) {
    ReportHostMessage("%s", error.c_str());
    ShutdownHost();
    return 255;
  }

  // A source that can't be opened leaves no driver resident; the system then
  // says it found none. The reason goes to standard error first.
  error.clear();
  SetVlanStrip(options.vlan_strip);
  SetLiveBothDirections(options.both_directions);
  SetLinkBitsPerSecond(options.link_bits);
  const bool resident = InstallHostDriver(options.driver, options.vector, error) == kDriverResident;
  if (!resident && !error.empty()) {
    ReportHostMessage("%s", error.c_str());
    if (error.find("permission") != std::string::npos) ReportCaptureHint();
  }
  // A live interface that captures is measured against its own speed
  // unless one is named; a file and the demo keep the original 10 Mbit/s.
  const bool live = resident && !LinkInterface().empty();
  if (options.link_auto || (!options.link_given && live)) ResolveLinkSpeed();
  if (live) ReportMergedFrames();
  // The capture file is open: the run may now work in its own folder.
  if (!options.output_dir.empty() && EnterOutputFolder(options.output_dir, error) != 0) {
    ReportHostMessage("%s", error.c_str());
    ShutdownHost();
    return 255;
  }
  SetMetricsSource(MetricsSourceLabel(HostDriverSource()));

  InstallHostServices();
  std::vector<char*> system_argv;
  for (std::string& arg : options.system_args) system_argv.push_back(arg.data());
  system_argv.push_back(nullptr);
  int code = TormaMain(static_cast<int>(system_argv.size() - 1), system_argv.data());
  ExitProgram(code);
}
