// The file source: a pcap or pcapng capture (Ethernet only) replayed through
// libpcap, paced by its timestamps or in lockstep with a virtual clock.
//
// The capture plays only while the receive mode is 6 and stands where it
// stopped otherwise. Each time it starts playing, the next frame is played at
// once and the capture's time is measured from it.
//
// Paced: frame i is due (its timestamp - the first's) / speed factor after the
// start of play. After the last frame the wire stays idle.
//
// Lockstep: the clock model runs on virtual time, which this source advances
// to each frame's timestamp before handing the frame on. The capture's seconds
// are counted from the first frame played, so the periodic interrupt's seconds
// (which start when register B enables it, and virtual time stands still
// until the first frame is played) are the capture's seconds; a frame stamped
// exactly on a whole second comes after the tick that completes the second
// before it. Whenever a whole second of periodic interrupts has been
// delivered, the source waits until the foreground has polled the keyboard
// twice more: a measurement loop polls once a pass and works a pending second
// in the same pass, so after two polls the step of that second is done,
// whichever point of its pass the foreground was at when the tick came.
// The DOS clock stands at the capture's time. After the last frame time
// stops: no more ticks, so no second after the capture's last.
#include <pcap/pcap.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/frame_source.h"
#include "platform/pc/clock_model.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kSecond = 1000000000;

struct FileState {
  std::string path;
  pcap_t* pcap = nullptr;
  bool lockstep = false;
  double speed = 1.0;

  // The current frame, read but not yet consumed.
  bool loaded = false;
  bool ready = false;  // paced / clock advanced: may be handed on
  bool ended = false;
  SourceFrame frame;
  int64_t stamp_ns = 0;
  uint64_t frames_read = 0;

  // Where the current run of play started.
  bool anchored = false;
  int64_t anchor_stamp_ns = 0;
  Clock::time_point anchor_wall;
  int64_t anchor_virtual_ns = 0;
  int64_t virtual_ns = 0;     // lockstep: the clock's time, as this source moved it
  int64_t next_boundary = 0;  // lockstep: the next whole second, virtual ns

  // Lockstep: the foreground's step of a delivered second.
  uint64_t seconds_seen = 0;
  bool awaiting_step = false;
  uint64_t polls_awaited = 0;
  bool holding_awake = false;   // HoldForegroundAwake is on
  int64_t wall_hundredth = -1;  // lockstep: the DOS clock's last setting
  int64_t last_stamp_ns = 0;    // of the last frame handed on
};

FileState file;
std::atomic<bool> played_out{false};

int64_t StampOf(const pcap_pkthdr* header) {
  // Opened with nanosecond precision: tv_usec holds nanoseconds. A pcap
  // record's seconds are unsigned 32-bit, which libpcap reads as signed: a
  // stamp from 2038 on comes back negative, and no capture is older than 1970.
  int64_t seconds = static_cast<int64_t>(header->ts.tv_sec);
  if (seconds < 0) seconds += int64_t{1} << 32;
  return seconds * kSecond + header->ts.tv_usec;
}

// Reads the next record into the current frame. 1 read, 0 end of file,
// -1 damaged (the reason in `error`).
int ReadRecord(std::string& error) {
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int got = pcap_next_ex(file.pcap, &header, &data);
  if (got == 1) {
    file.frame.bytes = data;
    file.frame.held = std::min(header->caplen, header->len);
    file.frame.wire_length = header->len;
    file.frame.receive_error = false;
    file.stamp_ns = StampOf(header);
    ++file.frames_read;
    return 1;
  }
  if (got == PCAP_ERROR_BREAK) return 0;
  error = pcap_geterr(file.pcap);
  return -1;
}

void KeepForegroundAwake(bool awake) {
  if (awake == file.holding_awake) return;
  file.holding_awake = awake;
  HoldForegroundAwake(awake);
}

