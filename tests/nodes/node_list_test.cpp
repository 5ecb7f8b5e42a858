// The node list read back from the console grid and the framebuffer: the
// rows of every address view, the shares, movement, the keys and the save.
#include "nodes/node_list.h"

#include <gtest/gtest.h>

#include <string>

#include "nodes/node_address.h"
#include "tests/nodes/node_fixture.h"

namespace {

constexpr int kRowCells = 48;  // columns 5 to 52

class NodeList : public NodeScreenTest {};

// The row of screen row `row` (1..20) on text row row + 3.
std::string Row(int row) { return Cells(5, row + 3, kRowCells); }

TEST_F(NodeList, RowsInEveryView) {
  LoadVendors(
      "00:00:0C ABCDEFGHIJKL\n"
      "08-00-20 Sunny\n"
      "00:80:87\n");
  AddStation("00:00:0c:12:34:56", "192.168.1.2", 1, 2, "router");
  AddStation("08:00:20:01:02:03", "10.0.0.1", 3, 1);
  AddStation("02:00:00:00:00:01", nullptr, 0, 0);
  AddStation("00:80:87:aa:bb:cc", nullptr, 0, 0, "eighteen-byte-name");
  AddStation("00:00:0c:00:00:01", "1.2.3.4", 1, 0, "%s%n");
  GetAnalysisResult().total_frames = 3;

  struct ViewRows {
    int view;
    const char* rows[5];
  };
  const ViewRows cases[] = {
      {0,
       {"    1 |  00:00:0c:12:34:56  |          2 |  66.6",
        "    2 |  08:00:20:01:02:03  |          1 |  33.3",
        "    3 |  02:00:00:00:00:01  |          0 |   0.0",
        "    4 |  00:80:87:aa:bb:cc  |          0 |   0.0",
        "    5 |  00:00:0c:00:00:01  |          0 |   0.0"}},
      {1,
       {"    1 | ABCDEFGHIJ 12:34:56 |          2 |  66.6",
        "    2 | Sunny      01:02:03 |          1 |  33.3",
        "    3 |  02:00:00:00:00:01  |          0 |   0.0",
        "    4 |            aa:bb:cc |          0 |   0.0",
        "    5 | ABCDEFGHIJ 00:00:01 |          0 |   0.0"}},
      {2,
       {"    1 |    192.168.  1.  2  |          2 |  66.6",
        "    2 | *   10.  0.  0.  1  |          1 |  33.3",
        "    3 |  02:00:00:00:00:01  |          0 |   0.0",
        "    4 |            aa:bb:cc |          0 |   0.0",
        "    5 |      1.  2.  3.  4  |          0 |   0.0"}},
      {3,
       {"    1 | router              |          2 |  66.6",
        "    2 | *   10.  0.  0.  1  |          1 |  33.3",
        "    3 |  02:00:00:00:00:01  |          0 |   0.0",
        "    4 | eighteen-byte-name  |          0 |   0.0",
        "    5 | %s%n                |          0 |   0.0"}},
  };
  for (const ViewRows& c : cases) {
    AddressView = c.view;
    for (int i = 0; i < 5; ++i) {
      DrawNodeRow(i + 1, i);
      EXPECT_EQ(Row(i + 1), c.rows[i]) << "view " << c.view << ", station " << i + 1;
    }
  }
  // A Shift-JIS name is written as it is, padded by bytes.
  AddStation("02:00:00:00:00:02", nullptr, 0, 3, "営業部");
  AddressView = 3;
  DrawNodeRow(6, 5);
  EXPECT_EQ(Row(6), "    6 | 営業部              |          3 | 100.0");
}

TEST_F(NodeList, MacFormIsNineteenCharacters) {
  LoadVendors("00:00:0C Cisco\n");
  const NodeEntry& known = AddStation("00:00:0c:9a:bc:de", nullptr, 0, 1);
  const NodeEntry& unknown = AddStation("aa:00:04:00:0a:04", nullptr, 0, 1);
  struct Case {
    const NodeEntry* entry;
    int view;
    const char* text;
  };
  const Case cases[] = {
      {&known, 0, " 00:00:0c:9a:bc:de "},   {&known, 1, "Cisco      9a:bc:de"},
      {&known, 2, "Cisco      9a:bc:de"},   {&known, 3, "Cisco      9a:bc:de"},
      {&unknown, 1, " aa:00:04:00:0a:04 "},
  };
  for (const Case& c : cases) {
    AddressView = c.view;
    char text[32];
    std::memset(text, 'x', sizeof text);
    FormatMacAddress(*c.entry, text);
    EXPECT_STREQ(text, c.text) << "view " << c.view;
  }
}

TEST_F(NodeList, SharesAreTruncated) {
  struct Case {
    uint32_t frames, total;
    const char* tail;  // the cells after the frames column
  };
  const Case cases[] = {
      {2, 3, "  66.6"},
      {3, 3, " 100.0"},
      {5000000, 10000000, "  50.0"},
      {4000000000u, 4294967295u, "  93.1"},  // products above 32 bits
      {999, 1000, "  99.9"},
      {1, 1000, "   0.1"},
      {1, 1001, "   0.0"},
      {7, 0, "______"},  // no total: the row ends after the frames column
  };
  AddStation("02:00:00:00:00:01", nullptr, 0, 0);
  AddressView = 0;
  for (const Case& c : cases) {
    ResetConsole();
    GetNodeTable()[0].frames_sent = c.frames;
    GetAnalysisResult().total_frames = c.total;
    DrawNodeRow(1, 0);
    EXPECT_EQ(Cells(47, 4, 6), c.tail) << c.frames << " of " << c.total;
  }
}

TEST_F(NodeList, PanelHeaderAndErase) {
  AddNumberedStations(3);
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  // Interior of cells 5,3 - 53,23: pixels 31,37 - 425,438, black below the
  // header bar; the bar fills the first text row in colour 2.
  EXPECT_EQ(PixelAt(30, 100), 4);
  EXPECT_EQ(PixelAt(31, 100), 0);
  EXPECT_EQ(PixelAt(425, 438), 0);
  EXPECT_EQ(PixelAt(426, 438), 4);
  EXPECT_EQ(CountColour(31, 37, 425, 56, 2) + CountColour(31, 37, 425, 56, 15), 395 * 20);
  EXPECT_EQ(PixelAt(31, 37), 2);
  EXPECT_EQ(PixelAt(425, 56), 2);
  EXPECT_EQ(PixelAt(200, 57), 0);
  EXPECT_GT(CountColour(32, 39, 424, 56, 15), 300);
  EXPECT_EQ(GraphicsCells(5, 3, 49), "  No. |  送信元 ﾉｰﾄﾞｱﾄﾞﾚｽ   | 送信ﾌﾚｰﾑ数 |割合[%]");
  // The key bar of the list.
  EXPECT_EQ(GraphicsCells(42, 25, 8), " セーブ_");
  EXPECT_EQ(Row(3), "    3 |  02:00:00:00:00:02  |          3 |______");
  EXPECT_EQ(Row(4), std::string(kRowCells, '_'));
  EXPECT_EQ(Beeps(), 0);

  EXPECT_FALSE(NodeListKey(screen, 0x42));  // F8
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(CountColour(0, 0, 639, 459, 1), 640 * 460);  // only the key bar is left
  EXPECT_EQ(Row(1), std::string(kRowCells, '_'));
}

TEST_F(NodeList, NamesFromHostsThenNodeFileOnEntry) {
  AddStation("00:00:0c:12:34:56", "192.168.1.1", 1, 1);
  AddStation("00:00:0c:12:34:57", "192.168.1.2", 1, 1);
  WriteBytes("HOSTS", "192.168.1.1 gateway\n192.168.1.2 server\n");
  WriteBytes("NODE.INI", "00:00:0c:12:34:57 ---- from-node-ini\n");
  AddressView = 3;
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  EXPECT_EQ(Cells(12, 4, 22), " gateway             |");
  EXPECT_EQ(Cells(12, 5, 22), " from-node-ini       |");
}

// Screen row numbers as the rows show them ("   12 |" gives 12), 0 for an
// empty row.
int Shown(int row) { return std::atoi(Cells(5, row + 3, 5).c_str()); }

struct Move {
  uint8_t key;
  int top;  // the top station's index after the key
  bool redrawn;
};

// Runs the moves on a list of `count` stations, checking the window and
// whether the rows were written again (a mark in the first row's cells).
void CheckMoves(int count, const std::vector<Move>& moves) {
  SetNodeCount(0);
  AddNumberedStations(count);
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  const int rows = count < 20 ? count : 20;
  EXPECT_EQ(screen.rows, rows);
  int step = 0;
  for (const Move& m : moves) {
    ConsoleGotoXY(5, 4);
    ConsoleWrite("#####", 5);
    EXPECT_TRUE(NodeListKey(screen, m.key));
    SCOPED_TRACE(testing::Message() << count << " stations, key " << step++);
    EXPECT_EQ(screen.top, m.top);
    EXPECT_EQ(Cells(5, 4, 5) != "#####", m.redrawn);
    if (m.redrawn) {
      EXPECT_EQ(Shown(1), m.top + 1);
      EXPECT_EQ(Shown(rows), m.top + rows);
    }
  }
  if (rows < 20) {
    EXPECT_EQ(Cells(5, rows + 4, kRowCells), std::string(kRowCells, '_'));
  }
}

constexpr uint8_t kUp = 0x48, kDown = 0x50, kPgUp = 0x49, kPgDn = 0x51;

TEST_F(NodeList, MovementAtTheEdges) {
  CheckMoves(1, {{kDown, 0, true}, {kUp, 0, false}, {kPgDn, 0, true}, {kPgUp, 0, true}});
  CheckMoves(7, {{kDown, 0, true}, {kPgDn, 0, true}, {kPgUp, 0, true}, {kUp, 0, false}});
  CheckMoves(20, {{kDown, 0, true}, {kPgDn, 0, true}});
  CheckMoves(25, {{kUp, 0, false},
                  {kDown, 1, true},
                  {kDown, 2, true},
                  {kDown, 3, true},
                  {kDown, 4, true},
                  {kDown, 5, true},
                  {kDown, 5, true},  // at the end: the same rows again
                  {kUp, 4, true},
                  {kPgUp, 0, true},
                  {kPgDn, 5, true},
                  {kPgUp, 0, true},
                  {'H', 0, false},   // a plain H is Up
                  {'P', 1, true}});  // and P is Down
  std::vector<Move> far;
  for (int i = 1; i <= 25; ++i) far.push_back({kPgDn, i * 20 > 492 ? 492 : i * 20, true});
  far.push_back({kDown, 492, true});
  far.push_back({kPgUp, 472, true});
  far.push_back({kUp, 471, true});
  far.push_back({kPgUp, 451, true});
  for (int i = 0; i < 23; ++i)
    far.push_back({kPgUp, 451 - (i + 1) * 20 < 0 ? 0 : 451 - (i + 1) * 20, true});
  CheckMoves(512, far);
  EXPECT_EQ(Beeps(), 0);  // movement keys never beep
}

TEST_F(NodeList, ViewKeysAndIgnoredKeys) {
  AddStation("02:00:00:00:00:01", "10.1.2.3", 1, 1, "named");
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  struct Case {
    uint8_t key;
    int view_before, view_after;
    const char* address;  // the address column after the key
  };
  const Case cases[] = {
      {0x3B, 1, 0, "  02:00:00:00:00:01  |"},  // F1: view 1 gives 0
      {0x3B, 0, 1, "  02:00:00:00:00:01  |"},  // and 0 gives 1
      {0x3C, 1, 2, "     10.  1.  2.  3  |"},  // F2
      {0x3B, 2, 1, "  02:00:00:00:00:01  |"},  // F1 in view 2 gives 1
      {0x3D, 1, 3, " named               |"},  // F3
      {0x3B, 3, 1, "  02:00:00:00:00:01  |"},  // F1 in view 3 gives 1
      {';', 1, 0, "  02:00:00:00:00:01  |"},   // a semicolon is F1
  };
  int beeps = 0;
  for (const Case& c : cases) {
    AddressView = c.view_before;
    ConsoleGotoXY(12, 4);
    ConsoleWrite("?", 1);
    EXPECT_TRUE(NodeListKey(screen, c.key));
    EXPECT_EQ(AddressView, c.view_after);
    EXPECT_EQ(Cells(12, 4, 22), c.address) << "key " << int(c.key);
    EXPECT_EQ(Beeps(), ++beeps);
  }
  // F6, F7, Enter, no key: nothing happens, no beep.
  for (uint8_t key : {uint8_t(0x40), uint8_t(0x41), uint8_t(0x0D), uint8_t(0), uint8_t(0xFF)}) {
    ConsoleGotoXY(12, 4);
    ConsoleWrite("?", 1);
    EXPECT_TRUE(NodeListKey(screen, key));
    EXPECT_EQ(Cells(12, 4, 1), "?");
  }
  EXPECT_EQ(Beeps(), beeps);
  EXPECT_EQ(AddressView, 0);  // the view stays for the next visit
}

// F4 shows the stations that sent most first, ties in the order first seen,
// each row keeping its table number; F4 again gives the order first seen.
TEST_F(NodeList, F4OrdersByFramesSentAndBack) {
  struct Station {
    const char* mac;
    uint32_t frames;
  } stations[] = {
      {"02:00:00:00:00:01", 5},  {"02:00:00:00:00:02", 9}, {"02:00:00:00:00:03", 5},
      {"02:00:00:00:00:04", 0},  {"02:00:00:00:00:05", 9}, {"02:00:00:00:00:06", 70000},
      {"02:00:00:00:00:07", 5},  {"02:00:00:00:00:08", 1}, {"02:00:00:00:00:09", 0},
      {"02:00:00:00:00:0a", 12},
  };
  uint32_t total = 0;
  for (const Station& s : stations) {
    AddStation(s.mac, nullptr, 0, s.frames);
    total += s.frames;
  }
  GetAnalysisResult().total_frames = total;
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  // The key bar names the order F4 gives.
  EXPECT_EQ(GraphicsCells(31, 25, 8), "送信数順");

  // The table numbers down the rows, and the frames column of each.
  auto numbers = [] {
    std::string text;
    for (int row = 1; row <= 10; ++row) text += Row(row).substr(0, 5) + Row(row).substr(30, 10);
    return text;
  };
  auto expected = [&](std::initializer_list<int> order) {
    std::string text;
    for (int n : order) {
      char cells[32];
      std::snprintf(cells, sizeof cells, "%5d%10u", n, unsigned(stations[n - 1].frames));
      text += cells;
    }
    return text;
  };
  const std::string first_seen = expected({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::string by_frames = expected({6, 10, 2, 5, 1, 3, 7, 8, 4, 9});
  EXPECT_EQ(numbers(), first_seen);

  EXPECT_TRUE(NodeListKey(screen, 0x3E));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(numbers(), by_frames);
  EXPECT_EQ(Row(1), "    6 |  02:00:00:00:00:06  |      70000 |  99.9");
  EXPECT_EQ(GraphicsCells(31, 25, 8), " 検出順_");
  // The order holds across the views and a move.
  EXPECT_TRUE(NodeListKey(screen, 0x3C));  // F2
  EXPECT_TRUE(NodeListKey(screen, 0x50));  // Down: ten rows, nothing to move
  EXPECT_EQ(numbers(), by_frames);
  EXPECT_EQ(NodeAtRow(0), 5);
  EXPECT_EQ(NodeAtRow(9), 8);

  EXPECT_TRUE(NodeListKey(screen, '>'));  // a plain '>' is F4
  EXPECT_EQ(numbers(), first_seen);
  EXPECT_EQ(GraphicsCells(31, 25, 8), "送信数順");
  // The table itself was never reordered.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GetNodeTable()[i].frames_sent, stations[i].frames);
}

// Sorted, a list longer than a page starts at its busiest station and moves
// through the sorted order; the next visit starts in the order first seen.
TEST_F(NodeList, SortedOrderScrollsAndEndsWithTheVisit) {
  AddNumberedStations(25);  // station n sent n frames
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  EXPECT_TRUE(NodeListKey(screen, 0x51));  // PgDn
  EXPECT_EQ(screen.top, 5);
  EXPECT_TRUE(NodeListKey(screen, 0x3E));
  EXPECT_EQ(screen.top, 0);
  EXPECT_EQ(Row(1).substr(0, 5), "   25");
  EXPECT_EQ(Row(20).substr(0, 5), "    6");
  EXPECT_TRUE(NodeListKey(screen, 0x51));
  EXPECT_EQ(Row(1).substr(0, 5), "   20");
  EXPECT_EQ(Row(20).substr(0, 5), "    1");
  EXPECT_FALSE(NodeListKey(screen, 0x42));  // F8

  ASSERT_EQ(OpenNodeList(screen), 0);
  EXPECT_FALSE(screen.by_frames);
  EXPECT_EQ(Row(1).substr(0, 5), "    1");
  EXPECT_EQ(GraphicsCells(31, 25, 8), "送信数順");
}

TEST_F(NodeList, NoStationsGivesTheMessageOnly) {
  const std::string box = dir.path() + "/box.txt";
  LoadKeys("text:" + box + " Enter");
  std::vector<uint8_t> before(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  NodeListScreen screen;
  EXPECT_EQ(OpenNodeList(screen), -1);
  std::vector<uint8_t> after(Framebuffer(), Framebuffer() + kScreenWidth * kScreenHeight);
  EXPECT_TRUE(before == after);  // no key bar, no panel
  const std::string dump = ReadBytes("box.txt");
  EXPECT_NE(dump.find(Utf8(u8"  ノード統計データがありません")), std::string::npos) << dump;
  EXPECT_NE(dump.find(Utf8(u8"  測定してから表示してください")), std::string::npos) << dump;
}

TEST_F(NodeList, SaveWritesNodeIniAndReports) {
  AddStation("00:00:0c:12:34:56", "192.168.1.1", 1, 4, "gateway");
  AddStation("08:00:20:01:02:03", nullptr, 0, 1);
  WriteBytes("NODE.INI", "02:00:00:00:00:09 10.0.0.9 quiet\n");
  GetAnalysisResult().total_frames = 5;
  AddressView = 3;
  NodeListScreen screen;
  ASSERT_EQ(OpenNodeList(screen), 0);
  const std::string box = dir.path() + "/box.txt";
  LoadKeys("text:" + box + " Enter");
  ConsoleGotoXY(5, 4);
  ConsoleWrite("#", 1);
  EXPECT_TRUE(NodeListKey(screen, 0x3F));  // F5
  EXPECT_EQ(ReadBytes("NODE.INI"),
            "#\x82\x73\x82\x6e\x82\x71\x82\x6c\x82\x60\x97\x70\x83\x6d\x81\x5b\x83\x68\x83\x8a"
            "\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\r\n#\r\n"
            "00:00:0c:12:34:56\t192.168.1.1\tgateway\r\n"
            "08:00:20:01:02:03\t----\t\r\n"
            "02:00:00:00:00:09\t10.0.0.9\tquiet\r\n");
  const std::string dump = ReadBytes("box.txt");
  EXPECT_NE(dump.find(Utf8(u8"ノードリストを NODE.INI ファイルに")), std::string::npos) << dump;
  EXPECT_NE(dump.find(Utf8(u8"全登録ノード数は 3 です")), std::string::npos) << dump;
  EXPECT_EQ(GetNodeCount(), 2);
  EXPECT_EQ(screen.count, 2);
  EXPECT_EQ(Cells(5, 4, 1), "#");  // the rows are not written again
  EXPECT_EQ(Beeps(), 2);           // the key's and the box's
}

TEST_F(NodeList, RunUntilF8) {
  AddNumberedStations(30);
  LoadKeys("Down PgDn F2 F8");
  RunNodeList();
  EXPECT_EQ(AddressView, 2);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(CountColour(0, 0, 639, 459, 1), 640 * 460);
}

}  // namespace
