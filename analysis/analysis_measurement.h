// An analysis measurement: every frame is accounted until F1 ends it.
#pragma once

// Runs one measurement from its start to the F1 that ends it; the stations
// are named from HOSTS and NODE.INI at its end.
void RunAnalysisMeasurement();
