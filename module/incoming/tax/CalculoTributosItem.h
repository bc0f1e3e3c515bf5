#pragma once
// The tax recomputation of an incoming-invoice item: bases and values of ICMS,
// IPI, ICMS ST, PIS, COFINS and ISS from the item's three situation codes, with
// the invoice's discount, expenses and freight shared over the item, the
// special-regime ICMS split and the PIS/COFINS base deductions. Values are
// written as computed, in double precision, except the special-regime split.
#include <functional>
#include <optional>
#include <string>

namespace CalculoItem {

// What the code tables say of the item's codes; a code without a row reads 0.
struct CodigosTributacao {
    std::string codigoIcms;
    int tipoIcms = 0;
    int substituicaoTributaria = 0;
    int tipoReducao = 0;
    int diferimento = 0;
    int tipoIpi = 0;
    int tipoPisCofins = 0;
    std::optional<std::string> tipoNatureza;  // none when the item has no CFOP
};

// Which deductions leave the PIS and COFINS bases (1 = deducted).
struct DeducoesPisCofins {
    double icmsPis = 0;
    double icmsCofins = 0;
    double fecpPis = 0;
    double fecpCofins = 0;
};

// The invoice's amounts and flags the recomputation reads.
struct NotaTributos {
    double descontos = 0;
    double despesasAcessorias = 0;
    double frete = 0;
    double totalProdutos = 0;
    double valorServico = 0;
    double transferenciaICMS = 0;          // 1: an ICMS transfer
    double regimeEspecial = 0;             // 1: the company has a special ICMS regime
    double liminarExcluirIcmsBasePis = 0;  // 1: a court order excludes ICMS from the PIS base
    DeducoesPisCofins empresa;             // the company's deductions, null as 0
};

// The item's columns that the recomputation reads and writes (null read as 0).
struct ItemTributos {
    double valorMercadoria = 0;
    double valorTotal = 0;
    double valorIpi = 0;  // the IPI value typed on the entry page
    double icms = 0;
    double reducaoIcms = 0;
    double baseCalculoIcms = 0;
    double valorIcmsNfe = 0;
    double icmsDiferido = 0;
    double ipi = 0;
    double baseCalculoIpi = 0;
    double valorIpiNfe = 0;
    double baseCalculoPis = 0;
    double baseCalculoCofins = 0;
    double aliquotaPercentualPis = 0;
    double aliquotaPercentualCofins = 0;
    double valorPisNfe = 0;
    double valorCofinsNfe = 0;
    double aliquotaPis = 0;     // the crediting rates that follow the PIS and COFINS boxes
    double aliquotaCofins = 0;
    double baseCalculoIss = 0;
    double aliquotaIss = 0;
    double valorIss = 0;
    double baseCalculoIcmsSt = 0;
    double aliquotaIcmsSt = 0;
    double aliquotaReducaoIcmsSt = 0;
    double anulacaoProporcional = 0;
    double valorIcmsSt = 0;
    std::optional<double> formatoIcmsStRetido;
    double baseCalculoIcmsStRetido = 0;
    double aliquotaIcmsStRetido = 0;
    double aliquotaRedIcmsStRetido = 0;
    double valorIcmsStRetido = 0;
    double creditaIcms = 0;
    double creditaIcmsSt = 0;
    double creditaIpi = 0;
    double creditaPis = 0;
    double creditaCofins = 0;
    double aliquotaDesoneracao = 0;
    double valorDesoneracao = 0;
    double valorIcmsDestacadoNfe = 0;
    double difalValorCombatePobreza = 0;
    double possuiExcecaoBasePisCofins = 0;
    DeducoesPisCofins deducoes;  // the item's own, used when it has the exception
};

// Which bases and values the caller lets the recomputation rewrite.
struct FlagsVerificaSituacao {
    bool pergunta = false;
    bool atualizaBase = false;
    bool atualizaValorImposto = false;
    bool atualizaBaseIpi = false;
    bool atualizaValorIpi = false;
    bool atualizaBasePisCofins = false;
    bool atualizaBaseIss = false;
    bool atualizaValorPis = false;
    bool atualizaValorCofins = false;
    bool atualizaValorIss = false;
    bool atualizaValorDesoneracao = false;
};

struct ContextoVerificaSituacao {
    double aliquotaLembrada = 0;  // the rate left by the last exit of the ICMS rate edit
    bool linhaEmEdicao = true;    // the item row is being edited or inserted
    // Asked before an ICMS base already present is rewritten; none answers No.
    std::function<bool()> confirmaReprocessamento;
};

// The invoice's amounts shared over the item.
struct Participacoes {
    double desconto = 0;  // DS
    double despesas = 0;  // ES, freight included
    double base = 0;      // B = VM + ES − DS
};

// DS = VM × 100 / (products + services) × discount / 100; ES the same with the
// expenses, plus VM × 100 / products × freight / 100. An amount not above 0
// gives no share, nor does a total of 0 to share it over.
Participacoes CalculaParticipacoes(double valorMercadoria, const NotaTributos& nota);

// The states the recomputation gives the tax edits (enabled in clWindow,
// disabled in clInactiveBorder), and the follow-ups the screen runs.
struct EstadoTributos {
    bool aliquotaInternoHabilitada = false;
    bool diferimentoHabilitado = false;
    bool reducaoHabilitada = false;
    bool baseEAliquotaIcmsHabilitadas = false;  // set only for code "090" on a transfer or special regime
    bool grupoComCreditoST = false;             // group, base, rate, reduction, value, annulment
    bool grupoSemCreditoST = false;             // group, format combo, value edit
    bool edicoesRetidoHabilitadas = false;      // base, rate and reduction of the withheld ST
    bool valorSTNoRetido = false;               // the value edit shows VALOR_ICMS_ST_RETIDO
    bool perguntou = false;                     // the reprocessing question was asked
    bool recalculaCustoUnitario = false;        // the crediting boxes ran their handlers
    // The special-regime split (V_Valor_ICMS, V_Valor_Desonerado).
    double valorIcmsRegime = 0;
    double valorDesoneradoRegime = 0;
};

// Rewrites the item's tax bases and values. After it the screen runs the
// rate-difference recomputation (after the ICMS part, which nothing later
// depends on) and, with `recalculaCustoUnitario`, the unit cost.
EstadoTributos VerificaSituacao(ItemTributos& item, const NotaTributos& nota, const CodigosTributacao& codigos,
                                const FlagsVerificaSituacao& flags, const ContextoVerificaSituacao& contexto);

// Under the invoice's court order, the PIS and COFINS bases are VM + ES − DS +
// `outro` less the highlighted ICMS and the poverty-fund value that the
// deduction flags name (the item's own when it has the exception, else the
// company's). Without the order nothing changes.
void CalculaBasePisCofins(ItemTributos& item, const NotaTributos& nota, double valorMercadoria,
                          double participacaoDespesas, double participacaoDesconto, double outro = 0);

// The PIS and COFINS rates of a situation code for the company's regime: the
// non-cumulative ones when the incidence is 1 or null, else the cumulative.
struct AliquotasPisCofins {
    double pis = 0;
    double cofins = 0;
};
AliquotasPisCofins AliquotasPadraoPisCofins(std::optional<double> incidenciaEmpresa, double pisNaoCumulativo,
                                            double pisCumulativo, double cofinsNaoCumulativo,
                                            double cofinsCumulativo);

// The PIS/COFINS rule of a fiscal class for a CFOP and a situation code: its
// rates and what its code says of crediting.
struct RegraClassificacaoPisCofins {
    double aliquotaPis = 0;
    double aliquotaCofins = 0;
    int tipoTributacao = 0;
    std::optional<double> incideCustoMedio;
};

// The rules of a fiscal class for a legal-person supplier (entity type "J")
// and for any other, each in its own table.
std::string TabelaClassificacaoPisCofins(const std::string& tipoEntidade);

// The PIS and COFINS crediting boxes are checked when the code is taxed and
// enters the average cost.
bool CreditaPisCofins(int tipoTributacao, std::optional<double> incideCustoMedio);

// The highlighted-ICMS edit is open only for an ICMS code that is not taxed.
bool IcmsDestacadoHabilitado(int tipoTributacaoIcms);

} // namespace CalculoItem
