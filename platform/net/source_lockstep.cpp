// The lockstep file source: a capture replayed in lockstep with the clock
// model's virtual time, which this source advances to each frame's time
// stamp before handing the frame on.
//
// The capture's seconds are counted from the first frame played, so the
// periodic interrupt's seconds (which start when register B enables it, and
// virtual time stands still until the first frame is played) are the
// capture's seconds; a frame stamped exactly on a whole second comes after
// the tick that completes the second before it. The replay is played from the
// foreground's keyboard poll, and whenever a whole second of periodic
// interrupts has been delivered it waits until the foreground has polled
// twice more (the step of that second is done then), so no thread waits for
// another. The DOS clock stands at the capture's time. A stretch of whole
// seconds in which no frame comes is delivered at once where the key feeder
// lets it (SecondsDeliverableAtOnce), and the step awaited is then the
// foreground's step of them all, as one run.
//
// After the last frame the wire falls silent and time runs on to the end of
// that frame's second, whose step the foreground works as any other; then
// time stops: no more ticks, so no second after the one that holds the last
// frame. Only then has the file played out. A stop before that (the mode
// leaves 6) ends the replay where it is, and the last second stays
// incomplete.
//
// The periodic interrupts delivered on the way to a frame run the system's
// handlers, which may set another receive mode: the mode is then applied at
// once, in the middle of this source's work, and the states below say what
// such a stop leaves.
#include <algorithm>
#include <cstdint>

#include "platform/dos/host_keys.h"
#include "platform/dos/wall_clock.h"
#include "platform/net/frame_delivery.h"
#include "platform/net/frame_filter.h"
#include "platform/net/frame_source.h"
#include "platform/net/quiet_stretch.h"
#include "platform/net/source_file.h"
#include "platform/pc/clock_model.h"

