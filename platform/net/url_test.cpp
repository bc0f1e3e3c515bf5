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
