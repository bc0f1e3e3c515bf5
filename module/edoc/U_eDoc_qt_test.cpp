// The electronic-document screen and its observations dialog as a user sees
// them: opened on an NF-e of a new small demo database, with the stand-in
// gateway answering for the demo's gateway row, under the Qt renderer (off
// screen). Each page passes the layout check and leaves its picture in the
// screens gallery (TF_eDoc.png for the NF-e page, TF_eDoc-<page>.png for the
// others, TF_eDocObservacao.png).
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/operations/U_eDocContingenciaEPEC.h"
#include "edoc/operations/U_eDocObservacao.h"
#include "edoc/testing/DemoComGateway.h"
#include "edoc/testing/ProcessoGateway.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

// The demo's gateway row names a gateway of this machine: the stand-in answers for it.
class TelaEDocDemo : public ClienteEDoc::testing::TesteDemoComGateway {
protected:
    void SetUp() override {
        gateway.status("nfe", ClienteEDoc::testing::ManagerEDocFalso::textoStatus("Normal", "\r\n", "Homologação"));
    }
    Variant valor(const std::string& sql) {
        db::Query q("Q_Valor");
        framework::NaConexaoModulo(q);
        q.setSql(sql);
        q.open();
        return q.field(0).value();
    }
    void lista(db::Query* q, const std::string& sql, const Variant& empresa) {
        q->close();
        q->setSql(sql);
        q->paramByName("CODIGO_EMPRESA").setValue(empresa);
        q->open();
    }

    ui::testing::ScriptedBackend ui;
};

const char* const kNotas =
    "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.CODIGO_EMPRESA, NF.SITUACAO,\n"
    "       NVL(F.RAZAO_SOCIAL, 'CONSUMIDOR') NOME_DEST, N.VALOR_TOTAL,\n"
    "       VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF') SITUACAO_NOTA,\n"
    "       VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO, 'Não' REENTREGA,\n"
    "       CASE WHEN NF.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
    " WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY NF.ID_NOTA_FISCAL";

