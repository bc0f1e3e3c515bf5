#pragma once
// The colour of a log line a builder hands its screen: the screen's own
// colour value (red in the low byte, then green and blue), so a screen passes
// it on to its log unchanged.
#include <cstdint>

namespace TX2 {

using CorLog = std::int32_t;
inline constexpr CorLog corLogPreta = 0x000000;
inline constexpr CorLog corLogVermelha = 0x0000FF;

} // namespace TX2
