// The web configuration is read once, when the endpoint starts, with
// yaml-cpp; its exceptions end here, as a reason. Keys are checked as
// strictly as the exporters check them: an unknown or repeated key, a value of
// the wrong kind or a hash that is not bcrypt ends the start with the reason,
// rather than serving with less protection than the file asks for.
#include "platform/metrics/web_config.h"

#include <crypt.h>
#include <strings.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Reads until fread gives nothing, so the size need not be known beforehand. After a failure the
// text may hold part of the file, and callers use it only when 0 is returned.
int ReadWhole(const std::string& path, std::string& text, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  text.clear();
  char block[16384];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    text.append(block, got);
    // Tested after each block, so no more than one block beyond the limit is ever held. A file of
    // exactly kWebFileMax bytes still passes.
    if (text.size() > kWebFileMax) {
      std::fclose(file);
      error = path + ": larger than " + std::to_string(kWebFileMax) + " bytes";
      return -1;
    }
  }
  bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may set errno itself and hide the reason for the failed read.
  int saved = errno;
  std::fclose(file);
  if (failed) {
    error = path + ": " + std::strerror(saved);
    return -1;
  }
  return 0;
}

std::string Where(const YAML::Node& node) {
  YAML::Mark mark = node.Mark();
  if (mark.line < 0) return "";
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) +
         ": ";
}

// The map's keys, each once and each one of `allowed`.
int CheckKeys(const YAML::Node& map, const char* section, std::set<std::string> allowed,
              std::string& error) {
  if (!map.IsMap()) {
    error = Where(map) + section + " is not a map";
    return -1;
  }
  // Looking a key up gives one value and would not show a repeat, so the pairs are walked and
  // their names remembered.
  std::set<std::string> seen;
  for (const auto& item : map) {
    if (!item.first.IsScalar()) {
      error = Where(item.first) + "a key in " + section + " is not a name";
      return -1;
    }
    const std::string key = item.first.Scalar();
    if (allowed.count(key) == 0) {
      error = Where(item.first) + "unknown key '" + key + "' in " + section;
      return -1;
    }
    if (!seen.insert(key).second) {
      error = Where(item.first) + "'" + key + "' given twice in " + section;
      return -1;
    }
  }
  return 0;
}

// A missing key, a key with nothing after it and an empty string all come out as an empty value,
// which callers take as left out. The test for a missing node stands first because yaml-cpp throws
// when such a node is asked for its type.
int ScalarOf(const YAML::Node& node, const char* key, std::string& value, std::string& error) {
  if (!node || node.IsNull()) {
    value.clear();
    return 0;
  }
  if (!node.IsScalar()) {
    error = Where(node) + key + " is not a single value";
    return -1;
  }
  value = node.Scalar();
  return 0;
}

int ReadNamedFile(const std::string& folder, const std::string& name, std::string& text,
                  std::string& error) {
  // A name with a leading slash is used as it is. Any other is joined to the folder:
  // tls/server.crt in /etc/metrics becomes /etc/metrics/tls/server.crt, whatever the process's
  // working directory.
  std::string path = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
  return ReadWhole(path, text, error);
}

// TLS10 to TLS13 as 10 to 13.
int TlsVersion(const std::string& text, int& version) {
  // The match is exact, case included. With no match the version is left untouched.
  static const char* kNames[] = {"TLS10", "TLS11", "TLS12", "TLS13"};
  for (int i = 0; i < 4; ++i) {
    if (text == kNames[i]) {
      version = 10 + i;
      return 0;
    }
  }
  return -1;
}

