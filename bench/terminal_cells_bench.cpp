// Cost of working out how the cells of a whole screen show in the terminal:
// the block element and colours of each cell, and the text colours. A full
// frame is the worst case (a new screen); a measurement changes few cells.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/display/cell_blocks.h"
#include "platform/video/console.h"
#include "platform/video/surface.h"

namespace {

// Framed panels, bars and text, roughly as the measurement screens look.
void DrawBusyScreen(uint8_t rgb[16][3]) {
  ResetSurface();
  InitGraphics();
  FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
  for (int i = 0; i < 3; ++i) {
    int left = 20 + i * 210;
    FillRect(left - 2, 48, left + 192, 440, 4);
    DrawLine(left - 3, 47, left + 193, 47, 5);
    DrawLine(left - 3, 441, left + 193, 441, 6);
    FillRect(left, 70, left + 190, 431, 0);
    FillRect(left, 50, left + 190, 66, 6);
    DrawText(left + 1, 50, "Title of the panel", 15);
    for (int x = left + 2; x < left + 188; x += 3)
      FillRect(x, 431 - (x * 37) % 300, x + 1, 431, 2 + i);
  }
  for (int row = 5; row < 20; ++row) {
    ConsoleGotoXY(60, row);
    ConsolePuts("12345 67.8");
  }
  for (int i = 0; i < 16; ++i) IndexColour(i, rgb[i]);
}

void BM_BlocksOfAFullScreen(benchmark::State& state) {
  uint8_t rgb[16][3];
  DrawBusyScreen(rgb);
  const uint8_t* frame = Framebuffer();
  for (auto _ : state) {
    for (int row = 0; row < kTextRows; ++row)
      for (int column = 0; column < kTextColumns; ++column)
        benchmark::DoNotOptimize(ChooseCellBlock(
            frame + row * kCellHeight * kScreenWidth + column * kCellWidth, kScreenWidth, rgb));
  }
  state.SetItemsProcessed(state.iterations() * kTextRows * kTextColumns);
}
BENCHMARK(BM_BlocksOfAFullScreen);

void BM_TextColoursOfAFullScreen(benchmark::State& state) {
  uint8_t rgb[16][3];
  DrawBusyScreen(rgb);
  const uint8_t* frame = Framebuffer();
  for (auto _ : state) {
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        uint8_t fg = 0, bg = 0;
        ChooseTextColours(frame + row * kCellHeight * kScreenWidth + column * kCellWidth,
                          kScreenWidth, rgb, 7, fg, bg);
        benchmark::DoNotOptimize(fg + bg);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kTextRows * kTextColumns);
}
BENCHMARK(BM_TextColoursOfAFullScreen);

}  // namespace

BENCHMARK_MAIN();
