/*
 * Checks the rules for payable titles: number normalisation, net value, payment totals, currency
 * conversion, code texts, date checks and deletion checks. Several tests hold a table of inputs
 * and expected results and loop over it, streaming the input or a name so that a failure tells
 * which row broke. Rules that depend on the current day get it as an argument, so results do not
 * move with the clock. Amounts in the tables are written as sums, to show which parts make up the
 * total.
 */
#include "payables/Titulo.h"

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

// Takes the day first, while encodeDate wants the year first: dia(13, 6, 2026) calls
// encodeDate(2026, 6, 13).
core::DateTime dia(int d, int m, int a) { return core::encodeDate(a, m, d); }

TEST(Titulo, NumeroNormalizado) {
    // One symbol becomes one dot, so two in a row give two dots, as in the third row. Accented
    // vowels lose their accent, while the cedilla, the tilde on N, the slash and the space stay as
    // they are.
    const std::pair<const char*, const char*> casos[] = {
        {"NF$123@4", "NF.123.4"},
        {"A^B`C~D", "A.B.C.D"},
        {"1ª-2º´", "1.-2.."},
        {"ÁÉÍÓÚ-àèìòù", "AEIOU-aeiou"},
        {"ÃÕÂÊÎÔÛÄËÏÖÜ", "AOAEIOUAEIOU"},
        {"Çç/Ññ 12", "Çç/Ññ 12"},
    };
    for (auto [entrada, saida] : casos) EXPECT_EQ(Pagar::NormalizaNumeroTitulo(entrada), saida) << entrada;
}

// 2026-06-13 is a Saturday, 2026-06-15 a Monday.
TEST(Titulo, VencimentoNoFimDeSemana) {
    Pagar::ValoresTitulo t;
    // The fine is charged once and the interest per day, so three days late costs 20 + 3 * 1 and
    // the net value is 1023.
    t.valor = 1000;
    t.multa = 20;
    t.moraDiaria = 1;
    struct Caso { core::DateTime vencimento, hoje; double liquido; };
    const Caso casos[] = {
        {dia(13, 6, 2026), dia(15, 6, 2026), 1000},          // Saturday due, paid Monday: not late
        {dia(14, 6, 2026), dia(15, 6, 2026), 1000},          // Sunday due, paid Monday
        {dia(13, 6, 2026), dia(16, 6, 2026), 1000 + 20 + 3}, // Tuesday: late, counted from Saturday
        {dia(12, 6, 2026), dia(15, 6, 2026), 1000 + 20 + 3}, // Friday due, paid Monday
        {dia(15, 6, 2026), dia(15, 6, 2026), 1000},          // due today
    };
    for (const auto& c : casos) {
        t.dataVencimentoOriginal = c.vencimento;
        EXPECT_DOUBLE_EQ(Pagar::CalculaValorLiquidoTitulo(t, c.hoje), c.liquido) << c.vencimento;
    }
}

