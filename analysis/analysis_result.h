// What an analysis measurement leaves behind for the node list and the save.
#pragma once
#include <cstdint>

// Fields in the order and widths of the DOS get-date and get-time records.
struct AnalysisResult {
  uint16_t start_year;
  uint8_t start_day;
  uint8_t start_month;
  uint8_t start_minute;
  uint8_t start_hour;
  uint8_t start_hundredths;
  uint8_t start_second;
  uint32_t elapsed_seconds;  // per-second steps completed; 0: no result held
  uint32_t peak_frames;      // frames of the busiest second
  uint32_t total_frames;
  uint32_t peak_utilisation;  // tenths of a per cent
  uint32_t measurement;       // one more at each measurement that leaves a result
};

// Empties the result: elapsed seconds 0, the other fields kept.
void ForgetAnalysisResult();
AnalysisResult& GetAnalysisResult();
