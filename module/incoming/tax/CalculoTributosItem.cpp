/*
 * Recomputes an item's taxes in place from its codes, the invoice amounts and flags that say which
 * bases and values may be rewritten. The invoice shares come first, because they form the common
 * base that ICMS, IPI, PIS/COFINS and ISS start from. Within each tax the base is settled before
 * the value that multiplies it, and the special-regime split runs last because it replaces the
 * ICMS value. What concerns the screen goes back in the returned state.
 */
#include "incoming/tax/CalculoTributosItem.h"

#include "incoming/tax/U_NotaEntradaRotinas.h"

namespace CalculoItem {

Participacoes CalculaParticipacoes(double vm, const NotaTributos& nota) {
    Participacoes p;
    const double total = nota.totalProdutos + nota.valorServico;
    // With merchandise 200, products 800, services 200 and a discount of 50, the item holds 20% of
    // the total and takes 10 of the discount.
    if (nota.descontos > 0 && total != 0) p.desconto = vm * 100 / total * nota.descontos / 100;
    if (nota.despesasAcessorias > 0 && total != 0) p.despesas = vm * 100 / total * nota.despesasAcessorias / 100;
    // Freight is shared over the products alone, services left out: 200 of 800 is 25%, so a
    // freight of 40 adds 10 to the expenses.
    if (nota.frete > 0 && nota.totalProdutos != 0) p.despesas += vm * 100 / nota.totalProdutos * nota.frete / 100;
    p.base = vm + p.despesas - p.desconto;
    return p;
}

namespace {

void RecalculaValorIcms(ItemTributos& item) {
    item.valorIcmsNfe = item.icms * item.baseCalculoIcms / 100;
    // The deferred part comes off the full tax: 12% of 1000 is 120, and a deferral of 50 leaves
    // 60.
    item.valorIcmsNfe = item.valorIcmsNfe * (1 - item.icmsDiferido / 100);
}

// Anything but exactly 1 becomes 0.
double Marca(double flag) { return flag == 1 ? 1 : 0; }

} // namespace

EstadoTributos VerificaSituacao(ItemTributos& item, const NotaTributos& nota, const CodigosTributacao& codigos,
                                const FlagsVerificaSituacao& flags, const ContextoVerificaSituacao& contexto) {
    EstadoTributos estado;
    const int t = codigos.tipoIcms;

    // The optional is tested before it is read, so an item without a CFOP leaves the edit closed.
    estado.aliquotaInternoHabilitada = codigos.tipoNatureza && *codigos.tipoNatureza == "FE";

    estado.diferimentoHabilitado = codigos.diferimento == 1;
    // Cleared ahead of the ICMS part, since RecalculaValorIcms would otherwise still apply the old
    // deferral.
    if (!estado.diferimentoHabilitado) item.icmsDiferido = 0;

    const Participacoes p = CalculaParticipacoes(item.valorMercadoria, nota);
    const double b = p.base;

    // Consulted only when the ICMS type is not 1; there it lets the item keep a rate and a value
    // instead of having them zeroed.
    const bool especial090 =
        (nota.transferenciaICMS == 1 || nota.regimeEspecial == 1) && codigos.codigoIcms == "090";
    if (t == 1) {
        estado.reducaoHabilitada = codigos.tipoReducao != 0;
        if (!estado.reducaoHabilitada) item.reducaoIcms = 0;
        // A base of 0 is filled even without its flag, and in that case the question is not asked.
        // The question is for a base already present that the caller did not order to be
        // rewritten.
        if (item.baseCalculoIcms == 0 || flags.atualizaBase) {
            item.baseCalculoIcms = b - item.reducaoIcms * (item.valorTotal + p.despesas - p.desconto) / 100;
        } else if (flags.pergunta) {
            // Set before the answer is known, so it is true after a No as well, and also when no
            // confirmation function was given.
            estado.perguntou = true;
            if (contexto.confirmaReprocessamento && contexto.confirmaReprocessamento())
                item.baseCalculoIcms = b - item.reducaoIcms * b / 100;
        }
        // Independent of the answer above: with the flag on, the value is recomputed from
        // whichever base was kept.
        if (flags.atualizaValorImposto) RecalculaValorIcms(item);
    } else {
        estado.reducaoHabilitada = false;
        if (especial090) {
            // The rate must be in place before the value is recomputed further down, as that
            // multiplies the base by it.
            item.icms = contexto.aliquotaLembrada;
            estado.baseEAliquotaIcmsHabilitadas = true;
        } else {
            item.icms = 0;
        }
        item.reducaoIcms = 0;
        if (item.baseCalculoIcms == 0 || flags.atualizaBase) item.baseCalculoIcms = b;
        if (!especial090)
            item.valorIcmsNfe = 0;
        else if (flags.atualizaValorImposto)
            RecalculaValorIcms(item);
    }

    if (codigos.tipoIpi == 1) {
        if (flags.atualizaBaseIpi) item.baseCalculoIpi = b;
        if (flags.atualizaValorIpi) item.valorIpiNfe = item.ipi * item.baseCalculoIpi / 100;
    } else {
        item.ipi = 0;
        // Without IPI taxation the typed IPI value becomes part of the base: 50 on a common base
        // of 1000 gives 1050.
        if (flags.atualizaBaseIpi) item.baseCalculoIpi = item.valorIpi + b;
        if (flags.atualizaValorIpi) item.valorIpiNfe = 0;
    }

    // The two ST groups exclude each other: opening one clears the fields of the other, so an item
    // never keeps figures for both.
    if (codigos.substituicaoTributaria == 1) {
        estado.grupoComCreditoST = true;
        estado.grupoSemCreditoST = false;
        item.formatoIcmsStRetido.reset();
        item.baseCalculoIcmsStRetido = 0;
        item.aliquotaIcmsStRetido = 0;
        item.aliquotaRedIcmsStRetido = 0;
    } else {
        estado.grupoComCreditoST = false;
        estado.grupoSemCreditoST = true;
        item.baseCalculoIcmsSt = 0;
        item.aliquotaIcmsSt = 0;
        item.aliquotaReducaoIcmsSt = 0;
        item.anulacaoProporcional = 0;
        const double formato = item.formatoIcmsStRetido.value_or(0);
        // A missing format reads as 0 and leaves the withheld edits closed, like any format other
        // than 1 or 2.
        if (item.formatoIcmsStRetido && (formato == 1 || formato == 2)) {
            estado.edicoesRetidoHabilitadas = true;
            estado.valorSTNoRetido = true;
            if (formato == 1 && item.valorIcmsStRetido == 0) item.valorIcmsSt = 0;
        }
    }

    if (flags.atualizaBasePisCofins) {
        item.baseCalculoPis = b;
        item.baseCalculoCofins = item.baseCalculoPis;
    }
    // Has to come after the plain bases, which it may replace, and before the values, which use
    // the result. It does not depend on atualizaBasePisCofins, so a court order changes the bases
    // even when that flag is off.
    if (item.valorIcmsDestacadoNfe > 0)
        CalculaBasePisCofins(item, nota, item.valorMercadoria, p.despesas, p.desconto, 0);
    // For types other than 1 and 3 the PIS and COFINS values stay as they were; they are not
    // zeroed.
    if (codigos.tipoPisCofins == 1 || codigos.tipoPisCofins == 3) {
        if (flags.atualizaValorPis) item.valorPisNfe = item.aliquotaPercentualPis * item.baseCalculoPis / 100;
        if (flags.atualizaValorCofins)
            item.valorCofinsNfe = item.aliquotaPercentualCofins * item.baseCalculoCofins / 100;
    }
    if (flags.atualizaBaseIss) item.baseCalculoIss = b;
    if (flags.atualizaValorIss) item.valorIss = item.aliquotaIss * item.baseCalculoIss / 100;

    // The crediting boxes take the row's flags (PIS and COFINS the code's type)
    // and their handlers write them back while the row is edited.
    if (contexto.linhaEmEdicao) {
        item.creditaIcms = Marca(item.creditaIcms);
        item.creditaIcmsSt = Marca(item.creditaIcmsSt);
        item.creditaIpi = Marca(item.creditaIpi);
        // Type 3 has its values computed above but earns no credit here, so its crediting rates
        // below become 0.
        item.creditaPis = codigos.tipoPisCofins == 1 ? 1 : 0;
        item.creditaCofins = codigos.tipoPisCofins == 1 ? 1 : 0;
        item.aliquotaPis = item.creditaPis == 1 ? item.aliquotaPercentualPis : 0;
        item.aliquotaCofins = item.creditaCofins == 1 ? item.aliquotaPercentualCofins : 0;
        estado.recalculaCustoUnitario = true;
    }

    if (flags.atualizaValorDesoneracao && nota.regimeEspecial == 1 && contexto.linhaEmEdicao) {
        if (item.aliquotaDesoneracao > 0) {
            const auto split =
                NotaEntradaRotinas::CalculaICMSDiferido(item.baseCalculoIcms, item.icms, item.aliquotaDesoneracao);
            estado.valorIcmsRegime = split.devido;
            estado.valorDesoneradoRegime = split.diferido;
            // Overwrites the value computed in the ICMS part, so this block must stay after it.
            item.valorIcmsNfe = split.devido;
            item.valorDesoneracao = split.diferido;
        } else if (item.valorDesoneracao > 0) {
            // With no relief rate, a relief value left from earlier is cleared; the ICMS value is
            // kept.
            item.valorDesoneracao = 0;
        }
    }
    return estado;
}

void CalculaBasePisCofins(ItemTributos& item, const NotaTributos& nota, double vm, double es, double ds,
                          double outro) {
    if (nota.liminarExcluirIcmsBasePis != 1) return;
    // The item's own flags replace the company's as a whole; the two sets are never combined.
    const DeducoesPisCofins& d = item.possuiExcecaoBasePisCofins == 1 ? item.deducoes : nota.empresa;
    const double t = vm + es - ds + outro;
    // PIS and COFINS deduct separately: on 1000 with 120 of highlighted ICMS, icmsPis at 1 and
    // icmsCofins at 0 give bases of 880 and 1000.
    item.baseCalculoPis = t - (d.icmsPis == 1 ? item.valorIcmsDestacadoNfe : 0) -
                          (d.fecpPis == 1 ? item.difalValorCombatePobreza : 0);
    item.baseCalculoCofins = t - (d.icmsCofins == 1 ? item.valorIcmsDestacadoNfe : 0) -
                             (d.fecpCofins == 1 ? item.difalValorCombatePobreza : 0);
}

AliquotasPisCofins AliquotasPadraoPisCofins(std::optional<double> incidenciaEmpresa, double pisNaoCumulativo,
                                            double pisCumulativo, double cofinsNaoCumulativo,
                                            double cofinsCumulativo) {
    // A missing incidence counts as non-cumulative, so only a present value other than 1 selects
    // the cumulative rates.
    const bool naoCumulativo = !incidenciaEmpresa || *incidenciaEmpresa == 1;
    if (naoCumulativo) return {pisNaoCumulativo, cofinsNaoCumulativo};
    return {pisCumulativo, cofinsCumulativo};
}

bool CreditaPisCofins(int tipoTributacao, std::optional<double> incideCustoMedio) {
    // A missing cost incidence counts as No, and the optional is tested before it is read.
    return tipoTributacao == 1 && incideCustoMedio && *incideCustoMedio == 1;
}

bool IcmsDestacadoHabilitado(int tipoTributacaoIcms) { return tipoTributacaoIcms != 1; }

std::string TabelaClassificacaoPisCofins(const std::string& tipoEntidade) {
    return tipoEntidade == "J" ? "VELTA_FIS.CLASSIFICACAO_FISCAL_PC" : "VELTA_FIS.CLASSIFICACAO_FISCAL_PC_FISICA";
}

} // namespace CalculoItem
