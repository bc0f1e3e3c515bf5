// The composition of titles from column maps as the run's queries give them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ComposicaoBoleto.h"
#include "boleto/testing/SaidaComando.h"
#include "core/errors.h"
#include "db/memtable.h"
#include "io/files.h"
#include "routines/Rotinas.h"

namespace gb {
namespace {

using core::Variant;

// A complete title at bank 237 that composes without error; each test overrides the columns it is
// about. Columns left out, such as BANCO_CORRESPONDENTE, CARTEIRA_IMPRESSAO and
// IMPRIME_SACADOR_AVALISTA, read as Null. The map is returned by value, so one test's changes do
// not reach another.
Campos linhaBase() {
    return {
        {"SEQUENCIAL_TITULO_RECEBER", Variant(501)},
        {"CODIGO_BANCO", Variant(237)},
        {"DATA_VENCIMENTO", Variant::dateTime(core::encodeDate(2025, 3, 15))},
        {"DATA_EMISSAO", Variant::dateTime(core::encodeDate(2025, 2, 10))},
        {"VENCIMENTO_JULIANO", Variant("0745")},
        {"PARCELA", Variant("001")},
        {"TIPO_IDENTIFICADOR_BOLETO", Variant(4)},
        {"COBRANCA_REGISTRADA", Variant(1)},
        {"TIPO_COBRANCA_CARTEIRA", Variant(0)},
        {"CIDADE", Variant("CAMPINAS")},
        {"UF", Variant("SP")},
        {"NOME_CEDENTE", Variant("EMPRESA DEMONSTRACAO LTDA")},
        {"CODIGO_CEDENTE", Variant("12345")},
        {"DIGITO_CEDENTE", Variant("6")},
        {"CODIGO_EMPRESA_BANCO", Variant("998877")},
        {"CONTA_CORRENTE_DEFAULT", Variant("12345")},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", Variant("6")},
        {"SEQ_CONTA_CORRENTE_DEFAULT", Variant(7)},
        {"CARTEIRA", Variant("09")},
        {"NUMERO_TITULO", Variant("NF1234/1")},
        {"VALOR", Variant::currency(123.45)},
        {"VALOR_DESCONTO", Variant::currency(2.5)},
        {"DATA_DESCONTO", Variant::dateTime(core::encodeDate(2025, 3, 10))},
        {"MORA_DIARIA", Variant(0.5)},
        {"MULTA", Variant(2)},
        {"NOME_CLIENTE", Variant("CLIENTE DE TESTE")},
        {"TIPO_INSCRICAO", Variant("J")},
        {"CNPJ_CLIENTE", Variant("12345678000195")},
        {"ENDERECO", Variant("RUA UM 10")},
        {"CEP", Variant("13010000")},
        {"BAIRRO", Variant("CENTRO")},
        {"ESPECIE_BOLETO", Variant("DM")},
        {"NOTA_SAIDA", Variant(1234)},
        {"CODIGO_CLIENTE_REPRESENTANTE", Variant("55/7")},
        {"EMPRESA_LOCAL", Variant(1)},
        {"DESCONTO_ABATIMENTO", Variant::currency(4)},
    };
}

// The input around linhaBase. Both callbacks and both parameter maps are left empty, so a test
// that adds nothing composes without an observation and prints the lines of its billing method.
EntradaComposicao entradaBase() {
    EntradaComposicao e;
    e.linha = linhaBase();
    e.cedente = {{"CEDENTE", Variant("EMPRESA MATRIZ SA")},
                 {"CGC", Variant("11.222.333/0001-81")},
                 {"ENDERECO", Variant("AV DOIS 20")},
                 {"CEP", Variant("13020000")},
                 {"BAIRRO", Variant("BOSQUE")},
                 {"CIDADE", Variant("CAMPINAS")},
                 {"UF", Variant("SP")}};
    // The correspondent's agency and account are present although the base row names no
    // correspondent bank, which lets a test switch to it by setting BANCO_CORRESPONDENTE alone.
    e.agencia = {{"CODIGO_AGENCIA_DEFAULT", Variant("1234")},
                 {"DIGITO_AGENCIA_DEFAULT", Variant("5")},
                 {"CODIGO_AGENCIA_CORRESPONDENTE", Variant("4321")},
                 {"NUMERO_CONTA_CORRESPONDENTE", Variant("54321")},
                 {"POSTO_AGENCIA", Variant("02")}};
    e.numeroBoletoTitulo = "2";
    e.agora = core::encodeDateTime(2025, 2, 12, 9, 30, 15);
    return e;
}

// Runs one title per row of the table and checks which bank's layout, portfolio, cedente code and
// agreement the composition settles on. Every row must also give a valid typed line, so the codes
// and numbers are chosen to suit their layouts.
TEST(ComposicaoBoleto, BankCedenteCodeAgreementAndPortfolioByTheDecisionTable) {
    struct Caso {
        int banco;
        const char* codigoCedente;
        const char* nossoNumero;
        // A null pointer stands for a Null column, which takes a different path from a filled one:
        // bank 453 gives "CS-46" for Null but "11" for "11".
        const char* carteiraImpressao; // nullptr: Null
        // These two matter together at bank 399: registered gives CSB and unregistered CNR,
        // whereas portfolio type 1 lets the printed portfolio "00" through.
        int registrada, tipoCarteira;
        const char* metodo;
        // expected
        const char* bancoLeiaute;
        const char* carteira;
        // The code is padded with zeros to nine digits, so "12345" becomes "000012345". Bank 33
        // keeps a code of seven digits as it is, yet pads one of eight to "012345678".
        const char* codigo;
        // CODIGO_EMPRESA_BANCO in most rows, but OPERACAO_DAYCOVAL for 707 and 224 and
        // CODIGO_CONVENIO_PAGAMENTO for 246 and 643.
        const char* convenio;
        // True only for the row of bank 104 whose cedente code has seven digits; with six digits
        // the same bank expects false.
        bool sete;
    };
    // Neighbouring rows mostly differ in one input, which shows what decides the result. Bank 741
    // gives portfolio 19 with or without a printed portfolio, and bank 422 gives 02 under METODO_H
    // but the row's own 09 under METODO_C.
    const Caso casos[] = {
        // Banco do Brasil takes the account's agreement too.
        {1, "12345", "12345670000000042", nullptr, 1, 0, "", "1", "09", "000012345", "998877", false},
        {1, "12345", "12345600007", "17", 1, 0, "", "1", "17", "000012345", "998877", false},
        {33, "1234567", "12345", nullptr, 1, 0, "", "33", "09", "1234567", "998877", false},
        {33, "12345678", "12345", nullptr, 1, 0, "", "33", "09", "012345678", "998877", false},
        {104, "1234567", "14000000000000123", nullptr, 1, 0, "", "104", "09", "001234567", "998877", true},
        {104, "123456", "14000000000000123", nullptr, 1, 0, "", "104", "09", "000123456", "998877", false},
        {107, "12345", "2", nullptr, 1, 0, "", "237", "09", "000012345", "998877", false},
        {741, "12345", "2", nullptr, 1, 0, "", "237", "19", "000012345", "998877", false},
        {741, "12345", "2", "09", 1, 0, "", "237", "19", "000012345", "998877", false},
        {399, "1234567", "1234", nullptr, 1, 0, "", "399", "CSB", "001234567", "998877", false},
        {399, "1234567", "1234", nullptr, 0, 0, "", "399", "CNR", "001234567", "998877", false},
        {399, "1234567", "1234", "00", 1, 0, "", "399", "CSB", "001234567", "998877", false},
        {399, "1234567", "1234", "00", 0, 0, "", "399", "CNR", "001234567", "998877", false},
        {399, "1234567", "1234", "00", 1, 1, "", "399", "00", "001234567", "998877", false},
        {453, "12345", "12345", nullptr, 1, 0, "", "453", "CS-46", "000012345", "998877", false},
        {453, "12345", "12345", "11", 1, 0, "", "453", "11", "000012345", "998877", false},
        {422, "12345", "12345", nullptr, 1, 0, "METODO_H", "422", "02", "000012345", "998877", false},
        {422, "12345", "12345", nullptr, 1, 0, "METODO_C", "422", "09", "000012345", "998877", false},
        {707, "12345", "12345", nullptr, 1, 0, "", "707", "09", "000000777", "OP1", false},
        {224, "12345", "12345", nullptr, 1, 0, "", "224", "09", "000012345", "OP1", false},
        {246, "12345", "12345", nullptr, 1, 0, "", "246", "09", "000012345", "CONV9", false},
        {643, "12345", "12345", nullptr, 1, 0, "", "643", "09", "000012345", "CONV9", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.banco) + " " + c.codigoCedente + " " + c.nossoNumero);
        EntradaComposicao e = entradaBase();
        e.linha["CODIGO_BANCO"] = Variant(c.banco);
        e.linha["CODIGO_CEDENTE"] = Variant(c.codigoCedente);
        // The three special columns are filled for every bank, so a row also proves that the banks
        // without a special rule ignore them. Only 707 takes the code 777.
        e.linha["CODIGO_CEDENTE_DAYCOVAL"] = Variant("777");
        e.linha["OPERACAO_DAYCOVAL"] = Variant("OP1");
        e.linha["CODIGO_CONVENIO_PAGAMENTO"] = Variant("CONV9");
        // Null has to be set explicitly as an empty Variant; an empty string would be a value.
        e.linha["CARTEIRA_IMPRESSAO"] = c.carteiraImpressao ? Variant(c.carteiraImpressao) : Variant();
        e.linha["COBRANCA_REGISTRADA"] = Variant(c.registrada);
        e.linha["TIPO_COBRANCA_CARTEIRA"] = Variant(c.tipoCarteira);
        e.metodoFaturamento = c.metodo;
        e.numeroBoletoTitulo = c.nossoNumero;
        TgbTitulo b;
        const ResultadoComposicao r = CompoeBoleto(b, e);
        EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo, c.bancoLeiaute);
        EXPECT_EQ(b.Carteira, c.carteira);
        EXPECT_EQ(b.Cedente.CodigoCedente, c.codigo);
        EXPECT_EQ(b.Cedente.CodigoConvenio, c.convenio);
        EXPECT_EQ(b.Cedente.Cedente7posicoes, c.sete);
        // Holds for every row, including those where the bank was replaced by another one's
        // layout.
        EXPECT_EQ(r.linhaDigitavel.size(), 47u);
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(r.linhaDigitavel)) << r.linhaDigitavel;
    }
}

