// The chosen language's texts: a table of padded translations, found by the
// Japanese text's hash.
#include "screen/texts.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr int kSlotCount = 512;        // a power of two, well above the texts' count
constexpr int kStoreSize = 16 * 1024;  // every padded translation and its NUL

struct TextSlot {
  const char* japanese;
  const char* translation;
};

TextLanguage selected = TextLanguage::kJapanese;
TextSlot slots[kSlotCount];
char store[kStoreSize];

uint32_t HashText(const char* text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

// Copies the translation padded with spaces to the Japanese text's length;
// running text and one already as long are used as they stand.
const char* StorePadded(const TextPair& pair, int& used) {
  const int width = int(std::strlen(pair.japanese));
  const int length = int(std::strlen(pair.translation));
  if (pair.running || length >= width || used + width + 1 > kStoreSize) return pair.translation;
  char* out = store + used;
  std::memcpy(out, pair.translation, size_t(length));
  std::memset(out + length, ' ', size_t(width - length));
  out[width] = '\0';
  used += width + 1;
  return out;
}
}  // namespace

void SelectTextLanguage(TextLanguage language) {
  selected = language;
  std::memset(slots, 0, sizeof slots);
  if (language == TextLanguage::kJapanese) return;
  int used = 0;
  for (int i = 0; i < kEnglishTextCount; i++) {
    const TextPair& pair = kEnglishTexts[i];
    uint32_t at = HashText(pair.japanese) & (kSlotCount - 1);
    while (slots[at].japanese != nullptr && std::strcmp(slots[at].japanese, pair.japanese) != 0) {
      at = (at + 1) & (kSlotCount - 1);
    }
    slots[at] = {pair.japanese, StorePadded(pair, used)};
  }
}

TextLanguage SelectedTextLanguage() { return selected; }

const char* Tr(const char* japanese) {
  if (selected == TextLanguage::kJapanese || japanese == nullptr || japanese[0] == '\0') {
    return japanese;
  }
  uint32_t at = HashText(japanese) & (kSlotCount - 1);
  while (slots[at].japanese != nullptr) {
    if (std::strcmp(slots[at].japanese, japanese) == 0) return slots[at].translation;
    at = (at + 1) & (kSlotCount - 1);
  }
  return japanese;
}
