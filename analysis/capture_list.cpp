// The capture list (not yet built: returns to the analysis menu at once).
#include "analysis/capture_list.h"

void RunCaptureList() {}
