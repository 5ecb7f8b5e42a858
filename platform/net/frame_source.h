// Where the host packet driver's frames come from: one small table of
// operations per source (demo, file, live), run by the driver's thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/net/host_driver.h"

// One frame as the source holds it.
struct SourceFrame {
  const uint8_t* bytes = nullptr;  // what the source kept of the frame
  uint32_t held = 0;               // how many bytes that is
  uint32_t wire_length = 0;        // the frame's length on the wire
  bool receive_error = false;      // received with an error: counted, not handed on
};

// What the driver reports about itself with this source.
struct SourceIdentity {
  const char* name;        // driver_info's DS:SI
  uint16_t version;        // BX
  uint16_t type;           // DX
  uint8_t number;          // CL
  uint8_t functionality;   // AL
  uint8_t address[6];      // get_address
  uint8_t parameters[14];  // get_parameters, little-endian fields
};

// The record every source reports, a DIX Ethernet driver of version 1.11:
// class 1 (type 54, number 0), basic, extended and high-performance calls,
// 14-byte parameters with 6-byte addresses, `frame_mtu` bytes a frame, 16
// multicast addresses, 7 extra receive buffers, 1 extra transmit buffer and no
// post-EOI interrupt. The source fills in the station address.
inline SourceIdentity EthernetIdentity(const char* name, uint16_t frame_mtu) {
  SourceIdentity identity{};
  identity.name = name;
  identity.version = 11;
  identity.type = 54;
  identity.number = 0;
  identity.functionality = 6;
  const uint8_t parameters[14] = {1,
                                  11,
                                  14,
                                  6,
                                  static_cast<uint8_t>(frame_mtu),
                                  static_cast<uint8_t>(frame_mtu >> 8),
                                  16,
                                  0,
                                  7,
                                  0,
                                  1,
                                  0,
                                  0,
                                  0};
  for (int i = 0; i < 14; ++i) identity.parameters[i] = parameters[i];
  return identity;
}

struct FrameSourceOps {
  const char* prefix;  // "demo", "file:", "live:"
  // Lowest receive mode in which the source plays; below it the driver's
  // thread does not ask for frames (a file then stands where it stopped).
  int play_mode;
  // Foreground, at install: `arg` is what follows the prefix. Returns 0, or
  // -1 with a one-line reason.
  int (*open)(const std::string& arg, SourceIdentity& identity, std::string& error);
  void (*close)();  // after the driver's thread has ended
  // Driver thread: the receive mode changed (also once at the start).
  void (*apply_mode)(int mode);
  // Driver thread: gets the current frame ready (pacing it). 1: ready in
  // `frame`; 0: nothing yet, ask again; -1: no more frames. A ready frame
  // stays the current one, and is given again, until consume(). Without
  // `may_wait` (the driver is at interrupt level, between the frames of one
  // batch) it must not sleep or wait for the foreground: it returns 0 instead.
  int (*peek)(SourceFrame& frame, bool may_wait);
  void (*consume)();
  // Foreground: overwrites the counters that the source knows better than the
  // driver (live: the kernel's). Null: the driver's own counters stand.
  void (*read_statistics)(HostDriverStatistics& statistics);
  bool (*played_out)();  // null: endless
  // Driver thread: the frames the source lost before it could hand them on,
  // a running total (live: the kernel's drops for its captures). Read at the
  // start and the end of each run of mode 6. Null: the source loses nothing.
  uint64_t (*frames_lost)() = nullptr;
  // set_rcv_mode returns only once apply_mode has run for the new mode (a
  // live capture takes a while to open).
  bool await_mode = false;
  // Driver thread, at interrupt level, between the frames of one batch: as
  // consume() and then peek(frame, false), in one call. Null: those two.
  int (*consume_and_peek)(SourceFrame& frame) = nullptr;
};

extern const FrameSourceOps kDemoSource;
extern const FrameSourceOps kFileSource;
extern const FrameSourceOps kLiveSource;

// Services of the driver for its sources (driver thread).
// Sleeps until `deadline`, or less when the driver must stop or the receive
// mode changed; returns false in those cases.
bool DriverSleepUntil(std::chrono::steady_clock::time_point deadline);
// True once `deadline` has come; with `may_wait`, sleeps until then first (false
// if the driver must stop or the mode changed meanwhile). Reads the clock only
// when a deadline lies past the last reading, so fast replays don't pay for it.
bool DriverWaitUntil(std::chrono::steady_clock::time_point deadline, bool may_wait);
bool DriverStopping();
int DriverReceiveMode();
// Called by open: the source is played from the foreground's keyboard poll
// instead of the driver's thread (a lockstep replay, which advances only as
// the foreground goes round its loop). peek is then always asked without
// `may_wait`, and the frames and ticks are delivered at interrupt level on
// the foreground, inside the poll, as if they had come during it.
void PlayFromForegroundPoll();

// Opens the first capturable non-loopback Ethernet interface for the live
// source; "" in `name` when there is none (`error` says why, if anything failed).
int FindCaptureInterface(std::string& name, std::string& error);
