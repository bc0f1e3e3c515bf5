#pragma once
// The fiscal arithmetic of incoming-invoice items and their tax lines, in plain
// functions: the database routines, the demo generator and the test fixture
// all compute through these, so their values agree.
#include <optional>
#include <string>
#include <vector>

namespace suitedb::tributacao {

// Tax types and tributation kinds of tax lines.
enum TipoImposto { ICMS = 1, IPI = 2, PIS = 3, COFINS = 4, ISS = 11 };
enum TipoTributacao { Tributado = 1, Isento = 2, Outras = 3, Diferenca = 4, Substituicao = 5 };

// What an item is given: quantity, price, discount and its tax codes and rates.
struct EntradaItem {
    double quantidade = 1;
    double valorUnitario = 0;
    double valorDesconto = 0;
    int cfop = 1102;
    std::string cstIcms = "00";      // ICMS situation code (two digits)
    double aliquotaIcms = 0;
    double reducaoIcms = 0;          // % of the base taken off
    double baseIcmsSt = 0;           // ST base given by the supplier
    double aliquotaIcmsSt = 0;
    std::string cstIpi;              // empty: no IPI
    double aliquotaIpi = 0;
    std::string cstPisCofins;        // empty: no PIS/COFINS
    double aliquotaPis = 0;
    double aliquotaCofins = 0;
    double aliquotaIss = 0;          // services
    double aliquotaDifal = 0;        // rate difference (DIFAL), % points
};

// The computed values of an item, as its row stores them.
struct ValoresItem {
    double valorMercadoria = 0;      // quantity x price - discount
    double baseIcms = 0, valorIcms = 0;
    double baseIcmsSt = 0, valorIcmsSt = 0;
    double baseIpi = 0, valorIpi = 0;
    double basePis = 0, valorPis = 0;
    double baseCofins = 0, valorCofins = 0;
    double baseIss = 0, valorIss = 0;
    double baseDifal = 0, valorDifal = 0;
    double valorTotal = 0;           // goods + IPI + ICMS ST
};

// Values rounded to two decimals (half away from zero) at each step.
ValoresItem calculaItem(const EntradaItem& item);

// Tributation kind of an ICMS, IPI or PIS/COFINS situation code by the
// national tables: ICMS 00/10/20/51/70 taxed, 30/40/41/50 exempt, 60/90 other;
// IPI 00/49/50/99 taxed when a rate is given, 02-05/51-55 exempt, others other;
// PIS/COFINS 01-02/50-56 taxed, 04-09/70-75 exempt, others other.
int tipoTributacaoIcms(const std::string& cst);
int tipoTributacaoIpi(const std::string& cst, double aliquota);
int tipoTributacaoPisCofins(const std::string& cst);

// One item as the tax-line generator reads it from its row.
struct ItemFiscal {
    int cfop = 0;
    double valorMercadoria = 0;
    std::string cstIcms;
    std::optional<int> tipoIcms;     // from the code table; else tipoTributacaoIcms
    double aliquotaIcms = 0, baseIcms = 0, valorIcms = 0;
    double aliquotaIcmsSt = 0, baseIcmsSt = 0, valorIcmsSt = 0;
    double aliquotaDifal = 0, baseDifal = 0, valorDifal = 0;
    std::string cstIpi;
    double aliquotaIpi = 0, baseIpi = 0, valorIpi = 0;
    std::string cstPisCofins;
    double aliquotaPis = 0, basePis = 0, valorPis = 0;
    double aliquotaCofins = 0, baseCofins = 0, valorCofins = 0;
    double aliquotaIss = 0, baseIss = 0, valorIss = 0;
};

// The generator's reading of an item given and computed here.
ItemFiscal itemFiscal(const EntradaItem& item, const ValoresItem& valores);

struct LinhaTributacao {
    int tipoImposto = 0;
    int tipoTributacao = 0;
    int cfop = 0;
    double aliquota = 0;
    double base = 0;
    double valor = 0;
    bool operator==(const LinhaTributacao&) const = default;
};

// The invoice's main-tax lines: the items' bases and values summed per tax,
// tributation kind, CFOP and rate, in that order. Exempt and other lines carry
// the goods value as base and no rate; the part of a reduced ICMS base that is
// not taxed goes to the exempt line.
std::vector<LinhaTributacao> linhasTributacao(const std::vector<ItemFiscal>& itens);

// Rate difference (DIFAL) of an item. Form "U" (single base): the base is the
// goods value and the value the base times the rate difference. Any other form
// (double base, the tax inside its own base): the base is the goods value
// without the origin's ICMS grossed up by the internal rate, and the value the
// internal rate on that base minus the origin's ICMS (never below 0). A base
// released to the user (liberaBase) is kept as given.
double baseDifal(const std::string& forma, double valorMercadoria, double diferencial, double aliquotaOrigem,
                 double aliquotaInterna, bool liberaBase, double baseAtual);
double valorDifal(const std::string& forma, double valorMercadoria, double base, double diferencial,
                  double aliquotaInterna, double aliquotaOrigem);

} // namespace suitedb::tributacao
