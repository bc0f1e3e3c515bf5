/*
 * Checks the slip and collection code functions against tables of known codes, running each table
 * row through conversion, check and decomposition. The tables `kLinhas` and `kArrecadacao` are
 * shared by several tests, and wrong inputs are made by changing one character of a good row, so
 * that a refusal can have one cause only. Messages are compared as text, which means that
 * rewording one in the code breaks a test here. The last test covers the routing of reader packets
 * and their trimming.
 */
#include "payables/CodigoBarras.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"

namespace {

using Pagar::LayoutCodigo;

// Published typed lines of bank slips (Banco do Brasil and Bradesco samples)
// with the bar codes they stand for; both check digits were recomputed by hand.
struct Linha { const char* linha; const char* codigo; };
// Each row holds the 47-character typed line first and its 44-character bar code second. Tests
// below index these rows and change fixed positions in them, so replacing a row means checking
// those positions again.
const Linha kLinhas[] = {
    {"00190000090114971860168524522114675860000102656", "00196758600001026560000001149718606852452211"},
    {"23793381286008301352856000063307789840000150000", "23797898400001500003381260083013525600006330"},
};

TEST(CodigoBarras, LinhaDigitavelViraCodigoDeBarras) {
    for (const auto& c : kLinhas) {
        // The converted code is fed to the check as well, so a row proves the order of the pieces
        // and the general digit together.
        const std::string codigo = Pagar::LinhaDigitavelParaCodBarra(c.linha);
        EXPECT_EQ(codigo, c.codigo) << c.linha;
        EXPECT_EQ(Pagar::VerificaCodigoBoleto(codigo, LayoutCodigo::CodigoBarra), std::nullopt);
        EXPECT_EQ(Pagar::VerificaCodigoBoleto(c.linha, LayoutCodigo::LinhaDigitavel), std::nullopt);
    }
    // A short line gives what its characters give, without a length check.
    EXPECT_EQ(Pagar::LinhaDigitavelParaCodBarra("0019000009"), "001900000");
}

// The bar code gives back its published typed line; a text that is not a
// whole bar code gives none.
TEST(CodigoBarras, CodigoDeBarrasViraLinhaDigitavel) {
    for (const auto& c : kLinhas) EXPECT_EQ(Pagar::CodBarraParaLinhaDigitavel(c.codigo), c.linha) << c.codigo;
    // Besides the empty text, these are 43 digits and 43 digits followed by a letter. The last has
    // the right length and fails on its content alone.
    for (const char* nao : {"", "0019675860000102656000000114971860685245221", "0019675860000102656000000114971860685245221X"})
        EXPECT_EQ(Pagar::CodBarraParaLinhaDigitavel(nao), "") << nao;
}

// A typed line whose field digits are right but whose rebuilt bar code fails
// its general digit is a slip the bank refuses.
TEST(CodigoBarras, LinhaDigitavelComDigitoGeralErradoERecusada) {
    // The digit under test is the 0 at position 33, just before the due-date factor and value
    // 16000000250000.
    const char* const linha = "34191091233456789012334567890123016000000250000";
    // Shows that the refusal below comes from a rebuilt code with a wrong digit, not from an empty
    // one.
    ASSERT_FALSE(Pagar::LinhaDigitavelParaCodBarra(linha).empty());
    const auto r = Pagar::VerificaCodigoBoleto(linha, LayoutCodigo::LinhaDigitavel);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mensagem, "Atenção! Linha Digitável Incorreta!\rDígito verificador do Código de Barras não confere!");
}

