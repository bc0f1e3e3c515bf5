/*
 * Decides what an incoming-invoice screen does with an item's tax codes and computes its deferred
 * ICMS and rate difference. Each validator looks its code up through TabelasTributarias, compares
 * the row with the values the screen passed in, and returns messages and edit states; an empty
 * state means the screen leaves that control alone. For the rate difference, RankParametroDifal
 * scores each parameter row, FormaCalculoDifal picks the best candidate among rows, fiscal class
 * and supplier, and CalculaDifal hands a form to the two external functions. No state is kept here
 * between calls.
 */
#include "incoming/tax/U_NotaEntradaRotinas.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/format.h"
#include "core/utf.h"
#include "incoming/tax/Arredondamento.h"

namespace NotaEntradaRotinas {

namespace {

Mensagem Erro(std::string texto) {
    return Mensagem{Mensagem::Icone::Erro, "", std::move(texto)};
}

// An empty field counts as not above 0, so the validators refuse a blank rate or value just as
// they refuse 0 or a negative one.
bool MaiorQueZero(const std::optional<double>& v) { return v.has_value() && *v > 0; }

// The category text as a number: 0 when empty or not a number.
double CategoriaComoNumero(const std::optional<std::string>& categoria) {
    if (!categoria) return 0;
    // Trimmed before the test for empty, so a text of blanks also gives 0; ValidaTributacaoICMS
    // then looks up category 0.
    const std::string t = core::trim(*categoria);
    if (t.empty()) return 0;
    if (auto v = core::tryStrToFloat(t)) return *v;
    return 0;
}

} // namespace

// ---- Enabling by the override box --------------------------------------------

std::optional<EstadoValor> HabilitaCampoPorMarca(std::optional<bool> marcada) {
    if (!marcada) return std::nullopt;
    return EstadoValor{*marcada};
}

std::optional<CampoPorValores> HabilitaCampoPorValores(double base, double aliquota,
                                                       std::optional<bool> marcada) {
    if (!marcada) return std::nullopt;
    CampoPorValores r;
    const bool positivos = base > 0 && aliquota > 0;
    r.marca.habilitada = positivos;
    // The mark is cleared, not just disabled: with base 100, rate 0 and a checked box, the box
    // comes back disabled and unchecked and the edit locked.
    r.marca.marcada = positivos && *marcada;
    r.valor.aberto = r.marca.marcada;
    return r;
}

// ---- Tax-code validators -----------------------------------------------------

ResultadoValidacao ValidaTributacaoICMS(TabelasTributarias& tabelas, const EntradaValidaICMS& e) {
    ResultadoValidacao r;
    const auto sit = tabelas.BuscaSituacaoICMS(e.codigo);
    if (!sit) {
        r.mensagens.push_back(
            Erro("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"));
        return r;
    }
    const int t = sit->tipoTributacao;
    const bool especial = e.transferenciaICMS == 1 || e.regimeEspecial == 1;
    const bool codigo090 = e.codigo == "090";

    // Both checks are skipped for a category with ST reimbursement, and the value check also for a
    // code that allows deferral: rate 18 with value 0 and diferimento 1 gives no message. A
    // message here does not end the routine; the states are still filled and aceito becomes true,
    // so the caller has to look at both.
    if (tabelas.RessarcimentoSTCategoria(CategoriaComoNumero(e.categoria)) == 0 &&
        e.verificaValores && t == 1) {
        if (!MaiorQueZero(e.aliquota))
            r.mensagens.push_back(Erro("A alíquota de ICMS deve ser maior que zero. Por favor verifique!"));
        else if (!MaiorQueZero(e.valor) && sit->diferimento == 0)
            r.mensagens.push_back(Erro("O valor de ICMS deve ser maior que zero. Por favor verifique!"));
    }

    // Type 1 never locks the rate. Any other type locks it when values are not being checked on an
    // ordinary invoice, or when a transfer or special regime applies and the code is not 090. So
    // type 2 with code 090 under a special regime stays open.
    const bool trava = t != 1 && ((!e.verificaValores && e.transferenciaICMS == 0 && e.regimeEspecial == 0) ||
                                  (especial && !codigo090));
    r.aliquota = EstadoAliquota{!trava, trava};

    if (e.marca) {
        EstadoMarca m;
        // Outside type 1 the box is usable only for code 090 under a transfer or special regime. A
        // checked box therefore already implies one of the two cases tested for the value edit
        // below, which opens exactly when the box ends up checked.
        if (t != 1 && (!especial || !codigo090)) {
            m.habilitada = false;
            m.marcada = false;
        } else {
            m.habilitada = true;
            m.marcada = *e.marca;
        }
        r.marca = m;
        r.valor = EstadoValor{(m.marcada && t == 1) || (m.marcada && especial && codigo090)};
    }
    r.aceito = true;
    return r;
}

// The checks run in sequence and the first refusal returns, so there is at most one message and a
// refused code carries no edit states. This differs from the ICMS validator, which goes on after a
// rate or value message.
ResultadoValidacao ValidaTributacaoIPI(TabelasTributarias& tabelas, const EntradaValidaIPI& e) {
    ResultadoValidacao r;
    const auto sit = tabelas.BuscaSituacaoIPI(e.codigo);
    if (!sit) {
        r.mensagens.push_back(
            Erro("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!"));
        return r;
    }
    if (sit->operacao != "E") {
        r.mensagens.push_back(Erro("Código Situação Tributária de IPI informado não é de operações de "
                                   "entrada. Por Favor verifique!"));
        return r;
    }
    const int t = sit->tipoTributacao;
    if (e.verificaValores && t == 1 && sit->tributadoAliquotaZero == 0) {
        if (!MaiorQueZero(e.aliquota)) {
            r.mensagens.push_back(Erro("A alíquota de IPI deve ser maior que zero. Por favor verifique!"));
            return r;
        }
        if (!MaiorQueZero(e.valor)) {
            r.mensagens.push_back(Erro("O valor de IPI deve ser maior que zero. Por favor verifique!"));
            return r;
        }
    }
    // Checking values keeps the rate editable whatever the type. Otherwise only type 1 without the
    // zero-rate flag does: type 1 with the flag set is disabled and its fields are zeroed.
    const bool habilitada = (t == 1 && sit->tributadoAliquotaZero != 1) || e.verificaValores;
    r.aliquota = EstadoAliquota{habilitada, !habilitada};
    if (e.marca) {
        // The box follows the type alone; the zero-rate flag, which matters for the rate above,
        // plays no part here.
        EstadoMarca m{t == 1, t == 1 && *e.marca};
        r.marca = m;
        r.valor = EstadoValor{m.marcada && t == 1};
    }
    r.aceito = true;
    return r;
}

// Only an unknown code returns early. After any other refusal the override boxes and value edits
// still get their states at the end, while edicoes is filled only together with aceito.
ResultadoValidacaoPISCofins ValidaTributacaoPISCofins(TabelasTributarias& tabelas,
                                                      const EntradaValidaPISCofins& e) {
    ResultadoValidacaoPISCofins r;
    const auto sit = tabelas.BuscaSituacaoPISCofins(e.codigo);
    if (!sit) {
        r.mensagens.push_back(
            Erro("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!"));
        return r;
    }
    const int t = sit->tipoTributacao;
    const int aliquotaZero = sit->tributadoAliquotaZero;
    if (sit->operacao != "E") {
        r.mensagens.push_back(Erro("Código Situação Tributária de PIS/Cofins informado não é de "
                                   "operações de entrada. Por Favor verifique!"));
    } else {
        bool recusado = false;
        if (e.verificaValores && t == 1 && aliquotaZero == 0) {
            // One failing rate of the pair is enough to refuse, and the values are looked at only
            // when both rates are above 0, so at most one of these messages is given.
            if (!MaiorQueZero(e.aliquotaPIS) || !MaiorQueZero(e.aliquotaCofins)) {
                r.mensagens.push_back(
                    Erro("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
                recusado = true;
            } else if (!MaiorQueZero(e.valorPIS) || !MaiorQueZero(e.valorCofins)) {
                r.mensagens.push_back(
                    Erro("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
                recusado = true;
            }
        }
        if (!recusado) {
            // Type 2 or a zero-rate code is accepted with the four edits locked and zeroed; types
            // 1 and 3 are accepted with them open. A type 1 code with the zero-rate flag takes the
            // first path, even with empty rates. Any other type is not accepted and adds no
            // message.
            if (t != 2 && aliquotaZero != 1) {
                if (t == 1 || t == 3) {
                    r.edicoes = EstadoAliquota{true, false};
                    r.aceito = true;
                }
            } else {
                r.edicoes = EstadoAliquota{false, true};
                r.aceito = true;
            }
        }
    }
    const bool comValor = t == 1 || t == 3;
    if (e.marcaPIS) {
        EstadoMarca m{comValor, comValor && *e.marcaPIS};
        r.marcaPIS = m;
        r.valorPIS = EstadoValor{m.marcada && comValor};
    }
    if (e.marcaCofins) {
        EstadoMarca m{comValor, comValor && *e.marcaCofins};
        r.marcaCofins = m;
        r.valorCofins = EstadoValor{m.marcada && comValor};
    }
    return r;
}

ResultadoSimples ValidaCFOPEntrada(TabelasTributarias& tabelas, double cfop) {
    const auto operacao = tabelas.OperacaoCFOP(cfop);
    if (!operacao) return {false, Erro("É necessário informar um CFOP válido! Por favor verifique!")};
    if (*operacao != "E") return {false, Erro("O CFOP informado não é de Entrada! Por favor, verifique! ")};
    return {true, std::nullopt};
}

namespace {

// Shared by the two credit validators: a description found means the code is allowed. The format
// "0" prints the CFOP without decimals, as in "Tipo de Crédito não permitido para o CFOP 1102! ".
ResultadoCredito Credito(const std::optional<std::string>& descricao, std::string_view rotulo, double cfop) {
    if (descricao) return {true, *descricao, std::nullopt};
    std::string texto(rotulo);
    texto += " não permitido para o CFOP ";
    texto += core::formatFloat("0", cfop);
    texto += "! ";
    return {false, "", Erro(std::move(texto))};
}

} // namespace

ResultadoCredito ValidaTipoCreditoCFOP(TabelasTributarias& tabelas, const std::string& tipoCredito,
                                       double cfop) {
    return Credito(tabelas.TipoCreditoPermitido(cfop, tipoCredito), "Tipo de Crédito", cfop);
}

ResultadoCredito ValidaBaseCreditoCFOP(TabelasTributarias& tabelas, const std::string& baseCredito,
                                       double cfop) {
    return Credito(tabelas.BaseCreditoPermitida(cfop, baseCredito), "Base de Crédito", cfop);
}

ResultadoSimples ValidaPISCofinsPessoaFisica(TabelasTributarias& tabelas, const std::string& codigo,
                                             double codigoFornecedor) {
    const auto linha = tabelas.PessoaFisica(codigo, codigoFornecedor);
    // Refuses only on positive evidence of a natural person: with no row for the supplier or the
    // code, the answer is accepted. A null permission counts as 0, that is, not permitted.
    if (linha && linha->tipoEntidade == "F" &&
        (!linha->permitePessoaFisica || *linha->permitePessoaFisica == 0)) {
        Mensagem m;
        m.icone = Mensagem::Icone::Aviso;
        m.titulo = "..:: Atenção ::..";
        m.texto = "Situação Tributária " + codigo + " de Pis/Cofins não permitida para pessoa física!\r"
                  "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no cadastro de "
                  "Situação Tributária de Pis/Cofins.";
        return {false, m};
    }
    return {true, std::nullopt};
}

// ---- Deferred ICMS -----------------------------------------------------------

ICMSDiferido CalculaICMSDiferido(double base, double aliquota, double percentualDiferimento) {
    // Base 1000, rate 18 and 40 percent deferred: 600 × 18 / 100 = 108 due, and 180 − 108 = 72
    // deferred.
    const double devido = (base - base * percentualDiferimento / 100) * aliquota / 100;
    ICMSDiferido r;
    r.devido = CalculoItem::RedondaValores(2, devido);
    // Each part is rounded on its own, so the two need not add up to the rounded full tax: base
    // 10.08, rate 10 and 50 percent give 0.504 twice, hence 0.50 and 0.50 against 1.01.
    r.diferido = CalculoItem::RedondaValores(2, base * aliquota / 100 - devido);
    return r;
}

// ---- Rate difference (DIFAL) ---------------------------------------------------

double DiferencialAliquota(std::optional<double> aliquota, std::optional<double> aliquotaOrigem) {
    return std::fabs(aliquota.value_or(0) - aliquotaOrigem.value_or(0));
}

namespace {

// A key of 0 counts as blank, and so does the text "0" below; "000" is a real code and must match.
bool Preenchido(const std::optional<double>& v) { return v.has_value() && *v != 0; }
bool Preenchido(const std::optional<std::string>& v) { return v.has_value() && !v->empty() && *v != "0"; }

// A key column of a parameter row: empty in the row matches any item; a value
// matches the item's equal value or an item without one.
bool Casa(const std::optional<double>& linha, const std::optional<double>& item) {
    return !Preenchido(linha) || !Preenchido(item) || *linha == *item;
}

bool Casa(const std::optional<std::string>& linha, const std::string& item) {
    const std::optional<std::string> i = item.empty() ? std::nullopt : std::optional<std::string>(item);
    return !Preenchido(linha) || !Preenchido(i) || *linha == item;
}

} // namespace

std::optional<int> RankParametroDifal(const ParametroDifal& p, const ItemDifal& item) {
    // States and category allow no blanks, unlike the keys compared with Casa: a row or an item
    // without a category never matches.
    if (p.ufOrigem != item.ufOrigem || p.ufDestino != item.ufDestino) return std::nullopt;
    if (!p.categoria || !item.categoria || *p.categoria != *item.categoria) return std::nullopt;
    // Times are dropped on both sides, so the last day counts whole: an entry at 46000.75 still
    // fits a final date of 46000. A missing limit leaves that side open.
    const double dia = std::floor(item.dataEntrada);
    if (p.dataInicial && dia < std::floor(*p.dataInicial)) return std::nullopt;
    if (p.dataFinal && dia > std::floor(*p.dataFinal)) return std::nullopt;
    if (!Casa(p.naturezaEstabelecimento, item.naturezaEstabelecimento) ||
        !Casa(p.enquadramento, item.enquadramento) ||
        !Casa(p.classificacaoFiscal, item.classificacaoFiscal) || !Casa(p.cfop, item.cfop) ||
        !Casa(p.situacaoTributaria, item.situacaoTributaria))
        return std::nullopt;
    // The rank looks at what the row fills, not at what the item has; CFOP and tax situation can
    // exclude a row but never improve its rank. A lone fiscal class (5) goes before a lone framing
    // (6).
    const bool n = Preenchido(p.naturezaEstabelecimento);
    const bool e = Preenchido(p.enquadramento);
    const bool c = Preenchido(p.classificacaoFiscal);
    if (n && e && c) return 0;
    if (n && e) return 1;
    if (n && c) return 2;
    if (e && c) return 3;
    if (n) return 4;
    if (c) return 5;
    if (e) return 6;
    return 7;
}

std::string FormaCalculoDifal(const FontesFormaDifal& fontes, const ItemDifal& item) {
    int melhorRank = std::numeric_limits<int>::max();
    std::optional<std::string> melhor;
    bool achou = false;
    auto considera = [&](int rank, const std::optional<std::string>& forma) {
        // Strictly less, so the first of two candidates with equal rank stays; the order of
        // fontes.parametros therefore matters.
        if (rank < melhorRank) {
            melhorRank = rank;
            melhor = forma;
            achou = true;
        }
    };
    if (fontes.impostoEntradaAutomatico) {
        for (const auto& p : fontes.parametros)
            if (auto rank = RankParametroDifal(p, item)) considera(*rank, p.forma);
    }
    // Ranks 9 and 10 lie above the rows' 0 to 7, so any matching row wins over both. The outer
    // optional says the source exists; if its inner form is null it still wins its rank, and the
    // result is an empty text instead of "U".
    if (fontes.excecaoClassificacao) considera(9, *fontes.excecaoClassificacao);
    if (fontes.fornecedor) considera(10, *fontes.fornecedor);
    if (!achou) return "U";
    return melhor.value_or("");
}

Difal CalculaDifal(FuncoesDifal& funcoes, const std::string& forma, double valorMercadoria,
                   double diferencialAliquota, double aliquotaOrigem, double aliquotaInterno,
                   int baseLiberada, double baseAtual) {
    Difal r;
    // The base has to be computed first because the value is derived from it. The two functions
    // take the origin and internal rates in opposite order, and as all are doubles a swap would
    // compile unnoticed.
    r.base = funcoes.BaseDiferencialAliquota(forma, valorMercadoria, diferencialAliquota, aliquotaOrigem,
                                             aliquotaInterno, baseLiberada, baseAtual);
    r.valor = funcoes.ValorDiferencialAliquota(forma, valorMercadoria, r.base, diferencialAliquota,
                                               aliquotaInterno, aliquotaOrigem);
    return r;
}

} // namespace NotaEntradaRotinas
