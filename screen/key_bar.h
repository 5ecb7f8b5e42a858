// The bar of eight function-key boxes at the bottom of the screen.
#pragma once

// Labels for F1 to F8; an empty text gives an empty box.
struct KeyBar {
  const char* labels[8];
};

void DrawKeyBar(const KeyBar& bar);

// Left edge of the box of key i (0 = F1); boxes are 70 pixels wide plus one.
int KeyBoxLeft(int i);
constexpr int kKeyBoxWidth = 70;
constexpr int kKeyBoxTop = 460;
constexpr int kKeyBoxBottom = 479;
constexpr int kKeyLabelTop = 462;
