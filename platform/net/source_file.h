// The capture that a file source replays, and what its two sources do with it
// alike: the paced source (source_paced.cpp) hands each frame on at its time
// stamp's distance from the start of play, the lockstep source
// (source_lockstep.cpp) moves the virtual clock to each frame's stamp first.
// Either plays only while the receive mode is 6 and stands where it stopped
// otherwise; each time play starts, the next frame is played at once and the
// capture's time is measured from it. One of them is resident at a time, and
// it alone uses the record below.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/net/capture_reader.h"
#include "platform/net/frame_source.h"

constexpr int64_t kSecond = 1000000000;
// A jump forward between two frames longer than this is damage, not a pause
// of the segment: a lockstep replay would step through every second of it, a
// paced one wait for it.
constexpr int64_t kLongestGap = 30 * 24 * 3600 * kSecond;
// The reader's records are read in runs of up to this many, each run ending
// early at the first record that doesn't lie whole in the reader's block.
constexpr int kRecordRun = 64;

struct CaptureReplay {
  std::string path;
  // The rest of the run read last (ReadCaptureRun), valid until the next run
  // is read, and the current frame: the record read last.
  CaptureRun run;
  SourceFrame current;
  uint64_t frames_read = 0;
  int64_t stamp_ns = 0;        // of the current frame
  int64_t last_stamp_ns = 0;   // of the last frame handed on
  int64_t first_stamp_ns = 0;  // of the first frame, for the progress line
};
extern CaptureReplay replay;

// A record's time stamp, in nanoseconds since 1970. Its seconds are unsigned
// 32-bit: a stamp from 2038 on is not negative, and no capture is older
// than 1970.
inline int64_t RecordStamp(const CaptureRecord& record) {
  return record.seconds * kSecond + record.subsecond_ns;
}

// The frame of a record: as many of its bytes as were kept, up to its length
// on the wire.
inline SourceFrame RecordFrame(const CaptureRecord& record) {
  return SourceFrame{record.bytes, std::min(record.caplen, record.len), record.len, false};
}

// Opens the capture at `path` and reads its first record as the current
// frame: 1 read; 0 the capture holds no frame (then it has played out
// already); -1 refused, with a one-line reason in `error`. Also gives the
// driver's identity.
int OpenReplay(const std::string& path, SourceIdentity& identity, std::string& error);
void CloseReplay();

// Reads the next record as the current frame. False at the end of the file
// or at a damaged record (told on standard error), where the frames end.
bool ReadNextFrame();

// The replay is over: the progress line goes, the file has played out, and
// the foreground is woken (a key script may wait for it).
void EndReplay();
bool ReplayPlayedOut();

// The progress line (a headless replay on a terminal), at the capture's time
// `stamp_ns`.
void ShowProgress(int64_t stamp_ns);
