// The endpoint, served by libmicrohttpd from a thread of its own that runs
// the library's event loop.
//
// The socket is bound here rather than by the library, so that a port in use
// or an address that can't be bound is reported with its reason. The library
// bounds what a client can take: a few connections at a time, a small buffer
// per connection (a request whose head doesn't fit is answered and closed),
// and a timeout that drops a client that stalls. An answer reads the meter,
// which never waits for the foreground nor makes it wait, so no client can
// slow the program's loop or the receiver.
//
// The loop is the endpoint's own rather than the library's internal polling
// thread: stopping that thread while it answers a request the library refuses
// itself (a head too large) makes it read a response it never queued, as the
// library's stop is seen half-way through the answer. Here the loop ends
// first, and only then is the library stopped, with nothing else running in it.
#include "platform/metrics/metrics_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/metrics/meter.h"
#include "platform/metrics/metrics_text.h"

namespace {

constexpr unsigned kConnectionLimit = 16;
constexpr size_t kConnectionMemory = 16 * 1024;  // a request's head must fit
constexpr unsigned kConnectionTimeout = 5;       // seconds a client may stall
constexpr int kListenBacklog = 16;
constexpr int32_t kLoopWaitMs = 50;  // how long a stop may wait for the loop

MHD_Daemon* daemon_handle = nullptr;
std::thread loop_thread;
std::atomic<bool> loop_stop{false};
std::string source_label;
std::atomic<bool> source_named{false};
std::string listening;

const char kIndexPage[] =
    "<!DOCTYPE html>\n<html><head><title>TORMA metrics</title></head>\n"
    "<body><h1>TORMA</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";

struct Address {
  sockaddr_storage storage;
  socklen_t length;
};

int ParseAddress(const std::string& value, Address& out, std::string& error) {
  std::string host = "127.0.0.1";
  std::string port = value;
  bool six = false;
  if (!value.empty() && value[0] == '[') {
    size_t close = value.find(']');
    if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != ':') {
      error = "bad --metrics value '" + value + "' ([ADDR:]PORT, an IPv6 ADDR in brackets)";
      return -1;
    }
    host = value.substr(1, close - 1);
    port = value.substr(close + 2);
    six = true;
  } else if (size_t colon = value.rfind(':'); colon != std::string::npos) {
    if (value.find(':') != colon) {
      error = "bad --metrics value '" + value + "' ([ADDR:]PORT, an IPv6 ADDR in brackets)";
      return -1;
    }
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    // The one name taken: the loopback address it stands for everywhere.
    if (host == "localhost") host = "127.0.0.1";
  }
  char* end = nullptr;
  long number = port.empty() || port.size() > 5 || port[0] < '0' || port[0] > '9'
                    ? -1
                    : std::strtol(port.c_str(), &end, 10);
  if (number < 1 || number > 65535 || *end != '\0') {
    error = "bad --metrics value '" + value + "' (PORT from 1 to 65535)";
    return -1;
  }
  std::memset(&out.storage, 0, sizeof out.storage);
  if (six) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out.storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(number));
    if (inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) != 1) {
      error = "bad --metrics value '" + value + "' (not an IPv6 address: '" + host + "')";
      return -1;
    }
    out.length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&out.storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(number));
    if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) {
      error = "bad --metrics value '" + value + "' (not a numeric IPv4 address: '" + host + "')";
      return -1;
    }
    out.length = sizeof *a;
  }
  return 0;
}

MHD_Result Reply(MHD_Connection* connection, unsigned status, const char* type, const char* body,
                 size_t length, bool allow) {
  MHD_Response* response =
      MHD_create_response_from_buffer(length, const_cast<char*>(body), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  if (allow) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  MHD_Result result = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return result;
}

MHD_Result ReplyText(MHD_Connection* connection, unsigned status, const char* text,
                     bool allow = false) {
  return Reply(connection, status, "text/plain; charset=utf-8", text, std::strlen(text), allow);
}

// Every request is answered at its first call, before any body is read: a
// body is never wanted, and the library closes a connection whose body was
// not taken.
MHD_Result Answer(void*, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void**) {
  bool metrics = std::strcmp(url, "/metrics") == 0;
  bool index = std::strcmp(url, "/") == 0;
  if (!metrics && !index) return ReplyText(connection, MHD_HTTP_NOT_FOUND, "not found\n");
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 &&
      std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
    return ReplyText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed\n", true);
  }
  if (index) {
    return Reply(connection, MHD_HTTP_OK, "text/html; charset=utf-8", kIndexPage,
                 sizeof kIndexPage - 1, false);
  }
  if (!source_named.load(std::memory_order_acquire)) {
    return ReplyText(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "starting\n");
  }
  MeterReading reading;
  ReadMeter(reading);
  std::string text = FormatMetrics(reading, source_label);
  return Reply(connection, MHD_HTTP_OK, kMetricsContentType, text.data(), text.size(), false);
}

void Quiet(void*, const char*, va_list) {}

void RunLoop(MHD_Daemon* daemon) {
  while (!loop_stop.load(std::memory_order_acquire)) MHD_run_wait(daemon, kLoopWaitMs);
}

}  // namespace

int CheckMetricsAddress(const std::string& value, std::string& error) {
  Address address;
  return ParseAddress(value, address, error);
}

int StartMetricsEndpoint(const std::string& value, std::string& error) {
  StopMetricsEndpoint();
  Address address;
  if (ParseAddress(value, address, error) != 0) return -1;
  int fd = socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "--metrics " + value + ": " + std::strerror(errno);
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.storage.ss_family == AF_INET6)
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address.storage), address.length) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    error = "--metrics " + value + ": can't listen there: " + std::strerror(errno);
    close(fd);
    return -1;
  }
  unsigned flags = MHD_USE_EPOLL;
  if (address.storage.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_handle = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Answer, nullptr, MHD_OPTION_LISTEN_SOCKET, fd,
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeout,
      MHD_OPTION_EXTERNAL_LOGGER, &Quiet, nullptr, MHD_OPTION_END);
  if (daemon_handle == nullptr) {
    error = "--metrics " + value + ": the HTTP server did not start";
    close(fd);
    return -1;
  }
  loop_stop.store(false, std::memory_order_release);
  loop_thread = std::thread(RunLoop, daemon_handle);
  char text[INET6_ADDRSTRLEN] = "";
  if (address.storage.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address.storage);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    listening = "[" + std::string(text) + "]:" + std::to_string(ntohs(a->sin6_port));
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address.storage);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    listening = std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
  }
  return 0;
}

void SetMetricsSource(const std::string& label) {
  if (source_named.load(std::memory_order_acquire)) return;
  source_label = label;
  source_named.store(true, std::memory_order_release);
}

void StopMetricsEndpoint() {
  if (daemon_handle == nullptr) return;
  loop_stop.store(true, std::memory_order_release);
  if (loop_thread.joinable()) loop_thread.join();
  // The library closes the listening socket it was given.
  MHD_stop_daemon(daemon_handle);
  daemon_handle = nullptr;
  listening.clear();
}

std::string MetricsEndpointAddress() { return listening; }
