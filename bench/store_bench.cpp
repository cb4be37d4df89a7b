// Cost of answering one page request from the store, against a bare decode of the same stream
// into a buffer allocated once: the difference is what the store adds per request.

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "store/page_store.hpp"

namespace {

using qorvi::store::EmbeddedAsset;

const EmbeddedAsset& asset(std::size_t index) {
    return qorvi::store::embedded_page_assets()[index];
}

void store_request(benchmark::State& state) {
    const auto& entry = asset(static_cast<std::size_t>(state.range(0)));
    const qorvi::store::PageStore store(
        std::make_shared<qorvi::store::AssetTable>(qorvi::store::embedded_page_assets()),
        "qorvi://localhost");
    const std::string address = "qorvi://localhost" + std::string(entry.key);
    for (auto _ : state) {
        auto answer = store.handle(address);
        benchmark::DoNotOptimize(answer);
    }
    state.SetLabel(std::string(entry.key));
}

void bare_decode(benchmark::State& state) {
    const auto& entry = asset(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(entry.size);
    for (auto _ : state) {
        std::size_t size = out.size();
        const auto result =
            BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size, out.data());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(entry.key));
}

void each_asset(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < qorvi::store::embedded_page_assets().size(); ++i) {
        b->Arg(static_cast<std::int64_t>(i));
    }
}

BENCHMARK(store_request)->Apply(each_asset)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(bare_decode)->Apply(each_asset)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The same two loops for an instruction counter (callgrind with --toggle-collect=measured_loop),
// which, unlike a clock, does not move with whatever else the machine is doing.
extern "C" __attribute__((noinline)) void measured_loop(bool store, std::size_t index, int n) {
    const auto& entry = asset(index);
    if (store) {
        const qorvi::store::PageStore pages(
            std::make_shared<qorvi::store::AssetTable>(qorvi::store::embedded_page_assets()),
            "qorvi://localhost");
        const std::string address = "qorvi://localhost" + std::string(entry.key);
        for (int i = 0; i < n; ++i) {
            auto answer = pages.handle(address);
            benchmark::DoNotOptimize(answer);
        }
        return;
    }
    std::vector<std::uint8_t> out(entry.size);
    for (int i = 0; i < n; ++i) {
        std::size_t size = out.size();
        benchmark::DoNotOptimize(
            BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size, out.data()));
    }
}

//   qorvi_store_bench [benchmark options]
//   qorvi_store_bench --loop store|bare INDEX N
//   qorvi_store_bench --keys
int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--keys") {
        for (const auto& entry : qorvi::store::embedded_page_assets()) {
            std::printf("%.*s\n", static_cast<int>(entry.key.size()), entry.key.data());
        }
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--loop") {
        measured_loop(std::string(argv[2]) == "store", std::stoul(argv[3]), std::stoi(argv[4]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
