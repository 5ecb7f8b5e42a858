// The sample captures fed frame by frame to the receiver, as the driver would
// hand them over: each frame's announced length is its length on the wire (at
// most 65535), bytes the capture did not keep are zero. The expected figures
// come from a small model of the rules written here, and each file's totals
// were counted from the bytes with a separate tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accounting/frame_accounting.h"
#include "accounting/node_table.h"
#include "test_frames.h"

namespace {

// Reads each listed capture, delivers its records in order and checks the accounting twice: frame
// by frame against Reference and a list of stations, then against the fixed totals in kFiles.
// Counters are compared by their growth after each frame, so a wrong class or size is reported
// with its frame number. ResetAccounting starts each file from zero, which the growth baselines
// and the first-seen order of the stations depend on. A Record holds the wire length apart from
// the kept bytes because a capture may have cut the frame.
struct Record {
  std::vector<uint8_t> kept;
  uint32_t wire_length;
};

// Classic pcap, either byte order, micro- or nanosecond stamps.
bool ReadPcap(const std::string& path, std::vector<Record>& records, uint32_t& link_type) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t header[24];
  bool ok = std::fread(header, 1, 24, file) == 24;
  uint32_t magic = header[0] | header[1] << 8 | header[2] << 16 | uint32_t{header[3]} << 24;
  // The magic is put together low byte first, so a file written in the other byte order shows it
  // reversed, and every later header word must then be swapped.
  bool swapped = magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1;
  ok = ok && (swapped || magic == 0xA1B2C3D4 || magic == 0xA1B23C4D);
  auto word = [swapped](const uint8_t* p) {
    uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
    return swapped ? __builtin_bswap32(v) : v;
  };
  link_type = word(header + 20);
  uint8_t record[16];
  while (ok && std::fread(record, 1, 16, file) == 16) {
    Record r;
    // The first eight bytes of a record header are the time stamp, which is not needed here.
    uint32_t kept = word(record + 8);
    r.wire_length = word(record + 12);
    r.kept.resize(kept);
    if (std::fread(r.kept.data(), 1, kept, file) != kept) ok = false;
    records.push_back(std::move(r));
  }
  std::fclose(file);
  return ok;
}

// The rules, as a reference to compare with.
struct Expected {
  // Never 1: that element counts SNAP frames in addition to their class, which is what the snap
  // flag stands for.
  int protocol_element;
  bool snap;
  int size_element;
};

Expected Reference(const std::vector<uint8_t>& f, uint16_t length) {
  // Bytes that were not kept read as zero, as the receiver is to see them.
  auto byte = [&f](size_t i) -> unsigned { return i < f.size() ? f[i] : 0; };
  auto by_type = [](unsigned type) {
    if (type == 0x0800) return 2;
    if (type == 0x0806) return 3;
    if (type == 0x8137 || type == 0x8138) return 4;
    if (type == 0x809B || type == 0x80F3) return 5;
    return 7;
  };
  Expected e{};
  unsigned t = byte(12) * 256 + byte(13);
  // From 1536 up the field is an Ethernet II type; below that it is an 802.3 length, and the class
  // comes from the bytes after it.
  if (t >= 1536) {
    e.protocol_element = by_type(t);
  } else if (byte(14) == 0xAA && byte(15) == 0xAA && byte(16) == 0x03) {
    e.snap = true;
    // The SNAP type follows the 14-byte header, three LLC bytes and three organisation bytes: 14 +
    // 3 + 3 = 20.
    e.protocol_element = by_type(byte(20) * 256 + byte(21));
  } else if (byte(14) == 0xE0 || byte(14) == 0xFF) {
    e.protocol_element = 4;
  } else if (byte(14) == 0xF0) {
    e.protocol_element = 6;
  } else {
    e.protocol_element = 0;
  }
  // Each bound belongs to its own class: 64 gives element 0, 65 gives 1, 1514 gives 5 and 1515
  // gives 6. Testing for 6 first keeps the index inside the array.
  const unsigned bounds[] = {64, 128, 256, 512, 1024, 1514};
  while (e.size_element < 6 && length > bounds[e.size_element]) ++e.size_element;
  return e;
}

// The expected state of one node table entry. While ip_count is 0 no IP address has been learned
// and ip means nothing.
struct Station {
  uint8_t address[6];
  uint32_t frames;
  uint8_t ip[4];
  uint16_t ip_count;
};

// The protocol figures can add up to more than the frames, since a SNAP frame counts twice: the 8
// frames of snap-tcp.pcap give 8 in element 1 and 8 in element 2.
struct FileTotals {
  const char* name;
  uint32_t frames;
  uint32_t bytes;
  uint32_t protocol[8];
  uint32_t size[7];
  uint16_t stations;
};

// Counted from the files with a separate script.
const FileTotals kFiles[] = {
    {"802.1D_spanning_tree.pcap", 14, 840u, {14, 0, 0, 0, 0, 0, 0, 0}, {14, 0, 0, 0, 0, 0, 0}, 1},
    {"LLDP_and_CDP.pcap", 12, 3892u, {0, 4, 0, 0, 0, 0, 0, 12}, {0, 0, 0, 12, 0, 0, 0}, 2},
    {"aarp-heapoverflow-1.pcap", 1, 65535u, {0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1}, 1},
    {"ipv6_jumbogram_1.pcap", 1, 65535u, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1}, 1},
    {"ipx.pcap", 64, 7049u, {0, 0, 0, 0, 64, 0, 0, 0}, {10, 48, 6, 0, 0, 0, 0}, 4},
    {"llc.pcap", 10, 519u, {0, 0, 0, 0, 4, 0, 6, 0}, {7, 3, 0, 0, 0, 0, 0}, 2},
    {"mpls-in-vlan.pcap", 3, 2533u, {0, 0, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 1, 1, 0, 1}, 1},
    {"snap-arp.pcap", 4, 240u, {0, 4, 0, 4, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0}, 2},
    {"snap-tcp.pcap", 8, 610u, {0, 8, 8, 0, 0, 0, 0, 0}, {6, 1, 1, 0, 0, 0, 0}, 1},
    {"wikipedia.pcap", 136, 25260u, {4, 0, 121, 6, 0, 0, 0, 5}, {11, 79, 16, 15, 15, 0, 0}, 9},
};

