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
// The next records, up to `count` of them, all valid until the next read:
// how many (at least 1), or as ReadCaptureRecord 0 at the end and -1 when the
// next record is damaged. The records before a damaged one come first, the
// damage with the next call: the same records and the same end as one at a
// time.
int ReadCaptureRecords(CaptureRecord* records, int count, std::string& error);
void CloseCaptureReader();

// How far the reader is through the file, in bytes (past the records handed
// out last), and the file's size (0 when it has none, such as a pipe).
uint64_t CaptureReaderOffset();
uint64_t CaptureReaderSize();

// Records taken one by one where they lie, for a reader that goes through a
// file's records in runs (the file source). The block reader's unread bytes
// are [next, end); `fraction_ns` is what a unit of a record's stamp fraction
// is worth in nanoseconds (1 or 1000) when its records may be taken inline,
// and 0 when they go through ReadCaptureRecord only (libpcap's files, files
// in the other byte order or with the lengths the other way round).
struct CaptureBlockView {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  uint32_t snapshot = 0;
  uint32_t fraction_ns = 0;
};
inline CaptureBlockView capture_block_view;

// A record read inline: its bytes, its kept and wire lengths, its stamp, and
// where the record after it starts.
struct InlineRecord {
  const uint8_t* bytes;
  uint32_t caplen;  // at most the snapshot length, as ReadCaptureRecord gives it
  uint32_t len;
  int64_t stamp_ns;
  const uint8_t* after;
};

// The record whose header is at `at` in the block, as ReadCaptureRecord
// would give it, its length not checked.
[[gnu::always_inline]] inline void DecodeInlineRecord(const uint8_t* at, InlineRecord& record) {
  const CaptureBlockView& view = capture_block_view;
  auto field = [at](int i) {  // seconds, fraction, kept length, wire length
    uint32_t value;
    std::memcpy(&value, at + 4 * i, 4);
    return value;
  };
  uint32_t caplen = field(2);
  record.bytes = at + kCaptureRecordHeaderSize;
  record.caplen = caplen > view.snapshot ? view.snapshot : caplen;
  record.len = field(3);
  record.stamp_ns = int64_t{field(0)} * 1000000000 + int64_t{field(1)} * view.fraction_ns;
  record.after = at + kCaptureRecordHeaderSize + caplen;
}

// With `fraction_ns` not 0 only: the next record when it lies whole and sound
// in the block, as ReadCaptureRecord would give it; false otherwise
// (ReadCaptureRecord reads it, or tells what is wrong with it). Nothing is
// taken until TakeInlineRecord. The block has room for a header past its
// end, so the header is read before its bytes are known to be there.
[[gnu::always_inline]] inline bool PeekInlineRecord(InlineRecord& record) {
  const CaptureBlockView& view = capture_block_view;
  const uint8_t* at = view.next;
  uint32_t caplen;
  std::memcpy(&caplen, at + 8, 4);
  if (caplen > kCaptureMaxRecordBytes ||
      static_cast<size_t>(view.end - at) < kCaptureRecordHeaderSize + size_t{caplen}) {
    return false;
  }
  DecodeInlineRecord(at, record);
  return true;
}
inline void TakeInlineRecord(const InlineRecord& record) { capture_block_view.next = record.after; }

// Whether the next record lies whole in the block, so that ReadCaptureRecord
// gives it without reading the file (false with libpcap).
bool NextCaptureRecordWhole();
// CaptureReaderOffset past up to `records` more records that lie whole in
// the block, stopping at the first that doesn't.
uint64_t CaptureReaderOffsetAhead(int records);
