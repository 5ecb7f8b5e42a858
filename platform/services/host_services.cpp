// The record of host services that the system reads and the host fills in.
#include "platform/services/host_services.h"

namespace {
HostServices services;
}  // namespace

const HostServices& CurrentHostServices() { return services; }

void SetHostServices(const HostServices& replacement) { services = replacement; }
