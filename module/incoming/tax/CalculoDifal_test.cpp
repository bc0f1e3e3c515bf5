/*
 * Checks the rate-difference calculations and the choice of the calculation form without a
 * database. A stub stands for the package functions: it returns preset figures and keeps its
 * arguments as text, so a test can check both what was asked and what was done with the answer.
 * The form tests instead build one fixed item and vary the parameter rows, supplier and material
 * exception offered to it. Builder functions supply matching defaults, so each case states just
 * what differs.
 */
#include "incoming/tax/CalculoDifal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace CalculoItem;
using NotaEntradaRotinas::FontesFormaDifal;
using NotaEntradaRotinas::ItemDifal;
using NotaEntradaRotinas::ParametroDifal;

namespace {

// The package functions answering fixed figures and recording their arguments.
class FuncoesFixas : public NotaEntradaRotinas::FuncoesDifal {
public:
    // Set these before the call under test; the argument texts hold the latest call only, as each
    // call overwrites them.
    double base = 0, valor = 0;
    std::string argumentosBase, argumentosValor;

    double BaseDiferencialAliquota(const std::string& forma, double vm, double dif, double origem, double interno,
                                   int liberada, double atual) override {
        argumentosBase = forma + ";" + Num(vm) + ";" + Num(dif) + ";" + Num(origem) + ";" + Num(interno) + ";" +
                         std::to_string(liberada) + ";" + Num(atual);
        return base;
    }
    double ValorDiferencialAliquota(const std::string& forma, double vm, double b, double dif, double interno,
                                    double origem) override {
        argumentosValor = forma + ";" + Num(vm) + ";" + Num(b) + ";" + Num(dif) + ";" + Num(interno) + ";" + Num(origem);
        return valor;
    }

private:
    // Writes a number as whole hundredths, so 12 becomes "1200". The cast cuts instead of
    // rounding, and 0.29 would give "28", so choose test figures that are exact in binary.
    static std::string Num(double v) { return std::to_string(static_cast<long long>(v * 100)); }
};

PartilhaDifal Partilha(double dr, double ri, double p, double red, double fcp) {
    PartilhaDifal d;
    d.aliquotaIcmsDestino = dr;
    d.aliquotaInterestadual = ri;
    d.percentualPartilha = p;
    d.aliquotaReducaoDestino = red;
    d.percentualPobreza = fcp;
    // The 7 and the 9s are marks: a result of 7 or 9 shows that the field was left alone, while 0
    // shows that it was zeroed.
    d.baseIcmsDestino = 7;
    d.valorIcmsInicio = d.valorIcmsDestino = d.valorCombatePobreza = 9;
    return d;
}

} // namespace

