// Program entry: start-up sequence.
#include "platform/host_machine.h"

int TormaMain(int, char**) { return 0; }
