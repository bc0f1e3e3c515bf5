#pragma once
// Unit U_NotaEntradaRotinas: the routines every incoming-invoice screen shares
// for an item's tax codes, the opening and locking of a computed edit beside
// its override box, the deferred-ICMS split, the rate-difference routines and
// the URL encoding of the e-document gateway calls.
//
// Nothing here touches a control or a dataset. A routine takes the values the
// screen reads (codes, flags, the fields' values, the override box's state)
// and answers the states the screen then gives its edits, the fields it must
// set to 0 and the messages it must show. The code tables come through
// TabelasTributarias (TabelasTributariasBanco reads them from the database).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace NotaEntradaRotinas {

// ---- Edit states -------------------------------------------------------------

// A computed value edit beside its override box: open for typing (background
// $AEFFFF, black font, not read-only) or locked (clBtnFace, grey font,
// read-only).
struct EstadoValor {
    bool aberto = false;
    bool operator==(const EstadoValor&) const = default;
};

// An override box.
struct EstadoMarca {
    bool habilitada = true;
    bool marcada = false;
    bool operator==(const EstadoMarca&) const = default;
};

// A tax-rate edit: enabled in clWindow or disabled in clMenu; `zera` asks the
// screen to set its field (and the fields named by the routine) to 0.
struct EstadoAliquota {
    bool habilitada = true;
    bool zera = false;
    bool operator==(const EstadoAliquota&) const = default;
};

// A message for a modal dialog with an OK button.
struct Mensagem {
    enum class Icone { Erro, Aviso };
    Icone icone = Icone::Erro;
    std::string titulo;  // empty: the application's title
    std::string texto;
    bool operator==(const Mensagem&) const = default;
};

// ---- Code tables -------------------------------------------------------------

// A row of the ICMS situation codes.
struct SituacaoICMS {
    int tipoTributacao = 0;  // 1 taxed, 2 exempt or untaxed, ...
    int diferimento = 0;     // 1: the code allows a deferred share
    int tipoDiferimento = 0;
    int substituicaoTributaria = 0;
    int tipoReducao = 0;     // not 0: the code allows a base reduction
};

// A row of the IPI or of the PIS/COFINS situation codes.
struct SituacaoIPIouPISCofins {
    std::string operacao;    // "E" for codes of incoming operations
    int tipoTributacao = 0;  // PIS/COFINS: 1 and 3 carry a value
    int tributadoAliquotaZero = 0;
};

// The supplier's entity type and the code's natural-person permission, read
// together.
struct PessoaFisicaPISCofins {
    std::string tipoEntidade;                   // "F" natural person, "J" legal person
    std::optional<double> permitePessoaFisica;  // null when the column is null
};

// The lookups of the validators, all by key and read only.
class TabelasTributarias {
public:
    virtual ~TabelasTributarias() = default;
    virtual std::optional<SituacaoICMS> BuscaSituacaoICMS(const std::string& codigo) = 0;
    virtual std::optional<SituacaoIPIouPISCofins> BuscaSituacaoIPI(const std::string& codigo) = 0;
    virtual std::optional<SituacaoIPIouPISCofins> BuscaSituacaoPISCofins(const std::string& codigo) = 0;
    // `ressarcimento_st` of the invoice category; 0 when there is no row.
    virtual double RessarcimentoSTCategoria(double categoria) = 0;
    // `operacao` of the CFOP; none when the CFOP is not registered.
    virtual std::optional<std::string> OperacaoCFOP(double cfop) = 0;
    // The description of a credit type (base) allowed for the CFOP; none when
    // it is not allowed.
    virtual std::optional<std::string> TipoCreditoPermitido(double cfop, const std::string& codigo) = 0;
    virtual std::optional<std::string> BaseCreditoPermitida(double cfop, const std::string& codigo) = 0;
    // None when the supplier or the code has no row.
    virtual std::optional<PessoaFisicaPISCofins> PessoaFisica(const std::string& codigoPISCofins,
                                                              double codigoFornecedor) = 0;
};

// ---- Enabling by the override box --------------------------------------------

// The value edit beside an override box is open exactly when the box is
// checked. No box: nothing to change.
std::optional<EstadoValor> HabilitaCampoPorMarca(std::optional<bool> marcada);

// The box is enabled when base and rate are both above 0, else disabled and
// unchecked; the value edit is open when the box is checked and both are above
// 0.
struct CampoPorValores {
    EstadoMarca marca;
    EstadoValor valor;
    bool operator==(const CampoPorValores&) const = default;
};
std::optional<CampoPorValores> HabilitaCampoPorValores(double base, double aliquota,
                                                       std::optional<bool> marcada);

// ---- Tax-code validators -----------------------------------------------------

// What the screen reads before a validation. Rates and values are the fields'
// values (none when the field is empty); the box is none when the caller has
// no override box for the value.
struct EntradaValidaICMS {
    std::string codigo;
    bool verificaValores = false;
    std::optional<double> aliquota;
    double regimeEspecial = 0;                // 1: the company has a special regime
    std::optional<std::string> categoria;     // invoice category as text, or none
    std::optional<bool> marca;
    std::optional<double> valor;
    double transferenciaICMS = 0;             // 1: the invoice is an ICMS transfer
};

// The states that follow a validation. Fields are left untouched (no state)
// when the validation refuses the code before reaching them.
struct ResultadoValidacao {
    bool aceito = false;
    std::vector<Mensagem> mensagens;             // shown in order
    std::optional<EstadoAliquota> aliquota;      // zera: rate and value become 0
    std::optional<EstadoMarca> marca;
    std::optional<EstadoValor> valor;
};

ResultadoValidacao ValidaTributacaoICMS(TabelasTributarias& tabelas, const EntradaValidaICMS& e);

