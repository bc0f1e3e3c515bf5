/*
 * Checks the cost distribution rules by starting from input that passes and changing what each
 * case is about. The permission and row tests run tables of cases, the first once per operation
 * and the second with METODO_C off and on. The remaining tests cover the unified chart with few
 * cost objects, the minimum term, the invoice lock and the undistributed value text. Messages are
 * compared in full, so rewording one in the rules means rewording it here.
 */
#include "CustoTitulo.h"

#include <gtest/gtest.h>

namespace {

using namespace Pagar;

// The initialisers follow the field order of PermissaoCusto: delete flag, change flag, approval
// switch, approval state, origin. Reordering that struct would silently change what the cases
// mean.
TEST(CustoTitulo, PermissionOfEachOperation) {
    struct Caso {
        const char* nome;
        PermissaoCusto p;
        // The # stands where the word of the operation goes, so one text serves all three
        // operations.
        const char* mensagem;  // nullptr: allowed
    };
    const Caso casos[] = {
        {"no employee row", {std::nullopt, std::nullopt, false, "", "M"},
         "Usuário não possui permissão para # a Distribuição Financeira !"},
        {"flag 0", {0, 1, false, "", "M"}, "Usuário não possui permissão para # a Distribuição Financeira !"},
        {"no approval switch", {1, 0, false, "A", "D"}, nullptr},
        {"pending title", {1, 0, true, "", "D"}, nullptr},
        {"visaed, origin D, no change flag", {1, 0, true, "V", "D"},
         "Usuário não possui permissão para # a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
        {"approved, origin M, no change flag", {1, 0, true, "A", "M"},
         "Usuário não possui permissão para # a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
        {"visaed, origin P", {1, 0, true, "V", "P"}, nullptr},
        {"approved, change flag", {1, 1, true, "A", "D"}, nullptr},
    };
    // Eight cases by three operations give 24 checks, which shows that the outcome does not depend
    // on the operation, only the wording does.
    for (const Caso& c : casos)
        for (auto [op, palavra] : {std::pair{OperacaoCusto::Adicionar, "adicionar"},
                                   std::pair{OperacaoCusto::Alterar, "alterar"},
                                   std::pair{OperacaoCusto::Excluir, "excluir"}}) {
            SCOPED_TRACE(std::string(c.nome) + " / " + palavra);
            const Verificacao v = VerificaPermissaoDistribuicao(op, c.p);
            if (!c.mensagem) {
                EXPECT_FALSE(v);
                continue;
            }
            // ASSERT rather than EXPECT, because the lines below dereference the result and an
            // empty one must end the test first.
            ASSERT_TRUE(v);
            std::string esperado = c.mensagem;
            // A case message without # would make find return npos and replace throw, so a new
            // refusal case needs the mark.
            esperado.replace(esperado.find('#'), 1, palavra);
            EXPECT_EQ(v->mensagem, esperado);
            EXPECT_EQ(v->tipo, TipoMensagem::Informacao);
        }
}

// A row every check accepts, under the chart given.
FatosLinhaCusto aceita(bool unificado) {
    FatosLinhaCusto f;
    f.unificado = unificado;
    // Two objects under the unified chart is the smallest count at which the user and pairing
    // lookups can refuse. With 1, cases such as "account of the user" would pass instead of giving
    // their message.
    f.possuiObjetoCusto = unificado ? 2 : 0;
    // A nonzero value keeps the object from being cleared; the test of the clearing sets it to 0
    // itself.
    f.possuiCentroCusto = 1;
    f.temObjeto = true;
    f.empenhosDoUsuario = f.objetosDoUsuario = 1;
    f.empenhoComObjeto = f.usuarioUsaObjeto = f.objetoNaConta = f.contaValida = true;
    f.tipoGrupo = "D";
    return f;
}

// Each case spoils one fact of an accepted row, so the message can only come from the check that
// reads that fact. A new check in VerificaLinhaCusto needs its accepting value in aceita, or the
// other cases would meet its refusal.
TEST(CustoTitulo, EachRefusalBeforePostInOrder) {
    struct Caso {
        const char* nome;
        bool unificado;
        // A plain function pointer is enough, since the lambdas capture nothing and change the row
        // through the reference.
        void (*muda)(FatosLinhaCusto&);
        const char* mensagem;
        // False for the four user lookups that METODO_C skips; the later checks refuse under
        // either method.
        bool tambemMetodoC;
    };
    const Caso casos[] = {
        {"commitment of the user", false, [](FatosLinhaCusto& f) { f.empenhosDoUsuario = 0; },
         "Empenho Inexistente ou não permitido para o usuário!", false},
        {"account of the user", true, [](FatosLinhaCusto& f) { f.empenhosDoUsuario = 0; },
         "Conta Contábil Inexistente ou não permitida para o usuário!", false},
        {"object of the user", false, [](FatosLinhaCusto& f) { f.objetosDoUsuario = 0; },
         "Objeto Custo Inexistente ou não permitido para o usuário!", false},
        {"object of the user, unified", true, [](FatosLinhaCusto& f) { f.objetosDoUsuario = 0; },
         "Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, verifique no "
         "Plano de Contas Unificado, aba Objeto Custo!",
         false},
        {"commitment with object", false, [](FatosLinhaCusto& f) { f.empenhoComObjeto = false; },
         "Empenho não cadastrado ou não permitido para o objeto de custo!", true},
        {"account with object", true, [](FatosLinhaCusto& f) { f.empenhoComObjeto = false; },
         "Conta Contábil não cadastrada ou não permitida para o objeto de custo!", true},
        {"user with object", false, [](FatosLinhaCusto& f) { f.usuarioUsaObjeto = false; },
         "Objeto Custo não cadastrado ou não permitido para o usuário!", true},
        {"user with object, unified", true, [](FatosLinhaCusto& f) { f.usuarioUsaObjeto = false; },
         "Objeto Custo não cadastrado ou não permitido para o usuário!", true},
        {"group of revenue", false, [](FatosLinhaCusto& f) { f.tipoGrupo = "R"; },
         "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !", true},
        {"group of revenue, unified", true, [](FatosLinhaCusto& f) { f.tipoGrupo = "R"; },
         "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !", true},
        {"object outside the account", true, [](FatosLinhaCusto& f) { f.objetoNaConta = false; },
         "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", true},
        {"account not visible", true, [](FatosLinhaCusto& f) { f.contaValida = false; },
         "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de "
         "Plano de Contas! ",
         true},
    };
    for (const Caso& c : casos)
        for (bool metodoC : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (metodoC ? " / METODO_C" : ""));
            // A fresh row for each round keeps the change of one case out of the next.
            FatosLinhaCusto f = aceita(c.unificado);
            f.metodoC = metodoC;
            c.muda(f);
            const Verificacao v = VerificaLinhaCusto(f);
            // With the user lookup skipped and the other facts still good, the row must be
            // accepted.
            if (metodoC && !c.tambemMetodoC) {
                EXPECT_FALSE(v);
                continue;
            }
            ASSERT_TRUE(v);
            EXPECT_EQ(v->mensagem, c.mensagem);
        }
    // The accepted rows themselves.
    EXPECT_FALSE(VerificaLinhaCusto(aceita(false)));
    EXPECT_FALSE(VerificaLinhaCusto(aceita(true)));
}

TEST(CustoTitulo, UnifiedAccountWithOneObjectDecidesItself) {
    // With at most one object listed, the user lookups do not refuse.
    FatosLinhaCusto f = aceita(true);
    // One object stays above 0, so the account must still hold the object; objetoNaConta is left
    // true for that reason.
    f.possuiObjetoCusto = 1;
    f.empenhosDoUsuario = f.objetosDoUsuario = 0;
    f.empenhoComObjeto = f.usuarioUsaObjeto = false;
    EXPECT_FALSE(VerificaLinhaCusto(f));
    // An account without cost centre clears the object.
    f = aceita(true);
    // With no objects listed, the check of the object against the account is skipped, and the row
    // reaches the step that clears the object.
    f.possuiObjetoCusto = 0;
    f.possuiCentroCusto = 0;
    // Starts false so that the true expected below can only have been written by the call.
    bool limpa = false;
    EXPECT_FALSE(VerificaLinhaCusto(f, &limpa));
    EXPECT_TRUE(limpa);
}

TEST(CustoTitulo, MinimumTermAndInvoiceLock) {
    EXPECT_EQ(PrazoMinimoCusto(30, std::nullopt), 30);
    // The override of 10 replaces the local 30.
    EXPECT_EQ(PrazoMinimoCusto(30, 10), 10);
    EXPECT_EQ(PrazoMinimoRecusado(30).mensagem, "O prazo de vencimento deve ser maior que 30 dias!");

    // Day 100 is the start date and day 120 the entry, so the invoice falls under the rule; the
    // next steps move the entry to 100 and 99 to test both sides of the limit.
    TituloDaNota t{true, "M", "M", 100.0, 120.0};
    EXPECT_TRUE(DistribuicaoDaNota(t));
    t.dataEntradaNota = 100.0;
    EXPECT_TRUE(DistribuicaoDaNota(t));  // on the date itself
    t.dataEntradaNota = 99.0;
    EXPECT_FALSE(DistribuicaoDaNota(t));
    // The unary plus turns each lambda into a function pointer. Without it every lambda has its
    // own type and the braced list could not be deduced.
    for (auto muda : {+[](TituloDaNota& x) { x.temNota = false; }, +[](TituloDaNota& x) { x.origemTitulo = "D"; },
                      +[](TituloDaNota& x) { x.origemNota = "I"; },
                      +[](TituloDaNota& x) { x.dataSistemaCustoNE.reset(); },
                      +[](TituloDaNota& x) { x.dataEntradaNota.reset(); }}) {
        // Rebuilt as a locked title each time, so that one broken condition alone must release it.
        TituloDaNota y{true, "M", "M", 100.0, 120.0};
        muda(y);
        EXPECT_FALSE(DistribuicaoDaNota(y));
    }
    EXPECT_EQ(MensagemFaltaDistribuir("1.000,00"),
              "Atenção! Faltam 1.000,00 a serem distribuídos na apuração dos custos!!!");
}

} // namespace
