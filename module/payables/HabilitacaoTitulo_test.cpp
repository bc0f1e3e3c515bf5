/*
 * Checks the enabling rules of the title screen by building an input, running RegrasHabilitacao
 * and testing the resulting state. Each row changes a few fields of a common base input and brings
 * a small predicate that looks only at the controls its rule is about. Several rows combine
 * switches on purpose, because the rules overwrite each other and the outcome shows which one
 * comes last. The origin lists and the minimum term have their own short tests.
 */
#include "payables/HabilitacaoTitulo.h"

#include <gtest/gtest.h>

namespace {

using Pagar::EntradaHabilitacao;
using Pagar::EstadoControles;
using Pagar::EstadoLinha;

// The fields not set here keep the struct's defaults: opened for editing, list hidden, approval
// control, replication and METODO_C off. "N" makes the title not yet approved, so a row that needs
// approval must set both the status and aprovacaoPagamento.
EntradaHabilitacao base(char origem, EstadoLinha estado) {
    EntradaHabilitacao e;
    e.origem = origem;
    e.estado = estado;
    e.situacaoAprovacao = "N";
    return e;
}

TEST(HabilitacaoTitulo, EscolhasDeOrigem) {
    // Checking both sizes guards the pairing by index: the academic switch must add exactly one
    // caption, at index 5.
    EXPECT_EQ(Pagar::LegendasOrigem(false).size(), 7u);
    EXPECT_EQ(Pagar::LegendasOrigem(true).size(), 8u);
    EXPECT_EQ(Pagar::LegendasOrigem(true)[5], "Acadêmico");
    // The same origin moves from 5 to 6 when the academic choice is present, while 'C' itself is
    // unknown without the switch and gives -1.
    EXPECT_EQ(Pagar::IndiceOrigem('O', false), 5);
    EXPECT_EQ(Pagar::IndiceOrigem('O', true), 6);
    EXPECT_EQ(Pagar::IndiceOrigem('L', true), 7);
    EXPECT_EQ(Pagar::IndiceOrigem('C', false), -1);
}

// origin x state x switches -> the controls that matter for the case
TEST(HabilitacaoTitulo, Regras) {
    struct Caso {
        const char* nome;
        EntradaHabilitacao e;
        // A plain function pointer is enough because the predicates capture nothing.
        bool (*confere)(const EstadoControles&);
    };
    // Builds the approved title that three rows share; the rows about the distribution right
    // change it further.
    auto aprovado = [] {
        auto e = base('M', EstadoLinha::Edicao);
        e.aprovacaoPagamento = 1;
        e.situacaoAprovacao = "A";
        e.listaVisivel = false;
        return e;
    };
    const Caso casos[] = {
        {"novo avulso: empresa livre, Folha e Conversão e Adiantamento fora",
         base('D', EstadoLinha::Insercao),
         [](const EstadoControles& c) {
             // Choice 2 is closed for any title, and 5 and 6 are conversion and payroll in the
             // list without the academic choice. The issue date is left to the rows that test its
             // own rule.
             return c.empresa && !c.empresaSomenteLeitura && c.especie && c.valor && c.origem && c.gerarParcelas &&
                    !c.abaNotaEntrada && !c.escolhas[2] && !c.escolhas[5] && !c.escolhas[6] && c.escolhas[3];
         }},
        {"novo de nota: empresa e fornecedor travados, aba da nota visível",
         base('M', EstadoLinha::Insercao),
         [](const EstadoControles& c) {
             // Step 7 frees the company of a new title and step 17 closes it again for origin 'M',
             // so this row fails if the two change places.
             return !c.empresa && !c.fornecedor && c.valor && c.abaNotaEntrada && c.rotuloEmissao;
         }},
        {"aprovado editado: número e encargos livres, identidade, datas, valor e desconto travados", aprovado(),
         [](const EstadoControles& c) {
             // Approval closes the identity group, then opens numero again; opening the screen for
             // editing enables encargos without reopening the closed value and dates.
             return c.numero && c.encargos && !c.especie && !c.vencimento && !c.vencimentoOriginal && !c.valor &&
                    !c.desconto && !c.origem && c.observacao && c.observacaoPagFor;
         }},
        {"aprovado, usuário sem direito à distribuição",
         [&] {
             auto e = aprovado();
             e.alterarDistribuicao = 0;
             // The screen has to be read-only here: opening it for editing enables the cost
             // buttons whatever the user's right is.
             e.ativaOuDesativa = false;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.custoAdiciona && !c.custoExclui && !c.alteraDistribuicao; }},
        {"aprovado somente leitura, usuário com direito à distribuição",
         [&] {
             auto e = aprovado();
             e.alterarDistribuicao = 1;
             // In read-only mode the cost buttons follow the right that the approval step stored,
             // so a user with it can still change the distribution.
             e.ativaOuDesativa = false;
             return e;
         }(),
         [](const EstadoControles& c) { return c.custoAdiciona && c.custoModifica && c.alteraDistribuicao; }},
        {"somente leitura: sem Novo, sem encargos e sem gerar parcelas",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             e.ativaOuDesativa = false;
             return e;
         }(),
         [](const EstadoControles& c) {
             // valor and observacao stay open because alteraTituloPagar defaults to 1; the next
             // row sets it to 0 and expects them closed.
             return !c.novo && !c.encargos && !c.indice && !c.local && !c.gerarParcelas && c.origemSomenteLeitura &&
                    c.valor && c.observacao && !c.observacaoPagFor;
         }},
        {"somente leitura com alteração de títulos bloqueada",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             e.ativaOuDesativa = false;
             e.alteraTituloPagar = 0;
             return e;
         }(),
         [](const EstadoControles& c) {
             return !c.valor && !c.especie && !c.numero && !c.desconto && !c.observacao && !c.observacaoPagFor;
         }},
        {"replicação: empresa de título existente nunca muda",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             // Approval control is off, so the company lock seen here comes from the opening step,
             // not from the approval step.
             e.replicacaoDados = true;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.empresa && c.empresaSomenteLeitura; }},
        {"replicação: título novo escolhe a empresa",
         [] {
             auto e = base('D', EstadoLinha::Insercao);
             // Same switch as the row above, but for an insertion, where step 7 has to win over
             // the replication lock.
             e.replicacaoDados = true;
             return e;
         }(),
         [](const EstadoControles& c) { return c.empresa && !c.empresaSomenteLeitura; }},
        {"com histórico de pagamento o índice fica travado",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             // The opening step enables the index first; the payment history must close it
             // afterwards and leave encargos alone.
             e.temHistoricoPagamento = true;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.indice && c.encargos; }},
        {"folha de pagamento: tudo travado menos a observação do pagamento eletrônico",
         base('L', EstadoLinha::Navegacao),
         [](const EstadoControles& c) {
             // The electronic-payment observation is the single control expected open, which
             // separates this rule from one that closes everything.
             return !c.numero && !c.fornecedor && !c.local && !c.empresa && !c.valor && !c.encargos && !c.desconto &&
                    !c.documento && !c.vencimento && !c.origem && !c.observacao && c.observacaoPagFor;
         }},
        {"conversão: grupo de origem travado", base('O', EstadoLinha::Navegacao),
         [](const EstadoControles& c) { return !c.origem && c.escolhas[5]; }},
        {"adiantamento: origem, fornecedor e parcelas travados", base('A', EstadoLinha::Navegacao),
         [](const EstadoControles& c) { return !c.origem && !c.fornecedor && !c.gerarParcelas; }},
        {"editado a partir da lista: só encargos e observações",
         [] {
             auto e = base('D', EstadoLinha::Edicao);
             e.listaVisivel = true;
             return e;
         }(),
         [](const EstadoControles& c) {
             // encargos and observacao are not named by the list rule, so they must come through
             // with the values from the opening step.
             return !c.empresa && !c.especie && !c.numero && !c.fornecedor && !c.valor && !c.vencimento &&
                    !c.numeroTituloBanco && !c.origem && !c.desconto && c.encargos && c.observacao;
         }},
        {"avulso com a lista visível: só Outras Despesas",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             e.listaVisivel = true;
             return e;
         }(),
         [](const EstadoControles& c) {
             // Choice 2 is left out of the check because it is closed with or without the list.
             return c.escolhas[3] && !c.escolhas[0] && !c.escolhas[1] && !c.escolhas[4] && !c.escolhas[5] &&
                    !c.escolhas[6];
         }},
        {"acadêmico: avulso trava o Acadêmico e deixa a Folha como estava",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             e.listaVisivel = true;
             e.utilizaAcademico = true;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.escolhas[5] && !c.escolhas[6] && c.escolhas[7] && c.escolhas[3]; }},
        {"acadêmico: Conversão e Folha nos índices deslocados",
         [] {
             auto e = base('C', EstadoLinha::Edicao);
             e.utilizaAcademico = true;
             return e;
         }(),
         [](const EstadoControles& c) { return c.escolhas[5] && !c.escolhas[6] && !c.escolhas[7]; }},
        {"linha de tributação da nota: só modificar custo e modalidade",
         [] {
             auto e = base('D', EstadoLinha::Navegacao);
             e.tributacaoEntrada = true;
             return e;
         }(),
         [](const EstadoControles& c) {
             // Modifying the cost stays open while adding and removing close, so the three cost
             // buttons must not be treated as one group here.
             return !c.valor && !c.origem && !c.encargos && c.custoModifica && !c.custoAdiciona && !c.custoExclui &&
                    !c.gerarParcelas && c.modalidadeModifica && c.modalidadeExclui && c.ocorrencias && c.observacao;
         }},
        {"previsão visada editada: reabre valor e datas, só Outras Despesas",
         [] {
             auto e = base('P', EstadoLinha::Edicao);
             e.situacaoAprovacao = "V";
             e.aprovacaoPagamento = 1;
             // Step 14 closes these fields because the edit comes from the list, and step 16 has
             // to open them again. Approval control is on so that the approved forecast branch
             // hides the invoice tab.
             e.listaVisivel = true;
             return e;
         }(),
         [](const EstadoControles& c) {
             return c.valor && c.vencimento && c.numero && c.especie && c.origem && c.escolhas[3] && !c.escolhas[0] &&
                    !c.abaNotaEntrada;
         }},
        {"METODO_C: local livre só com prazo acima de um dia",
         [] {
             auto e = base('D', EstadoLinha::Edicao);
             e.metodoC = true;
             // The stored status is set to something other than "N", since "N" would free the
             // location regardless of the days. With 1 day left the test 1 > 1 fails and it locks.
             e.situacaoArmazenada = "A";
             e.diasAteVencimentoOriginal = 1;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.local; }},
        {"METODO_C: título que a nota inclui libera o local",
         [] {
             auto e = base('D', EstadoLinha::Edicao);
             e.metodoC = true;
             e.situacaoArmazenada = "A";
             // diasAteVencimentoOriginal stays 0, which alone would lock the location, so only the
             // invoice exception can open it.
             e.tituloDaNota = true;
             return e;
         }(),
         [](const EstadoControles& c) { return c.local; }},
        {"local de cobrança padrão do usuário trava o local",
         [] {
             auto e = base('M', EstadoLinha::Insercao);
             // The opening step enables the location for a new title; the user's lock must come
             // later to have effect.
             e.travaLocalCobranca = true;
             return e;
         }(),
         [](const EstadoControles& c) { return !c.local; }},
        {"data de emissão segue a regra da lista",
         [] {
             auto e = base('D', EstadoLinha::Insercao);
             // The last step copies this switch, so the row after this one, without it, must end
             // closed although insertion opens the other fields.
             e.habilitarDataEmissao = true;
             return e;
         }(),
         [](const EstadoControles& c) { return c.dataEmissao; }},
        {"data de emissão travada sem a regra", base('D', EstadoLinha::Insercao),
         [](const EstadoControles& c) { return !c.dataEmissao; }},
    };
    // A predicate joins several controls into one result, so the printed name tells only which
    // case failed, not which control.
    for (const auto& c : casos) EXPECT_TRUE(c.confere(Pagar::RegrasHabilitacao(c.e))) << c.nome;
}

// The rows cover no minimum, one day short against exactly enough, and a commitment minimum that
// replaces the location's in both directions: 3 instead of 10 lets 5 days pass, 30 instead of 2
// refuses 10.
TEST(HabilitacaoTitulo, PrazoMinimo) {
    struct {
        int local, empenho, dias;
        bool ok;
    } casos[] = {
        {0, -1, 0, true},   // no minimum
        {10, -1, 9, false}, {10, -1, 10, true},
        {10, 3, 5, true},   // the commitment's minimum replaces the location's
        {2, 30, 10, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Pagar::PrazoMinimoAtendido(c.local, c.empenho, c.dias), c.ok) << c.local << " " << c.empenho;
}

}  // namespace
