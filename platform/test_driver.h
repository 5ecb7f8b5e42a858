// A packet driver for the test suite: scripted results, a log of calls, and
// frames delivered on the caller's thread.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/regs.h"

struct TestDriverCall {
  uint8_t function;  // AH on entry
  Regs in;           // registers on entry
};

// Makes the test driver resident at `vector`. `signature` is the 8 bytes put
// three bytes into its handler image.
void InstallTestDriver(uint8_t vector, const char* signature = "PKT DRVR");
void RemoveTestDriver();

// Scripts the result of one function (AH value): carry and DH on return, and
// for access_type the AX handed back.
void SetTestDriverResult(uint8_t function, bool carry, uint8_t dh, uint16_t ax = 0);
void SetTestDriverInfo(uint16_t version, uint8_t klass, uint16_t type, uint8_t number,
                       const char* name, uint8_t functionality);
void SetTestDriverParameters(const uint8_t block[14]);
void SetTestDriverStatistics(const uint32_t counters[7]);
void SetTestDriverAddress(const uint8_t mac[6]);

const std::vector<TestDriverCall>& TestDriverCalls();
void ClearTestDriverCalls();
int TestDriverReceiveMode();

// Hands one frame to the registered receiver, with the two-call convention.
// Returns 1 if the receiver took it, 0 if it refused.
int TestDriverDeliver(const uint8_t* frame, uint16_t length);