// Runs each case with an ICMS base of 1000, so at an origin rate of 12 the origin tax is 120. The
// cases for form "D" with a reduction or fund set the stub's figures to 0, which proves that the
// results come from the function's own gross-up. The case of a 100 % destination rate carries a
// reduction of 5 because without a reduction or fund the package figures would be taken and that
// check never reached.
TEST(CalculaDifalPartilha, TabelaDeCasos) {
    struct Caso {
        const char* nome;
        std::string forma;
        PartilhaDifal d;
        double baseFuncao, valorFuncao, vm;
        ResultadoPartilhaDifal resultado;
        double baseDestino, destino, inicio, pobreza;
    };
    using R = ResultadoPartilhaDifal;
    const Caso casos[] = {
        {"single base, full share", "U", Partilha(18, 12, 100, 0, 0), 1000, 60, 1000, R::Calculada, 1000, 60, 0, 0},
        {"single base, share 60", "U", Partilha(18, 12, 60, 0, 0), 1000, 60.5, 1000, R::Calculada, 1000, 36.3, 24.2,
         0},
        {"single base, null share counts as 100", "U", Partilha(18, 12, 0, 0, 0), 1000, 60, 1000, R::Calculada, 1000,
         60, 0, 0},
        {"single base, reduction recomputes the value", "U", Partilha(18, 12, 100, 10, 0), 1000, 60, 1000,
         R::Calculada, 1000, 42, 0, 0},
        {"single base, fund on the base before reduction", "U", Partilha(18, 12, 100, 10, 2), 1000, 60, 1000,
         R::Calculada, 1000, 42, 0, 20},
        {"tax in its own base with the fund", "D", Partilha(18, 12, 100, 0, 2), 0, 0, 1000, R::Calculada, 1100, 80, 0,
         20},
        {"tax in its own base, share 50", "D", Partilha(18, 12, 50, 0, 2), 0, 0, 1000, R::Calculada, 1100, 40, 40,
         20},
        {"tax in its own base, no reduction nor fund: the package figures", "D", Partilha(18, 12, 100, 0, 0), 1073.17,
         73.17, 1000, R::Calculada, 1073.17, 73.17, 0, 0},
        {"rates summing to 100 % or more fall back to the destination rate", "D", Partilha(95, 12, 100, 0, 10), 0, 0,
         1000, R::Calculada, 17600, 16500, 0, 100},
        {"destination rate of 100 % zeroes", "D", Partilha(100, 12, 100, 5, 0), 0, 0, 1000, R::Zerada, 7, 0, 0, 0},
        {"destination rate 0 zeroes and keeps the base", "U", Partilha(0, 12, 100, 0, 0), 1000, 60, 1000, R::Zerada, 7,
         0, 0, 0},
        {"negative fund counts as 0", "D", Partilha(18, 12, 100, 0, -3), 1000, 60, 1000, R::Calculada, 1000, 60, 0, 0},
        {"no goods value computes nothing", "U", Partilha(18, 12, 100, 0, 0), 1000, 60, 0, R::NaoCalculada, 7, 9, 9,
         9},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        FuncoesFixas f;
        f.base = c.baseFuncao;
        f.valor = c.valorFuncao;
        // Works on a copy because the cases are const and the function writes its results into the
        // struct.
        PartilhaDifal d = c.d;
        EXPECT_EQ(CalculaDifalPartilha(d, f, c.forma, 1000, c.vm), c.resultado);
        EXPECT_DOUBLE_EQ(d.baseIcmsDestino, c.baseDestino);
        EXPECT_DOUBLE_EQ(d.valorIcmsDestino, c.destino);
        EXPECT_DOUBLE_EQ(d.valorIcmsInicio, c.inicio);
        EXPECT_DOUBLE_EQ(d.valorCombatePobreza, c.pobreza);
    }
}

// The ICMS base (950) and goods value (1000) differ on purpose: the text must show 95000, as the
// goods value only decides whether to calculate. The two closing zeros are the released flag and
// the current base, which the split does not use.
TEST(CalculaDifalPartilha, ArgumentosDasFuncoesDoPacote) {
    FuncoesFixas f;
    PartilhaDifal d = Partilha(18, 12, 100, 0, 0);
    f.base = 1000;
    CalculaDifalPartilha(d, f, "U", 950, 1000);
    EXPECT_EQ(f.argumentosBase, "U;95000;600;1200;1800;0;0");
    EXPECT_EQ(f.argumentosValor, "U;95000;100000;600;1800;1200");
}

// The value must be asked for with the base just returned: the second text holds 50000, the stub's
// 500, and not the current base of 480. The last two checks cover the difference of two rates,
// where a missing second rate leaves the first one whole.
TEST(CalculaDifal, BaseDepoisValor) {
    FuncoesFixas f;
    f.base = 500;
    f.valor = 30;
    const auto r = NotaEntradaRotinas::CalculaDifal(f, "U", 1000, 6, 12, 18, 1, 480);
    EXPECT_DOUBLE_EQ(r.base, 500);
    EXPECT_DOUBLE_EQ(r.valor, 30);
    EXPECT_EQ(f.argumentosBase, "U;100000;600;1200;1800;1;48000");
    EXPECT_EQ(f.argumentosValor, "U;100000;50000;600;1800;1200");
    EXPECT_DOUBLE_EQ(NotaEntradaRotinas::DiferencialAliquota(12, std::nullopt), 12);
    EXPECT_DOUBLE_EQ(NotaEntradaRotinas::DiferencialAliquota(12, 18), 6);
}

