// The language tables: each translation keeps its Japanese text's cells, and
// the chosen language comes back from Tr().
#include "screen/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
// The printf conversions of a format, in order ("%02x", "%s", ...).
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '%') continue;
    size_t end = i + 1;
    while (end < text.size() && std::strchr("0123456789.-+ #l", text[end]) != nullptr) end++;
    // A lone '%' in a label ("[%]") is no conversion.
    if (end < text.size() && std::strchr("diuxXsc%", text[end]) != nullptr) {
      found.push_back(text.substr(i, end + 1 - i));
      i = end;
    }
  }
  return found;
}

std::vector<size_t> Offsets(const std::string& text, char c) {
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); i++) {
    // A Shift-JIS lead byte takes the next byte with it.
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      i++;
      continue;
    }
    if (text[i] == c) at.push_back(i);
  }
  return at;
}

class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { SelectTextLanguage(TextLanguage::kJapanese); }
};

TEST(EnglishTable, EveryTextKeepsTheCellsOfItsJapanese) {
  std::set<std::string> seen;
  for (int i = 0; i < kEnglishTextCount; i++) {
    const std::string ja = kEnglishTexts[i].japanese, en = kEnglishTexts[i].translation;
    SCOPED_TRACE(en);
    EXPECT_TRUE(seen.insert(ja).second) << "listed twice";
    // One Shift-JIS byte is one cell, so the bytes are the cells.
    EXPECT_LE(en.size(), ja.size());
    for (unsigned char c : en) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    EXPECT_EQ(Conversions(en), Conversions(ja));
    if (kEnglishTexts[i].running) continue;
    EXPECT_EQ(Offsets(en, '|'), Offsets(ja, '|'));
    // A label with a full-width colon keeps its value where it was.
    if (ja.find("\x81\x46") != std::string::npos) {
      EXPECT_EQ(Offsets(en, '%'), Offsets(ja, '%'));
    }
  }
}

TEST_F(LanguageTest, TrGivesTheChosenLanguagePaddedToTheJapaneseCells) {
  const TextPair& label = kEnglishTexts[kEnglishTextCount - 1];
  EXPECT_EQ(Tr(label.japanese), label.japanese);  // Japanese until chosen
  SelectTextLanguage(TextLanguage::kEnglish);
  EXPECT_EQ(SelectedTextLanguage(), TextLanguage::kEnglish);
  for (int i = 0; i < kEnglishTextCount; i++) {
    const TextPair& pair = kEnglishTexts[i];
    const std::string got = Tr(pair.japanese);
    SCOPED_TRACE(pair.translation);
    EXPECT_EQ(got.compare(0, std::strlen(pair.translation), pair.translation), 0);
    if (pair.running) {
      EXPECT_EQ(got, pair.translation);
    } else {
      EXPECT_EQ(got.size(), std::strlen(pair.japanese));
      EXPECT_EQ(got.find_first_not_of(' ', std::strlen(pair.translation)), std::string::npos);
    }
  }
  // Texts the table doesn't hold (a file name, a figure) come back as given.
  const char name[] = "12311530.ALG";
  EXPECT_EQ(Tr(name), name);
  EXPECT_EQ(Tr(""), std::string());
  EXPECT_EQ(Tr(nullptr), nullptr);
  SelectTextLanguage(TextLanguage::kJapanese);
  EXPECT_EQ(Tr(label.japanese), label.japanese);
}
}  // namespace
