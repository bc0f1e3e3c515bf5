#pragma once
// The total and taxes of a customer-return item, computed as the goods were
// taxed when they were sold. Nothing is rounded except the total.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace CalculoItem {

struct ItemDevolucao {
    double quantidade = 0;
    double peso = 0;
    double valorUnitario = 0;
    std::string unidade;
    double valorTotal = 0;
    double descontoPromocional = 0;  // percent
    double descontoConcedido = 0;    // percent
    double valorSeguro = 0;
    double valorFrete = 0;
    double valorUnitarioPauta = 0;
    double vendaOrgaoPublico = 0;
    double agregarIpiIcms = 0;
    std::optional<double> modalidadeIcms;  // 3 value of the operation, 1 list price
    double aliquotaIcmsNfe = 0;
    double reducaoBaseIcms = 0;
    double baseCalculoIcms = 0;
    double valorIcmsNfe = 0;
    double icmsDiferido = 0;
    double baseReducao = 0;
    int tipoTributacaoIcms = 0;
    double substituicaoTributaria = 0;
    int tipoTributacaoIpi = 0;
    double baseIcmsIsentasOutras = 0;
    double aliquotaDescontoIcmsIsento = 0;
    double valorDescontoIcmsIsento = 0;
    double margemLucro = 0;
    double anulacaoProporcional = 0;
    double aliquotaIcmsSt = 0;
    double aliquotaReducaoIcmsSt = 0;
    double baseCalculoIcmsSt = 0;
    double valorIcmsSt = 0;
    double aliquotaIpiNfe = 0;
    double baseCalculoIpi = 0;
    double valorIpiNfe = 0;
    double baseCalculoPis = 0;
    double baseCalculoCofins = 0;
    double aliquotaPercentualPis = 0;
    double aliquotaPercentualCofins = 0;
    double valorPisNfe = 0;
    double valorCofinsNfe = 0;
};

// A SUFRAMA registration is valid when set and its validity's date is on or
// after the emission's date.
bool SuframaValido(const std::optional<std::string>& suframa, std::optional<core::DateTime> validade,
                   core::DateTime emissao);

// What the invoice adds. The registration is checked against the item row's
// emission date for the IPI zeroing and against the invoice's for the rest;
// a return item without a date of its own uses the invoice's.
struct NotaDevolucao {
    std::string ramoAtividade;  // "FRIG" and "SOAP" switch on the list-price rules
    double beneficioPisCofins = 0;
    double deduzIcmsPis = 0;
    double deduzIcmsCofins = 0;
    bool suframaValidoItem = false;
    bool suframaValidoNota = false;
};

// The amount (quantity × price, or weight × price for a meat packer's "KG"
// item with a weight) rounded to 2 decimals in memory, halves to even.
void ValorTotalDevolucao(ItemDevolucao& item, std::string_view ramoAtividade);

struct CodigosDevolucao {
    int tipoIcms = 0;
    int substituicaoTributaria = 0;
    int tipoReducao = 0;
    int diferimento = 0;
    int tipoIpi = 0;
    int tipoPis = 0;
};

struct EstadoDevolucao {
    bool diferimentoHabilitado = false;
    bool reducaoHabilitada = false;
    bool baseIcmsHabilitada = false;
    bool stHabilitado = false;  // base, rate, reduction and value of ICMS ST
};

// Enables the tax edits by the codes and, with `recalcula`, rewrites the IPI
// and PIS/COFINS bases and values from the total.
EstadoDevolucao HabilitaCamposTributacao(ItemDevolucao& item, const CodigosDevolucao& codigos, bool recalcula);

struct FlagsImpostos {
    bool icms = false;
    bool icmsSt = false;
    bool ipi = false;
    bool pis = false;
    bool cofins = false;
};

// The full computation. `tiposNotasPisCofins` are the tax types (3 PIS, other
// COFINS) of the CFOP's PIS/COFINS tax notes, in order; without notes PIS and
// COFINS are left as they are.
void CalculaImpostos(ItemDevolucao& item, const NotaDevolucao& nota, const std::vector<int>& tiposNotasPisCofins,
                     const FlagsImpostos& flags);

} // namespace CalculoItem