void Anchor() {
  file.anchored = true;
  file.anchor_stamp_ns = file.stamp_ns;
  file.anchor_wall = Clock::now();
  if (file.lockstep) {
    file.virtual_ns = static_cast<int64_t>(VirtualClockNanoseconds());
    file.anchor_virtual_ns = file.virtual_ns;
    file.next_boundary = file.virtual_ns + kSecond;
    file.seconds_seen = PeriodicSecondsDelivered();
    file.awaiting_step = false;
    KeepForegroundAwake(false);
  }
}

// DOS tells time in hundredths of a second: the clock is set when the
// capture's time reaches another hundredth (and at the end), not every frame.
void FollowWallClock(int64_t stamp_ns, bool always = false) {
  int64_t hundredth = stamp_ns / 10000000;
  if (!always && hundredth == file.wall_hundredth) return;
  file.wall_hundredth = hundredth;
  SetWallClockExact(stamp_ns / 1000);
}

void EndOfFile() {
  if (file.lockstep && file.frames_read > 0) FollowWallClock(file.last_stamp_ns, true);
  file.ended = true;
  played_out.store(true, std::memory_order_release);
}

// Lockstep: waits for the foreground's step after a delivered second. False
// when the driver must stop or the mode changed first, or when it would have
// to wait and may not.
bool AwaitForegroundStep(bool may_wait) {
  uint64_t seconds = PeriodicSecondsDelivered();
  if (seconds != file.seconds_seen) {
    file.seconds_seen = seconds;
    file.awaiting_step = true;
    file.polls_awaited = KeyPollCount() + 2;
  }
  // The foreground's keyboard poll doesn't idle while it is awaited.
  KeepForegroundAwake(file.awaiting_step);
  int spins = 0;
  while (file.awaiting_step) {
    if (KeyPollCount() >= file.polls_awaited) {
      file.awaiting_step = false;
      KeepForegroundAwake(false);
      break;
    }
    if (!may_wait) return false;  // asked again soon, outside the batch
    if (DriverStopping() || DriverReceiveMode() != 6) {
      KeepForegroundAwake(false);
      return false;
    }
    if (++spins < 200) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  return true;
}

// Lockstep: moves virtual time to the current frame's timestamp, stopping at
// every whole second for the foreground.
bool AdvanceToFrame(bool may_wait) {
  int64_t target = file.anchor_virtual_ns + (file.stamp_ns - file.anchor_stamp_ns);
  if (!AwaitForegroundStep(may_wait)) return false;
  while (file.virtual_ns < target) {
    int64_t step_to = std::min(target, file.next_boundary);
    AdvanceVirtualClock(static_cast<uint64_t>(step_to - file.virtual_ns));
    file.virtual_ns = step_to;
    if (step_to == file.next_boundary) {
      file.next_boundary += kSecond;
      FollowWallClock(file.anchor_stamp_ns + (step_to - file.anchor_virtual_ns), true);
    }
    if (!AwaitForegroundStep(may_wait)) return false;
  }
  FollowWallClock(file.stamp_ns);
  return true;
}

int FileOpen(const std::string& path, SourceIdentity& identity, std::string& error) {
  file = FileState{};
  played_out.store(false, std::memory_order_release);
  file.path = path;
  if (path.empty()) {
    error = "file: needs the path of a capture";
    return -1;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    error = "capture file " + path + ": " + std::strerror(errno);
    return -1;
  }
  // Large reads: a replay reads the file once, front to back. (The C library
  // takes a size only together with a buffer.)
  static char read_buffer[1 << 20];
  std::setvbuf(stream, read_buffer, _IOFBF, sizeof read_buffer);
  file.pcap = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_NANO, errbuf);
  if (file.pcap == nullptr) {
    std::fclose(stream);
    error = "capture file " + path + ": not a capture libpcap can read (" + errbuf + ")";
    return -1;
  }
  int link = pcap_datalink(file.pcap);
  if (link != DLT_EN10MB) {
    const char* name = pcap_datalink_val_to_name(link);
    error = "capture file " + path + ": link type " +
            (name != nullptr ? name : std::to_string(link)) + " is not Ethernet";
    pcap_close(file.pcap);
    file.pcap = nullptr;
    return -1;
  }
  std::string damage;
  int got = ReadRecord(damage);
  if (got < 0) {
    error = "capture file " + path + ": damaged or truncated capture (" + damage + ")";
    pcap_close(file.pcap);
    file.pcap = nullptr;
    return -1;
  }
  if (got == 0) {
    EndOfFile();
  } else {
    file.loaded = true;
  }
  const SourceOptions& options = CurrentSourceOptions();
  file.lockstep = options.lockstep;
  file.speed = options.speed_factor > 0 ? options.speed_factor : 1.0;
  if (file.lockstep) {
    UseVirtualClockDrive();
    if (file.loaded) FollowWallClock(file.stamp_ns, true);
  }

  identity = SourceIdentity{};
  identity.name = "FILE packet driver";
  identity.version = 11;
  identity.type = 54;
  identity.number = 0;
  identity.functionality = 6;
  const uint8_t address[6] = {0x02, 0x00, 0x00, 0x46, 0x49, 0x4C};
  std::memcpy(identity.address, address, 6);
  const uint8_t parameters[14] = {1, 11, 14, 6, 0xEA, 0x05, 16, 0, 7, 0, 1, 0, 0, 0};
  std::memcpy(identity.parameters, parameters, 14);
  return 0;
}