TEST_F(TelaEDocDemo, CadaPaginaNumaNFeDoDemo) {
    const Variant id =
        valor("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' AND EMITENTE = 1");
    ASSERT_FALSE(id.isNull());
    const Variant empresa = valor("SELECT CODIGO_EMPRESA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " +
                                  id.toString());
    // A few CT-e and MDF-e of the company for their pages.
    for (int i = 1; i <= 4; ++i) {
        banco.execute("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', :4, :5)",
                      {Variant(9000 + i), empresa, Variant(3200 + i), Variant(i % 2 ? "A" : "D"),
                       Variant("3526121234567800019057001000003" + std::to_string(200 + i) + "1000000000")});
        banco.execute("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', 'D', :4)",
                      {Variant(9000 + i), empresa, Variant(700 + i),
                       Variant("3526121234567800019058001000000" + std::to_string(700 + i) + "1000000000")});
    }
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    ui.onModal("F_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_FALSE(t.FSemControle);
            t.exibirLog("Iniciando a transmissão da NFe...", ui::clBlack);
            t.exibirLog("NFe " + t.Q_NFe->fieldByName("NUMERO_DOCUMENTO").asString() + " Autorizada!",
                        ui::clGreen);
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            // Maximised: the recipient's column takes the room, a gateway
            // failure with its text wraps in the log.
            t.exibirLog("Problemas ao setar a NFe para Autorizada: ORA-12899: valor muito grande para a coluna "
                        "\"VELTA_NFE\".\"NOTA_FISCAL\".\"NUMERO_PROTOCOLO\" (real: 31, máximo: 30) ao gravar o "
                        "protocolo devolvido pelo Manager eDoc para a nota " +
                            t.Q_NFe->fieldByName("NUMERO_DOCUMENTO").asString(),
                        ui::clRed);
            EXPECT_TRUE(ui::testing::screenLooksRightAt(f, 1600, 860, "TF_eDoc-Maximizada"));

            // Every page, as its entries show them.
            const std::string cte = "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.CODIGO_EMPRESA, C.CHAVE_ACESSO,\n"
                                    "       VELTA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF') SITUACAO_CTE,\n"
                                    "       'NORMAL' MODO, CASE WHEN C.SITUACAO = 'D' THEN 1 ELSE 0 END SEL\n"
                                    "  FROM VELTA_FIS.CTE C WHERE C.CODIGO_EMPRESA = :CODIGO_EMPRESA";
            // The shipping-list page on the demo's shipping lists.
            banco.execute("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 9101)");
            banco.execute("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 9102)");
            t.paginaRomaneio().Q_Romaneio->close();
            t.paginaRomaneio().Q_Romaneio->setSql(SQL_eDoc_Romaneio);
            t.paginaRomaneio().Q_Romaneio->open();
            // The purchase-order page on the demo's livestock order.
            t.paginaOrdemCompra().Q_OrdemCompra->close();
            t.paginaOrdemCompra().Q_OrdemCompra->setSql(SQL_eDoc_OrdemCompra);
            t.paginaOrdemCompra().Q_OrdemCompra->paramByName("ID_ORDEM_COMPRA_GADO").setAsInteger(9201);
            t.paginaOrdemCompra().Q_OrdemCompra->open();
            EXPECT_EQ(t.paginaOrdemCompra().Q_OrdemCompra->recordCount(), 2);
            // The NFS-e page on the demo's service notes, as its caller lists them.
            for (const auto& r : banco.session().query("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL "
                                                       "WHERE ESPECIE = 'NFSE'").rows)
                banco.execute("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (500, :1)", {r.at(0)});
            t.paginaNFSe().Q_NFSe->close();
            t.paginaNFSe().Q_NFSe->setSql(SQL_eDoc_NFSe);
            t.paginaNFSe().Q_NFSe->paramByName("ID_NOTA_FISCAL").setAsInteger(500);
            t.paginaNFSe().Q_NFSe->open();
            lista(t.cte().Q_Cte, cte, empresa);
            lista(t.cte().Q_Viagem, cte, empresa);
            lista(t.paginaMDFe().Q_MDFe,
                  "SELECT M.ID_MDFE, M.NUMERO_DOCUMENTO, M.SERIE, M.CODIGO_EMPRESA, M.CHAVE_ACESSO,\n"
                  "       VELTA_NFE.DESCRICAO_SITUACAO(M.SITUACAO, 'NF') SITUACAO_MDFE, 1 SEL\n"
                  "  FROM VELTA_FIS.MDFE M WHERE M.CODIGO_EMPRESA = :CODIGO_EMPRESA",
                  empresa);
            for (ui::TabSheet* p : t.PaginasOutrosDocumentos()) p->setTabVisible(true);
            for (ui::TabSheet* p : t.PaginasOutrosDocumentos()) {
                // The CT-e, trip and MDF-e pages have their pictures from their own entries.
                if (p == t.TabSheetCTe || p == t.TabSheetViagem || p == t.TabSheetMDFe) continue;
                t.PageControl1->setActivePage(p);
                t.PageControl1Change(t.PageControl1);
                EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-" + p->caption())) << p->caption();
            }
            t.PageControl1->setActivePage(t.TabSheetNFe);

            // In EPEC contingency: the reason box; then three EPEC notes waiting in
            // Normal mode put the banner up, and its list shows them.
            t.btnAtualizaStatus->setEnabled(true);
            gateway.status("nfe", ClienteEDoc::testing::ManagerEDocFalso::textoStatus("EPEC", "|", "Homologação"));
            t.atualizarStatusFacade();
            EXPECT_TRUE(t.GroupBoxMotivoContingencia->visible());
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Contingencia"));
            banco.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = '4',\n"
                          "       CHAVE_ACESSO = '35261212345678000190550010000' || LPAD(ID_NOTA_FISCAL, 6, '0') ||\n"
                          "                      '100000000'\n"
                          " WHERE ID_NOTA_FISCAL IN (SELECT X.ID_NOTA_FISCAL FROM (SELECT ID_NOTA_FISCAL\n"
                          "   FROM VELTA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = :1 AND ID_NOTA_FISCAL <> :2\n"
                          "  ORDER BY ID_NOTA_FISCAL) X WHERE ROWNUM <= 3)",
                          {empresa, id});
            banco.execute("UPDATE VELTA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1 WHERE CODIGO_EMPRESA = :1",
                          {empresa});
            t.Q_Parametros->close();
            t.comboModo->setItemIndex(0);
            t.GroupBoxMotivoContingencia->setVisible(false);
            t.TrataIndicadoresContingencia(t.obterFormaEmissao());
            EXPECT_TRUE(t.pnlAlerta->visible());
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-EPEC"));
            auto* epec = new TF_eDocContingenciaEPEC(t);
            epec->FormShow(epec);
            // Those three and the demo's own notes in processing or rejected under EPEC.
            EXPECT_EQ(epec->lblTransmQTD->caption(),
                      "0 / " + valor("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = " +
                                     empresa.toString() + " AND FORMA_EMISSAO = 4 AND SITUACAO IN ('P', 'R')")
                                   .toString());
            EXPECT_TRUE(ui::testing::screenLooksRight(*epec));
            EXPECT_TRUE(framework::testing::PasseioDaTela(*epec));
            epec->free();
            t.pnlAlerta->setVisible(false);
            // The expired-certificate notice on the failure panel.
            t.verificarCertificadoVencido(
                ClienteEDoc::testing::ManagerEDocFalso::textoCertificadoVencido("01/12/2026 10:00:00"));
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_eDoc-Falha"));
            t.exibirFalhaComunicacao(false);

            // The observations dialog on an incoming note of the demo.
            banco.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant("Mercadoria entregue no depósito central.\nConferida com o pedido de compra."), id});
            t.Q_Observacoes->close();
            t.Q_Observacoes->paramByName("ID_DOCUMENTO").setValue(id);
            t.Q_Observacoes->paramByName("ORIGEM").setValue(Variant("NF"));
            t.Q_Observacoes->open();
            auto* dlg = new TF_eDocObservacao(t);
            EXPECT_TRUE(ui::testing::screenLooksRight(*dlg));
            EXPECT_TRUE(framework::testing::PasseioDaTela(*dlg));
            dlg->free();
        })
        .close();
    const TNFe r = t.gerenciarNFe(static_cast<int>(id.toDouble()));
    EXPECT_EQ(r.situacao, "A");
    t.free();
}