TEST(Titulo, ValorLiquidoComEncargosEDescontos) {
    const core::DateTime hoje = dia(10, 6, 2026);   // a Wednesday
    // Hands out a fresh title, so fields set in one block do not leak into the next. Inside a
    // block the same t is changed step by step, and push_back stores a copy of it at that moment.
    auto base = [&] {
        Pagar::ValoresTitulo t;
        t.valor = 1000;
        t.dataVencimentoOriginal = dia(13, 6, 2026);   // three days ahead
        return t;
    };
    struct Caso { const char* nome; Pagar::ValoresTitulo t; double liquido; };
    std::vector<Caso> casos;
    {
        auto t = base();
        // A settlement date brings the net value to 0, whatever the other fields hold.
        t.dataBaixa = hoje;
        t.multa = 50;
        casos.push_back({"settled", t, 0});
    }
    {
        auto t = base();
        t.abatimento = 10;
        t.desconto = 5;
        t.dataDesconto = hoje;
        t.descontoDiario = 1;
        // With an abatement the fixed discount shuts out the daily one: 985, not 982.
        casos.push_back({"abatement, discount wins", t, 1000 - 10 - 5});
        // With no fixed discount left the daily one counts: 1 for each of the three days ahead
        // gives 987.
        t.desconto = 0;
        casos.push_back({"abatement, daily discount", t, 1000 - 10 - 3});
        // Without an abatement the fixed and the daily discount add up: 1000 - 5 - 3 = 992.
        t.abatimento = 0;
        t.desconto = 5;
        casos.push_back({"no abatement, both", t, 1000 - 5 - 3});
    }
    {
        auto t = base();
        // The type "%" turns 2 into two percent of 1000, that is 20.
        t.desconto = 2;
        t.descTipoDesconto = "%";
        t.dataDesconto = hoje;
        casos.push_back({"percent discount", t, 980});
        // The discount's last day is inclusive: today still earned it, yesterday does not.
        t.dataDesconto = hoje - 1;
        casos.push_back({"discount of yesterday", t, 1000});
    }
    {
        auto t = base();
        t.dataVencimentoOriginal = hoje;
        t.descontoDiario = 1;
        casos.push_back({"daily discount on the due date", t, 1000});
    }
    {
        auto t = base();
        // Both amounts are added although the title is not yet due.
        t.valorJuros = 7.5;
        t.taxaBoleto = 2.5;
        casos.push_back({"fixed interest and slip fee", t, 1010});
    }
    {
        auto t = base();
        // From 1 to 10 June are nine days, and 9 * 0.5 gives 4.5 of interest.
        t.dataVencimentoOriginal = dia(1, 6, 2026);   // nine days late
        t.multa = 20;
        t.moraDiaria = 0.5;
        casos.push_back({"late", t, 1000 + 20 + 4.5});
        t.dataVencimentoOriginal.reset();
        casos.push_back({"no original due date: no fine or interest", t, 1000});
    }
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(Pagar::CalculaValorLiquidoTitulo(c.t, hoje), c.liquido) << c.nome;
}

TEST(Titulo, TotalBaixasEMoeda) {
    // A true flag makes the amount count negatively: 100 + 50.5 - 20 = 130.5 in the next line.
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({{100, false}, {100, true}}), 0);
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({{100, false}, {50.5, false}, {20, true}}), 130.5);
    EXPECT_DOUBLE_EQ(Pagar::TotalBaixas({}), 0);

    // The title value is multiplied by the rate, 100 * 5.25 = 525, while the total and the open
    // value stay in the title's own currency.
    const auto dolar = Pagar::ConverteValorTitulo(2, 100, 5.25);
    EXPECT_DOUBLE_EQ(dolar.valorTotal, 100);
    EXPECT_DOUBLE_EQ(dolar.valorTitulo, 525);
    EXPECT_DOUBLE_EQ(dolar.valorAtualizado, 525);
    EXPECT_DOUBLE_EQ(dolar.valorAberto, 100);
    const auto real = Pagar::ConverteValorTitulo(1, 100, 1);
    EXPECT_DOUBLE_EQ(real.valorTotal, 100);
    EXPECT_DOUBLE_EQ(real.valorTitulo, 100);
}

} // namespace

