// Time of the drawing in one per-second step of an analysis measurement: the
// value cells, the share tables and the graph line, in the order the step
// writes them, on the headless surface. A quiet second (the figures stand,
// only the clock and the idle count move) is what a long replay of a quiet
// wire repeats tens of thousands of times; a busy one changes every figure.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "analysis/analysis_screen.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"
#include "screen/graphics.h"
#include "shell/run_settings.h"

namespace {

struct Second {
  uint32_t frames, bytes, utilisation, total, peak_frames, peak_utilisation, elapsed, idle;
  uint32_t protocol[8], size[7];
};

void DrawSecond(Second& s, int& graph_line) {
  ShowSecondFrames(s.frames);
  if (s.frames > s.peak_frames) {
    s.peak_frames = s.frames;
    ShowPeakFrames(s.peak_frames);
  }
  ShowTotalFrames(s.total);
  ShowSecondUtilisation(s.utilisation);
  if (s.utilisation > s.peak_utilisation) {
    s.peak_utilisation = s.utilisation;
    ShowPeakUtilisation(s.peak_utilisation);
  }
  ShowSecondKilobytes(s.bytes);
  ShowNodeCount(37);
  ShowElapsedTime(s.elapsed);
  ShowIdlePasses(s.idle);
  ShowShareTables(s.protocol, s.size, s.total);
  DrawGraphLine(graph_line, s.utilisation);
}

void StartScreen() {
  ResetSurface();
  ResetConsole();
  StartGraphics();
  SetPalette();
  ZoomLevel = 1;
  DrawAnalysisScreen(1);
}

void BM_AnalysisSecondQuiet(benchmark::State& state) {
  StartScreen();
  Second s = {};
  s.total = 2000;
  s.protocol[2] = 1500, s.protocol[3] = 400, s.protocol[7] = 100;
  s.size[0] = 1200, s.size[5] = 800;
  int graph_line = kGraphFirstLine;
  for (auto _ : state) {
    DrawSecond(s, graph_line);
    ++s.elapsed;
    s.idle = 1 + s.elapsed % 3;
  }
  CloseGraphics();
}
BENCHMARK(BM_AnalysisSecondQuiet);

void BM_AnalysisSecondBusy(benchmark::State& state) {
  StartScreen();
  Second s = {};
  int graph_line = kGraphFirstLine;
  uint32_t i = 0;
  for (auto _ : state) {
    s.frames = 100 + (i * 37) % 4000;
    s.bytes = s.frames * (60 + i % 1400);
    s.utilisation = (i * 7919) % 1000;
    s.total += s.frames;
    for (int p = 0; p < 8; ++p) s.protocol[p] += s.frames >> (p + 1);
    for (int z = 0; z < 7; ++z) s.size[z] += s.frames >> (z + 1);
    s.idle = (i * 131) % 100000;
    DrawSecond(s, graph_line);
    ++s.elapsed;
    ++i;
  }
  CloseGraphics();
}
BENCHMARK(BM_AnalysisSecondBusy);

}  // namespace

BENCHMARK_MAIN();
