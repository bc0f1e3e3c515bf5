// The list's commands on the current invoice: the electronic-document screen,
// the correction letters, the change history, the header screen.
#include <gtest/gtest.h>

#include "U_HistoricoAlteracaoNFEntrada.h"
#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "edoc/U_eDoc.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "edoc/operations/U_CartaCorrecaoEletronica.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::NotaCriada;

// Adds two helpers to the shared list fixture. The usual pattern below is to create the invoices,
// open the list with naLista, move to a row with vaiPara, and register the expected message or
// modal screen before the click that raises it.
class Comandos : public NotasTeste {
public:
    // Asks the database for the day instead of the machine clock and drops the time. Invoices
    // emitted on this day show when the list opens; one emitted on hoje() - 1 does not, as the
    // last test shows with its count of 0 rows.
    core::DateTime hoje() { return core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime()); }
    // Numbers the letters from 1 on each call, while the row id comes from the sequence. After
    // cartas(nfe, 2) and then cartas(nfe, 1) the event numbers are 1, 2, 1 and the invoice has
    // three rows, so tests can rely on the row count but not on unique event numbers.
    void cartas(long long nfe, int quantas) {
        for (int i = 1; i <= quantas; ++i)
            banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, "
                          "TEXTO_CORRECAO, DATA_REGISTRO_EVENTO) VALUES (VELTA_NFE.SQ_NOTA_FISCAL_CCE.NEXTVAL, :1, :2, :3, SYSDATE)",
                          {core::Variant(nfe), core::Variant(i), core::Variant("Correção " + std::to_string(i))});
    }
};

TEST_F(Comandos, EDocSemNFeAvisaESoIsso) {
    const NotaCriada n = fx.nota({.emissao = hoje()});
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        ui.onMessage("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!")
            .ofType(ui::MsgDlgType::Information);
        ui::application().dispatch(l.eDoc1, [&] { l.eDoc1->click(); });
        EXPECT_EQ(ui.formsShown(), (std::vector<std::string>{"F_NotasEntrada"}));
        EXPECT_EQ(F_eDoc, nullptr);
    });
}

TEST_F(Comandos, EDocComNFeMostraSoAPaginaDaNFeEReabreALista) {
    const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = true, .situacaoNfe = "A", .emitente = 1});
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        // A row changed meanwhile shows after the list reopens.
        ui.onModal("F_eDoc")
            .verify([&](ui::Form& f) {
                auto& e = dynamic_cast<TF_eDoc&>(f);
                EXPECT_TRUE(e.tabNFe->tabVisible());
                for (ui::TabSheet* t : e.PaginasOutrosDocumentos()) EXPECT_FALSE(t->tabVisible()) << t->name();
                EXPECT_EQ(e.PageControl1->activePage(), e.tabNFe);
                EXPECT_EQ(e.Q_NFe->fieldByName("ID_NOTA_FISCAL").asLargeInt(), *n.nfe);
                EXPECT_EQ(e.Q_NFe->fieldByName("SITUACAO_NOTA").asString(), "AUTORIZADA");
                EXPECT_TRUE(e.Q_ParametrosVendas->active());
                // Changes the row behind the open list while the modal screen is up. The 1234 read
                // at the end can then only come from a new read of the database, not from the rows
                // the list held before.
                banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1234 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                              {core::Variant(n.sequencial)});
            })
            .close();
        l.BtneDoc->click();
        EXPECT_EQ(F_eDoc, nullptr);
        vaiPara(l, n.sequencial);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("VALOR_TOTAL").asFloat(), 1234);
    });
}

