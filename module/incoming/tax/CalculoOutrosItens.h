#pragma once
// Values of the invoice's tax lines, other-tax lines, description items and
// livestock species items. No value here is rounded unless said.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace CalculoItem {

// ---- Tax lines and other-tax lines ---------------------------------------------

// IMPOSTO_CREDITADO of a main-tax line on leaving its rate: base × rate / 100.
double ImpostoCreditadoLinha(double base, double aliquota);

// Choosing the tax kind of a main-tax line acts only on IPI (kind 2): without
// IPI recovery the rate and value are locked and set to 0; otherwise, unless
// the tributation is exempt, other or difference (2 to 4), they are opened and
// the correspondent rate locked. None: nothing changes.
struct EstadoLinhaTributacao {
    bool aliquotaEValorHabilitados = false;
    bool zera = false;
    std::optional<bool> correspondenteHabilitada;
    bool operator==(const EstadoLinhaTributacao&) const = default;
};
std::optional<EstadoLinhaTributacao> TipoImpostoEscolhido(double codigoTipoImposto, double recuperaIpi,
                                                          double codigoTipoTributacao);

// Other-tax line: leaving the base rounds the value to 2 decimals, halves away
// from zero; leaving the rate does not round.
double ImpostoOutraTributacaoPelaBase(double base, double aliquota);
double ImpostoOutraTributacaoPelaAliquota(double base, double aliquota);

// ---- Description items -------------------------------------------------------

struct ItemDescricao {
    std::string unidade;
    double quantidade = 0;
    double peso = 0;
    double valorUnitario = 0;
    double valorTotal = 0;  // the display total
    double aliquotaIcms = 0;
    double icmsDiferido = 0;
    double valorIcmsNfe = 0;
    double aliquotaIpi = 0;
    double valorIpi = 0;
    double aliquotaPis = 0;
    double aliquotaCofins = 0;
    double credPresumido = 0;
    double valorPis = 0;
    double valorCofins = 0;
};

// Unit price × weight when the unit is exactly "KG", else × quantity.
void TotalItemDescricao(ItemDescricao& item);

struct EstadoIcmsDescricao {
    bool diferimentoHabilitado = false;
    bool aliquotaEValorHabilitados = false;
    bool operator==(const EstadoIcmsDescricao&) const = default;
};
// By the ICMS code's type and deferral flag; an untaxed code sets rate, value
// and deferred share to 0.
EstadoIcmsDescricao HabilitaIcmsItemDescricao(ItemDescricao& item, int tipoTributacao, int diferimento);

// rate × total / 100, less the deferred share when above 0.
void ValorIcmsItemDescricao(ItemDescricao& item);

// A taxed IPI code opens rate and value; any other type sets them to 0.
bool HabilitaIpiItemDescricao(ItemDescricao& item, int tipoTributacao);
void ValorIpiItemDescricao(ItemDescricao& item);

// PIS/COFINS type 2 sets rates, values and presumed credit to 0 and locks the
// four edits; any other type (no row included) opens them.
bool HabilitaAliquotasPisCofinsDescricao(ItemDescricao& item, int tipoTributacao);
void ValoresPisCofinsItemDescricao(ItemDescricao& item);

// ---- Livestock species items ---------------------------------------------------

struct ItemEspecie {
    double quantidade = 0;
    double valorUnitario = 0;
    double valorTotal = 0;
    double aliquotaIcms = 0;
    double reducaoBaseIcms = 0;
    double baseCalculoIcms = 0;
    double valorIcmsNfe = 0;
    double icmsDiferido = 0;
    double aliquotaIpiNfe = 0;
    double baseCalculoIpi = 0;
    double valorIpiNfe = 0;
    double baseCalculoPis = 0;
    double aliquotaPercentualPis = 0;
    double aliquotaPercentualCofins = 0;
    double credPresumido = 0;
    double valorPisNfe = 0;
    double valorCofinsNfe = 0;
};

// The types of the item's codes; a code without a row reads 0. Only type 1
// counts as taxed.
struct CodigosEspecie {
    int tipoIcms = 0;
    int tipoReducao = 0;
    int diferimento = 0;
    int tipoIpi = 0;
    int tipoPisCofins = 0;
};

struct FlagsEspecie {
    bool pergunta = false;
    bool atualiza = false;
    bool atualizaBaseIpi = false;
    bool atualizaValorIpi = false;
    bool atualizaPisCofins = false;
};

struct EstadoEspecie {
    bool diferimentoHabilitado = false;
    bool reducaoHabilitada = false;
    bool icmsHabilitado = false;       // rate and base edits
    bool ipiHabilitado = false;        // rate and value edits
    bool pisCofinsHabilitado = false;  // rates, presumed credit and values
    bool perguntou = false;
};

// The species item's own recomputation: bases from the total, no shares.
EstadoEspecie VerificaSituacaoEspecie(ItemEspecie& item, const CodigosEspecie& codigos, const FlagsEspecie& flags,
                                      const std::function<bool()>& confirmaReprocessamento);

// quantity × unit price.
void TotalItemEspecie(ItemEspecie& item);

// The CFOP kind an entry needs for the invoice's states: "DE" inside the
// state, "EI" from abroad ("EX"), "FE" from another state.
std::string TipoNaturezaEsperado(std::string_view ufEmpresa, std::string_view ufFornecedor);

// The wording of the CFOP refusals: the invoice item and the species item say
// "esta CFOP", the customer-return item "este CFOP" (but for abroad).
enum class RedacaoCFOP { Item, Devolucao };

// The refusal of a CFOP of the wrong kind for the invoice's states, or none,
// in the screen's wording. A CFOP that the table does not hold has an empty
// kind.
std::optional<std::string> ValidaCFOPPorUF(std::string_view ufEmpresa, std::string_view ufFornecedor,
                                           std::string_view tipoNatureza, RedacaoCFOP redacao = RedacaoCFOP::Item);

} // namespace CalculoItem
