// The host command line: the input split at zero bytes into arguments. A
// parse gives options or a one-line reason, never both unset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"torma"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  HostOptions options;
  std::string error;
  int parsed = ParseHostOptions(static_cast<int>(words.size()), argv.data(), options, error);
  if (parsed != 0 && (error.empty() || error.find('\n') != std::string::npos)) std::abort();
  if (parsed == 0) {
    if (options.vector < 0x20 || options.vector > 0xFF) std::abort();
    if (!options.lockstep && !(options.speed_factor >= 0.001 && options.speed_factor <= 1e6))
      std::abort();
    if (options.system_args.empty()) std::abort();
  }
  return 0;
}
