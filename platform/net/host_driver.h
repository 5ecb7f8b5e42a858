// platform/net owns the resident packet driver, its frame sources and the test driver.
//
// The resident host packet driver and its frame sources.
//
// The driver is one handler image at a software interrupt: a 3-byte jump,
// "PKT DRVR" and a NUL, behind which it answers, with registers and carry as
// the Packet Driver Specification defines them:
//
//   AH=1  driver_info     -> BX version, CH class (1), DX type, CL number,
//                            DS:SI name (NUL-terminated), AL functionality
//   AH=2  access_type     AL class, BX type (0xFFFF any), DL number (0 any),
//                            DS:SI/CX type template (CX=0: every frame),
//                            ES:DI (far_code) receiver -> AX handle
//   AH=3  release_type    BX handle
//   AH=4  send_pkt        -> CANT_SEND (the host driver sends nothing)
//   AH=6  get_address     BX handle, ES:DI buffer, CX room -> 6 bytes, CX=6
//   AH=10 get_parameters  -> ES:DI the 14-byte parameter block
//   AH=20 set_rcv_mode    BX handle, CX mode
//   AH=21 get_rcv_mode    BX handle -> AX mode
//   AH=24 get_statistics  BX handle -> DS:SI the 28-byte statistics block
//
// Failure: carry set and DH one of the error codes below; any other function
// is BAD_COMMAND. Each call runs with the receivers held off, so once it has
// returned its effect holds for every later frame (after set_rcv_mode 0 no
// receiver call is in progress or will follow).
//
// Receive modes: 6 every frame; 5 every multicast and broadcast and frames to
// the station; 4 and 3 broadcast and frames to the station (no multicast list
// is kept); 2 frames to the station; 1 and 0 nothing (0 lies outside the
// standard's range and is taken as "off").
//
// Frames and the receiver. For each frame received in the current mode the
// driver, on its own thread, calls the receiver of the first handle whose type
// template matches (bytes 12 on):
//   first call:  AX=0, BX=handle, CX=length -> ES:DI a buffer, or nullptr to refuse
//   second call: AX=1, BX=handle, CX=length, DS:SI=that buffer, holding the frame
// CX is the frame's length on the wire, capped at 65535 (jumbo and offloaded
// frames can be longer than any Ethernet frame). The driver then writes exactly
// CX bytes at ES:DI, never more and never fewer: the bytes the source holds
// (a capture may have kept fewer than were on the wire), then zeros up to CX.
// So, as the standard says, the buffer handed out for a frame must have room
// for CX bytes; a receiver with a smaller buffer refuses the frames that don't
// fit, or hands out a buffer of 65535 bytes. Bytes past CX are never written,
// so a short frame leaves what an earlier frame put after it.
//
// The driver's own statistics (demo and file sources): packets_in and bytes_in
// count every frame received in the current mode, also when no receiver takes
// it; errors_in counts frames received with an error (never handed to a
// receiver); packets_lost counts frames that no receiver took (refused, or no
// matching handle). The live source gives the interface's kernel counters
// instead (cut to 32 bits), with the kernel's drops for the capture added to
// packets_lost.
//
// Frames a source loses before the driver can hand them on (the kernel's
// drops of a live capture) are also kept per measurement: per run of receive
// mode 6 in which a receiver took frames (a refusing receiver, as in monitor
// mode, loses nothing it wanted).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The driver's own statistics block, as get_statistics hands it out.
struct HostDriverStatistics {
  uint32_t packets_in;
  uint32_t packets_out;
  uint32_t bytes_in;
  uint32_t bytes_out;
  uint32_t errors_in;
  uint32_t errors_out;
  uint32_t packets_lost;
};

// The standard's error codes (DH with carry set).
enum PacketDriverError : uint8_t {
  kBadHandle = 1,
  kNoClass = 2,
  kNoType = 3,
  kNoNumber = 4,
  kBadType = 5,
  kNoMulticast = 6,
  kCantTerminate = 7,
  kBadMode = 8,
  kNoSpace = 9,
  kTypeInUse = 10,
  kBadCommand = 11,
  kCantSend = 12,
  kCantSet = 13,
  kBadAddress = 14,
  kCantReset = 15,
};

