// The monitor data file byte for byte, its name, its limits, and the message
// box that tells the outcome, including a save that fails part-way.
#include "files/monitor_data_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "accounting/monitor_series.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_keys.h"
#include "platform/dos/keyboard.h"
#include "platform/host/key_script.h"
#include "platform/video/console.h"
#include "platform/video/sjis.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "tests/files/scratch_dir.h"

namespace {

class MonitorDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AllocMonitorSeries(), 0);
    ClearMonitorSeries();
  }
  void TearDown() override { FreeMonitorSeries(); }

  // A measurement started on 21 May 2024 at 09:05:07.
  static void StartAt(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                      uint8_t second) {
    DosDate date{year, month, day, 2};
    DosTime time{hour, minute, second, 42};
    SetMonitorStart(date, time);
  }
};

std::string Header(const char* start, unsigned seconds) {
  return std::string("ＴＯＲＭＡ for DOS/V  Ver0.54  ") + kMakerNotice +
         "\r\n"
         "モニタモード データ\r\n"
         "\r\n"
         "測定開始時：, " +
         start +
         "\r\n"
         "測定時間[s]：, " +
         std::to_string(seconds) +
         "\r\n"
         "\r\n"
         "データ番号[s], フレーム数[/s], 使用率[%], エラー数[/s]\r\n";
}

TEST_F(MonitorDataFileTest, FiveSecondsGiveSevenHeaderLinesAndFiveDataLines) {
  ScratchDir dir;
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(5, 0, 0);
  StoreMonitorSample(120, 34, 0);
  StoreMonitorSample(812, 999, 3);
  StoreMonitorSample(14880, 1000, 65535);
  StoreMonitorSample(70000, 7, 65536 + 9);  // past 16 bits, written whole
  char name[13];
  BuildMonitorFileName(name);
  EXPECT_STREQ(name, "05210905.FLG");
  ASSERT_EQ(WriteMonitorFile(name), 0);
  EXPECT_EQ(ReadBytes(name), Header("2024/05/21, 09:05:07", 5) +
                                 "1, 5, 0.0, 0\r\n"
                                 "2, 120, 3.4, 0\r\n"
                                 "3, 812, 99.9, 3\r\n"
                                 "4, 14880, 100.0, 65535\r\n"
                                 "5, 70000, 0.7, 65545\r\n");
}

TEST_F(MonitorDataFileTest, NameIsMonthDayHourMinuteZeroPadded) {
  struct Case {
    uint8_t month, day, hour, minute;
    const char* name;
  };
  for (const Case& c : {Case{1, 2, 3, 4, "01020304.FLG"}, Case{12, 31, 23, 59, "12312359.FLG"},
                        Case{10, 1, 0, 0, "10010000.FLG"}}) {
    StartAt(1999, c.month, c.day, c.hour, c.minute, 0);
    char name[13];
    BuildMonitorFileName(name);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(MonitorDataFileTest, MoreThan32767SecondsSaveTheFirst32767) {
  ScratchDir dir;
  StartAt(2024, 1, 1, 0, 0, 0);
  for (uint32_t i = 0; i < 32768 + 5; i++) StoreMonitorSample(i & 0xFF, 1, 0);
  ASSERT_EQ(WriteMonitorFile("01010000.FLG"), 0);
  const std::string text = ReadBytes("01010000.FLG");
  const std::string header = Header("2024/01/01, 00:00:00", 32767);
  ASSERT_EQ(text.substr(0, header.size()), header);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 7u + 32767u);
  const std::string last = "32767, " + std::to_string(32766 & 0xFF) + ", 0.1, 0\r\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(MonitorDataFileTest, SecondSaveToTheSameNameReplacesTheFirst) {
  ScratchDir dir;
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 1, 1);
  StoreMonitorSample(2, 2, 2);
  ASSERT_EQ(WriteMonitorFile("05210905.FLG"), 0);
  ClearMonitorSeries();
  StartAt(2024, 5, 21, 9, 5, 48);
  StoreMonitorSample(3, 3, 3);
  ASSERT_EQ(WriteMonitorFile("05210905.FLG"), 0);
  EXPECT_EQ(ReadBytes("05210905.FLG"), Header("2024/05/21, 09:05:48", 1) + "1, 3, 0.3, 3\r\n");
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "05210905.FLG");
}

