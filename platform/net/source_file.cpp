// The file source: a pcap or pcapng capture (Ethernet only) replayed frame by
// frame (platform/net/capture_reader.h), paced by its timestamps or in
// lockstep with a virtual clock.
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
// before it. The replay is played from the foreground's keyboard poll, and
// whenever a whole second of periodic interrupts has been delivered it waits
// until the foreground has polled twice more (the step of that second is done
// then), so no thread waits for another.
// The DOS clock stands at the capture's time. After the last frame the wire
// falls silent and time runs on to the end of that frame's second, whose step
// the foreground works as any other; then time stops: no more ticks, so no
// second after the one that holds the last frame. Only then has the file
// played out. A stop before that (the mode leaves 6) ends the replay where it
// is, and the last second stays incomplete.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/capture_reader.h"
#include "platform/net/frame_source.h"
#include "platform/net/replay_progress.h"
#include "platform/pc/clock_model.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kHundredth = 10000000;  // the DOS clock's resolution
// A jump forward between two frames longer than this is damage, not a
// pause of the segment: a lockstep replay would step through every second
// of it, a paced one wait for it.
constexpr int64_t kLongestGap = 30 * 24 * 3600 * kSecond;
// The reader's records are taken in runs of up to this many, each run
// ending early at the first record that doesn't lie whole in the reader's
// block: the progress line's share of the file is told past the run.
constexpr int kRecordBatch = 64;

struct FileState {
  std::string path;
  bool open = false;
  bool lockstep = false;
  double speed = 1.0;

  // The current frame, read but not yet consumed.
  bool loaded = false;
  bool ready = false;      // paced / clock advanced: may be handed on
  bool at_end = false;     // the reader has no more frames
  bool finishing = false;  // lockstep: time runs on to the end of the last second,
  int64_t finish_ns = 0;   // here (virtual ns)
  bool ended = false;      // played out
  // The current frame, as handed on: read from its record header where it
  // lies in the reader's block when `current_at` is set, else `current`.
  const uint8_t* current_at = nullptr;
  SourceFrame current;
  int64_t stamp_ns = 0;
  uint64_t frames_read = 0;
  int run_left = 0;             // records the run under way may still take
  bool inline_records = false;  // the reader's records may be taken inline
  // Lockstep: play is anchored and the records may be taken inline, so the
  // next frame of a batch may come on the short path.
  bool short_path = false;

  // Where the current run of play started.
  bool anchored = false;
  int64_t anchor_stamp_ns = 0;
  Clock::time_point anchor_wall;
  int64_t anchor_virtual_ns = 0;
  int64_t stamp_to_virtual_ns = 0;  // lockstep: a stamp's virtual time is stamp + this
  int64_t virtual_ns = 0;           // lockstep: the clock's time, as this source moved it
  int64_t next_boundary = 0;        // lockstep: the next whole second, virtual ns

  // Lockstep: the foreground's step of a delivered second.
  uint64_t seconds_seen = 0;
  bool awaiting_step = false;
  uint64_t polls_awaited = 0;
  int64_t wall_hundredth_ns = -kHundredth;  // lockstep: the hundredth the DOS clock was last set in
  int64_t last_stamp_ns = 0;                // of the last frame handed on
  int64_t first_stamp_ns = 0;               // of the first frame, for the progress line
};

FileState file;
std::string record_damage;  // why the replay ended at a damaged record
std::atomic<bool> played_out{false};

// The progress line (a headless replay on a terminal), at the capture's time
// `stamp_ns`.
[[gnu::noinline, gnu::cold]] void ShowProgress(int64_t stamp_ns) {
  NoteReplayProgress(file.frames_read, stamp_ns - file.first_stamp_ns,
                     CaptureReaderOffsetAhead(file.run_left), CaptureReaderSize());
}

// Takes the next record from the reader, into `frame` and its stamp: 1
// taken, 0 end of file, -1 damaged (the reason in `error`). A record's
// seconds are unsigned 32-bit: a stamp from 2038 on is not negative, and no
// capture is older than 1970.
[[gnu::noinline]] int TakeRecord(SourceFrame& frame, int64_t& stamp_ns, std::string& error) {
  if (file.run_left > 0 && file.inline_records) {
    InlineRecord record;
    if (PeekInlineRecord(record)) {
      TakeInlineRecord(record);
      --file.run_left;
      frame = SourceFrame{record.bytes, std::min(record.caplen, record.len), record.len, false};
      stamp_ns = record.stamp_ns;
      return 1;
    }
  }
  // Another run starts unless the record lies whole where the run is.
  if (file.run_left > 0 && NextCaptureRecordWhole()) {
    --file.run_left;
  } else {
    file.run_left = kRecordBatch - 1;
  }
  CaptureRecord record;
  int got = ReadCaptureRecord(record, error);
  if (got != 1) {
    file.run_left = 0;
    return got;
  }
  frame = SourceFrame{record.bytes, std::min(record.caplen, record.len), record.len, false};
  stamp_ns = record.seconds * kSecond + record.subsecond_ns;
  return 1;
}