// Calls gerenciarNFe on a screen the test creates and frees itself, without the list. The result
// has to be read after the screen closes: the NF-e starts as P, becomes A while the screen is up,
// and the returned TNFe must carry A.
TEST_F(Comandos, GerenciarNFeDevolveANotaComoFicouOuNadaSemNFe) {
    const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = true, .situacaoNfe = "P", .emitente = 1});
    ui::application().createForm(F_eDoc);
    ui.onModal("F_eDoc")
        .verify([&](ui::Form&) {
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1",
                          {core::Variant(*n.nfe)});
        })
        .close();
    const TNFe r = F_eDoc->gerenciarNFe(static_cast<int>(*n.nfe));
    EXPECT_EQ(r.id_nota, *n.nfe);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.descricao_situacao, "AUTORIZADA");
    EXPECT_EQ(r.chave_acesso, n.chaveAcesso);

    ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado").ofType(ui::MsgDlgType::Warning);
    const TNFe vazio = F_eDoc->gerenciarNFe(987654);
    EXPECT_EQ(vazio.id_nota, 0);
    EXPECT_TRUE(vazio.situacao.empty());
    F_eDoc->free();
    EXPECT_EQ(F_eDoc, nullptr);
}

struct CasoCCe {
    const char* nome;
    bool nfe;
    const char* situacao;
};

TEST_F(Comandos, CartaDeCorrecaoSoParaNFeAutorizada) {
    // Refused cases around the one accepted state, A: no NF-e, P and C. Each pass makes its own
    // invoice and opens the list anew, so no pass works on the row of the one before.
    const CasoCCe casos[] = {{"sem NF-e", false, ""}, {"NF-e em processamento", true, "P"}, {"NF-e cancelada", true, "C"}};
    for (const CasoCCe& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = c.nfe, .situacaoNfe = c.situacao});
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onMessage("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!")
                .then([](const ui::MessageRequest& r) { EXPECT_EQ(r.caption, "Atenção"); });
            ui::application().dispatch(l.CartaCorreo1, [&] { l.CartaCorreo1->click(); });
            // The handler ended there: no screen, the row untouched.
            EXPECT_EQ(F_CartaCorrecaoEletronica, nullptr);
            EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Browse);
            EXPECT_FALSE(l.Q_Nota_Entrada->updatesPending());
        });
    }
}

TEST_F(Comandos, CartaDeCorrecaoAtualizaAQuantidadeNaLinha) {
    const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = true, .situacaoNfe = "A"});
    // Inserted before the list opens, because the CCE column is read with the row: it starts at 2
    // and must reach 3 once the screen, which gains a letter while open, is closed.
    cartas(*n.nfe, 2);
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("CCE").asInteger(), 2);
        ui.onModal("F_CartaCorrecaoEletronica")
            .verify([&](ui::Form& f) {
                auto& cce = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
                EXPECT_EQ(cce.MainTable->recordCount(), 2);
                // A letter recorded while the screen is open.
                cartas(*n.nfe, 1);
            })
            .close();
        l.btnCartaCorrecao->click();
        EXPECT_EQ(F_CartaCorrecaoEletronica, nullptr);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("CCE").asInteger(), 3);
        EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Browse);
        // The new count was posted to the query's cache, not just shown: the row is back in Browse
        // but still has an update to apply. HISTORICO, tested further down, leaves nothing
        // pending.
        EXPECT_TRUE(l.Q_Nota_Entrada->updatesPending());
    });
}

TEST_F(Comandos, CartaDeCorrecaoComFalhaAoPostarAvisa) {
    const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = true, .situacaoNfe = "A"});
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        // Puts a procedure that raises in place of the one Q_Nota_EntradaAfterPost calls. The
        // error comes up through the post of the letter count, and the list must turn it into the
        // message below, with the database text after the carriage return.
        banco.database().session().registry().addProcedure(
            "VELTA_MAT.ATUALIZA_NOTA_ENTRADA", {{"P_SEQUENCIAL_NOTA_ENTRADA"}},
            [](db::sqlite::CallContext&) { throw core::DatabaseError(20001, "ORA-20001: nota bloqueada"); });
        ui.onModal("F_CartaCorrecaoEletronica").close();
        ui.onMessage("Problemas ao atualizar a quantidade de CCe´s!\rORA-20001: nota bloqueada")
            .then([](const ui::MessageRequest& r) { EXPECT_EQ(r.caption, "Atenção"); });
        l.btnCartaCorrecao->click();
        EXPECT_EQ(F_CartaCorrecaoEletronica, nullptr);
        l.Q_Nota_Entrada->cancel();
    });
}