TEST(CodigoBarras, VerificacaoDoCodigoNaSaida) {
    struct Caso { std::string codigo; LayoutCodigo layout; const char* inicioMensagem; };
    std::string digitoErrado = kLinhas[0].codigo;
    // Index 4 is position 5, the general digit, which is 6 in this row.
    digitoErrado[4] = '1';
    std::string campoErrado = kLinhas[1].linha;
    // Index 9 is position 10, the check digit of the first field. Picking 0 or 1 by the current
    // value makes sure the character really changes.
    campoErrado[9] = campoErrado[9] == '0' ? '1' : '0';
    const Caso casos[] = {
        {std::string(kLinhas[0].codigo) + "1", LayoutCodigo::CodigoBarra,
         "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
        {digitoErrado, LayoutCodigo::CodigoBarra, "Atenção! Código de Barra Incorreto!\rDígito verificador"},
        {std::string(kLinhas[0].linha) + "0", LayoutCodigo::LinhaDigitavel,
         "Atenção! Quantidade de dígitos da Linha Digitável Incorreta!"},
        {campoErrado, LayoutCodigo::LinhaDigitavel, "Atenção! Linha Digitável Incorreta!\rDac´s"},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaCodigoBoleto(c.codigo, c.layout);
        ASSERT_TRUE(r.has_value()) << c.codigo;
        // `rfind` from position 0 is a starts-with test, so the table needs only the opening of
        // each message.
        EXPECT_EQ(r->mensagem.rfind(c.inicioMensagem, 0), 0u) << r->mensagem;
        EXPECT_EQ(r->tipo, Pagar::TipoMensagem::Erro);
    }
    // A letter in a bar code is a conversion error of the check-digit routine.
    EXPECT_THROW(Pagar::VerificaCodigoBoleto("0019X758600001026560000001149718606852452211", LayoutCodigo::CodigoBarra),
                 core::ConvertError);
}

TEST(CodigoBarras, ModalidadesVerificadasEMapeamento) {
    EXPECT_TRUE(Pagar::ModalidadeVerificadaExata("30", {"13", "19", "28", "30", "31"}));
    EXPECT_FALSE(Pagar::ModalidadeVerificadaExata("01", {"13", "19", "28", "30", "31"}));
    // Modalities are texts: 071 and 081 have the same length and differ in one character, and the
    // exact test must tell them apart.
    EXPECT_FALSE(Pagar::ModalidadeVerificadaExata("071", {"081"}));
    EXPECT_TRUE(Pagar::ModalidadeVerificadaNaLista("31", "30, 31"));
    EXPECT_TRUE(Pagar::ModalidadeVerificadaNaLista("COB", "CAB, COB"));
    EXPECT_FALSE(Pagar::ModalidadeVerificadaNaLista("11", "30, 31"));
    // An empty modality must be refused even though an empty text is found inside any list.
    EXPECT_FALSE(Pagar::ModalidadeVerificadaNaLista("", "30, 31"));
    EXPECT_FALSE(Pagar::CodigoParaMapear("!"));
    EXPECT_FALSE(Pagar::CodigoParaMapear(""));
    EXPECT_TRUE(Pagar::CodigoParaMapear("1"));
}

// Collection codes: two published utility bills and codes built for the cases
// (segment 1 with a date at 20, segment 6 with a CNPJ root and a date at 24).
struct Arrecadacao {
    // Each code is cut into four runs of 11, and each expected block is one run plus its own digit
    // as the twelfth character.
    const char* codigo;
    std::array<const char*, 4> blocos;
    double valor;
    int ano, mes, dia;   // 0: no date taken
};
// The first two rows carry no readable date: from position 20 they hold 10018097 and 02002405,
// whose months 80 and 24 do not exist. The third reads 20270315 from position 20, the fourth
// 20270410 from position 24.
const Arrecadacao kArrecadacao[] = {
    {"83620000000667800481001809756573100158963608",
     {"836200000005", "667800481000", "180975657313", "001589636081"}, 66.78, 0, 0, 0},
    {"84670000001435900240200240500024384221010811",
     {"846700000017", "435900240209", "024050002435", "842210108119"}, 143.59, 0, 0, 0},
    {"81800000001234500012027031512345678901234567",
     {"818000000012", "234500012021", "703151234565", "789012345675"}, 123.45, 2027, 3, 15},
    {"86610000005000012345678202704101234567890123",
     {"866100000052", "000012345674", "820270410120", "345678901231"}, 500.00, 2027, 4, 10},
};

TEST(CodigoBarras, DecomposicaoDeCodigosDeArrecadacao) {
    for (const auto& c : kArrecadacao) {
        // The issue date lies before both dates in the table, so a missing date can only come from
        // the code itself.
        const auto r = Pagar::DecompoeCodBarraArrecadacao(c.codigo, core::encodeDate(2026, 1, 1));
        EXPECT_EQ(r.codigoBarra, c.codigo);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(r.linhaDigitavelBloco[i], c.blocos[i]) << c.codigo;
        EXPECT_EQ(r.linhaDigitavel().size(), 48u);
        EXPECT_DOUBLE_EQ(r.Valor, c.valor) << c.codigo;
        const core::DateTime esperado = c.ano ? core::encodeDate(c.ano, c.mes, c.dia) : 0;
        EXPECT_EQ(r.DataVencimento, esperado) << c.codigo;
        // Called without an issue date, so just the readability of the date decides.
        EXPECT_EQ(Pagar::CodBarraArrecadacaoTemData(c.codigo), c.ano != 0);
    }
}

TEST(CodigoBarras, DataAnteriorAEmissaoNaoETomada) {
    // One day after the date in the code, the smallest difference that must reject it.
    const auto r = Pagar::DecompoeCodBarraArrecadacao(kArrecadacao[2].codigo, core::encodeDate(2027, 3, 16));
    EXPECT_EQ(r.DataVencimento, 0);
    EXPECT_FALSE(Pagar::CodBarraArrecadacaoTemData(kArrecadacao[2].codigo, core::encodeDate(2027, 3, 16)));
    // On the issue date itself the date is taken.
    EXPECT_GT(Pagar::DecompoeCodBarraArrecadacao(kArrecadacao[2].codigo, core::encodeDate(2027, 3, 15)).DataVencimento, 0);
}

TEST(CodigoBarras, RecusasDaDecomposicao) {
    struct Caso { std::string codigo; const char* mensagem; };
    std::string dvErrado = kArrecadacao[0].codigo;
    // Index 3 is position 4, the general digit; this row has 2 there.
    dvErrado[3] = '9';
    const Caso casos[] = {
        {std::string(kArrecadacao[0].codigo) + "0", "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
        {dvErrado, "Atenção! Dígito Verificador não confere!"},
        // 43 characters are decomposed and fail by the check digit only.
        {std::string(kArrecadacao[0].codigo).substr(0, 43), "Atenção! Dígito Verificador não confere!"},
    };
    for (const auto& c : casos) {
        try {
            (void)Pagar::DecompoeCodBarraArrecadacao(c.codigo, 0);
            // Reached only when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.codigo;
        } catch (const Pagar::RegraRecusada& e) {
            EXPECT_EQ(e.recusa().mensagem, c.mensagem);
        }
    }
    // The date at 20 to 27 is still whole after the cut, so it is the length of 43 that gives
    // false.
    EXPECT_FALSE(Pagar::CodBarraArrecadacaoTemData(std::string(kArrecadacao[2].codigo).substr(0, 43)));
}

TEST(CodigoBarras, BlocosDigitadosDeArrecadacao) {
    const auto& base = kArrecadacao[2];   // value identifier 8: base 11
    std::array<std::string, 4> blocos{base.blocos[0], base.blocos[1], base.blocos[2], base.blocos[3]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pagar::VerificaBlocoArrecadacao(blocos, i), std::nullopt) << i;
    EXPECT_EQ(Pagar::CodBarraDosBlocos(blocos), base.codigo);

    struct Caso { std::array<std::string, 4> blocos; int indice; const char* mensagem; };
    auto errado = blocos;
    // Index 11 is the block's twelfth character, its check digit.
    errado[1][11] = errado[1][11] == '0' ? '1' : '0';
    // The rows follow the order of the checks: a block of 11 characters, then a good block behind
    // a first block of only eight, then a wrong digit in a complete pair.
    const Caso casos[] = {
        {{blocos[0], "23450001202", "", ""}, 1, "Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique."},
        {{"81800000", blocos[1], "", ""}, 1, "Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique."},
        {errado, 1, "Atenção! Dígito Verificardo não confere!"},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaBlocoArrecadacao(c.blocos, c.indice);
        ASSERT_TRUE(r.has_value()) << c.mensagem;
        EXPECT_EQ(r->mensagem, c.mensagem);
    }
    // An empty block is not checked, and incomplete blocks give no bar code.
    EXPECT_EQ(Pagar::VerificaBlocoArrecadacao({blocos[0], "", "", ""}, 1), std::nullopt);
    // The two filled blocks add up to 24 characters, not the 48 required.
    EXPECT_EQ(Pagar::CodBarraDosBlocos({blocos[0], blocos[1], "", ""}), "");
    // Value identifier 6 uses base 10 for every block; a letter gives base 11.
    EXPECT_EQ(Pagar::BaseArrecadacao("836"), 10);
    EXPECT_EQ(Pagar::BaseArrecadacao("817"), 10);
    EXPECT_EQ(Pagar::BaseArrecadacao("818"), 11);
    EXPECT_EQ(Pagar::BaseArrecadacao("81X"), 11);
}

} // namespace

namespace {

TEST(CodigoBarras, RoteamentoDoLeitor) {
    using D = Pagar::DestinoLeitor;
    struct Caso { int banco; const char* modalidade; const char* leiaute; D destino; };
    // Bank 237 appears with both layouts because the layout changes its answer for modality 11.
    // Bank 341 shows that 11 alone does not lead to the bills edit, and 999 stands for a bank
    // outside the list.
    const Caso casos[] = {
        {756, "11", "CNAB 240", D::CodigoContasTributos}, {756, "30", "CNAB 240", D::CodigoBoleto},
        {237, "31", "CNAB 240", D::CodigoBoleto},         {237, "11", "CNAB 240", D::CodigoContasTributos},
        {237, "11", "CNAB 400", D::CodigoBoleto},         {341, "11", "CNAB 240", D::CodigoBoleto},
        {33, "11", "", D::CodigoContasTributos},          {1, "30", "", D::CodigoBoleto},
        {745, "081", "", D::CodigoBoleto},                {999, "30", "", D::Nenhum},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Pagar::DestinoPacoteLeitor(c.banco, c.modalidade, c.leiaute), c.destino) << c.banco << " " << c.modalidade;
    EXPECT_EQ(Pagar::LimpaPacoteLeitor("  8362000000\t\r\n"), "8362000000");
    // The literal is split after the hex escape because the digits of 0019 would otherwise be read
    // as part of it. The inner blank and the final control character are both trimmed.
    EXPECT_EQ(Pagar::LimpaPacoteLeitor("\x02" "0019 \x03"), "0019");
    EXPECT_EQ(Pagar::LimpaPacoteLeitor(" \r\n"), "");
}

} // namespace
