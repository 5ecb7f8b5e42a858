// The screens' texts in the language chosen at start-up.
//
// Every text the system shows is written in Japanese where it is used. A
// second language is a table that pairs each of those texts with its own
// (screen/texts_en.cpp); Tr() gives a text in the chosen language, or the
// text itself where the table has no entry (a file name, a number). A
// translation takes exactly the cells of its Japanese text (a full-width
// character is two cells, one Shift-JIS byte is one cell): a shorter one is
// padded with spaces, so no panel, column or key-bar slot moves; running text
// (printed lines, the title strip) is not.
#pragma once

enum class TextLanguage { kJapanese, kEnglish };

struct TextPair {
  const char* japanese;
  const char* translation;
  // Running text (a printed line, a piece of the title strip) is not placed
  // in cells of its own and takes no padding.
  bool running = false;
};

// The English table.
extern const TextPair kEnglishTexts[];
extern const int kEnglishTextCount;

// Chooses the language of every later Tr(); Japanese until then.
void SelectTextLanguage(TextLanguage language);
TextLanguage SelectedTextLanguage();

// The text in the chosen language.
const char* Tr(const char* japanese);