std::string CapturesFolder() {
  const char* folder = std::getenv("TORMA_CAPTURES");
  return std::string(folder ? folder : "tests/captures") + "/";
}

TEST(CaptureReplay, EveryFrameInItsClassSizeAndStation) {
  for (const FileTotals& file : kFiles) {
    SCOPED_TRACE(file.name);
    std::vector<Record> records;
    uint32_t link_type = 0;
    if (!ReadPcap(CapturesFolder() + file.name, records, link_type)) {
      GTEST_SKIP() << "captures not found in " << CapturesFolder();
    }
    ASSERT_EQ(link_type & 0xFFFF, 1u);  // Ethernet (the high bits may tell the FCS length)
    ResetAccounting();
    std::vector<Station> stations;
    uint32_t before_protocol[8] = {}, before_size[7] = {};
    uint32_t bytes = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      // Limited before the cast, which would otherwise wrap: 70000 would become 4464 instead of
      // 65535.
      uint16_t length = static_cast<uint16_t>(r.wire_length < 65535 ? r.wire_length : 65535);
      Expected e = Reference(r.kept, length);
      ASSERT_TRUE(DeliverFrame(r.kept.data(), r.kept.size(), length)) << "frame " << i;
      bytes += length;

      uint32_t protocol[8], size[7];
      CopyProtocolCounters(protocol);
      CopySizeCounters(size);
      for (int k = 0; k < 8; ++k) {
        // A SNAP ARP frame must raise elements 3 and 1 by one each and leave the other six alone.
        uint32_t grew = (k == e.protocol_element) + (k == 1 && e.snap);
        ASSERT_EQ(protocol[k] - before_protocol[k], grew) << "frame " << i << " element " << k;
      }
      for (int k = 0; k < 7; ++k) {
        ASSERT_EQ(size[k] - before_size[k], k == e.size_element ? 1u : 0u) << "frame " << i;
      }
      // The baselines move on with each frame, so after the last one they hold the file's totals,
      // which are compared with kFiles below.
      std::memcpy(before_protocol, protocol, sizeof protocol);
      std::memcpy(before_size, size, sizeof size);

      // The station model: first-seen order, IP learning from IP frames.
      Station* station = nullptr;
      for (Station& s : stations) {
        if (std::memcmp(s.address, r.kept.data() + 6, 6) == 0) station = &s;
      }
      // Once 512 stations are known a new sender is not added and station stays null, while known
      // senders go on counting.
      if (station == nullptr && stations.size() < 512) {
        stations.push_back(Station{});
        station = &stations.back();
        std::memcpy(station->address, r.kept.data() + 6, 6);
      }
      if (station != nullptr) {
        ++station->frames;
        if (e.protocol_element == 2) {
          // The IP source address lies 12 bytes into the IP header: 14 + 12 = 26, or 34 behind the
          // 8 bytes of LLC and SNAP.
          const uint8_t* ip = r.kept.data() + (e.snap ? 34 : 26);
          if (station->ip_count == 0) {
            std::memcpy(station->ip, ip, 4);
            station->ip_count = 1;
          } else if (std::memcmp(station->ip, ip, 4) != 0) {
            // The first address stays and each frame with a different one adds to the count, even
            // a repeated one: X, Y, Y gives 3, and X, Y, X gives 2.
            ++station->ip_count;
          }
        }
      }
    }
    EXPECT_EQ(records.size(), file.frames);
    EXPECT_EQ(TakeSecondFrames(), file.frames);
    EXPECT_EQ(TakeSecondBytes(), file.bytes);
    EXPECT_EQ(bytes, file.bytes);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(before_protocol[k], file.protocol[k]) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(before_size[k], file.size[k]) << k;
    // Must hold before the loop below, which uses the same index for the model and the table.
    ASSERT_EQ(GetNodeCount(), stations.size());
    EXPECT_EQ(GetNodeCount(), file.stations);
    const NodeEntry* table = GetNodeTable();
    for (size_t n = 0; n < stations.size(); ++n) {
      const Station& s = stations[n];
      uint8_t stored[8];
      std::memcpy(stored, &table[n].address_first, 4);
      std::memcpy(stored + 4, &table[n].address_second, 4);
      // Each half of the address fills a four-byte slot that ends in zero: 00 00 0E 0A 0B 0C is
      // stored as 00 00 0E 00 0A 0B 0C 00.
      const uint8_t expected_form[8] = {s.address[0], s.address[1], s.address[2], 0,
                                        s.address[3], s.address[4], s.address[5], 0};
      EXPECT_EQ(std::memcmp(stored, expected_form, 8), 0) << "station " << n;
      EXPECT_EQ(table[n].frames_sent, s.frames) << "station " << n;
      EXPECT_EQ(table[n].ip_count, s.ip_count) << "station " << n;
      if (s.ip_count != 0) {
        EXPECT_EQ(std::memcmp(table[n].ip_address, s.ip, 4), 0) << "station " << n;
      }
    }
  }
}

}  // namespace