// Checks the 25 digits of the free field for two lengths of agreement, composing twice on the same
// component to show that the second result owes nothing to the first.
TEST(ComposicaoBoleto, BancoDoBrasilTakesTheAccountsAgreementForItsNumber) {
    // The standard rule with the agreement 1234567 and the sequence 42: the
    // 7-digit layout, "000000", 1234567, 0000000042 and the portfolio 09.
    EntradaComposicao e = entradaBase();
    e.linha["CODIGO_BANCO"] = Variant(1);
    e.linha["NOSSO_NUMERO_REGRA_PADRAO"] = Variant(1);
    e.linha["CODIGO_EMPRESA_BANCO"] = Variant("1234567");
    e.numeroBoletoTitulo = "42";
    TgbTitulo b;
    CompoeBoleto(b, e);
    EXPECT_EQ(b.Cedente.CodigoConvenio, "1234567");
    EXPECT_EQ(b.CodigoBarra().Campo.campoLivre, "0000001234567000000004209");
    // An agreement of 6 with a number of 17 takes the free-number layout.
    e.linha["NOSSO_NUMERO_REGRA_PADRAO"] = Variant(0);
    e.linha["CODIGO_EMPRESA_BANCO"] = Variant("123456");
    e.numeroBoletoTitulo = "12345678901234567";
    CompoeBoleto(b, e);
    // The agreement 123456, the 17 digits of the number and then 21 make up the 25 digits.
    EXPECT_EQ(b.CodigoBarra().Campo.campoLivre, "1234561234567890123456721");
}

