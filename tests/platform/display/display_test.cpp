// Display selection, the servicing rules, and the speaker's tone log.
#include "platform/display/display.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/speaker.h"
#include "platform/dos/speaker_log.h"
#include "platform/video/surface.h"

namespace {

// <chrono> does not build under the Shift-JIS execution character set.
long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A backend that counts what the servicing does to it.
int g_pumps = 0;
int g_presents = 0;
int OpenCounting(std::string&) { return 0; }
int OpenFailing(std::string& error) {
  error = "no screen here";
  return -1;
}
void CloseCounting() {}
void PresentCounting() { ++g_presents; }
void PumpCounting() { ++g_pumps; }
const DisplayOps kCountingDisplay = {"counting",      OpenCounting, CloseCounting,
                                     PresentCounting, PumpCounting, nullptr};
const DisplayOps kFailingDisplay = {"failing",       OpenFailing,  CloseCounting,
                                    PresentCounting, PumpCounting, nullptr};

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    g_pumps = 0;
    g_presents = 0;
    ClearSpeakerLog();
  }
  void TearDown() override {
    CloseDisplay();
    ClearSpeakerLog();
  }
};

// Runs f with an environment variable unset, restoring it afterwards.
template <typename F>
void WithoutVariable(const char* name, F f) {
  const char* old = std::getenv(name);
  std::string saved = old ? old : "";
  unsetenv(name);
  f();
  if (old) setenv(name, saved.c_str(), 1);
}

TEST_F(DisplayTest, OpensTheHeadlessDisplayByName) {
  std::string error;
  ASSERT_EQ(OpenDisplay("none", error), 0) << error;
  EXPECT_EQ(CurrentDisplay(), &kNoDisplay);
  EXPECT_STREQ(CurrentDisplay()->name, "none");
  ServiceDisplay();  // presents nothing anywhere, and must not fail
  // Opening again replaces the display; closing twice is harmless.
  ASSERT_EQ(OpenDisplay("none", error), 0) << error;
  CloseDisplay();
  EXPECT_EQ(CurrentDisplay(), nullptr);
  CloseDisplay();
  ServiceDisplay();
}

TEST_F(DisplayTest, RefusesUnknownNamesWithAReason) {
  for (const char* name : {"SDL", "None", "x11", "none ", "sdl,none"}) {
    std::string error;
    EXPECT_EQ(OpenDisplay(name, error), -1) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_EQ(CurrentDisplay(), nullptr) << name;
  }
}

TEST_F(DisplayTest, AFailedOpenLeavesNoDisplayAndNamesTheBackend) {
  std::string error;
  ASSERT_EQ(OpenDisplay("none", error), 0);
  EXPECT_EQ(OpenDisplayBackend(kFailingDisplay, error), -1);
  EXPECT_EQ(error, "failing display: no screen here");
  EXPECT_EQ(CurrentDisplay(), nullptr);
  ServiceDisplay();
  EXPECT_EQ(g_pumps, 0);
}

TEST_F(DisplayTest, NoWindowSystemWithoutADisplayVariable) {
  WithoutVariable("DISPLAY", [] {
    WithoutVariable("WAYLAND_DISPLAY", [] { EXPECT_FALSE(WindowSystemReachable()); });
  });
}

TEST_F(DisplayTest, PumpsEveryCallAndPresentsOnlyChanges) {
  std::string error;
  ASSERT_EQ(OpenDisplayBackend(kCountingDisplay, error), 0);
  ServiceDisplay();
  EXPECT_EQ(g_pumps, 1);
  EXPECT_EQ(g_presents, 1);  // the first call shows the screen as it is
  usleep(20000);
  ServiceDisplay();
  ServiceDisplay();
  EXPECT_EQ(g_pumps, 3);
  EXPECT_EQ(g_presents, 1);  // nothing changed
  FillRect(0, 0, 3, 3, 4);
  usleep(20000);
  ServiceDisplay();
  EXPECT_EQ(g_presents, 2);
}

TEST_F(DisplayTest, PresentsAtMostSixtyTimesASecond) {
  std::string error;
  ASSERT_EQ(OpenDisplayBackend(kCountingDisplay, error), 0);
  long long end = NowMs() + 200;
  int colour = 0;
  int calls = 0;
  while (NowMs() < end) {
    FillRect(0, 0, 0, 0, colour++ & 15);
    ServiceDisplay();
    ++calls;
  }
  EXPECT_EQ(g_pumps, calls);
  EXPECT_GE(g_presents, 1);
  EXPECT_LE(g_presents, 14);  // 200 ms at 60 a second, with a frame either side
  // A change is shown once: at once, or at a later call where the limit held
  // it back.
  int before = g_presents;
  FillRect(0, 0, 0, 0, 9);
  ServiceDisplay();
  usleep(20000);
  ServiceDisplay();
  EXPECT_EQ(g_presents, before + 1);
}

TEST_F(DisplayTest, OtherThreadsNeverTouchTheDisplay) {
  std::string error;
  ASSERT_EQ(OpenDisplayBackend(kCountingDisplay, error), 0);
  std::thread other([] { ServiceDisplay(); });
  other.join();
  EXPECT_EQ(g_pumps, 0);
  EXPECT_EQ(g_presents, 0);
}

TEST_F(DisplayTest, DelayKeepsTheDisplayServiced) {
  std::string error;
  ASSERT_EQ(OpenDisplayBackend(kCountingDisplay, error), 0);
  DelayMs(30);
  EXPECT_GE(g_pumps, 5);
}

struct ToneCase {
  const char* name;
  void (*play)();
  std::vector<ToneRecord> expected;
};

