// The key script parser on any text: it either gives items or a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptItem> items;
  std::string error;
  int parsed = ParseKeyScript(script, items, error);
  if (parsed != 0 && error.empty()) std::abort();
  for (const ScriptItem& item : items) {
    if (item.kind == ScriptItemKind::kKeys && item.bytes.empty()) std::abort();
  }
  return 0;
}
