#include "core/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length around the thresholds of the inline copy, at several offsets,
// writes exactly the bytes memcpy writes and nothing beside them.
TEST(CopyBytes, CopiesEveryLengthExactly) {
    std::string origem(64, '\0');
    for (std::size_t i = 0; i < origem.size(); ++i) origem[i] = static_cast<char>('A' + i % 26);
    for (std::size_t desvio : {0u, 1u, 3u, 7u}) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::string esperado(64, '.'), feito(64, '.');
            std::memcpy(esperado.data() + desvio, origem.data() + 5, n);
            core::copyBytes(feito.data() + desvio, origem.data() + 5, n);
            EXPECT_EQ(feito, esperado) << "n=" << n << " offset=" << desvio;
        }
    }
}

} // namespace
