/*
 * Checks the Rotinas routines against tables of inputs and worked results; a loop walks each table
 * and its SCOPED_TRACE names the row that failed. The check-digit tests start from one bank slip,
 * given both as bar code and as typed line, and ComDigito spoils single positions of it to show
 * that a wrong digit is noticed. The tests share no changing state except the global number format
 * of core, which one fixture saves and puts back. Input that a routine refuses to convert is
 * expected to raise core::ConvertError, while a wrong length mostly answers false.
 */
#include "routines/Rotinas.h"

#include <gtest/gtest.h>

#include <string>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"

using namespace Rotinas;

namespace {

// A Banco do Brasil bank slip: its 44-digit bar code and the 47-digit typed
// line printed above it.
const std::string kCodigoBarras = "00193373700000001000500940144816060680935031";
// The typed line holds the bar code's digits in another order: bar positions 1-4 and 20-24, then
// 25-34, then 35-44, each group followed by its own field digit (5, 9 and 4), then the bar's check
// digit 3 and its positions 6-19. Changing one constant means changing the other.
const std::string kLinhaDigitavel = "00190500954014481606906809350314337370000000100";

// The typed line with one position (1-based) replaced.
std::string ComDigito(std::string texto, std::size_t posicao, char digito) {
    // The text came in by value, so the shared constants stay as they are. Position 0 would wrap
    // to a huge index, and positions are bytes, which equal characters only because these texts
    // are plain digits.
    texto[posicao - 1] = digito;
    return texto;
}

} // namespace

// ---- Texts -------------------------------------------------------------------

TEST(RotinasTextos, RepeteCaractere) {
    EXPECT_EQ(RepeteCaractere(u'-', 3), "---");
    EXPECT_EQ(RepeteCaractere(u'x', 0), "");
    EXPECT_EQ(RepeteCaractere(u'x', -2), "");
    // The count is of characters: two copies of ç, which take four bytes in UTF-8.
    EXPECT_EQ(RepeteCaractere(u'ç', 2), "çç");
}

TEST(RotinasTextos, RemoveEspacosTiraSoBrancosDasPontas) {
    struct Caso { std::string texto, ambos, direita, esquerda; };
    const Caso casos[] = {
        {"   a b  ", "a b", "   a b", "a b  "},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},  // a tab is not a blank
        {" ação ", "ação", " ação", "ação "},
    };
    for (const auto& c : casos) {
        // The quotes make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE("'" + c.texto + "'");
        EXPECT_EQ(RemoveEspacos(c.texto), c.ambos);
        EXPECT_EQ(RemoveEspacosDireita(c.texto), c.direita);
        EXPECT_EQ(RemoveEspacosEsquerda(c.texto), c.esquerda);
    }
}

TEST(RotinasTextos, PreenchimentoContaOTextoRecebido) {
    struct Caso { std::string texto; int largura; std::string direita, zeros; };
    // The fill comes from the length before trimming, so a result can be shorter than the width:
    // "12" with two trailing blanks at width 5 gets 5 - 4 = 1 fill character and ends three
    // characters long. A fill of zero or less adds nothing and never cuts the text.
    const Caso casos[] = {
        {"12", 5, "   12", "00012"},
        {"123456", 5, "123456", "123456"},
        {" 12", 5, "  12", "0012"},      // the leading blank counts in the fill
        {"12  ", 5, " 12", "012"},
        {"  ", 3, " ", "0"},
        {"ção", 5, "  ção", "00ção"},    // three characters, not five bytes
        {"7", 0, "7", "7"},
        {"7", -3, "7", "7"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.texto + "' " + std::to_string(c.largura));
        EXPECT_EQ(AlinhaDireita(c.texto, c.largura), c.direita);
        EXPECT_EQ(ZerosEsquerda(c.texto, c.largura), c.zeros);
    }
}

TEST(RotinasTextos, ApagaTrecho) {
    struct Caso { std::string texto; int indice, quantidade; std::string esperado; };
    // In the last row the 17 characters are the first sentence and the blank after it; counted in
    // bytes, the é would make the cut stop one character early.
    const Caso casos[] = {
        {"abcdef", 2, 3, "aef"},
        {"abcdef", 1, 1, "bcdef"},
        {"abcdef", 6, 1, "abcde"},
        {"abcdef", 4, 100, "abc"},   // past the end: to the end
        {"abcdef", 7, 1, "abcdef"},  // index past the end: nothing
        {"abcdef", 0, 2, "abcdef"},
        {"abcdef", -1, 2, "abcdef"},
        {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 2, -1, "abcdef"},
        {"", 1, 1, ""},
        {"ação.", 2, 2, "ao."},      // counted in characters
        {"Pagar até 10/05. Após, multa.", 1, 17, "Após, multa."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.texto + "' " + std::to_string(c.indice) + "," + std::to_string(c.quantidade));
        EXPECT_EQ(ApagaTrecho(c.texto, c.indice, c.quantidade), c.esperado);
    }
}