// Reads the next record into the current frame. 1 read, 0 end of file,
// -1 damaged (the reason in `error`).
int ReadRecord(std::string& error) {
  SourceFrame frame;
  int64_t stamp_ns = 0;
  int got = TakeRecord(frame, stamp_ns, error);
  if (got != 1) return got;
  if (file.frames_read > 0 && stamp_ns - file.stamp_ns > kLongestGap) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "frame %llu is stamped %lld s after the frame before it, more than 30 days",
                  static_cast<unsigned long long>(file.frames_read + 1),
                  static_cast<long long>((stamp_ns - file.stamp_ns) / kSecond));
    error = text;
    return -1;
  }
  file.current_at = nullptr;
  file.current = frame;
  file.stamp_ns = stamp_ns;
  if (++file.frames_read == 1) file.first_stamp_ns = stamp_ns;
  if ((file.frames_read & 1023) == 0) ShowProgress(stamp_ns);
  return 1;
}

void Anchor() {
  file.anchored = true;
  file.anchor_stamp_ns = file.stamp_ns;
  file.anchor_wall = Clock::now();
  if (file.lockstep) {
    file.virtual_ns = static_cast<int64_t>(VirtualClockNanoseconds());
    file.anchor_virtual_ns = file.virtual_ns;
    file.stamp_to_virtual_ns = file.anchor_virtual_ns - file.anchor_stamp_ns;
    file.next_boundary = file.virtual_ns + kSecond;
    file.seconds_seen = PeriodicSecondsDelivered();
    file.awaiting_step = false;
    file.short_path = file.inline_records;
  }
}

// DOS tells time in hundredths of a second: the clock is set when the
// capture's time reaches another hundredth (and at the end), not every frame.
// Stamps are never negative.
void FollowWallClock(int64_t stamp_ns, bool always = false) {
  if (!always && static_cast<uint64_t>(stamp_ns) - static_cast<uint64_t>(file.wall_hundredth_ns) <
                     static_cast<uint64_t>(kHundredth)) {
    return;
  }
  file.wall_hundredth_ns = stamp_ns / kHundredth * kHundredth;
  SetWallClockExact(stamp_ns / 1000);
}

// The replay is over. The DOS clock stands where the capture's time has come:
// at the last frame, or at the end of its second once that has been worked.
void EndOfFile(bool second_completed) {
  if (file.lockstep && file.frames_read > 0 && !second_completed) {
    FollowWallClock(file.last_stamp_ns, true);
  }
  StopReplayProgress();
  file.finishing = false;
  file.ended = true;
  played_out.store(true, std::memory_order_release);
  WakeForeground();  // a key script may wait for it
}

// Lockstep: after a delivered second, the foreground's step of it. The source
// is played from the foreground's poll: a measurement loop polls once a pass
// and works a pending second in the same pass, so after two more polls the
// step of that second is done, whichever point of its pass the foreground was
// at when the tick came. False until then.
bool AwaitForegroundStep() {
  uint64_t seconds = PeriodicSecondsDelivered();
  if (seconds != file.seconds_seen) {
    file.seconds_seen = seconds;
    file.awaiting_step = true;
    file.polls_awaited = KeyPollCount() + 2;
    AwaitKeyPolls(file.polls_awaited);  // the poll doesn't idle until then
  }
  if (file.awaiting_step && KeyPollCount() >= file.polls_awaited) file.awaiting_step = false;
  return !file.awaiting_step;
}

// Lockstep: moves virtual time to `target`, stopping at every whole second
// for the foreground.
bool AdvanceVirtualTime(int64_t target) {
  if (!AwaitForegroundStep()) return false;
  while (file.virtual_ns < target) {
    int64_t step_to = std::min(target, file.next_boundary);
    AdvanceVirtualClock(static_cast<uint64_t>(step_to - file.virtual_ns));
    file.virtual_ns = step_to;
    if (step_to == file.next_boundary) {
      file.next_boundary += kSecond;
      int64_t stamp_ns = file.anchor_stamp_ns + (step_to - file.anchor_virtual_ns);
      FollowWallClock(stamp_ns, true);
      ShowProgress(stamp_ns);
    }
    if (!AwaitForegroundStep()) return false;
  }
  return true;
}

