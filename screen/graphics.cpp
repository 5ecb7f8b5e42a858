// Graphics start-up and shut-down with the message-box save area.
#include "screen/graphics.h"

#include "platform/dos/dos.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/texts.h"

namespace {
void* save_area = nullptr;
}  // namespace

void* MessageSaveArea() { return save_area; }

int StartGraphics() {
  int error = RegisterGraphicsDriver();
  if (error < 0) {
    ConsolePrintf(Tr("グラフィックエラー発生\n %s\n"), GraphErrorText(error));
    return -1;
  }
  error = RegisterSmallFont();
  if (error < 0) {
    ConsolePrintf(Tr("フォントエラー発生\n %s\n"), GraphErrorText(error));
    return -1;
  }
  error = InitGraphics();
  if (error < 0) {
    ConsolePrintf(Tr("グラフィックエラー発生\n %s\n"), GraphErrorText(error));
    return -1;
  }
  ClearScreen();
  save_area = AllocBlock(kMessageSaveAreaSize);
  if (save_area == nullptr) {
    // Back to the text console first, so that the message is seen: the
    // program ends right after this.
    CloseGraphicsMode();
    ConsolePrintf("%s", Tr("メモリ不足です"));
    return -1;
  }
  return 0;
}

void CloseGraphics() {
  if (GraphicsActive()) CloseGraphicsMode();
  if (save_area != nullptr) {
    FreeBlock(save_area);
    save_area = nullptr;
  }
}
