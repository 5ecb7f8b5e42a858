// The web configuration's reader and the basic authentication check: what a
// file may hold, the reasons for what it may not, and who is let in.
#include "platform/metrics/web_config.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string Hash(const char* password, int cost = 4) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$2y$", cost, nullptr, 0, setting, sizeof setting) == nullptr) return "";
  crypt_data data{};
  const char* hash = crypt_rn(password, setting, &data, sizeof data);
  return hash != nullptr ? hash : "";
}

std::string Basic(const std::string& pair) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "Basic ";
  for (size_t i = 0; i < pair.size(); i += 3) {
    uint32_t word = static_cast<uint8_t>(pair[i]) << 16;
    if (i + 1 < pair.size()) word |= static_cast<uint8_t>(pair[i + 1]) << 8;
    if (i + 2 < pair.size()) word |= static_cast<uint8_t>(pair[i + 2]);
    out += kDigits[word >> 18];
    out += kDigits[(word >> 12) & 63];
    out += i + 1 < pair.size() ? kDigits[(word >> 6) & 63] : '=';
    out += i + 2 < pair.size() ? kDigits[word & 63] : '=';
  }
  return out;
}

class WebConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("web-config-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    Write("server.crt", "-----BEGIN CERTIFICATE-----\ncert\n-----END CERTIFICATE-----\n");
    Write("server.key", "-----BEGIN PRIVATE KEY-----\nkey\n-----END PRIVATE KEY-----\n");
    Write("ca.crt", "-----BEGIN CERTIFICATE-----\nca\n-----END CERTIFICATE-----\n");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& name, const std::string& text) {
    FILE* f = std::fopen((folder_ / name).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::filesystem::path folder_;
};

TEST_F(WebConfigTest, FilesTakenAndWhatTheyGive) {
  const std::string hash = Hash("secret");
  ASSERT_EQ(60u, hash.size());
  struct Case {
    std::string text;
    bool tls;
    ClientAuth auth;
    const char* priorities;
    int users;
  } cases[] = {
      {"", false, ClientAuth::kNone, "", 0},
      {"# nothing but a comment\n", false, ClientAuth::kNone, "", 0},
      {"tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n", true,
       ClientAuth::kNone, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE", 0},
      // A section that names no file serves plain HTTP, as the exporters do.
      {"tls_server_config:\n  min_version: TLS13\n", false, ClientAuth::kNone, "", 0},
      {"tls_server_config:\n  cert_file: server.crt\n  key_file: " +
           (std::string(folder_ / "server.key")) +
           "\n  client_ca_file: ca.crt\n  client_auth_type: RequireAndVerifyClientCert\n"
           "  min_version: TLS10\n  max_version: TLS12\n  prefer_server_cipher_suites: false\n",
       true, ClientAuth::kRequireVerified,
       "NORMAL:-VERS-ALL:+VERS-TLS1.2:+VERS-TLS1.1:+VERS-TLS1.0", 0},
      {"tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
       "  client_ca_file: ca.crt\n  client_auth_type: VerifyClientCertIfGiven\n",
       true, ClientAuth::kVerifyIfGiven,
       "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE", 0},
      {"basic_auth_users:\n  alice: " + hash + "\n  'bob:x': '" + hash + "'\n", false,
       ClientAuth::kNone, "", 2},
      {"http_server_config:\n  http2: false\nbasic_auth_users:\n", false, ClientAuth::kNone, "", 0},
  };
  for (const Case& c : cases) {
    WebConfig config;
    std::string error;
    ASSERT_EQ(0, ParseWebConfig(c.text, folder_, config, error)) << c.text << error;
    EXPECT_EQ(c.tls, config.tls) << c.text;
    EXPECT_EQ(c.auth, config.client_auth) << c.text;
    EXPECT_EQ(c.priorities, config.priorities) << c.text;
    EXPECT_EQ(c.users, config.user_count) << c.text;
    if (c.tls) {
      EXPECT_NE(std::string::npos, config.cert_pem.find("cert")) << c.text;
      EXPECT_NE(std::string::npos, config.key_pem.find("key")) << c.text;
    }
  }
}

TEST_F(WebConfigTest, FilesRefusedWithTheirReason) {
  const std::string hash = Hash("secret");
  const std::string tls = "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";
  struct Case {
    std::string text;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"tls_server_config: [\n", "line 2"},
      {"- a\n- b\n", "the file is not a map"},
      {"tls_server_confg:\n  cert_file: x\n", "unknown key 'tls_server_confg' in the file"},
      {tls + "  certfile: a\n", "line 4, column 3: unknown key 'certfile' in tls_server_config"},
      {tls + "  cert_file: again.crt\n", "'cert_file' given twice"},
      {"tls_server_config:\n  cert_file: server.crt\n", "missing key_file"},
      {"tls_server_config:\n  key_file: server.key\n", "missing cert_file"},
      {"tls_server_config:\n  cert_file: none.crt\n  key_file: server.key\n",
       "none.crt: No such file or directory"},
      {"tls_server_config:\n  cert_file: [a, b]\n  key_file: server.key\n",
       "cert_file is not a single value"},
      {tls + "  client_ca_file: ca.crt\n", "client_ca_file without a client_auth_type"},
      {tls + "  client_auth_type: RequireAndVerifyClientCert\n", "needs client_ca_file"},
      {tls + "  client_ca_file: ca.crt\n  client_auth_type: Always\n",
       "unknown client_auth_type 'Always'"},
      {tls + "  min_version: TLS14\n", "unknown min_version 'TLS14'"},
      {tls + "  min_version: TLS13\n  max_version: TLS12\n", "min_version above max_version"},
      {tls + "  prefer_server_cipher_suites: maybe\n", "neither true nor false"},
      {tls + "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n", "cipher_suites is not supported"},
      {"http_server_config:\n  headers:\n    X-Frame-Options: deny\n", "headers are not supported"},
      {"http_server_config:\n  http2: 1\n", "http2 is neither true nor false"},
      {"basic_auth_users:\n  alice: secret\n", "the password of 'alice' is not a bcrypt hash"},
      {"basic_auth_users:\n  alice: " + hash.substr(0, 59) + "\n", "not a bcrypt hash"},
      {"basic_auth_users:\n  alice: $2y$03$" + hash.substr(7) + "\n", "not a bcrypt hash"},
      {"basic_auth_users:\n  alice: $1$" + hash.substr(3) + "\n", "not a bcrypt hash"},
      {"basic_auth_users:\n  alice: " + hash + "\n  alice: " + hash + "\n", "given twice"},
      {"basic_auth_users: [alice]\n", "not a map of users"},
      {"basic_auth_users:\n  alice: [a]\n", "not a map of users"},
  };
  for (const Case& c : cases) {
    WebConfig config;
    std::string error;
    EXPECT_EQ(-1, ParseWebConfig(c.text, folder_, config, error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << "\n gave: " << error;
  }
}

TEST_F(WebConfigTest, ReadNamesTheFileAndReadsBesideIt) {
  Write("web.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n");
  WebConfig config;
  std::string error;
  ASSERT_EQ(0, ReadWebConfig(folder_ / "web.yml", config, error)) << error;
  EXPECT_TRUE(config.tls);
  Write("bad.yml", "basic_auth_users: [\n");
  EXPECT_EQ(-1, ReadWebConfig(folder_ / "bad.yml", config, error));
  EXPECT_EQ(0u, error.find((folder_ / "bad.yml").string() + ": line 2")) << error;
  EXPECT_EQ(-1, ReadWebConfig(folder_ / "none.yml", config, error));
  EXPECT_EQ((folder_ / "none.yml").string() + ": No such file or directory", error);
}

TEST(Base64, DecodedAndRefused) {
  struct Case {
    const char* text;
    int result;
    const char* decoded;
  } cases[] = {
      {"", 0, ""},
      {"YQ==", 0, "a"},
      {"YWI=", 0, "ab"},
      {"YWJj", 0, "abc"},
      {"YWxpY2U6c2VjcmV0", 0, "alice:secret"},
      {"+/+/", 0, "\xfb\xff\xbf"},
      {"YQ=", -1, ""},
      {"Y===", -1, ""},
      {"YQ==YQ==", -1, ""},
      {"Y=Q=", -1, ""},
      {"YW J", -1, ""},
      {"YWJ-", -1, ""},
      {"YWJ_", -1, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.result, DecodeBase64(c.text, std::strlen(c.text), out)) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(c.decoded, out) << c.text;
    }
  }
}

TEST_F(WebConfigTest, BasicAuthLetsInOnlyAUserWithTheirPassword) {
  WebConfig config;
  std::string error;
  ASSERT_EQ(0, ParseWebConfig("basic_auth_users:\n  alice: " + Hash("secret") +
                                  "\n  bob: " + Hash("pa:ss word") + "\n",
                              folder_, config, error))
      << error;
  struct Case {
    std::string header;
    int let_in;
  } cases[] = {
      {Basic("alice:secret"), 1},
      {Basic("bob:pa:ss word"), 1},  // the password holds a colon: the first one ends the name
      {"basic   " + Basic("alice:secret").substr(6) + "  ", 1},
      {Basic("alice:secreT"), 0},
      {Basic("alice:secret "), 0},
      {Basic("alice:"), 0},
      {Basic("alice"), 0},
      {Basic("Alice:secret"), 0},
      {Basic("carol:secret"), 0},
      {Basic(":secret"), 0},
      {Basic("bob:secret"), 0},
      {Basic(std::string("alice:secret\0more", 17)), 0},
      {"Bearer abc", 0},
      {"Basic", 0},
      {"Basic !!!!", 0},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.let_in, CheckBasicAuth(config, c.header.c_str())) << c.header;
  EXPECT_EQ(0, CheckBasicAuth(config, nullptr));
  // No users: no authentication asked for.
  EXPECT_EQ(1, CheckBasicAuth(WebConfig{}, nullptr));
}

}  // namespace