struct EntradaValidaIPI {
    std::string codigo;
    bool verificaValores = false;
    std::optional<double> aliquota;
    std::optional<bool> marca;
    std::optional<double> valor;
};
ResultadoValidacao ValidaTributacaoIPI(TabelasTributarias& tabelas, const EntradaValidaIPI& e);

struct EntradaValidaPISCofins {
    std::string codigo;
    bool verificaValores = false;
    std::optional<double> aliquotaPIS;
    std::optional<double> valorPIS;
    std::optional<double> aliquotaCofins;
    std::optional<double> valorCofins;
    std::optional<bool> marcaPIS;
    std::optional<bool> marcaCofins;
};

// The four edits (PIS rate and value, COFINS rate and value) share one state.
struct ResultadoValidacaoPISCofins {
    bool aceito = false;
    std::vector<Mensagem> mensagens;
    std::optional<EstadoAliquota> edicoes;  // zera: the four fields become 0
    std::optional<EstadoMarca> marcaPIS;
    std::optional<EstadoValor> valorPIS;
    std::optional<EstadoMarca> marcaCofins;
    std::optional<EstadoValor> valorCofins;
};
ResultadoValidacaoPISCofins ValidaTributacaoPISCofins(TabelasTributarias& tabelas,
                                                      const EntradaValidaPISCofins& e);

struct ResultadoSimples {
    bool aceito = false;
    std::optional<Mensagem> mensagem;
};

ResultadoSimples ValidaCFOPEntrada(TabelasTributarias& tabelas, double cfop);

// The description goes into the screen's description field: the allowed
// code's description, or empty when the code is refused.
struct ResultadoCredito {
    bool aceito = false;
    std::string descricao;
    std::optional<Mensagem> mensagem;
};
ResultadoCredito ValidaTipoCreditoCFOP(TabelasTributarias& tabelas, const std::string& tipoCredito,
                                       double cfop);
ResultadoCredito ValidaBaseCreditoCFOP(TabelasTributarias& tabelas, const std::string& baseCredito,
                                       double cfop);

ResultadoSimples ValidaPISCofinsPessoaFisica(TabelasTributarias& tabelas, const std::string& codigo,
                                             double codigoFornecedor);

// ---- Deferred ICMS -----------------------------------------------------------

// due = RT((base − base × percent / 100) × rate / 100) and
// deferred = RT(base × rate / 100 − unrounded due), RT rounding to 2 decimals
// in memory with halves to even.
struct ICMSDiferido {
    double devido = 0;
    double diferido = 0;
};
ICMSDiferido CalculaICMSDiferido(double base, double aliquota, double percentualDiferimento);

// ---- Rate difference (DIFAL) ---------------------------------------------------

// The absolute difference of two rates, a null rate taken as 0.
double DiferencialAliquota(std::optional<double> aliquota, std::optional<double> aliquotaOrigem);

// A parameter row of the entry-tax ICMS parameters.
struct ParametroDifal {
    std::optional<std::string> forma;
    std::optional<double> naturezaEstabelecimento;
    std::optional<double> enquadramento;
    std::optional<double> classificacaoFiscal;
    std::optional<double> cfop;
    std::optional<std::string> situacaoTributaria;
    std::optional<core::DateTime> dataInicial;
    std::optional<core::DateTime> dataFinal;
    std::string ufOrigem;
    std::string ufDestino;
    std::optional<double> categoria;
};

// What the choice of the calculation form knows of the item and its invoice.
struct ItemDifal {
    std::string situacaoTributaria;
    std::string ufOrigem;
    std::string ufDestino;
    std::optional<double> naturezaEstabelecimento;
    std::optional<double> enquadramento;
    std::optional<double> classificacaoFiscal;
    std::optional<double> cfop;
    std::optional<double> categoria;
    core::DateTime dataEntrada = 0;
};

// The candidate sources of the form, in the order the database returns them.
struct FontesFormaDifal {
    bool impostoEntradaAutomatico = false;  // unified entry and a start date of the entry tax
    std::vector<ParametroDifal> parametros;
    // The form of the material's fiscal class when it has a DIFAL exception.
    std::optional<std::optional<std::string>> excecaoClassificacao;
    // The supplier's form, when the supplier is registered.
    std::optional<std::optional<std::string>> fornecedor;
};

// The rank of a matching parameter row by which of nature, framing and fiscal
// class it fills (0 to 7), or none when the row does not match the item.
std::optional<int> RankParametroDifal(const ParametroDifal& p, const ItemDifal& item);

// The form of the lowest-ranked candidate, rows of one rank in their given
// order; "U" when there is none, and an empty text when that row's form is
// null.
std::string FormaCalculoDifal(const FontesFormaDifal& fontes, const ItemDifal& item);

// The two functions that compute the base and the value of the difference per
// calculation form (database functions of the item package).
class FuncoesDifal {
public:
    virtual ~FuncoesDifal() = default;
    virtual double BaseDiferencialAliquota(const std::string& forma, double valorMercadoria,
                                           double diferencialAliquota, double aliquotaOrigem,
                                           double aliquotaInterno, int baseLiberada,
                                           double baseAtual) = 0;
    virtual double ValorDiferencialAliquota(const std::string& forma, double valorMercadoria,
                                            double base, double diferencialAliquota,
                                            double aliquotaInterno, double aliquotaOrigem) = 0;
};

struct Difal {
    double valor = 0;
    double base = 0;
};
Difal CalculaDifal(FuncoesDifal& funcoes, const std::string& forma, double valorMercadoria,
                   double diferencialAliquota, double aliquotaOrigem, double aliquotaInterno,
                   int baseLiberada, double baseAtual);

} // namespace NotaEntradaRotinas
