// The beep: 880 Hz for n x 100 ms, a 1 ms click for n <= 0.
#include "screen/beep.h"

#include <gtest/gtest.h>

#include "platform/dos/speaker_log.h"

namespace {
TEST(Beep, LengthsAndClick) {
  const struct {
    int16_t n;
    unsigned ms;
  } cases[] = {{1, 100}, {3, 300}, {0, 1}, {-1, 1}, {-32768, 1}};
  for (const auto& c : cases) {
    ClearSpeakerLog();
    Beep(c.n);
    ASSERT_EQ(1u, SpeakerLog().size()) << c.n;
    EXPECT_EQ(880u, SpeakerLog()[0].hz) << c.n;
    EXPECT_EQ(c.ms, SpeakerLog()[0].ms) << c.n;
  }
}
}  // namespace
