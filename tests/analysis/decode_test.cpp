// Frames to protocol names and IP addresses: every rule of the decoder, on
// frames of the sample captures and hand-made ones, and frames that end
// before their headers do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/decode_frame.h"
#include "tests/analysis/decode_frames.h"

namespace {

const uint8_t kTo[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kFrom[6] = {0x00, 0x00, 0x0C, 0x12, 0x34, 0x56};

// The decoder sees exactly `held` bytes on the heap, so a read past them is
// an error that the address sanitizer reports.
std::string NameOf(const std::vector<uint8_t>& frame, size_t held) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[held == 0 ? 1 : held]);
  std::memcpy(bytes.get(), frame.data(), held);
  ProtocolName name;
  std::memset(name.text, '#', sizeof name.text);
  DecodeProtocolName(CapturedBytes{bytes.get(), uint16_t(held)}, name);
  return std::string(name.text, sizeof name.text);
}

std::string NameOf(const std::vector<uint8_t>& frame) {
  return NameOf(frame, frame.size() < 64 ? frame.size() : 64);
}

TEST(DecodeProtocolName, HandMadeFramesCoverEveryRule) {
  struct Case {
    std::vector<uint8_t> from_12;
    const char* name;
  };
  const Case cases[] = {
      // Ethernet II: the named EtherTypes, then numbers in lower case.
      {EtherTypeBytes(0x0800), " DoD IP     |"},
      {EtherTypeBytes(0x0806), " ARP        |"},
      {EtherTypeBytes(0x8005), " HP Probe   |"},
      {EtherTypeBytes(0x809B), " AppleTalk  |"},
      {EtherTypeBytes(0x80F3), "AppleTalkARP|"},
      {EtherTypeBytes(0x8137), "IPX(0x8137) |"},
      {EtherTypeBytes(0x8138), "IPX(0x8138) |"},
      {EtherTypeBytes(0x86DD), " IPv6       |"},
      {EtherTypeBytes(0x88CC), " LLDP       |"},
      {EtherTypeBytes(0x8100), " 802.1Q     |"},
      {EtherTypeBytes(0x88A8), " QinQ       |"},
      {EtherTypeBytes(0x8847), " MPLS       |"},
      {EtherTypeBytes(0x8863), " PPPoE Disc |"},
      {EtherTypeBytes(0x8864), " PPPoE Sess |"},
      {EtherTypeBytes(0x888E), " EAPOL      |"},
      {EtherTypeBytes(0x88E5), " MACsec     |"},
      {EtherTypeBytes(0x88F7), " PTP        |"},
      {EtherTypeBytes(0x8809), " Slow/LACP  |"},
      {EtherTypeBytes(0x8101), " 0x8101     |"},  // beside the named ones
      {EtherTypeBytes(0x88A9), " 0x88a9     |"},
      {EtherTypeBytes(0x8848), " 0x8848     |"},  // MPLS multicast is not named
      {EtherTypeBytes(0xABCD), " 0xabcd     |"},
      {EtherTypeBytes(0xFFFF), " 0xffff     |"},
      {EtherTypeBytes(0x0600), " 0x0600     |"},  // the first EtherType
      // LLC/SNAP: the SNAP type, whatever the organisation code.
      {SnapBytes(0x0800), "SNAP DoD IP |"},
      {SnapBytes(0x0806), "SNAP ARP    |"},
      {SnapBytes(0x8005), "S HP Probe  |"},
      {SnapBytes(0x809B), "S AppleTalk |"},
      {SnapBytes(0x80F3), "S AppleTkARP|"},
      {SnapBytes(0x8137), "S IPX(8137) |"},
      {SnapBytes(0x8138), "S IPX(8138) |"},
      {SnapBytes(0x86DD), "SNAP IPv6   |"},
      {SnapBytes(0x88CC), "SNAP LLDP   |"},
      {SnapBytes(0x8100), "SNAP 802.1Q |"},
      {SnapBytes(0x88A8), "SNAP QinQ   |"},
      {SnapBytes(0x8847), "SNAP MPLS   |"},
      {SnapBytes(0x8863), "S PPPoE Disc|"},
      {SnapBytes(0x8864), "S PPPoE Sess|"},
      {SnapBytes(0x888E), "SNAP EAPOL  |"},
      {SnapBytes(0x88E5), "SNAP MACsec |"},
      {SnapBytes(0x88F7), "SNAP PTP    |"},
      {SnapBytes(0x8809), "S Slow/LACP |"},
      {SnapBytes(0x2000), "SNAP 0x2000 |"},
      {SnapBytes(0xBEEF), "SNAP 0xbeef |"},
      {SnapBytes(0x0000), "SNAP 0x0000 |"},
      {{0x00, 0x2E, 0xAA, 0xAA, 0x03, 0x08, 0x00, 0x07, 0x80, 0x9B}, "S AppleTalk |"},
      // Not SNAP: the DSAP decides.
      {LlcBytes(0xAA, 0xAA, 0x04), " IEEE802.3  |"},
      {LlcBytes(0xAA, 0xAB, 0x03), " IEEE802.3  |"},
      {LlcBytes(0xE0, 0xE0, 0x03), "IE802.2 IPX |"},
      {LlcBytes(0xF0, 0xF0, 0x03), "IE NetBEUI  |"},
      {LlcBytes(0xFF, 0xFF, 0x00), "IE802.3 IPX |"},
      {LlcBytes(0x42, 0x42, 0x03), " IEEE802.3  |"},
      {LlcBytes(0x00, 0x00, 0x00), " IEEE802.3  |"},
      {{0x05, 0xFF, 0xE0, 0xE0, 0x03}, "IE802.2 IPX |"},  // the last 802.3 length
      {{0x05, 0xFF, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x81, 0x37}, "S IPX(8137) |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(HeaderFrame(kTo, kFrom, c.from_12)), std::string(c.name, 13) + '\0')
        << std::hex << int(c.from_12[0]) << int(c.from_12[1]);
  }
}

TEST(DecodeProtocolName, SampleCaptures) {
  struct Case {
    const char* capture;
    size_t frame;
    const char* name;
  };
  const Case cases[] = {
      {"wikipedia.pcap", 0, " DoD IP     |"},
      {"wikipedia.pcap", 1, " IPv6       |"},
      {"wikipedia.pcap", 3, " IEEE802.3  |"},  // spanning tree, DSAP 42
      {"wikipedia.pcap", 4, " ARP        |"},
      {"802.1D_spanning_tree.pcap", 0, " IEEE802.3  |"},
      {"LLDP_and_CDP.pcap", 0, "SNAP 0x2000 |"},  // CDP
      {"LLDP_and_CDP.pcap", 2, " LLDP       |"},
      {"snap-arp.pcap", 0, "SNAP ARP    |"},
      {"snap-tcp.pcap", 0, "SNAP DoD IP |"},
      {"ipx.pcap", 0, "IE802.2 IPX |"},
      {"llc.pcap", 0, "IE NetBEUI  |"},
      {"llc.pcap", 1, "IE NetBEUI  |"},  // 17 bytes
      {"llc.pcap", 2, "IE802.3 IPX |"},
      {"llc.pcap", 3, "IE NetBEUI  |"},
      {"mpls-in-vlan.pcap", 0, " 802.1Q     |"},
      {"aarp-heapoverflow-1.pcap", 0, "AppleTalkARP|"},  // 14 bytes held
      {"ipv6_jumbogram_1.pcap", 0, " IPv6       |"},
  };
  int read = 0;
  for (const Case& c : cases) {
    const std::vector<SampleFrame> frames = ReadSampleCapture(c.capture);
    if (frames.size() <= c.frame) continue;
    ++read;
    EXPECT_EQ(NameOf(frames[c.frame].bytes), std::string(c.name, 13) + '\0')
        << c.capture << " frame " << c.frame;
  }
  if (read == 0) GTEST_SKIP() << "no sample captures";
}

// A frame that ends early is decoded from its own bytes only: a field it
// doesn't hold whole reads as 0, whatever the slot held before.
TEST(DecodeProtocolName, ShortFramesReadOnlyTheirOwnBytes) {
  const std::vector<uint8_t> snap_ip = HeaderFrame(kTo, kFrom, SnapBytes(0x0800));
  const std::vector<uint8_t> ip = HeaderFrame(kTo, kFrom, EtherTypeBytes(0x0800));
  struct Case {
    const std::vector<uint8_t>& frame;
    size_t held;
    const char* name;
  };
  const Case cases[] = {
      {ip, 0, " IEEE802.3  |"},   // no type at all: length 0, DSAP 0
      {ip, 12, " IEEE802.3  |"},  // addresses only
      {ip, 13, " IEEE802.3  |"},  // half a type is none
      {ip, 14, " DoD IP     |"},
      {snap_ip, 14, " IEEE802.3  |"},  // the LLC header lies past the end
      {snap_ip, 16, " IEEE802.3  |"},  // AA AA and no control byte
      {snap_ip, 17, "SNAP 0x0000 |"},  // SNAP announced, its type missing
      {snap_ip, 21, "SNAP 0x0000 |"},  // one byte of the type: not a type
      {snap_ip, 22, "SNAP DoD IP |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(c.frame, c.held), std::string(c.name, 13) + '\0') << c.held;
  }
  // A 14-byte 802.3 frame in a slot that still holds the LLC/SNAP and IP
  // header of an earlier frame: the left-over bytes are not its own.
  uint8_t slot[64];
  std::memcpy(slot, snap_ip.data(), 64);
  slot[13] = 0x00;
  ProtocolName name;
  DecodeProtocolName(CapturedBytes{slot, 14}, name);
  EXPECT_STREQ(name.text, " IEEE802.3  |");
  uint8_t address[4];
  EXPECT_FALSE(FrameIpAddress(CapturedBytes{slot, 14}, 0, address));
}

TEST(FrameIpAddress, EthernetAndSnapHeadersAndOtherClasses) {
  std::vector<uint8_t> ip = HeaderFrame(kTo, kFrom, EtherTypeBytes(0x0800));
  const uint8_t src[4] = {192, 168, 1, 2}, dst[4] = {10, 0, 0, 255};
  std::memcpy(ip.data() + 26, src, 4);
  std::memcpy(ip.data() + 30, dst, 4);
  std::vector<uint8_t> snap = HeaderFrame(kTo, kFrom, SnapBytes(0x0800));
  std::memcpy(snap.data() + 34, src, 4);
  std::memcpy(snap.data() + 38, dst, 4);
  std::vector<uint8_t> arp = ip;
  arp[13] = 0x06;
  std::vector<uint8_t> snap_arp = snap;
  snap_arp[21] = 0x06;

  struct Case {
    const char* what;
    const std::vector<uint8_t>& frame;
    size_t held;
    bool source, destination;
  };
  const Case cases[] = {
      {"Ethernet II", ip, 64, true, true},
      {"SNAP", snap, 64, true, true},
      {"ARP", arp, 64, false, false},
      {"SNAP ARP", snap_arp, 64, false, false},
      {"Ethernet II ending in the destination", ip, 33, true, false},
      {"Ethernet II ending before the source", ip, 29, false, false},
      {"SNAP ending in the destination", snap, 41, true, false},
      {"SNAP without its type", snap, 20, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.held]);
    std::memcpy(bytes.get(), c.frame.data(), c.held);
    const CapturedBytes frame{bytes.get(), uint16_t(c.held)};
    uint8_t got[4] = {};
    EXPECT_EQ(FrameIpAddress(frame, 0, got), c.source) << c.what;
    if (c.source) {
      EXPECT_EQ(std::memcmp(got, src, 4), 0) << c.what;
    }
    EXPECT_EQ(FrameIpAddress(frame, 1, got), c.destination) << c.what;
    if (c.destination) {
      EXPECT_EQ(std::memcmp(got, dst, 4), 0) << c.what;
    }
  }
}

TEST(FrameIpAddress, SampleSnapTcpFrame) {
  const std::vector<SampleFrame> frames = ReadSampleCapture("snap-tcp.pcap");
  if (frames.empty()) GTEST_SKIP() << "no sample capture";
  const std::vector<uint8_t>& f = frames[0].bytes;
  uint8_t got[4];
  ASSERT_TRUE(FrameIpAddress(HeldBytes(f.data(), uint16_t(f.size())), 0, got));
  EXPECT_EQ(std::memcmp(got, f.data() + 34, 4), 0);
  ASSERT_TRUE(FrameIpAddress(HeldBytes(f.data(), uint16_t(f.size())), 1, got));
  EXPECT_EQ(std::memcmp(got, f.data() + 38, 4), 0);
}

}  // namespace
