// The system's two command-line options.
#pragma once

// Scans every argument after the program name for "/tt" and "/dd", compared
// whole without regard to ASCII case. Other arguments are ignored.
void ReadOptions(int argc, char** argv);

// "/tt": Enter in the capture list opens the frame dump.
bool FrameDumpOption();
// "/dd": go on without a packet driver.
bool DebugOption();
