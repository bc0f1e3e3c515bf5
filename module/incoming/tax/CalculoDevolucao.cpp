/*
 * Computes the total and the ICMS, IPI, ICMS ST, PIS and COFINS columns of a customer-return item,
 * writing the results into the item passed in. One function sets just the rounded total, one
 * clears the columns that the tax codes rule out and reports which edits are open, and one does
 * the full computation. In the full computation the order matters: ICMS and IPI are settled first
 * because ICMS ST reads their columns, and PIS and COFINS reuse the ICMS base and value.
 */
#include "incoming/tax/CalculoDevolucao.h"

#include <cmath>

#include "incoming/tax/Arredondamento.h"

namespace CalculoItem {

bool SuframaValido(const std::optional<std::string>& suframa, std::optional<core::DateTime> validade,
                   core::DateTime emissao) {
    if (!suframa || suframa->empty() || !validade) return false;
    // Whole days are compared: a validity of 100.2 still covers an emission at 100.9, as both fall
    // on day 100.
    return std::floor(*validade) >= std::floor(emissao);
}

namespace {

bool PorPeso(const ItemDevolucao& item) { return item.unidade == "KG" && item.peso > 0; }

bool RamoPauta(std::string_view ramo) { return ramo == "FRIG" || ramo == "SOAP"; }

} // namespace

void ValorTotalDevolucao(ItemDevolucao& item, std::string_view ramoAtividade) {
    // The weight counts here for "FRIG" alone, while CalculaImpostos uses it for a "KG" item of
    // any business.
    const double valor = ramoAtividade == "FRIG" && PorPeso(item) ? item.valorUnitario * item.peso
                                                                  : item.quantidade * item.valorUnitario;
    item.valorTotal = RedondaValores(2, valor);
}

EstadoDevolucao HabilitaCamposTributacao(ItemDevolucao& item, const CodigosDevolucao& c, bool recalcula) {
    EstadoDevolucao e;
    item.tipoTributacaoIcms = c.tipoIcms;
    e.diferimentoHabilitado = c.diferimento == 1;
    if (!e.diferimentoHabilitado) item.icmsDiferido = 0;
    if (c.tipoIcms == 1) {
        e.reducaoHabilitada = c.tipoReducao != 0;
        if (!e.reducaoHabilitada) item.reducaoBaseIcms = 0;
        e.baseIcmsHabilitada = true;
    } else {
        item.aliquotaIcmsNfe = 0;
        item.reducaoBaseIcms = 0;
        item.valorIcmsNfe = 0;
    }
    if (c.substituicaoTributaria == 1) {
        item.substituicaoTributaria = 1;
        e.stHabilitado = true;
    } else {
        item.baseCalculoIcmsSt = 0;
        item.substituicaoTributaria = 0;
        item.aliquotaIcmsSt = 0;
        item.aliquotaReducaoIcmsSt = 0;
        item.valorIcmsSt = 0;
    }
    // Runs even without recalcula, so an untaxed code loses its rate although the IPI value and
    // base stay as they were.
    if (c.tipoIpi != 1) item.aliquotaIpiNfe = 0;
    if (recalcula) {
        item.baseCalculoIpi = item.valorTotal;
        item.valorIpiNfe = c.tipoIpi == 1 ? item.aliquotaIpiNfe * item.baseCalculoIpi / 100 : 0;
        item.baseCalculoPis = item.valorTotal;
        if (c.tipoPis == 1 || c.tipoPis == 3) {
            item.valorPisNfe = item.aliquotaPercentualPis * item.baseCalculoPis / 100;
            // COFINS is taken on the same base as PIS: with a total of 1000, 7.6 % gives 76.
            item.valorCofinsNfe = item.aliquotaPercentualCofins * item.baseCalculoPis / 100;
        } else {
            item.aliquotaPercentualPis = 0;
            item.aliquotaPercentualCofins = 0;
            item.valorPisNfe = 0;
            item.valorCofinsNfe = 0;
        }
    }
    return e;
}

void CalculaImpostos(ItemDevolucao& item, const NotaDevolucao& nota, const std::vector<int>& tiposNotasPisCofins,
                     const FlagsImpostos& flags) {
    const double q = PorPeso(item) ? item.peso : item.quantidade;
    item.valorTotal = item.valorUnitario * q;

    double s = item.valorTotal;
    if (item.vendaOrgaoPublico == 0 && item.aliquotaIcmsNfe > 0 && item.reducaoBaseIcms > 0)
        s = item.valorTotal * (1 - item.reducaoBaseIcms / 100);
    // The discount applies to the already reduced value and the insurance is added after it,
    // undiscounted: 1000 less 5 % plus 10 is 960.
    s = s - item.descontoPromocional * s / 100;
    s = s + item.valorSeguro;

    // Must come before p is computed below, since p reads the rate that is zeroed here.
    if (flags.ipi && !nota.suframaValidoItem && item.tipoTributacaoIpi != 1) {
        item.valorIpiNfe = 0;
        item.aliquotaIpiNfe = 0;
    }

    const double n = item.valorUnitario * (1 - item.descontoPromocional / 100) * (1 - item.descontoConcedido / 100);
    const double m = n * q;
    double b = 0, i = 0, p = 0, r = 0, v = 0, d = 0;
    if (item.aliquotaIcmsNfe != 0 && item.vendaOrgaoPublico != 1) {
        r = item.aliquotaIcmsNfe;
        if (!RamoPauta(nota.ramoAtividade)) {
            b = s;
            i = s;
            p = item.aliquotaIpiNfe * i / 100;
            v = s * r / 100;
        } else {
            double j;
            // A list price equal to the net price counts as the value of the operation. Above it,
            // the ICMS base uses the list price while IPI stays on the net amount: for 10 units at
            // 20 with a list price of 25, j is 250 and i is 200.
            if (item.valorUnitarioPauta <= n) {
                i = m + item.valorSeguro;
                j = m + item.valorSeguro;
                item.modalidadeIcms = 3;
            } else {
                i = m;
                j = item.valorUnitarioPauta * q + item.valorSeguro;
                item.modalidadeIcms = 1;
            }
            p = item.aliquotaIpiNfe * i / 100;
            const double x = item.agregarIpiIcms == 1 ? p : 0;
            // The reduction is taken from j before IPI joins the base: 1000 with 100 of IPI and 10
            // % reduction gives 1000 + 100 - 100.
            d = item.reducaoBaseIcms * j / 100;
            b = j + x - d;
            v = r * b / 100;
        }
    } else {
        b = nota.beneficioPisCofins != 1
                ? s
                : s - s * item.aliquotaPercentualPis / 100 - s * item.aliquotaPercentualCofins / 100;
        // The rate can be non-zero here only for a public-body sale. It has to be read now,
        // because the ICMS block below overwrites it with r, which is 0 on this path.
        if (nota.suframaValidoNota) b = b - b * item.aliquotaIcmsNfe / 100;
        i = b;
        p = item.aliquotaIpiNfe * i / 100;
    }

    if (flags.icms) {
        item.aliquotaIcmsNfe = r;
        item.baseCalculoIcms = b;
        item.valorIcmsNfe = item.tipoTributacaoIcms == 1 ? v : 0;
        // Deferral lowers the column but not v, so the PIS and COFINS deductions below use the
        // undeferred ICMS.
        item.valorIcmsNfe = item.valorIcmsNfe * (1 - item.icmsDiferido / 100);
        item.baseIcmsIsentasOutras = b;
        if (item.vendaOrgaoPublico == 0 && d > 0) item.baseReducao = d;
        item.valorDescontoIcmsIsento =
            item.tipoTributacaoIcms == 2 ? item.aliquotaDescontoIcmsIsento * item.baseIcmsIsentasOutras / 100 : 0;
    }

    if (flags.ipi && !nota.suframaValidoNota) {
        if (item.tipoTributacaoIpi == 1) item.valorIpiNfe = p;
        item.baseCalculoIpi = i;
    }

    if (flags.icmsSt && item.substituicaoTributaria == 1) {
        const double g = m + item.valorSeguro;
        // With 1000 of goods, 50 of freight, 100 of IPI and a margin of 30 %, t is 1150 × 1.3 =
        // 1495.
        const double t = (g + item.valorFrete + item.valorIpiNfe) * (1 + item.margemLucro / 100) *
                         (1 - item.aliquotaReducaoIcmsSt / 100) * (1 - item.anulacaoProporcional / 100);
        if (t > 0 && item.aliquotaIcmsSt > 0) {
            item.baseCalculoIcmsSt = t;
            item.valorIcmsSt = item.aliquotaIcmsSt * t / 100 -
                               item.aliquotaIcmsNfe * (g - g * item.aliquotaReducaoIcmsSt / 100) / 100;
        }
    }

    // A type that occurs twice just rewrites the same result, since b and v no longer change.
    for (int tipo : tiposNotasPisCofins) {
        if (tipo != 3) {
            if (flags.cofins) {
                item.baseCalculoCofins = nota.deduzIcmsCofins == 1 ? b - v : b;
                item.valorCofinsNfe = item.baseCalculoCofins * item.aliquotaPercentualCofins / 100;
            }
        } else if (flags.pis) {
            item.baseCalculoPis = nota.deduzIcmsPis == 1 ? b - v : b;
            item.valorPisNfe = item.baseCalculoPis * item.aliquotaPercentualPis / 100;
        }
    }
}

} // namespace CalculoItem
