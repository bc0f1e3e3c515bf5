/*
 * Computes which controls of the title screen are enabled. RegrasHabilitacao starts from a state
 * with the controls open and passes it through numbered steps, with small helpers setting groups
 * of fields that change together. Later steps overwrite earlier ones, so the result depends on
 * their order, and moving a step changes behaviour even if its body stays the same. The origin
 * choices are addressed by index, so those steps depend on the order that OrigensTitulo returns.
 */
#include "payables/HabilitacaoTitulo.h"

#include <algorithm>

namespace Pagar {

// With the academic switch 'C' takes index 5 and moves 'O' and 'L' to 6 and 7. Indices 0 to 4 are
// the same in both lists, which lets the rules use 2 and 3 as fixed numbers.
std::vector<char> OrigensTitulo(bool utilizaAcademico) {
    if (utilizaAcademico) return {'M', 'T', 'A', 'D', 'P', 'C', 'O', 'L'};
    return {'M', 'T', 'A', 'D', 'P', 'O', 'L'};
}

// Must keep the length and order of OrigensTitulo, since a caption and its value are paired only
// by index.
std::vector<std::string> LegendasOrigem(bool utilizaAcademico) {
    std::vector<std::string> l{"Notas de Entradas", "Contratos", "Adiantamento", "Outras Despesas", "Previsões"};
    if (utilizaAcademico) l.emplace_back("Acadêmico");
    l.emplace_back("Conversão");
    l.emplace_back("Folha Pagamento");
    return l;
}

int IndiceOrigem(char origem, bool utilizaAcademico) {
    const auto o = OrigensTitulo(utilizaAcademico);
    const auto it = std::find(o.begin(), o.end(), origem);
    return it == o.end() ? -1 : static_cast<int>(it - o.begin());
}

namespace {

bool aprovadoOuVisado(const std::string& s) { return s == "A" || s == "V"; }
bool origemComNota(char o) { return o == 'M' || o == 'T' || o == 'A'; }

// The two flags are set as opposites: with replication on, the company is disabled and read-only.
void empresaPelaReplicacao(const EntradaHabilitacao& e, EstadoControles& c) {
    c.empresa = !e.replicacaoDados;
    c.empresaSomenteLeitura = e.replicacaoDados;
}

// Leaves desconto and dataEmissao out, so callers set those on their own.
void identidadeDatasValor(EstadoControles& c, bool v) {
    c.especie = c.numero = c.fornecedor = v;
    c.vencimentoOriginal = c.vencimento = c.indice = c.valor = v;
}

void botoesCusto(EstadoControles& c, bool v) { c.custoAdiciona = c.custoModifica = c.custoExclui = v; }

void ativaDesativaControle(const EntradaHabilitacao& e, EstadoControles& c) {
    // Opening for editing does not touch especie, fornecedor, the due dates or valor, so locks set
    // on them by the approval step survive. numero and indice are opened again here.
    if (e.ativaOuDesativa) {
        empresaPelaReplicacao(e, c);
        c.local = true;
        c.origemSomenteLeitura = false;
        c.novo = true;
        c.gerarParcelas = true;
        botoesCusto(c, true);
        c.encargos = c.indice = true;
        c.ocorrencias = c.numero = c.documento = c.taxaBoleto = true;
        c.observacao = c.observacaoPagFor = true;
        return;
    }
    c.local = false;
    c.origemSomenteLeitura = true;
    // A title opened read-only generates no installments.
    c.gerarParcelas = false;
    // Reads the right that the approval step may have just updated, so this function has to run
    // after that step.
    botoesCusto(c, c.alteraDistribuicao);
    c.novo = false;
    c.encargos = c.indice = false;
    empresaPelaReplicacao(e, c);
    const bool pode = e.alteraTituloPagar != 0;
    // On a read-only opening these fields follow the alteraTituloPagar parameter alone, replacing
    // what the approval step chose.
    c.especie = c.fornecedor = c.vencimentoOriginal = c.vencimento = c.valor = pode;
    c.numero = c.documento = c.desconto = pode;
    if (!pode) c.dataEmissao = false;
    c.observacao = pode;
    c.observacaoPagFor = false;
}

}  // namespace

EstadoControles RegrasHabilitacao(const EntradaHabilitacao& e) {
    EstadoControles c;
    // The earlier right is the starting value; it is replaced only for an approved or endorsed
    // title when the user's own setting is present.
    c.alteraDistribuicao = e.alteraDistribuicaoAnterior;
    const auto origens = OrigensTitulo(e.utilizaAcademico);
    c.escolhas.assign(origens.size(), true);
    const bool inserindo = e.estado == EstadoLinha::Insercao;
    const bool editando = e.estado == EstadoLinha::Edicao;

    // 1 and 2: new title or approval state
    if (inserindo) {
        c.origem = true;
        c.empresa = true;
        identidadeDatasValor(c, true);
        c.rotuloEmissao = c.abaNotaEntrada = origemComNota(e.origem);
    } else if (e.aprovacaoPagamento == 1) {
        // While the title is neither "A" nor "V" its identity, dates and value stay open. This
        // branch is skipped for a title being inserted, whatever its approval status.
        if (!aprovadoOuVisado(e.situacaoAprovacao)) {
            c.origem = true;
            identidadeDatasValor(c, true);
            c.desconto = true;
            c.rotuloEmissao = c.abaNotaEntrada = origemComNota(e.origem);
        } else {
            if (e.origem != 'P') {
                c.local = c.origem = false;
                identidadeDatasValor(c, false);
                c.dataEmissao = c.desconto = false;
                // Has to follow identidadeDatasValor, which has just closed numero with the rest
                // of the group.
                c.numero = true;
                c.abaNotaEntrada = true;
                c.observacao = c.observacaoPagFor = true;
            } else {
                c.origem = true;
                identidadeDatasValor(c, true);
                c.abaNotaEntrada = false;
            }
            // An absent setting differs from 0: absent keeps the earlier right and the buttons,
            // while 0 takes the right away.
            if (e.alterarDistribuicao) {
                c.alteraDistribuicao = *e.alterarDistribuicao != 0;
                botoesCusto(c, c.alteraDistribuicao);
            }
        }
        empresaPelaReplicacao(e, c);
    }
    // 3
    if (e.integrado) c.origem = true;
    // 4
    ativaDesativaControle(e, c);
    // 5
    if (e.metodoC) {
        if (e.recnoArmazenado) c.local = c.fornecedor = true;
        if (editando || inserindo) {
            // While editing without a stored recno, the location needs more than one day to the
            // original due date: 2 opens it, 1 locks it. The next line lifts that lock for a title
            // the invoice is adding or one stored as "N".
            if (e.recnoArmazenado) c.local = true;
            else if (editando) c.local = e.diasAteVencimentoOriginal > 1;
            if (editando && (e.tituloDaNota || e.situacaoArmazenada == "N")) c.local = true;
        }
    }
    // 6
    if (c.indice) c.indice = !e.temHistoricoPagamento;
    // 7
    if (inserindo) {
        // Undoes the replication lock, since a new title still has to be given a company. Origin
        // 'M' closes the company again in step 17.
        c.empresa = true;
        c.empresaSomenteLeitura = false;
    }
    // 8
    if (e.travaLocalCobranca) c.local = false;
    // 9
    const std::size_t conversao = e.utilizaAcademico ? 6 : 5, folha = conversao + 1;
    // Conversion cannot be chosen for another kind of title, and a title that already is one has
    // its whole origin group locked instead.
    if (e.origem != 'O') c.escolhas[conversao] = false;
    else c.origem = false;
    if (editando || inserindo) c.escolhas[folha] = false;
    // 10: payroll titles are read-only but for the electronic-payment observation
    if (e.origem == 'L') {
        c.empresa = c.local = c.contrato = c.documento = false;
        identidadeDatasValor(c, false);
        c.encargos = c.numeroTituloBanco = c.taxaBoleto = c.desconto = false;
        c.dataEmissao = false;
        c.observacao = false;
        c.observacaoPagFor = true;
        c.origem = false;
    }
    // 11
    c.escolhas[2] = false;
    // 12
    if (e.origem == 'A') c.origem = c.fornecedor = c.gerarParcelas = false;
    // 13: desabilita_origem_avulso
    if (e.listaVisivel && (e.origem == 'D' || e.origem == 'P'))
        for (std::size_t i = 0; i <= 6 && i < c.escolhas.size(); ++i) c.escolhas[i] = i == 3;
    // 14
    if (editando && e.listaVisivel) {
        // Controls not named here, such as encargos and observacao, keep what the earlier steps
        // gave them, so they can still be edited from the list.
        c.empresa = false;
        c.especie = c.numero = c.fornecedor = false;
        c.vencimentoOriginal = c.vencimento = c.indice = c.valor = false;
        c.numeroTituloBanco = c.origem = c.desconto = false;
    }
    // 15: titles of an invoice's tax line
    if (e.tributacaoEntrada) {
        // Closes and opens explicitly instead of relying on earlier steps; custoModifica therefore
        // ends up enabled even for a user without the distribution right.
        c.origem = c.empresa = c.local = c.contrato = c.documento = false;
        identidadeDatasValor(c, false);
        c.dataEmissao = c.encargos = c.numeroTituloBanco = c.taxaBoleto = c.desconto = false;
        c.custoModifica = c.modalidadeModifica = true;
        c.custoAdiciona = c.custoExclui = c.gerarParcelas = false;
        c.observacao = c.observacaoPagFor = c.modalidadeExclui = c.ocorrencias = true;
    }
    // 16: habilita_origem_previsao
    if (editando && e.origem == 'P' && (e.situacaoAprovacao == "N" || e.situacaoAprovacao == "V")) {
        // Must come after step 14, which has just closed these same fields for an edit started
        // from the list.
        c.vencimentoOriginal = c.vencimento = c.valor = c.numero = c.especie = true;
        c.observacao = c.observacaoPagFor = true;
        botoesCusto(c, true);
        c.origem = true;
        // Only index 3, 'D', stays selectable. The bound of 6 covers the whole list without the
        // academic switch; with it, index 7 is left alone, and step 9 has already cleared that one
        // for an edit.
        for (std::size_t i = 0; i <= 6 && i < c.escolhas.size(); ++i) c.escolhas[i] = i == 3;
    }
    // 17
    if (e.origem == 'M') c.empresa = c.fornecedor = false;
    // 18
    c.dataEmissao = e.habilitarDataEmissao;
    return c;
}

// A commitment minimum of 0 counts as present, so it replaces the location's minimum and removes
// the limit. With 10, 3 and 5 the minimum is 3 and 5 days pass; with 10, -1 and 9 it is 10 and 9
// days fail. Exactly the minimum is enough.
bool PrazoMinimoAtendido(int diasMinimoLocal, int menorMinimoEmpenho, int diasEmissaoVencimento) {
    const int minimo = menorMinimoEmpenho >= 0 ? menorMinimoEmpenho : diasMinimoLocal;
    return minimo <= 0 || diasEmissaoVencimento >= minimo;
}

}  // namespace Pagar