// SaveMonitorData with graphics running: the message box is dumped as text
// while it waits for its key.
class SaveMonitorDataTest : public MonitorDataFileTest {
 protected:
  void SetUp() override {
    MonitorDataFileTest::SetUp();
    ResetSurface();
    ResetConsole();
    ResetKeyboard();
    ASSERT_EQ(StartGraphics(), 0);
  }
  void TearDown() override {
    CloseGraphics();
    MonitorDataFileTest::TearDown();
  }

  // Saves and returns the three lines of the message box (columns 20 to 60),
  // trailing blanks dropped, each followed by '|', in Shift-JIS.
  std::string SaveAndReadBox(const std::string& dump) {
    std::string error;
    ResetKeyboard();
    EXPECT_EQ(LoadKeyScript("text:" + dump + " Enter", error), 0) << error;
    SaveMonitorData();
    std::string text = ReadBytes(dump.c_str()), box;
    size_t start = 0;
    for (int row = 1; row <= 12; row++) {
      const size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      if (row >= 10) {
        // Columns 20 onwards; the grid is UTF-8 here, one character per cell
        // for ASCII and two cells for a full-width character.
        size_t byte = 0;
        for (int column = 1; column < 20 && byte < line.size(); column++) byte++;
        std::string rest = line.substr(byte);
        const size_t last = rest.find_last_not_of(' ');
        box += (last == std::string::npos ? "" : rest.substr(0, last + 1)) + "|";
      }
      start = end + 1;
    }
    return Utf8ToSjis(box);
  }
};

TEST_F(SaveMonitorDataTest, OutcomesAreToldInTheMessageBox) {
  ScratchDir dir;
  const std::string dump = dir.path() + "/box.txt";
  // Nothing measured yet.
  EXPECT_EQ(SaveAndReadBox(dump), "|     データがありません||");
  // A save that works.
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 2, 3);
  EXPECT_EQ(SaveAndReadBox(dump),
            "05210905.FLG|　　というファイル名で|　　　　データをセーブしました|");
  EXPECT_EQ(ReadBytes("05210905.FLG"), Header("2024/05/21, 09:05:07", 1) + "1, 1, 0.2, 3\r\n");
  std::filesystem::remove("05210905.FLG");
  // The name bound to a full device: the failure is told.
  if (FullDeviceThere()) {
    std::filesystem::create_symlink("/dev/full", "05210905.FLG");
    EXPECT_EQ(SaveAndReadBox(dump), "05210905.FLG|    書き込みに失敗しました||");
    std::filesystem::remove("05210905.FLG");
  }
  // A name that can't be created.
  std::filesystem::create_directory("05210905.FLG");
  EXPECT_EQ(SaveAndReadBox(dump), "05210905.FLG|    ファイルが開けません||");
}

// A disk that fills up half-way (the file size limit makes the writes fail):
// the failure is told, the file of the earlier save stays and nothing
// half-written is left.
TEST_F(SaveMonitorDataTest, DiskFullHalfWayKeepsTheEarlierFile) {
  ScratchDir dir;
  const std::string dump = dir.path() + "/box.txt";
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 2, 3);
  ASSERT_EQ(SaveAndReadBox(dump),
            "05210905.FLG|　　というファイル名で|　　　　データをセーブしました|");
  const std::string earlier = ReadBytes("05210905.FLG");
  for (int i = 0; i < 20000; i++) StoreMonitorSample(1000, 1000, 1000);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 64 * 1024;  // room for the text dump, not for the file
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string box = SaveAndReadBox(dump);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(box, "05210905.FLG|    書き込みに失敗しました||");
  EXPECT_EQ(ReadBytes("05210905.FLG"), earlier);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"05210905.FLG", "box.txt"}));
}

