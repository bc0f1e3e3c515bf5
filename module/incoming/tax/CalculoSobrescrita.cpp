/*
 * Turns the state of one override box into a list of things for the screen to do, without touching
 * any control itself. A box that cannot hold a value returns early with only the uncheck request.
 * Otherwise the box gets its validation, asks for the focus when marked and, if the user has just
 * released it, has its value recomputed. The ICMS base box differs: a click on it recomputes in
 * both directions, because other values are derived from the base.
 */
#include "incoming/tax/CalculoSobrescrita.h"

namespace CalculoItem {

AcaoSobrescrita RegraSobrescrita(const SituacaoSobrescrita& s) {
    AcaoSobrescrita a;
    const bool semCodigo = s.codigo.empty();
    // A box released by hand recomputes only its own value.
    auto recalculaSoltando = [&](auto ajusta) {
        if (s.marcada || !s.clicada) return;
        // All flags start off and ajusta turns on just one, so releasing a box cannot disturb the
        // other values.
        FlagsVerificaSituacao f;
        ajusta(f);
        a.recalculo = f;
    };
    switch (s.caixa) {
    case CaixaSobrescrita::BaseIcms:
        a.validacao = ValidacaoSobrescrita::PorMarca;
        a.foca = s.marcada;
        if (s.clicada) {
            // A marked ICMS value box would hold the very value that the recomputation below
            // rewrites, so it is cleared whichever way the base box was clicked.
            a.desmarcaValorIcms = s.valorIcmsMarcada;
            // A typed base keeps base and PIS/COFINS as they are; a released
            // one has them all recomputed, except a PIS or COFINS value that
            // its own box still holds.
            FlagsVerificaSituacao f;
            f.atualizaValorImposto = true;
            f.atualizaBase = !s.marcada;
            f.atualizaBasePisCofins = !s.marcada;
            f.atualizaValorPis = !s.marcada && !s.pisMarcada;
            f.atualizaValorCofins = !s.marcada && !s.cofinsMarcada;
            a.recalculo = f;
        }
        return a;
    case CaixaSobrescrita::ValorIcms:
    case CaixaSobrescrita::ValorIpi:
    case CaixaSobrescrita::ValorPis:
    case CaixaSobrescrita::ValorCofins:
        // This comes before the rest so that neither validation, focus nor recomputation is
        // requested for a box being unchecked.
        if (semCodigo) {
            a.desmarca = true;
            return a;
        }
        a.validacao = s.caixa == CaixaSobrescrita::ValorIcms  ? ValidacaoSobrescrita::Icms
                      : s.caixa == CaixaSobrescrita::ValorIpi ? ValidacaoSobrescrita::Ipi
                                                              : ValidacaoSobrescrita::PisCofins;
        a.foca = s.marcada;
        recalculaSoltando([&](FlagsVerificaSituacao& f) {
            switch (s.caixa) {
            case CaixaSobrescrita::ValorIcms: f.atualizaValorImposto = true; break;
            case CaixaSobrescrita::ValorIpi: f.atualizaValorIpi = true; break;
            case CaixaSobrescrita::ValorPis: f.atualizaValorPis = true; break;
            // Only the four cases of the outer switch get here, so the default is the COFINS
            // value.
            default: f.atualizaValorCofins = true; break;
            }
        });
        return a;
    case CaixaSobrescrita::ValorIss:
        // Both must be above 0; unlike the other value boxes, this one does not look at the code.
        if (s.baseIss <= 0 || s.aliquotaIss <= 0) {
            a.desmarca = true;
            return a;
        }
        a.validacao = ValidacaoSobrescrita::PorValores;
        a.foca = s.marcada;
        recalculaSoltando([](FlagsVerificaSituacao& f) { f.atualizaValorIss = true; });
        return a;
    case CaixaSobrescrita::ValorDesoneracao:
        if (semCodigo) {
            a.desmarca = true;
            return a;
        }
        a.validacao = ValidacaoSobrescrita::PorMarca;
        a.foca = s.marcada;
        recalculaSoltando([](FlagsVerificaSituacao& f) { f.atualizaValorDesoneracao = true; });
        return a;
    }
    // Reached only if caixa holds none of the enumerators; the default action asks for nothing.
    return a;
}

} // namespace CalculoItem
