// Station names from HOSTS and NODE.INI, the merge and the save of NODE.INI.
#include "files/node_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "accounting/mac_slots.h"
#include "accounting/node_table.h"
#include "files/address_parse.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/host/host_machine.h"
#include "platform/services/host_services.h"
#include "tests/files/message_capture.h"
#include "tests/files/scratch_dir.h"

namespace {

// Puts a station at the end of the table.
NodeEntry& AddStation(const uint8_t mac[6], const char* ip = nullptr, uint32_t frames = 1) {
  uint16_t n = GetNodeCount();
  NodeEntry& e = GetNodeTable()[n];
  std::memset(&e, 0, sizeof e);
  e.address_first = MacSlot(mac);
  e.address_second = MacSlot(mac + 3);
  if (ip != nullptr) {
    unsigned a, b, c, d;
    std::sscanf(ip, "%u.%u.%u.%u", &a, &b, &c, &d);
    e.ip_address[0] = uint8_t(a);
    e.ip_address[1] = uint8_t(b);
    e.ip_address[2] = uint8_t(c);
    e.ip_address[3] = uint8_t(d);
    e.ip_count = 1;
  }
  e.frames_sent = frames;
  SetNodeCount(uint16_t(n + 1));
  return e;
}

const uint8_t kRouter[6] = {0x00, 0x00, 0x0c, 0x12, 0x34, 0x56};
const uint8_t kServer[6] = {0x08, 0x00, 0x20, 0x01, 0x02, 0x03};
const uint8_t kPrinter[6] = {0x00, 0x80, 0x87, 0xaa, 0xbb, 0xcc};
const uint8_t kQuiet[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

class NodeNames : public ::testing::Test {
 protected:
  void SetUp() override { SetNodeCount(0); }
  void TearDown() override { SetNodeCount(0); }
  ScratchDir dir;
};

TEST_F(NodeNames, FindNodeComparesBothSlots) {
  AddStation(kRouter);
  AddStation(kServer);
  uint32_t first, second;
  ASSERT_EQ(ParseMacAddress("08:00:20:01:02:03", first, second), 0);
  EXPECT_EQ(FindNode(first, second), 1);
  ASSERT_EQ(ParseMacAddress("08:00:20:01:02:04", first, second), 0);
  EXPECT_EQ(FindNode(first, second), -1);
  SetNodeCount(1);  // only the entries in use are searched
  ASSERT_EQ(ParseMacAddress("08:00:20:01:02:03", first, second), 0);
  EXPECT_EQ(FindNode(first, second), -1);
}

TEST_F(NodeNames, HostsThenNodeFileRules) {
  NodeEntry& router = AddStation(kRouter, "192.168.1.1");
  NodeEntry& server = AddStation(kServer, "192.168.1.2");
  NodeEntry& twin = AddStation(kPrinter, "192.168.1.2");  // same IP address as the server
  NodeEntry& quiet = AddStation(kQuiet);                  // no IP address
  WriteBytes("HOSTS",
             "# hosts\r\n"
             "127.0.0.1 localhost\r\n"
             "192.168.1.2\tfirst-name alias\r\n"
             "192.168.1.2 second-name\r\n"
             "192.168.1.1\r\n"  // no name: ignored
             "192.168.1.1 gw.example.lan.long-name\r\n"
             "0.0.0.0 nobody\r\n");
  EXPECT_EQ(ApplyHostsNames(), 0);
  EXPECT_STREQ(server.name, "first-name");
  EXPECT_STREQ(twin.name, "first-name");
  EXPECT_EQ(std::string(router.name, 19), std::string("gw.example.lan.lon\0", 19));
  EXPECT_STREQ(quiet.name, "");  // IP count 0 never matches, not even 0.0.0.0

  // NODE.INI replaces the names from HOSTS; HOSTS again names nobody that has
  // a name.
  WriteBytes("NODE.INI",
             "#comment\n"
             "00-00-0C-12-34-56 192.168.1.1 router ; the gateway\n"
             "00:80:87:AA:BB:CC ---- %s%n%x\n"
             "02:00:00:00:00:01\n"            // no name: the station stays unnamed
             "08:00:20:01:02:03\t10.0.0.9\n"  // no name, IP address has no effect
             "99:00:00:00:00:01 1.2.3.4 nobody-here\n");
  ApplyNodeFileNames();
  EXPECT_STREQ(router.name, "router");
  EXPECT_STREQ(twin.name, "%s%n%x");
  EXPECT_STREQ(server.name, "first-name");
  EXPECT_EQ(0, std::memcmp(server.ip_address, "\xc0\xa8\x01\x02", 4));
  EXPECT_STREQ(quiet.name, "");
  EXPECT_EQ(GetNodeCount(), 4);
  EXPECT_EQ(ApplyHostsNames(), 0);
  EXPECT_STREQ(router.name, "router");
}

TEST_F(NodeNames, MissingFilesChangeNothing) {
  NodeEntry& router = AddStation(kRouter, "192.168.1.1");
  EXPECT_EQ(ApplyHostsNames(), -1);
  ApplyNodeFileNames();
  MergeNodeFile();
  EXPECT_STREQ(router.name, "");
  EXPECT_EQ(GetNodeCount(), 1);
}

TEST_F(NodeNames, NameCutTo18BytesEvenInsideADoubleByteCharacter) {
  NodeEntry& router = AddStation(kRouter);
  // 17 single bytes and then a double-byte character: the cut splits it.
  WriteBytes("NODE.INI", "00:00:0c:12:34:56 ---- abcdefghijklmnopq\x8c\x6f\x97\x9d\n");
  ApplyNodeFileNames();
  EXPECT_EQ(std::string(router.name, 19), std::string("abcdefghijklmnopq\x8c\0", 19));
}

TEST_F(NodeNames, MergeAppendsStationsTheTableLacks) {
  AddStation(kRouter, "192.168.1.1", 10);
  WriteBytes("NODE.INI",
             "00:00:0c:12:34:56 10.9.9.9 router\n"  // in the table: skipped
             "08:00:20:01:02:03 10.1..2 server\n"
             "bad line\n"
             "00:80:87:aa:bb:cc ---- printer\n"
             "00:80:87:aa:bb:cc ---- again\n"  // listed twice: appended twice
             "02:00:00:00:00:01");             // last line without a line feed
  MergeNodeFile();
  ASSERT_EQ(GetNodeCount(), 5);
  const NodeEntry* t = GetNodeTable();
  EXPECT_EQ(t[0].frames_sent, 10u);
  EXPECT_STREQ(t[0].name, "");
  EXPECT_STREQ(t[1].name, "server");
  EXPECT_EQ(t[1].ip_count, 1);
  EXPECT_EQ(0, std::memcmp(t[1].ip_address, "\x0a\x01\x00\x02", 4));
  EXPECT_EQ(t[1].frames_sent, 0u);
  EXPECT_EQ(t[2].ip_count, 0);
  EXPECT_STREQ(t[3].name, "again");
  EXPECT_STREQ(t[4].name, "");
}

TEST_F(NodeNames, MergeStopsAt512) {
  std::string file;
  for (int i = 0; i < 600; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "02:00:00:00:%02x:%02x\n", i >> 8, i & 0xFF);
    file += line;
  }
  WriteBytes("NODE.INI", file);
  AddStation(kRouter);
  MergeNodeFile();
  EXPECT_EQ(GetNodeCount(), 512);
}

// A file of more stations than the table holds: the save rewrites the 512
// the merge took and keeps every other station line as it was, comment and
// long name included; saving again gives the same file.
TEST_F(NodeNames, SaveKeepsTheStationsBeyondTheTable) {
  std::string file = "# my stations\r\n";
  std::vector<std::string> stations;
  for (int i = 0; i < 700; ++i) {
    char mac[20];
    std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", i >> 8, i & 0xFF);
    stations.push_back(mac);
    file += mac;
    file += i == 650 ? "\t10.1.2.3\ta-name-longer-than-eighteen-bytes ; note\r\n" : "\r\n";
  }
  file += "00:00:0c:12:34:56 ---- router\r\n";  // a station of the table, past 512
  WriteBytes("NODE.INI", file);
  AddStation(kRouter, "192.168.1.1");
  MessageCapture messages;
  SaveNodeFile();
  auto lines = messages.Take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "全登録ノード数は 701 です");
  EXPECT_EQ(GetNodeCount(), 1);
  const std::string saved = ReadBytes("NODE.INI");
  for (const std::string& mac : stations) {
    size_t at = saved.find(mac);
    ASSERT_NE(at, std::string::npos) << mac;
    EXPECT_EQ(saved.find(mac, at + 1), std::string::npos) << mac;
  }
  EXPECT_NE(saved.find("02:00:00:00:02:8a\t10.1.2.3\ta-name-longer-than-eighteen-bytes ; note\r\n"),
            std::string::npos);
  EXPECT_EQ(saved.find("router"), std::string::npos);  // rewritten from the table
  EXPECT_EQ(saved.find("00:00:0c:12:34:56"), saved.rfind("00:00:0c:12:34:56"));
  SaveNodeFile();
  EXPECT_EQ(messages.Take()[2], "全登録ノード数は 701 です");
  EXPECT_EQ(ReadBytes("NODE.INI"), saved);
}