// The current base of 880 goes in as an argument and is then replaced by the 900 returned. Goods
// value and ICMS base differ here too, so that mixing them up would show in the text.
TEST(CalculaDiferencialAliquotaItem, PelaBaseDoICMS) {
    FuncoesFixas f;
    f.base = 900;
    f.valor = 54;
    DiferencialItem i;
    i.valorMercadoria = 1000;
    i.baseCalculoIcms = 950;
    i.diferencialAliquota = 6;
    i.aliquotaEstadoOrigem = 12;
    i.aliquotaIcmsInterno = 18;
    i.baseLiberada = true;
    i.baseDiferencialAliquota = 880;
    EXPECT_TRUE(CalculaDiferencialAliquotaItem(i, f, "U"));
    EXPECT_EQ(f.argumentosBase, "U;95000;600;1200;1800;1;88000");
    EXPECT_DOUBLE_EQ(i.baseDiferencialAliquota, 900);
    EXPECT_DOUBLE_EQ(i.valorDiferencialAliquota, 54);

    // The goods value keeps its default of 0, so the call must refuse and leave the base of 7
    // untouched.
    DiferencialItem semValor;
    semValor.baseDiferencialAliquota = 7;
    EXPECT_FALSE(CalculaDiferencialAliquotaItem(semValor, f, "U"));
    EXPECT_DOUBLE_EQ(semValor.baseDiferencialAliquota, 7);
}

TEST(AbaDifal, PeloPrimeiroDigitoDoCFOP) {
    EXPECT_TRUE(AbaDifalVisivel("2102"));
    EXPECT_TRUE(AbaDifalVisivel("3101"));
    EXPECT_FALSE(AbaDifalVisivel("6102"));
    EXPECT_FALSE(AbaDifalVisivel("1102"));
    EXPECT_FALSE(AbaDifalVisivel(""));
}

namespace {

// Dates are day numbers with the time of day as the fraction, so adding 1 means tomorrow.
constexpr core::DateTime kHoje = 46000;

ItemDifal Item() {
    ItemDifal i;
    i.situacaoTributaria = "000";
    i.ufOrigem = "SP";
    i.ufDestino = "MG";
    i.naturezaEstabelecimento = 1;
    i.enquadramento = 2;
    i.classificacaoFiscal = 30;
    i.cfop = 2102;
    i.categoria = 5;
    // The entry carries a time (18:00) so that the validity cases can tell a comparison by day
    // from one by instant.
    i.dataEntrada = kHoje + 0.75;
    return i;
}

// Builds a row that agrees with Item() on states and category and sets no dates or tax code. The
// rank cases thus depend only on n, e and c, where a null leaves that criterion open.
ParametroDifal Parametro(std::string forma, std::optional<double> n, std::optional<double> e,
                         std::optional<double> c) {
    ParametroDifal p;
    p.forma = std::move(forma);
    p.naturezaEstabelecimento = n;
    p.enquadramento = e;
    p.classificacaoFiscal = c;
    p.ufOrigem = "SP";
    p.ufDestino = "MG";
    p.categoria = 5;
    return p;
}

} // namespace

