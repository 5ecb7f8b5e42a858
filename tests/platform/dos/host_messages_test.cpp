// Host messages with standard error on a pseudo-terminal (kept while held) and
// on a file (written at once).
#include "platform/dos/host_messages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

class HostMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_stderr_ = dup(STDERR_FILENO);
    ASSERT_GE(saved_stderr_, 0);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios modes;
    ASSERT_EQ(tcgetattr(slave_, &modes), 0);
    cfmakeraw(&modes);  // the bytes as written, no CR before LF
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0);
    ASSERT_EQ(dup2(slave_, STDERR_FILENO), STDERR_FILENO);
  }

  void TearDown() override {
    ReleaseHostMessages();
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stderr_);
    close(slave_);
    close(master_);
  }

  // What has reached the terminal so far. A write to the terminal is complete
  // when it returns, so anything written is there to read.
  std::string Arrived() {
    std::string text;
    char buffer[4096];
    pollfd p = {master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  int saved_stderr_ = -1;
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(HostMessages, KeptWhileHeldThenWrittenInOrder) {
  ReportHostMessage("before the screen %d", 1);
  EXPECT_EQ("torma: before the screen 1\n", Arrived());

  HoldHostMessages();
  ReportHostMessage("capture.pcap: damaged record after frame %u", 6u);
  ReportHostMessage("second");
  EXPECT_EQ("", Arrived());

  ReleaseHostMessages();
  EXPECT_EQ("torma: capture.pcap: damaged record after frame 6\ntorma: second\n", Arrived());
  ReportHostMessage("after");
  EXPECT_EQ("torma: after\n", Arrived());

  // Held again, and let go the way a fatal signal does.
  HoldHostMessages();
  ReportHostMessage("third");
  EXPECT_EQ("", Arrived());
  ReleaseHostMessagesNow();
  EXPECT_EQ("torma: third\n", Arrived());
  ReleaseHostMessages();  // nothing twice
  EXPECT_EQ("", Arrived());
}

TEST_F(HostMessages, BeyondTheRoomWholeLinesAndOneLineForTheRest) {
  HoldHostMessages();
  const std::string text(93, 'x');  // 100 bytes a line with "torma: " and the break
  const int lines = static_cast<int>(kHeldMessageBytes / 100) + 50;
  for (int i = 0; i < lines; ++i) ReportHostMessage("%s", text.c_str());
  EXPECT_EQ("", Arrived());

  // More than the terminal's buffer holds: read while it is written.
  std::thread releaser([] { ReleaseHostMessages(); });
  std::string got;
  const std::string last = "the rest were left out\n";
  while (got.size() < last.size() || got.compare(got.size() - last.size(), last.size(), last)) {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;  // only so that a fault can't hang the test
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  releaser.join();

  const std::string line = "torma: " + text + "\n";
  const size_t kept = kHeldMessageBytes / line.size();
  ASSERT_GT(got.size(), kept * line.size());
  for (size_t i = 0; i < kept; ++i)
    ASSERT_EQ(line, got.substr(i * line.size(), line.size())) << "line " << i;
  EXPECT_EQ("torma: more messages came than were kept; the rest were left out\n",
            got.substr(kept * line.size()));
}

TEST_F(HostMessages, IntoAFileAtOnceEvenWhileHeld) {
  char folder[] = "/tmp/host_messages_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::string path = std::string(folder) + "/stderr.txt";
  int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(dup2(file, STDERR_FILENO), STDERR_FILENO);

  HoldHostMessages();
  ReportHostMessage("to the file");
  // A text longer than a line may be is cut, still as one line.
  ReportHostMessage("%s", std::string(5000, 'y').c_str());
  char buffer[8192];
  ssize_t n = pread(file, buffer, sizeof buffer, 0);
  ASSERT_GT(n, 0);
  std::string got(buffer, static_cast<size_t>(n));
  EXPECT_EQ(0u, got.rfind("torma: to the file\ntorma: yyy", 0)) << got.substr(0, 40);
  EXPECT_EQ(1024u + 19u, got.size());
  EXPECT_EQ('\n', got.back());

  close(file);
  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace

// Control characters in a message's text (from a file name, an argument, a
// peer's error) never make a line of their own nor reach the terminal as
// they are: each is written as \xNN, held or not.
TEST_F(HostMessages, ControlCharactersAreWrittenEscaped) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"NODE.INI\ntorma: forged", "torma: NODE.INI\\x0Atorma: forged\n"},
      {"\x1b[2J\x1b]0;title\x07", "torma: \\x1B[2J\\x1B]0;title\\x07\n"},
      {"tab\there\rdel\x7f", "torma: tab\\x09here\\x0Ddel\\x7F\n"},
      {"UTF-8 名前 stays", "torma: UTF-8 名前 stays\n"},
  };
  for (const Case& c : cases) {
    ReportHostMessage("%s", c.text);
    EXPECT_EQ(Arrived(), c.line) << c.text;
  }
  HoldHostMessages();
  ReportHostMessage("held %s", "a\nb");
  EXPECT_EQ(Arrived(), "");
  ReleaseHostMessages();
  EXPECT_EQ(Arrived(), "torma: held a\\x0Ab\n");
}

// A text too long for the line is cut between escapes, never inside one.
TEST(EscapeControlCharacters, CutsOnlyBetweenWholeEscapes) {
  struct Case {
    const char* text;
    size_t room;
    const char* out;
  };
  const Case cases[] = {
      {"ab\ncd", 16, "ab\\x0Acd"}, {"ab\ncd", 6, "ab"}, {"ab\ncd", 7, "ab\\x0A"}, {"\n", 4, ""},
      {"\n", 5, "\\x0A"},          {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    const size_t n = EscapeControlCharacters(c.text, std::strlen(c.text), out, c.room);
    EXPECT_STREQ(out, c.out) << c.text << " in " << c.room;
    EXPECT_EQ(n, std::strlen(c.out));
  }
}
