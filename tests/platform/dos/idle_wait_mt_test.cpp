// The keyboard poll's idle wait with no limit: every kind of waker ends it.
// A waker that failed to would leave the poll asleep, and the test hanging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "platform/dos/host_keys.h"
#include "platform/dos/idle_wait.h"
#include "platform/dos/keyboard.h"

namespace {

int watched_fd = -1;
int WatchPipe() { return watched_fd; }
int WatchBusy() { return kDisplayEventsWaiting; }

class IdleWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboard();
    SetLongestIdle(std::chrono::nanoseconds(0));
  }
  void TearDown() override {
    SetDisplayWatch(nullptr);
    SetLongestIdle(std::chrono::milliseconds(10));
    ResetKeyboard();
  }
};

// Runs `wake` on another thread once the foreground has (most likely) gone to
// sleep in its poll, and polls until the poll has come back.
template <typename Wake>
void PollUntilWoken(Wake wake) {
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake();
  });
  KeyWaiting();
  waker.join();
}

TEST_F(IdleWait, EveryWakerEndsAnIdleWaitWithNoLimit) {
  struct Case {
    const char* name;
    void (*wake)();
  };
  const Case cases[] = {
      {"a wake from a host device", [] { WakeForeground(); }},
      {"the polls a host device awaits", [] { AwaitKeyPolls(KeyPollCount() + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollUntilWoken(c.wake);
    AwaitKeyPolls(0);
  }
}

TEST_F(IdleWait, AKeyFromAnotherThreadIsSeen) {
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PushKeyByte('a');
  });
  while (!KeyWaiting()) {
  }
  typist.join();
  EXPECT_EQ('a', ReadKey());
}

TEST_F(IdleWait, TheTimeAskedForEndsTheWait) {
  // Asked for the next idle wait only: the one after it needs asking again.
  PollAgainBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
  EXPECT_EQ(0, KeyWaiting());
  PollAgainBy(std::chrono::steady_clock::now());
  EXPECT_EQ(0, KeyWaiting());
}

TEST_F(IdleWait, TheDisplaysDescriptorEndsTheWait) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  watched_fd = fds[0];
  SetDisplayWatch(WatchPipe);
  PollUntilWoken([&] { ASSERT_EQ(1, write(fds[1], "x", 1)); });
  // Still readable (the display hasn't taken its events): no sleep at all.
  EXPECT_EQ(0, KeyWaiting());
  close(fds[0]);
  close(fds[1]);
  watched_fd = -1;
}

TEST_F(IdleWait, EventsWaitingInTheDisplayKeepThePollAwake) {
  SetDisplayWatch(WatchBusy);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, KeyWaiting());
}

}  // namespace
