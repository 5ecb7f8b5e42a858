// platform/host owns the program: command line, key scripts, start and stop of the machine.
//
// Start and stop of the host machine around the system's entry point.
#pragma once

// Fills in the host services (platform/services/host_services.h) with the
// host's own: the meter, the link speed and the options of this run, which
// must have been set before.
void InstallHostServices();

// Puts the host back: display closed, terminal restored, driver thread ended.
void ShutdownHost();
