// The headless display: the framebuffer is kept by the surface and nothing
// is shown.
#include "platform/display/display.h"

namespace {

int OpenNone(std::string&) { return 0; }
void CloseNone() {}
void PresentNone() {}
void PumpNone() {}

}  // namespace

const DisplayOps kNoDisplay = {"none", OpenNone, CloseNone, PresentNone, PumpNone, nullptr};
