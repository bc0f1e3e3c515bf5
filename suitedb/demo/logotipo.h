#pragma once
// A small company logo for the demo: a 24-bit Windows bitmap (BMP) drawn from a
// colour and a seed (a coloured field with a band and a disc).
#include <cstdint>
#include <vector>

namespace suitedb::demo {

std::vector<std::uint8_t> logotipoBmp(std::uint32_t rgb, std::uint64_t seed, int width = 160, int height = 80);

} // namespace suitedb::demo
