// The function-key bar: eight boxes, a wider gap between F4 and F5.
#include "screen/key_bar.h"

#include "platform/video/surface.h"
#include "screen/colours.h"
#include "screen/texts.h"

int KeyBoxLeft(int i) { return (i < 4 ? 10 : 30) + 75 * i; }

void DrawKeyBar(const KeyBar& bar) {
  for (int i = 0; i < 8; i++) {
    const int left = KeyBoxLeft(i);
    const int right = left + kKeyBoxWidth;
    FillRect(left, kKeyBoxTop, right, kKeyBoxBottom, kColourKeyBox);
    DrawRect(left, kKeyBoxTop, right, kKeyBoxBottom, kColourTitle);
    const char* label = bar.labels[i];
    if (label != nullptr && label[0] != '\0') {
      DrawText(left + 2, kKeyLabelTop, Tr(label), kColourKeyLabel, kScreenFont);
    }
  }
}