// ---- Dates and numbers -------------------------------------------------------

TEST(RotinasDatas, DecodificaDataHora) {
    EXPECT_EQ(DecodificaDataHora(core::encodeDateTime(2024, 2, 29, 13, 45, 30, 250)),
              (TDataHoraDecomposta{2024, 2, 29, 13, 45, 30, 250}));
    // Day zero of the date-time value is 30/12/1899.
    EXPECT_EQ(DecodificaDataHora(0.0), (TDataHoraDecomposta{1899, 12, 30, 0, 0, 0, 0}));
    EXPECT_EQ(DecodificaDataHora(core::encodeDate(2023, 12, 31) + 0.75),
              (TDataHoraDecomposta{2023, 12, 31, 18, 0, 0, 0}));
}

TEST(RotinasNumeros, FormataNumero15) {
    struct Caso { std::string texto, esperado; };
    // Fifteen is a minimum width: a 14-digit CNPJ gains one zero and an 11-digit CPF four, while
    // sixteen digits come back whole.
    const Caso casos[] = {
        {"12.345-6", "000000000123456"},
        {"abc", "000000000000000"},
        {"", "000000000000000"},
        {"12.345.678/0001-90", "012345678000190"},  // CNPJ
        {"123.456.789-09", "000012345678909"},      // CPF
        {"1234567890123456", "1234567890123456"},   // more digits are kept
        {"000", "000000000000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(FormataNumero15(c.texto), c.esperado);
    }
}

// Puts the global number format back after each test, so that the one that switches to the decimal
// point cannot change the result of the others, whatever order they run in.
class RotinasTextoParaValor : public ::testing::Test {
protected:
    void TearDown() override { core::FormatSettings::global() = salvo_; }
    // Copied when the fixture object is built, which happens before the test body can alter the
    // settings.
    core::FormatSettings salvo_ = core::FormatSettings::global();
};

// Sets no format itself, so it depends on the global settings starting out with the decimal comma.
TEST_F(RotinasTextoParaValor, ComVirgulaDecimal) {
    struct Caso { std::string texto; double padrao, esperado; };
    // Where the text can be read, the default differs from the expected value, so a reading that
    // wrongly fell back to the default would be noticed.
    const Caso casos[] = {
        {"1.234,56", 0, 1234.56},
        {"1.234.567", 0, 1234567},
        {"42", -1, 42},
        {"-3,5", 0, -3.5},
        {"", 7, 7},
        {"abc", 7, 7},
        {"1,2,3", 7, 7},
        {"12abc", -2, -2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_DOUBLE_EQ(TextoParaValor(c.texto, c.padrao), c.esperado);
    }
}

TEST_F(RotinasTextoParaValor, ComPontoDecimalLeInteirosEDecimais) {
    core::FormatSettings::global().decimalSeparator = '.';
    core::FormatSettings::global().thousandSeparator = ',';
    EXPECT_DOUBLE_EQ(TextoParaValor("42", 0), 42);
    EXPECT_DOUBLE_EQ(TextoParaValor("1.5", 0), 1.5);
    EXPECT_DOUBLE_EQ(TextoParaValor("x", 9), 9);
}

// ---- Check digits ------------------------------------------------------------

TEST(RotinasCodigoBarras, BoletoRealEDigitoErrado) {
    // Without position 5, the weights 2 to 9 from the right give a sum of 712; 712 mod 11 is 8,
    // and 11 - 8 = 3 is the digit at that position.
    EXPECT_TRUE(ValidaDVCodigoBarras(kCodigoBarras));
    for (const char errado : {'0', '1', '2', '4', '9'}) {
        SCOPED_TRACE(errado);
        EXPECT_FALSE(ValidaDVCodigoBarras(ComDigito(kCodigoBarras, 5, errado)));
    }
    // A changed digit elsewhere no longer matches the check digit.
    EXPECT_FALSE(ValidaDVCodigoBarras(ComDigito(kCodigoBarras, 44, '2')));
}

TEST(RotinasCodigoBarras, DigitoPorResto) {
    // The same slip with its last two digits changed so that the weighted sum
    // leaves each remainder; the fifth digit is the expected check digit.
    struct Caso { int resto; std::string codigo; };
    // With the last two digits at 00 the sum is 701, and the final digit adds twice its value: 7
    // gives 715, remainder 0; 8 gives 717, remainder 2. Remainders 0, 1 and 10 all lead to digit
    // 1, the others to 11 less the remainder.
    const Caso casos[] = {
        {0, "00191373700000001000500940144816060680935007"},
        {1, "00191373700000001000500940144816060680935002"},
        {10, "00191373700000001000500940144816060680935001"},
        {2, "00199373700000001000500940144816060680935008"},
        {9, "00192373700000001000500940144816060680935006"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resto);
        EXPECT_TRUE(ValidaDVCodigoBarras(c.codigo));
    }
}

TEST(RotinasCodigoBarras, TamanhosForaDoLimite) {
    EXPECT_FALSE(ValidaDVCodigoBarras("0019"));
    EXPECT_FALSE(ValidaDVCodigoBarras(""));
    EXPECT_FALSE(ValidaDVCodigoBarras(kCodigoBarras + "0"));
    // Missing positions count as zeros: "0010" weighs 1 * 2, remainder 2, digit 9.
    EXPECT_TRUE(ValidaDVCodigoBarras("00109"));
    EXPECT_FALSE(ValidaDVCodigoBarras("00101"));
}

TEST(RotinasCodigoBarras, CaractereNaoNumericoLevantaErroDeConversao) {
    // The letter stands in the check digit's own place, the blank of the next case right after it;
    // both raise the error instead of answering false.
    EXPECT_THROW(ValidaDVCodigoBarras("0019x373700000001000500940144816060680935031"), core::ConvertError);
    EXPECT_THROW(ValidaDVCodigoBarras("00193 73700000001000500940144816060680935031"), core::ConvertError);
}

TEST(RotinasLinhaDigitavel, BoletoReal) {
    // The weights 2 and 1 alternate from the right and two-digit products count as the sum of
    // their digits. The fields add up to 25, 31 and 36, so their digits are 5, 9 and 4.
    EXPECT_TRUE(ValidaLinhaDigitavel(kLinhaDigitavel));
    // The general digit (position 33) is not checked.
    EXPECT_TRUE(ValidaLinhaDigitavel(ComDigito(kLinhaDigitavel, 33, '7')));
    // The first 32 characters carry all three field digits.
    EXPECT_TRUE(ValidaLinhaDigitavel(kLinhaDigitavel.substr(0, 32)));
}

TEST(RotinasLinhaDigitavel, DigitoDeCampoErrado) {
    struct Caso { std::size_t posicao; char digito; };
    // The first three rows spoil the field digits themselves, the last three a data digit in each
    // field. Position 20 going from 6 to 0, for example, lowers the second sum from 31 to 28,
    // which calls for 2 where the line has 9.
    const Caso casos[] = {{10, '6'}, {21, '0'}, {32, '5'}, {1, '1'}, {20, '0'}, {31, '0'}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.posicao);
        EXPECT_FALSE(ValidaLinhaDigitavel(ComDigito(kLinhaDigitavel, c.posicao, c.digito)));
    }
}

TEST(RotinasLinhaDigitavel, SomasDosCampos) {
    // Field 1 "000000019": 9*2 = 18 counts 9, plus 1 -> 10, digit 0.
    // Field 2 "0000000009": 18 counts 9, digit 1.  Field 3 all zeros, digit 0.
    const std::string linha = "0000000190" "00000000091" "00000000000" "1" "00000000000000";
    ASSERT_EQ(linha.size(), 47u);
    EXPECT_TRUE(ValidaLinhaDigitavel(linha));
    EXPECT_FALSE(ValidaLinhaDigitavel(ComDigito(linha, 21, '2')));  // 18 counted whole
}

TEST(RotinasLinhaDigitavel, TamanhosENaoNumericos) {
    // One character short of the third field's digit; being all digits, the text is read without
    // error and only then refused for its length.
    EXPECT_FALSE(ValidaLinhaDigitavel(kLinhaDigitavel.substr(0, 31)));
    EXPECT_FALSE(ValidaLinhaDigitavel(kLinhaDigitavel + "0"));
    EXPECT_THROW(ValidaLinhaDigitavel(ComDigito(kLinhaDigitavel, 6, '.')), core::ConvertError);
    // Also too short, but the point is met while the characters are read, before the length is
    // looked at, so this raises an error where the 31-digit text answers false.
    EXPECT_THROW(ValidaLinhaDigitavel("00190.50095"), core::ConvertError);
}

TEST(RotinasDVModulo11Pesos2a7, Digitos) {
    struct Caso { std::string numero, digito; };
    // "1234567" sums 2 + 14 + 18 + 20 + 20 + 18 + 14 = 106, remainder 7, digit 4. With the leading
    // blank, 1 and 2 move one place left to weights 4 and 3: sum 10, digit 1.
    const Caso casos[] = {
        {"1", "9"},         // 0000001: weight 2, sum 2
        {"1234567", "4"},
        {"12", "4"},        // 0000012
        {" 12", "1"},       // the blank counts in the fill: 000012 then a zero position
        {"6", "0"},         // remainder 1
        {"", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.numero + "'");
        EXPECT_EQ(DVModulo11Pesos2a7(c.numero), c.digito);
    }
    EXPECT_THROW(DVModulo11Pesos2a7("12a"), core::ConvertError);
    EXPECT_THROW(DVModulo11Pesos2a7("12345678"), core::ConvertError);
}

TEST(RotinasDVModulo11, ChaveDeAcessoEPesos) {
    // An NF-e access key: 43 digits and its check digit 5 (remainder 6).
    const std::string chave = "5206043300991100250655012000000780026730161";
    // The same remainder 6 serves both calls: 11 - 6 = 5 as a digit, and 6 itself when the raw
    // remainder is asked for.
    EXPECT_EQ(DVModulo11(chave, 9, false), "5");
    EXPECT_EQ(DVModulo11(chave, 9, true), "6");

    struct Caso { std::string texto; int pesoMaximo; bool bruto; std::string esperado; };
    const Caso casos[] = {
        {"5", 9, true, "10"},       // the raw remainder, without 11 - r
        {"5", 9, false, "1"},
        {"10000000", 9, false, "2"},  // leading 1 weighted 9
        {"10000000", 7, false, "8"},  // weights start over: leading 1 weighted 3
        {"", 9, false, "0"},
        {"0", 9, true, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto + " " + std::to_string(c.pesoMaximo));
        EXPECT_EQ(DVModulo11(c.texto, c.pesoMaximo, c.bruto), c.esperado);
    }
    // The hyphen is an error here, whereas DVModulo10ou11 skips it.
    EXPECT_THROW(DVModulo11("12-3", 9, false), core::ConvertError);
}

TEST(RotinasDVModulo10ou11, Digitos) {
    struct Caso { std::string texto; int base, esperado; };
    // "261533" in base 10 gives, from the right, 6 + 3 + 1 + 1 + 3 + 2 = 16, so digit 4. The ten
    // fives in base 11 show the weights returning to 2 after 9: 5 * (44 + 2 + 3) = 245, remainder
    // 3, digit 8.
    const Caso casos[] = {
        {"261533", 10, 4},
        {"5", 10, 9},           // 10 adds 1
        {"19", 10, 0},          // 18 adds 9, plus 1: multiple of 10
        {"", 10, 0},
        {"abc", 10, 0},
        {"12-3", 10, 0},        // read as 123: 6 + 2 + 2 = 10
        {"2615-33", 10, 4},
        {"5555555555", 11, 8},
        {"6", 11, 0},           // remainder 1
        {"14", 11, 0},          // remainder 0
        {"1.2-3", 11, 6},       // read as 123: 6 + 6 + 4 = 16, remainder 5
        {"261533", 12, 0},
        {"261533", 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto + " base " + std::to_string(c.base));
        EXPECT_EQ(DVModulo10ou11(c.texto, c.base), c.esperado);
    }
}

// ---- Digests and encodings ---------------------------------------------------

TEST(RotinasSHA1, DigereNBytesDaFormaUtf16) {
    struct Caso { std::string texto, hex; };
    // The first literal is split in two because the c is itself a hexadecimal digit and would be
    // taken into the escape before it.
    const Caso casos[] = {
        // The FIPS 180 vector "abc": the text whose first three UTF-16LE bytes are 61 62 63.
        {"\xE6\x89\xA1" "cx", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // Empty text: zero bytes.
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // abc digests 61 00 62.
        {"abc", "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
        // ação digests 61 00 e7 00.
        {"ação", "3d92dbe86c8fdedb847ed7af0916fca6a9ef9370"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(SHA1Hex(SHA1Texto(c.texto)), c.hex);
    }
}

TEST(RotinasSHA1, HexMinusculoNaOrdemDoDigest) {
    TDigestSHA1 d{};
    d[0] = 0xAB;
    d[1] = 0x0F;
    d[19] = 0xF0;
    // The 17 bytes left at zero give the 34 zeros, and 0x0F must keep its leading zero.
    EXPECT_EQ(SHA1Hex(d), "ab0f" + std::string(34, '0') + "f0");
}

TEST(RotinasCodifica6Bits, Alfabeto) {
    struct Caso { std::string texto, esperado; };
    // "abc" is 01100001 01100010 01100011, regrouped as 24, 22, 9 and 35, hence O, M, 9 and Z. A
    // last group that is short is filled with zero bits on the right: "a" gives 24 and 16, "OG".
    const Caso casos[] = {
        {"abc", "OM9Z"},
        {"ab", "OM8"},
        {"a", "OG"},
        {"", ""},
        {"\xC3\xBF", "/m"},             // one character of code 255, not two bytes
        {"\x01\x02\x03", "0G83"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Codifica6Bits(c.texto), c.esperado);
    }
    EXPECT_THROW(Codifica6Bits("a€"), core::ConvertError);
}
