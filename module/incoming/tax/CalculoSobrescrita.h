#pragma once
// The manual overrides of an incoming-invoice item: the check boxes beside
// the computed ICMS base and the ICMS, IPI, PIS, COFINS, ISS and relief
// values. A marked box opens its edit for typing and keeps the recomputation
// from rewriting it; a box that has nothing to hold (no tax code, no ISS base
// or rate) unchecks itself. The rule below says what a click on a box does;
// the screen applies it.
#include <optional>
#include <string>

#include "incoming/tax/CalculoTributosItem.h"

namespace CalculoItem {

enum class CaixaSobrescrita { BaseIcms, ValorIcms, ValorIpi, ValorPis, ValorCofins, ValorIss, ValorDesoneracao };

// The code check the screen runs on the box's edits (without value checks).
enum class ValidacaoSobrescrita {
    Nenhuma,
    Icms,        // the ICMS code with the rate edit, this box and the value edit
    Ipi,         // the IPI code likewise
    PisCofins,   // the PIS/COFINS code with both boxes and the four edits
    PorValores,  // ISS: the box and the edit follow the ISS base and rate
    PorMarca,    // the edit is open exactly when the box is marked
};

struct SituacaoSobrescrita {
    CaixaSobrescrita caixa = CaixaSobrescrita::ValorIcms;
    bool marcada = false;   // the box's state after the click
    bool clicada = false;   // the user clicked it (the box is the screen's active control)
    // The code the box's tax depends on: ICMS for the ICMS boxes and the
    // relief, IPI, PIS/COFINS for both PIS and COFINS.
    std::string codigo;
    double baseIss = 0, aliquotaIss = 0;
    // The other boxes, for the flags of the recomputation.
    bool valorIcmsMarcada = false;
    bool pisMarcada = false;
    bool cofinsMarcada = false;
};

struct AcaoSobrescrita {
    // The box cannot hold a value: it is unchecked and its edit locked
    // (both PIS/COFINS boxes and edits for either of them).
    bool desmarca = false;
    ValidacaoSobrescrita validacao = ValidacaoSobrescrita::Nenhuma;
    bool foca = false;               // the value edit takes the focus when it can
    bool desmarcaValorIcms = false;  // the base box clears a marked ICMS value box first
    // Run only for a box the user clicked; a box cleared by a release leaves
    // the recomputation to its releaser.
    std::optional<FlagsVerificaSituacao> recalculo;
};

AcaoSobrescrita RegraSobrescrita(const SituacaoSobrescrita& s);

} // namespace CalculoItem
