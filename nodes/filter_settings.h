// The capture filter settings: protocol class and station.
#pragma once

// Runs the settings screen until F8 or Enter.
void RunFilterSettings();
