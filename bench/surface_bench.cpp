// Costs of the surface's common operations: a full-screen fill, a full
// console screen of cells, a line of screen-font text and a save and restore
// of the message box's rectangle.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/video/console.h"
#include "platform/video/surface.h"

namespace {

void StartGraphicsForBench() {
  ResetSurface();
  InitGraphics();
}

void BM_FillScreen(benchmark::State& state) {
  StartGraphicsForBench();
  int colour = 0;
  for (auto _ : state) {
    FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
    colour = (colour + 1) & 15;
    benchmark::DoNotOptimize(Framebuffer());
  }
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_FillScreen);

// 25 rows of 80 cells, half single-byte and half double-byte characters:
// the same screen again (every cell shows its character already, as figures
// that did not change) or a different one every time (every cell painted).
void ConsoleScreen(benchmark::State& state, bool changing) {
  StartGraphicsForBench();
  char single[2][kTextColumns + 1], wide[2][kTextColumns + 1];
  for (int v = 0; v < 2; ++v) {
    for (int i = 0; i < kTextColumns; ++i) single[v][i] = static_cast<char>('0' + (i + v) % 10);
    for (int i = 0; i < kTextColumns; i += 2) {
      wide[v][i] = '\x91', wide[v][i + 1] = v ? '\x53' : '\x54';  // 全, 前
    }
  }
  int v = 0;
  for (auto _ : state) {
    for (int row = 1; row <= kTextRows; ++row) {
      ConsoleGotoXY(1, row);
      ConsoleWrite(row % 2 ? single[v] : wide[v], kTextColumns);
    }
    if (changing) v ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kTextColumns * kTextRows);
}
void BM_ConsoleScreen(benchmark::State& state) { ConsoleScreen(state, false); }
BENCHMARK(BM_ConsoleScreen);
void BM_ConsoleScreenChanging(benchmark::State& state) { ConsoleScreen(state, true); }
BENCHMARK(BM_ConsoleScreenChanging);

// One value as the measuring screens write it every second, a new one each
// time.
void BM_ConsoleValue(benchmark::State& state) {
  StartGraphicsForBench();
  long value = 0;
  for (auto _ : state) {
    ConsoleGotoXY(68, 11);
    ConsolePrintf("%9ld ", value++);
  }
}
BENCHMARK(BM_ConsoleValue);

void BM_DrawTextLine(benchmark::State& state) {
  StartGraphicsForBench();
  const char* text = "\x82\x73\x82\x6E\x82\x71\x82\x6C\x82\x60 for DOS/V  Ver0.54";
  for (auto _ : state) DrawText(0, 0, text, 15);
}
BENCHMARK(BM_DrawTextLine);

void BM_MessageBoxSaveRestore(benchmark::State& state) {
  StartGraphicsForBench();
  std::vector<uint8_t> block(ImageSize(148, 144, 484, 232));
  for (auto _ : state) {
    GetImage(148, 144, 484, 232, block.data());
    PutImage(148, 144, block.data());
  }
}
BENCHMARK(BM_MessageBoxSaveRestore);

void BM_Screenshot(benchmark::State& state) {
  StartGraphicsForBench();
  for (int i = 0; i < 16; ++i) FillRect(i * 40, 0, i * 40 + 39, 479, i);
  for (auto _ : state) WriteScreenshot("/tmp/surface_bench.png");
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