// Each case changes an otherwise empty set of sources and names the form that must win. From
// strongest to weakest the cases expect a matching parameter row, the material exception, the
// supplier, and "U" when nothing is found. A source that is present but has no form still wins and
// gives an empty text, which is not the same as being absent.
TEST(FormaCalculoDifal, EscolhaPeloRank) {
    struct Caso { const char* nome; std::function<void(FontesFormaDifal&)> prepara; std::string forma; };
    const Caso casos[] = {
        {"nothing found", [](FontesFormaDifal&) {}, "U"},
        {"supplier only", [](FontesFormaDifal& f) { f.fornecedor = std::optional<std::string>("U"); }, "U"},
        {"supplier without a form gives empty", [](FontesFormaDifal& f) { f.fornecedor.emplace(); }, ""},
        {"material exception beats the supplier",
         [](FontesFormaDifal& f) {
             f.fornecedor = std::optional<std::string>("S");
             f.excecaoClassificacao = std::optional<std::string>("M");
         },
         "M"},
        {"a fiscal-class row beats the material",
         [](FontesFormaDifal& f) {
             f.excecaoClassificacao = std::optional<std::string>("M");
             f.parametros.push_back(Parametro("C", std::nullopt, std::nullopt, 30));
         },
         "C"},
        {"nature, framing and class beat the class alone",
         [](FontesFormaDifal& f) {
             f.parametros.push_back(Parametro("C", std::nullopt, std::nullopt, 30));
             f.parametros.push_back(Parametro("NEC", 1, 2, 30));
         },
         "NEC"},
        {"nature alone beats class alone, which beats framing alone",
         [](FontesFormaDifal& f) {
             // The expected winner is added last and the weakest first, so taking the first
             // matching row would fail.
             f.parametros.push_back(Parametro("E", std::nullopt, 2, std::nullopt));
             f.parametros.push_back(Parametro("C", std::nullopt, std::nullopt, 30));
             f.parametros.push_back(Parametro("N", 1, std::nullopt, std::nullopt));
         },
         "N"},
        {"equal ranks keep their order",
         [](FontesFormaDifal& f) {
             f.parametros.push_back(Parametro("first", std::nullopt, std::nullopt, std::nullopt));
             // A nature of 0 must count like a null one: both rows then rank equal and the earlier
             // one stays.
             f.parametros.push_back(Parametro("second", 0.0, std::nullopt, std::nullopt));
         },
         "first"},
        {"parameter rows ignored without the automatic entry tax",
         [](FontesFormaDifal& f) {
             // The row matches the item on all three criteria, so only this switch can make the
             // supplier's form win.
             f.impostoEntradaAutomatico = false;
             f.parametros.push_back(Parametro("NEC", 1, 2, 30));
             f.fornecedor = std::optional<std::string>("S");
         },
         "S"},
        {"a row valid from tomorrow is ignored",
         [](FontesFormaDifal& f) {
             auto p = Parametro("NEC", 1, 2, 30);
             // Tomorrow at midnight is later than today's entry at 18:00, so the full match must
             // be passed over and the default returned.
             p.dataInicial = kHoje + 1;
             f.parametros.push_back(p);
         },
         "U"},
        {"a row that ends today still holds",
         [](FontesFormaDifal& f) {
             auto p = Parametro("NEC", 1, 2, 30);
             p.dataInicial = kHoje - 10;
             // This end lies before the entry's time on the same day (0.1 against 0.75), so the
             // row holds only if the time is left out of the comparison.
             p.dataFinal = kHoje + 0.1;
             f.parametros.push_back(p);
         },
         "NEC"},
        {"another class does not match",
         [](FontesFormaDifal& f) { f.parametros.push_back(Parametro("C", std::nullopt, std::nullopt, 31)); }, "U"},
        {"another state does not match",
         [](FontesFormaDifal& f) {
             auto p = Parametro("X", std::nullopt, std::nullopt, std::nullopt);
             p.ufOrigem = "RJ";
             f.parametros.push_back(p);
         },
         "U"},
        {"the row's code must match; '0' matches any",
         [](FontesFormaDifal& f) {
             auto outro = Parametro("outro", 1, std::nullopt, std::nullopt);
             // The item's code is "000". This row also names the nature and would outrank the next
             // one, so "qualquer" can win only if the code rules this row out.
             outro.situacaoTributaria = "020";
             auto qualquer = Parametro("qualquer", std::nullopt, std::nullopt, std::nullopt);
             qualquer.situacaoTributaria = "0";
             f.parametros.push_back(outro);
             f.parametros.push_back(qualquer);
         },
         "qualquer"},
        {"a row with a null form gives empty",
         [](FontesFormaDifal& f) {
             f.parametros.push_back(Parametro("", 1, 2, 30));
             // The builder takes a plain string, so the null form is set afterwards. The row still
             // wins, and the supplier's "S" must not fill the gap.
             f.parametros.back().forma.reset();
             f.fornecedor = std::optional<std::string>("S");
         },
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        FontesFormaDifal f;
        // Set before the case's own step, so that a case can switch it off again.
        f.impostoEntradaAutomatico = true;
        c.prepara(f);
        EXPECT_EQ(NotaEntradaRotinas::FormaCalculoDifal(f, Item()), c.forma);
    }
}

// Here the item lacks the values, not the row: its class is null and its nature 0, so the row's 99
// and 7 must not exclude it. Framing 2 agrees on both sides, and rank 0 is expected.
TEST(FormaCalculoDifal, ItemSemValorCasaComQualquerLinha) {
    ItemDifal i = Item();
    i.classificacaoFiscal.reset();
    i.naturezaEstabelecimento = 0;
    EXPECT_EQ(NotaEntradaRotinas::RankParametroDifal(Parametro("x", 7, 2, 99), i), 0);
}
