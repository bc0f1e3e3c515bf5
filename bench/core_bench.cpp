// Rounding and number formatting on the decimal form of the double, each beside
// the plain binary arithmetic or C library call it stands in for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/format.h"
#include "core/round.h"

namespace {

std::vector<double> amounts() {
    std::vector<double> v;
    v.reserve(1024);
    unsigned x = 12345;
    for (int i = 0; i < 1024; ++i) {
        x = x * 1103515245u + 12345u;
        v.push_back(static_cast<double>(x % 10000000u) / 1000.0);
    }
    return v;
}

void BM_RoundTo(benchmark::State& state) {
    const auto v = amounts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::roundTo(v[i++ & 1023], 2));
    }
}
BENCHMARK(BM_RoundTo);

// The floor: binary scaling, which rounds 2.675 the wrong way.
void BM_RoundBinaryScaling(benchmark::State& state) {
    const auto v = amounts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::round(v[i++ & 1023] * 100.0) / 100.0);
    }
}
BENCHMARK(BM_RoundBinaryScaling);

void BM_FormatFloat(benchmark::State& state) {
    const auto v = amounts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::formatFloat("###,###,##0.00", v[i++ & 1023]));
    }
}
BENCHMARK(BM_FormatFloat);

void BM_Snprintf(benchmark::State& state) {
    const auto v = amounts();
    std::size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.2f", v[i++ & 1023]));
    }
}
BENCHMARK(BM_Snprintf);

void BM_StrToFloat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::strToFloat("1234,56"));
    }
}
BENCHMARK(BM_StrToFloat);

void BM_Strtod(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtod("1234.56", nullptr));
    }
}
BENCHMARK(BM_Strtod);

} // namespace
