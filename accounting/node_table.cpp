// The station table and its index.
//
// Lookup keeps the table's order and rules but not its cost: an open-addressing
// hash of the 6-byte source address, 1024 slots for at most 512 stations, maps
// an address to its entry. A slot holds the address in its low 48 bits and,
// in its high 16 bits, the byte offset of the entry's end from the start of
// the table ((entry index + 1) * sizeof(NodeEntry)); 0 is an empty slot. The
// index and the table are written only by the receiver during a measurement
// and by the foreground between measurements.
#include "accounting/node_table.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "accounting/mac_slots.h"

namespace {

constexpr int kIndexBits = 10;
constexpr uint32_t kIndexSlots = 1u << kIndexBits;
constexpr uint64_t kAddressMask = (uint64_t{1} << 48) - 1;
static_assert(uint32_t{kNodeTableSize} * sizeof(NodeEntry) <= 0xFFFF,
              "an entry's end offset fits in a slot's top 16 bits");
static_assert(std::endian::native == std::endian::little,
              "a frame's source address is read as the top of the word at byte 4");

NodeEntry node_table[kNodeTableSize];
std::atomic<uint16_t> node_count{0};
uint64_t node_index[kIndexSlots];

uint64_t AddressKey(const uint8_t* address) {
  uint32_t low;
  uint16_t high;
  std::memcpy(&low, address, 4);
  std::memcpy(&high, address + 4, 2);
  return uint64_t{low} | uint64_t{high} << 32;
}

// The key of the frame's source address (bytes 6..11): the same as
// AddressKey(frame + 6), from one load of bytes 4..11.
uint64_t SourceKey(const uint8_t* frame) {
  uint64_t word;
  std::memcpy(&word, frame + 4, 8);
  return word >> 16;
}

uint64_t EntryKey(const NodeEntry& entry) {
  uint8_t address[6];
  MacSlotBytes(entry.address_first, address);
  MacSlotBytes(entry.address_second, address + 3);
  return AddressKey(address);
}

uint64_t SlotValue(uint64_t key, uint16_t entry_index) {
  return key | (uint64_t{entry_index} + 1) * sizeof(NodeEntry) << 48;
}

// The entry whose end lies `offset` bytes into the table.
NodeEntry* SlotEntry(uint64_t offset) {
  char* table = reinterpret_cast<char*>(node_table);
  return reinterpret_cast<NodeEntry*>(table + (offset - sizeof(NodeEntry)));
}

uint32_t IndexSlotOf(uint64_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kIndexBits));
}

// The index slot that holds `key`, or the empty slot where it would go.
uint32_t FindIndexSlot(uint64_t key) {
  uint32_t slot = IndexSlotOf(key);
  while (node_index[slot] != 0 && (node_index[slot] & kAddressMask) != key) {
    slot = (slot + 1) & (kIndexSlots - 1);
  }
  return slot;
}

void LearnIpAddress(NodeEntry& entry, const uint8_t* source) {
  if (entry.ip_count == 0) {
    std::memcpy(entry.ip_address, source, 4);
    entry.ip_count = 1;
  } else if (std::memcmp(entry.ip_address, source, 4) != 0) {
    // Held at its top rather than wrapping back to "no IP frame seen".
    if (entry.ip_count != 0xFFFF) ++entry.ip_count;
  }
}

// A frame from a station not in the table, whose key goes in the empty
// `slot`: a new entry while the table has room. Out of line, so that the
// common path of a known station keeps its few registers.
[[gnu::noinline, gnu::cold]] void AddNodeEntry(const uint8_t* frame, FrameClass frame_class,
                                               uint64_t key, uint32_t slot) {
  uint16_t count = node_count.load(std::memory_order_relaxed);
  if (count >= kNodeTableSize) return;  // counted in the totals only
  NodeEntry* entry = &node_table[count];
  entry->address_first = MacSlot(frame + 6);
  entry->address_second = MacSlot(frame + 9);
  std::memset(entry->ip_address, 0, sizeof entry->ip_address);
  entry->frames_sent = 1;
  entry->ip_count = 0;
  std::memset(entry->name, 0, sizeof entry->name);
  node_index[slot] = SlotValue(key, count);
  node_count.store(static_cast<uint16_t>(count + 1), std::memory_order_release);
  if (frame_class.protocol == kProtocolIp) {
    LearnIpAddress(*entry, frame + IpSourceOffset(frame_class));
  }
}

}  // namespace

NodeEntry* GetNodeTable() { return node_table; }

uint16_t GetNodeCount() { return node_count.load(std::memory_order_acquire); }

void SetNodeCount(uint16_t n) {
  if (n > kNodeTableSize) n = kNodeTableSize;
  std::memset(node_index, 0, sizeof node_index);
  for (uint16_t i = 0; i < n; ++i) {
    uint64_t key = EntryKey(node_table[i]);
    uint32_t slot = FindIndexSlot(key);
    if (node_index[slot] == 0) node_index[slot] = SlotValue(key, i);
  }
  node_count.store(n, std::memory_order_release);
}

void ClearNodeTable() {
  std::memset(node_index, 0, sizeof node_index);
  node_count.store(0, std::memory_order_release);
}

void AttributeFrameToNode(const uint8_t* frame, FrameClass frame_class) {
  uint64_t key = SourceKey(frame);
  uint32_t slot = IndexSlotOf(key);
  uint64_t held = node_index[slot];
  // The entry's offset when the slot holds the address; outside 1..0xFFFF
  // otherwise, for an empty slot too (offset 0, whatever the address).
  uint64_t offset = std::rotr(held ^ key, 48);
  while (offset - 1 >= 0xFFFF) [[unlikely]] {
      if (held == 0) {
        AddNodeEntry(frame, frame_class, key, slot);
        return;
      }
      slot = (slot + 1) & (kIndexSlots - 1);
      held = node_index[slot];
      offset = std::rotr(held ^ key, 48);
    }
  NodeEntry* entry = SlotEntry(offset);
  ++entry->frames_sent;
  if (frame_class.protocol == kProtocolIp) {
    LearnIpAddress(*entry, frame + IpSourceOffset(frame_class));
  }
}
