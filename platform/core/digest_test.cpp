#include "core/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The published test vectors, and a zero byte inside the input that counts
// like any other.
TEST(Digest, Sha1OfTheBytesAsTheyStandInBase64) {
    const struct {
        std::string bytes;
        const char* base64;
    } casos[] = {
        {"", "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {"abc", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {std::string("a\0b", 3), "Sj3sLR+CRSgIVcQtsO5COfkX/bg="},
    };
    for (const auto& c : casos) EXPECT_EQ(core::sha1Base64(c.bytes), c.base64) << c.bytes.size();
}

// The digest's bytes in their order: SHA-1("abc") is a9 99 3e ... d8 9d.
TEST(Digest, Sha1BytesInTheirOrder) {
    const core::Sha1 d = core::sha1("abc");
    EXPECT_EQ(d[0], 0xa9);
    EXPECT_EQ(d[1], 0x99);
    EXPECT_EQ(d[18], 0xd8);
    EXPECT_EQ(d[19], 0x9d);
}

} // namespace
