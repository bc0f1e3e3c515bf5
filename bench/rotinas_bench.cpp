// Check-digit routines run once per code typed or read by the serial reader.
#include <benchmark/benchmark.h>

#include <string>

#include "routines/Rotinas.h"

namespace {

const std::string kCodigoBarras = "00193373700000001000500940144816060680935031";

void BM_ValidaDVCodigoBarras(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rotinas::ValidaDVCodigoBarras(kCodigoBarras));
    }
}
BENCHMARK(BM_ValidaDVCodigoBarras);

void BM_SHA1Hex(benchmark::State& state) {
    const std::string texto(64, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rotinas::SHA1Hex(Rotinas::SHA1Texto(texto)));
    }
}
BENCHMARK(BM_SHA1Hex);

} // namespace