namespace {

constexpr int64_t kHundredth = 10000000;  // the DOS clock's resolution

// Where the replay stands. "Afresh": play stopped since the run of play
// under way was anchored, and the next run starts at that frame.
enum class LockstepState : uint8_t {
  kUnread,        // the current frame is handed on; the next record is still to be read
  kUnreadAfresh,  // the same, and the next frame starts a run of play
  kTimed,         // the current frame is read; virtual time has not come to it yet
  kAfresh,        // the current frame is read and starts a run of play
  kReady,         // time has come to the current frame: it goes at the next chance
  // The same, but play stopped while time came to it: it still goes first,
  // at once, and the frame after it starts a run of play.
  kReadyAfresh,
  kFinishing,  // all frames are handed on; time runs on to the end of the last one's second
  kEnded,      // played out
};

struct LockstepFile {
  LockstepState state = LockstepState::kEnded;
  // Where the run of play under way started, in the capture's time and in
  // virtual time: a stamp's virtual time is the stamp + stamp_to_virtual_ns.
  int64_t anchor_stamp_ns = 0;
  int64_t anchor_virtual_ns = 0;
  int64_t stamp_to_virtual_ns = 0;
  int64_t virtual_ns = 0;     // the clock's time, as this source moved it
  int64_t next_boundary = 0;  // the next whole second, virtual ns
  int64_t finish_ns = 0;      // finishing: where time runs on to (virtual ns)
  // The foreground's step of a delivered second: the seconds delivered as
  // last seen, and the keyboard poll count by which the step is done (0:
  // none awaited).
  uint64_t seconds_seen = 0;
  uint64_t polls_awaited = 0;
  int64_t wall_hundredth_ns = -kHundredth;  // the hundredth the DOS clock was last set in
  // The seconds delivered when the last stretch of seconds came at once; 0
  // for none.
  uint64_t stretch_seconds = 0;
};

LockstepFile lockstep;

// The delivery of a source played from the poll, in mode 6 only, whose
// frames have no receive errors.
constexpr DeliveryKind kLockstepDelivery{6, false, false};

// Starts a run of play at the current frame.
void Anchor() {
  lockstep.anchor_stamp_ns = replay.stamp_ns;
  lockstep.virtual_ns = static_cast<int64_t>(VirtualClockNanoseconds());
  lockstep.anchor_virtual_ns = lockstep.virtual_ns;
  lockstep.stamp_to_virtual_ns = lockstep.anchor_virtual_ns - lockstep.anchor_stamp_ns;
  lockstep.next_boundary = lockstep.virtual_ns + kSecond;
  lockstep.seconds_seen = PeriodicSecondsDelivered();
  lockstep.polls_awaited = 0;
  lockstep.stretch_seconds = 0;
}

// DOS tells time in hundredths of a second: the clock is set when the
// capture's time reaches another hundredth (and at the end), not every frame.
// Stamps are never negative.
void FollowWallClock(int64_t stamp_ns, bool always = false) {
  if (!always &&
      static_cast<uint64_t>(stamp_ns) - static_cast<uint64_t>(lockstep.wall_hundredth_ns) <
          static_cast<uint64_t>(kHundredth)) {
    return;
  }
  lockstep.wall_hundredth_ns = stamp_ns / kHundredth * kHundredth;
  SetWallClockExact(stamp_ns / 1000);
}

// The replay is over. The DOS clock stands where the capture's time has come:
// at the last frame handed on, or at the end of its second once that has
// been worked.
void EndOfFile(bool second_completed) {
  if (replay.frames_read > 0 && !second_completed) FollowWallClock(replay.last_stamp_ns, true);
  lockstep.state = LockstepState::kEnded;
  EndReplay();
}

// After a delivered second, the foreground's step of it. The source is played
// from the foreground's poll: a measurement loop polls once a pass and works
// a pending second in the same pass, so after two more polls the step of that
// second is done, whichever point of its pass the foreground was at when the
// tick came. False until then.
bool AwaitForegroundStep() {
  uint64_t seconds = PeriodicSecondsDelivered();
  if (seconds != lockstep.seconds_seen) {
    lockstep.seconds_seen = seconds;
    lockstep.polls_awaited = KeyPollCount() + 2;
    AwaitKeyPolls(lockstep.polls_awaited);  // the poll doesn't idle until then
  }
  if (lockstep.polls_awaited != 0 && KeyPollCount() >= lockstep.polls_awaited) {
    lockstep.polls_awaited = 0;
  }
  return lockstep.polls_awaited == 0;
}

// The whole second to stop at next for the foreground on the way to
// `target` (the time of the next frame, or where time runs on to): the next
// one; or, when the second under way has had no frame so far and the next
// frame comes after the end of the one that follows, the last whole second
// before that frame that may come at once (SecondsDeliverableAtOnce). The
// foreground then finds the seconds of the stretch all pending when it steps
// the first of them, which had no traffic, and steps the rest at once as
// seconds without traffic, which is what the single steps of a quiet stretch
// would show. A stretch is at most kLongestStretch seconds long, so that the
// pending seconds stay well within what the time base counts.
constexpr int64_t kLongestStretch = 4096;
int64_t NextStop(int64_t target) {
  int64_t boundary = lockstep.next_boundary;
  if (target - boundary < kSecond) return boundary;
  if (replay.last_stamp_ns + lockstep.stamp_to_virtual_ns >= boundary - kSecond) return boundary;
  uint64_t seconds = static_cast<uint64_t>((target - boundary) / kSecond) + 1;
  seconds = std::min({seconds, SecondsDeliverableAtOnce(), uint64_t{kLongestStretch}});
  return boundary + static_cast<int64_t>(seconds - 1) * kSecond;
}

// Moves virtual time to `target`, stopping at every whole second for the
// foreground, or at the end of a stretch of seconds in which nothing comes.
bool AdvanceVirtualTime(int64_t target) {
  if (!AwaitForegroundStep()) return false;
  while (lockstep.virtual_ns < target) {
    int64_t stop = NextStop(target);
    int64_t step_to = std::min(target, stop);
    AdvanceVirtualClock(static_cast<uint64_t>(step_to - lockstep.virtual_ns));
    lockstep.virtual_ns = step_to;
    if (step_to == stop) {
      if (stop != lockstep.next_boundary) lockstep.stretch_seconds = VirtualSecondsDelivered();
      lockstep.next_boundary = stop + kSecond;
      int64_t stamp_ns = lockstep.anchor_stamp_ns + (step_to - lockstep.anchor_virtual_ns);
      FollowWallClock(stamp_ns, true);
      ShowProgress(stamp_ns);
    }
    if (!AwaitForegroundStep()) return false;
  }
  return true;
}

// Moves virtual time to the current frame's time stamp. Most frames fall
// inside the second under way with no step awaited: then the clock advances
// once, and the step is looked for only if that delivered a whole second.
[[gnu::always_inline]] inline bool AdvanceToFrame() {
  int64_t target = replay.stamp_ns + lockstep.stamp_to_virtual_ns;
  if (lockstep.polls_awaited == 0 && target < lockstep.next_boundary &&
      PeriodicSecondsDelivered() == lockstep.seconds_seen) {
    if (target > lockstep.virtual_ns) {
      AdvanceVirtualClock(static_cast<uint64_t>(target - lockstep.virtual_ns));
      lockstep.virtual_ns = target;
      if (PeriodicSecondsDelivered() != lockstep.seconds_seen && !AwaitForegroundStep()) {
        return false;
      }
    }
  } else if (!AdvanceVirtualTime(target)) {
    return false;
  }
  FollowWallClock(replay.stamp_ns);
  return true;
}

// The current frame, read and not yet ready, once time has come to it. A stop
// on the way has left it starting a run of play; it still goes first.
void NoteTimeAtFrame() {
  lockstep.state = lockstep.state == LockstepState::kAfresh ? LockstepState::kReadyAfresh
                                                            : LockstepState::kReady;
}

// The reader has run out. With a run of play under way, time first runs on to
// the end of the last frame's second (the next whole second) and that
// second's step is awaited; otherwise the replay ends at once.
FrameReady FinishPlay() {
  if (lockstep.state != LockstepState::kFinishing) {
    if (lockstep.state == LockstepState::kUnreadAfresh) {
      EndOfFile(false);
      return FrameReady::kNoMore;
    }
    lockstep.state = LockstepState::kFinishing;
    lockstep.finish_ns = lockstep.next_boundary;
  }
  if (!AdvanceVirtualTime(lockstep.finish_ns)) return FrameReady::kNotYet;
  EndOfFile(true);
  return FrameReady::kNoMore;
}

// Gets the current frame ready: read, with time come to it. Not yet while
// the foreground's step of a second is awaited on the way.
FrameReady ReadyLockstepFrame(SourceFrame& frame) {
  switch (lockstep.state) {
    case LockstepState::kEnded:
      return FrameReady::kNoMore;
    case LockstepState::kFinishing:
      return FinishPlay();
    case LockstepState::kUnread:
    case LockstepState::kUnreadAfresh:
      if (!ReadNextFrame()) return FinishPlay();
      lockstep.state =
          lockstep.state == LockstepState::kUnread ? LockstepState::kTimed : LockstepState::kAfresh;
      break;
    default:
      break;
  }
  if (lockstep.state == LockstepState::kTimed || lockstep.state == LockstepState::kAfresh) {
    if (lockstep.state == LockstepState::kAfresh) {
      Anchor();
      lockstep.state = LockstepState::kTimed;
    }
    if (!AdvanceToFrame()) return FrameReady::kNotYet;
    NoteTimeAtFrame();
  }
  frame = replay.current;
  return FrameReady::kReady;
}

// Moves past the frame just handed on. A stop while it was handed on (the
// receiver set another mode) has left it starting a run of play, and the next
// frame starts one instead.
void ConsumeLockstepFrame() {
  replay.last_stamp_ns = replay.stamp_ns;
  lockstep.state = lockstep.state == LockstepState::kReady ? LockstepState::kUnread
                                                           : LockstepState::kUnreadAfresh;
}

// Finishes TakeNextFrame the long way for the frame it has taken: moves
// virtual time to the frame, delivering the periodic interrupts due on the
// way (they find the frame read and not yet ready), looks for the
// foreground's step only if a whole second was delivered, and sets the DOS
// clock.
[[gnu::noinline]] FrameReady AdvanceToTakenFrame() {
  lockstep.state = LockstepState::kTimed;
  int64_t target = replay.stamp_ns + lockstep.stamp_to_virtual_ns;
  if (target > lockstep.virtual_ns) {
    int64_t from = lockstep.virtual_ns;
    lockstep.virtual_ns = target;
    AdvanceVirtualClock(static_cast<uint64_t>(target - from));
    if (VirtualSecondsDelivered() != lockstep.seconds_seen && !AwaitForegroundStep()) {
      return FrameReady::kNotYet;
    }
  }
  // The stamp is read from `replay` again rather than kept across the calls
  // above, whose handlers may have set another mode.
  FollowWallClock(replay.stamp_ns);
  NoteTimeAtFrame();
  return FrameReady::kReady;
}

// Shows the progress line, then finishes TakeNextFrame the long way.
[[gnu::noinline]] FrameReady ShowProgressAndAdvance() {
  ShowProgress(replay.stamp_ns);
  return AdvanceToTakenFrame();
}

// Moves past the frame just handed on and gets the next one ready in
// `frame`: ConsumeLockstepFrame and then ReadyLockstepFrame, done here for the
// common case. That is the next record of the run, with no jump, inside the
// second under way, with the seconds delivered as last seen, after a frame of
// the run of play under way (a frame that goes first after a stop starts
// another run), and passing the capture filter if there is one (the long way
// reads past a record that doesn't). Time comes to it in one short advance, which delivers
// nothing; else the long way, where periodic interrupts are delivered.
[[gnu::always_inline]] inline FrameReady TakeNextFrame(SourceFrame& frame) {
  CaptureRecord record;
  const uint8_t* after;
  if (lockstep.state != LockstepState::kReady || !PeekRunRecord(replay.run, record, after)) {
    ConsumeLockstepFrame();
    return ReadyLockstepFrame(frame);
  }
  int64_t stamp_ns = RecordStamp(record);
  int64_t target = stamp_ns + lockstep.stamp_to_virtual_ns;
  if (stamp_ns - replay.stamp_ns > kLongestGap || target >= lockstep.next_boundary ||
      VirtualSecondsDelivered() != lockstep.seconds_seen ||
      (FrameFilterActive() &&
       !FramePassesFilter(record.bytes, record.len, std::min(record.caplen, record.len)))) {
    ConsumeLockstepFrame();
    return ReadyLockstepFrame(frame);
  }
  // The frame just handed on was ready and so is this one once time has
  // come to it: the state stays kReady on the short way.
  replay.last_stamp_ns = replay.stamp_ns;
  TakeRunRecord(replay.run, after);
  frame = RecordFrame(record);
  replay.stamp_ns = stamp_ns;
  if ((++replay.frames_read & 1023) == 0) [[unlikely]] {
    return ShowProgressAndAdvance();
  }
  if (target > lockstep.virtual_ns) {
    if (!AdvanceVirtualClockShort(static_cast<uint64_t>(target - lockstep.virtual_ns))) {
      return AdvanceToTakenFrame();
    }
    lockstep.virtual_ns = target;
  }
  FollowWallClock(stamp_ns);
  return FrameReady::kReady;
}

template <DeliveryKind kind>
SourcePlay PlayLockstepAs(int count) {
  // The frame handed on is the current one: it stays so when it isn't.
  SourceFrame& frame = replay.current;
  FrameReady got = ReadyLockstepFrame(frame);
  if (got != FrameReady::kReady) {
    return got == FrameReady::kNoMore ? SourcePlay::kEnded : SourcePlay::kNothingYet;
  }
  if (!DriverEnterBatch()) return SourcePlay::kNothingYet;
  SourcePlay played = SourcePlay::kPlayed;
  for (int in_batch = 1;; ++in_batch) {
    FrameDelivery delivered = DeliverFrame<kind>(frame);
    if (delivered == FrameDelivery::kNotTaken) break;
    if (delivered == FrameDelivery::kLast || in_batch >= count) {
      ConsumeLockstepFrame();
      break;
    }
    got = TakeNextFrame(frame);
    if (got != FrameReady::kReady) [[unlikely]] {
      if (got == FrameReady::kNoMore) played = SourcePlay::kEnded;
      break;
    }
  }
  DriverLeaveBatch();
  return played;
}

SourcePlay PlayLockstep(int count, bool /*may_wait*/) {
  return PlayWithVlanStrip<kLockstepDelivery>(
      [count]<DeliveryKind kind>() { return PlayLockstepAs<kind>(count); });
}

int OpenLockstep(const std::string& path, SourceIdentity& identity, std::string& error) {
  lockstep = LockstepFile{};
  int got = OpenReplay(path, identity, error);
  if (got < 0) return -1;
  lockstep.state = got == 1 ? LockstepState::kAfresh : LockstepState::kEnded;
  PlayFromForegroundPoll();
  UseVirtualClockDrive();
  // Before the first run of play the DOS clock stands at the first frame.
  if (got == 1) FollowWallClock(replay.stamp_ns, true);
  return 0;
}

void CloseLockstep() {
  CloseReplay();
  UseRealTimeClockDrive();
  lockstep = LockstepFile{};
}

void ApplyLockstepMode(int mode) {
  if (mode == 6) return;
  switch (lockstep.state) {
    case LockstepState::kEnded:
      return;
    case LockstepState::kFinishing:
      EndOfFile(false);  // stopped before the last second was worked
      return;
    case LockstepState::kUnread:
    case LockstepState::kUnreadAfresh:
      if (!ReadNextFrame()) {
        EndOfFile(false);
        return;
      }
      break;
    default:
      break;
  }
  // Every start of play counts the capture's time afresh from the next frame,
  // also from one that was ready when play stopped. While the file doesn't
  // play, the DOS clock stands at the time of that frame, where the next run
  // of play starts, as it stands at the first frame's before the first run.
  // (The clock may have been moved on towards that frame, or not, as the stop
  // came.)
  lockstep.state = LockstepState::kAfresh;
  FollowWallClock(replay.stamp_ns, true);
}

}  // namespace

bool LockstepQuietStretchPending() {
  return lockstep.stretch_seconds != 0 && lockstep.stretch_seconds == VirtualSecondsDelivered();
}

const FrameSourceOps kLockstepFileSource = {
    .prefix = "file:",
    .play_mode = 6,
    .open = OpenLockstep,
    .close = CloseLockstep,
    .apply_mode = ApplyLockstepMode,
    .play = PlayLockstep,
    .read_statistics = nullptr,
    .played_out = ReplayPlayedOut,
};
