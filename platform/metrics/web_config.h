// The metrics endpoint's web configuration (--metrics-web-config FILE), in
// the format the Prometheus exporters take: TLS with the server's certificate
// and key and optionally client certificates checked against CAs, and HTTP
// basic authentication of users whose passwords are held as bcrypt hashes.
//
//   tls_server_config:
//     cert_file: server.crt       # read relative to the file's folder
//     key_file: server.key
//     client_ca_file: ca.crt      # optional, with client_auth_type
//     client_auth_type: RequireAndVerifyClientCert
//     min_version: TLS12          # TLS10 to TLS13; TLS12 when left out
//     max_version: TLS13
//   basic_auth_users:
//     alice: $2y$10$...           # bcrypt
#pragma once
#include <cstdint>
#include <string>

enum class ClientAuth {
  kNone,             // NoClientCert
  kRequest,          // RequestClientCert: asked for, neither needed nor checked
  kRequireAny,       // RequireAnyClientCert: needed, not checked
  kVerifyIfGiven,    // VerifyClientCertIfGiven
  kRequireVerified,  // RequireAndVerifyClientCert
};

constexpr int kWebUsersMax = 64;
constexpr size_t kWebFileMax = 1 << 20;  // a configuration, certificate or key file

struct WebUser {
  std::string name;
  std::string hash;  // bcrypt, $2a$, $2b$ or $2y$
};

struct WebConfig {
  bool tls = false;
  std::string cert_pem;
  std::string key_pem;
  std::string client_ca_pem;  // empty: no client certificates asked for
  ClientAuth client_auth = ClientAuth::kNone;
  std::string priorities;  // GnuTLS's, from the versions allowed
  int user_count = 0;      // none: no authentication
  WebUser users[kWebUsersMax];
};

// Reads and checks FILE and the files it names. 0, or -1 with the reason
// (the file's name, and the line and column where the YAML says so).
int ReadWebConfig(const std::string& path, WebConfig& config, std::string& error);
// The same on the text of a file in `folder`, which relative names are read from.
int ParseWebConfig(const std::string& text, const std::string& folder, WebConfig& config,
                   std::string& error);

// Whether an Authorization header's value names a user and password of the
// configuration: bcrypt is run for every user name, known or not, against a
// hash of the same cost, and its result compared in constant time, so the
// time taken tells neither. A header that isn't Basic credentials is refused
// at once. 1 when let in, 0 when not.
int CheckBasicAuth(const WebConfig& config, const char* authorization);

// Decodes standard base64 (with its padding) into `out`; -1 when `text` is
// not that.
int DecodeBase64(const char* text, size_t length, std::string& out);