// Lockstep: moves virtual time to the current frame's timestamp. Most frames
// fall inside the second under way with no step awaited: one advance of the
// clock, and the step looked for only if it delivered a whole second.
[[gnu::always_inline]] inline bool AdvanceToFrame() {
  int64_t target = file.stamp_ns + file.stamp_to_virtual_ns;
  if (!file.awaiting_step && target < file.next_boundary &&
      PeriodicSecondsDelivered() == file.seconds_seen) {
    if (target > file.virtual_ns) {
      AdvanceVirtualClock(static_cast<uint64_t>(target - file.virtual_ns));
      file.virtual_ns = target;
      if (PeriodicSecondsDelivered() != file.seconds_seen && !AwaitForegroundStep()) return false;
    }
  } else if (!AdvanceVirtualTime(target)) {
    return false;
  }
  FollowWallClock(file.stamp_ns);
  return true;
}

// The reader has run out. In lockstep, with a run of play under way, time
// first runs on to the end of the last frame's second (the next whole second)
// and that second's step is awaited; otherwise the replay ends at once.
// Returns -1 once played out, 0 while the step is still awaited.
int FinishPlay() {
  if (!file.finishing) {
    if (!file.lockstep || !file.anchored) {
      EndOfFile(false);
      return -1;
    }
    file.finishing = true;
    file.finish_ns = file.next_boundary;
  }
  if (!AdvanceVirtualTime(file.finish_ns)) return 0;
  EndOfFile(true);
  return -1;
}

int FileOpen(const std::string& path, SourceIdentity& identity, std::string& error) {
  file = FileState{};
  played_out.store(false, std::memory_order_release);
  file.path = path;
  StartReplayProgress(CurrentSourceOptions().progress);
  if (path.empty()) {
    error = "file: needs the path of a capture";
    return -1;
  }
  std::string reason;
  if (OpenCaptureReader(path, reason) != 0) {
    error = "capture file " + path + ": " + reason;
    return -1;
  }
  file.open = true;
  file.inline_records = capture_block_view.fraction_ns != 0;
  std::string damage;
  int got = ReadRecord(damage);
  if (got < 0) {
    error = "capture file " + path + ": damaged or truncated capture (" + damage + ")";
    CloseCaptureReader();
    file.open = false;
    return -1;
  }
  if (got == 0) {
    file.at_end = true;
    EndOfFile(false);
  } else {
    file.loaded = true;
  }
  const SourceOptions& options = CurrentSourceOptions();
  file.lockstep = options.lockstep;
  file.speed = options.speed_factor > 0 ? options.speed_factor : 1.0;
  if (file.lockstep) {
    PlayFromForegroundPoll();
    UseVirtualClockDrive();
    if (file.loaded) FollowWallClock(file.stamp_ns, true);
  }

  identity = EthernetIdentity("FILE packet driver", 1514);
  const uint8_t address[6] = {0x02, 0x00, 0x00, 0x46, 0x49, 0x4C};
  std::memcpy(identity.address, address, 6);
  return 0;
}

void FileClose() {
  StopReplayProgress();
  if (file.open) CloseCaptureReader();
  if (file.lockstep) UseRealTimeClockDrive();
  file = FileState{};
}

// Reads the next record as the current frame; false at the end of the file
// or at a damaged record (told on standard error), where the frames end.
[[gnu::always_inline]] inline bool LoadNextFrame() {
  if (file.at_end) return false;
  int got = ReadRecord(record_damage);
  if (got <= 0) [[unlikely]] {
    if (got < 0) {
      ClearReplayProgress();
      ReportHostMessage("%s: damaged record after frame %llu, replay ends there (%s)",
                        file.path.c_str(), static_cast<unsigned long long>(file.frames_read),
                        record_damage.c_str());
    }
    file.at_end = true;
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
    file.short_path = false;
    file.ready = false;
    if (file.finishing) EndOfFile(false);  // stopped before the last second was worked
    // Lockstep: while the file doesn't play, the DOS clock stands at the time
    // of the next frame, where the next run of play starts, as it stands at
    // the first frame's before the first run. (The clock may have been moved
    // on towards that frame, or not, as the stop came.)
    if (file.lockstep && !file.ended) {
      if (file.loaded || LoadNextFrame()) {
        FollowWallClock(file.stamp_ns, true);
      } else {
        EndOfFile(false);
      }
    }
  }
}

