// Reads the records of a capture file front to back for the file source.
//
// Classic pcap files (either byte order, micro- or nanosecond stamps) are read
// here in large blocks with read(), and each record is handed out where it
// lies in the block, without a copy. pcapng and every other format libpcap
// knows are read through libpcap. Both ways give the same records and refuse
// the same files: libpcap checks the file's header, its link type and its
// snapshot length in both cases.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// A classic pcap record's header, and the longest record data there is
// (libpcap's largest Ethernet snapshot): longer is damage.
constexpr uint32_t kCaptureRecordHeaderSize = 16;
constexpr uint32_t kCaptureMaxRecordBytes = 262144;

struct CaptureRecord {
  const uint8_t* bytes = nullptr;  // valid until the next read or close
  uint32_t caplen = 0;             // bytes kept (at most the file's snapshot length)
  uint32_t len = 0;                // length on the wire
  int64_t seconds = 0;             // the record's seconds, 0 to 2^32 - 1 (pcapng: else damaged)
  int64_t subsecond_ns = 0;        // its fraction, in nanoseconds, as the file says it
};

// Opens `path`, an Ethernet capture. Returns 0, or -1 with a one-line reason
// in `error` (the path not included): the file can't be opened, isn't a
// capture, or its link type is not Ethernet.
int OpenCaptureReader(const std::string& path, std::string& error);
// The next record: 1 read, 0 end of the file, -1 damaged (reason in `error`).
int ReadCaptureRecord(CaptureRecord& record, std::string& error);
// The records after the first of a run, where they lie in the reader's block,
// lent to the caller until the next read: each is taken with PeekRunRecord
// and TakeRunRecord, as ReadCaptureRecord would give it. A record that
// doesn't lie whole in the block, or is damaged, ends the run; the next
// ReadCaptureRun reads it, or tells what is wrong with it.
struct CaptureRun {
  const uint8_t* next = nullptr;  // the next record's header, in our byte order
  const uint8_t* end = nullptr;   // the end of the bytes the run's records may lie in
  int left = 0;                   // how many more records the run may give at most
  uint32_t snapshot = 0;
  uint32_t fraction_ns = 0;  // what a unit of a stamp's fraction is worth (1 or 1000)
};
// The next run of records: the first read as ReadCaptureRecord reads it (1,
// or as ReadCaptureRecord 0 at the end and -1 when it is damaged), then in
// `run` the records after it that lie whole in the block already, up to
// `count` in all (none for libpcap's files). So the file is read only for a
// run's first record. `run` is the one the call before lent out (or a fresh
// one at the first call): the reader goes on where the caller left it. A
// reader read in runs is read by ReadCaptureRun only.
int ReadCaptureRun(CaptureRecord& first, CaptureRun& run, int count, std::string& error);
// The run's next record, not taken yet: false when the run has none. `after`
// is where the record after it starts, for TakeRunRecord.
[[gnu::always_inline]] inline bool PeekRunRecord(const CaptureRun& run, CaptureRecord& record,
                                                 const uint8_t*& after) {
  if (run.left == 0) return false;
  uint32_t fields[4];  // seconds, fraction, kept length, wire length
  std::memcpy(fields, run.next, sizeof fields);
  if (fields[2] > kCaptureMaxRecordBytes ||
      static_cast<size_t>(run.end - run.next) < kCaptureRecordHeaderSize + size_t{fields[2]}) {
    return false;
  }
  record.bytes = run.next + kCaptureRecordHeaderSize;
  record.caplen = fields[2] > run.snapshot ? run.snapshot : fields[2];
  record.len = fields[3];
  record.seconds = fields[0];
  record.subsecond_ns = int64_t{fields[1]} * run.fraction_ns;
  after = record.bytes + fields[2];
  return true;
}
inline void TakeRunRecord(CaptureRun& run, const uint8_t* after) {
  run.next = after;
  --run.left;
}
// CaptureReaderOffset past the records the run may still give that lie whole
// in the block (all of them, and the reader's offset, when the run has none).
uint64_t CaptureRunOffset(const CaptureRun& run);
void CloseCaptureReader();

// How far the reader is through the file, in bytes (past the records handed
// out last; read in runs, past a run's first record), and the file's size (0
// when it has none, such as a pipe).
uint64_t CaptureReaderOffset();
uint64_t CaptureReaderSize();
