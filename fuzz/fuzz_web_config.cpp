// The metrics endpoint's web configuration reader on one file's text. A text
// that names a file by an absolute path or from another folder is skipped:
// the reader would read whatever the machine has there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/metrics/web_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzScratch();
  const char pem[] = "-----BEGIN CERTIFICATE-----\nMA==\n-----END CERTIFICATE-----\n";
  for (const char* name : {"server.crt", "server.key", "ca.crt"})
    WriteFuzzFile(name, reinterpret_cast<const uint8_t*>(pem), sizeof pem - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return 0;
  static WebConfig config;
  std::string error;
  if (ParseWebConfig(text, ".", config, error) != 0) {
    if (error.empty()) std::abort();  // every refusal names its reason
    return 0;
  }
  if (config.user_count < 0 || config.user_count > kWebUsersMax) std::abort();
  if (config.tls && (config.cert_pem.empty() || config.priorities.empty())) std::abort();
  return 0;
}
