// The capture filter settings (not yet built: returns to the analysis menu at
// once).
#include "nodes/filter_settings.h"

void RunFilterSettings() {}
