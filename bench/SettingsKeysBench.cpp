#include "settings/JsonKeyPositions.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A settings file with `keys` keys of a section of its own, one a line.
std::string FileOfKeys(int keys) {
    std::string text = "{\n \"many\": {\n";
    for (int i = 0; i < keys; ++i) {
        text += "  \"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    }
    return text + "  \"last\": 0\n }\n}\n";
}

// Finding every key's place: the work grows with the file, not with its square.
void KeyPositionsOfAFile(benchmark::State& state) {
    const std::string text = FileOfKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocateJsonKeys(text));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(KeyPositionsOfAFile)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