// What the host's command line says about the frame sources; set before
// InstallHostDriver.
struct SourceOptions {
  double speed_factor = 1.0;    // a file plays at this many times its own pace
  bool lockstep = false;        // a file plays in lockstep with the system's clock
  uint64_t capture_buffer = 0;  // bytes of a live capture's kernel ring; 0: its own
  bool progress = false;        // a file's replay shows its progress on a terminal's stderr
};
void SetSourceOptions(const SourceOptions& options);
const SourceOptions& CurrentSourceOptions();

// What InstallHostDriver did.
enum InstallOutcome : int {
  kDriverResident = 0,   // a driver is resident at the vector
  kNothingResident = 1,  // nothing is, by choice, or for want of an interface to capture on
  kInstallFailed = -1,   // the source can't be opened; nothing is resident
};

// Makes the driver resident at `vector` (0x20 to 0xFF) with the source named
// by `spec`:
//   "none"       nothing resident (kNothingResident)
//   "demo"       the built-in synthetic segment ("demo:SEED" picks another seed)
//   "test"       the test driver (platform/net/test_driver.h)
//   "file:PATH"  a pcap or pcapng capture, paced or in lockstep as the source
//                options say
//   "live:IF"    libpcap on a Linux interface
//   ""           the first capturable non-loopback Ethernet interface; where
//                none can be opened, nothing is resident (kNothingResident,
//                with the reason in `error` when there were interfaces that
//                failed)
// A source that can't be opened gives kInstallFailed with a one-line reason
// in `error`. A driver already resident is removed first.
InstallOutcome InstallHostDriver(const std::string& spec, int vector, std::string& error);
void RemoveHostDriver();  // stops the driver's thread, clears the vector
bool HostDriverResident();

// Whether `spec` names a source as the command line may give it: one of the
// sources ListedSourceNames lists, with a path or an interface after "file:"
// and "live:", or "test". Nothing is opened.
bool IsSourceName(const std::string& spec);
// The sources a user can name, as the messages list them:
// "none, demo, file:PATH or live:IF".
const std::string& ListedSourceNames();

// The driver's statistics as get_statistics would hand them out, without a
// handle (the host's metrics). Foreground only. Returns 0, or -1 when no host
// source is resident.
int ReadHostDriverCounters(HostDriverStatistics& statistics);

// The source of the resident driver as it was opened ("demo", "file:PATH",
// "live:IF", the interface chosen when none was named), "test" for the test
// driver, "none" when nothing is resident.
std::string HostDriverSource();

// One line on `out` for each measurement whose capture lost frames, once the
// display is closed: "N frames lost by the capture during the measurement of
// MM/DD hh:mm" (the local date and time the measurement started, as DOS
// tells it). Each is written once.
void WriteCaptureLosses(FILE* out);

// True once a file source has played its last frame (key scripts' `eof`).
// Always false for endless sources.
bool SourcePlayedOut();

// Measurements of an unattended run follow one another without a gap. A
// hold at whole second `second` of the measurement under way (as the CMOS
// clock's periodic interrupts count them since they were enabled) stops a
// live source's clock exactly there: no frame stamped later is handed on, and
// get_statistics gives, from its first call after that, the figures of that
// call. Meanwhile the measurement is stopped and the next one started; once
// the receive mode takes frames again the hold ends, and the frames that
// waited, the clock and the counters go on from where they stood, in the new
// measurement. Without a hold, a stop hands on first what the capture still
// holds. Sources paced by real time or by the foreground keep no hold.
// Foreground.
// HoldFramesAfterSecond returns false when the source keeps no hold (or no
// periodic interrupt runs); FrameHoldReached tells whether the clock has come
// to the hold.
bool HoldFramesAfterSecond(uint64_t second);
bool FrameHoldReached();
void CancelFrameHold();
// The measurement about to start wants the frames (analysis mode), or only
// the counters (monitor mode): then a live capture without a filter
// expression takes no frame. Foreground, before set_rcv_mode.
void SetFramesWanted(bool wanted);