// Two measurements in one minute keep both files: the second takes the next
// free name, whatever the case of the names already there, and the box names
// it. Saving a measurement again replaces its own file.
TEST_F(SaveMonitorDataTest, AnotherMeasurementNeverReplacesAFile) {
  ScratchDir dir;
  const std::string dump = dir.path() + "/box.txt";
  auto saved = [](const char* name) {
    return std::string(name) + "|　　というファイル名で|　　　　データをセーブしました|";
  };
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 1, 1);
  EXPECT_EQ(SaveAndReadBox(dump), saved("05210905.FLG"));
  StoreMonitorSample(2, 2, 2);
  EXPECT_EQ(SaveAndReadBox(dump), saved("05210905.FLG"));  // the same measurement
  const std::string first = ReadBytes("05210905.FLG");
  EXPECT_EQ(first, Header("2024/05/21, 09:05:07", 2) + "1, 1, 0.1, 1\r\n2, 2, 0.2, 2\r\n");

  ClearMonitorSeries();
  StartAt(2024, 5, 21, 9, 5, 48);
  StoreMonitorSample(3, 3, 3);
  EXPECT_EQ(SaveAndReadBox(dump), saved("052109~1.FLG"));
  EXPECT_EQ(ReadBytes("052109~1.FLG"), Header("2024/05/21, 09:05:48", 1) + "1, 3, 0.3, 3\r\n");

  // Names taken in another case count as taken, as on DOS.
  WriteBytes("052109~2.flg", "someone else's\r\n");
  ClearMonitorSeries();
  StartAt(2024, 5, 21, 9, 5, 59);
  StoreMonitorSample(4, 4, 4);
  EXPECT_EQ(SaveAndReadBox(dump), saved("052109~3.FLG"));
  EXPECT_EQ(ReadBytes("05210905.FLG"), first);
  EXPECT_EQ(ReadBytes("052109~2.flg"), "someone else's\r\n");

  // Past ~9 the stem gives way by one more character.
  for (int n = 4; n <= 9; n++) WriteBytes(("052109~" + std::to_string(n) + ".FLG").c_str(), "x");
  ClearMonitorSeries();
  StartAt(2024, 5, 21, 9, 5, 59);
  StoreMonitorSample(5, 5, 5);
  EXPECT_EQ(SaveAndReadBox(dump), saved("05210~10.FLG"));
}

// Several instances saving the same measurement's name at the same moment
// (processes started together in one folder): each tells a name of its own,
// and each of those files is whole; none replaced another's.
TEST_F(SaveMonitorDataTest, SavesAtTheSameMomentEachKeepTheirOwnName) {
  ScratchDir dir;
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 2, 3);
  constexpr int kInstances = 8;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[kInstances];
  for (int i = 0; i < kInstances; ++i) {
    children[i] = fork();
    ASSERT_NE(children[i], -1);
    if (children[i] == 0) {
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 0) _exit(100);  // until the parent lets them all go
      const std::string box = SaveAndReadBox(dir.path() + "/box" + std::to_string(i) + ".txt");
      WriteBytes(("said" + std::to_string(i)).c_str(), box);
      _exit(0);
    }
  }
  close(go[0]);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string saved = "|　　というファイル名で|　　　　データをセーブしました|";
  std::vector<std::string> told;
  for (int i = 0; i < kInstances; ++i) {
    const std::string box = ReadBytes(("said" + std::to_string(i)).c_str());
    ASSERT_GT(box.size(), saved.size()) << box;
    EXPECT_EQ(box.substr(box.size() - saved.size()), saved) << box;
    told.push_back(box.substr(0, box.size() - saved.size()));
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "two saves told one name";
  std::vector<std::string> files;
  for (const std::string& name : DirectoryNames())
    if (name.size() > 4 && name.substr(name.size() - 4) == ".FLG") files.push_back(name);
  EXPECT_EQ(files, told);
  for (const std::string& name : files)
    EXPECT_EQ(ReadBytes(name.c_str()), Header("2024/05/21, 09:05:07", 1) + "1, 1, 0.2, 3\r\n");
}

// A directory without write permission: the file can't be created. The
// super-user writes anywhere, so then the check runs in a child process that
// has given up its privileges.
TEST_F(MonitorDataFileTest, DirectoryWithoutWritePermissionCantBeCreated) {
  ScratchDir dir;
  chmod(dir.path().c_str(), 0755);
  std::filesystem::create_directory("ro");
  chmod("ro", 0555);
  StartAt(2024, 5, 21, 9, 5, 7);
  StoreMonitorSample(1, 2, 3);
  int result = 0;
  if (geteuid() != 0) {
    std::filesystem::current_path("ro");
    result = WriteMonitorFile("05210905.FLG");
    std::filesystem::current_path(dir.path());
  } else {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0 || chdir("ro") != 0) _exit(100);
      _exit(-WriteMonitorFile("05210905.FLG"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not give up privileges";
    result = -WEXITSTATUS(status);
  }
  chmod("ro", 0755);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(std::filesystem::is_empty("ro"));
}

}  // namespace