int FilePeek(SourceFrame& frame, bool may_wait) {
  if (file.ended) return -1;
  if (!file.loaded && !LoadNextFrame()) return FinishPlay();
  if (!file.ready) {
    if (!file.anchored) Anchor();
    if (file.lockstep) {
      if (!AdvanceToFrame()) return 0;
    } else {
      auto offset = std::chrono::nanoseconds(static_cast<int64_t>(
          static_cast<double>(std::max<int64_t>(0, file.stamp_ns - file.anchor_stamp_ns)) /
          file.speed));
      if (!DriverWaitUntil(file.anchor_wall + offset, may_wait)) return 0;
    }
    file.ready = true;
  }
  if (file.current_at != nullptr) {
    InlineRecord record;
    DecodeInlineRecord(file.current_at, record);
    frame.bytes = record.bytes;
    frame.held = std::min(record.caplen, record.len);
    frame.wire_length = record.len;
  } else {
    frame.bytes = file.current.bytes;
    frame.held = file.current.held;
    frame.wire_length = file.current.wire_length;
  }
  frame.receive_error = false;
  return 1;
}

void FileConsume() {
  file.last_stamp_ns = file.stamp_ns;
  file.loaded = false;
  file.ready = false;
}

// Lockstep: the rest of FileConsumeAndPeek for the frame it has taken, read from
// `file`: virtual time moved to the frame, the step looked for only if that
// delivered a whole second, the DOS clock set.
[[gnu::noinline]] int AdvanceToTakenFrame() {
  file.loaded = true;  // as the periodic interrupts delivered on the way find it
  file.ready = false;
  int64_t target = file.stamp_ns + file.stamp_to_virtual_ns;
  if (target > file.virtual_ns) {
    int64_t from = file.virtual_ns;
    file.virtual_ns = target;
    AdvanceVirtualClock(static_cast<uint64_t>(target - from));
    if (VirtualSecondsDelivered() != file.seconds_seen && !AwaitForegroundStep()) return 0;
  }
  // From here read from `file` again, not kept across the calls above.
  FollowWallClock(file.stamp_ns);
  file.ready = true;
  return 1;
}

// The same, the progress line shown first.
[[gnu::noinline]] int ShowProgressAndAdvance() {
  ShowProgress(file.stamp_ns);
  return AdvanceToTakenFrame();
}

// As FileConsume and then FilePeek, in one call. Lockstep, the frame after
// one just handed on in the same batch: FilePeek, done here for the common
// case (the next record of the run lies whole in the reader's block, no
// jump, inside the second under way, the seconds delivered as last seen). A
// frame just handed on leaves no step awaited; only the anchor (and with it
// the short path) may have gone with a mode changed meanwhile.
int FileConsumeAndPeek(SourceFrame& frame) {
  InlineRecord record;
  if (!file.short_path || file.run_left == 0 || !PeekInlineRecord(record)) {
    FileConsume();
    return FilePeek(frame, false);
  }
  int64_t stamp_ns = record.stamp_ns;
  int64_t target = stamp_ns + file.stamp_to_virtual_ns;
  if (stamp_ns - file.stamp_ns > kLongestGap || target >= file.next_boundary ||
      VirtualSecondsDelivered() != file.seconds_seen) {
    FileConsume();
    return FilePeek(frame, false);
  }
  file.last_stamp_ns = file.stamp_ns;  // FileConsume's
  TakeInlineRecord(record);
  --file.run_left;
  file.current_at = record.bytes - kCaptureRecordHeaderSize;  // its header
  frame.bytes = record.bytes;
  frame.held = std::min(record.caplen, record.len);
  frame.wire_length = record.len;  // frame.receive_error stays false
  file.stamp_ns = stamp_ns;
  // The frame handed on last was loaded and ready, and still is: a mode
  // changed since would have taken the short path away. So is this one once
  // the clock has come to it; only the long way, where periodic interrupts
  // are delivered on the way, has it loaded and not yet ready meanwhile.
  if ((++file.frames_read & 1023) == 0) [[unlikely]] {
    return ShowProgressAndAdvance();
  }
  if (target > file.virtual_ns) {
    // Past the short advance, all is done again on the long way.
    if (!AdvanceVirtualClockShort(static_cast<uint64_t>(target - file.virtual_ns))) {
      return AdvanceToTakenFrame();
    }
    file.virtual_ns = target;
  }
  FollowWallClock(stamp_ns);
  return 1;
}

bool FilePlayedOut() { return played_out.load(std::memory_order_acquire); }

}  // namespace

const FrameSourceOps kFileSource = {
    .prefix = "file:",
    .play_mode = 6,
    .open = FileOpen,
    .close = FileClose,
    .apply_mode = FileApplyMode,
    .peek = FilePeek,
    .consume = FileConsume,
    .read_statistics = nullptr,
    .played_out = FilePlayedOut,
    .consume_and_peek = FileConsumeAndPeek,
};
