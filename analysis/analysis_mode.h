// Analysis mode: runs its menu until F8, then returns.
#pragma once

void RunAnalysisMode();
