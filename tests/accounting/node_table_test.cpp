// The receiver's two calls and the station table it keeps.
#include "accounting/node_table.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "accounting/frame_accounting.h"
#include "accounting/mac_slots.h"
#include "test_frames.h"

namespace {

const uint8_t kIpA[4] = {192, 168, 1, 10};
const uint8_t kIpB[4] = {10, 0, 0, 7};

uint8_t* FirstCall(uint16_t length) {
  Regs regs = ZeroRegs();
  regs.cx = length;
  AccountingReceiver(regs);
  return static_cast<uint8_t*>(regs.es_di);
}

TEST(Receiver, HandsOutABufferForEveryLength) {
  uint8_t* normal = FirstCall(60);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(FirstCall(1600), normal);
  uint8_t* longer = FirstCall(1601);
  ASSERT_NE(longer, nullptr);
  EXPECT_NE(longer, normal);
  EXPECT_EQ(FirstCall(65535), longer);
  EXPECT_EQ(FirstCall(0), normal);
}

TEST(Receiver, LongFramesAreCountedAndFitTheirBuffer) {
  // Under the address sanitizer a copy past either buffer's end is caught.
  static uint8_t frame[65535];
  const uint8_t source[6] = {0x00, 0x00, 0x0E, 1, 2, 3};
  std::memcpy(frame + 6, source, 6);
  frame[12] = 0x86;
  frame[13] = 0xDD;
  ResetAccounting();
  struct Case {
    uint16_t length;
  } cases[] = {{1600}, {1601}, {9000}, {65535}};
  uint32_t bytes = 0;
  for (const Case& c : cases) {
    EXPECT_TRUE(DeliverFrame(frame, sizeof frame, c.length));
    bytes += c.length;
  }
  EXPECT_EQ(TakeSecondFrames(), 4u);
  EXPECT_EQ(TakeSecondBytes(), bytes);
  EXPECT_EQ(SizeCounters()[6].load(), 4u);
  EXPECT_EQ(ProtocolCounters()[kCounterOther].load(), 4u);
  ASSERT_EQ(GetNodeCount(), 1);
  EXPECT_EQ(GetNodeTable()[0].frames_sent, 4u);
}

TEST(Receiver, SecondCallUsesTheBufferNotDsSi) {
  ResetAccounting();
  uint8_t* buffer = FirstCall(64);
  std::memset(buffer, 0, 64);
  buffer[12] = 0x08;
  buffer[13] = 0x06;
  uint8_t elsewhere[64] = {};
  Regs second = ZeroRegs();
  second.ax = 1;
  second.cx = 64;
  second.ds_si = elsewhere;
  AccountingReceiver(second);
  EXPECT_EQ(ProtocolCounters()[kCounterArp].load(), 1u);
}

TEST(NodeTable, StationsInFirstSeenOrderUpTo512) {
  ResetAccounting();
  for (uint32_t n = 0; n < 513; ++n) {
    uint8_t address[6];
    StationAddress(n * 7919u, address);
    DeliverFrame(MakeIpFrame(address, kIpA));
  }
  EXPECT_EQ(GetNodeCount(), 512);
  EXPECT_EQ(TakeSecondFrames(), 513u);
  EXPECT_EQ(ProtocolCounters()[kCounterIp].load(), 513u);
  const NodeEntry* table = GetNodeTable();
  for (uint32_t n = 0; n < 512; ++n) {
    uint8_t address[6];
    StationAddress(n * 7919u, address);
    ASSERT_EQ(table[n].address_first, MacSlot(address)) << n;
    ASSERT_EQ(table[n].address_second, MacSlot(address + 3)) << n;
    ASSERT_EQ(table[n].frames_sent, 1u);
  }
  // The 513th station again: still no entry; a known one is counted.
  uint8_t late[6];
  StationAddress(512 * 7919u, late);
  DeliverFrame(MakeIpFrame(late, kIpA));
  uint8_t first[6];
  StationAddress(0, first);
  DeliverFrame(MakeIpFrame(first, kIpB));
  EXPECT_EQ(GetNodeCount(), 512);
  EXPECT_EQ(table[0].frames_sent, 2u);
  EXPECT_EQ(table[0].ip_count, 2);
}

TEST(NodeTable, NewEntryFields) {
  ResetAccounting();
  // A leftover name from an earlier measurement must not show through.
  std::memcpy(GetNodeTable()[0].name, "OLD-NAME", 9);
  const uint8_t source[6] = {0x08, 0x00, 0x2B, 0x01, 0x02, 0x03};
  const uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  DeliverFrame(MakeFrame(broadcast, source, {0x08, 0x06, 0, 1, 8, 0, 6, 4}));
  ASSERT_EQ(GetNodeCount(), 1);
  const NodeEntry& entry = GetNodeTable()[0];
  EXPECT_EQ(entry.address_first, MacSlot(source));
  EXPECT_EQ(entry.address_second, MacSlot(source + 3));
  const uint8_t stored_first[4] = {0x08, 0x00, 0x2B, 0x00};
  EXPECT_EQ(std::memcmp(&entry.address_first, stored_first, 4), 0);
  EXPECT_EQ(entry.frames_sent, 1u);
  EXPECT_EQ(entry.ip_count, 0);  // ARP teaches no address
  EXPECT_EQ(std::memcmp(entry.ip_address, "\0\0\0\0", 4), 0);
  EXPECT_EQ(entry.name[0], '\0');
  EXPECT_EQ(entry.name[3], '\0');
}

TEST(NodeTable, IpLearning) {
  const uint8_t station[6] = {0x00, 0x00, 0x0E, 0xAA, 0xBB, 0xCC};
  struct Case {
    const char* what;
    const char* sources;  // 'A', 'B', or 'x' for an ARP frame
    const uint8_t* ip;
    uint16_t ip_count;
  } cases[] = {
      {"one address", "AAAA", kIpA, 1},
      {"alternating, A first", "ABABAB", kIpA, 4},
      {"B twice in a row counts twice", "ABBA", kIpA, 3},
      {"ARP first, then B", "xBA", kIpB, 2},
      {"only ARP", "xx", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAccounting();
    for (const char* s = c.sources; *s; ++s) {
      if (*s == 'x') {
        const uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        DeliverFrame(MakeFrame(broadcast, station, {0x08, 0x06, 0,    1,    8,    0, 6, 4, 0, 1, 0,
                                                    0,    0x0E, 0xAA, 0xBB, 0xCC, 1, 2, 3, 4}));
      } else {
        DeliverFrame(MakeIpFrame(station, *s == 'A' ? kIpA : kIpB));
      }
    }
    ASSERT_EQ(GetNodeCount(), 1);
    const NodeEntry& entry = GetNodeTable()[0];
    EXPECT_EQ(entry.ip_count, c.ip_count);
    if (c.ip) {
      EXPECT_EQ(std::memcmp(entry.ip_address, c.ip, 4), 0);
    }
  }
}

TEST(NodeTable, SnapIpIsLearnedFromBytes34To37) {
  ResetAccounting();
  const uint8_t station[6] = {0x00, 0x00, 0x0E, 0x01, 0x01, 0x01};
  const uint8_t destination[6] = {0x00, 0x00, 0x0E, 0x02, 0x02, 0x02};
  std::vector<uint8_t> frame =
      MakeFrame(destination, station, {0x00, 0x30, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08, 0x00, 0x45});
  std::memcpy(frame.data() + 26, kIpB, 4);  // where Ethernet II would have it
  std::memcpy(frame.data() + 34, kIpA, 4);
  DeliverFrame(frame);
  EXPECT_EQ(ProtocolCounters()[kCounterSnap].load(), 1u);
  EXPECT_EQ(ProtocolCounters()[kCounterIp].load(), 1u);
  EXPECT_EQ(std::memcmp(GetNodeTable()[0].ip_address, kIpA, 4), 0);
}

TEST(NodeTable, IpCountStopsAtItsTop) {
  ResetAccounting();
  const uint8_t station[6] = {0x00, 0x00, 0x0E, 0x05, 0x05, 0x05};
  std::vector<uint8_t> a = MakeIpFrame(station, kIpA);
  std::vector<uint8_t> b = MakeIpFrame(station, kIpB);
  DeliverFrame(a);
  for (int i = 0; i < 70000; ++i) DeliverFrame(b);
  EXPECT_EQ(GetNodeTable()[0].ip_count, 0xFFFF);
  EXPECT_EQ(std::memcmp(GetNodeTable()[0].ip_address, kIpA, 4), 0);
}

TEST(NodeTable, EntriesAddedByCallersAreFound) {
  ResetAccounting();
  uint8_t seen[6];
  StationAddress(1, seen);
  DeliverFrame(MakeIpFrame(seen, kIpA));
  // The name file appends two stations, one of them the same as entry 0.
  uint8_t listed[6];
  StationAddress(2, listed);
  NodeEntry* table = GetNodeTable();
  table[1] = NodeEntry{MacSlot(listed), MacSlot(listed + 3), {}, 0, 0, "PRINTER"};
  table[2] = NodeEntry{MacSlot(seen), MacSlot(seen + 3), {}, 0, 0, "AGAIN"};
  SetNodeCount(3);
  DeliverFrame(MakeIpFrame(listed, kIpB));
  DeliverFrame(MakeIpFrame(seen, kIpA));
  EXPECT_EQ(GetNodeCount(), 3);
  EXPECT_EQ(table[1].frames_sent, 1u);
  EXPECT_EQ(table[0].frames_sent, 2u);  // the first of equal entries
  EXPECT_EQ(table[2].frames_sent, 0u);
  // Putting the count back drops the appended stations from the lookup too.
  SetNodeCount(1);
  DeliverFrame(MakeIpFrame(listed, kIpB));
  EXPECT_EQ(GetNodeCount(), 2);
  EXPECT_EQ(table[1].frames_sent, 1u);
  EXPECT_EQ(table[1].name[0], '\0');
  SetNodeCount(600);
  EXPECT_EQ(GetNodeCount(), 512);
}

// The table kept the plain way: a linear search for the first entry with the
// address, a new entry while there is room, the address learned from IP.
struct ModelEntry {
  std::array<uint8_t, 6> address;
  uint32_t frames_sent;
  std::array<uint8_t, 4> ip;
  uint16_t ip_count;
};

void ModelFrame(std::vector<ModelEntry>& model, const std::vector<uint8_t>& frame, bool ip,
                int ip_offset) {
  std::array<uint8_t, 6> source;
  std::memcpy(source.data(), frame.data() + 6, 6);
  ModelEntry* entry = nullptr;
  for (ModelEntry& e : model) {
    if (e.address == source) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) {
    if (model.size() >= kNodeTableSize) return;
    model.push_back(ModelEntry{source, 0, {}, 0});
    entry = &model.back();
  }
  ++entry->frames_sent;
  if (!ip) return;
  std::array<uint8_t, 4> from;
  std::memcpy(from.data(), frame.data() + ip_offset, 4);
  if (entry->ip_count == 0) {
    entry->ip = from;
    entry->ip_count = 1;
  } else if (entry->ip != from && entry->ip_count != 0xFFFF) {
    ++entry->ip_count;
  }
}

TEST(NodeTable, FollowsThePlainTableOverManyStations) {
  struct Case {
    const char* what;
    uint32_t stations;  // drawn at random from these
    int listed;         // entries appended by the name file before the frames
    bool tricky;        // the all-zero address and neighbours differing in one byte
  } cases[] = {
      {"a few stations", 5, 0, true},
      {"300 stations", 300, 0, true},
      {"table full, 700 senders", 700, 0, true},
      {"name file entries, then frames", 400, 100, true},
      {"name file fills the table", 600, 512, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(77);
    std::vector<std::array<uint8_t, 6>> stations;
    if (c.tricky) {
      stations.push_back({0, 0, 0, 0, 0, 0});
      for (int byte = 0; byte < 6; ++byte) {
        std::array<uint8_t, 6> one{0x00, 0x00, 0x0E, 0x10, 0x20, 0x30};
        stations.push_back(one);
        one[byte] ^= 0x80;
        stations.push_back(one);
      }
    }
    while (stations.size() < c.stations) {
      std::array<uint8_t, 6> address;
      for (uint8_t& b : address) b = static_cast<uint8_t>(random());
      stations.push_back(address);
    }
    ResetAccounting();
    std::vector<ModelEntry> model;
    NodeEntry* table = GetNodeTable();
    for (int i = 0; i < c.listed; ++i) {
      const std::array<uint8_t, 6>& address = stations[(i * 7) % stations.size()];
      table[i] = NodeEntry{MacSlot(address.data()), MacSlot(address.data() + 3), {}, 0, 0, "N"};
      model.push_back(ModelEntry{address, 0, {}, 0});
    }
    SetNodeCount(static_cast<uint16_t>(c.listed));
    for (int n = 0; n < 20000; ++n) {
      const std::array<uint8_t, 6>& source = stations[random() % stations.size()];
      // Destinations vary in every byte: only the source may steer the lookup.
      uint8_t destination[6];
      for (uint8_t& b : destination) b = static_cast<uint8_t>(random());
      const uint8_t ip[4] = {10, 0, static_cast<uint8_t>(random() % 2), source[5]};
      std::vector<uint8_t> frame;
      int kind = static_cast<int>(random() % 4);
      if (kind == 0) {
        frame = MakeFrame(destination, source.data(), {0x08, 0x06, 0, 1});  // ARP
      } else if (kind == 1) {
        frame = MakeFrame(destination, source.data(),
                          {0x00, 0x30, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x08, 0x00, 0x45});
        std::memcpy(frame.data() + 34, ip, 4);
      } else {
        frame = MakeFrame(destination, source.data(), {0x08, 0x00, 0x45});
        std::memcpy(frame.data() + 26, ip, 4);
      }
      DeliverFrame(frame);
      ModelFrame(model, frame, kind != 0, kind == 1 ? 34 : 26);
    }
    ASSERT_EQ(GetNodeCount(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      SCOPED_TRACE(i);
      const ModelEntry& m = model[i];
      ASSERT_EQ(table[i].address_first, MacSlot(m.address.data()));
      ASSERT_EQ(table[i].address_second, MacSlot(m.address.data() + 3));
      ASSERT_EQ(table[i].frames_sent, m.frames_sent);
      ASSERT_EQ(table[i].ip_count, m.ip_count);
      if (m.ip_count != 0) {
        ASSERT_EQ(std::memcmp(table[i].ip_address, m.ip.data(), 4), 0);
      }
    }
  }
}

TEST(NodeTable, ResetEmptiesTheTable) {
  uint8_t address[6];
  StationAddress(9, address);
  DeliverFrame(MakeIpFrame(address, kIpA));
  ResetAccounting();
  EXPECT_EQ(GetNodeCount(), 0);
  DeliverFrame(MakeIpFrame(address, kIpB));
  ASSERT_EQ(GetNodeCount(), 1);
  EXPECT_EQ(GetNodeTable()[0].frames_sent, 1u);
  EXPECT_EQ(std::memcmp(GetNodeTable()[0].ip_address, kIpB, 4), 0);
}

}  // namespace