TEST_F(Comandos, HistoricoMostraAsAlteracoesCortadasEm255) {
    const NotaCriada n = fx.nota({.emissao = hoje()});
    const NotaCriada sem = fx.nota({.emissao = hoje()});
    const std::string longa(300, 'x');
    // One statement changes two columns, so the history gets two rows of the same moment, which is
    // what makes the order by column name visible. The 300 characters are there to exceed the 255
    // expected on the screen.
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = :1, CONFERIDA = 'S' WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
                  {core::Variant(longa), core::Variant(n.sequencial)});
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, sem.sequencial);
        EXPECT_FALSE(l.btnHistorico->enabled());
        EXPECT_FALSE(l.Histrico1->enabled());
        vaiPara(l, n.sequencial);
        // Stops here if the button is disabled, since the click below could not then open the
        // screen. ASSERT leaves only the lambda, not the test.
        ASSERT_TRUE(l.btnHistorico->enabled());
        EXPECT_TRUE(l.Histrico1->enabled());
        ui.onModal("F_HistoricoAlteracaoNFEntrada")
            .verify([&](ui::Form& f) {
                auto& h = dynamic_cast<TF_HistoricoAlteracaoNFEntrada&>(f);
                EXPECT_EQ(h.caption(), "Histórico de alterações Efetuadas...");
                EXPECT_EQ(h.SequencialNota(), static_cast<double>(n.sequencial));
                db::Query& q = *h.Q_Historico;
                ASSERT_EQ(q.recordCount(), 2);
                // Same moment: ordered by table, then column.
                q.first();
                EXPECT_EQ(q.fieldByName("NOME_CAMPO").asString(), "CONFERIDA");
                q.next();
                EXPECT_EQ(q.fieldByName("NOME_CAMPO").asString(), "OBSERVACOES");
                EXPECT_EQ(q.fieldByName("VALOR_NOVO").asString(), std::string(255, 'x'));
                EXPECT_EQ(h.DBGrid1->column(4)->titleCaption(), "Valor Anterior");
            })
            .close();
        l.btnHistorico->click();
        EXPECT_EQ(F_HistoricoAlteracaoNFEntrada, nullptr);
    });
}

TEST_F(Comandos, HistoricoSemAlteracaoMostraGradeVazia) {
    const NotaCriada n = fx.nota({.emissao = hoje()});
    // The list disables its history button for an invoice without changes, so the test reaches
    // this state by creating the screen itself and giving it the invoice before showing it.
    ui::application().createForm(F_HistoricoAlteracaoNFEntrada);
    F_HistoricoAlteracaoNFEntrada->SetSequencialNota(static_cast<double>(n.sequencial));
    ui.onModal("F_HistoricoAlteracaoNFEntrada")
        .verify([](ui::Form& f) { EXPECT_TRUE(dynamic_cast<TF_HistoricoAlteracaoNFEntrada&>(f).Q_Historico->isEmpty()); })
        .close();
    F_HistoricoAlteracaoNFEntrada->showModal();
    F_HistoricoAlteracaoNFEntrada->free();
}

TEST_F(Comandos, HistoricoQueCresceuDepoisDeAbrirMarcaALinhaAoRolar) {
    const NotaCriada a = fx.nota({.numero = 1, .emissao = hoje()});
    const NotaCriada b = fx.nota({.numero = 2, .emissao = hoje()});
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, a.sequencial);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("HISTORICO").asInteger(), 0);
        // The change reaches the table while the list still holds the row with HISTORICO 0. Going
        // to b and back to a makes the list look again, and the flag turns to 1 without the test
        // running the query again.
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET CONFERIDA = 'S' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(a.sequencial)});
        vaiPara(l, b.sequencial);
        EXPECT_FALSE(l.btnHistorico->enabled());
        vaiPara(l, a.sequencial);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("HISTORICO").asInteger(), 1);
        EXPECT_TRUE(l.btnHistorico->enabled());
        // The flag is the list's own column, which no update writes: the row
        // keeps it and leaves nothing to save in the cache.
        EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Browse);
        EXPECT_FALSE(l.Q_Nota_Entrada->updatesPending());
        // A row with a change of its own still pending keeps that change.
        vaiPara(l, b.sequencial);
        // Posts OBSERVACOES into the cache, so that the flag is later set on a row that already
        // has a pending change. Losing that change while marking the row would show as
        // updatesPending being false.
        l.Q_Nota_Entrada->edit();
        l.Q_Nota_Entrada->fieldByName("OBSERVACOES").setAsString("Pendente");
        l.Q_Nota_Entrada->post();
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET CONFERIDA = 'S' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(b.sequencial)});
        vaiPara(l, a.sequencial);
        vaiPara(l, b.sequencial);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("HISTORICO").asInteger(), 1);
        EXPECT_TRUE(l.Q_Nota_Entrada->updatesPending());
        l.Q_Nota_Entrada->cancelUpdates();
    });
}