TEST_F(NodeNames, SaveWritesTheMergedTableAndKeepsTheCount) {
  AddStation(kRouter, "192.168.1.1").name[0] = '\0';
  std::strcpy(AddStation(kServer, "10.0.0.2").name, "100%s");
  AddStation(kQuiet);
  WriteBytes("NODE.INI",
             "00:00:0c:12:34:56 ---- router\n"
             "00:80:87:aa:bb:cc 172.16.0.1 printer\n"
             "02:00:00:00:00:02\n"
             "02:00:00:00:00:03 ---- three\n"
             "02:00:00:00:00:04 ---- four\n"
             "02:00:00:00:00:05 ---- five\n");
  WriteBytes("HOSTS", "192.168.1.1 gateway\n10.0.0.2 ignored\n");
  MessageCapture messages;
  SaveNodeFile();
  auto lines = messages.Take();
  EXPECT_EQ(GetNodeCount(), 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ノードリストを NODE.INI ファイルに");
  EXPECT_EQ(lines[1], "　  セーブしました");
  EXPECT_EQ(lines[2], "全登録ノード数は 8 です");
  // HOSTS named the table's unnamed station, and that name stays.
  EXPECT_STREQ(GetNodeTable()[0].name, "gateway");
  EXPECT_EQ(ReadBytes("NODE.INI"),
            "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n"
            "00:00:0c:12:34:56\t192.168.1.1\tgateway\r\n"
            "08:00:20:01:02:03\t10.0.0.2\t100%s\r\n"
            "02:00:00:00:00:01\t----\t\r\n"
            "00:80:87:aa:bb:cc\t172.16.0.1\tprinter\r\n"
            "02:00:00:00:00:02\t----\t\r\n"
            "02:00:00:00:00:03\t----\tthree\r\n"
            "02:00:00:00:00:04\t----\tfour\r\n"
            "02:00:00:00:00:05\t----\tfive\r\n");

  // Read back into an empty table: the same stations, addresses and names.
  NodeEntry saved[8];
  SetNodeCount(0);
  MergeNodeFile();
  ASSERT_EQ(GetNodeCount(), 8);
  std::memcpy(saved, GetNodeTable(), sizeof saved);
  SetNodeCount(0);
  SaveNodeFile();
  SetNodeCount(0);
  MergeNodeFile();
  ASSERT_EQ(GetNodeCount(), 8);
  for (int i = 0; i < 8; ++i) {
    const NodeEntry& e = GetNodeTable()[i];
    EXPECT_EQ(e.address_first, saved[i].address_first);
    EXPECT_EQ(e.address_second, saved[i].address_second);
    EXPECT_EQ(e.ip_count, saved[i].ip_count);
    if (e.ip_count) {
      EXPECT_EQ(0, std::memcmp(e.ip_address, saved[i].ip_address, 4));
    }
    EXPECT_STREQ(e.name, saved[i].name);
  }
}

// The name files are found whatever their case, as DOS finds them; the
// upper-case name wins where both exist, and NODE.INI is written back under
// the name it was read from.
TEST_F(NodeNames, NameFilesFoundWhateverTheirCase) {
  NodeEntry& router = AddStation(kRouter, "192.168.1.1");
  NodeEntry& server = AddStation(kServer, "10.0.0.2");
  WriteBytes("hosts", "192.168.1.1 gateway\n");
  WriteBytes("Node.Ini", "08:00:20:01:02:03 ---- server\n");
  EXPECT_EQ(ApplyHostsNames(), 0);
  ApplyNodeFileNames();
  EXPECT_STREQ(router.name, "gateway");
  EXPECT_STREQ(server.name, "server");

  MessageCapture messages;
  SaveNodeFile();
  EXPECT_EQ(messages.Take().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists("NODE.INI"));
  EXPECT_EQ(ReadBytes("Node.Ini"),
            "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n"
            "00:00:0c:12:34:56\t192.168.1.1\tgateway\r\n"
            "08:00:20:01:02:03\t10.0.0.2\tserver\r\n");

  WriteBytes("HOSTS", "192.168.1.1 upper\n");
  router.name[0] = '\0';
  EXPECT_EQ(ApplyHostsNames(), 0);
  EXPECT_STREQ(router.name, "upper");
  std::filesystem::remove("HOSTS");
  std::filesystem::remove("hosts");
  std::filesystem::create_directory("hosts");  // not a file: no names
  router.name[0] = '\0';
  EXPECT_EQ(ApplyHostsNames(), -1);
}

TEST_F(NodeNames, FailedSaveKeepsTheOldFileAndSaysSo) {
  AddStation(kRouter, "192.168.1.1");
  MessageCapture messages;
  std::vector<std::string> lines;
  if (FullDeviceThere()) {
    std::filesystem::create_symlink("/dev/full", "NODE.INI");
    SaveNodeFile();
    lines = messages.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "NODE.INI");
    EXPECT_EQ(lines[1], "    書き込みに失敗しました");
    EXPECT_EQ(GetNodeCount(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink("NODE.INI"));
    std::filesystem::remove("NODE.INI");
  }
  std::filesystem::create_directory("NODE.INI");  // can't be created
  SaveNodeFile();
  lines = messages.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "    ファイルが開けません");
}

}  // namespace

