// The metrics endpoint's handling of a request: the input's bytes are sent
// on a connection of their own to the endpoint, running as the program runs
// it with a web configuration of one basic-auth user, and the answer is read
// until the endpoint closes. Whatever comes, an answer is HTTP and a scrape
// is answered only to the user's credentials.
#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/metrics/metrics_server.h"

namespace {

uint16_t port = 0;
// "prom:scrape" in base64 begins so: no 200 can be had without it.
constexpr char kCredentials[] = "cHJvbTpzY3Jh";

uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    std::abort();
  close(fd);
  return ntohs(a.sin_port);
}

// Each connection comes from the next of 1024 loopback addresses: the
// connections closed a moment ago wait out TIME_WAIT, and one address alone
// would run out of ports to another in a few seconds.
int Connect() {
  static unsigned next = 0;
  for (int tries = 0; tries < 16; ++tries) {
    unsigned n = next++ % 1024;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u | ((16 + n / 254) << 8) | (1 + n % 254));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
      return fd;
    close(fd);
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzScratch();
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  crypt_data data{};
  const char* hash = crypt_gensalt_rn("$2y$", 4, nullptr, 0, setting, sizeof setting) != nullptr
                         ? crypt_rn("scrape", setting, &data, sizeof data)
                         : nullptr;
  if (hash == nullptr) std::abort();
  std::string config = std::string("basic_auth_users:\n  prom: ") + hash + "\n";
  WriteFuzzFile("web.yml", reinterpret_cast<const uint8_t*>(config.data()), config.size());
  std::string error;
  for (int tries = 0; tries < 20; ++tries) {
    port = FreePort();
    if (StartMetricsEndpoint("127.0.0.1:" + std::to_string(port), "web.yml", error) == 0) {
      SetMetricsSource("fuzz");
      std::atexit(StopMetricsEndpoint);  // ends its thread before the exit tears it down
      return 0;
    }
  }
  std::fprintf(stderr, "%s\n", error.c_str());
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = Connect();
  for (size_t sent = 0; sent < size;) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the endpoint closed the connection: the rest isn't read
    sent += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  std::string answer;
  char block[16384];
  ssize_t got;
  while ((got = recv(fd, block, sizeof block, 0)) > 0) answer.append(block, got);
  close(fd);
  if (!answer.empty() && answer.compare(0, 7, "HTTP/1.") != 0) std::abort();
  std::string input(reinterpret_cast<const char*>(data), size);
  if (answer.find(" 200 OK\r\n") != std::string::npos &&
      input.find(kCredentials) == std::string::npos)
    std::abort();
  return 0;
}
