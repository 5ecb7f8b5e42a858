// The capture reader: classic pcap in blocks of our own, the rest through
// libpcap. The block reader follows libpcap's own rules for records, so a
// file plays the same either way:
//   - a record header or its data cut short by the end of the file is damage;
//   - a record longer than any Ethernet snapshot (256 KiB) is damage;
//   - a record longer than the file's snapshot length, but not absurd, keeps
//     only the snapshot length's bytes (files from systems that wrote a wrong
//     snapshot length in the header);
//   - files before version 2.3 have the two lengths the other way round, and
//     version 2.3 files may have (when the kept length exceeds the wire's);
//   - microsecond stamps are given in nanoseconds.
#include "platform/net/capture_reader.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMagicMicro = 0xA1B2C3D4;
constexpr uint32_t kMagicNano = 0xA1B23C4D;
constexpr uint32_t kFileHeaderSize = 24;
constexpr uint32_t kRecordHeaderSize = kCaptureRecordHeaderSize;
constexpr uint32_t kMaxRecordBytes = kCaptureMaxRecordBytes;
// One read() at most this much: 64 KiB stay in the core's own cache, of any
// size, between the kernel's copy and the records' use, where blocks of
// megabytes went out to memory and came back.
constexpr size_t kBlockBytes = size_t{64} << 10;

enum class LengthOrder { kNormal, kSwapped, kMaybeSwapped };

struct BlockReader {
  int fd = -1;
  bool swapped = false;  // the file's byte order is not ours
  bool nano = false;
  LengthOrder lengths = LengthOrder::kNormal;
  uint32_t snapshot = kMaxRecordBytes;
  bool file_ended = false;
  int read_errno = 0;
  uint64_t bytes_read = 0;  // from the file's start, header included
};

struct ReaderState {
  bool blocks = false;  // the block reader, else libpcap
  pcap_t* pcap = nullptr;
  BlockReader reader;
  uint64_t size = 0;
};

ReaderState state;
// Room for a whole block after the tail of the previous one, so that a record
// (at most kMaxRecordBytes and its header) always fits once the tail has moved
// to the front; and a record header's more, never read into, so that a header
// may be looked at before its bytes are known to be there.
constexpr size_t kBlockRoom = kBlockBytes + kMaxRecordBytes + kRecordHeaderSize;
alignas(64) uint8_t block[kBlockRoom + kRecordHeaderSize];
// libpcap's stream reads a replay front to back: large reads.
char stream_buffer[1 << 20];

// The unread bytes of the block are [next, end). A file of our byte order
// with its lengths the usual way round (`native`) has its record headers as
// a run hands them out; the others' are put so in the block first.
struct BlockView {
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  bool native = false;
};
BlockView view;

// The unread bytes of the block, as offsets into it.
size_t Begin() { return static_cast<size_t>(view.next - block); }
size_t End() { return static_cast<size_t>(view.end - block); }
size_t Unread() { return static_cast<size_t>(view.end - view.next); }

uint32_t Load32(const uint8_t* at, bool swapped) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return swapped ? __builtin_bswap32(value) : value;
}

// Makes `need` bytes available at `begin`, once fewer are; false when the
// file ends or fails first (then what there is stays available).
[[gnu::noinline]] bool Refill(size_t need) {
  BlockReader& r = state.reader;
  if (Begin() > 0) {
    size_t unread = Unread();
    std::memmove(block, view.next, unread);
    view.next = block;
    view.end = block + unread;
  }
  while (End() < need && !r.file_ended) {
    size_t room = kBlockRoom - End();
    ssize_t got = read(r.fd, block + End(), room < kBlockBytes ? room : kBlockBytes);
    if (got > 0) {
      view.end += got;
      r.bytes_read += static_cast<uint64_t>(got);
    } else if (got == 0) {
      r.file_ended = true;
    } else if (errno != EINTR) {
      r.read_errno = errno;
      r.file_ended = true;
    }
  }
  return End() >= need;
}

inline bool Fill(size_t need) { return Unread() >= need || Refill(need); }

// The reason a record could not be read in whole: a read error, or the file
// cut short.
void SayShort(const char* what, size_t wanted, std::string& error) {
  const BlockReader& r = state.reader;
  char text[160];
  if (r.read_errno != 0) {
    std::snprintf(text, sizeof text, "error reading dump file: %s", std::strerror(r.read_errno));
  } else {
    std::snprintf(text, sizeof text, "truncated dump file; tried to read %zu %s, only got %zu",
                  wanted, what, Unread());
  }
  error = text;
}

struct RecordHeader {
  uint32_t seconds;
  uint32_t fraction;
  uint32_t caplen;
  uint32_t len;
};

