// A capture file's bytes through the whole receive path: the capture reader
// (classic pcap in blocks, pcapng and the rest through libpcap), the
// receiver's two calls for every record as the driver makes them, the
// classification, the node table and the capture ring, and then every
// captured frame decoded as the capture list shows it and dumped in hex.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "accounting/node_table.h"
#include "analysis/capture_list.h"
#include "analysis/decode_frame.h"
#include "analysis/frame_dump.h"
#include "fuzz/fuzz_scratch.h"
#include "platform/net/capture_reader.h"
#include "platform/pc/regs.h"

namespace {

constexpr int kMaxRecords = 20000;

void Deliver(const CaptureRecord& record) {
  uint16_t length = static_cast<uint16_t>(record.len < 65535 ? record.len : 65535);
  Regs first = ZeroRegs();
  first.ax = 0;
  first.bx = 1;
  first.cx = length;
  AccountingReceiver(first);
  if (first.es_di == nullptr) std::abort();  // the receiver refuses no frame
  uint8_t* buffer = static_cast<uint8_t*>(first.es_di);
  uint32_t kept = record.caplen < length ? record.caplen : length;
  std::memcpy(buffer, record.bytes, kept);
  std::memset(buffer + kept, 0, length - kept);
  Regs second = ZeroRegs();
  second.ax = 1;
  second.bx = 1;
  second.cx = length;
  second.ds_si = buffer;
  AccountingReceiver(second);
}

void ShowCapture() {
  uint16_t count = CapturedCount();
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* slot = CapturedFrame(i);
    if (slot == nullptr) std::abort();
    CapturedBytes frame = HeldBytes(slot, CapturedLength(i));
    ProtocolName name;
    DecodeProtocolName(frame, name);
    if (std::strlen(name.text) != kProtocolNameLength) std::abort();
    uint8_t ip[4];
    FrameIpAddress(frame, 0, ip);
    FrameIpAddress(frame, 1, ip);
    if (IntervalMilliseconds(CapturedInterval(i)) > 99999) std::abort();
    DumpLines lines;
    FormatDumpLines(slot, lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzScratch();
  if (AllocCaptureBuffer() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile("capture", data, size);
  ResetAccounting();
  RestartCapture();
  SetCaptureMode(kCaptureRing);
  std::string error;
  if (OpenCaptureReader("capture", error) != 0) {
    if (error.empty()) std::abort();  // every refusal names its reason
    return 0;
  }
  CaptureRecord record;
  int got = 0;
  for (int n = 0; n < kMaxRecords && (got = ReadCaptureRecord(record, error)) == 1; ++n) {
    // What the file source's arithmetic builds on: a stamp in unsigned
    // 32-bit seconds and a fraction of at most 2^32 units (a damaged pcap
    // record's may be a second or more, as libpcap reads it too).
    if (record.seconds < 0 || record.seconds > 0xFFFFFFFFll) std::abort();
    if (record.subsecond_ns < 0 || record.subsecond_ns > 0xFFFFFFFFll * 1000) std::abort();
    if (record.caplen > 0 && record.bytes == nullptr) std::abort();
    Deliver(record);
  }
  if (got < 0 && error.empty()) std::abort();
  CloseCaptureReader();
  if (GetNodeCount() > kNodeTableSize) std::abort();
  ShowCapture();
  return 0;
}