// Follows two data that come from outside the selection row, the agency digit and the company's
// CNPJ, and then the masks applied to the issuer's and the payer's documents.
TEST(ComposicaoBoleto, TheSlipCarriesTheAgencyDigitAndTheIssuingCompanysCnpj) {
    // Safra: agency 1234 and its digit 5 from the agency data.
    EntradaComposicao e = entradaBase();
    e.linha["CODIGO_BANCO"] = Variant(422);
    TgbTitulo b;
    CompoeBoleto(b, e);
    // After the leading 7 come agency 1234 and digit 5. A missing digit would shift the rest of
    // the field.
    EXPECT_EQ(b.CodigoBarra().Campo.campoLivre.substr(0, 6), "712345");
    // The number comes from CGC of the issuing company and keeps its punctuation; the selection
    // row has no such column.
    EXPECT_EQ(b.Cedente.NumeroCPFCGC, "11.222.333/0001-81");
    EXPECT_EQ(b.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    // Formatting a number that is already punctuated leaves it unchanged, so both stored forms
    // print alike.
    EXPECT_EQ(FormataCPFCNPJ(b.Cedente.TipoInscricao, b.Cedente.NumeroCPFCGC), "11.222.333/0001-81");
    EXPECT_EQ(FormataCPFCNPJ(b.Sacado.TipoInscricao, b.Sacado.NumeroCPFCGC), "12.345.678/0001-95");
    // TIPO_INSCRICAO chooses the mask: F formats the 11 digits as a CPF, where J gave the 14-digit
    // CNPJ form.
    e.linha["TIPO_INSCRICAO"] = Variant("F");
    e.linha["CNPJ_CLIENTE"] = Variant("12345678901");
    CompoeBoleto(b, e);
    EXPECT_EQ(FormataCPFCNPJ(b.Sacado.TipoInscricao, b.Sacado.NumeroCPFCGC), "123.456.789-01");
}

// With correspondent 320 the title is issued under the company's own name, CNPJ and address, and
// the observation and agency are those of the correspondent. The row's bank stays 237.
TEST(ComposicaoBoleto, TheCorrespondent320IssuesForTheCompanyWithItsAgency) {
    EntradaComposicao e = entradaBase();
    e.linha["BANCO_CORRESPONDENTE"] = Variant(320);
    e.linha["SACADOR_AVALISTA"] = Variant("BANCO CORRESPONDENTE SA");
    e.linha["SACADOR_AVALISTA_CNPJ"] = Variant("12.345.678/0001-95");
    // Records the bank the composition asks the observation for; it must be the correspondent 320,
    // not the row's 237.
    double bancoPedido = 0;
    e.observacao = [&](double banco, const Variant&) -> std::optional<Campos> {
        bancoPedido = banco;
        // No substitution routine is set, so the text must arrive in the instructions just as it
        // is here.
        return Campos{{"OBSERVACAO_BOLETO", Variant("Pagar somente no banco.")}};
    };
    TgbTitulo b;
    const ResultadoComposicao r = CompoeBoleto(b, e);
    EXPECT_EQ(bancoPedido, 320);
    EXPECT_EQ(b.Cedente.RazaoSocial, "EMPRESA MATRIZ SA");
    // The digits alone, fifteen of them: 11222333000181 has fourteen and gains one zero in front.
    EXPECT_EQ(b.Cedente.NumeroCPFCGC, "011222333000181");
    EXPECT_EQ(b.Cedente.Endereco.Rua, "AV DOIS 20");
    // No line of blanks before the observation, and the guarantor comes with the correspondent.
    ASSERT_EQ(b.Instrucoes.size(), 1u);
    EXPECT_EQ(b.Instrucoes[0], "Pagar somente no banco.");
    // The guarantor is filled although IMPRIME_SACADOR_AVALISTA is absent from the row; the
    // correspondent is enough.
    EXPECT_EQ(b.SacadoAvalista.NumeroCPFCGC, "12345678000195");
    // Agency and digit first, then the correspondent's agency and account. The parts whose columns
    // are missing stay empty between their bars.
    EXPECT_EQ(r.dadosAgenciaBoleto, "1234|5|4321||54321|");
    EXPECT_EQ(r.postoAgencia, "02");
    // The free field starts with the correspondent's agency 4321, not the default agency 1234.
    EXPECT_EQ(b.CodigoBarra().Campo.campoLivre.substr(0, 4), "4321");
}

// The first 70 characters of a line (accented letters count once).
std::string corta70(const std::string& s) {
    std::size_t n = 0, i = 0;
    // In UTF-8 a continuation byte has the form 10xxxxxx and is not counted. The loop stops at the
    // first byte of the 71st character, so a two-byte letter in the 70th place is kept whole.
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == 70) break;
    return s.substr(0, i);
}

