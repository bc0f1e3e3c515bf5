// The placeholders of a slip observation as a table: each step's values and
// formats, the switch GERAR_OBS_PADRAO_VARIAVEIS, the run's OpcaoValor, both
// fine spellings, capitals left alone, invalid dates, the side flags, the
// application's separators; and the lookups on the database.
#include "InstrucoesBoleto.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "framework/testing/BancoTeste.h"

namespace {

using boleto::ConsultasInstrucao;
using boleto::ValoresInstrucao;

// Lookups answered from memory, so the table test needs no database. Receivable 1 has an invoice,
// an order, a customer and an agent; 2 has none of them; 3 has no invoice or order and its
// customer lookup throws. The cases pick their scenario through SequencialTitulo, so changing
// these numbers changes what they prove.
ConsultasInstrucao consultasFixas() {
    ConsultasInstrucao c;
    // An empty optional means "nothing found", which the substitution turns into empty text: with
    // receivable 2, "[<numero nota>]" becomes "[]".
    c.numeroNota = [](double t) -> std::optional<std::string> {
        if (t == 1) return "20001";
        return std::nullopt;
    };
    c.numeroPedido = [](double t) -> std::optional<std::string> {
        if (t == 1) return "5001";
        return std::nullopt;
    };
    // Customer and agent come from one lookup as a pair, in that order, so one failure affects
    // both placeholders.
    c.clienteAgente = [](double t) -> std::optional<std::pair<std::string, std::string>> {
        if (t == 1) return std::make_pair(std::string("77"), std::string("8"));
        // A thrown lookup differs from an empty one: the placeholder stays in the text. For
        // receivable 3, "<numero nota>|<codigo cliente>" becomes "|<codigo cliente>", and the
        // failure does not reach the caller.
        if (t == 3) throw std::runtime_error("ORA-03113: end-of-file on communication channel");
        return std::nullopt;
    };
    return c;
}

// The baseline that a case starts from before its own adjustment. DescontoAbatimento and
// MoraDiaria share 1234.5, so the expected texts expose their formats: the first is written
// "1.234,50" with a thousands separator, the second "1234,50" without one.
ValoresInstrucao valores() {
    ValoresInstrucao v;
    v.SequencialTitulo = 1;
    v.DescontoAbatimento = 1234.5;
    v.ValorMulta = 12.35;
    v.DiasProtesto = 5;
    v.Multa = 2;
    v.MoraDiaria = 1234.5;
    // Has three decimals so that the two-decimal output is visible: 0.033 is written as "0,03".
    v.PercentualMoraDiaria = 0.033;
    v.ValorDesconto = 30;
    v.Desconto = 3;
    v.DataDesconto = "05/03/2026";
    v.DataProtesto = "10/04/2026";
    return v;
}

// One row of the table: the observation, the two switches, an optional change to the baseline
// values, then the expected text and flags.
struct Caso {
    const char* nome;
    const char* observacao;
    int gerar; // GERAR_OBS_PADRAO_VARIAVEIS
    int opcaoValor;
    // nullptr in the table gives an empty function, meaning that the baseline values are used as
    // they are.
    std::function<void(ValoresInstrucao&)> ajuste;
    const char* esperado;
    // Expected flags tell that the placeholder was met, not that a value was written: with
    // OpcaoValor 1 in sentence mode "X<valor abatimento>." becomes "X." and this flag is still 1.
    // Protest with zero days behaves alike.
    int flagAbatimento;
    int flagProtesto;
};

// With the switch at 1, the abatement and protest placeholders become whole sentences; at 0 they
// become the bare value. OpcaoValor 1 suppresses the abatement sentence but leaves the bare value
// alone, as the two cases with that option show.
TEST(InstrucoesBoleto, SubstituiCadaMarcaNaOrdem) {
    const Caso casos[] = {
        {"numeros do titulo", "NF <numero nota> PED <numero pedido> CLI <codigo cliente> REP <codigo agente>", 0, 0,
         nullptr, "NF 20001 PED 5001 CLI 77 REP 8", 0, 0},
        {"titulo sem nota, pedido nem cliente", "[<numero nota>][<numero pedido>][<codigo cliente>][<codigo agente>]",
         0, 0, [](ValoresInstrucao& v) { v.SequencialTitulo = 2; }, "[][][][]", 0, 0},
        {"consulta que falha deixa o texto", "<numero nota>|<codigo cliente>", 0, 0,
         [](ValoresInstrucao& v) { v.SequencialTitulo = 3; }, "|<codigo cliente>", 0, 0},
        {"abatimento simples", "Abater <valor abatimento>", 0, 0, nullptr, "Abater 1.234,50", 1, 0},
        {"abatimento em frase", "X<valor abatimento>.", 1, 0, nullptr,
         "X Conceder Abatimento de R$1.234,50 sobre o Valor do Título.", 1, 0},
        {"abatimento em frase com OpcaoValor 1", "X<valor abatimento>.", 1, 1, nullptr, "X.", 1, 0},
        {"abatimento em frase sem valor", "X<valor abatimento>.", 1, 0,
         [](ValoresInstrucao& v) { v.DescontoAbatimento = 0; }, "X.", 1, 0},
        {"abatimento simples com OpcaoValor 1", "<valor abatimento>", 0, 1, nullptr, "1.234,50", 1, 0},
        {"as duas grafias da multa", "<valor_multa> e <valor multa>; <multa>% = <percentual multa>%", 0, 0, nullptr,
         "12,35 e 12,35; 2,00% = 2,00%", 0, 0},
        {"protesto simples", "Protestar em <dias protesto> dias", 0, 0, nullptr, "Protestar em 5 dias", 0, 1},
        {"protesto em frase", "<dias protesto>.", 1, 0, nullptr, "Sujeito a Protesto após 5 dias do Vencimento.", 0, 1},
        {"protesto em frase sem dias", "<dias protesto>.", 1, 0, [](ValoresInstrucao& v) { v.DiasProtesto = 0; }, ".",
         0, 1},
        {"mora e desconto sem milhar",
         "<valor mora diaria>/<percentual mora diaria>/<valor desconto>/<percentual desconto>", 0, 0, nullptr,
         "1234,50/0,03/30,00/3,00", 0, 0},
        {"datas", "ate <data desconto>, protesto <data protesto>", 0, 0, nullptr, "ate 05/03/2026, protesto 10/04/2026",
         0, 0},
        {"datas vazias", "[<data desconto>][<data protesto>]", 0, 0,
         [](ValoresInstrucao& v) {
             // An empty date is a valid "no date" and removes the placeholder, unlike the
             // unreadable dates of the next case.
             v.DataDesconto.clear();
             v.DataProtesto.clear();
         },
         "[][]", 0, 0},
        {"datas invalidas ficam", "[<data desconto>][<data protesto>]", 0, 0,
         [](ValoresInstrucao& v) {
             // Shaped like a date, but February has no day 31, so the check must cover the
             // calendar and not just the pattern.
             v.DataDesconto = "31/02/2026";
             v.DataProtesto = "amanha";
         },
         "[<data desconto>][<data protesto>]", 0, 0},
        {"maiusculas intocadas", "<NUMERO NOTA> <Valor Abatimento> <DIAS PROTESTO> <MULTA>", 1, 0, nullptr,
         "<NUMERO NOTA> <Valor Abatimento> <DIAS PROTESTO> <MULTA>", 0, 0},
        {"sem marca", "Nao receber apos o vencimento.", 1, 0, nullptr, "Nao receber apos o vencimento.", 0, 0},
        {"cada ocorrencia", "<multa>-<multa>-<numero nota>-<numero nota>", 0, 0, nullptr, "2,00-2,00-20001-20001", 0,
         0},
    };
    const ConsultasInstrucao c = consultasFixas();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // A fresh copy for each case, so that one adjustment cannot leak into the next case.
        ValoresInstrucao v = valores();
        // Calling an empty std::function throws std::bad_function_call, hence the test before the
        // call.
        if (k.ajuste) k.ajuste(v);
        const auto r = boleto::SubstituiInstrucoes(k.observacao, v, k.gerar, k.opcaoValor, c);
        EXPECT_EQ(r.texto, k.esperado);
        EXPECT_EQ(r.ObservacaoValorAbatimento, k.flagAbatimento);
        EXPECT_EQ(r.ObservacaoDiasProtesto, k.flagProtesto);
    }
}

