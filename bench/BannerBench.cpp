#include "paint/BannerPicture.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// One paint's worth of decoding: every pixel of the strip read, unscrambled and tested.
void DecodeBannerStrip(benchmark::State& state) {
    for (auto _ : state) {
        std::uint32_t drawn = 0;
        ForEachBannerPixel(g_dwBannerPixels, kBannerKey, [&](int x, int y, std::uint32_t colour) {
            drawn += static_cast<std::uint32_t>(x + y) ^ colour;
        });
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(DecodeBannerStrip);

} // namespace