// Without an observation the printed lines depend on the billing method, the bank and the value
// option. The same table checks where the discount goes and that option 2 removes every value
// adjustment.
TEST(ComposicaoBoleto, InstructionLinesByMethodAndValueOption) {
    struct Caso {
        const char* metodo;
        int banco;
        int opcao;
        std::vector<std::string> linhas;
        // True moves the row's 2.5 of VALOR_DESCONTO to ValorAbatimento, which leaves
        // ValorDesconto at 0; the two are never both filled.
        bool abatimento; // the discount goes as abatement
    };
    // METODO_E shows the bank's part: 237 protests after 3 days, 453 after 5, and bank 1 prints
    // nothing. Option 2 drops the line that charges after the due date and adds two closing lines
    // about paying by that date. METODO_C prints nothing yet still moves the discount.
    const Caso casos[] = {
        {"METODO_B",
         237,
         0,
         {"  ", "PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO", "  ", "C.N.P.J./CEDENTE - 11.222.333/0001-81", "  ",
          "  ", "  ", "(55/7) (NF: 1234)"},
         false},
        {"METODO_E",
         237,
         0,
         {"Apos o vencimento cobrar 2%", "***Ordem de pagamento nao quita o boleto***",
          "Sujeito a protesto apos 03 dias do vencimento"},
         true},
        {"METODO_E",
         237,
         2,
         {"***Ordem de pagamento nao quita o boleto***", "Sujeito a protesto apos 03 dias do vencimento",
          "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.",
          "VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."},
         true},
        {"METODO_E", 1, 0, {}, true},
        {"METODO_E", 453, 0, {"Apos o vencimento cobrar 2%", "Sujeito a protesto apos 05 dias do vencimento"}, true},
        {"METODO_H",
         107,
         0,
         {"Após o vencimento cobrar R$246,90 diários, referentes a mora.",
          "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto."},
         true},
        {"METODO_H",
         107,
         2,
         {"Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.",
          "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.",
          "VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."},
         true},
        {"METODO_C", 237, 0, {}, true},
        {"", 237, 0, {}, false},
        {"",
         237,
         2,
         {"ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.",
          "VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."},
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " " + std::to_string(c.banco) + " " + std::to_string(c.opcao));
        EntradaComposicao e = entradaBase();
        e.linha["CODIGO_BANCO"] = Variant(c.banco);
        e.linha["CODIGO_CEDENTE"] = Variant("1234567");
        e.numeroBoletoTitulo = "12345670000000042";
        e.metodoFaturamento = c.metodo;
        e.opcaoValor = c.opcao;
        // The interest method is fixed for the whole table, so the mora expected below does not
        // vary with the billing method.
        e.calculoMora = "METODO_C";
        TgbTitulo b;
        const ResultadoComposicao r = CompoeBoleto(b, e);
        EXPECT_EQ(b.Instrucoes, c.linhas);
        // Each stored line is the printed one cut to 70 characters, and the places beyond the last
        // printed line are empty. The lines of two blanks under METODO_B are stored as blanks, not
        // trimmed away.
        for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(r.linhas[n], n < c.linhas.size() ? corta70(c.linhas[n]) : "");
        // Option 2 prints a value that is already updated, so discount, abatement, interest and
        // discount date must all be zero or they would count again.
        if (c.opcao == 2) {
            EXPECT_EQ(b.ValorDesconto, 0);
            EXPECT_EQ(b.ValorAbatimento, 0);
            EXPECT_EQ(b.ValorMoraJuros, 0);
            EXPECT_EQ(b.DataDesconto, 0);
        } else {
            EXPECT_EQ(b.ValorAbatimento, c.abatimento ? 2.5 : 0);
            EXPECT_EQ(b.ValorDesconto, c.abatimento ? 0 : 2.5);
            EXPECT_DOUBLE_EQ(b.ValorMoraJuros, 0.6173); // 123,45 x 0,5 %, four decimals
        }
    }
}

