#include "net/url.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>


namespace net {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// What each byte below 0x80 becomes, as the bytes to write (itself, "+" for
// the blank, or its %XX form) in the low three bytes of a word and how many
// of them count in the top one: a byte is written as one 4-byte store.
struct TabelaURL {
    std::uint32_t forma[128] = {};
    constexpr TabelaURL() {
        for (std::uint32_t c = 0; c < 128; ++c) {
            const bool copiado = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                 c == '@' || c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                                 c == '-' || c == '.' || c == '_';
            if (copiado || c == ' ') {
                forma[c] = (1u << 24) | (copiado ? c : static_cast<std::uint32_t>('+'));
            } else {
                const auto alto = static_cast<std::uint32_t>(static_cast<unsigned char>(kHex[c >> 4]));
                const auto baixo = static_cast<std::uint32_t>(static_cast<unsigned char>(kHex[c & 0x0F]));
                forma[c] = (3u << 24) | (baixo << 16) | (alto << 8) | static_cast<std::uint32_t>('%');
            }
        }
    }
};
constexpr TabelaURL kTabela;

char* AcrescentaByte(char* p, std::uint8_t b) {
    p[0] = '%';
    p[1] = kHex[b >> 4];
    p[2] = kHex[b & 0x0F];
    return p + 3;
}

// The length of the well-formed UTF-8 sequence at s[i] (a code point of two
// to four bytes, not overlong, not a surrogate, at most U+10FFFF); 0 when the
// bytes there are not one, which reads as U+FFFD.
std::size_t Sequencia(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0, minimo = 0;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; minimo = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; minimo = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; minimo = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

// The bytes of a well-formed code point are its UTF-8 form as they stand:
// they are written in their %XX forms without decoding the text. The text is
// written through a small buffer of its own, appended to `saida` as it fills
// (the output is never filled with zeros first).
void AcrescentaCodificado(std::string& saida, std::string_view texto) {
    constexpr std::size_t kBloco = 1024;
    // A byte takes at most three characters and its store four; a code
    // point twelve; a stray byte nine (U+FFFD).
    char buffer[kBloco + 16];
    char* p = buffer;
    auto esvazia = [&] {
        saida.append(buffer, static_cast<std::size_t>(p - buffer));
        p = buffer;
    };
    saida.reserve(saida.size() + texto.size() * 3);
    const auto* t = reinterpret_cast<const unsigned char*>(texto.data());
    const std::size_t fim = texto.size();
    for (std::size_t i = 0; i < fim;) {
        if (p - buffer > static_cast<std::ptrdiff_t>(kBloco - 12)) esvazia();
        const auto b = t[i];
        if (b < 0x80) {
            if (b == 0) break;
            // A run of ASCII bytes, as many as the buffer has room for.
            const std::size_t cabem = (kBloco - static_cast<std::size_t>(p - buffer)) / 3;
            const std::size_t ate = std::min(fim, i + std::max<std::size_t>(cabem, 1));
            std::size_t k = i;
            for (; k < ate; ++k) {
                const unsigned char a = t[k];
                if (a >= 0x80 || a == 0) break;
                const std::uint32_t forma = kTabela.forma[a];
                if constexpr (std::endian::native == std::endian::little) {
                    std::memcpy(p, &forma, 4);   // the fourth byte is written over or dropped
                } else {
                    p[0] = static_cast<char>(forma);
                    p[1] = static_cast<char>(forma >> 8);
                    p[2] = static_cast<char>(forma >> 16);
                }
                p += forma >> 24;
            }
            i = k;
        } else if (const std::size_t n = Sequencia(texto, i)) {
            for (std::size_t k = 0; k < n; ++k) p = AcrescentaByte(p, t[i + k]);
            i += n;
        } else {
            for (std::uint8_t r : {0xEF, 0xBF, 0xBD}) p = AcrescentaByte(p, r);
            ++i;
        }
    }
    esvazia();
}

std::string CodificaURL(std::string_view texto) {
    std::string saida;
    AcrescentaCodificado(saida, texto);
    return saida;
}

std::string CodificaSegmentoURL(std::string_view texto) {
    std::string saida;
    for (char c : CodificaURL(texto)) {
        if (c == '+') saida += "%20";   // CodificaURL writes a literal "+" as %2B
        else saida.push_back(c);
    }
    if (!saida.empty() && saida.find_first_not_of('.') == std::string::npos) {
        std::string pontos;
        for (std::size_t i = 0; i < saida.size(); ++i) pontos += "%2E";
        saida = pontos;
    }
    return saida;
}

} // namespace net