int ReadTls(const YAML::Node& tls, const std::string& folder, WebConfig& config,
            std::string& error) {
  // Without the section config.tls keeps the false that ParseWebConfig set, and the endpoint's
  // configuration is plain HTTP.
  if (!tls || tls.IsNull()) return 0;
  if (CheckKeys(tls, "tls_server_config",
                {"cert_file", "key_file", "client_ca_file", "client_auth_type", "min_version",
                 "max_version", "prefer_server_cipher_suites", "cipher_suites", "curve_preferences",
                 "client_allowed_sans"},
                error) != 0)
    return -1;
  // These keys are on the allowed list above so that they reach this loop and get their own
  // reason, rather than being called unknown.
  for (const char* unsupported : {"cipher_suites", "curve_preferences", "client_allowed_sans"}) {
    if (tls[unsupported]) {
      error = Where(tls[unsupported]) + std::string(unsupported) +
              " is not supported here (the TLS library's own choice is used)";
      return -1;
    }
  }
  std::string cert, key, ca, auth, min_text, max_text, prefer;
  if (ScalarOf(tls["cert_file"], "cert_file", cert, error) != 0 ||
      ScalarOf(tls["key_file"], "key_file", key, error) != 0 ||
      ScalarOf(tls["client_ca_file"], "client_ca_file", ca, error) != 0 ||
      ScalarOf(tls["client_auth_type"], "client_auth_type", auth, error) != 0 ||
      ScalarOf(tls["min_version"], "min_version", min_text, error) != 0 ||
      ScalarOf(tls["max_version"], "max_version", max_text, error) != 0 ||
      ScalarOf(tls["prefer_server_cipher_suites"], "prefer_server_cipher_suites", prefer, error) !=
          0)
    return -1;
  // As the exporters do: a section that names neither file serves plain HTTP.
  if (cert.empty() && key.empty() && ca.empty()) return 0;
  // At least one of the three files is named by now, so TLS is wanted and a missing certificate or
  // key is an error. A client_ca_file alone ends here too.
  if (cert.empty()) {
    error = "tls_server_config: missing cert_file";
    return -1;
  }
  if (key.empty()) {
    error = "tls_server_config: missing key_file";
    return -1;
  }
  if (auth.empty() || auth == "NoClientCert") {
    config.client_auth = ClientAuth::kNone;
  } else if (auth == "RequestClientCert") {
    config.client_auth = ClientAuth::kRequest;
  } else if (auth == "RequireAnyClientCert" || auth == "RequireClientCert") {
    config.client_auth = ClientAuth::kRequireAny;
  } else if (auth == "VerifyClientCertIfGiven") {
    config.client_auth = ClientAuth::kVerifyIfGiven;
  } else if (auth == "RequireAndVerifyClientCert") {
    config.client_auth = ClientAuth::kRequireVerified;
  } else {
    error = Where(tls["client_auth_type"]) + "unknown client_auth_type '" + auth + "'";
    return -1;
  }
  // Together with the next check this keeps two settings in step: either CAs are named and client
  // certificates asked for, or neither.
  if (!ca.empty() && config.client_auth == ClientAuth::kNone) {
    error =
        "tls_server_config: client_ca_file without a client_auth_type that asks for certificates";
    return -1;
  }
  // Client certificates are asked for only where there are CAs to name.
  if (ca.empty() && config.client_auth != ClientAuth::kNone) {
    error = "tls_server_config: client_auth_type " + auth + " needs client_ca_file here";
    return -1;
  }
  // The defaults stand for whichever end is left out. min_version TLS13 alone gives 13 to 13,
  // while max_version TLS11 alone is refused below, because the lower end stays at 12.
  int low = 12, high = 13;
  if (!min_text.empty() && TlsVersion(min_text, low) != 0) {
    error = Where(tls["min_version"]) + "unknown min_version '" + min_text + "' (TLS10 to TLS13)";
    return -1;
  }
  if (!max_text.empty() && TlsVersion(max_text, high) != 0) {
    error = Where(tls["max_version"]) + "unknown max_version '" + max_text + "' (TLS10 to TLS13)";
    return -1;
  }
  if (low > high) {
    error = "tls_server_config: min_version above max_version";
    return -1;
  }
  // The server's order of cipher suites applies unless the file says false.
  bool server_order = true;
  if (!prefer.empty()) {
    if (prefer != "true" && prefer != "false") {
      error = Where(tls["prefer_server_cipher_suites"]) +
              "prefer_server_cipher_suites is neither true nor false";
      return -1;
    }
    server_order = prefer == "true";
  }
  // NORMAL brings its own set of versions, so all are removed before the allowed ones are added.
  // For 12 to 13 with the server's order the result is
  // NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE.
  config.priorities = "NORMAL:-VERS-ALL";
  for (int v = high; v >= low; --v) config.priorities += ":+VERS-TLS1." + std::to_string(v - 10);
  if (server_order) config.priorities += ":%SERVER_PRECEDENCE";
  // The files are read after all the settings have passed, and the first failure ends the chain
  // with its reason. Their contents are stored as read, with no check here that they are PEM.
  if (ReadNamedFile(folder, cert, config.cert_pem, error) != 0 ||
      ReadNamedFile(folder, key, config.key_pem, error) != 0 ||
      (!ca.empty() && ReadNamedFile(folder, ca, config.client_ca_pem, error) != 0))
    return -1;
  // Set last, so tls is true only once the certificate, the key and any named CA file have been
  // read.
  config.tls = true;
  return 0;
}

