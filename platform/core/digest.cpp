/*
 * Hashes a byte range with OpenSSL's one-shot digest call and, on request, turns the result into
 * Base64 text.
 */
#include "core/digest.h"

#include <openssl/evp.h>

#include "core/errors.h"

namespace core {

Sha1 sha1(std::string_view bytes) {
    Sha1 digest{};
    unsigned int tamanho = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &tamanho, EVP_sha1(), nullptr) != 1 ||
        tamanho != digest.size())
        throw Exception("SHA-1 digest failed");
    return digest;
}

std::string sha1Base64(std::string_view bytes) {
    const Sha1 digest = sha1(bytes);
    // 20 bytes give 28 Base64 characters and the terminating zero.
    std::array<unsigned char, 32> base64{};
    const int n = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
    // The returned length n leaves out the terminating zero, so the string holds just the 28
    // characters.
    return std::string(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(n));
}

} // namespace core
