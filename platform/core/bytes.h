#pragma once
// Copies of short byte runs, made inline.
//
// Most texts copied a value at a time are a few bytes long (a code, a
// number, a date); for them a call to memcpy costs more than the copy. Up to
// 16 bytes are moved here by two overlapping loads and stores; longer runs go
// to memcpy.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace core {

// memcpy(to, from, n) for runs that do not overlap.
inline void copyBytes(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        // 1 to 3 bytes: the first, the middle and the last.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

} // namespace core
