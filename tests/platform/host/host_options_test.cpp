/*
 * Passes argument lists to ParseHostOptions through one helper and checks the filled HostOptions
 * when it returns 0, or the error text when it returns -1. The table-driven cases parse each row
 * into a fresh HostOptions and error string, so one row's values can't hide another's failure.
 * Between them they pin how the arguments are split into host options, system arguments and filter
 * words, where the ranges of values end, and how a refusal is worded. Two cases depend on the
 * machine they run on, one on its time zone and one on its page size, and work out what to expect
 * at run time.
 */
#include "platform/host/host_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <vector>

namespace {
// Puts a program name in front, since the parser takes an argv whose first entry isn't an option;
// that is why "torma" heads each expected system_args. The list is taken by value so the insert
// leaves the caller's table alone. No null pointer follows the last argument as it would in main's
// argv: the count is the only bound.
int Parse(std::vector<const char*> args, HostOptions& options, std::string& error) {
  args.insert(args.begin(), "torma");
  return ParseHostOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options,
                          error);
}
}  // namespace

TEST(HostOptions, HostOptionsComeOffAndTheRestGoesToTheSystem) {
  HostOptions o;
  std::string error;
  ASSERT_EQ(0, Parse({"/TT", "--keys", "F2 F1 eof", "-r", "x.pcap", "--speed", "lockstep",
                      "--vector", "0x7f", "/dd", "tcp", "--display", "none", "--memory-limit",
                      "64k", "--metrics", "9100", "--capture-buffer", "2M"},
                     o, error))
      << error;
  // -r is kept as a driver string with a "file:" prefix. The file is also what lets the key script
  // end in eof: the same script without one is refused in BadValuesAreUsageErrors.
  EXPECT_EQ("file:x.pcap", o.driver);
  EXPECT_TRUE(o.lockstep);
  EXPECT_EQ(0x7F, o.vector);
  EXPECT_EQ("none", o.display);
  // The k suffix counts in 1024s: 64 x 1024 = 65536. M below is 1024 x 1024, so 2M is 2097152.
  EXPECT_EQ(65536u, o.memory_limit);
  EXPECT_TRUE(o.has_metrics);
  EXPECT_EQ("9100", o.metrics);
  EXPECT_EQ(2097152u, o.capture_buffer);
  // The system's switches keep the case they were typed in and their order, although host options
  // stood between them.
  EXPECT_EQ((std::vector<std::string>{"torma", "/TT", "/dd"}), o.system_args);
  EXPECT_EQ("tcp", o.filter);
}

// The filter expression: -f, --filter, or the words that are neither host
// options nor /tt and /dd, joined in their order; never both ways, and a word
// that looks like an option but is none is an error.
TEST(HostOptions, FilterExpression) {
  struct Case {
    std::vector<const char*> args;
    int result;
    const char* filter;  // or the start of the error
  } cases[] = {
      {{"-i", "eth0", "tcp", "port", "80"}, 0, "tcp port 80"},
      {{"-r", "x.pcap", "vlan and ip"}, 0, "vlan and ip"},
      {{"vlan", "/tt", "--speed", "2", "and", "/DD", "ip"}, 0, "vlan and ip"},
      {{"-f", "udp port 53", "-r", "x.pcap"}, 0, "udp port 53"},
      {{"--filter", "arp", "/tt"}, 0, "arp"},
      {{"--filter", "", "/tt"}, 0, ""},
      {{"-r", "x.pcap"}, 0, ""},
      {{"not", "(", "arp", ")"}, 0, "not ( arp )"},
      {{"-f", "arp", "ip"}, -1, "one filter expression: -f or --filter and words"},
      {{"-f", "arp", "--filter", "ip"}, -1, "one filter expression: -f or --filter given twice"},
      {{"-f"}, -1, "option -f needs a value"},
      {{"tcp", "-z"}, -1, "unknown option -z"},
      {{"-x", "tcp"}, -1, "unknown option -x"},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    // A row has no name, so a failure prints its argument count and the error to tell which it
    // was.
    EXPECT_EQ(Parse(c.args, o, error), c.result) << c.args.size() << " " << error;
    if (c.result == 0) {
      EXPECT_EQ(o.filter, c.filter);
    } else {
      // rfind with position 0 can match only at the start, so this is a prefix test: the table
      // holds just the beginning of each error.
      EXPECT_EQ(error.rfind(c.filter, 0), 0u) << error;
    }
  }
  // A filter word between two system switches goes to the filter alone and leaves no gap in the
  // system's list.
  HostOptions o;
  std::string error;
  ASSERT_EQ(Parse({"/tt", "ip", "/dd"}, o, error), 0);
  EXPECT_EQ((std::vector<std::string>{"torma", "/tt", "/dd"}), o.system_args);
}

