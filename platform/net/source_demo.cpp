// The demo source: a synthetic office segment of some forty stations, the
// same frames in the same order for the same seed, paced in real time.
//
// Traffic comes as events, one after the other: a file transfer, a terminal
// exchange, an ARP lookup, a NetWare read, a server's broadcasts, NetBEUI and
// AppleTalk sessions, bridge hellos, terminal-server and host traffic. Each
// event is a burst of frames a fraction of a millisecond to a few milliseconds
// apart; events come some 18 ms apart on average, which gives a few hundred
// frames a second. Now and then a frame arrives damaged (a receive error).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/net/frame_delivery.h"
#include "platform/net/frame_filter.h"
#include "platform/net/frame_source.h"

namespace {

using Clock = std::chrono::steady_clock;

enum IpxFraming : uint8_t { kRaw8023, kLlc8022, kSnap, kEthernetII };

struct Station {
  uint8_t mac[6];
  uint8_t ip;           // host part in 192.168.10.x, 0: no IP
  uint8_t ipx_framing;  // how it frames IPX
  bool appletalk_snap;  // AppleTalk phase 2 (SNAP) rather than Ethernet II
  bool netbeui;
};

// Roles by index.
constexpr int kRouter = 0;
constexpr int kUnixServer = 1;
constexpr int kNetWareRaw = 2;
constexpr int kNetWareLlc = 3;
constexpr int kMacServer = 4;
constexpr int kPrinter = 5;
constexpr int kBridge = 6;
constexpr int kTerminalServer = 7;
constexpr int kSnaGateway = 8;
constexpr int kFirstClient = 9;
constexpr int kStationCount = 42;
constexpr int kFirstMac = 34;  // clients from here on are Macintoshes

Station stations[kStationCount];

// A frame planned by an event, built when it is due.
enum class Kind : uint8_t {
  kTcp,
  kUdpBroadcast,
  kArpRequest,
  kArpReply,
  kIpx,
  kIpxBroadcast,
  kNetBeui,
  kNetBeuiBroadcast,
  kDdp,
  kAarp,
  kStp,
  kLat,
  kMop,
  kSna,
  kLoopback,
};

struct Planned {
  Kind kind;
  uint8_t from;
  uint8_t to;
  uint8_t framing;  // IPX framing for kIpx*
  uint16_t length;
  uint32_t gap_us;  // after the previous frame
  bool error;
};

constexpr int kBurstMax = 64;

struct DemoState {
  uint64_t random;
  Planned burst[kBurstMax];
  int burst_count;
  int burst_next;
  bool ready;                // the current frame is built and due
  Clock::time_point due;     // when the current frame is on the wire
  Clock::time_point anchor;  // pacing restarts here after a pause
  bool anchored;
  uint32_t frame_count;
  SourceFrame frame;
  uint8_t bytes[1514];
};

DemoState demo;

uint64_t NextRandom() {
  // splitmix64
  uint64_t z = (demo.random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Below(uint32_t n) { return static_cast<uint32_t>(NextRandom() % n); }
uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }

// An exponentially distributed gap with the given mean, in microseconds.
uint32_t GapAround(uint32_t mean_us) {
  double u = static_cast<double>(NextRandom() >> 11) * (1.0 / 9007199254740992.0);
  double gap = -static_cast<double>(mean_us) * std::log(1.0 - u);
  return gap > 5e6 ? 5000000u : static_cast<uint32_t>(gap) + 20;
}

void SetUpStations() {
  static const uint8_t kOuis[][3] = {
      {0x00, 0x00, 0x0C}, {0x08, 0x00, 0x20}, {0x00, 0x00, 0x1B}, {0x00, 0x80, 0x48},
      {0x08, 0x00, 0x07}, {0x08, 0x00, 0x09}, {0x00, 0x00, 0x81}, {0x08, 0x00, 0x2B},
      {0x00, 0x00, 0x0E}, {0x00, 0x00, 0x4C}, {0x00, 0x00, 0xF4}, {0x00, 0x00, 0xC0},
      {0x00, 0x20, 0xAF}, {0x00, 0x60, 0x8C}, {0x00, 0x80, 0xC8}, {0x00, 0x00, 0xE2},
      {0x00, 0xA0, 0x24}, {0x00, 0x40, 0x26}, {0x00, 0x00, 0x87}, {0x00, 0x80, 0x5F},
  };
  for (int i = 0; i < kStationCount; ++i) {
    Station& s = stations[i];
    const uint8_t* oui = kOuis[i < 9 ? i : 8 + (i * 7) % 12];
    if (i >= kFirstMac) oui = kOuis[4];
    s.mac[0] = oui[0];
    s.mac[1] = oui[1];
    s.mac[2] = oui[2];
    s.mac[3] = static_cast<uint8_t>(0x10 + i * 3);
    s.mac[4] = static_cast<uint8_t>(0x5A ^ (i * 37));
    s.mac[5] = static_cast<uint8_t>(0x21 + i * 11);
    s.ip =
        (i == kNetWareRaw || i == kNetWareLlc || i >= kFirstMac || i == kBridge || i == kSnaGateway)
            ? 0
            : static_cast<uint8_t>(i < kFirstClient ? 1 + i : 100 + i);
    s.ipx_framing = static_cast<uint8_t>(i % 4);
    s.appletalk_snap = i % 2 == 0;
    s.netbeui = i >= kFirstClient && i < kFirstMac && i % 3 != 0;
  }
  stations[kNetWareRaw].ipx_framing = kRaw8023;
  stations[kNetWareLlc].ipx_framing = kLlc8022;
  stations[kPrinter].ipx_framing = kSnap;
  stations[kMacServer].appletalk_snap = true;
  stations[kMacServer].ip = 0;
}

uint8_t PcClient() { return static_cast<uint8_t>(Between(kFirstClient, kFirstMac - 1)); }
uint8_t MacClient() { return static_cast<uint8_t>(Between(kFirstMac, kStationCount - 1)); }
uint8_t IpStation() {
  for (;;) {
    uint8_t s = static_cast<uint8_t>(Below(kStationCount));
    if (stations[s].ip != 0) return s;
  }
}

void Add(Kind kind, uint8_t from, uint8_t to, uint16_t length, uint32_t gap_us,
         uint8_t framing = 0) {
  if (demo.burst_count >= kBurstMax) return;
  demo.burst[demo.burst_count++] = Planned{kind, from, to, framing, length, gap_us, false};
}

// Plans the next event as a burst of frames.
void PlanEvent() {
  demo.burst_count = 0;
  demo.burst_next = 0;
  uint32_t gap = GapAround(18000);
  uint32_t pick = Below(1000);
  if (pick < 8) {
    // A damaged frame: a collision fragment or a bad checksum.
    Add(Kind::kTcp, PcClient(), kUnixServer, static_cast<uint16_t>(Between(60, 1514)), gap);
    demo.burst[0].error = true;
  } else if (pick < 160) {
    // File transfer or web page: full frames from the server, an ACK every two.
    uint8_t client = IpStation();
    uint8_t server = Below(3) == 0 ? kRouter : kUnixServer;
    if (client == server) client = static_cast<uint8_t>(kFirstClient);
    Add(Kind::kTcp, client, server, static_cast<uint16_t>(Between(60, 120)), gap);
    int frames = static_cast<int>(Between(3, 30));
    uint16_t last = static_cast<uint16_t>(Between(60, 1514));
    for (int i = 0; i < frames; ++i) {
      Add(Kind::kTcp, server, client, i + 1 == frames ? last : 1514, Between(120, 400));
      if (i % 2 == 1) Add(Kind::kTcp, client, server, 60, Between(30, 200));
    }
  } else if (pick < 420) {
    // Terminal session: keystrokes and echoes.
    uint8_t client = IpStation();
    uint8_t host = client == kUnixServer ? kRouter : kUnixServer;
    Add(Kind::kTcp, client, host, static_cast<uint16_t>(Between(60, 70)), gap);
    Add(Kind::kTcp, host, client, static_cast<uint16_t>(Between(60, 250)), Between(300, 3000));
    if (Below(2) == 0) Add(Kind::kTcp, client, host, 60, Between(1000, 20000));
  } else if (pick < 470) {
    uint8_t asker = IpStation();
    uint8_t target = IpStation();
    Add(Kind::kArpRequest, asker, target, 60, gap);
    if (asker != target) Add(Kind::kArpReply, target, asker, 60, Between(80, 600));
  } else if (pick < 650) {
    // NetWare: a request and a reply (reads of 512 to 1024 bytes).
    uint8_t client = PcClient();
    uint8_t server = Below(2) == 0 ? kNetWareRaw : kNetWareLlc;
    // Servers bind more than one framing; most clients use the server's own.
    uint8_t framing = Below(4) == 0 ? stations[client].ipx_framing : stations[server].ipx_framing;
    int pairs = static_cast<int>(Between(1, 6));
    for (int i = 0; i < pairs; ++i) {
      Add(Kind::kIpx, client, server, static_cast<uint16_t>(Between(60, 110)),
          i == 0 ? gap : Between(200, 900), framing);
      Add(Kind::kIpx, server, client, static_cast<uint16_t>(Between(100, 1080)), Between(150, 700),
          framing);
    }
  } else if (pick < 680) {
    // Service and routing broadcasts, from the servers and the print server.
    uint8_t from = Below(3) == 0 ? kPrinter : (Below(2) == 0 ? kNetWareRaw : kNetWareLlc);
    uint8_t framing =
        Below(6) == 0 ? static_cast<uint8_t>(kEthernetII) : stations[from].ipx_framing;
    Add(Kind::kIpxBroadcast, from, 0, static_cast<uint16_t>(Between(60, 482)), gap, framing);
    if (Below(3) == 0) Add(Kind::kIpxBroadcast, from, 0, 60, Between(500, 2000), framing);
  } else if (pick < 780) {
    uint8_t a = PcClient();
    uint8_t b = PcClient();
    if (!stations[a].netbeui || Below(5) == 0) {
      Add(Kind::kNetBeuiBroadcast, a, 0, static_cast<uint16_t>(Between(60, 90)), gap);
    } else {
      int frames = static_cast<int>(Between(2, 8));
      for (int i = 0; i < frames; ++i) {
        Add(Kind::kNetBeui, i % 2 ? b : a, i % 2 ? a : b,
            static_cast<uint16_t>(i % 2 ? Between(60, 80) : Between(100, 1514)),
            i == 0 ? gap : Between(200, 1500));
      }
    }
  } else if (pick < 870) {
    uint8_t mac = MacClient();
    uint8_t peer = Below(2) == 0 ? static_cast<uint8_t>(kMacServer) : MacClient();
    if (Below(12) == 0) {
      Add(Kind::kAarp, mac, 0, 60, gap);
    } else {
      int frames = static_cast<int>(Between(2, 10));
      for (int i = 0; i < frames; ++i) {
        Add(Kind::kDdp, i % 2 ? peer : mac, i % 2 ? mac : peer,
            static_cast<uint16_t>(i % 2 ? Between(200, 600) : Between(60, 100)),
            i == 0 ? gap : Between(300, 2500));
      }
    }
  } else if (pick < 885) {
    Add(Kind::kStp, kBridge, 0, 60, gap);
  } else if (pick < 935) {
    // Terminal server and a VAX host: LAT, now and then MOP and loopback.
    uint8_t client = PcClient();
    uint32_t kind = Below(20);
    if (kind == 0) {
      Add(Kind::kMop, kTerminalServer, 0, static_cast<uint16_t>(Between(60, 200)), gap);
    } else if (kind == 1) {
      Add(Kind::kLoopback, kTerminalServer, kTerminalServer, 60, gap);
    } else {
      Add(Kind::kLat, kTerminalServer, client, static_cast<uint16_t>(Between(60, 300)), gap);
      Add(Kind::kLat, client, kTerminalServer, 60, Between(500, 4000));
    }
  } else if (pick < 960) {
    uint8_t client = PcClient();
    Add(Kind::kSna, client, kSnaGateway, static_cast<uint16_t>(Between(60, 300)), gap);
    Add(Kind::kSna, kSnaGateway, client, static_cast<uint16_t>(Between(60, 1100)),
        Between(800, 5000));
  } else {
    // NetBIOS over UDP: name queries and browser announcements.
    Add(Kind::kUdpBroadcast, IpStation(), 0, static_cast<uint16_t>(Between(92, 243)), gap);
  }
}

uint8_t* Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
  return p + 2;
}

uint8_t* PutMac(uint8_t* p, const uint8_t* mac) {
  std::memcpy(p, mac, 6);
  return p + 6;
}

uint8_t* PutIp(uint8_t* p, uint8_t host) {
  p[0] = 192;
  p[1] = 168;
  p[2] = 10;
  p[3] = host;
  return p + 4;
}

const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// An 802.3 header with its length field, for LLC and raw frames.
uint8_t* Put8023(uint8_t* p, const uint8_t* to, const uint8_t* from, uint16_t length) {
  p = PutMac(p, to);
  p = PutMac(p, from);
  return Put16(p, static_cast<uint16_t>(length - 14));
}

uint8_t* PutEthernetII(uint8_t* p, const uint8_t* to, const uint8_t* from, uint16_t type) {
  p = PutMac(p, to);
  p = PutMac(p, from);
  return Put16(p, type);
}

uint8_t* PutSnap(uint8_t* p, uint32_t oui, uint16_t type) {
  *p++ = 0xAA;
  *p++ = 0xAA;
  *p++ = 0x03;
  *p++ = static_cast<uint8_t>(oui >> 16);
  *p++ = static_cast<uint8_t>(oui >> 8);
  *p++ = static_cast<uint8_t>(oui);
  return Put16(p, type);
}

uint8_t* PutIpHeader(uint8_t* p, uint8_t protocol, uint8_t from, uint8_t to_host, uint16_t total) {
  uint8_t* h = p;
  *p++ = 0x45;
  *p++ = 0;
  p = Put16(p, total);
  p = Put16(p, static_cast<uint16_t>(demo.frame_count));
  p = Put16(p, 0x4000);
  *p++ = 64;
  *p++ = protocol;
  p = Put16(p, 0);
  p = PutIp(p, stations[from].ip);
  p = PutIp(p, to_host);
  uint32_t sum = 0;
  for (int i = 0; i < 20; i += 2) sum += static_cast<uint32_t>(h[i] << 8 | h[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  Put16(h + 10, static_cast<uint16_t>(~sum));
  return p;
}

uint8_t* PutIpxHeader(uint8_t* p, const Planned& f, uint16_t ipx_length, bool broadcast) {
  uint32_t net = f.framing == kRaw8023 ? 0x00000010 : 0x00000020 + f.framing;
  p = Put16(p, 0xFFFF);
  p = Put16(p, ipx_length);
  *p++ = 0;
  *p++ = broadcast ? 4 : 17;  // PEP for SAP/RIP, NCP
  for (int end = 0; end < 2; ++end) {
    p = Put16(p, static_cast<uint16_t>(net >> 16));
    p = Put16(p, static_cast<uint16_t>(net));
    if (end == 0) {
      p = PutMac(p, broadcast ? kBroadcast : stations[f.to].mac);
      p = Put16(p, broadcast ? 0x0452 : 0x0451);
    } else {
      p = PutMac(p, stations[f.from].mac);
      p = Put16(p, broadcast ? 0x0452 : 0x4003);
    }
  }
  return p;
}

const uint8_t* FromMac(const Planned& f) { return stations[f.from].mac; }
const uint8_t* ToMac(const Planned& f) { return stations[f.to].mac; }

// The frame builders, one per kind of frame: each writes the headers from
// `b` on and returns where they end; BuildFrame fills the rest.

uint8_t* PutTcpFrame(uint8_t* b, const Planned& f, uint16_t length) {
  uint8_t* p = PutEthernetII(b, ToMac(f), FromMac(f), 0x0800);
  uint8_t to_ip = stations[f.to].ip != 0 ? stations[f.to].ip : 1;
  uint16_t total = static_cast<uint16_t>(length == 60 ? 40 : length - 14);
  p = PutIpHeader(p, 6, f.from, to_ip, total);
  p = Put16(p, f.from < kFirstClient ? 23 : static_cast<uint16_t>(1024 + f.from));
  return Put16(p, f.to < kFirstClient ? 23 : static_cast<uint16_t>(1024 + f.to));
}

// NetBIOS over UDP to the subnet's broadcast address.
uint8_t* PutUdpBroadcastFrame(uint8_t* b, const Planned& f, uint16_t length) {
  uint8_t* p = PutEthernetII(b, kBroadcast, FromMac(f), 0x0800);
  p = PutIpHeader(p, 17, f.from, 255, static_cast<uint16_t>(length - 14));
  p = Put16(p, 137);
  p = Put16(p, 137);
  return Put16(p, static_cast<uint16_t>(length - 34));
}

uint8_t* PutArpFrame(uint8_t* b, const Planned& f, uint16_t) {
  static const uint8_t kZero[6] = {};
  bool request = f.kind == Kind::kArpRequest;
  uint8_t* p = PutEthernetII(b, request ? kBroadcast : ToMac(f), FromMac(f), 0x0806);
  p = Put16(p, 1);
  p = Put16(p, 0x0800);
  *p++ = 6;
  *p++ = 4;
  p = Put16(p, request ? 1 : 2);
  p = PutMac(p, FromMac(f));
  p = PutIp(p, stations[f.from].ip);
  p = PutMac(p, request ? kZero : ToMac(f));
  return PutIp(p, stations[f.to].ip);
}

// IPX in the frame's framing: raw 802.3, 802.2 LLC, SNAP or Ethernet II.
uint8_t* PutIpxFrame(uint8_t* b, const Planned& f, uint16_t length) {
  bool broadcast = f.kind == Kind::kIpxBroadcast;
  const uint8_t* dst = broadcast ? kBroadcast : ToMac(f);
  uint8_t* p = b;
  if (f.framing == kRaw8023 || f.framing == kLlc8022 || f.framing == kSnap) {
    p = Put8023(p, dst, FromMac(f), length);
  } else {
    p = PutEthernetII(p, dst, FromMac(f), 0x8137);
  }
  if (f.framing == kLlc8022) {
    *p++ = 0xE0;
    *p++ = 0xE0;
    *p++ = 0x03;
  } else if (f.framing == kSnap) {
    p = PutSnap(p, 0, 0x8137);
  }
  uint16_t ipx_length = static_cast<uint16_t>(length - (p - b));
  return PutIpxHeader(p, f, ipx_length, broadcast);
}

uint8_t* PutNetBeuiFrame(uint8_t* b, const Planned& f, uint16_t length) {
  static const uint8_t kNetBiosGroup[6] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  bool broadcast = f.kind == Kind::kNetBeuiBroadcast;
  uint8_t* p = Put8023(b, broadcast ? kNetBiosGroup : ToMac(f), FromMac(f), length);
  *p++ = 0xF0;
  *p++ = 0xF0;
  *p++ = broadcast ? 0x03 : static_cast<uint8_t>(demo.frame_count << 1);
  if (!broadcast) *p++ = static_cast<uint8_t>(demo.frame_count << 1);
  *p++ = 0x2C;
  *p++ = 0x00;
  *p++ = 0xFF;
  *p++ = 0xEF;
  *p++ = broadcast ? 0x0A : 0x16;  // name query, data only last
  return p;
}

// AppleTalk's link header: phase 2 (SNAP) or Ethernet II.
uint8_t* PutAppleTalkLink(uint8_t* b, const Planned& f, const uint8_t* dst, uint16_t length,
                          bool snap, uint32_t oui, uint16_t type) {
  if (!snap) return PutEthernetII(b, dst, FromMac(f), type);
  uint8_t* p = Put8023(b, dst, FromMac(f), length);
  return PutSnap(p, oui, type);
}

uint8_t* PutDdpFrame(uint8_t* b, const Planned& f, uint16_t length) {
  uint8_t* p =
      PutAppleTalkLink(b, f, ToMac(f), length, stations[f.from].appletalk_snap, 0x080007, 0x809B);
  p = Put16(p, static_cast<uint16_t>((length - (p - b)) & 0x3FF));
  p = Put16(p, 0);
  p = Put16(p, 0xFF00);
  p = Put16(p, 0xFF00);
  *p++ = f.to;
  *p++ = f.from;
  *p++ = 4;
  *p++ = 4;
  *p++ = 3;  // ATP
  return p;
}

uint8_t* PutAarpFrame(uint8_t* b, const Planned& f, uint16_t length) {
  static const uint8_t kAppleTalkBroadcast[6] = {0x09, 0x00, 0x07, 0xFF, 0xFF, 0xFF};
  uint8_t* p = PutAppleTalkLink(b, f, kAppleTalkBroadcast, length, true, 0, 0x80F3);
  p = Put16(p, 1);
  p = Put16(p, 0x809B);
  *p++ = 6;
  *p++ = 4;
  p = Put16(p, 3);  // probe
  return PutMac(p, FromMac(f));
}

// A configuration BPDU of the bridge.
uint8_t* PutStpFrame(uint8_t* b, const Planned& f, uint16_t) {
  static const uint8_t kBridgeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
  uint8_t* p = Put8023(b, kBridgeGroup, FromMac(f), 52);
  *p++ = 0x42;
  *p++ = 0x42;
  *p++ = 0x03;
  p = Put16(p, 0);
  *p++ = 0;
  *p++ = 0;
  *p++ = 0;
  p = Put16(p, 0x8000);
  return PutMac(p, FromMac(f));
}

uint8_t* PutLatFrame(uint8_t* b, const Planned& f, uint16_t) {
  return PutEthernetII(b, ToMac(f), FromMac(f), 0x6004);
}

// MOP remote console, to its multicast address.
uint8_t* PutMopFrame(uint8_t* b, const Planned& f, uint16_t) {
  static const uint8_t kRemoteConsole[6] = {0xAB, 0x00, 0x00, 0x02, 0x00, 0x00};
  return PutEthernetII(b, kRemoteConsole, FromMac(f), 0x6002);
}

uint8_t* PutLoopbackFrame(uint8_t* b, const Planned& f, uint16_t) {
  return PutEthernetII(b, ToMac(f), FromMac(f), 0x9000);
}

// SNA over 802.2 LLC.
uint8_t* PutSnaFrame(uint8_t* b, const Planned& f, uint16_t length) {
  uint8_t* p = Put8023(b, ToMac(f), FromMac(f), length);
  *p++ = 0x04;
  *p++ = 0x04;
  *p++ = static_cast<uint8_t>(demo.frame_count << 1);
  *p++ = static_cast<uint8_t>(demo.frame_count << 1);
  return p;
}

uint8_t* PutHeaders(uint8_t* b, const Planned& f, uint16_t length) {
  switch (f.kind) {
    case Kind::kTcp:
      return PutTcpFrame(b, f, length);
    case Kind::kUdpBroadcast:
      return PutUdpBroadcastFrame(b, f, length);
    case Kind::kArpRequest:
    case Kind::kArpReply:
      return PutArpFrame(b, f, length);
    case Kind::kIpx:
    case Kind::kIpxBroadcast:
      return PutIpxFrame(b, f, length);
    case Kind::kNetBeui:
    case Kind::kNetBeuiBroadcast:
      return PutNetBeuiFrame(b, f, length);
    case Kind::kDdp:
      return PutDdpFrame(b, f, length);
    case Kind::kAarp:
      return PutAarpFrame(b, f, length);
    case Kind::kStp:
      return PutStpFrame(b, f, length);
    case Kind::kLat:
      return PutLatFrame(b, f, length);
    case Kind::kMop:
      return PutMopFrame(b, f, length);
    case Kind::kLoopback:
      return PutLoopbackFrame(b, f, length);
    case Kind::kSna:
      return PutSnaFrame(b, f, length);
  }
  return b;
}

void BuildFrame(const Planned& f) {
  uint16_t length = f.length < 60 ? 60 : f.length;
  uint8_t* b = demo.bytes;
  uint8_t* p = PutHeaders(b, f, length);
  // The rest: payload bytes, cheap and varied; padding of short frames is zero.
  size_t used = static_cast<size_t>(p - b);
  uint64_t r = NextRandom();
  for (size_t i = used; i < length; ++i) {
    b[i] = static_cast<uint8_t>(r >> ((i & 7) * 8));
    if ((i & 7) == 7) r = r * 6364136223846793005ull + 1442695040888963407ull;
  }
  if (f.kind == Kind::kTcp && length == 60) used = 54;  // a bare segment, padded
  if (length == 60 && used < 60) std::memset(b + used, 0, 60 - used);
  demo.frame.bytes = b;
  demo.frame.held = length;
  demo.frame.wire_length = length;
  demo.frame.receive_error = f.error;
}

int DemoOpen(const std::string& arg, SourceIdentity& identity, std::string& error) {
  uint64_t seed = 1;
  if (!arg.empty()) {
    char* end = nullptr;
    seed = std::strtoull(arg.c_str(), &end, 0);
    if (end == arg.c_str() || *end != 0) {
      error = "bad demo seed '" + arg + "'";
      return -1;
    }
  }
  demo = DemoState{};
  demo.random = seed;
  SetUpStations();
  identity = EthernetIdentity("DEMO packet driver", 1514);
  const uint8_t address[6] = {0x02, 0x60, 0x8C, 0x0D, 0xE3, 0x01};
  std::memcpy(identity.address, address, 6);
  return 0;
}

void DemoClose() {}

void DemoApplyMode(int mode) {
  // The wire goes on while nobody listens; pacing picks up from now.
  if (mode < 2) demo.anchored = false;
}

void ConsumeDemoFrame() {
  demo.ready = false;
  ++demo.burst_next;
  ++demo.frame_count;
}

// Gets the next frame of the wire ready, paced: not yet while it isn't due.
// A frame the capture filter doesn't pass goes by on the wire at its time,
// unseen, and the next one is made.
FrameReady ReadyDemoFrame(SourceFrame& frame, bool may_wait) {
  for (;;) {
    if (!demo.ready) {
      if (demo.burst_next >= demo.burst_count) PlanEvent();
      const Planned& f = demo.burst[demo.burst_next];
      Clock::time_point now = Clock::now();
      if (!demo.anchored) {
        demo.due = now;
        demo.anchored = true;
      } else {
        demo.due += std::chrono::microseconds(f.gap_us);
        // Far behind (a stalled machine): don't rush a whole backlog through.
        if (now - demo.due > std::chrono::seconds(1)) demo.due = now;
      }
      BuildFrame(f);
      demo.ready = true;
    }
    if (!DriverWaitUntil(demo.due, may_wait)) return FrameReady::kNotYet;
    if (FrameFilterActive() &&
        !FramePassesFilter(demo.frame.bytes, demo.frame.wire_length, demo.frame.held)) {
      ConsumeDemoFrame();
      continue;
    }
    frame = demo.frame;
    return FrameReady::kReady;
  }
}

SourcePlay PlayDemo(int count, bool may_wait) {
  return PlayReadyFrames<DeliveryKind{2, true, true}>(count, may_wait, ReadyDemoFrame,
                                                      ConsumeDemoFrame);
}

}  // namespace

const FrameSourceOps kDemoSource = {
    "demo", 2, DemoOpen, DemoClose, DemoApplyMode, PlayDemo, nullptr, nullptr,
};