TEST_F(Comandos, AlteraAbreOCabecalhoNaLinhaEVolta) {
    // The category decides whether the header lets the company be changed: N in
    // atualizaEstoqueEntrada leaves DBEdit5 and b_empresa disabled, the fixture's default leaves
    // them enabled.
    const long long semEstoque = fx.categoria({.atualizaEstoqueEntrada = "N"});
    const NotaCriada a = fx.nota({.categoria = semEstoque, .numero = 1, .emissao = hoje()});
    const long long comEstoque = fx.categoria({});
    const NotaCriada b = fx.nota({.categoria = comEstoque, .numero = 2, .emissao = hoje()});
    naLista([&](TF_NotasEntrada& l) {
        const struct {
            long long sequencial;
            bool empresaHabilitada;
        } casos[] = {{a.sequencial, false}, {b.sequencial, true}};
        for (const auto& c : casos) {
            vaiPara(l, c.sequencial);
            ui.onModal("F_NotasEntradaDetalhe")
                .verify([&](ui::Form&) {
                    EXPECT_EQ(F_NotasEntradaDetalhe->DBEdit5->enabled(), c.empresaHabilitada);
                    EXPECT_EQ(F_NotasEntradaDetalhe->b_empresa->enabled(), c.empresaHabilitada);
                    EXPECT_EQ(F_NotasEntradaDetalhe->DBEdit4->text(),
                              l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").asString());
                    // Moving elsewhere meanwhile: the list comes back to the row.
                    l.Q_Nota_Entrada->first();
                })
                .close();
            l.DBGrid1->dblClickCell(0, 0);
            // With two invoices, at least one case does not start on the first row, so the move to
            // first() above would be noticed here if the list did not go back.
            EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("SEQUENCIAL_NOTA_ENTRADA").asLargeInt(), c.sequencial);
        }
    });
}

TEST_F(Comandos, ImprimirListaAGradeComOTituloDaTela) {
    fx.nota({.emissao = hoje()});
    // ImpressaoListagem() gives a reference to a replaceable function. The test keeps the old one
    // and must put it back at the end, or a later print would call a lambda whose captured vector
    // is gone.
    const ImprimeListagemFn anterior = ImpressaoListagem();
    std::vector<PedidoListagem> pedidos;
    ImpressaoListagem() = [&](const PedidoListagem& p) { pedidos.push_back(p); };
    naLista([&](TF_NotasEntrada& l) {
        l.Imprime1->click();
        // Checked before pedidos[0] is read. A failure leaves just the lambda, so the restore
        // below still runs.
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].Titulo, "Listagem Notas Entrada");
        EXPECT_EQ(pedidos[0].Grid, l.DBGrid1);
        EXPECT_FALSE(pedidos[0].Listagem5);
    });
    ImpressaoListagem() = anterior;
}

TEST_F(Comandos, ExecutaConsultaLeOsFiltrosDeNovo) {
    const NotaCriada n = fx.nota({.emissao = hoje() - 1});
    naLista([&](TF_NotasEntrada& l) {
        EXPECT_EQ(l.Q_Nota_Entrada->recordCount(), 0);
        // Moves the start of the period back to include yesterday. The row is expected only after
        // the click, which has to read this field again.
        l.EditDataInicial->setDate(core::Clock::today() - 1);
        l.ExecutaConsulta1->click();
        ASSERT_EQ(l.Q_Nota_Entrada->recordCount(), 1);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("SEQUENCIAL_NOTA_ENTRADA").asLargeInt(), n.sequencial);
    });
}

} // namespace
