// Program entry: options, hooks, banner, packet driver, graphics, main menu.
#include "files/vendor_table.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/services/host_services.h"
#include "platform/video/console.h"
#include "screen/graphics.h"
#include "screen/texts.h"
#include "shell/driver_setup.h"
#include "shell/hooks.h"
#include "shell/main_menu.h"
#include "shell/options.h"
#include "shell/run_settings.h"

namespace {
// Takes the program from its arguments to the main menu in a fixed order: the options and the
// language are settled before the first text is printed, and graphics start only once the driver
// check and the vendor table are done. Both failures that end the start share one exit code.
constexpr int kExitStartupFailed = 255;
}  // namespace

int TormaMain(int argc, char** argv) {
  ReadOptions(argc, argv);
  SelectTextLanguage(CurrentHostServices().screen_language == 1 ? TextLanguage::kEnglish
                                                                : TextLanguage::kJapanese);
  InstallHooks();

  ConsolePrintf(Tr("ＴＯＲＭＡ for DOS/V  %s  %s\n"), kVersionText, Tr(kMakerNotice));
  ConsolePrintf("%s", Tr("パケットドライバの存在をチェックします\n"));
  if (FindPacketDriver() != 0) {
    ConsolePrintf("%s", Tr("パケットドライバが見つかりませんでした。\n\n"));
    if (!DebugOption()) ExitProgram(kExitStartupFailed);
    ConsolePrintf("%s", Tr("デバッグモードに入ります"));
    ReadKey();
  } else {
    OpenPacketDriver();
  }

  LoadVendorTable();

  if (StartGraphics() != 0) {
    // The receiver may be registered by now, so the driver is released before the program ends.
    release_type();
    ExitProgram(kExitStartupFailed);
  }
  SetPalette();
  ZoomLevel = 1;
  AddressView = 1;
  DrawTitleScreen();

  // RunMainMenu never returns, so no return value follows.
  RunMainMenu();
}
