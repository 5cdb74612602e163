// Wall-time benchmarks of every case (Google Benchmark).  Each iteration makes
// one batch of calls over the case's whole input set; the time per call is the
// iteration time divided by the batch, which scripts/bench reads from the
// "calls" counter of the JSON output.
#include <benchmark/benchmark.h>

#include "cases.h"

int main(int argc, char **argv)
{
    for (const geonav_bench::Case &c : geonav_bench::all_cases()) {
        benchmark::RegisterBenchmark(c.name.c_str(), [&c](benchmark::State &state) {
            const geonav_bench::Runner run = c.make();
            for (auto _ : state) {
                run(c.batch);
            }
            state.SetItemsProcessed(state.iterations() * c.batch);
            state.counters["calls"] = c.batch;
        });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
