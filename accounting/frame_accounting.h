// Frame accounting on receipt: the receiver that counts every frame of an
// analysis measurement by protocol and size, attributes it to its station
// (accounting/node_table.h) and captures it on request
// (accounting/capture_buffer.h, accounting/capture_filter.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "accounting/protocol_class.h"
#include "accounting/size_class.h"
#include "platform/pc/regs.h"

// Counters are unsigned 32-bit and wrap. The receiver is their only writer
// during a measurement; the foreground reads each one whole.
using AccountingCounter = std::atomic<uint32_t>;
// The running total of bytes is 64-bit: one second of a fast link can carry
// more than 2^32 bytes, which a 32-bit total could not tell from a few.
using ByteCounter = std::atomic<uint64_t>;

constexpr uint16_t kReceiveBufferSize = 1600;
// Room for the longest frame a driver can announce in CX.
constexpr uint32_t kLongFrameBufferSize = 65535;

// The packet driver's receiver, with the two-call convention:
//  - first call, AX = 0, CX = frame length: keeps CX and returns in ES:DI a
//    buffer of at least CX bytes, never 0:0 (so no frame is refused): the
//    1600-byte ReceiveBuffer for CX up to 1600, else a 65535-byte buffer for
//    longer frames (jumbo and offloaded frames), which are counted like any
//    other. The driver copies CX bytes there and nothing more. The bytes
//    past CX are read as zero, whatever the buffer holds there.
//  - second call, AX = 1: accounts the frame held in the buffer handed out,
//    with the length kept from the first call (DS:SI is not used).
// The driver calls it one frame at a time: no new first call before the
// second call of the previous frame has returned. Takes no lock and
// allocates nothing.
void AccountingReceiver(Regs& regs);

// The classification, size class, station and capture work of the second
// call, on a frame of `length` bytes whose first 64 bytes are readable.
void AccountFrame(const uint8_t* frame, uint16_t length);

// Zeroes the accumulators and every counter, empties the node table and turns
// capture off with an empty capture. Only while the receiver is not
// registered.
void ResetAccounting();

// Frames / bytes since the previous take, read and zeroed in one step: a
// frame counted at the same moment falls wholly into this take or the next.
// Foreground only.
uint32_t TakeSecondFrames();
uint64_t TakeSecondBytes();
// True when frames or bytes were counted since the previous takes, which
// the next takes would hand out. Foreground only.
bool CountedSinceTake();

// The running totals of frames and bytes since the last ResetAccounting, that
// the takes above hand out the growth of; read-only for callers.
const AccountingCounter* CountedFrames();
const ByteCounter* CountedBytes();

// The 8 protocol counters (element order in accounting/protocol_class.h)
// and the 7 size counters (accounting/size_class.h), cumulative since the
// last ResetAccounting; read-only for callers.
const AccountingCounter* ProtocolCounters();
const AccountingCounter* SizeCounters();
// Copies of them, each counter read whole.
void CopyProtocolCounters(uint32_t out[kProtocolCounterCount]);
void CopySizeCounters(uint32_t out[kSizeCounterCount]);
