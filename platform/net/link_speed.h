// The speed of the link the driver is on, in bits per second: what the
// utilisation figure and the frames scale are taken against. 10 Mbit/s
// unless the host was told otherwise.
#pragma once
#include <cstdint>
#include <string>

#include "platform/services/host_services.h"  // kDefaultLinkBits

constexpr uint64_t kMaxLinkBits = 400'000'000'000;

uint64_t LinkBitsPerSecond();
void SetLinkBitsPerSecond(uint64_t bits);

// Parses "10M", "100M", "1G", "2.5G", "10G", "800k" or a plain number of bits
// (decimal multiples). Returns 0, or -1 for anything else, 0 bit/s or more
// than 400G.
int ParseLinkSpeed(const std::string& text, uint64_t& bits);

// The live interface the driver captures on ("" for other sources), noted by
// the live source when it opens.
void NoteLinkInterface(const std::string& interface);
const std::string& LinkInterface();

// The speed the kernel reports for a network interface. Returns 0, or -1
// when it reports none (a veth pair, loopback, a link that is down).
int ReadInterfaceLinkSpeed(const std::string& interface, uint64_t& bits);
