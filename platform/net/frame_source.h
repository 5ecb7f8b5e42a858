// Where the host packet driver's frames come from: one small table of
// operations per source (demo, file, live), run by the driver's thread.
#pragma once
#include <atomic>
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

// What a source's play operation tells the driver.
enum class SourcePlay : uint8_t {
  kNothingYet,  // no frame was ready (the source has paced or polled): ask again
  kPlayed,      // a batch of frames was handed on: ask again
  kEnded,       // no more frames, now or ever (any frames ready were handed on first)
};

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
  // Driver thread: plays up to `count` frames, as one interrupt. The source
  // gets its next frame ready (pacing it; with `may_wait` it may sleep until
  // the frame is due, and returns kNothingYet when it isn't), enters the
  // batch with DriverEnterBatch and hands the frame to DeliverFrame
  // (platform/net/frame_delivery.h). While the delivery says go on and the
  // next frame is ready at once, that one follows in the same batch; between
  // the frames of a batch the source must not sleep or wait for the
  // foreground. A frame the delivery leaves stays the next one, and is
  // played first next time. The batch ends with DriverLeaveBatch.
  SourcePlay (*play)(int count, bool may_wait);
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
  // The source keeps a frame hold (frame_hold below; live).
  bool keeps_hold = false;
};

extern const FrameSourceOps kDemoSource;
// A capture file plays paced by its stamps or in lockstep with the system's
// clock, as the source options say: two sources behind the one prefix.
extern const FrameSourceOps kPacedFileSource;
extern const FrameSourceOps kLockstepFileSource;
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
// the foreground goes round its loop). play is then always asked without
// `may_wait`, and the frames and ticks are delivered at interrupt level on
// the foreground, inside the poll, as if they had come during it.
void PlayFromForegroundPoll();

// The hold between two measurements of an unattended run
// (HoldFramesAfterSecond), for a source that keeps it: the virtual time it
// holds at, and how far it has come. The foreground arms and cancels it; the
// source's thread marks it reached and ends it once the next measurement
// takes frames.
enum FrameHoldState : int { kFrameHoldNone, kFrameHoldArmed, kFrameHoldReached };
struct FrameHold {
  std::atomic<uint64_t> at_ns{UINT64_MAX};
  std::atomic<int> state{kFrameHoldNone};
};
inline FrameHold frame_hold;
// No hold (CancelFrameHold, and the source once a hold has ended).
inline void ClearFrameHold() {
  frame_hold.state.store(kFrameHoldNone, std::memory_order_release);
  frame_hold.at_ns.store(UINT64_MAX, std::memory_order_release);
}
// Whether the measurement under way wants the frames (SetFramesWanted).
inline std::atomic<bool> frames_wanted{true};

// Opens the first capturable non-loopback Ethernet interface for the live
// source; "" in `name` when there is none (`error` says why, if anything failed).
int FindCaptureInterface(std::string& name, std::string& error);
