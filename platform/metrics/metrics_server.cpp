// The endpoint, served by libmicrohttpd from a thread of its own that runs
// the library's event loop.
//
// The socket is bound here rather than by the library, so that a port in use
// or an address that can't be bound is reported with its reason. The library
// bounds what a client can take: a small buffer per connection (a request
// whose head doesn't fit is answered and closed), a few connections from any
// one address, and a timeout that drops a client that stalls. The endpoint
// adds what the library has no option for: a request's whole head must have
// come within a few seconds of the connection (or of the answer before it on
// a connection kept open), so a client that sends a byte now and then can't
// hold its connection for long; and when the connections left run short, the
// one that has waited longest for its head is closed to make room. A client
// that sends its request at once is answered whatever the others do.
//
// An answer reads the meter, which never waits for the foreground nor makes
// it wait, so no client can slow the program's loop or the receiver.
//
// The loop is the endpoint's own rather than the library's internal polling
// thread: stopping that thread while it answers a request the library refuses
// itself (a head too large) makes it read a response it never queued, as the
// library's stop is seen half-way through the answer. Here the loop ends
// first, and only then is the library stopped, with nothing else running in it.
// Every callback of the library runs in that loop, so the table of
// connections is the loop's alone.
#include "platform/metrics/metrics_server.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/metrics/meter.h"
#include "platform/metrics/metrics_text.h"
#include "platform/metrics/web_config.h"

namespace {

constexpr unsigned kConnectionLimit = 256;       // below FD_SETSIZE, with the program's own files
constexpr unsigned kAddressConnectionLimit = 8;  // from any one address
constexpr unsigned kSpareConnections = 16;       // kept free by closing the slowest
constexpr size_t kConnectionMemory = 16 * 1024;  // a request's head must fit
constexpr unsigned kConnectionTimeout = 5;       // seconds a client may stall
constexpr int64_t kHeadDeadlineMs = 3000;        // for a request's whole head
constexpr int kListenBacklog = 128;
constexpr int32_t kLoopWaitMs = 50;  // how long a stop may wait for the loop

// A connection the library holds. `deadline` is when its next request's head
// must have come (0 while a request is being answered); `shut` once the
// endpoint has closed it, until the library notices and lets it go.
struct ClientEntry {
  bool used;
  bool shut;
  MHD_socket fd;
  int64_t deadline;
};

ClientEntry clients[kConnectionLimit];
unsigned client_count = 0;
WebConfig web_config;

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

// The library's messages are kept only while the endpoint starts, for the
// reason of a start that fails (a key that doesn't match its certificate).
bool keep_messages = false;
std::string start_messages;

void KeepMessage(void*, const char* format, va_list arguments) {
  if (!keep_messages || start_messages.size() > 1024) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '.')) --length;
  if (!start_messages.empty()) start_messages += "; ";
  start_messages.append(text, length);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The library notices a shut socket at its next read and closes the
// connection itself; the socket stays the library's until then.
void ShutClient(ClientEntry& entry) {
  shutdown(entry.fd, SHUT_RDWR);
  entry.shut = true;
}

void NoteConnection(void*, MHD_Connection* connection, void** context,
                    MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    auto* entry = static_cast<ClientEntry*>(*context);
    if (entry != nullptr) {
      entry->used = false;
      --client_count;
    }
    return;
  }
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  ClientEntry* entry = nullptr;
  for (ClientEntry& e : clients) {
    if (!e.used) {
      entry = &e;
      break;
    }
  }
  if (info == nullptr || entry == nullptr) return;  // the library's limit is the table's size
  int64_t now = NowMs();
  *entry = ClientEntry{true, false, info->connect_fd, now + kHeadDeadlineMs};
  *context = entry;
  ++client_count;
  if (client_count + kSpareConnections <= kConnectionLimit) return;
  ClientEntry* oldest = nullptr;
  for (ClientEntry& e : clients) {
    if (e.used && !e.shut && e.deadline != 0 && &e != entry &&
        (oldest == nullptr || e.deadline < oldest->deadline))
      oldest = &e;
  }
  if (oldest != nullptr) ShutClient(*oldest);
}

ClientEntry* EntryOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info == nullptr ? nullptr : static_cast<ClientEntry*>(info->socket_context);
}

void NoteAnswered(void*, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
  ClientEntry* entry = EntryOf(connection);
  if (entry != nullptr) entry->deadline = NowMs() + kHeadDeadlineMs;
}

void ShutLateClients() {
  int64_t now = NowMs();
  for (ClientEntry& e : clients) {
    if (e.used && !e.shut && e.deadline != 0 && now >= e.deadline) ShutClient(e);
  }
}

