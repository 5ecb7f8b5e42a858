// platform/services owns the host services: what the system needs from the host beyond the machine.
//
// The PC offers the system its ports, interrupts, DOS, the console and the
// speaker; everything else the system asks of the host goes through the one
// record below. The host fills it in at start-up, before it calls the
// system's entry point, the way it sets the exit hook. Until then each
// service is a stand-in that does nothing or gives the figure of a plain run
// (no meter, a 10 Mbit/s link, no capture file), so the system also runs
// alone in a test.
//
// A new service is a field of HostServices with its stand-in as the field's
// initialiser, and one line in the host's InstallHostServices
// (platform/host/host_machine.cpp) that sets the host's own.
#pragma once
#include <atomic>
#include <cstdint>

// The link speed of the original Ethernet, in bits per second. The figures
// are scaled to it unless the host reports another.
constexpr uint64_t kDefaultLinkBits = 10'000'000;

struct HostServices {
  // The meter of the host's metrics endpoint. The measurement loops call it
  // from the foreground at a measurement's start, once a second and at its
  // end; it is never called per frame.
  void (*meter_monitor_start)() = [] {};
  void (*meter_monitor_second)(uint32_t frames, uint32_t bytes,
                               uint32_t errors) = [](uint32_t, uint32_t, uint32_t) {};
  // The receiver's running totals of frames and bytes and its 8 protocol and
  // 7 size counters, which must stay valid for the measurement.
  void (*meter_analysis_start)(const std::atomic<uint32_t>* frames,
                               const std::atomic<uint64_t>* bytes,
                               const std::atomic<uint32_t>* protocol,
                               const std::atomic<uint32_t>* size) =
      [](const std::atomic<uint32_t>*, const std::atomic<uint64_t>*, const std::atomic<uint32_t>*,
         const std::atomic<uint32_t>*) {};
  void (*meter_analysis_second)(uint32_t frames, uint64_t bytes,
                                uint32_t stations) = [](uint32_t, uint64_t, uint32_t) {};
  // True when the whole seconds pending now came at once as a stretch of
  // the capture that holds no frame (a lockstep replay's quiet stretch): a
  // measurement loop steps them as one run rather than one a pass.
  bool (*pending_seconds_quiet)() = [] { return false; };
  // A run of `count` per-second steps in a row without traffic, stepped at
  // once: what as many calls of meter_monitor_second with no frames, bytes
  // and errors, or of meter_analysis_second with no frames and bytes, do.
  void (*meter_monitor_quiet_seconds)(uint32_t count) = [](uint32_t) {};
  void (*meter_analysis_quiet_seconds)(uint32_t count, uint32_t stations) = [](uint32_t, uint32_t) {
  };
  // After receive mode 0 is set, when no frame follows.
  void (*meter_measurement_end)() = [] {};

  // The speed of the link the driver is on, in bits per second: what the
  // utilisation and the frames scale are taken against.
  uint64_t (*link_bits_per_second)() = [] { return kDefaultLinkBits; };

  // F5 in analysis mode also writes the capture as a pcap file beside the
  // .ALG, under the same stem.
  bool save_capture = false;

  // The language of the screens: 0 Japanese (the program's own), 1 English.
  // Files are written the same in either.
  int screen_language = 0;

  // A Ctrl-Break (SIGINT, SIGTERM) is pending: the run is ending, and a long
  // read of a name file may end early.
  bool (*break_pending)() = [] { return false; };
  // A name file (HOSTS, NODE.INI, VENDOR.INI) was read only to its first
  // `bytes` bytes.
  void (*file_cut)(const char* name, long long bytes) = [](const char*, long long) {};

  // A save (F5) wrote the file `name` in the current folder.
  void (*file_saved)(const char* name) = [](const char*) {};
  // A save wrote nothing more: `name` is the file it was writing (" " when
  // it had none), `reason` says why in a few words.
  void (*save_failed)(const char* name, const char* reason) = [](const char*, const char*) {};
  // The capture filter expression the frames pass before the packet driver
  // sees them, for the driver panel; "" when every frame comes.
  const char* (*capture_filter)() = [] { return ""; };
};

// The services as the host filled them in (the stand-ins before that).
const HostServices& CurrentHostServices();
// Host side: replaces every service at once.
void SetHostServices(const HostServices& services);

// The system's entry point (shell/), which the host calls once the services
// are filled in.
int TormaMain(int argc, char** argv);
