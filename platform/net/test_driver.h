// A packet driver for the test suite: scripted results, a log of calls, and
// frames delivered on the caller's thread.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/regs.h"

struct TestDriverCall {
  uint8_t function;  // AH on entry
  Regs in;           // registers on entry
  uint8_t vector;    // the interrupt it came through
};

// Makes the test driver resident at `vector`. `signature` is the 8 bytes put
// three bytes into its handler image (a shorter text is padded with NULs).
// Up to four vectors can hold it at once (all share one script and one log);
// installing at a vector that holds it already only changes the signature.
// The first install after RemoveTestDriver starts from the default script.
void InstallTestDriver(uint8_t vector, const char* signature = "PKT DRVR");
void RemoveTestDriver();  // clears every vector it holds, the script and the log

// Scripts the result of one function (AH value): carry and DH on return, and
// for access_type the AX handed back. The function's output registers are
// filled either way; what it changes (registration, release, receive mode)
// only happens when carry is clear. Functions never scripted succeed, except
// those the driver doesn't know (BAD_COMMAND). access_type hands back 1
// until scripted otherwise.
void SetTestDriverResult(uint8_t function, bool carry, uint8_t dh, uint16_t ax = 0);
void SetTestDriverInfo(uint16_t version, uint8_t klass, uint16_t type, uint8_t number,
                       const char* name, uint8_t functionality);
void SetTestDriverParameters(const uint8_t block[14]);
void SetTestDriverStatistics(const uint32_t counters[7]);
void SetTestDriverAddress(const uint8_t mac[6]);

const std::vector<TestDriverCall>& TestDriverCalls();
void ClearTestDriverCalls();
int TestDriverReceiveMode();

// Hands one frame to the registered receiver, with the two-call convention
// (exactly `length` bytes are copied into the receiver's buffer), whatever the
// receive mode. Returns 1 if the receiver took it, 0 if it refused or none is
// registered.
int TestDriverDeliver(const uint8_t* frame, uint16_t length);
