/*
 * Computes totals, taxes and field states for tax lines, description items and livestock species
 * items, and checks a CFOP against the states of the invoice. The functions keep no state: they
 * change the item passed in and return which fields may be edited. The item's total must be
 * current before a tax function runs, because the tax bases derive from it. For description items,
 * the functions that open or lock fields are separate from those that compute values, while
 * VerificaSituacaoEspecie does both in one pass.
 */
#include "incoming/tax/CalculoOutrosItens.h"

#include "incoming/tax/Arredondamento.h"

namespace CalculoItem {

double ImpostoCreditadoLinha(double base, double aliquota) { return base * aliquota / 100; }

std::optional<EstadoLinhaTributacao> TipoImpostoEscolhido(double codigoTipoImposto, double recuperaIpi,
                                                          double codigoTipoTributacao) {
    if (codigoTipoImposto != 2) return std::nullopt;
    // Tested before the tributation, so without recovery the line is locked for types 2 to 4 too.
    // The empty third member leaves the correspondent rate's state unchanged.
    if (recuperaIpi == 0) return EstadoLinhaTributacao{false, true, std::nullopt};
    if (codigoTipoTributacao >= 2 && codigoTipoTributacao <= 4) return std::nullopt;
    return EstadoLinhaTributacao{true, false, false};
}

// A base of 33.33 at 5 % gives 1.6665, stored as 1.67; the function for the rate below would leave
// 1.6665.
double ImpostoOutraTributacaoPelaBase(double base, double aliquota) { return Redonda(2, base * aliquota / 100); }

double ImpostoOutraTributacaoPelaAliquota(double base, double aliquota) { return aliquota / 100 * base; }

void TotalItemDescricao(ItemDescricao& item) {
    // The comparison is exact, so "kg" is priced by quantity.
    item.valorTotal = item.valorUnitario * (item.unidade == "KG" ? item.peso : item.quantidade);
}

EstadoIcmsDescricao HabilitaIcmsItemDescricao(ItemDescricao& item, int tipoTributacao, int diferimento) {
    EstadoIcmsDescricao e;
    e.diferimentoHabilitado = diferimento == 1;
    if (!e.diferimentoHabilitado) item.icmsDiferido = 0;
    if (tipoTributacao == 1) {
        e.aliquotaEValorHabilitados = true;
    } else {
        // Overrides the flag read above: deferral is open only when the code is taxed and its flag
        // is 1.
        e.diferimentoHabilitado = false;
        item.aliquotaIcms = 0;
        item.valorIcmsNfe = 0;
        item.icmsDiferido = 0;
    }
    return e;
}

void ValorIcmsItemDescricao(ItemDescricao& item) {
    item.valorIcmsNfe = item.aliquotaIcms * item.valorTotal / 100;
    // A total of 1000 at 18 % gives 180; with 40 % deferred, 108 remains.
    if (item.icmsDiferido > 0) item.valorIcmsNfe = (1 - item.icmsDiferido / 100) * item.valorIcmsNfe;
}

bool HabilitaIpiItemDescricao(ItemDescricao& item, int tipoTributacao) {
    if (tipoTributacao == 1) return true;
    item.aliquotaIpi = 0;
    item.valorIpi = 0;
    return false;
}

void ValorIpiItemDescricao(ItemDescricao& item) { item.valorIpi = item.aliquotaIpi * item.valorTotal / 100; }

bool HabilitaAliquotasPisCofinsDescricao(ItemDescricao& item, int tipoTributacao) {
    if (tipoTributacao != 2) return true;
    item.aliquotaPis = 0;
    item.valorPis = 0;
    item.aliquotaCofins = 0;
    item.valorCofins = 0;
    item.credPresumido = 0;
    return false;
}

void ValoresPisCofinsItemDescricao(ItemDescricao& item) {
    item.valorPis = item.aliquotaPis * item.valorTotal / 100;
    item.valorCofins = item.aliquotaCofins * item.valorTotal / 100;
}

EstadoEspecie VerificaSituacaoEspecie(ItemEspecie& item, const CodigosEspecie& codigos, const FlagsEspecie& flags,
                                      const std::function<bool()>& confirmaReprocessamento) {
    EstadoEspecie e;
    const double vt = item.valorTotal;
    e.diferimentoHabilitado = codigos.diferimento == 1;
    // Cleared before the ICMS value is computed, so that a share left from an earlier code no
    // longer lowers it.
    if (!e.diferimentoHabilitado) item.icmsDiferido = 0;

    if (codigos.tipoIcms == 1) {
        e.reducaoHabilitada = codigos.tipoReducao != 0;
        if (!e.reducaoHabilitada) item.reducaoBaseIcms = 0;
        e.icmsHabilitado = true;
        // An empty base or the update flag recalculates without asking; the question is put only
        // when existing figures would be overwritten.
        bool recalcula = item.baseCalculoIcms == 0 || flags.atualiza;
        if (!recalcula && flags.pergunta) {
            e.perguntou = true;
            // With no callback the answer counts as no and the figures stay, though perguntou is
            // already true.
            recalcula = confirmaReprocessamento && confirmaReprocessamento();
        }
        if (recalcula) {
            // A total of 1000 with a reduction of 10 gives a base of 900; 18 % of it is 162, and a
            // deferral of 50 leaves 81.
            item.baseCalculoIcms = vt - item.reducaoBaseIcms * vt / 100;
            item.valorIcmsNfe = item.aliquotaIcms * item.baseCalculoIcms / 100;
            item.valorIcmsNfe = item.valorIcmsNfe * (1 - item.icmsDiferido / 100);
        }
    } else {
        item.aliquotaIcms = 0;
        item.reducaoBaseIcms = 0;
        // An untaxed item still carries a base, the full total, but a base already filled in
        // survives unless the update flag is set.
        if (item.baseCalculoIcms == 0 || flags.atualiza) item.baseCalculoIcms = vt;
        item.valorIcmsNfe = 0;
    }

    if (codigos.tipoIpi == 1) {
        e.ipiHabilitado = true;
        // The base comes before the value, which reads it; with only the value flag set, the
        // stored base is used.
        if (flags.atualizaBaseIpi) item.baseCalculoIpi = vt;
        if (flags.atualizaValorIpi) item.valorIpiNfe = item.aliquotaIpiNfe * item.baseCalculoIpi / 100;
    } else {
        item.aliquotaIpiNfe = 0;
        // Adds the IPI value still held by the item, so this must run before the next line zeroes
        // it: 1000 with an IPI of 50 gives 1050.
        if (flags.atualizaBaseIpi) item.baseCalculoIpi = item.valorIpiNfe + vt;
        if (flags.atualizaValorIpi) item.valorIpiNfe = 0;
    }

    if (codigos.tipoPisCofins == 1) {
        e.pisCofinsHabilitado = true;
        if (flags.atualizaPisCofins) {
            item.baseCalculoPis = vt;
            // PIS and COFINS share this one base; there is no separate COFINS base.
            item.valorPisNfe = item.aliquotaPercentualPis * item.baseCalculoPis / 100;
            item.valorCofinsNfe = item.aliquotaPercentualCofins * item.baseCalculoPis / 100;
        }
    } else if (flags.atualizaPisCofins) {
        item.baseCalculoPis = vt;
        item.aliquotaPercentualPis = 0;
        item.aliquotaPercentualCofins = 0;
        item.credPresumido = 0;
        item.valorPisNfe = 0;
        item.valorCofinsNfe = 0;
    }
    return e;
}

void TotalItemEspecie(ItemEspecie& item) { item.valorTotal = item.quantidade * item.valorUnitario; }

std::string TipoNaturezaEsperado(std::string_view ufEmpresa, std::string_view ufFornecedor) {
    if (ufEmpresa == ufFornecedor) return "DE";
    if (ufFornecedor == "EX") return "EI";
    return "FE";
}

namespace {

// The three refusals (inside the state, abroad, another state) of each wording.
struct TextosCFOP {
    const char* dentro;
    const char* exterior;
    const char* fora;
};
// Indexed by the value of RedacaoCFOP, so the rows must keep the enumerators' order and a new
// wording needs its row here.
constexpr TextosCFOP kTextosCFOP[] = {
    {"Não pode utilizar esta CFOP, pois não é de Dentro do Estado!",
     "Não pode utilizar esta CFOP, pois não é Exportação/Importação !",
     "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
    {"Não pode utilizar este CFOP, pois não é de Dentro do Estado!",
     "Não pode utilizar esta CFOP, pois não é Exportação/Importação !",
     "Não pode utilizar este CFOP, pois não é Fora do Estado!"},
};

} // namespace

// An empty kind differs from all three expected kinds, so a CFOP missing from the table is refused
// whatever the states.
std::optional<std::string> ValidaCFOPPorUF(std::string_view ufEmpresa, std::string_view ufFornecedor,
                                           std::string_view tipoNatureza, RedacaoCFOP redacao) {
    const TextosCFOP& t = kTextosCFOP[static_cast<int>(redacao)];
    if (ufEmpresa == ufFornecedor && tipoNatureza != "DE") return t.dentro;
    if (ufFornecedor == "EX" && tipoNatureza != "EI") return t.exterior;
    // Without the last condition a valid "EI" entry from abroad would be refused here, as its
    // states differ and its kind is not "FE".
    if (ufEmpresa != ufFornecedor && tipoNatureza != "FE" && ufFornecedor != "EX") return t.fora;
    return std::nullopt;
}

} // namespace CalculoItem