// The separators are the application's settings, whatever the process locale.
TEST(InstrucoesBoleto, SeparadoresDasConfiguracoes) {
    core::FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    const ConsultasInstrucao c = consultasFixas();
    const auto r = boleto::SubstituiInstrucoes("<valor abatimento> <valor multa> <valor mora diaria> <dias protesto>",
                                               valores(), 0, 0, c, fs);
    EXPECT_EQ(r.texto, "1,234.50 12.35 1234.50 5");
}

class InstrucoesNoBanco : public framework::testing::TelaTeste {};

// The lookups on the module's connection: the first linked invoice and order,
// the receivable's customer and agent; nothing for an unknown receivable.
TEST_F(InstrucoesNoBanco, ConsultasDoTitulo) {
    // Order 9 carries number 5009 and invoice 4 carries number 20004. Sequence and number differ
    // so that a lookup returning the internal key would fail.
    banco.executa(
        "INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (9, 5009, 1)");
    banco.executa(
        "INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA) VALUES (4, 1, 20004)");
    // The agent is NULL while the customer is 77: the found row still fills the customer, and the
    // agent becomes empty text, giving "77/".
    banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "CODIGO_REPRESENTANTE) VALUES (10, 1, 77, NULL)");
    // The first link has an order but no invoice. The invoice lookup has to pass over it and reach
    // the second link to find 20004.
    banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (1, 10, NULL, 9)");
    banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (2, 10, 4, 9)");
    const ConsultasInstrucao c = ConsultasInstrucao::doBanco();
    EXPECT_EQ(boleto::SubstituiNumeroNota("<numero nota>", 10, c), "20004");
    EXPECT_EQ(boleto::SubstituiNumeroPedido("<numero pedido>", 10, c), "5009");
    EXPECT_EQ(boleto::SubstituiCodigoClienteAgente("<codigo cliente>/<codigo agente>", 10, c), "77/");
    // Receivable 11 was not inserted, so the placeholder is replaced by nothing instead of being
    // left in the text.
    EXPECT_EQ(boleto::SubstituiNumeroNota("[<numero nota>]", 11, c), "[]");
    EXPECT_EQ(boleto::SubstituiCodigoClienteAgente("[<codigo cliente>]", 11, c), "[]");
}

} // namespace
