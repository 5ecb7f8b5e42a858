// The title screen: background and the title strip at the top.
#include <cstdio>

#include "platform/video/surface.h"
#include "screen/colours.h"
#include "screen/graphics.h"
#include "screen/texts.h"

const char kVersionText[] = "Ver0.54";
const char kMakerNotice[] = "(C) ＴＯＲＭＡ開発室";

namespace {
constexpr char kTitlePrefix[] = "ＴＯＲＭＡ for DOS/V  ";
constexpr char kEditionLabel[] = "  ホスト版  ";
constexpr int kTitleRoom = 100;  // at most 99 bytes and the NUL
}  // namespace

int BuildTitleText(char* text, int size) {
  return std::snprintf(text, size_t(size), "%s%s%s%s", Tr(kTitlePrefix), kVersionText,
                       Tr(kEditionLabel), Tr(kMakerNotice));
}

void DrawTitleScreen() {
  char title[kTitleRoom];
  BuildTitleText(title, sizeof title);
  FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, kColourBackground);
  FillRect(0, 0, kScreenWidth - 1, 17, kColourTitleStrip);
  DrawText(0, 0, title, kColourTitle, kScreenFont);
}
