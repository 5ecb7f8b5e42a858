// How long DelayMs really waits, with the headless display serviced in its
// steps: the reported time per iteration against the argument in ms.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/display.h"
#include "platform/dos/speaker.h"

static void BM_DelayMs(benchmark::State& state) {
  std::string error;
  OpenDisplay("none", error);
  const unsigned ms = static_cast<unsigned>(state.range(0));
  for (auto _ : state) DelayMs(ms);
  CloseDisplay();
}
BENCHMARK(BM_DelayMs)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