// Only the refusal and a non-empty reason are checked here, not the wording. Many rows sit just
// past a limit that ValuesAtTheEdgesAreTaken accepts: 0.0009 against 0.001, 1000001 against 1e6,
// 0x70 and 0x77 against 0x6F and 0x78. 1G would be 1024M, inside the buffer's range, so what is
// refused there is the suffix.
TEST(HostOptions, BadValuesAreUsageErrors) {
  const std::vector<std::vector<const char*>> cases = {
      {"--frobnicate"},
      {"--vector", "0x1f"},
      {"--vector", "0x100"},
      {"--vector", "60"},
      {"--clock", "2026-13-01T00:00:00"},
      {"--clock", "2026-02-30T00:00:00"},
      {"--clock", "2026-01-01 00:00:00"},
      {"--keys", "F9"},
      {"--keys", "wait:x"},
      {"--keys", "'open"},
      {"--speed", "0"},
      {"--speed", "fast"},
      {"--display", "x11"},
      {"--driver", "eth0"},
      {"--memory-limit", "-5"},
      {"--memory-limit", "0"},  // not "no limit", which is the default
      {"--capture-buffer", "0"},
      {"--capture-buffer", "2048M"},  // more than libpcap can be asked for
      {"--capture-buffer", "1G"},
      {"--keys", "F2 F1 eof"},  // only a capture file plays out
      {"--driver", "demo", "--keys", "eof"},
      {"-r"},
      // Fields that aren't plain digits are never normalised into a date.
      {"--clock", "2024-01-01T05:-1:00"},
      {"--clock", "2024-+1-01T00:00:00"},
      {"--clock", "2024-01- 1T00:00:00"},
      {"--clock", "+024-01-01T00:00:00"},
      {"--clock", "2024-01-01T00:00:0x"},
      {"--memory-limit", "99999999999999999999"},
      {"--memory-limit", "18014398509481984k"},  // 2^54 KiB: past 64 bits
      {"--memory-limit", "+5"},
      {"--memory-limit", " 5"},
      {"--memory-limit", "5 "},
      {"--speed", "1e-12"},
      {"--speed", "0.0009"},
      {"--speed", "1000001"},
      {"--speed", "-1"},
      {"--speed", " 2"},
      {"--speed", "nan"},
      {"--speed", "inf"},
      {"--vector", "0x70"},  // the clock's own
      {"--vector", "0x77"},
      {"--vector", "0x+7"},
      {"--vector", "0x 7f"},
      {"--metrics"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    // Some rows are a lone option without its value, so the second argument is printed only if
    // there is one.
    EXPECT_EQ(-1, Parse(c, o, error)) << c[0] << " " << (c.size() > 1 ? c[1] : "");
    EXPECT_FALSE(error.empty()) << c[0];
  }
}

TEST(HostOptions, ValuesAtTheEdgesAreTaken) {
  struct Case {
    std::vector<const char*> args;
    bool (*check)(const HostOptions&);
  };
  // The speeds are compared exactly, which holds as long as the parser rounds a decimal to the
  // same double as the compiler does. The clock row is a leap day: 29 February exists in 2024,
  // while the table above refuses a 30th.
  const Case cases[] = {
      {{"--speed", "0.001"}, [](const HostOptions& o) { return o.speed_factor == 0.001; }},
      {{"--speed", "1e6"}, [](const HostOptions& o) { return o.speed_factor == 1e6; }},
      {{"--vector", "0x6F"}, [](const HostOptions& o) { return o.vector == 0x6F; }},
      {{"--vector", "0x78"}, [](const HostOptions& o) { return o.vector == 0x78; }},
      {{"--memory-limit", "18446744073709551615"},
       [](const HostOptions& o) { return o.memory_limit == UINT64_MAX; }},
      {{"--memory-limit", "16M"}, [](const HostOptions& o) { return o.memory_limit == 16u << 20; }},
      {{"--clock", "2024-02-29T23:59:59"}, [](const HostOptions& o) { return o.has_clock; }},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_EQ(0, Parse(c.args, o, error)) << c.args[0] << " " << c.args[1] << ": " << error;
    EXPECT_TRUE(c.check(o)) << c.args[0] << " " << c.args[1];
  }
}

// A reason is one line of printable text, whatever the argument held.
TEST(HostOptions, ReasonsQuoteControlCharacters) {
  HostOptions o;
  std::string error;
  // The newline and the escape byte come out as a backslash, an x and two hex digits; the "[2J"
  // after them is printable and stays as it is.
  ASSERT_EQ(-1, Parse({"--\n\x1b[2J"}, o, error));
  EXPECT_EQ("unknown option --\\x0A\\x1B[2J", error);
  ASSERT_EQ(-1, Parse({"--keys", "F1 'a\tb"}, o, error));
  EXPECT_EQ(error.find('\t'), std::string::npos) << error;
}

TEST(HostOptions, ClockIsLocalTime) {
  HostOptions o;
  std::string error;
  ASSERT_EQ(0, Parse({"--clock", "2026-12-20T08:15:30"}, o, error)) << error;
  // The epoch value differs from one time zone to another, so it is turned back into local fields
  // and these are compared: the digits typed must return wherever the test runs.
  std::time_t t = static_cast<std::time_t>(o.clock_epoch);
  std::tm tm{};
  localtime_r(&t, &tm);
  EXPECT_EQ(2026, tm.tm_year + 1900);
  EXPECT_EQ(12, tm.tm_mon + 1);
  EXPECT_EQ(20, tm.tm_mday);
  EXPECT_EQ(8, tm.tm_hour);
  EXPECT_EQ(15, tm.tm_min);
  EXPECT_EQ(30, tm.tm_sec);
}

// A live capture's kernel ring smaller than a page can't be set up: such a
// size is refused at start, naming the smallest that can; a page is taken.
TEST(HostOptions, CaptureBufferBelowAPageIsRefusedNamingAPage) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  // Whole KiB are needed for the page to be written exactly with a k suffix: 4096 gives "4k". The
  // sizes refused below are then 1, 3000, 4095 and 3k (3072).
  ASSERT_EQ(page % 1024, 0);
  const std::string smallest = std::to_string(page / 1024) + "k";
  for (const std::string& bytes : {std::string("1"), std::string("3000"), std::to_string(page - 1),
                                   std::to_string(page / 1024 - 1) + "k"}) {
    // On a machine with pages of 3000 bytes or less this size isn't below a page, so it proves
    // nothing there.
    if (bytes == "3000" && page <= 3000) continue;
    SCOPED_TRACE(bytes);
    HostOptions o;
    std::string error;
    EXPECT_EQ(-1, Parse({"--capture-buffer", bytes.c_str()}, o, error));
    EXPECT_EQ(error, "bad --capture-buffer value '" + bytes + "' (bytes, " + smallest +
                         " to 2047M: the kernel's ring is never smaller than a page)");
  }
  for (const std::string& bytes : {std::to_string(page), smallest}) {
    SCOPED_TRACE(bytes);
    HostOptions o;
    std::string error;
    EXPECT_EQ(0, Parse({"--capture-buffer", bytes.c_str()}, o, error)) << error;
    EXPECT_EQ(o.capture_buffer, static_cast<uint64_t>(page));
  }
}
