// The system's command line: "/tt" and "/dd", whole, any ASCII case.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Case {
  std::vector<const char*> args;
  bool frame_dump;
  bool debug;
};

TEST(Options, WholeArgumentsInAnyCase) {
  const Case cases[] = {
      {{}, false, false},
      {{"/tt"}, true, false},
      {{"/dd"}, false, true},
      {{"/TT", "/Dd"}, true, true},
      {{"/dD", "/tT", "/dd"}, true, true},
      {{"-tt", "-dd"}, false, false},
      {{"/t", "/d", "tt", "dd"}, false, false},
      {{"/ttx", "/dd ", " /dd", "//dd"}, false, false},
      {{"other", "/DD", "more"}, false, true},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("torma")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    ReadOptions(int(argv.size()), argv.data());
    EXPECT_EQ(c.frame_dump, FrameDumpOption()) << testing::PrintToString(c.args);
    EXPECT_EQ(c.debug, DebugOption()) << testing::PrintToString(c.args);
  }
  // The program name is not an option.
  char name[] = "/dd";
  char* only_name[] = {name};
  ReadOptions(1, only_name);
  EXPECT_FALSE(DebugOption());
}
}  // namespace
