// The one analysis result record.
#include "analysis/analysis_result.h"

namespace {
AnalysisResult analysis_result;
}  // namespace

void ForgetAnalysisResult() { analysis_result.elapsed_seconds = 0; }

AnalysisResult& GetAnalysisResult() { return analysis_result; }
