// The host packet driver's functions: registers, carry and error codes.
#include "platform/net/host_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc/interrupts.h"
#include "platform/pc/regs.h"

namespace {

// Both receivers answer with a null ES:DI, so neither offers a buffer for a frame. The tests below
// need them only as routines to register.
void RefuseAll(Regs& regs) { regs.es_di = nullptr; }
void RefuseOther(Regs& regs) { regs.es_di = nullptr; }

// The registers come in by value, so a caller's own copy stays as it was unless it assigns the
// result. AH is overwritten with the function number whatever it held.
Regs Call(uint8_t vector, uint8_t function, Regs regs = ZeroRegs()) {
  regs.ah = function;
  CallInterrupt(vector, regs);
  return regs;
}

// Registers a receiver through function 2. With the default length 0 and null type it asks for
// every type; otherwise the first typelen bytes of type are the template. On success the new
// handle comes back in AX, on refusal carry is set and DH holds the error.
Regs Access(uint8_t vector, FarRoutine receiver, uint16_t typelen = 0,
            const uint8_t* type = nullptr) {
  Regs r = ZeroRegs();
  r.al = 1;
  r.bx = 0xFFFF;
  r.dl = 0;
  r.cx = typelen;
  r.ds_si = const_cast<uint8_t*>(type);
  r.far_code = receiver;
  return Call(vector, 2, r);
}

class HostDriver : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can call vector 0x60
  // without checking that it is filled.
  void SetUp() override {
    std::string error;
    ASSERT_EQ(kDriverResident, InstallHostDriver("demo", 0x60, error)) << error;
  }
  // Runs after a failed test too, so the next one starts with no driver and no handles left over.
  void TearDown() override { RemoveHostDriver(); }
};

TEST(HostDriverInstall, NoneLeavesTheVectorEmpty) {
  std::string error;
  EXPECT_EQ(kNothingResident, InstallHostDriver("none", 0x60, error));
  EXPECT_FALSE(HostDriverResident());
  EXPECT_EQ(nullptr, GetVector(0x60));
  // Having no source must not look like a source that has finished.
  EXPECT_FALSE(SourcePlayedOut());
}

TEST(HostDriverInstall, VectorRangeAndUnknownSources) {
  struct Case {
    const char* spec;
    // An int, because 0x100 has to reach the installer as it is; in a uint8_t it would become 0.
    int vector;
    InstallOutcome result;
  };
  // Both ends of the range 0x20 to 0xFF are taken and their outside neighbours 0x1F and 0x100
  // refused. A suffix after "demo:" must be a number.
  const Case cases[] = {
      {"demo", 0x20, kDriverResident},  {"demo", 0xFF, kDriverResident},
      {"demo", 0x1F, kInstallFailed},   {"demo", 0x100, kInstallFailed},
      {"bogus", 0x60, kInstallFailed},  {"demo:12", 0x61, kDriverResident},
      {"demo:x", 0x60, kInstallFailed},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(c.result, InstallHostDriver(c.spec, c.vector, error)) << c.spec << " " << c.vector;
    if (c.result == kDriverResident) {
      VectorAddress image = GetVector(static_cast<uint8_t>(c.vector));
      ASSERT_NE(nullptr, image);
      EXPECT_TRUE(HostDriverResident());
      // Removed inside the loop so that each case installs into an empty vector.
      RemoveHostDriver();
      EXPECT_EQ(nullptr, GetVector(static_cast<uint8_t>(c.vector)));
      EXPECT_FALSE(HostDriverResident());
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(std::string::npos, error.find('\n'));
      EXPECT_FALSE(HostDriverResident());
    }
  }
}

TEST_F(HostDriver, ImageHoldsJumpSignatureAndNul) {
  VectorAddress image = GetVector(0x60);
  ASSERT_NE(nullptr, image);
  // Three bytes before the signature, eight characters and the NUL make 12, so the comparison
  // below stays inside the image.
  ASSERT_GE(image->size, 12u);
  EXPECT_EQ(0, std::memcmp(image->bytes + 3, "PKT DRVR", 9));  // with its NUL
}

TEST_F(HostDriver, DriverInfoDescribesTheDemo) {
  Regs in = ZeroRegs();
  in.al = 0xFF;
  Regs r = Call(0x60, 1, in);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(11, r.bx);
  EXPECT_EQ(1, r.ch);
  EXPECT_EQ(0, r.cl);
  EXPECT_EQ(6, r.al);
  ASSERT_NE(nullptr, r.ds_si);
  EXPECT_STREQ("DEMO packet driver", static_cast<const char*>(r.ds_si));
}

