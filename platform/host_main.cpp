// Host entry point: takes the host options, sets up the machine and runs the
// system.
#include "platform/host_machine.h"

int main(int argc, char** argv) { return TormaMain(argc, argv); }
