// Packet driver information panels: what the driver reported at start-up.
#include "shell/driver_panels.h"

#include <cstdio>
#include <cstring>

#include "pktdrv/packet_driver.h"
#include "platform/services/host_services.h"
#include "platform/video/console.h"
#include "screen/catalogue.h"
#include "screen/texts.h"

namespace {
// The names of interface classes 0 to 14; class 15 and above show the last
// entry.
const char* const kClassNames[] = {
    "？",
    "DIX仕様イーサネット",
    "ProNET-10",
    "IEEE 802.5 トークンリング",
    "Omninet",
    "Appletalk",
    "シリアル・ライン(SLIP)",
    "StarLAN",
    "ArcNet",
    "AX.25Class",
    "KISS Class",
    "IEEE802.3+IEEE802.2",
    "FDDI+IEEE802.2",
    "Internet X.25",
    "N.T.LANSTAR",
    "？",
};

// The names of functionality levels 0 to 6; level 7 and above (255 is "not
// installed") show the last entry.
const char* const kFunctionalityNames[] = {
    "???", "基本 版", "基本+拡張 版", "3 ", "4 ", "基本+高性能 版", "基本+拡張+高性能 版", "???",
};

constexpr unsigned kLastClass = sizeof kClassNames / sizeof kClassNames[0] - 1;
constexpr unsigned kLastLevel = sizeof kFunctionalityNames / sizeof kFunctionalityNames[0] - 1;
constexpr int kValueColumn = 8;
// A link other than 10 Mbit/s is named beside the MTU, in room the panel has;
// a capture filter beside the receive buffers, cut to the panel's width.
constexpr int kLinkColumn = 40, kLinkRow = 17;
constexpr int kFilterRow = 18;
constexpr size_t kFilterWidth = 19;

void At(int row) { ConsoleGotoXY(kValueColumn, row); }

void WriteDriverInfo(const DriverInfo& info) {
  const uint8_t* mac = info.station_address;
  At(5);
  ConsolePrintf(Tr("MACｱﾄﾞﾚｽ ： %02x:%02x:%02x:%02x:%02x:%02x "), mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  At(6);
  ConsolePrintf(Tr("Vect No. ： 0x%02x "), unsigned(info.interrupt_number));
  At(7);
  ConsolePrintf(Tr("Version　： %d "), int(int16_t(info.version)));
  At(8);
  ConsolePrintf(Tr("Class　　： %s "), Tr(ClassName(info.if_class)));
  At(9);
  ConsolePrintf(Tr("name 　　： %s "), info.name != nullptr ? info.name : "(null)");
  At(10);
  ConsolePrintf(Tr("実装状態 ： %s "), Tr(FunctionalityName(info.functionality)));
}

void WriteDriverParameters(const DriverParameters& p) {
  At(14);
  ConsolePrintf(Tr("Version　： %u.%u "), unsigned(p.major_rev), unsigned(p.minor_rev));
  At(15);
  ConsolePrintf(Tr("Length　 ： %u "), unsigned(p.length));
  At(16);
  ConsolePrintf(Tr("Addr_len ： %u "), unsigned(p.addr_len));
  At(17);
  ConsolePrintf(Tr("MTU　    ： %u "), unsigned(p.mtu));
  At(18);
  ConsolePrintf(Tr("受信ﾊﾞｯﾌｧ： %u "), unsigned(p.rcv_bufs));
  At(19);
  ConsolePrintf(Tr("割込番号 ： %u "), unsigned(p.int_num));
}

// Writes the link speed as "1 Gbit/s", "2.5 Gbit/s", "100 Mbit/s", "64 kbit/s"
// or, when no unit gives it with at most one decimal, as "N bit/s".
void WriteLinkSpeed(uint64_t bits) {
  static const struct {
    uint64_t unit;
    const char* name;
  } kUnits[] = {{1'000'000'000, "G"}, {1'000'000, "M"}, {1'000, "k"}};
  char text[64];
  std::snprintf(text, sizeof text, "%llu bit/s", static_cast<unsigned long long>(bits));
  for (const auto& u : kUnits) {
    if (bits < u.unit) continue;
    const uint64_t whole = bits / u.unit, rest = bits % u.unit;
    if (rest == 0) {
      std::snprintf(text, sizeof text, "%llu %sbit/s", static_cast<unsigned long long>(whole),
                    u.name);
    } else if (rest % (u.unit / 10) == 0) {
      std::snprintf(text, sizeof text, "%llu.%llu %sbit/s", static_cast<unsigned long long>(whole),
                    static_cast<unsigned long long>(rest / (u.unit / 10)), u.name);
    } else {
      continue;
    }
    break;
  }
  ConsoleGotoXY(kLinkColumn, kLinkRow);
  ConsolePrintf(Tr("Link     ： %s "), text);
}

// The filter expression, its first characters and ".." when it is longer than
// the room left in the panel.
void WriteCaptureFilter(const char* expression) {
  char text[kFilterWidth + 1];
  const size_t length = std::strlen(expression);
  if (length <= kFilterWidth) {
    std::snprintf(text, sizeof text, "%s", expression);
  } else {
    std::snprintf(text, sizeof text, "%.*s..", int(kFilterWidth - 2), expression);
  }
  ConsoleGotoXY(kLinkColumn, kFilterRow);
  ConsolePrintf(Tr("Filter   ： %s "), text);
}
}  // namespace

const char* ClassName(unsigned klass) {
  return kClassNames[klass < kLastClass ? klass : kLastClass];
}

const char* FunctionalityName(unsigned level) {
  return kFunctionalityNames[level < kLastLevel ? level : kLastLevel];
}

void DrawDriverInfo(int mode) {
  if (mode != 1) {
    ErasePanel(kDriverInfoPanel);
    ErasePanel(kDriverParametersPanel);
    return;
  }
  DrawPanel(kDriverInfoPanel);
  DrawPanel(kDriverParametersPanel);
  WriteDriverInfo(*GetDriverInfo());
  WriteDriverParameters(*GetDriverParameters());
  const uint64_t link = CurrentHostServices().link_bits_per_second();
  if (link != kDefaultLinkBits) WriteLinkSpeed(link);
  const char* filter = CurrentHostServices().capture_filter();
  if (filter[0] != '\0') WriteCaptureFilter(filter);
}
