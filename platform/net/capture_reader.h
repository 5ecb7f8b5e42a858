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
// time. A run is the first record, read as ReadCaptureRecord reads it, and
// the records after it that lie whole in the block already (libpcap's files:
// one record a run), so the file is read only for a run's first record.
int ReadCaptureRecords(CaptureRecord* records, int count, std::string& error);
void CloseCaptureReader();

// How far the reader is through the file, in bytes (past the records handed
// out last, the whole run of ReadCaptureRecords), and the file's size (0 when
// it has none, such as a pipe).
uint64_t CaptureReaderOffset();
uint64_t CaptureReaderSize();