inline RecordHeader DecodeHeader(const uint8_t* header) {
  const BlockReader& r = state.reader;
  RecordHeader h = {Load32(header, r.swapped), Load32(header + 4, r.swapped),
                    Load32(header + 8, r.swapped), Load32(header + 12, r.swapped)};
  if (r.lengths == LengthOrder::kSwapped ||
      (r.lengths == LengthOrder::kMaybeSwapped && h.caplen > h.len)) {
    std::swap(h.caplen, h.len);
  }
  return h;
}

// Hands out the record whose header and data start at `next` and moves past
// it.
inline void TakeRecord(const RecordHeader& h, CaptureRecord& record) {
  const BlockReader& r = state.reader;
  record.bytes = view.next + kRecordHeaderSize;
  record.caplen = h.caplen > r.snapshot ? r.snapshot : h.caplen;
  record.len = h.len;
  record.seconds = h.seconds;
  record.subsecond_ns = r.nano ? int64_t{h.fraction} : int64_t{h.fraction} * 1000;
  view.next += kRecordHeaderSize + size_t{h.caplen};
}

int ReadBlockRecord(CaptureRecord& record, std::string& error) {
  BlockReader& r = state.reader;
  if (!Fill(kRecordHeaderSize)) {
    if (Unread() == 0 && r.read_errno == 0) return 0;
    SayShort("header bytes", kRecordHeaderSize, error);
    return -1;
  }
  RecordHeader h = DecodeHeader(view.next);
  if (h.caplen > kMaxRecordBytes) {
    char text[160];
    if (h.caplen > r.snapshot) {
      std::snprintf(text, sizeof text,
                    "invalid packet capture length %u, bigger than snaplen of %u", h.caplen,
                    r.snapshot);
    } else {
      std::snprintf(text, sizeof text,
                    "invalid packet capture length %u, bigger than maximum of %u", h.caplen,
                    kMaxRecordBytes);
    }
    error = text;
    return -1;
  }
  if (!Fill(kRecordHeaderSize + size_t{h.caplen})) {
    view.next += kRecordHeaderSize;
    SayShort("captured bytes", h.caplen, error);
    return -1;
  }
  TakeRecord(h, record);
  return 1;
}

// The size of the record at `at` (header included) when it lies whole before
// `end` and is sound, else 0.
size_t WholeRecordSize(const uint8_t* at, const uint8_t* end) {
  size_t have = static_cast<size_t>(end - at);
  if (have < kRecordHeaderSize) return 0;
  RecordHeader h = DecodeHeader(at);
  if (h.caplen > kMaxRecordBytes || have < kRecordHeaderSize + size_t{h.caplen}) return 0;
  return kRecordHeaderSize + size_t{h.caplen};
}

// Lends out the records after the first of a run, up to `count`, where they
// lie in the block. In a file of our byte order with its lengths the usual
// way round they are as the run gives them, and the caller finds where each
// ends as it takes it (a separate walk to the run's end would wait on each
// header in turn). The other files' records that lie whole are put so where
// they lie first (the block is the reader's own, and a record taken is never
// read from it again), and the run ends with them.
void LendRun(CaptureRun& run, int count) {
  const BlockReader& r = state.reader;
  uint8_t* at = block + Begin();
  run.next = at;
  run.end = view.end;
  run.left = count;
  run.snapshot = r.snapshot;
  run.fraction_ns = r.nano ? 1 : 1000;
  if (view.native) return;
  int whole = 0;
  for (; whole < count; ++whole) {
    size_t size = WholeRecordSize(at, view.end);
    if (size == 0) break;
    RecordHeader h = DecodeHeader(at);
    const uint32_t fields[4] = {h.seconds, h.fraction, h.caplen, h.len};
    std::memcpy(at, fields, sizeof fields);
    at += size;
  }
  run.end = at;
  run.left = whole;
}

int ReadLibpcapRecord(CaptureRecord& record, std::string& error) {
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int got = pcap_next_ex(state.pcap, &header, &data);
  if (got == 1) {
    record.bytes = data;
    record.caplen = header->caplen;
    record.len = header->len;
    // Opened with nanosecond precision: tv_usec holds nanoseconds. A pcap
    // record's seconds are unsigned 32-bit, which libpcap reads as signed.
    int64_t seconds = static_cast<int64_t>(header->ts.tv_sec);
    if (seconds < 0 && seconds >= -(int64_t{1} << 31)) seconds += int64_t{1} << 32;
    // pcapng stamps are 64-bit, scaled by the interface's resolution and
    // moved by its offset: the file source takes the same range of seconds
    // as a pcap record has (1970 to 2106), a stamp outside it is damage.
    if (seconds < 0 || seconds > int64_t{0xFFFFFFFF}) {
      error = "time stamp out of range (" + std::to_string(static_cast<long long>(seconds)) +
              " s since 1970)";
      return -1;
    }
    record.seconds = seconds;
    record.subsecond_ns = static_cast<int64_t>(header->ts.tv_usec);
    return 1;
  }
  if (got == PCAP_ERROR_BREAK) return 0;
  error = pcap_geterr(state.pcap);
  return -1;
}

