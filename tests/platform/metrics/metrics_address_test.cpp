// The --metrics values that are taken and those that are not.
#include <gtest/gtest.h>

#include "platform/metrics/metrics_server.h"

TEST(MetricsAddress, ValuesTakenAndRefused) {
  struct Case {
    const char* value;
    bool taken;
  } cases[] = {
      {"9100", true},
      {"1", true},
      {"65535", true},
      {"127.0.0.1:9100", true},
      {"0.0.0.0:9100", true},
      {"[::1]:9100", true},
      {"[::]:9100", true},
      {"localhost:9100", true},
      {"localhost", false},
      {"Localhost:9100", false},
      {"localhost.:9100", false},
      {"0", false},
      {"65536", false},
      {"", false},
      {"+80", false},
      {" 80", false},
      {"80 ", false},
      {"0x50", false},
      {"127.0.0.1", false},
      {"127.0.0.1:", false},
      {":80", false},
      {"::1:80", false},
      {"[::1]", false},
      {"[::1]:", false},
      {"[127.0.0.1]:80", false},
      {"host.example:80", false},
      {"1.2.3.4.5:80", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(c.taken ? 0 : -1, CheckMetricsAddress(c.value, error)) << c.value;
    EXPECT_EQ(c.taken, error.empty()) << c.value << ": " << error;
  }
}