// $2a$, $2b$ or $2y$, a cost of 04 to 31, and 53 characters of bcrypt's base64.
bool IsBcrypt(const std::string& hash) {
  // The size is tested first, which makes the fixed positions below valid. A prefix such as
  // $2b$10$ takes 7 characters, and 53 more make 60.
  if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2' ||
      (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') || hash[3] != '$' || hash[6] != '$')
    return false;
  if (hash[4] < '0' || hash[4] > '3' || hash[5] < '0' || hash[5] > '9') return false;
  int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
  // The digit test lets 00 to 39 through; this narrows it to the costs bcrypt takes.
  if (cost < 4 || cost > 31) return false;
  for (size_t i = 7; i < hash.size(); ++i) {
    char c = hash[i];
    if (!(c == '.' || c == '/' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

int ReadUsers(const YAML::Node& users, WebConfig& config, std::string& error) {
  if (!users || users.IsNull()) return 0;
  if (!users.IsMap()) {
    error = Where(users) + "basic_auth_users is not a map of users to bcrypt hashes";
    return -1;
  }
  std::set<std::string> seen;
  for (const auto& item : users) {
    if (!item.first.IsScalar() || !item.second.IsScalar()) {
      error = Where(item.first) + "basic_auth_users is not a map of users to bcrypt hashes";
      return -1;
    }
    const std::string name = item.first.Scalar();
    if (!seen.insert(name).second) {
      error = Where(item.first) + "user '" + name + "' given twice";
      return -1;
    }
    // The reason names the user but does not repeat the value, which could be a password in plain
    // text.
    if (!IsBcrypt(item.second.Scalar())) {
      error = Where(item.second) + "the password of '" + name + "' is not a bcrypt hash";
      return -1;
    }
    // Tested before the entry is stored, as the array has a fixed size: the 64th user fits and a
    // 65th ends the reading.
    if (config.user_count == kWebUsersMax) {
      error = "basic_auth_users: more than " + std::to_string(kWebUsersMax) + " users";
      return -1;
    }
    config.users[config.user_count++] = WebUser{name, item.second.Scalar()};
  }
  return 0;
}

crypt_data crypt_area;  // bcrypt's work area: only the endpoint's thread checks passwords

// Both sides must hold at least `length` bytes. Callers compare the sizes first, so only the
// contents are hidden from timing, not a difference in length.
bool SameBytes(const char* a, const char* b, size_t length) {
  // Every byte is looked at, whatever the first difference; the barrier
  // keeps the compiler from ending the loop early.
  unsigned char differ = 0;
  for (size_t i = 0; i < length; ++i) {
    // A bit once set stays set: 'a' against 'b' leaves 3, and no later equal byte can clear it.
    differ = static_cast<unsigned char>(differ | (a[i] ^ b[i]));
    asm volatile("" : "+r"(differ));
  }
  return differ == 0;
}

// The padding sign gives -1 like any foreign character, so DecodeBase64 has to deal with it before
// asking here.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int ParseWebConfig(const std::string& text, const std::string& folder, WebConfig& config,
                   std::string& error) {
  // Clears whatever an earlier call left. A failure further down can leave the configuration
  // partly filled, so it is to be used only when 0 is returned.
  config = WebConfig{};
  try {
    const YAML::Node root = YAML::Load(text);
    // An empty file, or one of comments only, is a null document and is accepted: no TLS and no
    // users.
    if (root.IsNull()) return 0;
    if (CheckKeys(root, "the file", {"tls_server_config", "http_server_config", "basic_auth_users"},
                  error) != 0)
      return -1;
    if (const YAML::Node http = root["http_server_config"]; http && !http.IsNull()) {
      if (CheckKeys(http, "http_server_config", {"http2", "headers"}, error) != 0) return -1;
      if (http["headers"]) {
        error = Where(http["headers"]) + "http_server_config headers are not supported here";
        return -1;
      }
      // HTTP/2 is offered or not as the exporters' option says; this server
      // answers HTTP/1.1, which every client that speaks HTTP/2 also speaks.
      std::string http2;
      // The value is checked for its form and then dropped; nothing in WebConfig records it.
      if (ScalarOf(http["http2"], "http2", http2, error) != 0) return -1;
      if (!http2.empty() && http2 != "true" && http2 != "false") {
        error = Where(http["http2"]) + "http2 is neither true nor false";
        return -1;
      }
    }
    if (ReadTls(root["tls_server_config"], folder, config, error) != 0) return -1;
    if (ReadUsers(root["basic_auth_users"], config, error) != 0) return -1;
  } catch (const YAML::Exception& e) {
    // The place is built in the same form as Where gives it. e.msg is the bare reason, while
    // what() would bring yaml-cpp's own wording of the place along.
    error = e.mark.line >= 0 ? "line " + std::to_string(e.mark.line + 1) + ", column " +
                                   std::to_string(e.mark.column + 1) + ": " + e.msg
                             : e.msg;
    return -1;
  }
  return 0;
}

int ReadWebConfig(const std::string& path, WebConfig& config, std::string& error) {
  std::string text;
  if (ReadWhole(path, text, error) != 0) return -1;
  size_t slash = path.rfind('/');
  // /etc/metrics/web.yml gives /etc/metrics and web.yml gives the current folder. A file directly
  // under the root needs its own case, since the part before its slash is empty.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (ParseWebConfig(text, folder, config, error) != 0) {
    // The parser knows only the text, so the file's name is added here. For a certificate that
    // can't be read the reason then holds both names, the configuration's first.
    error = path + ": " + error;
    return -1;
  }
  return 0;
}

int DecodeBase64(const char* text, size_t length, std::string& out) {
  out.clear();
  // An empty text passes this test and decodes to an empty string.
  if (length % 4 != 0) return -1;
  for (size_t i = 0; i < length; i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      // Padding counts only in the last two places of the last group. Once one has been seen, any
      // other character is refused, so QQ=A fails while QQ== gives one byte.
      if (c == '=' && i + 4 == length && j >= 2) {
        v[j] = 0;
        ++pad;
      } else if (pad > 0 || (v[j] = Base64Value(c)) < 0) {
        return -1;
      }
    }
    // Four values of 6 bits make 24 bits, or three bytes, less one for each padding sign. QWE=
    // gives 16, 22, 4 and 0, the word 416100, and so the two bytes 41 and 61.
    uint32_t word =
        (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out += static_cast<char>(word >> 16);
    if (pad < 2) out += static_cast<char>((word >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(word & 0xFF);
  }
  return 0;
}

int CheckBasicAuth(const WebConfig& config, const char* authorization) {
  // With no users configured everyone is let in, whether or not a header was sent.
  if (config.user_count == 0) return 1;
  // HTTP scheme names ignore case, so "basic" is taken as well. The null test must come first, as
  // the comparison reads the string.
  if (authorization == nullptr || strncasecmp(authorization, "Basic ", 6) != 0) return 0;
  const char* encoded = authorization + 6;
  while (*encoded == ' ') ++encoded;
  // Spaces around the credentials are dropped because DecodeBase64 accepts none.
  size_t length = std::strlen(encoded);
  while (length > 0 && encoded[length - 1] == ' ') --length;
  std::string pair;
  if (DecodeBase64(encoded, length, pair) != 0) return 0;
  // The first colon divides the pair, so a password may contain colons but a user name can't:
  // a:b:c is user a with the password b:c.
  size_t colon = pair.find(':');
  if (colon == std::string::npos) return 0;
  const std::string name = pair.substr(0, colon);
  const std::string password = pair.substr(colon + 1);
  // A password holding a zero byte can't be any user's: crypt would see
  // less of it than was sent. It is still hashed, for the time.
  bool whole = password.find('\0') == std::string::npos;
  // The user's hash, or the first user's for a name no user has: the same
  // cost either way.
  const WebUser* user = nullptr;
  // There is no early exit on a match, so the time doesn't show the user's place in the list.
  // ReadUsers refuses repeated names, so at most one entry matches.
  for (int i = 0; i < config.user_count; ++i) {
    const WebUser& candidate = config.users[i];
    if (candidate.name.size() == name.size() &&
        SameBytes(candidate.name.data(), name.data(), name.size()))
      user = &candidate;
  }
  // users[0] exists because an empty list has returned above. A match against this borrowed hash
  // lets nobody in, since the result also requires a user to have been found.
  const std::string& hash = user != nullptr ? user->hash : config.users[0].hash;
  // Clears what the previous check left in the shared area before crypt_rn works in it.
  std::memset(&crypt_area, 0, sizeof crypt_area);
  // The stored hash serves as the setting: crypt_rn takes the method, cost and salt from its
  // start, so the right password reproduces the whole string.
  const char* got = crypt_rn(password.c_str(), hash.c_str(), &crypt_area, sizeof crypt_area);
  // A null result means hashing failed and counts as no match. The lengths must agree before
  // SameBytes runs over both strings.
  bool same = got != nullptr && std::strlen(got) == hash.size() &&
              SameBytes(got, hash.c_str(), hash.size());
  return user != nullptr && whole && same ? 1 : 0;
}
