// Placeholder for the terminal display, which is built in its own file of
// this name: whoever lands the real terminal backend replaces this file
// whole. Until then the terminal display cannot be opened.
#include "platform/display.h"

namespace {

int OpenTerminalPlaceholder(std::string& error) {
  error = "the terminal display is not available in this build";
  return -1;
}
void Nothing() {}

}  // namespace

const DisplayOps kTerminalDisplay = {"terminal", OpenTerminalPlaceholder, Nothing, Nothing, Nothing,
                                     nullptr};