void FileClose() {
  KeepForegroundAwake(false);
  if (file.pcap != nullptr) pcap_close(file.pcap);
  if (file.lockstep) UseRealTimeClockDrive();
  file = FileState{};
}

// Reads the next record as the current frame; false at the end of the file
// or at a damaged record (told on standard error), where the replay ends.
bool LoadNextFrame() {
  std::string damage;
  int got = ReadRecord(damage);
  if (got <= 0) {
    if (got < 0) {
      ReportHostMessage("%s: damaged record after frame %llu, replay ends there (%s)",
                        file.path.c_str(), static_cast<unsigned long long>(file.frames_read),
                        damage.c_str());
    }
    EndOfFile();
    return false;
  }
  file.loaded = true;
  file.ready = false;
  return true;
}

void FileApplyMode(int mode) {
  // Every start of play counts the capture's time afresh from the next frame,
  // also from one that was ready when play stopped.
  if (mode != 6) {
    file.anchored = false;
    file.ready = false;
    // Lockstep: while the file doesn't play, the DOS clock stands at the time
    // of the next frame, where the next run of play starts, as it stands at
    // the first frame's before the first run. (The clock may have been moved
    // on towards that frame, or not, as the stop came.)
    if (file.lockstep && !file.ended && (file.loaded || LoadNextFrame())) {
      FollowWallClock(file.stamp_ns, true);
    }
  }
}

int FilePeek(SourceFrame& frame, bool may_wait) {
  if (file.ended) return -1;
  if (!file.loaded && !LoadNextFrame()) return -1;
  if (!file.ready) {
    if (!file.anchored) Anchor();
    if (file.lockstep) {
      if (!AdvanceToFrame(may_wait)) return 0;
    } else {
      auto offset = std::chrono::nanoseconds(static_cast<int64_t>(
          static_cast<double>(std::max<int64_t>(0, file.stamp_ns - file.anchor_stamp_ns)) /
          file.speed));
      if (!DriverWaitUntil(file.anchor_wall + offset, may_wait)) return 0;
    }
    file.ready = true;
  }
  frame = file.frame;
  return 1;
}

void FileConsume() {
  file.last_stamp_ns = file.stamp_ns;
  file.loaded = false;
  file.ready = false;
}

bool FilePlayedOut() { return played_out.load(std::memory_order_acquire); }

}  // namespace

const FrameSourceOps kFileSource = {
    "file:", 6, FileOpen, FileClose, FileApplyMode, FilePeek, FileConsume, nullptr, FilePlayedOut,
};
