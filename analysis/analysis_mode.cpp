// Analysis mode (placeholder: returns at once).
#include "analysis/analysis_mode.h"

void RunAnalysisMode() {}
