#include "net/url.h"

#include <gtest/gtest.h>

#include <string>

using net::CodificaURL;

TEST(CodificaURL, TabelaDeTextos) {
    struct Caso { std::string texto, codificado; };
    const Caso casos[] = {
        {"a b&c=1/2", "a+b%26c%3D1%2F2"},
        {"ação", "a%C3%A7%C3%A3o"},
        {"~", "%7E"},
        {"50%", "50%25"},
        {"", ""},
        {"AZaz09@!$'()*-._", "AZaz09@!$'()*-._"},
        {"+,;:#?\"<>", "%2B%2C%3B%3A%23%3F%22%3C%3E"},
        {"\t\r\n\x7f", "%09%0D%0A%7F"},
        {"\xc2\x80", "%C2%80"},                       // U+0080, the first code of two bytes
        {"\xe2\x82\xac", "%E2%82%AC"},                // euro sign, three bytes
        {"\xef\xbf\xbf", "%EF%BF%BF"},                // last code of the BMP
        {"\xf0\x9f\x98\x80", "%F0%9F%98%80"},         // an emoji: one code point, four bytes
        {"x\xf4\x8f\xbf\xbfy", "x%F4%8F%BF%BFy"},     // U+10FFFF
        {"\xff", "%EF%BF%BD"},                        // invalid UTF-8 reads as U+FFFD
        // Each byte of a sequence that is not a code point reads as U+FFFD,
        // and the text goes on at the next byte.
        {"a\xc0\xaf" "b", "a%EF%BF%BD%EF%BF%BDb"},   // overlong "/"
        {"\xed\xa0\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate written as UTF-8
        {"\xe2\x82", "%EF%BF%BD%EF%BF%BD"},          // cut short at the end
        {"\xe2\x82x\xc3\xa7", "%EF%BF%BD%EF%BF%BDx%C3%A7"},
        {"\xf4\x90\x80\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // above U+10FFFF
        {"\x80\x80\x80\x80\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // nine a byte
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CodificaURL(c.texto), c.codificado);
    }
}

TEST(CodificaURL, ParaNoPrimeiroNUL) {
    using namespace std::string_literals;
    EXPECT_EQ(CodificaURL("ab\0cd"s), "ab");
    EXPECT_EQ(CodificaURL("\0x"s), "");
}

// Each byte below 128 as the rule names it, alone and in long runs of
// mixed bytes, and the appending form after a text already there (a run that
// ends in a stray byte grows the room it takes).
TEST(CodificaURL, CadaByteASCIIEAcrescentado) {
    auto regra = [](unsigned char c) -> std::string {
        const std::string copiados = "@!$'()*-._";
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            copiados.find(static_cast<char>(c)) != std::string::npos)
            return std::string(1, static_cast<char>(c));
        if (c == ' ') return "+";
        const char* hex = "0123456789ABCDEF";
        return std::string{'%', hex[c >> 4], hex[c & 0x0F]};
    };
    std::string todos, esperado;
    for (int c = 1; c < 128; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CodificaURL(std::string(1, static_cast<char>(c))), regra(static_cast<unsigned char>(c)));
        todos += static_cast<char>(c);
        esperado += regra(static_cast<unsigned char>(c));
    }
    struct Caso { std::string antes, texto, codificado; };
    const Caso casos[] = {
        {"", todos + todos + todos, esperado + esperado + esperado},
        {"arquivo=", todos, "arquivo=" + esperado},
        {"x", "Formato=tx2\r\n" + std::string(40, '\xff'), "xFormato%3Dtx2%0D%0A" + [] {
             std::string r;
             for (int i = 0; i < 40; ++i) r += "%EF%BF%BD";
             return r;
         }()},
        {"a&b=", "", "a&b="},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.antes);
        std::string saida = c.antes;
        net::AcrescentaCodificado(saida, c.texto);
        EXPECT_EQ(saida, c.codificado);
    }
}

namespace {

TEST(CodificaSegmentoURL, OneSegmentWhateverTheValue) {
    const std::pair<std::string, std::string> casos[] = {
        {"ORD-7", "ORD-7"},
        {"../orders/ORD-7/void?amount=1#", "..%2Forders%2FORD-7%2Fvoid%3Famount%3D1%23"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a b+c", "a%20b%2Bc"},
        {"...x", "...x"},
        {"", ""},
    };
    for (const auto& [valor, esperado] : casos) EXPECT_EQ(net::CodificaSegmentoURL(valor), esperado) << valor;
}

} // namespace