// The NF-e page against the demo gateway program (velta-gateway, as
// scripts/run starts it on the demo database) instead of the in-process
// stand-in: the probe answers and the status panel shows its environment and
// mode.
TEST(TelaEDocGatewayDemo, StatusDoProgramaSemPainelDeFalha) {
    suitedb::testing::DemoAberta demo(framework::kConexaoModulo);
    db::Database& banco = demo.banco();
    ClienteEDoc::testing::Processo gateway({VELTA_GATEWAY_PROGRAM, "--db", demo.caminho(), "--port", "0"});
    ASSERT_TRUE(gateway.esperaTexto("listening on")) << gateway.saida();
    ClienteEDoc::testing::apontaGatewayDoDemo(banco, ClienteEDoc::testing::portaEscutada(gateway.saida()));
    const Variant id =
        banco.session()
            .query("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' AND EMITENTE = 1")
            .rows.at(0)
            .at(0);
    ASSERT_FALSE(id.isNull());

    ui::testing::ScriptedBackend ui;
    ui::application().createForm(F_eDoc);
    TF_eDoc& t = *F_eDoc;
    ui.onModal("F_eDoc")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(t.FSemControle);
            EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
            EXPECT_EQ(t.lblAmbiente->caption(), "Homologação");
            EXPECT_EQ(t.comboModo->itemIndex(), 0);
            EXPECT_FALSE(t.GroupBoxMotivoContingencia->visible());
        })
        .close();
    (void)t.gerenciarNFe(static_cast<int>(id.toDouble()));
    t.free();
    gateway.para();
}

} // namespace
