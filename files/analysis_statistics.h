// The analysis statistics file MMDDhhmm.ALG.
#pragma once

struct TextFile;

// Writes the statistics of the last analysis measurement and reports the
// outcome in a message box; without a result nothing is written.
void SaveAnalysisStatistics();
// Writes the station line of NodeTable entry `index`.
void WriteNodeStatisticsRow(TextFile& out, unsigned index);
// The file name of the last result: MMDDhhmm.ALG (room for 13 bytes).
void AnalysisFileName(char* name);
