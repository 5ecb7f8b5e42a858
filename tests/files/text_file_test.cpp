// The safe DOS text file writer: CR LF, errors noticed, the earlier file kept,
// nothing of the user's touched, never a wait on a pipe, never an end by
// SIGXFSZ, and only a regular file replaced.
#include "files/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/scratch_dir.h"

namespace {

using Names = std::vector<std::string>;

// Runs `body` in a child process that ends after `seconds` at the latest (a
// save that hangs); true when it returned true, false when it returned false,
// hung or died of a signal.
template <typename F>
testing::AssertionResult InChild(unsigned seconds, F body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status)
                                       << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  }
  if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "failed";
  return testing::AssertionSuccess();
}

int Save(const char* name, const char* text) {
  TextFile out;
  if (CreateTextFile(out, name) != 0) return -1;
  WriteText(out, text);
  return CloseTextFile(out);
}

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
  EXPECT_EQ(DirectoryNames(), Names{"OUT.TXT"});
}

// Files of the user's own under every name a temporary file might have had
// stay as they are, whether the save succeeds or fails.
TEST(TextFile, TheUsersFilesBesideTheTargetAreNeverTouched) {
  ScratchDir dir;
  const char* mine[] = {"NODE.$$$", "NODE.INI.$$$", "NODE.INI~", "NODE.TMP", "NODE.BAK"};
  for (const char* name : mine) WriteBytes(name, std::string("mine: ") + name);
  WriteBytes("NODE.INI", "old\r\n");
  ASSERT_EQ(Save("NODE.INI", "new\n"), 0);
  EXPECT_EQ(ReadBytes("NODE.INI"), "new\r\n");
  ASSERT_EQ(Save("FRESH.INI", "new\n"), 0);
  TextFile out;
  ASSERT_EQ(CreateTextFile(out, "NODE.INI"), 0);
  out.failed = 1;  // as after a failed write
  EXPECT_EQ(CloseTextFile(out), -1);
  EXPECT_EQ(ReadBytes("NODE.INI"), "new\r\n");
  for (const char* name : mine) EXPECT_EQ(ReadBytes(name), std::string("mine: ") + name);
  EXPECT_EQ(DirectoryNames().size(), std::size(mine) + 2);
}