// Drives the splitting of an observation through CompoeBoleto itself, checking the stored lines
// along with the full text that is printed.
TEST(ComposicaoBoleto, ObservationsGiveTheEightStoredLines) {
    // 84 plain ASCII characters, so cutting by bytes equals cutting by characters. The first 70
    // end in the blank after "da", which the expected line keeps: trimming comes before the cut.
    const std::string longa = "Esta frase tem bem mais de setenta caracteres para mostrar o corte da linha gravada.";
    struct Caso {
        std::string observacao;
        std::array<std::string, 8> linhas;
    };
    // Line breaks vanish without leaving a blank, hence "Linha umcontinua.". Text without a "."
    // gives no line at all, and of nine sentences the ninth, "Demais.", is dropped.
    const Caso casos[] = {
        {"Primeira frase.  Segunda frase. Terceira frase.",
         {"Primeira frase.", "Segunda frase.", "Terceira frase.", "", "", "", "", ""}},
        {"Sem ponto algum nesta observacao", {"", "", "", "", "", "", "", ""}},
        {longa + " Curta.", {longa.substr(0, 70), "Curta.", "", "", "", "", "", ""}},
        {"Linha um\r\ncontinua. Linha\r\ndois. Resto sem ponto",
         {"Linha umcontinua.", "Linhadois.", "", "", "", "", "", ""}},
        {"Nove. Frases. Em. Uma. So. Observacao. Com. Pontos. Demais.",
         {"Nove.", "Frases.", "Em.", "Uma.", "So.", "Observacao.", "Com.", "Pontos."}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.observacao);
        EntradaComposicao e = entradaBase();
        e.observacao = [&](double, const Variant&) -> std::optional<Campos> {
            return Campos{{"OBSERVACAO_BOLETO", Variant(c.observacao)}, {"GERAR_OBS_PADRAO_VARIAVEIS", Variant(1)}};
        };
        // Starts at a value no case supplies, so the check for 1 fails if the substitution is
        // never called.
        int gerarVisto = -1;
        e.substitui = [&](const std::string& t, int gerar, int) {
            gerarVisto = gerar;
            // Gives the text back untouched, so any difference in the stored lines comes from the
            // splitting alone.
            return ObservacaoSubstituida{t, 1, 0};
        };
        TgbTitulo b;
        const ResultadoComposicao r = CompoeBoleto(b, e);
        EXPECT_EQ(r.linhas, c.linhas);
        EXPECT_EQ(gerarVisto, 1);
        EXPECT_EQ(b.GeraObsevacaoPadraoVariaveis, 1);
        // The result keeps the whole observation, with its line breaks and the text after the last
        // "."; only the stored lines lose them.
        EXPECT_EQ(r.observacaoBoleto, c.observacao);
        // Stops here if there are fewer than two lines, since the next two checks index them
        // directly.
        ASSERT_GE(b.Instrucoes.size(), 2u);
        // Without a correspondent, a line of two blanks is printed ahead of the observation.
        EXPECT_EQ(b.Instrucoes[0], "  ");
        EXPECT_EQ(b.Instrucoes[1], c.observacao);
    }
}

