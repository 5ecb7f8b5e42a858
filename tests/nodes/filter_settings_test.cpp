// The filter settings read back from the framebuffer and the console grid:
// panels, highlight bars, title colours of the focus, the two lists and their
// movement, the window on entry, and the filter values set.
#include "nodes/filter_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "accounting/capture_filter.h"
#include "tests/nodes/node_fixture.h"

namespace {

constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF8 = 0x42, kEnter = 0x0D;

// Title bars: protocol panel (39,109)-(177,128), node panel (231,109)-(401,128).
struct Box {
  int left, top, right, bottom;
};
constexpr Box kProtocolTitle = {39, 109, 177, 128};
constexpr Box kNodeTitle = {231, 109, 401, 128};

// The title bar is in `colour` apart from the title's pixels in colour 15.
::testing::AssertionResult TitleBarIn(const Box& b, int colour) {
  const int all = (b.right - b.left + 1) * (b.bottom - b.top + 1);
  const int fill = CountColour(b.left, b.top, b.right, b.bottom, colour);
  const int text = CountColour(b.left, b.top, b.right, b.bottom, 15);
  if (fill + text == all && text > 50) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fill << " pixels of colour " << colour << " and " << text
                                       << " of the title, of " << all;
}

// The highlight bar of a list row: colour 11 under colour-15 text, one row of
// 19 pixels; the rows above and below it hold none.
::testing::AssertionResult BarAt(int left, int right, int row) {
  const int top = 133 + 19 * row, bottom = top + 18;
  const int all = (right - left + 1) * 19;
  const int bar = CountColour(left, top, right, bottom, 11);
  const int text = CountColour(left, top, right, bottom, 15);
  if (bar + text != all || text == 0)
    return ::testing::AssertionFailure()
           << "row " << row << ": " << bar << " bar, " << text << " text pixels of " << all;
  if (CountColour(left - 8, 133, right + 8, 133 + 19 * 16, 11) != bar)
    return ::testing::AssertionFailure() << "colour 11 outside row " << row;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProtocolBarAt(int row) { return BarAt(40, 175, row); }
::testing::AssertionResult NodeBarAt(int row) { return BarAt(232, 399, row); }

const char* const kProtocolLabels[8] = {
    " 全フレーム      ", " IP のみ         ", " ARP のみ        ", " IPX のみ        ",
    " AppltTalk       ", " NetBEUI         ", " IEEE            ", " Other           ",
};

// A list row's label: graphics text where the bar is, console text elsewhere.
std::string ProtocolRow(int i, bool highlighted) {
  return highlighted ? GraphicsCells(6, 8 + i, 17) : Cells(6, 8 + i, 17);
}
std::string NodeRow(int i, bool highlighted) {
  return highlighted ? GraphicsCells(30, 8 + i, 21) : Cells(30, 8 + i, 21);
}

class FilterSettings : public NodeScreenTest {
 protected:
  void SetUp() override {
    NodeScreenTest::SetUp();
    SetFilterProtocol(0);
    SetFilterNode(0, 0);
  }
  void TearDown() override {
    SetFilterProtocol(0);
    SetFilterNode(0, 0);
    NodeScreenTest::TearDown();
  }
  FilterScreen screen{};
  void Press(uint8_t key, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(FilterSettingsKey(screen, key));
  }
};

TEST_F(FilterSettings, ScreenOnEntry) {
  AddStation("00:00:0c:12:34:56", "192.168.1.1", 1, 5, "router");
  AddStation("08:00:20:01:02:03", "10.0.0.1", 2, 1);
  AddStation("02:00:00:00:00:01", nullptr, 0, 1);
  OpenFilterSettings(screen);
  EXPECT_FALSE(screen.node_focus);
  EXPECT_EQ(screen.items, 3);
  EXPECT_EQ(screen.last, 3);

  // Explanation panel (cells 6,3 - 72,4): interior 39,37 - 577,77.
  EXPECT_EQ(PixelAt(38, 37), 4);
  EXPECT_EQ(PixelAt(39, 37), 0);
  EXPECT_EQ(PixelAt(577, 77), 0);
  EXPECT_EQ(PixelAt(578, 77), 4);
  EXPECT_EQ(Cells(8, 3, 55), " このフィルタは、キャプチャするデータを選別するものです");
  EXPECT_EQ(Cells(8, 4, 31), " カーソルキーで選択してください");
  // The protocol list has the focus: its title bar in colour 2, the node
  // panel's in colour 6.
  EXPECT_TRUE(TitleBarIn(kProtocolTitle, 2));
  EXPECT_TRUE(TitleBarIn(kNodeTitle, 6));
  EXPECT_EQ(GraphicsCells(6, 7, 15), "ﾌﾟﾛﾄｺﾙ･ﾌｨﾙﾀ設定");
  EXPECT_EQ(GraphicsCells(30, 7, 13), "ﾉｰﾄﾞ･ﾌｨﾙﾀ設定");
  // Interiors: protocol 39,132 - 177,286; node 231,132 - 401,438.
  EXPECT_EQ(PixelAt(39, 286), 0);
  EXPECT_EQ(PixelAt(177, 287), 4);
  EXPECT_EQ(PixelAt(401, 438), 0);
  EXPECT_EQ(PixelAt(402, 438), 4);

  // Both bars on their first rows, the labels in their rows.
  EXPECT_TRUE(ProtocolBarAt(0));
  EXPECT_TRUE(NodeBarAt(0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ProtocolRow(i, i == 0), kProtocolLabels[i]) << i;
  EXPECT_EQ(NodeRow(0, true), " 全ノード            ");
  EXPECT_EQ(NodeRow(1, false), " router              ");
  EXPECT_EQ(NodeRow(2, false), "  10.  0.  0.  1     ");
  EXPECT_EQ(NodeRow(3, false), "  02:00:00:00:00:01  ");
  EXPECT_EQ(Cells(30, 12, 21), std::string(21, '_'));
  // The key bar.
  const std::string keys = GraphicsCells(1, 25, 80);
  EXPECT_NE(keys.find("ﾌﾟﾛﾄｺﾙ"), std::string::npos);
  EXPECT_NE(keys.find("ﾉ ｰ ﾄﾞ"), std::string::npos);
  EXPECT_NE(keys.find("戻 る"), std::string::npos);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(FilterSettings, FocusKeysRedrawTheTitleBars) {
  AddNumberedStations(2);
  OpenFilterSettings(screen);
  struct Case {
    uint8_t key;
    bool node_focus;
  };
  const Case cases[] = {{kF2, true},    {kF1, false}, {kRight, true}, {kRight, true},
                        {kLeft, false}, {'<', true},  {';', false}};
  int beeps = 0;
  for (const Case& c : cases) {
    Press(c.key);
    EXPECT_EQ(screen.node_focus, c.node_focus) << int(c.key);
    EXPECT_TRUE(TitleBarIn(kProtocolTitle, c.node_focus ? 6 : 2)) << int(c.key);
    EXPECT_TRUE(TitleBarIn(kNodeTitle, c.node_focus ? 2 : 6)) << int(c.key);
    EXPECT_EQ(Beeps(), ++beeps);
  }
  // The lists are not touched by a change of focus.
  EXPECT_TRUE(ProtocolBarAt(0));
  EXPECT_TRUE(NodeBarAt(0));
}

TEST_F(FilterSettings, ProtocolListSetsTheClassAtEachMove) {
  OpenFilterSettings(screen);
  for (int i = 1; i <= 8; ++i) {
    Press(kDown);
    const int want = i < 7 ? i : 7;
    EXPECT_EQ(screen.choice, want);
    EXPECT_EQ(GetFilterProtocol(), want);
    EXPECT_TRUE(ProtocolBarAt(want));
  }
  EXPECT_EQ(ProtocolRow(7, true), " Other           ");
  EXPECT_EQ(ProtocolRow(6, false), " IEEE            ");
  EXPECT_EQ(ProtocolRow(0, false), " 全フレーム      ");  // the old bar is gone
  Press(kUp, 3);
  EXPECT_EQ(GetFilterProtocol(), 4);
  EXPECT_TRUE(ProtocolBarAt(4));
  EXPECT_EQ(ProtocolRow(4, true), " AppltTalk       ");
  Press(kUp, 5);
  EXPECT_EQ(GetFilterProtocol(), 0);
  EXPECT_TRUE(ProtocolBarAt(0));
  // In the node list Up and Down leave the protocol alone.
  Press(kRight);
  Press(kDown);
  EXPECT_EQ(GetFilterProtocol(), 0);
  EXPECT_TRUE(ProtocolBarAt(0));
  EXPECT_EQ(Beeps(), 1);  // only the focus key beeped
}

TEST_F(FilterSettings, ProtocolOnEntryIsTheFilters) {
  SetFilterProtocol(3);
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.choice, 3);
  EXPECT_TRUE(ProtocolBarAt(3));
  EXPECT_EQ(ProtocolRow(3, true), kProtocolLabels[3]);
}

// The item shown on each window row, from the labels (stations are
// 02:00:00:00:hh:ll, item k for station k - 1).
int ItemOnRow(int row, bool highlighted) {
  const std::string label = NodeRow(row, highlighted);
  if (label == " 全ノード            ") return 0;
  unsigned hi, lo;
  if (std::sscanf(label.c_str(), "  02:00:00:00:%x:%x", &hi, &lo) != 2) return -1;
  return int(hi * 256 + lo) + 1;
}

void ExpectWindow(const FilterScreen& s, int top, int cursor) {
  EXPECT_EQ(s.top, top);
  EXPECT_EQ(s.cursor, cursor);
  EXPECT_TRUE(NodeBarAt(cursor));
  for (int i = 0; i <= s.last; ++i) EXPECT_EQ(ItemOnRow(i, i == cursor), top + i) << "row " << i;
  if (s.last < 15) {
    EXPECT_EQ(Cells(30, 9 + s.last, 21), std::string(21, '_'));
  }
}

TEST_F(FilterSettings, NodeWindowWithFourteenStations) {
  AddNumberedStations(14);
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.last, 14);
  Press(kRight);
  Press(kDown, 14);
  ExpectWindow(screen, 0, 14);
  Press(kDown, 3);  // the cursor stops at the 15th item
  ExpectWindow(screen, 0, 14);
  Press(kUp, 20);
  ExpectWindow(screen, 0, 0);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(FilterSettings, NodeWindowScrollsAtItsEdges) {
  AddNumberedStations(30);
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.last, 15);
  Press(kRight);
  Press(kDown, 15);
  ExpectWindow(screen, 0, 15);
  Press(kDown);
  ExpectWindow(screen, 1, 15);
  Press(kDown, 14);
  ExpectWindow(screen, 15, 15);  // items 15 to 30
  Press(kDown, 2);
  ExpectWindow(screen, 15, 15);
  Press(kUp, 15);
  ExpectWindow(screen, 15, 0);
  Press(kUp);
  ExpectWindow(screen, 14, 0);
  Press(kUp, 20);
  ExpectWindow(screen, 0, 0);
}

TEST_F(FilterSettings, NoStationShowsItemZeroAlone) {
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.items, 0);
  EXPECT_EQ(screen.last, 0);
  Press(kRight);
  Press(kDown, 2);
  ExpectWindow(screen, 0, 0);
  Press(kUp);
  ExpectWindow(screen, 0, 0);
  EXPECT_FALSE(FilterSettingsKey(screen, kEnter));
  uint32_t node[2] = {1, 1};
  GetFilterNode(node);
  EXPECT_EQ(node[0], 0u);
  EXPECT_EQ(node[1], 0u);
}

// Sets the node filter to station `index` of the table.
void FilterOnStation(int index) {
  const NodeEntry& e = GetNodeTable()[index];
  SetFilterNode(e.address_first, e.address_second);
}

TEST_F(FilterSettings, WindowOnEntryShowsTheFilterStation) {
  struct Case {
    int stations;
    int station;  // filter station index, -1 off, -2 not listed
    int top, cursor;
  };
  const Case cases[] = {
      {30, 19, 15, 5},   // item 20
      {100, 49, 50, 0},  // item 50
      {100, 89, 85, 5},  // item 90, lowered to N - 15
      {30, 14, 0, 15},   // item 15
      {30, 15, 15, 1},   // item 16
      {30, 29, 15, 15},  // the last
      {5, 3, 0, 4},     {30, -1, 0, 0}, {30, -2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stations << " stations, station " << c.station);
    SetNodeCount(0);
    AddNumberedStations(c.stations);
    if (c.station >= 0) FilterOnStation(c.station);
    if (c.station == -1) SetFilterNode(0, 0);
    if (c.station == -2) SetFilterNode(0x00aabbcc, 0x00ddeeff);
    ResetConsole();
    OpenFilterSettings(screen);
    ExpectWindow(screen, c.top, c.cursor);
    // Leaving at once keeps a listed station and turns off an unlisted one.
    uint32_t before[2], after[2];
    GetFilterNode(before);
    EXPECT_FALSE(FilterSettingsKey(screen, c.station % 2 ? kEnter : kF8));
    GetFilterNode(after);
    if (c.station >= 0) {
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(after[1], before[1]);
    } else {
      EXPECT_EQ(after[0], 0u);
      EXPECT_EQ(after[1], 0u);
    }
  }
}

TEST_F(FilterSettings, StationsFromNodeIniCanBeChosenAndLeaveTheTable) {
  LoadVendors("00:00:0C Cisco\n");
  AddStation("00:00:0c:12:34:56", "192.168.1.1", 1, 5);
  AddStation("00:00:0c:01:02:03", nullptr, 0, 1);
  WriteBytes("NODE.INI",
             "00:00:0c:12:34:56 192.168.1.1 gateway\n"  // in the table already
             "02:00:00:00:00:09 10.0.0.9\n"             // IP address only
             "02:00:00:00:00:0a ---- 100%s\n");         // a name with signs
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.saved, 2);
  EXPECT_EQ(screen.items, 4);
  EXPECT_EQ(GetNodeCount(), 4);
  EXPECT_EQ(NodeRow(1, false), " 192.168.  1.  1     ");  // NODE.INI names no table station
  EXPECT_EQ(NodeRow(2, false), " Cisco      01:02:03 ");
  EXPECT_EQ(NodeRow(3, false), "  10.  0.  0.  9     ");
  EXPECT_EQ(NodeRow(4, false), " 100%s               ");
  Press(kRight);
  Press(kDown, 4);
  EXPECT_FALSE(FilterSettingsKey(screen, kF8));
  EXPECT_EQ(GetNodeCount(), 2);  // the file's stations left the table
  uint32_t node[2];
  GetFilterNode(node);
  const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x0a};
  EXPECT_EQ(node[0], MacSlot(mac));
  EXPECT_EQ(node[1], MacSlot(mac + 3));
  // Opened again, the window finds the station among the file's.
  ResetConsole();
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.top + screen.cursor, 4);
  EXPECT_FALSE(FilterSettingsKey(screen, kEnter));
  EXPECT_EQ(GetNodeCount(), 2);
}