namespace {

// Unnamed namespaces in one translation unit are the same namespace, so this helper needs a name
// other than dia.
core::DateTime d(int dd, int m, int a) { return core::encodeDate(a, m, dd); }

TEST(Titulo, TextosDeTipoSituacaoEOrigem) {
    EXPECT_EQ(Pagar::TipoDescontoGravado("%"), "P");
    EXPECT_EQ(Pagar::TipoDescontoGravado("$"), "V");
    EXPECT_EQ(Pagar::TipoDescontoGravado(""), "V");
    EXPECT_EQ(Pagar::TipoDescontoMostrado("P"), "%");
    EXPECT_EQ(Pagar::TipoDescontoMostrado("V"), "$");
    EXPECT_EQ(Pagar::SituacaoAprovacaoTexto("R"), "Não Aprovado");
    EXPECT_EQ(Pagar::SituacaoAprovacaoTexto("X"), "");
    EXPECT_EQ(Pagar::OrigemTexto("L"), "Folha de Pagamento");
    EXPECT_EQ(Pagar::OrigemTexto("T"), "Contatos");
}

TEST(Titulo, VerificacoesDeDatas) {
    const core::DateTime hoje = d(10, 3, 2026);
    struct Caso { bool habilitada; core::DateTime emissao; bool aceita; };
    const Caso casos[] = {
        {true, hoje, true}, {true, hoje - 30, true}, {true, hoje - 31, false}, {true, hoje + 1, false},
        {false, hoje - 400, true},
    };
    // The added 0.7 is a time of day. If the rule did not drop it, hoje - 30 would fall before the
    // lower limit and be refused.
    for (const auto& c : casos)
        EXPECT_EQ(!Pagar::VerificaDataEmissao(c.habilitada, c.emissao, hoje + 0.7, 30).has_value(), c.aceita) << c.emissao;
    // Thirty days before 10 March 2026 is 8 February, as February has 28 days that year.
    EXPECT_EQ(Pagar::VerificaDataEmissao(true, hoje + 1, hoje, 30)->mensagem,
              "Data de Emissão não permitida!\r Informe uma data entre 08/02/2026 e 10/03/2026");

    // The term is inclusive, 365 days pass and 366 do not, and a limit of 0 switches the check
    // off.
    EXPECT_EQ(Pagar::VerificaPrazoVencimento(hoje, hoje + 365, 365), std::nullopt);
    EXPECT_EQ(Pagar::VerificaPrazoVencimento(hoje, hoje + 366, 365)->mensagem, "Data vencimento maior que 365 dias!");
    EXPECT_EQ(Pagar::VerificaPrazoVencimento(hoje, hoje + 5000, 0), std::nullopt);

    EXPECT_TRUE(Pagar::VerificaDescontoSemData(5, std::nullopt).has_value());
    EXPECT_EQ(Pagar::VerificaDescontoSemData(5, hoje), std::nullopt);
    EXPECT_EQ(Pagar::VerificaDescontoSemData(0, std::nullopt), std::nullopt);
    // A limit date before the second date is refused; an equal one or none at all passes.
    EXPECT_TRUE(Pagar::VerificaDataLimiteDesconto(hoje, hoje + 1).has_value());
    EXPECT_EQ(Pagar::VerificaDataLimiteDesconto(hoje, hoje), std::nullopt);
    EXPECT_EQ(Pagar::VerificaDataLimiteDesconto(std::nullopt, hoje), std::nullopt);
}

TEST(Titulo, ExclusaoDoTitulo) {
    struct Caso { bool lista; const char* origem; bool aprovacao; Pagar::PassosAprovacao passos; const char* inicio; };
    // With approval control on, the furthest step decides the message: {1, 1, 1} reports approved,
    // {0, 1, 1} seen, {0, 0, 1} rejected.
    const Caso casos[] = {
        {true, "M", false, {}, "Atenção! Só é permitido excluir"},
        {true, "O", false, {}, "Atenção! Só é permitido excluir"},
        {false, "M", false, {}, ""},   // the invoice header deletes its own titles
        {true, "D", false, {1, 0, 0}, ""},
        {true, "D", true, {1, 1, 1}, "Atenção! Não é permitido excluir um título já aprovado!"},
        {true, "P", true, {0, 1, 1}, "Atenção! Não é permitido excluir um título já vistado!"},
        {true, "P", true, {0, 0, 1}, "Atenção! Não é permitido excluir um título reprovado!"},
        {true, "P", true, {}, ""},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaExclusaoTitulo(c.lista, c.origem, c.aprovacao, c.passos);
        // Compares only as many characters as the expected opening has, so the rest of a message
        // may change freely.
        EXPECT_EQ(r ? r->mensagem.substr(0, std::string(c.inicio).size()) : std::string(), c.inicio) << c.origem;
    }
}

} // namespace
