// The capture filter: expressions compiled by libpcap and run on hand-made
// Ethernet frames, bad expressions with libpcap's message, and frames held
// only in part.
#include "platform/net/frame_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kEthernet = 1;

void Put16(std::vector<uint8_t>& f, uint16_t v) {
  f.push_back(uint8_t(v >> 8));
  f.push_back(uint8_t(v));
}

// An Ethernet frame from 02:00:00:00:00:01 to the broadcast address, with
// optional 802.1Q tag `vlan`, of EtherType `type` and the given payload,
// padded to 60 bytes.
std::vector<uint8_t> Frame(uint16_t type, const std::vector<uint8_t>& payload, int vlan = -1) {
  std::vector<uint8_t> f = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0x01};
  if (vlan >= 0) {
    Put16(f, 0x8100);
    Put16(f, uint16_t(vlan));
  }
  Put16(f, type);
  f.insert(f.end(), payload.begin(), payload.end());
  if (f.size() < 60) f.resize(60, 0);
  return f;
}

// An IPv4 header from 10.0.0.1 to 10.0.0.2 carrying `protocol`, and the two
// ports of a TCP or UDP header after it.
std::vector<uint8_t> Ip(uint8_t protocol, uint16_t source_port, uint16_t destination_port) {
  std::vector<uint8_t> p = {0x45, 0, 0,  40, 0, 0, 0x40, 0, 64, protocol,
                            0,    0, 10, 0,  0, 1, 10,   0, 0,  2};
  Put16(p, source_port);
  Put16(p, destination_port);
  p.resize(40, 0);
  return p;
}

class FrameFilterTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearFrameFilter(); }
};

TEST_F(FrameFilterTest, ExpressionsOnFrames) {
  const std::vector<uint8_t> web = Frame(0x0800, Ip(6, 40000, 80));
  const std::vector<uint8_t> dns = Frame(0x0800, Ip(17, 5353, 53));
  const std::vector<uint8_t> arp = Frame(0x0806, std::vector<uint8_t>(28, 0));
  const std::vector<uint8_t> tagged_web = Frame(0x0800, Ip(6, 80, 40000), 7);
  const std::vector<uint8_t> ipv6 = Frame(0x86DD, std::vector<uint8_t>(40, 0));
  struct Case {
    const char* expression;
    bool web, dns, arp, tagged_web, ipv6;
  } cases[] = {
      {"tcp port 80", true, false, false, false, false},
      {"udp", false, true, false, false, false},
      {"arp", false, false, true, false, false},
      {"not arp", true, true, false, true, true},
      {"vlan and ip", false, false, false, true, false},
      {"vlan 7 and tcp port 80", false, false, false, true, false},
      {"vlan 8", false, false, false, false, false},
      {"ip6", false, false, false, false, true},
      {"host 10.0.0.2", true, true, false, false, false},
      {"ether src 02:00:00:00:00:01", true, true, true, true, true},
      {"ether broadcast and (udp or arp)", false, true, true, false, false},
      {"greater 100", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_EQ(CompileFrameFilter(c.expression, kEthernet, 65535, error), 0)
        << c.expression << ": " << error;
    EXPECT_TRUE(FrameFilterActive());
    EXPECT_EQ(FrameFilterExpression(), c.expression);
    EXPECT_NE(FrameFilterProgram(), nullptr);
    auto passes = [](const std::vector<uint8_t>& f) {
      return FramePassesFilter(f.data(), uint32_t(f.size()), uint32_t(f.size()));
    };
    EXPECT_EQ(passes(web), c.web) << c.expression;
    EXPECT_EQ(passes(dns), c.dns) << c.expression;
    EXPECT_EQ(passes(arp), c.arp) << c.expression;
    EXPECT_EQ(passes(tagged_web), c.tagged_web) << c.expression;
    EXPECT_EQ(passes(ipv6), c.ipv6) << c.expression;
  }
}

TEST_F(FrameFilterTest, NoExpressionTakesEveryFrame) {
  std::string error;
  ASSERT_EQ(CompileFrameFilter("arp", kEthernet, 65535, error), 0);
  ASSERT_EQ(CompileFrameFilter("", kEthernet, 65535, error), 0);
  EXPECT_FALSE(FrameFilterActive());
  EXPECT_EQ(FrameFilterExpression(), "");
  EXPECT_EQ(FrameFilterProgram(), nullptr);
  const std::vector<uint8_t> web = Frame(0x0800, Ip(6, 40000, 80));
  EXPECT_TRUE(FramePassesFilter(web.data(), 60, 60));
  EXPECT_TRUE(FramePassesFilter(nullptr, 0, 0));
}

TEST_F(FrameFilterTest, BadExpressionsGiveLibpcapsMessageAndNoFilter) {
  struct Case {
    const char* expression;
    const char* message_part;
  } cases[] = {
      {"tcp port", "syntax error"},
      {"frobnicate", "syntax error"},
      {"port 99999", "port"},
      {"tcp and (", "syntax error"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CompileFrameFilter(c.expression, kEthernet, 65535, error), -1) << c.expression;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.expression << ": " << error;
    EXPECT_FALSE(FrameFilterActive()) << c.expression;
  }
}

// The program reads only the bytes held: a frame cut before its TCP ports
// doesn't pass a port filter, whatever lies past them.
TEST_F(FrameFilterTest, FramesHeldInPartAreReadOnlyAsFarAsHeld) {
  std::string error;
  ASSERT_EQ(CompileFrameFilter("tcp port 80", kEthernet, 65535, error), 0);
  const std::vector<uint8_t> web = Frame(0x0800, Ip(6, 40000, 80));
  EXPECT_TRUE(FramePassesFilter(web.data(), 60, 38));
  EXPECT_FALSE(FramePassesFilter(web.data(), 60, 36));
  EXPECT_FALSE(FramePassesFilter(web.data(), 60, 14));
}

}  // namespace