TEST(ComposicaoBoleto, AbatementIsSentUnlessTheObservationStatesIt) {
    // The value is what the substitution reports: 0 when the text did not state the abatement, 1
    // when it did.
    for (int estado : {0, 1}) {
        EntradaComposicao e = entradaBase();
        // The sales parameter has to allow the abatement; entradaBase has no parameter row.
        e.parametros = Campos{{"DESCONTO_ABATIMENTO_BOLETO", Variant(1)}};
        e.observacao = [](double, const Variant&) -> std::optional<Campos> {
            return Campos{{"OBSERVACAO_BOLETO", Variant("Abatimento <valor abatimento>.")}};
        };
        e.substitui = [&](const std::string& t, int, int) { return ObservacaoSubstituida{t, estado, 0}; };
        TgbTitulo b;
        const ResultadoComposicao r = CompoeBoleto(b, e);
        EXPECT_EQ(r.observacaoValorAbatimento, estado);
        // The 4 comes from DESCONTO_ABATIMENTO of the base row. With estado 1 the slip already
        // says it, so the title carries 0.
        EXPECT_EQ(b.DescontoAbatimento, estado ? 0.0 : 4.0);
    }
}

TEST(ComposicaoBoleto, TheColumnsOfTheCurrentRowUnderTheirUpperCaseNames) {
    db::MemTable t("Q_Parametros");
    // Declared in lower case on purpose: the map must offer it under the upper-case name that the
    // composition looks up.
    t.addFieldDef("desconto_abatimento_boleto", db::FieldType::Integer);
    t.addFieldDef("TAXA_ADICIONAL", db::FieldType::Float);
    EXPECT_FALSE(CamposDaLinha(t).has_value()); // closed
    t.open();
    EXPECT_FALSE(CamposDaLinha(t).has_value()); // no row
    t.close();
    // Rows are supplied while the table is closed, and the next opening stands on the first of
    // them.
    t.setRows({{Variant(1), Variant()}});
    t.open();
    const std::optional<Campos> c = CamposDaLinha(t);
    // The optional is dereferenced below, so an empty one must end the test here.
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->at("DESCONTO_ABATIMENTO_BOLETO").toInt(), 1);
    // A Null field still has its entry in the map; at would throw if the column had been left out.
    EXPECT_TRUE(c->at("TAXA_ADICIONAL").isNull());
}

