// The capture a file source replays: a pcap or pcapng capture (Ethernet
// only), read in runs of records (platform/net/capture_reader.h) and handed
// out frame by frame to the paced and the lockstep source.
#include "platform/net/source_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/dos/host_keys.h"
#include "platform/dos/host_messages.h"
#include "platform/net/frame_filter.h"
#include "platform/net/replay_progress.h"

CaptureReplay replay;

namespace {

std::string record_damage;  // why the replay ended at a damaged record
std::atomic<bool> played_out{false};

// Reads the next record as the current frame: 1 read, 0 end of file, -1
// damaged (the reason in `error`). The next record of the run is taken where
// it lies; past the run, the reader reads the next. A record the capture
// filter doesn't pass is read past, as if it had never been on the wire; it
// still counts among the file's frames, for the messages that number them.
int ReadRecord(std::string& error) {
  int64_t previous_ns = replay.stamp_ns;  // of the record read before
  for (;;) {
    CaptureRecord record;
    const uint8_t* after;
    if (PeekRunRecord(replay.run, record, after)) {
      TakeRunRecord(replay.run, after);
    } else {
      int got = ReadCaptureRun(record, replay.run, kRecordRun, error);
      if (got != 1) return got;
    }
    int64_t stamp_ns = RecordStamp(record);
    if (replay.frames_read > 0 && stamp_ns - previous_ns > kLongestGap) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "frame %llu is stamped %lld s after the frame before it, more than 30 days",
                    static_cast<unsigned long long>(replay.frames_read + 1),
                    static_cast<long long>((stamp_ns - previous_ns) / kSecond));
      error = text;
      return -1;
    }
    previous_ns = stamp_ns;
    if (++replay.frames_read == 1) replay.first_stamp_ns = stamp_ns;
    if ((replay.frames_read & 1023) == 0) ShowProgress(stamp_ns);
    const SourceFrame frame = RecordFrame(record);
    if (FrameFilterActive() && !FramePassesFilter(frame.bytes, frame.wire_length, frame.held)) {
      continue;
    }
    replay.current = frame;
    replay.stamp_ns = stamp_ns;
    return 1;
  }
}

}  // namespace

// The share of the file is told past the run under way.
[[gnu::noinline, gnu::cold]] void ShowProgress(int64_t stamp_ns) {
  NoteReplayProgress(replay.frames_read, stamp_ns - replay.first_stamp_ns,
                     CaptureRunOffset(replay.run), CaptureReaderSize());
}

int OpenReplay(const std::string& path, SourceIdentity& identity, std::string& error) {
  replay = CaptureReplay{};
  played_out.store(false, std::memory_order_release);
  replay.path = path;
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
  std::string damage;
  int got = ReadRecord(damage);
  if (got < 0) {
    error = "capture file " + path + ": damaged or truncated capture (" + damage + ")";
    CloseCaptureReader();
    return -1;
  }
  if (got == 0) EndReplay();
  identity = EthernetIdentity("FILE packet driver", 1514);
  const uint8_t address[6] = {0x02, 0x00, 0x00, 0x46, 0x49, 0x4C};
  std::memcpy(identity.address, address, 6);
  return got;
}

void CloseReplay() {
  StopReplayProgress();
  CloseCaptureReader();
  replay = CaptureReplay{};
}

bool ReadNextFrame() {
  int got = ReadRecord(record_damage);
  if (got <= 0) [[unlikely]] {
    if (got < 0) {
      ClearReplayProgress();
      ReportHostMessage("%s: damaged record after frame %llu, replay ends there (%s)",
                        replay.path.c_str(), static_cast<unsigned long long>(replay.frames_read),
                        record_damage.c_str());
    }
    return false;
  }
  return true;
}

void EndReplay() {
  StopReplayProgress();
  played_out.store(true, std::memory_order_release);
  WakeForeground();
}

bool ReplayPlayedOut() { return played_out.load(std::memory_order_acquire); }