namespace {
// A NODE.INI with comment lines around its station lines, as a user keeps it.
const char kCommentedFile[] =
    "# my office\r\n"
    "\r\n"
    "; the router\r\n"
    "00:00:0c:12:34:56 ---- router\r\n"
    "# the printer, second floor\r\n"
    "  ; its old name was lp2\r\n"
    "00:80:87:aa:bb:cc 172.16.0.1 printer\r\n"
    "not a station line\r\n"
    "# before a repeated line\r\n"
    "00:80:87:aa:bb:cc 172.16.0.9 again\r\n"
    "# end of the list\r\n";
}  // namespace

// The comment lines of NODE.INI stay where they stood: those that open the
// file open it still, those before a station line stay before that station's
// line, those that close it close it; a second save changes nothing.
TEST_F(NodeNames, SaveKeepsCommentLinesInPlace) {
  AddStation(kPrinter, "172.16.0.1");
  AddStation(kServer, "10.0.0.2");
  WriteBytes("NODE.INI", kCommentedFile);
  MessageCapture messages;
  SaveNodeFile();
  EXPECT_EQ(messages.Take()[2], "全登録ノード数は 3 です");
  const std::string want =
      "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n"
      "# my office\r\n"
      "\r\n"
      "; the router\r\n"
      "# the printer, second floor\r\n"
      "  ; its old name was lp2\r\n"
      "00:80:87:aa:bb:cc\t172.16.0.1\t\r\n"
      "08:00:20:01:02:03\t10.0.0.2\t\r\n"
      "00:00:0c:12:34:56\t----\trouter\r\n"
      "# before a repeated line\r\n"
      "# end of the list\r\n";
  EXPECT_EQ(ReadBytes("NODE.INI"), want);
  SaveNodeFile();
  EXPECT_EQ(ReadBytes("NODE.INI"), want);
}