TEST_F(FilterSettings, ChosenStationAndItemZero) {
  AddNumberedStations(3);
  OpenFilterSettings(screen);
  Press(kF2);
  Press(kDown, 2);
  EXPECT_FALSE(FilterSettingsKey(screen, kEnter));
  uint32_t node[2];
  GetFilterNode(node);
  EXPECT_EQ(node[0], GetNodeTable()[1].address_first);
  EXPECT_EQ(node[1], GetNodeTable()[1].address_second);
  EXPECT_EQ(Beeps(), 2);
  // Everything of the screen erased but the key bar.
  EXPECT_EQ(CountColour(0, 0, 639, 459, 1), 640 * 460);
  EXPECT_EQ(Cells(6, 9, 17), std::string(17, '_'));

  // Item 0 turns the node test off.
  ResetConsole();
  OpenFilterSettings(screen);
  EXPECT_EQ(screen.cursor, 2);
  Press(kRight);
  Press(kUp, 2);
  EXPECT_FALSE(FilterSettingsKey(screen, kF8));
  GetFilterNode(node);
  EXPECT_EQ(node[0], 0u);
  EXPECT_EQ(node[1], 0u);
}

TEST_F(FilterSettings, LabelsOfEveryKind) {
  LoadVendors("00:00:0C Cisco\n");
  AddStation("00:00:0c:9a:bc:de", nullptr, 0, 1);
  AddStation("00:00:0c:9a:bc:df", "172.16.254.1", 1, 1);
  AddStation("00:00:0c:9a:bc:e0", "172.16.254.1", 1, 1, "eighteen-byte-name");
  struct Case {
    int view, item;
    const char* label;
  };
  const Case cases[] = {
      {0, 0, " 全ノード            "}, {0, 1, "  00:00:0c:9a:bc:de  "},
      {1, 1, " Cisco      9a:bc:de "}, {3, 1, " Cisco      9a:bc:de "},
      {0, 2, " 172. 16.254.  1     "}, {0, 3, " eighteen-byte-name  "},
  };
  for (const Case& c : cases) {
    AddressView = c.view;
    char text[32];
    std::memset(text, 'x', sizeof text);
    FormatNodeLabel(c.item, text);
    EXPECT_STREQ(text, c.label) << "view " << c.view << ", item " << c.item;
  }
}

TEST_F(FilterSettings, RunUntilEnter) {
  AddNumberedStations(5);
  LoadKeys("Down Down Right Down Up Down Down Enter");
  RunFilterSettings();
  EXPECT_EQ(GetFilterProtocol(), 2);
  uint32_t node[2];
  GetFilterNode(node);
  EXPECT_EQ(node[0], GetNodeTable()[1].address_first);
  EXPECT_EQ(node[1], GetNodeTable()[1].address_second);
  EXPECT_EQ(Beeps(), 2);
}

}  // namespace