// A replaced file keeps its permissions; a new one gets what the umask
// leaves of 0666.
TEST(TextFile, PermissionsOfTheReplacedFileAreKept) {
  ScratchDir dir;
  mode_t old_umask = umask(022);
  for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(mode);
    WriteBytes("KEEP.TXT", "old");
    chmod("KEEP.TXT", mode);
    bool writable = access("KEEP.TXT", W_OK) == 0;  // 0444 only for the super-user
    EXPECT_EQ(Save("KEEP.TXT", "new\n"), writable ? 0 : -1);
    struct stat st;
    ASSERT_EQ(stat("KEEP.TXT", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes("KEEP.TXT"), writable ? "new\r\n" : "old");
    chmod("KEEP.TXT", 0600);
    std::filesystem::remove("KEEP.TXT");
  }
  ASSERT_EQ(Save("NEW.TXT", "new\n"), 0);
  struct stat st;
  ASSERT_EQ(stat("NEW.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  umask(old_umask);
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
  EXPECT_EQ(DirectoryNames(), (geteuid() != 0 ? Names{"DIR.TXT", "RO.TXT"} : Names{"DIR.TXT"}));
}

// A pipe under the name: without a reader the save fails at once instead of
// waiting for one; with a reader the text goes into the pipe. The pipe stays.
TEST(TextFile, APipeUnderTheNameNeverMakesTheSaveWait) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo("PIPE.TXT", 0600), 0);
  EXPECT_TRUE(InChild(60, [] { return Save("PIPE.TXT", "text\n") == -1; }));
  int reader = open("PIPE.TXT", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Save("PIPE.TXT", "text\n"), 0);
  char buffer[16] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "text\r\n");
  close(reader);
  struct stat st;
  ASSERT_EQ(lstat("PIPE.TXT", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(DirectoryNames(), Names{"PIPE.TXT"});
}

TEST(TextFile, FullDeviceUnderTheNameReportsFailure) {
  if (!FullDeviceThere()) GTEST_SKIP() << "/dev/full is not the full device here";
  ScratchDir dir;
  std::filesystem::create_symlink("/dev/full", "FULL.TXT");
  EXPECT_EQ(Save("FULL.TXT", "some text\n"), -1);
  EXPECT_EQ(DirectoryNames(), Names{"FULL.TXT"});
}

TEST(TextFile, SymbolicLinkKeptAndItsTargetReplaced) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  WriteBytes("sub/REAL.TXT", "old");
  std::filesystem::create_symlink("sub/REAL.TXT", "LINK.TXT");
  ASSERT_EQ(Save("LINK.TXT", "new\n"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.TXT"));
  EXPECT_EQ(ReadBytes("sub/REAL.TXT"), "new\r\n");
  EXPECT_EQ(DirectoryNames(), (Names{"LINK.TXT", "sub"}));
  // A link to nothing is refused at once, and stays.
  std::filesystem::create_symlink("sub/NONE.TXT", "DANGLING.TXT");
  TextFile out;
  EXPECT_EQ(CreateTextFile(out, "DANGLING.TXT"), -1);
  EXPECT_TRUE(std::filesystem::is_symlink("DANGLING.TXT"));
  EXPECT_EQ(DirectoryNames(), (Names{"DANGLING.TXT", "LINK.TXT", "sub"}));
}

// What the target became while the save was being written: only a regular
// file (or a free name) is replaced; anything else stays, and the save fails.
TEST(TextFile, OnlyARegularFileIsReplaced) {
  struct Case {
    const char* what;
    void (*make)(const char* path);
    bool replaced;
  };
  const Case cases[] = {
      {"a pipe", [](const char* p) { mkfifo(p, 0600); }, false},
      {"a symbolic link", [](const char* p) { symlink("../OTHER.TXT", p); }, false},
      {"a directory", [](const char* p) { mkdir(p, 0700); }, false},
      {"another regular file", [](const char* p) { WriteBytes(p, "other"); }, true},
      {"nothing", [](const char*) {}, true},
  };
  for (const Case& c : cases) {
    for (const char* name : {"sub/REAL.TXT", "LINK.TXT"}) {
      SCOPED_TRACE(std::string(c.what) + " through " + name);
      ScratchDir dir;
      std::filesystem::create_directory("sub");
      WriteBytes("sub/REAL.TXT", "old");
      WriteBytes("OTHER.TXT", "other file");
      std::filesystem::create_symlink("sub/REAL.TXT", "LINK.TXT");
      TextFile out;
      ASSERT_EQ(CreateTextFile(out, name), 0);
      WriteText(out, "new\n");
      std::filesystem::remove("sub/REAL.TXT");
      c.make("sub/REAL.TXT");
      EXPECT_EQ(CloseTextFile(out), c.replaced ? 0 : -1);
      std::error_code ec;
      auto status = std::filesystem::symlink_status("sub/REAL.TXT", ec);
      EXPECT_EQ(std::filesystem::is_regular_file(status), c.replaced);
      if (c.replaced) {
        EXPECT_EQ(ReadBytes("sub/REAL.TXT"), "new\r\n");
      }
      EXPECT_EQ(ReadBytes("OTHER.TXT"), "other file");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sub"), {}), 1);
    }
  }
}

// A disk that fills up half-way: the file size limit makes the writes fail.
// SIGXFSZ as the system leaves it would end the process; the save reports
// the failure instead, keeps the earlier file, leaves no temporary file and
// puts the signal back as it was.
TEST(TextFile, DiskFullHalfWayKeepsTheEarlierFile) {
  ScratchDir dir;
  WriteBytes("BIG.TXT", "earlier file\r\n");
  EXPECT_TRUE(InChild(60, [] {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit small;
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    TextFile out;
    int created = CreateTextFile(out, "BIG.TXT");
    for (int i = 0; i < 200; ++i) WriteText(out, "0123456789012345678901234567890123456789\n");
    int closed = CloseTextFile(out);
    struct sigaction now {};
    sigaction(SIGXFSZ, nullptr, &now);
    return created == 0 && closed == -1 && now.sa_handler == SIG_DFL;
  }));
  EXPECT_EQ(ReadBytes("BIG.TXT"), "earlier file\r\n");
  EXPECT_EQ(DirectoryNames(), Names{"BIG.TXT"});
}

}  // namespace

// A link at the save name is followed only as the kernel's protected-symlinks
// rule follows one: this user's link, or the link of a folder's owner where
// the folder isn't writable by everyone. A link of anyone else (planted by
// whoever may write the folder) is refused, and the file it points at stays.
TEST(TextFile, OnlyALinkTheProtectedRuleFollowsIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link and a folder to nobody";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  struct Case {
    const char* what;
    bool folder_of_nobody;
    mode_t folder_mode;
    bool link_of_nobody;
    bool followed;
  };
  const Case cases[] = {
      {"nobody's link in root's folder", false, 0755, true, false},
      {"nobody's link in root's world-writable folder", false, 01777, true, false},
      {"nobody's link in nobody's folder", true, 0755, true, true},
      {"nobody's link in nobody's world-writable folder", true, 0777, true, false},
      {"root's link in a world-writable folder", false, 01777, false, true},
  };
  ScratchDir dir;
  ASSERT_EQ(mkdir("target", 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("target/REAL.TXT", "old");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(chmod("folder", c.folder_mode), 0);
    if (c.folder_of_nobody) {
      ASSERT_EQ(chown("folder", nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ(symlink((dir.path() + "/target/REAL.TXT").c_str(), "folder/NODE.INI"), 0);
    if (c.link_of_nobody) {
      ASSERT_EQ(lchown("folder/NODE.INI", nobody->pw_uid, nobody->pw_gid), 0);
    }
    EXPECT_EQ(Save("folder/NODE.INI", "new\n"), c.followed ? 0 : -1);
    EXPECT_EQ(ReadBytes("target/REAL.TXT"), c.followed ? "new\r\n" : "old");
    // The link stays, and nothing is left beside it or beside its target.
    EXPECT_TRUE(std::filesystem::is_symlink("folder/NODE.INI"));
    ASSERT_EQ(chdir("folder"), 0);
    EXPECT_EQ(DirectoryNames(), Names{"NODE.INI"});
    ASSERT_EQ(chdir("../target"), 0);
    EXPECT_EQ(DirectoryNames(), Names{"REAL.TXT"});
    ASSERT_EQ(chdir(".."), 0);
    std::filesystem::remove_all("folder");
  }
}

// A name that was free when the save began is claimed without replacing:
// another file that took it meanwhile (another instance's save) stays, and
// the save fails saying the name was taken. A name that held a file at the
// start is replaced as before.
TEST(TextFile, AFreeNameIsClaimedWithoutReplacingAFileThatTookIt) {
  ScratchDir dir;
  TextFile out;
  ASSERT_EQ(CreateTextFile(out, "NEW.TXT"), 0);
  WriteText(out, "mine\n");
  WriteBytes("NEW.TXT", "theirs");
  EXPECT_EQ(CloseTextFile(out), -1);
  EXPECT_EQ(out.name_taken, 1);
  EXPECT_EQ(ReadBytes("NEW.TXT"), "theirs");
  EXPECT_EQ(DirectoryNames(), Names{"NEW.TXT"});

  // A free name still free at the close: claimed.
  TextFile again;
  ASSERT_EQ(CreateTextFile(again, "FREE.TXT"), 0);
  WriteText(again, "mine\n");
  EXPECT_EQ(CloseTextFile(again), 0);
  EXPECT_EQ(again.name_taken, 0);
  EXPECT_EQ(ReadBytes("FREE.TXT"), "mine\r\n");
  // A name that held a file: replaced, also when it changed meanwhile.
  TextFile replace;
  ASSERT_EQ(CreateTextFile(replace, "FREE.TXT"), 0);
  WriteText(replace, "newer\n");
  WriteBytes("FREE.TXT", "changed");
  EXPECT_EQ(CloseTextFile(replace), 0);
  EXPECT_EQ(ReadBytes("FREE.TXT"), "newer\r\n");
  EXPECT_EQ(DirectoryNames(), (Names{"FREE.TXT", "NEW.TXT"}));
}