// Comment lines before station lines the table has no room for stay before
// them, and the heading is not written twice; a file of comments alone keeps
// them all, after the heading.
TEST_F(NodeNames, CommentLinesStayWithTheLinesBeyondTheTable) {
  std::string file = "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n";
  for (int i = 0; i < 514; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "# station %d\r\n02:00:00:00:%02x:%02x\r\n", i, i >> 8,
                  i & 255);
    file += line;
  }
  WriteBytes("NODE.INI", file);
  MessageCapture messages;
  SaveNodeFile();
  EXPECT_EQ(messages.Take()[2], "全登録ノード数は 514 です");
  const std::string saved = ReadBytes("NODE.INI");
  EXPECT_EQ(saved.rfind("#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n# station 0\r\n", 0), 0u);
  for (int i = 0; i < 514; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "# station %d\r\n02:00:00:00:%02x:%02x", i, i >> 8, i & 255);
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }

  WriteBytes("NODE.INI", "# nothing yet\r\n; but this\r\n");
  SetNodeCount(0);
  AddStation(kQuiet);
  SaveNodeFile();
  EXPECT_EQ(ReadBytes("NODE.INI"),
            "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n# nothing yet\r\n; but this\r\n"
            "02:00:00:00:00:01\t----\t\r\n");
}