TEST_F(HostDriver, ParametersAndAddress) {
  Regs p = Call(0x60, 10);
  EXPECT_FALSE(p.carry);
  ASSERT_NE(nullptr, p.es_di);
  const auto* block = static_cast<const uint8_t*>(p.es_di);
  EXPECT_EQ(1, block[0]);
  EXPECT_EQ(11, block[1]);
  EXPECT_EQ(14, block[2]);
  EXPECT_EQ(6, block[3]);
  // Low byte first: 1514 is 0x05EA, so block[4] is 0xEA and block[5] is 0x05.
  EXPECT_EQ(1514, block[4] | block[5] << 8);

  Regs a = Access(0x60, RefuseAll);
  ASSERT_FALSE(a.carry);
  // The filler shows how far the driver writes: eight bytes are offered, six are used, and CX
  // comes back as the length written.
  uint8_t mac[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  Regs g = ZeroRegs();
  g.bx = a.ax;
  g.cx = 8;
  g.es_di = mac;
  g = Call(0x60, 6, g);
  EXPECT_FALSE(g.carry);
  EXPECT_EQ(6, g.cx);
  const uint8_t expected[6] = {0x02, 0x60, 0x8C, 0x0D, 0xE3, 0x01};
  EXPECT_EQ(0, std::memcmp(mac, expected, 6));
  EXPECT_EQ(0xAA, mac[6]);  // nothing past the address

  // One byte less than the address needs. The handle and buffer are still in the registers from
  // the last answer.
  g.cx = 5;
  g = Call(0x60, 6, g);
  EXPECT_TRUE(g.carry);
  EXPECT_EQ(kNoSpace, g.dh);
}

TEST_F(HostDriver, HandlesAndTheirErrors) {
  Regs a = Access(0x60, RefuseAll);
  ASSERT_FALSE(a.carry);
  uint16_t handle = a.ax;

  // A second registration for every type is taken; one for a type template isn't.
  Regs again = Access(0x60, RefuseOther);
  EXPECT_TRUE(again.carry);
  EXPECT_EQ(kTypeInUse, again.dh);
  const uint8_t ip[2] = {0x08, 0x00};
  Regs typed = Access(0x60, RefuseOther, 2, ip);
  EXPECT_FALSE(typed.carry);
  EXPECT_NE(handle, typed.ax);

  // The every-type registration is still held, yet the expected answer is kNoClass and not
  // kTypeInUse.
  Regs klass = Access(0x60, RefuseAll);
  klass.al = 3;
  klass = Call(0x60, 2, klass);
  EXPECT_TRUE(klass.carry);
  EXPECT_EQ(kNoClass, klass.dh);

  Regs mode = ZeroRegs();
  mode.bx = handle;
  mode.cx = 7;
  mode = Call(0x60, 20, mode);
  EXPECT_TRUE(mode.carry);
  EXPECT_EQ(kBadMode, mode.dh);
  mode.cx = 0;  // off: outside the standard's range, taken all the same
  mode = Call(0x60, 20, mode);
  EXPECT_FALSE(mode.carry);
  // 6 differs from both the refused 7 and the 0 before it, so reading it back shows that the last
  // accepted mode was kept.
  mode.cx = 6;
  mode = Call(0x60, 20, mode);
  EXPECT_FALSE(mode.carry);
  Regs get = ZeroRegs();
  get.bx = handle;
  get = Call(0x60, 21, get);
  EXPECT_EQ(6, get.ax);

  Regs stats = ZeroRegs();
  stats.bx = handle;
  stats = Call(0x60, 24, stats);
  EXPECT_FALSE(stats.carry);
  EXPECT_NE(nullptr, stats.ds_si);

  Regs release = ZeroRegs();
  release.bx = handle;
  EXPECT_FALSE(Call(0x60, 3, release).carry);
  for (uint8_t function : {3, 6, 20, 21, 24}) {
    Regs r = ZeroRegs();
    r.bx = handle;  // released now
    // A valid mode for function 20 and enough room for function 6, which leaves the released
    // handle as the only thing wrong.
    r.cx = 6;
    uint8_t room[6];
    r.es_di = room;
    r = Call(0x60, function, r);
    EXPECT_TRUE(r.carry) << int(function);
    EXPECT_EQ(kBadHandle, r.dh) << int(function);
  }
  for (uint8_t function : {0, 7, 99}) {
    Regs r = Call(0x60, function);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(kBadCommand, r.dh);
  }
  // Function 4 has an error of its own, unlike the unknown numbers above.
  EXPECT_EQ(kCantSend, Call(0x60, 4).dh);
}

TEST_F(HostDriver, HandleTableFills) {
  uint8_t types[9][2];
  int taken = 0;
  for (int i = 0; i < 9; ++i) {
    types[i][0] = 0x90;
    types[i][1] = static_cast<uint8_t>(i);
    // Each type differs in its second byte, since a repeated one could be refused as in use before
    // the table is full. Handles 0 to 7 are granted and the ninth request ends the loop with
    // kNoSpace.
    Regs r = Access(0x60, RefuseAll, 2, types[i]);
    if (r.carry) {
      EXPECT_EQ(kNoSpace, r.dh);
      break;
    }
    ++taken;
  }
  EXPECT_EQ(8, taken);
}

}  // namespace

// The names the command line may give: each listed source, a path or an
// interface after "file:" and "live:", and the unlisted test driver. A seed
// after "demo" is the driver's own and not the command line's.
TEST(HostDriverInstall, SourceNamesComeFromOneList) {
  EXPECT_EQ(ListedSourceNames(), "none, demo, file:PATH or live:IF");
  // Names match whole and by case, so "nonex", "tests" and "Demo" fail, and a prefix needs both
  // its colon and something after it.
  const struct {
    const char* spec;
    bool named;
  } cases[] = {
      {"none", true},      {"demo", true},  {"test", true},    {"file:x.pcap", true},
      {"live:eth0", true}, {"", false},     {"demo:5", false}, {"file:", false},
      {"live:", false},    {"Demo", false}, {"nonex", false},  {"file", false},
      {"tests", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSourceName(c.spec), c.named) << "'" << c.spec << "'";

  std::string error;
  EXPECT_EQ(kInstallFailed, InstallHostDriver("bogus", 0x60, error));
  // The message repeats the text of ListedSourceNames, so a new listed source changes both
  // expected strings.
  EXPECT_EQ(error, "unknown packet source 'bogus' (none, demo, file:PATH or live:IF)");
}