void RunLoop(MHD_Daemon* daemon) {
  while (!loop_stop.load(std::memory_order_acquire)) {
    MHD_run_wait(daemon, kLoopWaitMs);
    ShutLateClients();
  }
}

// Whether the client's certificate is what the configuration asks for.
bool ClientCertificateAllowed(MHD_Connection* connection) {
  if (!web_config.tls || web_config.client_auth == ClientAuth::kNone ||
      web_config.client_auth == ClientAuth::kRequest)
    return true;
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
  if (info == nullptr) return false;
  auto session = static_cast<gnutls_session_t>(info->tls_session);
  unsigned count = 0;
  bool given = gnutls_certificate_get_peers(session, &count) != nullptr && count > 0;
  if (!given) return web_config.client_auth == ClientAuth::kVerifyIfGiven;
  if (web_config.client_auth == ClientAuth::kRequireAny) return true;
  unsigned status = 0;
  return gnutls_certificate_verify_peers2(session, &status) == GNUTLS_E_SUCCESS && status == 0;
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

MHD_Result ReplyUnauthorised(MHD_Connection* connection) {
  static const char kText[] = "unauthorized\n";
  MHD_Response* response = MHD_create_response_from_buffer(
      sizeof kText - 1, const_cast<char*>(kText), MHD_RESPMEM_PERSISTENT);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Basic");
  MHD_Result result = MHD_queue_response(connection, MHD_HTTP_UNAUTHORIZED, response);
  MHD_destroy_response(response);
  return result;
}

// Every request is answered at its first call, before any body is read: a
// body is never wanted, and the library closes a connection whose body was
// not taken.
MHD_Result Answer(void*, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void**) {
  if (ClientEntry* entry = EntryOf(connection)) entry->deadline = 0;
  // A certificate refused closes the connection, as a failed handshake would.
  if (!ClientCertificateAllowed(connection)) return MHD_NO;
  if (web_config.user_count > 0 &&
      CheckBasicAuth(web_config, MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_AUTHORIZATION)) != 1) {
    return ReplyUnauthorised(connection);
  }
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

}  // namespace

int CheckMetricsAddress(const std::string& value, std::string& error) {
  Address address;
  return ParseAddress(value, address, error);
}

int StartMetricsEndpoint(const std::string& value, const std::string& web_config_path,
                         std::string& error) {
  StopMetricsEndpoint();
  Address address;
  if (ParseAddress(value, address, error) != 0) return -1;
  web_config = WebConfig{};
  if (!web_config_path.empty()) {
    if (ReadWebConfig(web_config_path, web_config, error) != 0) {
      error = "--metrics-web-config " + error;
      return -1;
    }
    if (web_config.tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
      error = "--metrics-web-config " + web_config_path + ": this HTTP server has no TLS";
      return -1;
    }
  }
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
  // The library's select loop rather than its epoll one: it sees a client
  // that ends its half of the connection in the middle of a head at once,
  // where the edge-triggered epoll loop waits for the head's deadline. The
  // connection limit keeps every socket below select's FD_SETSIZE.
  unsigned flags = 0;
  if (address.storage.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  if (web_config.tls) flags |= MHD_USE_TLS;
  const intptr_t no_value = 0;
  MHD_OptionItem tls_options[] = {
      {MHD_OPTION_HTTPS_MEM_CERT, no_value, const_cast<char*>(web_config.cert_pem.c_str())},
      {MHD_OPTION_HTTPS_MEM_KEY, no_value, const_cast<char*>(web_config.key_pem.c_str())},
      {MHD_OPTION_HTTPS_PRIORITIES, no_value, const_cast<char*>(web_config.priorities.c_str())},
      {web_config.client_ca_pem.empty() ? MHD_OPTION_END : MHD_OPTION_HTTPS_MEM_TRUST, no_value,
       const_cast<char*>(web_config.client_ca_pem.c_str())},
      {MHD_OPTION_END, 0, nullptr},
  };
  MHD_OptionItem no_tls[] = {{MHD_OPTION_END, 0, nullptr}};
  for (ClientEntry& e : clients) e = ClientEntry{};
  client_count = 0;
  start_messages.clear();
  keep_messages = true;
  daemon_handle = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Answer, nullptr, MHD_OPTION_LISTEN_SOCKET, fd,
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      kAddressConnectionLimit, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeout, MHD_OPTION_NOTIFY_CONNECTION,
      &NoteConnection, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &NoteAnswered, nullptr,
      MHD_OPTION_EXTERNAL_LOGGER, &KeepMessage, nullptr, MHD_OPTION_ARRAY,
      web_config.tls ? tls_options : no_tls, MHD_OPTION_END);
  keep_messages = false;
  if (daemon_handle == nullptr) {
    error = "--metrics " + value + ": the HTTP server did not start";
    if (!start_messages.empty()) error += " (" + start_messages + ")";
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
