// The link's speed: a setting of the host, or the interface's own.
#include "platform/net/link_speed.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {
std::atomic<uint64_t> link_bits{kDefaultLinkBits};
std::string link_interface;
}  // namespace

void NoteLinkInterface(const std::string& interface) { link_interface = interface; }
const std::string& LinkInterface() { return link_interface; }

uint64_t LinkBitsPerSecond() { return link_bits.load(std::memory_order_relaxed); }
void SetLinkBitsPerSecond(uint64_t bits) { link_bits.store(bits, std::memory_order_relaxed); }

int ParseLinkSpeed(const std::string& text, uint64_t& bits) {
  // strtod on its own would also take leading blanks, a sign, "inf" or "nan", so the text has to
  // start with a digit.
  if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return -1;
  size_t digits = 0;
  while (digits < text.size() &&
         ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.'))
    ++digits;
  // At most one character may follow the digits and dots, which turns away "0x10" and "1e9" before
  // strtod could read them as hex or an exponent.
  if (text.size() - digits > 1) return -1;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  double scale = 1.0;
  switch (*end) {
    case 'k':
    case 'K':
      scale = 1e3, ++end;
      break;
    case 'm':
    case 'M':
      scale = 1e6, ++end;
      break;
    case 'g':
    case 'G':
      scale = 1e9, ++end;
      break;
    default:
      break;
  }
  // strtod stops at a second dot, so "1.2.3" leaves text over and fails here, as does an unknown
  // suffix.
  if (*end != '\0' || !std::isfinite(value)) return -1;
  const double total = std::round(value * scale);
  // Checked after rounding: "2.5G" gives 2500000000, while "0.4" rounds to 0 and is refused.
  if (!(total >= 1.0) || total > double(kMaxLinkBits)) return -1;
  bits = static_cast<uint64_t>(total);
  return 0;
}

int ReadInterfaceLinkSpeed(const std::string& interface, uint64_t& bits) {
  if (interface.empty() || interface.find('/') != std::string::npos) return -1;
  std::ifstream in("/sys/class/net/" + interface + "/speed");
  long long megabits = 0;
  // Read as signed, so that a speed of -1 is caught before the cast to unsigned.
  if (!(in >> megabits) || megabits <= 0) return -1;
  bits = static_cast<uint64_t>(megabits) * 1'000'000;
  if (bits > kMaxLinkBits) return -1;
  return 0;
}