const ToneCase kToneCases[] = {
    {"beep of one",
     [] {
       SpeakerOn(880);
       DelayMs(100);
       SpeakerOff();
     },
     {{880, 100}}},
    {"delays add up",
     [] {
       SpeakerOn(880);
       DelayMs(20);
       DelayMs(30);
       SpeakerOff();
     },
     {{880, 50}}},
    {"off at once",
     [] {
       SpeakerOn(880);
       SpeakerOff();
     },
     {{880, 0}}},
    {"same tone again goes on",
     [] {
       SpeakerOn(880);
       DelayMs(10);
       SpeakerOn(880);
       DelayMs(5);
       SpeakerOff();
     },
     {{880, 15}}},
    {"a new frequency is a new tone",
     [] {
       SpeakerOn(440);
       DelayMs(10);
       SpeakerOn(880);
       DelayMs(20);
       SpeakerOff();
     },
     {{440, 10}, {880, 20}}},
    {"silence is not logged",
     [] {
       DelayMs(5);
       SpeakerOff();
       SpeakerOff();
     },
     {}},
    {"frequency 0 is silence",
     [] {
       SpeakerOn(880);
       DelayMs(3);
       SpeakerOn(0);
       DelayMs(3);
       SpeakerOff();
     },
     {{880, 3}}},
    {"a tone left on ends at close",
     [] {
       SpeakerOn(880);
       DelayMs(7);
       CloseSpeaker();
     },
     {{880, 7}}},
};

TEST_F(DisplayTest, SpeakerLogsEachToneWithItsDelay) {
  std::string error;
  ASSERT_EQ(OpenDisplay("none", error), 0);
  for (const ToneCase& c : kToneCases) {
    ClearSpeakerLog();
    c.play();
    const std::vector<ToneRecord>& log = SpeakerLog();
    ASSERT_EQ(log.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].hz, c.expected[i].hz) << c.name;
      EXPECT_EQ(log[i].ms, c.expected[i].ms) << c.name;
    }
  }
}

TEST_F(DisplayTest, SpeakerLogFileGetsOneLinePerTone) {
  std::string path = testing::TempDir() + "speaker_log_" + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  setenv("TORMA_SPEAKER_LOG", path.c_str(), 1);
  SpeakerOn(880);
  DelayMs(300);
  SpeakerOff();
  SpeakerOn(1000);
  SpeakerOff();
  unsetenv("TORMA_SPEAKER_LOG");
  SpeakerOn(440);  // not in the file any more
  SpeakerOff();
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "880 300\n1000 0\n");
  std::remove(path.c_str());
}

// The sound written so far by SDL's disk audio driver: 16-bit mono samples.
std::vector<int16_t> ReadSamples(const std::string& path) {
  std::vector<int16_t> samples;
  std::ifstream file(path, std::ios::binary);
  int16_t sample;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  return samples;
}

// What a stretch of samples sounded like.
struct SoundShape {
  long first = -1, last = -1;  // the first and last sample that wasn't silence
  long rises = 0, first_rise = -1, last_rise = -1;
  long bad_level = -1;  // a sample that was neither silence nor the wave's level
};

SoundShape ShapeOf(const std::vector<int16_t>& samples) {
  SoundShape shape;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (std::abs(samples[i]) != 4000 && shape.bad_level < 0) shape.bad_level = static_cast<long>(i);
    if (shape.first < 0) shape.first = static_cast<long>(i);
    shape.last = static_cast<long>(i);
    if (i > 0 && samples[i] > 0 && samples[i - 1] < 0) {
      if (shape.first_rise < 0) shape.first_rise = static_cast<long>(i);
      shape.last_rise = static_cast<long>(i);
      ++shape.rises;
    }
  }
  return shape;
}

// The tone as sound: SDL's disk audio driver writes the stream to a file,
// 16-bit mono at the rate asked for. The driver writes in step with the wall
// clock, so the test holds the tone until enough of it has been written, and
// then waits for the silence after it, however slowly the audio thread runs.
TEST_F(DisplayTest, SoundIsASquareWaveAtTheTonesFrequency) {
  std::string path = testing::TempDir() + "speaker_audio_" + std::to_string(getpid()) + ".raw";
  std::remove(path.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  std::string error;
  ASSERT_EQ(OpenDisplayBackend(kCountingDisplay, error), 0);  // shown, without a bell
  SpeakerOn(880);
  bool opened = std::ifstream(path).good();
  constexpr long kWantedRises = 100;  // about 0.11 s of the tone
  SoundShape shape;
  for (long long start = NowMs(); opened && NowMs() - start < 60000;) {
    DelayMs(20);
    shape = ShapeOf(ReadSamples(path));
    if (shape.rises >= kWantedRises) break;
  }
  SpeakerOff();
  // 0.1 s of silence after the tone.
  std::vector<int16_t> samples;
  for (long long start = NowMs(); opened && NowMs() - start < 60000;) {
    DelayMs(20);
    samples = ReadSamples(path);
    shape = ShapeOf(samples);
    if (shape.last >= 0 && static_cast<long>(samples.size()) - shape.last > 4800) break;
  }
  CloseDisplay();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  if (!opened) GTEST_SKIP() << "SDL has no disk audio driver here";
  samples = ReadSamples(path);
  std::remove(path.c_str());
  shape = ShapeOf(samples);

  EXPECT_EQ(shape.bad_level, -1) << "a sample of another level";
  ASSERT_GE(shape.rises, kWantedRises) << "of " << samples.size() << " samples";
  constexpr double kRate = 48000;
  double hz = (shape.rises - 1) / ((shape.last_rise - shape.first_rise) / kRate);
  EXPECT_NEAR(hz, 880.0, 4.0);
  // Once the tone is off the speaker falls silent.
  EXPECT_GT(static_cast<long>(samples.size()) - shape.last, 4800);
}

}  // namespace
