// The packet driver information panels: texts byte for byte in the console
// grid, and the two lookup tables.
#include "shell/driver_panels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pktdrv/packet_driver.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "tests/support/screen_check.h"

namespace {
TEST(DriverPanels, ClassNames) {
  const struct {
    unsigned klass;
    const char* text;
  } cases[] = {
      {0, "？"},
      {1, "DIX仕様イーサネット"},
      {2, "ProNET-10"},
      {3, "IEEE 802.5 トークンリング"},
      {4, "Omninet"},
      {5, "Appletalk"},
      {6, "シリアル・ライン(SLIP)"},
      {7, "StarLAN"},
      {8, "ArcNet"},
      {9, "AX.25Class"},
      {10, "KISS Class"},
      {11, "IEEE802.3+IEEE802.2"},
      {12, "FDDI+IEEE802.2"},
      {13, "Internet X.25"},
      {14, "N.T.LANSTAR"},
      {15, "？"},
      {20, "？"},
      {255, "？"},
      {0xFFFFFFFF, "？"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.text, ClassName(c.klass)) << c.klass;
}

TEST(DriverPanels, FunctionalityNames) {
  const struct {
    unsigned level;
    const char* text;
  } cases[] = {
      {0, "???"},   {1, "基本 版"},        {2, "基本+拡張 版"},        {3, "3 "},
      {4, "4 "},    {5, "基本+高性能 版"}, {6, "基本+拡張+高性能 版"}, {7, "???"},
      {255, "???"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.text, FunctionalityName(c.level)) << c.level;
}

struct PanelLines {
  const char* rows[12];
};
constexpr int kRows[12] = {5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19};

void ExpectPanelLines(const PanelLines& expected) {
  for (int i = 0; i < 12; i++) {
    SCOPED_TRACE(kRows[i]);
    EXPECT_EQ(std::string(expected.rows[i]), GridRow(8, kRows[i]));
    // Nothing before column 8.
    EXPECT_EQ("", GridBytes(1, kRows[i], 7));
  }
}

class DriverPanelsDrawn : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverRecords();
    StartTestScreen(1);
  }
};

// Debug mode: no driver has told anything.
TEST_F(DriverPanelsDrawn, NothingKnown) {
  DrawDriverInfo(1);
  ExpectPanelLines({{
      "MACｱﾄﾞﾚｽ ： 00:00:00:00:00:00 ",
      "Vect No. ： 0x00 ",
      "Version　： 0 ",
      "Class　　： ？ ",
      "name 　　： (null) ",
      "実装状態 ： ??? ",
      "Version　： 0.0 ",
      "Length　 ： 0 ",
      "Addr_len ： 0 ",
      "MTU　    ： 0 ",
      "受信ﾊﾞｯﾌｧ： 0 ",
      "割込番号 ： 0 ",
  }});
}

TEST_F(DriverPanelsDrawn, ValuesOfADriver) {
  DriverInfo* info = GetDriverInfo();
  const uint8_t mac[6] = {0x00, 0x00, 0x0C, 0xAB, 0x0D, 0xEF};
  std::memcpy(info->station_address, mac, 6);
  info->interrupt_number = 0x7F;
  info->version = 0xFFFF;
  info->if_class = 1;
  info->name = "HOST DRIVER";
  info->functionality = 1;
  DriverParameters* p = GetDriverParameters();
  p->major_rev = 1;
  p->minor_rev = 10;
  p->length = 14;
  p->addr_len = 6;
  p->mtu = 1514;
  p->multicast_aval = 99;
  p->rcv_bufs = 65535;
  p->xmt_bufs = 98;
  p->int_num = 11;
  DrawDriverInfo(1);
  ExpectPanelLines({{
      "MACｱﾄﾞﾚｽ ： 00:00:0c:ab:0d:ef ",
      "Vect No. ： 0x7f ",
      "Version　： -1 ",
      "Class　　： DIX仕様イーサネット ",
      "name 　　： HOST DRIVER ",
      "実装状態 ： 基本 版 ",
      "Version　： 1.10 ",
      "Length　 ： 14 ",
      "Addr_len ： 6 ",
      "MTU　    ： 1514 ",
      "受信ﾊﾞｯﾌｧ： 65535 ",
      "割込番号 ： 11 ",
  }});
}

TEST_F(DriverPanelsDrawn, OutOfRangeClassAndLevel) {
  DriverInfo* info = GetDriverInfo();
  info->interrupt_number = 0x60;
  info->version = 11;
  info->if_class = 20;
  info->functionality = 255;
  info->name = "";
  DrawDriverInfo(1);
  EXPECT_EQ("Version　： 11 ", GridRow(8, 7));
  EXPECT_EQ("Class　　： ？ ", GridRow(8, 8));
  EXPECT_EQ("name 　　：  ", GridRow(8, 9));
  EXPECT_EQ("実装状態 ： ??? ", GridRow(8, 10));
}

TEST_F(DriverPanelsDrawn, EraseLeavesBackgroundOnly) {
  GetDriverInfo()->name = "X";
  DrawDriverInfo(1);
  DrawDriverInfo(0);
  EXPECT_TRUE(ScreenIsAll(1));
  for (int row : kRows) EXPECT_EQ("", GridRow(1, row)) << row;
}
}  // namespace
