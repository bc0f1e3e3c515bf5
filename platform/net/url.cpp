#include "net/url.h"

#include <cstdint>

#include "core/utf.h"

namespace net {

namespace {

bool CopiadoNaURL(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
    case u'@': case u'!': case u'$': case u'\'': case u'(': case u')':
    case u'*': case u'-': case u'.': case u'_':
        return true;
    default:
        return false;
    }
}

void AcrescentaByte(std::string& saida, std::uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    saida.push_back('%');
    saida.push_back(kHex[b >> 4]);
    saida.push_back(kHex[b & 0x0F]);
}

void AcrescentaCodigo(std::string& saida, char32_t cp) {
    if (cp < 0x80) {
        AcrescentaByte(saida, static_cast<std::uint8_t>(cp));
    } else if (cp < 0x800) {
        AcrescentaByte(saida, static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        AcrescentaByte(saida, static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        AcrescentaByte(saida, static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        AcrescentaByte(saida, static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    }
}

bool Alta(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Baixa(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

std::string CodificaURL(std::string_view texto) {
    const std::u16string unidades = core::toUtf16(texto);
    std::string saida;
    saida.reserve(unidades.size() * 3);
    for (std::size_t i = 0; i < unidades.size(); ++i) {
        const char16_t c = unidades[i];
        if (c == 0) break;
        if (CopiadoNaURL(c)) {
            saida.push_back(static_cast<char>(c));
        } else if (c == u' ') {
            saida.push_back('+');
        } else if (Alta(c) && i + 1 < unidades.size() && Baixa(unidades[i + 1])) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                (static_cast<char32_t>(unidades[i + 1]) - 0xDC00);
            AcrescentaCodigo(saida, cp);
            ++i;
        } else if (Alta(c) || Baixa(c)) {
            AcrescentaCodigo(saida, 0xFFFD);  // a lone surrogate has no UTF-8 form
        } else {
            AcrescentaCodigo(saida, c);
        }
    }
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
