// What choosing the rendering adds to start-up: the environment, the device folder and the
// kernel driver of each render node, as the program reads them before its first web view.

#include <benchmark/benchmark.h>

#include "platform/gtk/web/rendering.hpp"

namespace {

void machine_rendering(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qorvi::gtk::machine_rendering());
    }
}
BENCHMARK(machine_rendering)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