// Eleven digits are padded with three zeros to fourteen, fourteen stay as they are, and sixteen
// are kept without a cut. Text without digits gives fifteen zeros, one more than the padded width.
TEST(ComposicaoBoleto, GuarantorDocument) {
    EXPECT_EQ(FormataDocumentoAvalista("123.456.789-01"), "00012345678901");
    EXPECT_EQ(FormataDocumentoAvalista("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(FormataDocumentoAvalista(""), "000000000000000");
    EXPECT_EQ(FormataDocumentoAvalista("sem numero"), "000000000000000");
    EXPECT_EQ(FormataDocumentoAvalista("1234567890123456"), "1234567890123456");
}

TEST(ComposicaoBoleto, ANonNumericCedenteCodeEndsWithItsConversionError) {
    // An empty code is refused as well; it is not read as zero.
    for (const char* codigo : {"12A45", ""}) {
        EntradaComposicao e = entradaBase();
        e.linha["CODIGO_CEDENTE"] = Variant(codigo);
        TgbTitulo b;
        EXPECT_THROW(CompoeBoleto(b, e), core::ConvertError) << codigo;
    }
    EntradaComposicao e = entradaBase();
    // Bank 707 takes its code from CODIGO_CEDENTE_DAYCOVAL. The ordinary code is still the valid
    // "12345", so the error can only come from "X1".
    e.linha["CODIGO_BANCO"] = Variant(707);
    e.linha["CODIGO_CEDENTE_DAYCOVAL"] = Variant("X1");
    TgbTitulo b;
    EXPECT_THROW(CompoeBoleto(b, e), core::ConvertError);
}

// Composing for an unknown bank succeeds with an empty typed line, and the refusal comes only when
// the PDF is asked for. A caller therefore has to expect the exception there.
TEST(ComposicaoBoleto, ABankWithoutLayoutHasNoTypedLineAndItsPdfIsRefused) {
    EntradaComposicao e = entradaBase();
    e.linha["CODIGO_BANCO"] = Variant(999);
    TgbTitulo b;
    const ResultadoComposicao r = CompoeBoleto(b, e);
    EXPECT_TRUE(r.linhaDigitavel.empty());
    std::string arquivo;
    std::vector<std::string> mensagem;
    // Written as try and catch, not EXPECT_THROW, because the message is checked too; reaching
    // ADD_FAILURE means the PDF was not refused.
    try {
        b.GerarPDF("X", "A", arquivo, mensagem);
        ADD_FAILURE();
    } catch (const core::Exception& ex) {
        // The message has to name the bank, so that the user can tell which one has no layout.
        EXPECT_NE(std::string(ex.what()).find("999"), std::string::npos) << ex.what();
    }
}

std::string textoDoPdf(const std::string& arquivo) { return boleto::testing::TextoDoPdf(arquivo); }

// Reads the text back from a generated PDF, which covers the path from the column maps to the
// printed page.
TEST(ComposicaoBoleto, TheSlipNamesBeneficiaryAndPayerWithTheirNumbersAndThePayersAddress) {
    EntradaComposicao e = entradaBase();
    // A name of its own in the slips' folder, which other tests write into too.
    e.numeroBoletoTitulo = "77";
    e.linha["NUMERO_TITULO"] = Variant("NF7777/1");
    TgbTitulo b;
    CompoeBoleto(b, e);
    std::string pdf;
    std::vector<std::string> m;
    b.GerarPDF("X", "A", pdf, m);
    const std::string t = textoDoPdf(pdf);
    // Deleted as soon as its text is read, before the checks, so a failing check leaves no file
    // behind.
    io::deleteFile(pdf);
    // The payer's receipt and the compensation slip, each with both numbers.
    auto vezes = [&](const std::string& parte) {
        int n = 0;
        for (std::size_t p = t.find(parte); p != std::string::npos; p = t.find(parte, p + 1)) ++n;
        return n;
    };
    // The name is NOME_CEDENTE of the selection row, but the CNPJ is CGC of the issuing company;
    // "EMPRESA MATRIZ SA" is not what is printed here.
    EXPECT_EQ(vezes("EMPRESA DEMONSTRACAO LTDA - CNPJ: 11.222.333/0001-81"), 2) << t;
    EXPECT_EQ(vezes("CLIENTE DE TESTE - CNPJ: 12.345.678/0001-95"), 2) << t;
    // Printed once, with CEP 13010000 shown as 13010-000.
    EXPECT_EQ(vezes("RUA UM 10 - CENTRO - CEP 13010-000 CAMPINAS/SP"), 1) << t;
}

// The first title fills the guarantor, the delivery receipt and the discount, and the second
// leaves them out. Whatever the composition failed to reset would show up in the second title's
// fields or PDF.
TEST(ComposicaoBoleto, TwoTitlesInOneRunTheSecondWithoutGuarantor) {
    TgbTitulo b; // one component for the whole run
    EntradaComposicao primeiro = entradaBase();
    // Without a correspondent bank the guarantor is requested through this flag.
    primeiro.linha["IMPRIME_SACADOR_AVALISTA"] = Variant(1);
    primeiro.linha["SACADOR_AVALISTA"] = Variant("AVALISTA PESSOA FISICA");
    primeiro.linha["SACADOR_AVALISTA_CNPJ"] = Variant("123.456.789-01");
    primeiro.parametrosFinanceiro = Campos{{"IMPRIME_COMPROVANTE_ENTREGA", Variant(1)}};
    EntradaComposicao segundo = entradaBase();
    // A kind that is not recognised falls back to edRecibo, so the first title's
    // edDuplicataMercantil must not remain.
    segundo.linha["ESPECIE_BOLETO"] = Variant("XX");
    segundo.linha["NUMERO_TITULO"] = Variant("NF1235/1");
    segundo.numeroBoletoTitulo = "3";
    // Option 2 must also clear the discount of 2.5 that the first title put on the component.
    segundo.opcaoValor = 2;

    const ResultadoComposicao r1 = CompoeBoleto(b, primeiro);
    EXPECT_EQ(b.SacadoAvalista.NumeroCPFCGC, "00012345678901");
    EXPECT_EQ(b.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil);
    std::string pdf1;
    std::vector<std::string> m1;
    // The PDF is drawn from the component's current state, so the first one has to be made before
    // the second title is composed.
    b.GerarPDF("X", "A", pdf1, m1);

    const ResultadoComposicao r2 = CompoeBoleto(b, segundo);
    EXPECT_TRUE(b.SacadoAvalista.Nome.empty());
    EXPECT_TRUE(b.SacadoAvalista.NumeroCPFCGC.empty());
    EXPECT_EQ(b.EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_EQ(b.ValorDesconto, 0);
    EXPECT_EQ(b.ImprimeComprovanteEntrega, TImprimeComprovanteEntrega::aNao);
    EXPECT_NE(r1.linhaDigitavel, r2.linhaDigitavel);
    std::string pdf2;
    std::vector<std::string> m2;
    b.GerarPDF("X", "A", pdf2, m2);
    // The file name is built from "Tit", the number 3 and NUMERO_TITULO, with the "/" of NF1235/1
    // turned into "-" because it cannot stand in a file name.
    EXPECT_EQ(io::extractFileName(pdf2).substr(0, 12), "Tit3NF1235-1");

    const std::string t1 = textoDoPdf(pdf1), t2 = textoDoPdf(pdf2);
    EXPECT_NE(t1.find("AVALISTA PESSOA FISICA"), std::string::npos);
    EXPECT_NE(t1.find("Comprovante de Entrega"), std::string::npos);
    // Checks the paper as well as the fields: neither the guarantor nor the receipt may appear on
    // the second slip.
    EXPECT_EQ(t2.find("AVALISTA PESSOA FISICA"), std::string::npos);
    EXPECT_EQ(t2.find("Comprovante de Entrega"), std::string::npos);
    io::deleteFile(pdf1);
    io::deleteFile(pdf2);
}

} // namespace
} // namespace gb
