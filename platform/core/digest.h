#pragma once
// SHA-1 digests (FIPS 180) of bytes taken as they stand, through OpenSSL.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

using Sha1 = std::array<std::uint8_t, 20>;

// Raises core::Exception "SHA-1 digest failed" when the library refuses.
Sha1 sha1(std::string_view bytes);

// The digest in standard Base64 with its fill (28 characters).
std::string sha1Base64(std::string_view bytes);

} // namespace core
