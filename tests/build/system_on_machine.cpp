// The system linked with the machine alone. This program is only built,
// never run: that it links at all shows that the system uses no part of the
// host beyond the machine and the host services.
#include "platform/services/host_services.h"

int main(int argc, char** argv) { return TormaMain(argc, argv); }
