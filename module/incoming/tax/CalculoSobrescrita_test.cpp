/*
 * Runs the override rule over a table covering each box as marked, released by the user or changed
 * by something else, and also without the code, base or rate it needs. Each row is copied into a
 * SituacaoSobrescrita, passed to the rule once, and the fields of the returned action are compared
 * one by one. The recomputation flags are first turned into a short string, so that one comparison
 * covers both the flags expected and those that must stay off.
 */
#include "incoming/tax/CalculoSobrescrita.h"

#include <gtest/gtest.h>

using namespace CalculoItem;

namespace {

// The flags a recomputation rewrites, as letters: B ICMS base, I ICMS value,
// P IPI value, b PIS/COFINS bases, p PIS value, c COFINS value, s ISS value,
// d relief value; "-" no recomputation.
std::string Flags(const std::optional<FlagsVerificaSituacao>& f) {
    // The dash keeps "no recomputation" apart from a recomputation with no flag set, which would
    // give an empty string.
    if (!f) return "-";
    std::string r;
    if (f->atualizaBase) r += 'B';
    if (f->atualizaValorImposto) r += 'I';
    if (f->atualizaValorIpi) r += 'P';
    if (f->atualizaBasePisCofins) r += 'b';
    if (f->atualizaValorPis) r += 'p';
    if (f->atualizaValorCofins) r += 'c';
    if (f->atualizaValorIss) r += 's';
    if (f->atualizaValorDesoneracao) r += 'd';
    // No expected string contains this mark, so a rule that set the question, the IPI base or the
    // ISS base flag would fail its case.
    if (f->pergunta || f->atualizaBaseIpi || f->atualizaBaseIss) r += '?';
    return r;
}

} // namespace

TEST(RegraSobrescrita, CliqueDeCadaCaixa) {
    using C = CaixaSobrescrita;
    using V = ValidacaoSobrescrita;
    // Rows are filled by position, with several bool columns side by side, so a new column must be
    // added at the same place in each row. cofinsMarcada has no column and keeps its default of
    // false, which is why each release of the base by the user expects the letter c.
    struct Caso {
        const char* nome;
        C caixa;
        bool marcada, clicada;
        const char* codigo;
        double baseIss, aliquotaIss;
        bool pisMarcada, valorIcmsMarcada;
        // expected
        bool desmarca;
        V validacao;
        bool foca, desmarcaValorIcms;
        const char* recalculo;
    };
    // In the third row the base is released while the PIS box is marked: base, ICMS value,
    // PIS/COFINS bases and COFINS value are rewritten but p is absent, giving "BIbc". The fourth
    // row differs from a user's release by clicada being false, and that alone turns the result
    // into "-".
    const Caso casos[] = {
        {"base marked by the user: only the ICMS value from the typed base", C::BaseIcms, true, true, "00", 0, 0,
         false, true, false, V::PorMarca, true, true, "I"},
        {"base released by the user: base, value and PIS/COFINS", C::BaseIcms, false, true, "00", 0, 0, false, false,
         false, V::PorMarca, false, false, "BIbpc"},
        {"base released while the PIS value is typed: PIS value kept", C::BaseIcms, false, true, "00", 0, 0, true,
         false, false, V::PorMarca, false, false, "BIbc"},
        {"base set by a release: no recomputation", C::BaseIcms, false, false, "00", 0, 0, false, true, false,
         V::PorMarca, false, false, "-"},
        {"ICMS value without a code unchecks itself", C::ValorIcms, true, true, "", 0, 0, false, false, true,
         V::Nenhuma, false, false, "-"},
        {"ICMS value marked: checked, focused, not recomputed", C::ValorIcms, true, true, "00", 0, 0, false, false,
         false, V::Icms, true, false, "-"},
        {"ICMS value released by the user", C::ValorIcms, false, true, "00", 0, 0, false, false, false, V::Icms, false,
         false, "I"},
        {"ICMS value cleared by a release", C::ValorIcms, false, false, "00", 0, 0, false, false, false, V::Icms,
         false, false, "-"},
        {"IPI value released by the user", C::ValorIpi, false, true, "00", 0, 0, false, false, false, V::Ipi, false,
         false, "P"},
        {"IPI value without a code", C::ValorIpi, false, true, "", 0, 0, false, false, true, V::Nenhuma, false, false,
         "-"},
        {"PIS value released by the user", C::ValorPis, false, true, "50", 0, 0, false, false, false, V::PisCofins,
         false, false, "p"},
        {"COFINS value released by the user", C::ValorCofins, false, true, "50", 0, 0, false, false, false,
         V::PisCofins, false, false, "c"},
        {"COFINS value without a code", C::ValorCofins, true, true, "", 0, 0, false, false, true, V::Nenhuma, false,
         false, "-"},
        {"ISS value with base 0 unchecks itself", C::ValorIss, true, true, "00", 0, 5, false, false, true, V::Nenhuma,
         false, false, "-"},
        {"ISS value with rate 0 unchecks itself", C::ValorIss, true, true, "00", 100, 0, false, false, true,
         V::Nenhuma, false, false, "-"},
        {"ISS value marked with base and rate", C::ValorIss, true, true, "", 100, 5, false, false, false, V::PorValores,
         true, false, "-"},
        {"ISS value released by the user", C::ValorIss, false, true, "", 100, 5, false, false, false, V::PorValores,
         false, false, "s"},
        {"relief value without an ICMS code", C::ValorDesoneracao, true, true, "", 0, 0, false, false, true,
         V::Nenhuma, false, false, "-"},
        {"relief value released by the user", C::ValorDesoneracao, false, true, "40", 0, 0, false, false, false,
         V::PorMarca, false, false, "d"},
        {"relief value marked", C::ValorDesoneracao, true, false, "40", 0, 0, false, false, false, V::PorMarca, true,
         false, "-"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        SituacaoSobrescrita s;
        s.caixa = c.caixa;
        s.marcada = c.marcada;
        s.clicada = c.clicada;
        // The rule only tests whether the code is empty, so "00", 40 and 50 are interchangeable
        // here. The last two ISS rows carry no code and still expect the box to be accepted.
        s.codigo = c.codigo;
        s.baseIss = c.baseIss;
        s.aliquotaIss = c.aliquotaIss;
        s.pisMarcada = c.pisMarcada;
        s.valorIcmsMarcada = c.valorIcmsMarcada;
        const auto a = RegraSobrescrita(s);
        EXPECT_EQ(a.desmarca, c.desmarca);
        EXPECT_EQ(a.validacao, c.validacao);
        // The focus follows the mark and not the click: the last row was not clicked, yet it
        // expects the focus.
        EXPECT_EQ(a.foca, c.foca);
        // True only in the first row, the one base case where the user clicks while the ICMS value
        // box is marked. In the fourth row that box is marked too, but without a click it is left
        // alone.
        EXPECT_EQ(a.desmarcaValorIcms, c.desmarcaValorIcms);
        // The letters must be written in the order Flags appends them, since the strings are
        // compared as a whole.
        EXPECT_EQ(Flags(a.recalculo), c.recalculo);
    }
}