// True for a regular file that starts with a classic pcap header.
bool IsClassicPcap(int fd, const struct stat& info, bool& swapped, bool& nano) {
  if (!S_ISREG(info.st_mode)) return false;
  uint8_t magic_bytes[4];
  if (pread(fd, magic_bytes, 4, 0) != 4) return false;
  uint32_t magic = Load32(magic_bytes, false);
  for (bool swap : {false, true}) {
    uint32_t m = swap ? __builtin_bswap32(magic) : magic;
    if (m == kMagicMicro || m == kMagicNano) {
      swapped = swap;
      nano = m == kMagicNano;
      return true;
    }
  }
  return false;
}

}  // namespace

int OpenCaptureReader(const std::string& path, std::string& error) {
  CloseCaptureReader();
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    error = std::strerror(errno);
    return -1;
  }
  std::setvbuf(stream, stream_buffer, _IOFBF, sizeof stream_buffer);
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  state.pcap = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_NANO, errbuf);
  if (state.pcap == nullptr) {
    std::fclose(stream);
    error = std::string("not a capture libpcap can read (") + errbuf + ")";
    return -1;
  }
  int link = pcap_datalink(state.pcap);
  if (link != DLT_EN10MB) {
    const char* name = pcap_datalink_val_to_name(link);
    error = std::string("link type ") + (name != nullptr ? name : std::to_string(link)) +
            " is not Ethernet";
    CloseCaptureReader();
    return -1;
  }
  struct stat info = {};
  if (fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode)) {
    state.size = static_cast<uint64_t>(info.st_size);
  }
  bool swapped = false;
  bool nano = false;
  if (!IsClassicPcap(fileno(stream), info, swapped, nano)) return 0;
  // libpcap has checked the header; the records are ours from here.
  int fd = dup(fileno(stream));
  if (fd < 0 || lseek(fd, kFileHeaderSize, SEEK_SET) != kFileHeaderSize) {
    if (fd >= 0) close(fd);
    return 0;  // libpcap reads on
  }
  BlockReader& r = state.reader;
  r = BlockReader{};
  view = BlockView{block, block, false};
  r.fd = fd;
  r.swapped = swapped;
  r.nano = nano;
  r.bytes_read = kFileHeaderSize;
  int snapshot = pcap_snapshot(state.pcap);
  r.snapshot = snapshot > 0 ? static_cast<uint32_t>(snapshot) : kMaxRecordBytes;
  int major = pcap_major_version(state.pcap);
  int minor = pcap_minor_version(state.pcap);
  if (major < 2 || (major == 2 && minor < 3)) {
    r.lengths = LengthOrder::kSwapped;
  } else if (major == 2 && minor == 3) {
    r.lengths = LengthOrder::kMaybeSwapped;
  }
  view.native = !swapped && r.lengths == LengthOrder::kNormal;
  pcap_close(state.pcap);
  state.pcap = nullptr;
  state.blocks = true;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

int ReadCaptureRecord(CaptureRecord& record, std::string& error) {
  if (state.blocks) return ReadBlockRecord(record, error);
  if (state.pcap != nullptr) return ReadLibpcapRecord(record, error);
  return 0;
}

int ReadCaptureRun(CaptureRecord& first, CaptureRun& run, int count, std::string& error) {
  if (state.blocks && run.next != nullptr) view.next = run.next;  // where the run was left
  int got = ReadCaptureRecord(first, error);
  run = CaptureRun{};
  if (got == 1 && state.blocks && count > 1) LendRun(run, count - 1);
  return got;
}

uint64_t CaptureRunOffset(const CaptureRun& run) {
  if (!state.blocks || run.next == nullptr) return CaptureReaderOffset();
  const uint8_t* at = run.next;
  for (int i = 0; i < run.left; ++i) {
    uint32_t caplen;
    std::memcpy(&caplen, at + 8, 4);
    if (caplen > kMaxRecordBytes ||
        static_cast<size_t>(run.end - at) < kRecordHeaderSize + size_t{caplen}) {
      break;
    }
    at += kRecordHeaderSize + caplen;
  }
  return state.reader.bytes_read - static_cast<size_t>(view.end - at);
}

void CloseCaptureReader() {
  if (state.pcap != nullptr) pcap_close(state.pcap);
  if (state.reader.fd >= 0) close(state.reader.fd);
  state = ReaderState{};
  view = BlockView{};
}

uint64_t CaptureReaderOffset() {
  if (state.blocks) return state.reader.bytes_read - Unread();
  if (state.pcap != nullptr) {
    long at = std::ftell(pcap_file(state.pcap));
    return at > 0 ? static_cast<uint64_t>(at) : 0;
  }
  return 0;
}

uint64_t CaptureReaderSize() { return state.size; }
