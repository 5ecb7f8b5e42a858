// platform/host owns the program: command line, key scripts, start and stop of the machine.
//
// Start and stop of the host machine around the system's entry point.
#pragma once

// The system's entry point (shell/).
int TormaMain(int argc, char** argv);

// Puts the host back: display closed, terminal restored, driver thread ended.
void ShutdownHost();
