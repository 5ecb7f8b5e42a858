// Packet driver information panels: what the driver reported at start-up.
#include "shell/driver_panels.h"

#include "pktdrv/packet_driver.h"
#include "platform/video/console.h"
#include "screen/catalogue.h"

namespace {
// Interface classes 0-14; 15 and above show the last entry.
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

// Functionality levels 0-6; 7 and above (255: not installed) the last entry.
const char* const kFunctionalityNames[] = {
    "???", "基本 版", "基本+拡張 版", "3 ", "4 ", "基本+高性能 版", "基本+拡張+高性能 版", "???",
};

constexpr unsigned kLastClass = sizeof kClassNames / sizeof kClassNames[0] - 1;
constexpr unsigned kLastLevel = sizeof kFunctionalityNames / sizeof kFunctionalityNames[0] - 1;
constexpr int kValueColumn = 8;

void At(int row) { ConsoleGotoXY(kValueColumn, row); }

void WriteDriverInfo(const DriverInfo& info) {
  const uint8_t* mac = info.station_address;
  At(5);
  ConsolePrintf("MACｱﾄﾞﾚｽ ： %02x:%02x:%02x:%02x:%02x:%02x ", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  At(6);
  ConsolePrintf("Vect No. ： 0x%02x ", unsigned(info.interrupt_number));
  At(7);
  ConsolePrintf("Version　： %d ", int(int16_t(info.version)));
  At(8);
  ConsolePrintf("Class　　： %s ", ClassName(info.if_class));
  At(9);
  ConsolePrintf("name 　　： %s ", info.name != nullptr ? info.name : "(null)");
  At(10);
  ConsolePrintf("実装状態 ： %s ", FunctionalityName(info.functionality));
}

void WriteDriverParameters(const DriverParameters& p) {
  At(14);
  ConsolePrintf("Version　： %u.%u ", unsigned(p.major_rev), unsigned(p.minor_rev));
  At(15);
  ConsolePrintf("Length　 ： %u ", unsigned(p.length));
  At(16);
  ConsolePrintf("Addr_len ： %u ", unsigned(p.addr_len));
  At(17);
  ConsolePrintf("MTU　    ： %u ", unsigned(p.mtu));
  At(18);
  ConsolePrintf("受信ﾊﾞｯﾌｧ： %u ", unsigned(p.rcv_bufs));
  At(19);
  ConsolePrintf("割込番号 ： %u ", unsigned(p.int_num));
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
}