namespace {
// Makes `name` a sparse file of `size` bytes holding `head` at its start and
// `tail` at 20 MiB, past the bound of what is read.
void WriteSparse(const char* name, const std::string& head, const std::string& tail, off_t size) {
  WriteBytes(name, head);
  ASSERT_EQ(truncate(name, size), 0);
  FILE* f = std::fopen(name, "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseeko(f, off_t{20} << 20, SEEK_SET), 0);
  std::fwrite(tail.data(), 1, tail.size(), f);
  std::fclose(f);
}

// Standard error into a file of the scratch folder while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    saved_ = dup(STDERR_FILENO);
    int file = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StderrCapture() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  std::string Text() { return ReadBytes("stderr.txt"); }

 private:
  int saved_;
};
}  // namespace

// A name file larger than 16 MiB (a sparse one of 1 GiB here) is read only to
// 16 MiB: a name before the bound is taken, one past it is not, and one line
// on standard error says so, once. A NODE.INI that large is not rewritten, so
// nothing past the bound is lost.
TEST_F(NodeNames, HugeNameFilesAreReadToTheirFirst16MiB) {
  InstallHostServices();
  AddStation(kRouter, "192.168.1.1");
  AddStation(kServer, "10.0.0.2");
  WriteSparse("HOSTS", "192.168.1.1 gateway\n", "\n10.0.0.2 late\n", off_t{1} << 30);
  std::string first_err, err;
  std::vector<std::string> lines;
  {
    StderrCapture capture;
    EXPECT_EQ(ApplyHostsNames(), 0);
    EXPECT_EQ(ApplyHostsNames(), 0);
    first_err = capture.Text();
    EXPECT_STREQ(GetNodeTable()[0].name, "gateway");
    EXPECT_STREQ(GetNodeTable()[1].name, "");

    // Exactly 16 MiB is read whole, without a word.
    std::string exact(16 << 20, ' ');
    const std::string line = "\n10.0.0.2 server\n";
    exact.replace(exact.size() - line.size(), line.size(), line);
    WriteBytes("hosts.16", exact);
    ASSERT_EQ(rename("hosts.16", "HOSTS"), 0);
    EXPECT_EQ(ApplyHostsNames(), 0);
    EXPECT_STREQ(GetNodeTable()[1].name, "server");

    WriteSparse("NODE.INI", "00:00:0c:12:34:56 ---- router\n", "\n08:00:20:01:02:03 ---- late\n",
                off_t{1} << 30);
    MessageCapture messages;
    SaveNodeFile();
    lines = messages.Take();
    err = capture.Text();
  }
  EXPECT_EQ(first_err, "torma: HOSTS is larger than 16 MiB: only its first 16 MiB are read\n");
  EXPECT_EQ(lines, std::vector<std::string>{"    ファイルが開けません"});
  struct stat st;
  ASSERT_EQ(stat("NODE.INI", &st), 0);
  EXPECT_EQ(st.st_size, off_t{1} << 30);
  EXPECT_EQ(GetNodeCount(), 2);
  EXPECT_EQ(err,
            "torma: HOSTS is larger than 16 MiB: only its first 16 MiB are read\n"
            "torma: NODE.INI is larger than 16 MiB: only its first 16 MiB are read\n");
  SetHostServices(HostServices{});
}

// A break (SIGINT, SIGTERM) while a name file is read ends the read at once:
// the run is ending and waits for no file. The save's own reads go on.
TEST_F(NodeNames, ABreakEndsTheReadOfANameFile) {
  InstallHostServices();
  AddStation(kRouter, "192.168.1.1");
  AddStation(kServer, "10.0.0.2");
  std::string hosts(1 << 20, ' ');
  hosts += "\n192.168.1.1 gateway\n";
  WriteBytes("HOSTS", hosts);
  RaiseBreak();
  EXPECT_EQ(ApplyHostsNames(), 0);
  EXPECT_STREQ(GetNodeTable()[0].name, "");
  ApplyNodeFileNames();
  MessageCapture messages;
  SaveNodeFile();
  messages.Take();
  EXPECT_TRUE(BreakPending());
  ResetKeyboard();
  SetHostServices(HostServices{});
  EXPECT_EQ(ReadBytes("NODE.INI"),
            "#ＴＯＲＭＡ用ノードリストファイル\r\n#\r\n"
            "00:00:0c:12:34:56\t192.168.1.1\tgateway\r\n"
            "08:00:20:01:02:03\t10.0.0.2\t\r\n");
}
