// The safe DOS text file writer: CR LF, errors noticed, the earlier file kept.
#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/files/scratch_dir.h"

namespace {

TEST(TextFile, LineFeedsBecomeCrLfAndTheFileReplacesTheOld) {
  ScratchDir dir;
  WriteBytes("OUT.TXT", "old contents\r\n");
  TextFile out;
  ASSERT_EQ(CreateTextFile(out, "OUT.TXT"), 0);
  WriteText(out, "one\n\ntwo %s %d\n");
  WriteTextFormat(out, "%02u|%s", 7u, "x\ny");
  // Until it is closed, the old file stands.
  EXPECT_EQ(ReadBytes("OUT.TXT"), "old contents\r\n");
  ASSERT_EQ(CloseTextFile(out), 0);
  EXPECT_EQ(ReadBytes("OUT.TXT"), "one\r\n\r\ntwo %s %d\r\n07|x\r\ny");
  EXPECT_FALSE(std::filesystem::exists("OUT.$$$"));
}

TEST(TextFile, ReadOnlyFileOrDirectoryOfThatNameCantBeCreated) {
  ScratchDir dir;
  std::filesystem::create_directory("DIR.TXT");
  TextFile out;
  EXPECT_EQ(CreateTextFile(out, "DIR.TXT"), -1);
  if (geteuid() != 0) {  // the super-user writes read-only files anyway
    WriteBytes("RO.TXT", "keep");
    chmod("RO.TXT", 0444);
    EXPECT_EQ(CreateTextFile(out, "RO.TXT"), -1);
    EXPECT_EQ(ReadBytes("RO.TXT"), "keep");
  }
}

TEST(TextFile, FullDeviceUnderTheNameReportsFailure) {
  ScratchDir dir;
  std::filesystem::create_symlink("/dev/full", "FULL.TXT");
  TextFile out;
  ASSERT_EQ(CreateTextFile(out, "FULL.TXT"), 0);
  WriteText(out, "some text\n");
  EXPECT_EQ(CloseTextFile(out), -1);
}

TEST(TextFile, SymbolicLinkKeptAndItsTargetReplaced) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  WriteBytes("sub/REAL.TXT", "old");
  std::filesystem::create_symlink("sub/REAL.TXT", "LINK.TXT");
  TextFile out;
  ASSERT_EQ(CreateTextFile(out, "LINK.TXT"), 0);
  WriteText(out, "new\n");
  ASSERT_EQ(CloseTextFile(out), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.TXT"));
  EXPECT_EQ(ReadBytes("sub/REAL.TXT"), "new\r\n");
}

// A disk that fills up half-way: the file size limit makes the writes fail.
TEST(TextFile, DiskFullHalfWayKeepsTheEarlierFile) {
  ScratchDir dir;
  WriteBytes("BIG.TXT", "earlier file\r\n");
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  TextFile out;
  int created = CreateTextFile(out, "BIG.TXT");
  for (int i = 0; i < 200; ++i) WriteText(out, "0123456789012345678901234567890123456789\n");
  int closed = CloseTextFile(out);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(closed, -1);
  EXPECT_EQ(ReadBytes("BIG.TXT"), "earlier file\r\n");
  EXPECT_FALSE(std::filesystem::exists("BIG.$$$"));
}

}  // namespace
