// The receive offloads, asked of the kernel with the ethtool requests.
#include "platform/net/receive_offloads.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
// One ethtool request that reads a value; -1 when the kernel refuses it.
int AskValue(int fd, const std::string& interface, uint32_t command, uint32_t& data) {
  ifreq request{};
  // The zeroed request and the limit of IFNAMSIZ - 1 keep the name terminated.
  std::strncpy(request.ifr_name, interface.c_str(), IFNAMSIZ - 1);
  ethtool_value value{};
  value.cmd = command;
  // The kernel reads the command from this structure and writes its answer into the same one.
  request.ifr_data = reinterpret_cast<char*>(&value);
  if (ioctl(fd, SIOCETHTOOL, &request) != 0) return -1;
  data = value.data;
  return 0;
}
}  // namespace

int ReadReceiveOffloads(const std::string& interface, ReceiveOffloads& offloads) {
  // Cleared first, so every failure below leaves both offloads off.
  offloads = ReceiveOffloads{};
  // AskValue would cut a longer name short, and the cut name could match another interface.
  if (interface.empty() || interface.size() >= IFNAMSIZ) return -1;
  // The socket is only a handle for the ioctl; nothing is sent on it.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  uint32_t gro = 0;
  uint32_t flags = 0;
  const bool gro_read = AskValue(fd, interface, ETHTOOL_GGRO, gro) == 0;
  const bool flags_read = AskValue(fd, interface, ETHTOOL_GFLAGS, flags) == 0;
  close(fd);
  offloads.gro = gro_read && gro != 0;
  offloads.lro = flags_read && (flags & ETH_FLAG_LRO) != 0;
  return gro_read || flags_read ? 0 : -1;
}
