// The electronic-document screen on the fixture database, under the scripted
// backend, with the stand-in gateway on 127.0.0.1: the NF-e entry and its
// layouts, the lookups of a livestock note, the selection of every page, the
// progress log, the button switch, observations and the small handlers.
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/nfe/PaginaNFe.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "edoc/operations/U_eDocObservacao.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridview.h"

namespace {

using ClienteEDoc::TipoDocumento;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using suitedb::testing::NotaCriada;

// Written on both sides, in the gateway's credentials and in the EDOC_SENHA column, so the two
// must stay equal for the screen to log in. It is also the text that
// ConfiguracaoIncompletaMostraOErroESegue searches for in the error box, which must not show it.
constexpr const char* kSenha = "Gw#Teste1";

class EDocTeste : public framework::testing::TelaTeste {
protected:
    // The gateway gets its credentials and certificate date and is running before a test body
    // starts, because empresa() reads its port to fill the company's row. The far expiry date
    // keeps certificate expiry out of the tests that are not about it.
    EDocTeste() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
    }
    // Frees the screen a test left open, including after an ASSERT that returned early. A test
    // that frees the screen itself must set `tela` to null afterwards, or this would free it a
    // second time.
    void TearDown() override {
        if (tela) tela->free();
    }

    // A company with its sales row and, unless told otherwise, its gateway row.
    int empresa(Variant utilizaNfe = 1, bool gatewayRow = true, Variant fsda = {}) {
        const int e = fx.empresa({.uf = "SP"});
        // Null values are passed through as they are, and tests rely on it: a null UTILIZA_NFE
        // behaves like 0 on entry, while a null PERMITE_CONTIGENCIA_FSDA, the default here, counts
        // as permitted.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, PERMITE_CONTIGENCIA_FSDA) "
                      "VALUES (:1, :2, :3)",
                      {Variant(e), utilizaNfe, fsda});
        if (gatewayRow)
            banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                          "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, EDOC_TEMPO_CONEXAO, "
                          "EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', "
                          "'Falha na SEFAZ;Sem internet', 1000, 2000)",
                          {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
        return e;
    }
    // Creates a note issued by the company itself (emitente 1), which the NF-e entry requires.
    // With nfe set, the returned `nfe` holds the electronic note's id, and callers dereference it
    // without a check.
    NotaCriada nota(int e, const char* situacao = "A") {
        return fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
    }
    // createForm fills the global F_eDoc, and `tela` copies it so that TearDown can free it. A
    // test that builds several screens must free each one before the next call, because the
    // pointer is simply overwritten.
    TF_eDoc& novaTela() {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        return *tela;
    }
    // A page's list over notes of the company (SEL 1 for states P and D).
    void listaDeNotas(db::Query* q, int e) {
        q->close();
        // Replaces the page's own SQL with one that needs only note rows. The aliases are the
        // column names the screen reads, such as SEQUENCIAL_NOTA_SAIDA and REENTREGA. Ordering by
        // id makes the marks follow creation order: notes created as A, D, P give SEL 0, 1, 1.
        q->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CODIGO_EMPRESA,\n"
                  "       NF.SEQUENCIAL_NOTA SEQUENCIAL_NOTA_SAIDA, NF.SEQUENCIAL_TITULO_RECEBER,\n"
                  "       CASE WHEN NF.SEQUENCIAL_PEDIDO = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,\n"
                  "       CASE WHEN NF.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL\n"
                  "  FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                  " ORDER BY NF.ID_NOTA_FISCAL");
        q->paramByName("CODIGO_EMPRESA").setValue(Variant(e));
        q->open();
    }
    void listaDeCTe(db::Query* q, int e) {
        q->close();
        // NUMERO_MDFE: the number the MDF-e page marks by, when the list stands in for its manifests.
        q->setSql("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.NUMERO_DOCUMENTO NUMERO_MDFE, C.SERIE, C.SITUACAO,\n"
                  "       C.CODIGO_EMPRESA,\n"
                  "       CASE WHEN C.SITUACAO IN ('P', 'D') AND NVL(C.CTE_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL\n"
                  "  FROM VELTA_FIS.CTE C WHERE C.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY C.ID_CTE");
        q->paramByName("CODIGO_EMPRESA").setValue(Variant(e));
        q->open();
    }
    // The document number is 500 plus the id (id 1 gives 501), so an id used where a number
    // belongs, or the reverse, finds no row instead of passing by chance.
    void cte(int e, int id, const char* situacao) {
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (:1, :2, :3, '1', :4)",
                      {Variant(id), Variant(e), Variant(500 + id), Variant(situacao)});
    }
    // Puts a page in front, which is what paginaAtiva() and the selection buttons go by. Tests
    // that need the layout of the page as well go through mostraComListas, which also calls
    // PageControl1Change.
    void mostraPagina(ui::TabSheet* p) {
        p->setTabVisible(true);
        tela->PageControl1->setActivePage(p);
    }
    // Returns the SEL marks in list order. It walks the query to the end and leaves the cursor
    // there, so a test that then edits a row must call first() or locate() before edit().
    std::vector<int> marcas(db::Query* q) {
        std::vector<int> r;
        for (q->first(); !q->eof(); q->next()) r.push_back(q->fieldByName("SEL").asInteger());
        return r;
    }
    // Reads back the numbers the screen stored in CLAUSULA_IN under one key, which is how
    // selections reach other queries. The tests use key 1 for selected document ids, 9 for
    // outbound notes and 10 for receivables. The result is sorted, so expected vectors must be
    // ascending; a key with no rows gives an empty vector.
    std::vector<double> chave(int k) {
        std::vector<double> r;
        db::Query q("Q_Chave");
        // The query is created here and does not belong to the screen, so it has to be given the
        // module's connection before it can open.
        framework::NaConexaoModulo(q);
        q.setSql("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = :K ORDER BY NUMERO");
        q.paramByName("K").setValue(Variant(k));
        q.open();
        for (; !q.eof(); q.next()) r.push_back(q.field(0).asFloat());
        return r;
    }
    // Number of requests recorded since the last limpaRequisicoes(); zero shows that a path never
    // contacted the gateway.
    std::size_t pedidos() { return gateway.requisicoes().size(); }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    // Null when there is no screen to free. Tests that loop over cases go back to null at the end
    // of each pass.
    TF_eDoc* tela = nullptr;
};

// ---- The entry on one note ----------------------------------------------------------------

struct CasoEntrada {
    const char* nome;
    Variant utilizaNfe;
    // True expects the gateway layout (Panel1 and the certificate panel), false the layout that
    // prints on forms (Pnl_Impressao).
    bool layoutGateway;
};

// Opens the same kind of note for three companies that differ in UTILIZA_NFE alone. The value 1
// must give the gateway layout and real requests; 0 and null must both give the form-printing
// layout with no request at all.
TEST_F(EDocTeste, EntradaEscolheOLayoutPeloUtilizaNFe) {
    const CasoEntrada casos[] = {{"emite NF-e", Variant(1), true},
                                 {"não emite NF-e", Variant(0), false},
                                 {"sem valor", Variant(), false}};
    for (const CasoEntrada& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the record for each case, so the zero-request check further down does not count
        // the probe of an earlier company.
        gateway.limpaRequisicoes();
        const int e = empresa(c.utilizaNfe);
        const NotaCriada n = nota(e);
        TF_eDoc& t = novaTela();
        // The script is registered before gerenciarNFe because that call opens the window modally
        // and returns only once it is closed. The checks run while the window is open; then
        // close() lets the call return.
        ui.onModal("F_eDoc").verify([&](ui::Form&) {
            EXPECT_EQ(t.Panel1->visible(), c.layoutGateway);
            EXPECT_EQ(t.Pnl_Impressao->visible(), !c.layoutGateway);
            EXPECT_EQ(t.pnlVerificaCertificado->visible(), c.layoutGateway);
            // Without the gateway layout the window loses the height of the hidden Panel1,
            // starting from 607 and not from the 605 of the full layout.
            EXPECT_EQ(t.clientHeight(), c.layoutGateway ? 605 : 607 - t.Panel1->height());
            EXPECT_EQ(t.BtnCancelaFormulario->enabled(), c.layoutGateway);
            EXPECT_TRUE(t.TabSheetNFe->tabVisible());
            // An entry on one note leaves a single tab, the NF-e one; the tabs of the other kinds
            // must stay hidden.
            for (ui::TabSheet* p : t.PaginasOutrosDocumentos()) EXPECT_FALSE(p->tabVisible()) << p->name();
            EXPECT_FALSE(t.btnExportaRomaneioExcel->visible());
            EXPECT_TRUE(t.btnComprovante->visible());
            // The probe found the gateway, or was never run for a company that uses none.
            EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
            EXPECT_FALSE(t.FSemControle);
        }).close();
        // The result is read after the window has closed, so it shows the note's state on return:
        // the same id, with "A" described as AUTORIZADA.
        const TNFe r = t.gerenciarNFe(static_cast<int>(*n.nfe));
        EXPECT_EQ(r.id_nota, *n.nfe);
        EXPECT_EQ(r.situacao, "A");
        EXPECT_EQ(r.descricao_situacao, "AUTORIZADA");
        if (c.layoutGateway) {
            // Set up from the company's row: the probe and the certificate reached the gateway.
            EXPECT_EQ(t.cliente().ServerURL(), "http://127.0.0.1:" + std::to_string(gateway.porta()));
            EXPECT_FALSE(t.FSemControle);
            // The two expected requests are told apart by shape: the probe is nfe/modo without a
            // query, and the certificate check carries GETVENCIMENTOCERTIFICADO in its query.
            // Looping over the record leaves their order, and any other request, open.
            bool sonda = false, certificado = false;
            for (const auto& rq : gateway.requisicoes()) {
                sonda = sonda || (rq.caminho == "nfe/modo" && rq.query.empty());
                certificado = certificado || rq.query.find("GETVENCIMENTOCERTIFICADO") != std::string::npos;
            }
            EXPECT_TRUE(sonda);
            EXPECT_TRUE(certificado);
            EXPECT_EQ(t.lblInfoDataCertificado->caption(), "31/12/2099 23:59:59");
            EXPECT_EQ(t.ComboBoxMotivoContingencia->items().count(), 2);
        } else {
            EXPECT_EQ(pedidos(), 0u);
            // A company without NF-e must not set the client up either: silence on the wire alone
            // would also be seen from a client that was configured but never used.
            EXPECT_FALSE(t.cliente().configurado());
        }
        tela->free();
        tela = nullptr;
    }
}

// An id with no note gives one warning and a result whose id_nota is 0, which is what a caller can
// test. The window is not shown and the gateway is not asked, although the company is fully
// configured.
TEST_F(EDocTeste, SemNotaAvisaENaoMostraATela) {
    empresa();
    TF_eDoc& t = novaTela();
    ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado").ofType(ui::MsgDlgType::Warning);
    const TNFe r = t.gerenciarNFe(424242);
    EXPECT_EQ(r.id_nota, 0);
    EXPECT_TRUE(ui.formsShown().empty());
    EXPECT_EQ(pedidos(), 0u);
}

// A gateway row without a port must give one message and still let the preparation succeed, so the
// note can be opened without gateway control.
TEST_F(EDocTeste, ConfiguracaoIncompletaMostraOErroESegue) {
    // The false keeps empresa() from writing its complete row; the insert that follows supplies
    // the same data except EDOC_PORTA, and that gap is what the test is about.
    const int e = empresa(1, false);
    banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_GRUPO, EDOC_SENHA, "
                  "EDOC_DELIMITADOR) VALUES (:1, 'edoc', '127.0.0.1', 'GRUPO1', :2, '|')",
                  {Variant(e), Variant(kSenha)});
    const NotaCriada n = nota(e);
    TF_eDoc& t = novaTela();
    ui.onMessageContaining("Atenção! Porta não configurada!").then([](const ui::MessageRequest& m) {
        EXPECT_EQ(m.caption, "Gerenciador e-Doc");
        // The configuration error is built from a row that holds the password, so the text shown
        // to the user is checked for not repeating it.
        EXPECT_EQ(m.text.find(kSenha), std::string::npos);
    });
    // The missing port is said once: no word of a missing certificate follows.
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    EXPECT_EQ(pedidos(), 0u);
    // Counts the boxes after the preparation: exactly one means that the certificate check, which
    // cannot work without a port either, stayed quiet.
    EXPECT_EQ(ui.records(ui::testing::Record::Kind::Message).size(), 1u);
}

// A gateway that does not answer: the probe's panel says it cannot be
// reached; the certificate check adds no box of its own. A company that
// issues no NF-e prints on forms and never asks the gateway: no panel.
TEST_F(EDocTeste, SemGatewayDizUmaVezQueNaoHaComunicacao) {
    gateway.parar();
    struct {
        const char* nome;
        int utilizaNfe;
        bool painel;
    } casos[] = {{"emite NF-e", 1, true}, {"não emite NF-e", 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Message records outlast a screen, so they are cleared for each case; otherwise the empty
        // check at the end of the pass would see boxes from the case before.
        ui.clearRecords();
        const NotaCriada n = nota(empresa(c.utilizaNfe));
        TF_eDoc& t = novaTela();
        ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
        ui.onModal("F_eDoc").verify([&](ui::Form&) {
            EXPECT_EQ(t.pnlStatusComunicacaoManager->visible(), c.painel);
            EXPECT_EQ(t.FSemControle, c.painel);
            if (c.painel) {
                EXPECT_NE(t.MemoMensagemFalhaComunicacao->text().find("Falha de comunicação com o Manager eDoc"),
                          std::string::npos);
            }
        }).close();
        t.showModal();
        EXPECT_TRUE(ui.records(ui::testing::Record::Kind::Message).empty());
        tela->free();
        tela = nullptr;
    }
}

// The fault is added between preparaNFe and showModal. FSemControle is still false after the
// preparation and true inside the window, so the state must come from a probe made when the window
// is shown, not from a result kept from before.
TEST_F(EDocTeste, SondaQueFalhaDeixaATelaSemControle) {
    const int e = empresa();
    const NotaCriada n = nota(e);
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    EXPECT_FALSE(t.FSemControle);
    gateway.falha("nfe/modo", Falha{});
    ui.onModal("F_eDoc").verify([&](ui::Form&) {
        EXPECT_TRUE(t.FSemControle);
        EXPECT_TRUE(t.pnlStatusComunicacaoManager->visible());
        // A short text: two line breaks first, size 12, bold, centred.
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->text(),
                  "\r\n\r\nAtenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.");
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->font().size, 12);
        EXPECT_TRUE(t.MemoMensagemFalhaComunicacao->font().bold());
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->alignment(), ui::Alignment::Center);
        // Without control the sending button is off but the documents button stays on, the same
        // result habilitarBotoes(false, true) gives for these two. A user can still look at
        // documents while the gateway is down.
        EXPECT_FALSE(t.GroupBoxProgresso->visible());
        EXPECT_FALSE(t.btnEnvia->enabled());
        EXPECT_TRUE(t.btnDocumentos->enabled());
    }).close();
    t.showModal();
}

// The screen walked by the robot on a fixture note, the gateway answering.
TEST_F(EDocTeste, PasseioDoRoboPelaTela) {
    const int e = empresa();
    const NotaCriada n = nota(e);
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    // The walk runs inside the modal script, because the controls have to be on an open window
    // while the robot goes through them. Its result is asserted there, before close() ends the
    // window.
    ui.onModal("F_eDoc").verify([&](ui::Form& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); }).close();
    t.showModal();
}

// The notice depends on whole days between today and the expiry date, within the 30-day window set
// in QTD_DIAS_NOTIFICACAO. Ten days left names the number, zero says it expires today, and minus
// three says it has expired.
TEST_F(EDocTeste, CertificadoPorDiasQueFaltam) {
    const int e = empresa();
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = 30 WHERE CODIGO_EMPRESA = :1", {Variant(e)});
    const NotaCriada n = nota(e);
    // Today comes from the database clock with the time cut off, so adding 10 gives a calendar
    // date exactly ten days ahead even if the test machine's date differs.
    const core::DateTime hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
    struct {
        int dias;
        const char* aviso;
    } casos[] = {{10, "Faltam 10 Dia(s) para vencer o Certificado Digital!"},
                 {0, "O Certificado Digital Vence Hoje!"},
                 {-3, "O Certificado Digital expirou!"},
                 {30, ""}};
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        // The gateway sends date and time as text. The fixed 10:00:00 must not affect the count: a
        // certificate dated today says "Vence Hoje" whether the test runs before or after that
        // hour.
        gateway.vencimentoCertificado(core::formatDateTime("dd/mm/yyyy", hoje + c.dias) + " 10:00:00");
        t.VerificaVencimentoCertificado("nfe");
        EXPECT_EQ(t.lblInfoCertificado->caption(), c.aviso);
    }
    gateway.vencimentoCertificado("");
    t.VerificaVencimentoCertificado("nfe");
    EXPECT_EQ(t.lblInfoCertificado->caption(), "Data de Validade do Certificado não encontrada!");
}

// Preparing the note is enough to decide the cancellation group: visible for state C, hidden for
// state A. The window does not have to be shown.
TEST_F(EDocTeste, CanceladaMostraOGrupoDeCancelamento) {
    const int e = empresa(0);
    struct {
        const char* situacao;
        bool grupo;
    } casos[] = {{"C", true}, {"A", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.situacao);
        const NotaCriada n = nota(e, c.situacao);
        TF_eDoc& t = novaTela();
        ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
        EXPECT_EQ(t.GroupCancelamento->visible(), c.grupo);
        tela->free();
        tela = nullptr;
    }
}

// ---- Livestock notes -------------------------------------------------------------------------

struct CasoGado {
    const char* nome;
    // Whether a purchase order is created and linked to the note; without it the guides and the
    // parameter have nothing to attach to.
    bool ordem;
    int informaGuia;
    // Number of collection-guide rows for the order. Case two uses 2, so finding several guides
    // must still give a plain true.
    int guias;
    bool esperado;
};

// The flag is true only when three things hold together: the note leads to a purchase order,
// INFORMAR_GUIA_RECOLHIMENTO is 1, and the order has at least one guide. Each false case removes
// one of them and keeps the rest where it can.
TEST_F(EDocTeste, NotaDeGadoProcuraAsGuiasDaOrdem) {
    const CasoGado casos[] = {
        {"sem ordem de compra", false, 1, 1, false},
        {"ordem com guias e parâmetro ligado", true, 1, 2, true},
        {"ordem com guias e parâmetro desligado", true, 0, 1, false},
        {"ordem sem guias", true, 1, 0, false},
    };
    // Counts across the cases because rows stay in the database between passes. The three cases
    // with an order get ids 1, 2 and 3; restarting at 1 would repeat primary ids.
    int ordem = 0;
    for (const CasoGado& c : casos) {
        SCOPED_TRACE(c.nome);
        const int e = empresa(0);
        banco.executa("INSERT INTO VELTA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) "
                      "VALUES (:1, :2)",
                      {Variant(e), Variant(c.informaGuia)});
        const NotaCriada n = nota(e);
        // ORIGEM 'FE' makes this a livestock note. SEQUENCIAL_NOTA is set to the sequence that
        // ACERTO_NOTA_FISCAL stores below as SEQUENCIAL_NOTA_ENTRADA; the lookup goes from note to
        // settlement to order through that number.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ORIGEM = 'FE', SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(n.sequencial), Variant(*n.nfe)});
        if (c.ordem) {
            ++ordem;
            banco.executa("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) VALUES (:1, :2)",
                          {Variant(ordem), Variant(e)});
            // The settlement reuses the order's number as its own id (parameter 1 is bound twice),
            // so one counter feeds the whole chain of settlement, note link and guides.
            banco.executa("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) "
                          "VALUES (:1, :1, :2)",
                          {Variant(ordem), Variant(e)});
            banco.executa("INSERT INTO VELTA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, "
                          "SEQUENCIAL_NOTA_ENTRADA) VALUES (:1, :1, :2)",
                          {Variant(ordem), Variant(n.sequencial)});
            for (int g = 0; g < c.guias; ++g)
                banco.executa("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GUIA_REC_ICMS, "
                              "ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (VELTA_PEC.SQ_ORDEM_COMPRA_GUIA_REC_ICMS.NEXTVAL, "
                              ":1, :2)",
                              {Variant(ordem), Variant("G" + std::to_string(g))});
        }
        TF_eDoc& t = novaTela();
        // Starts from the opposite of the expected value, so a preparation that never touched the
        // flag would fail in the true cases and in the false ones.
        t.notas().V_ExistGuiaRecolhimento = !c.esperado;
        ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
        EXPECT_EQ(t.notas().V_ExistGuiaRecolhimento, c.esperado);
        tela->free();
        tela = nullptr;
    }
}

// The lookup goes from order 7 through settlement 70 to slaughter lot 700, and from there to
// assessment 1 by lot. It answers true when the assessment is in state F with a closing date and
// its slaughter date matches the lot's, 10 March 2026.
TEST_F(EDocTeste, ApuracaoDeAbateFechadaSoComFechamentoESituacaoFechada) {
    const int e = empresa(0);
    banco.executa("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) VALUES (7, :1)",
                  {Variant(e)});
    banco.executa("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (70, 7)");
    banco.executa("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE) VALUES (700, DATE '2026-03-10')");
    banco.executa("INSERT INTO VELTA_PEC.ACERTO_LOTE (ID_ACERTO_LOTE, ID_ACERTO, ID_LOTE_ABATE) VALUES (1, 70, 700)");
    banco.executa("INSERT INTO velta_pcp.sigsif_apuracao_abate (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, SITUACAO) "
                  "VALUES (1, DATE '2026-03-10', 'A')");
    banco.executa("INSERT INTO velta_pcp.sigsif_apuracao_abate_lote (ID_SIGSIF_APURACAO_ABATE_LOTE, "
                  "ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) VALUES (1, 1, 700)");
    TF_eDoc& t = novaTela();
    // The updates build on each other, so their order matters. The last case keeps the closing
    // date written by the one before and moves DATA_ABATE to 11 March: the assessment is closed
    // but for another day than the lot's, and the answer must be false.
    struct {
        const char* nome;
        const char* update;
        bool esperado;
    } casos[] = {
        {"aberta", "UPDATE velta_pcp.sigsif_apuracao_abate SET SITUACAO = 'A', FECHAMENTO_DATA = NULL", false},
        {"data de fechamento, ainda aberta",
         "UPDATE velta_pcp.sigsif_apuracao_abate SET SITUACAO = 'A', FECHAMENTO_DATA = SYSDATE", false},
        {"fechada", "UPDATE velta_pcp.sigsif_apuracao_abate SET SITUACAO = 'F', FECHAMENTO_DATA = SYSDATE", true},
        {"fechada noutra data",
         "UPDATE velta_pcp.sigsif_apuracao_abate SET SITUACAO = 'F', DATA_ABATE = DATE '2026-03-11'", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa(c.update);
        EXPECT_EQ(t.notas().apuracaoAbateFechada(7), c.esperado);
        // The answer is returned and also kept in a member of the notes object; both are checked,
        // because code that reads the member later must see the latest answer.
        EXPECT_EQ(t.notas().V_ValidaSigSifApuracaoFechamentoAbate, c.esperado);
    }
}

// ---- Country 5860 --------------------------------------------------------------------------

TEST_F(EDocTeste, Pais5860ListaTodaNotaEAvisaCadaLinhaDoLog) {
    const int e = empresa(0);
    // With permitirDemo false, the permission filter hides this company's notes. The note exists
    // and is the company's own, so the refusal that follows can only come from the filter.
    const int outra = fx.empresa({.permitirDemo = false});
    const NotaCriada escondida = fx.nota({.empresa = outra, .nfe = true, .emitente = 1});
    (void)e;
    {
        TF_eDoc& t = novaTela();
        ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado").ofType(ui::MsgDlgType::Warning);
        EXPECT_FALSE(t.preparaNFe(static_cast<int>(*escondida.nfe)));
        t.exibirLog("Sem aviso", ui::clBlack);
        // Still one message, the refusal above: outside country 5860 a log line goes to the log
        // and opens no box.
        EXPECT_EQ(ui.messages().size(), 1u);
        tela->free();
        tela = nullptr;
    }
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*escondida.nfe)));
    const std::string aviso = "Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.";
    ui.onMessage(aviso + "\nFalha ao enviar").ofType(ui::MsgDlgType::Warning);
    ui.onMessage(aviso + "\nNFe autorizada").ofType(ui::MsgDlgType::Warning);
    // Under country 5860 the box appears for the green success line as well as for the red
    // failure, with the same introductory error text before both. The colour plays no part in the
    // decision, and the lines still go into the log.
    t.exibirLog("Falha ao enviar", ui::clRed);
    t.exibirLog("", ui::clBlack);
    t.exibirLog("NFe autorizada", ui::clGreen);
    EXPECT_EQ(t.RichProgresso->logLines().size(), 3u);
}

// The page opens only on a note the company issued; the country 5860 lifts
// the permission filter and nothing else.
TEST_F(EDocTeste, SoANotaPropriaAbreAPaginaMesmoNoPais5860) {
    // Two conditions are crossed here: who issued the note and whether the user may see the
    // company. With 1058 both are required. With 5860 the second is dropped, so the hidden
    // company's own note opens, while the supplier's note is still refused.
    const int e = empresa(0);
    const int outra = fx.empresa({.permitirDemo = false});
    const NotaCriada propria = fx.nota({.empresa = e, .nfe = true, .emitente = 1});
    const NotaCriada doFornecedor = fx.nota({.empresa = e, .nfe = true, .emitente = 0});
    const NotaCriada semPermissao = fx.nota({.empresa = outra, .nfe = true, .emitente = 1});
    struct Caso {
        const char* nome;
        // A reference to one of the notes created above, which therefore have to live at least as
        // long as the table of cases.
        const NotaCriada& nota;
        int pais;
        bool abre;
    };
    const Caso casos[] = {
        {"própria", propria, 1058, true},
        {"do fornecedor", doFornecedor, 1058, false},
        {"própria de empresa não permitida", semPermissao, 1058, false},
        {"própria no país 5860", propria, 5860, true},
        {"do fornecedor no país 5860", doFornecedor, 5860, false},
        {"própria de empresa não permitida no país 5860", semPermissao, 5860, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The country is changed before the screen is created, so each case starts with a fresh
        // screen that has never worked under the previous country.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = :1", {Variant(c.pais)});
        TF_eDoc& t = novaTela();
        if (!c.abre) {
            ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado").ofType(ui::MsgDlgType::Warning);
        }
        EXPECT_EQ(t.preparaNFe(static_cast<int>(*c.nota.nfe)), c.abre);
        if (c.abre) {
            // The id is compared as well, because a preparation that returned true on some other
            // note would otherwise pass.
            EXPECT_EQ(t.Q_NFe->fieldByName("ID_NOTA_FISCAL").asLargeInt(), *c.nota.nfe);
        }
        tela->free();
        tela = nullptr;
    }
}

// ---- Progress log --------------------------------------------------------------------------

TEST_F(EDocTeste, LogPintaNegritoForaDoPretoEProcessaMensagensACadaLinha) {
    TF_eDoc& t = novaTela();
    struct {
        const char* texto;
        ui::Color cor;
        ui::FontStyle estilo;
    } linhas[] = {{"Enviando NFe...", ui::clBlack, ui::FontStyle::None},
                  {"Rejeição 539", ui::clRed, ui::FontStyle::Bold},
                  {"NFe Autorizada!", ui::clGreen, ui::FontStyle::Bold}};
    for (const auto& l : linhas) {
        // Taken right before the call so the difference belongs to this one line. One round of
        // message processing per line is what lets the log repaint while a long run still holds
        // the thread.
        const int antes = ui.processMessagesCount();
        t.exibirLog(l.texto, l.cor);
        EXPECT_EQ(ui.processMessagesCount(), antes + 1) << l.texto;
        const ui::ProgressLog::Line& ultima = t.RichProgresso->logLines().back();
        EXPECT_EQ(ultima.text, l.texto);
        EXPECT_EQ(ultima.color, l.cor);
        EXPECT_EQ(ultima.style, l.estilo);
    }
    EXPECT_EQ(t.RichProgresso->logLines().size(), 3u);
}

// ---- Selection -------------------------------------------------------------------------------

// A page's list as the screen holds it.
using ListaDaPagina = db::Query* (*)(TF_eDoc&);

struct CasoPagina {
    const char* nome;
    // A pointer to member, not to a sheet: each case builds its own screen, so the sheet has to be
    // looked up on the current one. The list function exists for the same reason.
    ui::TabSheet* TF_eDoc::*pagina;
    ListaDaPagina lista;
    bool cte;
};

// Runs the three selection buttons on each page that has them. Records in states A, D and P start
// as 0, 1, 1 from the SQL; clearing gives 0, 0, 0 and selecting all gives 1, 1, 1, so each click
// has something to change.
TEST_F(EDocTeste, BotoesDeSelecaoPorPagina) {
    const CasoPagina casos[] = {
        {"ordem de compra", &TF_eDoc::TabSheetOrdemCompra, [](TF_eDoc& t) { return t.paginaOrdemCompra().Q_OrdemCompra; }, false},
        {"romaneio", &TF_eDoc::TabSheetRomaneio, [](TF_eDoc& t) { return t.paginaRomaneio().Q_Romaneio; }, false},
        {"CT-e", &TF_eDoc::TabSheetCTe, [](TF_eDoc& t) { return t.cte().Q_Cte; }, true},
        {"viagem", &TF_eDoc::TabSheetViagem, [](TF_eDoc& t) { return t.cte().Q_Viagem; }, true},
        {"MDF-e", &TF_eDoc::TabSheetMDFe, [](TF_eDoc& t) { return t.paginaMDFe().Q_MDFe; }, true},
    };
    const int e = empresa(0);
    nota(e, "A");
    nota(e, "D");
    nota(e, "P");
    cte(e, 1, "A");
    cte(e, 2, "D");
    cte(e, 3, "P");
    for (const CasoPagina& c : casos) {
        SCOPED_TRACE(c.nome);
        TF_eDoc& t = novaTela();
        db::Query* q = c.lista(t);
        if (c.cte) listaDeCTe(q, e);
        else listaDeNotas(q, e);
        mostraPagina(t.*c.pagina);
        EXPECT_EQ(marcas(q), (std::vector<int>{0, 1, 1}));
        t.b_DesmarcarTodos->click();
        EXPECT_EQ(marcas(q), (std::vector<int>{0, 0, 0}));
        t.b_SelecionarTodos->click();
        EXPECT_EQ(marcas(q), (std::vector<int>{1, 1, 1}));
        // Inverting works on the marks as they stand, without reopening.
        q->first();
        t.b_DesmarcarTodos->click();
        // The click and marcas() both move through the list, so the cursor goes back to the first
        // row before edit(); the mark would otherwise land on whatever row is current.
        q->first();
        q->edit();
        q->fieldByName("SEL").setValue(Variant(1));
        q->post();
        // The marks are 1, 0, 0 at this point and must become 0, 1, 1. Had the list been reopened
        // first, it would have started from 0, 1, 1 again and ended as 1, 0, 0.
        t.b_InverterSelecao->click();
        EXPECT_EQ(marcas(q), (std::vector<int>{0, 1, 1}));
        tela->free();
        tela = nullptr;
    }
}

// Every list of the screen shows its money in the Brazilian format, as the
// NF-e page does; other numbers stay as they are.
TEST_F(EDocTeste, ValoresDeCadaListaNoFormatoMonetario) {
    const std::pair<const char*, ListaDaPagina> listas[] = {
        {"NF-e", [](TF_eDoc& t) { return t.Q_NFe; }},       {"ordem de compra", [](TF_eDoc& t) { return t.paginaOrdemCompra().Q_OrdemCompra; }},
        {"romaneio", [](TF_eDoc& t) { return t.paginaRomaneio().Q_Romaneio; }}, {"NFS-e", [](TF_eDoc& t) { return t.paginaNFSe().Q_NFSe; }},
        {"CT-e", [](TF_eDoc& t) { return t.cte().Q_Cte; }},       {"viagem", [](TF_eDoc& t) { return t.cte().Q_Viagem; }},
        {"MDF-e", [](TF_eDoc& t) { return t.paginaMDFe().Q_MDFe; }},
    };
    TF_eDoc& t = novaTela();
    for (const auto& [nome, membro] : listas) {
        SCOPED_TRACE(nome);
        db::Query* q = membro(t);
        q->close();
        // One row of constants replaces the page's SQL, so the format has to reach fields that
        // come from this text. The three money columns must get a display format: 127265.7 shows
        // as 127.265,70. QUANTIDADE must stay a plain 12.
        q->setSql("SELECT 127265.7 VALOR_TOTAL, 1234.5 VL_ICMS, 99.1 TOTAL_NOTA, 12 QUANTIDADE FROM DUAL");
        q->open();
        for (const char* campo : {"VALOR_TOTAL", "VL_ICMS", "TOTAL_NOTA"}) {
            SCOPED_TRACE(campo);
            EXPECT_FALSE(q->fieldByName(campo).displayFormat().empty());
        }
        EXPECT_EQ(q->fieldByName("VALOR_TOTAL").displayText(), "127.265,70");
        EXPECT_EQ(q->fieldByName("VL_ICMS").displayText(), "1.234,50");
        EXPECT_EQ(q->fieldByName("QUANTIDADE").displayText(), "12");
    }
}

TEST_F(EDocTeste, BotoesDeSelecaoNaoMexemNaPaginaDaNFe) {
    const int e = empresa(0);
    const NotaCriada n = nota(e, "A");
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    t.b_DesmarcarTodos->click();
    t.b_InverterSelecao->click();
    EXPECT_EQ(marcas(t.Q_NFe), (std::vector<int>{1}));
}

// Selecting all on the shipping list asks a question once there are more than 50 notes. Yes marks
// the first 50 in list order; No marks all 51. The notes are in state A and start unmarked, so the
// total counts what this click marked.
TEST_F(EDocTeste, RomaneioDe51NotasPerguntaPelasPrimeiras50) {
    const int e = empresa(0);
    for (int i = 0; i < 51; ++i) nota(e, "A");
    struct {
        const char* nome;
        ui::ModalResult resposta;
        int marcadas;
    } casos[] = {{"Sim", ui::mrYes, 50}, {"Não", ui::mrNo, 51}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TF_eDoc& t = novaTela();
        listaDeNotas(t.paginaRomaneio().Q_Romaneio, e);
        mostraPagina(t.TabSheetRomaneio);
        ui.onMessage("Deseja selecionar apenas as 50 primeiras NFe´s ?")
            .then([](const ui::MessageRequest& m) { EXPECT_EQ(m.caption, "Atenção"); })
            .answer(c.resposta);
        t.b_SelecionarTodos->click();
        const std::vector<int> m = marcas(t.paginaRomaneio().Q_Romaneio);
        int total = 0;
        for (int v : m) total += v;
        EXPECT_EQ(total, c.marcadas);
        // The total alone would not say which note was left out. First row marked and last row
        // unmarked, together with a total of 50, places the gap at the end of the list.
        EXPECT_EQ(m.back(), c.marcadas == 51 ? 1 : 0);
        EXPECT_EQ(m.front(), 1);
        tela->free();
        tela = nullptr;
    }
}

// Follows selecionarNFe from three pages. It stores the chosen ids under key 1 and returns an open
// query over them; what counts as chosen depends on the page: its note, the marked rows, or the
// current row.
TEST_F(EDocTeste, SelecionarNFePorPagina) {
    const int e = empresa(0);
    const NotaCriada a = nota(e, "A");
    const NotaCriada d = nota(e, "D");
    const NotaCriada p = nota(e, "P");
    // The second note goes out again (its order is a re-delivery), with a receivable.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = 1, SEQUENCIAL_TITULO_RECEBER = 77 "
                  "WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*d.nfe)});
    {
        TF_eDoc& t = novaTela();
        ASSERT_TRUE(t.preparaNFe(static_cast<int>(*a.nfe)));
        db::Query* s = t.selecionarNFe();
        EXPECT_EQ(chave(1), (std::vector<double>{double(*a.nfe)}));
        ASSERT_EQ(s->recordCount(), 1);
        EXPECT_EQ(s->fieldByName("ID_NOTA_FISCAL").asLargeInt(), *a.nfe);
        EXPECT_EQ(s->fieldByName("SITUACAO_NOTA").asString(), "AUTORIZADA");
        EXPECT_EQ(s->fieldByName("CODIGO_EMPRESA").asInteger(), e);
        // The value is changed only to see the money format on a known number. cancel() then drops
        // the edit, so nothing is written to the note.
        t.Q_NFe->edit();
        t.Q_NFe->fieldByName("VALOR_TOTAL").setValue(Variant(1234.5));
        EXPECT_EQ(t.Q_NFe->fieldByName("VALOR_TOTAL").displayText(), "1.234,50");
        t.Q_NFe->cancel();
        // The selection must supply these columns even though nothing in the fixture fills them. A
        // missing column or a non-zero value for this plain note would both fail.
        for (const char* col : {"ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PEDIDO_DESTINO", "QTD_ITENS_LEITOR",
                                "NFE_TARJA_CANCELADA", "FINALIZADA_TRANFERENCIA_PEDIDO", "BOTAO_TRANFERENCIA_PEDIDO"})
            EXPECT_EQ(s->fieldByName(col).asInteger(), 0) << col;
        tela->free();
        tela = nullptr;
    }
    {
        // On the shipping list the marks decide: D and P start marked and A does not, so two notes
        // are stored. The second note has SEQUENCIAL_PEDIDO 1, which the list shows as REENTREGA
        // 'Sim', and the re-delivery count is therefore 1.
        TF_eDoc& t = novaTela();
        listaDeNotas(t.paginaRomaneio().Q_Romaneio, e);
        mostraPagina(t.TabSheetRomaneio);
        db::Query* s = t.selecionarNFe();
        EXPECT_EQ(chave(1), (std::vector<double>{double(*d.nfe), double(*p.nfe)}));
        EXPECT_EQ(s->recordCount(), 2);
        EXPECT_EQ(t.paginaRomaneio().V_QtdeReentradaSelecionado, 1);
        tela->free();
        tela = nullptr;
    }
    {
        TF_eDoc& t = novaTela();
        listaDeNotas(t.paginaNFSe().Q_NFSe, e);
        mostraPagina(t.TabSheetNFSe);
        // On the NFS-e page selecionarNFe takes the current row and ignores the marks. The cursor
        // is moved to the second note, so one id is stored although two rows are marked, and its
        // receivable 77 goes under key 10.
        t.paginaNFSe().Q_NFSe->locate("ID_NOTA_FISCAL", Variant(*d.nfe));
        t.selecionarNFe();
        EXPECT_EQ(chave(1), (std::vector<double>{double(*d.nfe)}));
        EXPECT_EQ(chave(10), (std::vector<double>{77}));
        // The NFS-e grid's marks (states P and D).
        t.paginaNFSe().selecionarNFSe();
        EXPECT_EQ(chave(1), (std::vector<double>{double(*d.nfe), double(*p.nfe)}));
        tela->free();
        tela = nullptr;
    }
}

// The CT-e page and the trip page share one selection routine that reads the list of the page in
// front. Ids 11 and 13 are in states D and P and start marked; 12 is authorised and must be left
// out.
TEST_F(EDocTeste, SelecionarCTeDaPaginaOuDaViagem) {
    const int e = empresa(0);
    cte(e, 11, "D");
    cte(e, 12, "A");
    cte(e, 13, "P");
    // Each pass fills only the list of its own page, so a routine that read the other page's list
    // would not find these records.
    for (ui::TabSheet* TF_eDoc::*p : {&TF_eDoc::TabSheetCTe, &TF_eDoc::TabSheetViagem}) {
        TF_eDoc& t = novaTela();
        listaDeCTe(p == &TF_eDoc::TabSheetCTe ? t.cte().Q_Cte : t.cte().Q_Viagem, e);
        mostraPagina(t.*p);
        db::Query* s = t.selecionarCTe();
        EXPECT_EQ(chave(1), (std::vector<double>{11, 13}));
        EXPECT_EQ(s->recordCount(), 2);
        tela->free();
        tela = nullptr;
    }
}

// Refreshing after an operation must keep the user's marks. The list SQL alone would give 0, 1, 0,
// 0 for these four notes; the last one is marked by hand, so 0, 1, 0, 1 after the refresh shows
// that the marks were carried over.
TEST_F(EDocTeste, ReselecaoGuardaAsMarcas) {
    const int e = empresa(0);
    nota(e, "A");
    const NotaCriada d = nota(e, "D");
    nota(e, "A");
    const NotaCriada ultima = nota(e, "C");
    TF_eDoc& t = novaTela();
    listaDeNotas(t.paginaOrdemCompra().Q_OrdemCompra, e);
    mostraPagina(t.TabSheetOrdemCompra);
    // Marks the last note as well, then refreshes.
    t.paginaOrdemCompra().Q_OrdemCompra->locate("ID_NOTA_FISCAL", Variant(*ultima.nfe));
    t.paginaOrdemCompra().Q_OrdemCompra->edit();
    t.paginaOrdemCompra().Q_OrdemCompra->fieldByName("SEL").setValue(Variant(1));
    t.paginaOrdemCompra().Q_OrdemCompra->post();
    db::Query* s = t.selecionarNFe();
    EXPECT_EQ(s->recordCount(), 2);
    // Takes the query selecionarNFe returned, so that call has to come first: it records which
    // notes were marked before the list is refreshed.
    t.reselecionarNFe(s);
    EXPECT_EQ(marcas(t.paginaOrdemCompra().Q_OrdemCompra), (std::vector<int>{0, 1, 0, 1}));
    (void)d;
    // On the NF-e page a cancelled note shows the cancellation group.
    TF_eDoc& nfe = *tela;
    ASSERT_TRUE(nfe.preparaNFe(static_cast<int>(*ultima.nfe)));
    // Hidden by hand because the preparation may already have shown it; the visible group must
    // then come from reselecionarNFe itself.
    nfe.GroupCancelamento->setVisible(false);
    nfe.reselecionarNFe(nfe.selecionarNFe());
    EXPECT_TRUE(nfe.GroupCancelamento->visible());
}

// The page in front decides which list and which document type the shared buttons work on. The
// shipping list and purchase order handle NF-e, and the trip page handles CT-e, so a tab's own
// name is not enough to tell the type.
TEST_F(EDocTeste, PaginaAtivaDizAListaEOTipoDeDocumento) {
    TF_eDoc& t = novaTela();
    struct {
        ui::TabSheet* TF_eDoc::*pagina;
        ListaDaPagina lista;
        TipoDocumento tipo;
    } casos[] = {
        {&TF_eDoc::TabSheetNFe, [](TF_eDoc& t) { return t.paginaNFe().Q_NFe; }, TipoDocumento::NFe},
        {&TF_eDoc::TabSheetRomaneio, [](TF_eDoc& t) { return t.paginaRomaneio().Q_Romaneio; }, TipoDocumento::NFe},
        {&TF_eDoc::TabSheetOrdemCompra, [](TF_eDoc& t) { return t.paginaOrdemCompra().Q_OrdemCompra; },
         TipoDocumento::NFe},
        {&TF_eDoc::TabSheetCTe, [](TF_eDoc& t) { return t.cte().Q_Cte; }, TipoDocumento::CTe},
        {&TF_eDoc::TabSheetViagem, [](TF_eDoc& t) { return t.cte().Q_Viagem; }, TipoDocumento::CTe},
        {&TF_eDoc::TabSheetNFSe, [](TF_eDoc& t) { return t.paginaNFSe().Q_NFSe; }, TipoDocumento::NFSe},
        {&TF_eDoc::TabSheetMDFe, [](TF_eDoc& t) { return t.paginaMDFe().Q_MDFe; }, TipoDocumento::MDFe},
    };
    for (const auto& c : casos) {
        ui::TabSheet* p = t.*c.pagina;
        SCOPED_TRACE(p->name());
        mostraPagina(p);
        // The page in front is the one of the tab, with its list and kind.
        EXPECT_EQ(t.paginaAtiva().aba(), p);
        EXPECT_EQ(t.paginaAtiva().lista(), c.lista(t));
        EXPECT_EQ(t.paginaAtiva().tipoDocumento(), c.tipo);
    }
    // Every tab of the page control belongs to one page.
    EXPECT_EQ(t.paginas().size(), std::size(casos));
    // The NF-e page's list and its data source are the ones the screen names.
    EXPECT_EQ(t.Q_NFe, t.paginaNFe().Q_NFe);
    EXPECT_EQ(t.Q_NFe->name(), "Q_NFe");
    EXPECT_EQ(t.DS_NFe, t.paginaNFe().DS_NFe);
    EXPECT_EQ(t.DS_NFe->dataSet(), t.Q_NFe);
    mostraPagina(t.TabSheetViagem);
    // Hides the tab after bringing it to the front. In that state the CT-e grid passed in comes
    // back unchanged, while the NF-e page gives null for the same argument and the shipping list
    // gives its own grid. Callers therefore have to expect null.
    t.TabSheetViagem->setTabVisible(false);
    EXPECT_EQ(t.gridAtiva(t.cte().DBTVCTe), t.cte().DBTVCTe);
    mostraPagina(t.TabSheetNFe);
    EXPECT_EQ(t.gridAtiva(t.cte().DBTVCTe), nullptr);
    mostraPagina(t.TabSheetRomaneio);
    EXPECT_EQ(t.gridAtiva(t.cte().DBTVCTe), t.paginaRomaneio().DBTVRomaneio);
}

// ---- Emission modes and contingency reasons ------------------------------------------------

TEST_F(EDocTeste, MotivosDeContingenciaSemPecasVazias) {
    TF_eDoc& t = novaTela();
    // The text is cut at semicolons, each piece is trimmed, and blank pieces are dropped. This
    // input has five separators or gaps around two real reasons, so two entries remain, without
    // the spaces around the second.
    t.carregarMotivosContingencia("Falha na SEFAZ;;   ; Sem internet  ;");
    // A reference to the combo's own list, not a copy, so the count after the second load shows
    // the reloaded contents.
    const ui::Strings& m = t.ComboBoxMotivoContingencia->items();
    ASSERT_EQ(m.count(), 2);
    EXPECT_EQ(m[0], "Falha na SEFAZ");
    EXPECT_EQ(m[1], "Sem internet");
    EXPECT_EQ(t.ComboBoxMotivoContingencia->itemIndex(), -1);
    t.carregarMotivosContingencia("");
    EXPECT_EQ(m.count(), 0);
}

// FS-DA keeps its place as the second mode even when the company may not use it, so the positions
// of SVC-AN and EPEC do not shift. When disabled, its text changes and the combo is drawn by the
// program so that this entry can look different.
TEST_F(EDocTeste, ModosDeEmissaoComFSDADesabilitado) {
    struct {
        const char* nome;
        Variant fsda;
        const char* segunda;
        bool desenhada;
    } casos[] = {{"permitido", Variant(), "FS-DA", false}, {"não permitido", Variant(0), "FS-DA (Desabilitado)", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int e = empresa(0, true, c.fsda);
        const NotaCriada n = nota(e);
        TF_eDoc& t = novaTela();
        ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
        // Loads the modes again with an entry selected in between. The list must be replaced, not
        // extended: there are still four entries afterwards, with the same texts in the same
        // places.
        t.carregarModosEmissao();
        t.comboModo->setItemIndex(1);
        t.carregarModosEmissao();
        const ui::Strings& m = t.comboModo->items();
        ASSERT_EQ(m.count(), 4);
        EXPECT_EQ(m[0], "Normal");
        EXPECT_EQ(m[1], c.segunda);
        EXPECT_EQ(m[2], "SVC-AN");
        EXPECT_EQ(m[3], "EPEC");
        // The number attached to the entry flags it as disabled for drawing, and the combo's tag
        // changes from 0 to -1 along with it. Code that draws or reads the combo depends on both.
        EXPECT_EQ(m.object(1), c.desenhada ? 1 : 0);
        EXPECT_EQ(t.comboModo->tag(), c.desenhada ? -1 : 0);
        ui.onModal("F_eDoc").verify([&](ui::Form&) {
            EXPECT_EQ(t.vPermiteContigenciaFSDA, !c.desenhada);
            EXPECT_EQ(t.comboModo->style(),
                      c.desenhada ? ui::ComboBox::Style::OwnerDrawFixed : ui::ComboBox::Style::DropDownList);
        }).close();
        t.showModal();
        tela->free();
        tela = nullptr;
    }
}

// ---- Buttons, answers, small handlers -------------------------------------------------------

TEST_F(EDocTeste, ChaveDosBotoesComEOsAuxiliares) {
    TF_eDoc& t = novaTela();
    const std::vector<ui::Button*> acao = {t.btnEnvia, t.btnResolve, t.btnCancela, t.btnImprime, t.btnPreview,
                                           t.btnReenvia, t.btnExporta, t.btnInutiliza, t.btnEncerra,
                                           t.btnAtualizaStatus};
    const std::vector<ui::Button*> auxiliares = {t.btnObservacoesRomaneio, t.btnDocumentos, t.btnTermoCompromisso,
                                                 t.btnObservacoesCompraGado, t.btnComprovante};
    struct {
        // `habilitar` switches both groups on. `manter` matters when it is false: the auxiliary
        // buttons then stay on while the action buttons go off. The third case follows one where
        // all were off, so the auxiliary buttons have to be switched on again, not just left
        // alone.
        bool habilitar, manter, acoes, aux;
    } casos[] = {{true, false, true, true}, {false, false, false, false}, {false, true, false, true},
                 {true, true, true, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.habilitar) + std::to_string(c.manter));
        t.habilitarBotoes(c.habilitar, c.manter);
        for (ui::Button* b : acao) EXPECT_EQ(b->enabled(), c.acoes) << b->name();
        for (ui::Button* b : auxiliares) EXPECT_EQ(b->enabled(), c.aux) << b->name();
    }
}

// The answers go into the global vDadosCancelamento and stay there for whoever runs the
// cancellation. The next call overwrites them, so the reprint choice and the cancellation flag of
// one note cannot carry over to the next.
TEST_F(EDocTeste, RespostasDoCancelamentoFicamAteAProxima) {
    TF_eDoc& t = novaTela();
    t.dadosCancelamento("Erro na emissão da nota", "D", 1, 15, 0, true);
    EXPECT_EQ(vDadosCancelamento.justificativa, "Erro na emissão da nota");
    EXPECT_EQ(vDadosCancelamento.motivo, "D");
    EXPECT_EQ(vDadosCancelamento.reimprime, 1);
    EXPECT_EQ(vDadosCancelamento.id_recepcao_produto, 15);
    EXPECT_TRUE(vDadosCancelamento.cancelamento_nota);
    t.dadosCancelamento("", "", 0, 0, 0, false);
    EXPECT_FALSE(vDadosCancelamento.cancelamento_nota);
    EXPECT_EQ(vDadosCancelamento.reimprime, 0);
}

TEST_F(EDocTeste, CopiaAChaveEAbreOMenuDaChave) {
    const int e = empresa(0);
    const NotaCriada n = nota(e);
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    t.CopiarChaveAcesso1->click();
    // The whole access key of the note must reach the clipboard as stored, without the grouping a
    // display might add.
    EXPECT_EQ(ui::application().backend().clipboardText(), n.chaveAcesso);
    t.DBText4->click();
    // The backend records popup menus, so the menu can be identified by name without a user
    // choosing an item.
    const auto menus = ui.records(ui::testing::Record::Kind::Popup);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].name, "PopupMenuChave");
}

TEST_F(EDocTeste, ControleDoICMSSTDaNotaDoRomaneio) {
    const int e = empresa(0);
    const NotaCriada n = nota(e);
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 4321 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*n.nfe)});
    TF_eDoc& t = novaTela();
    listaDeNotas(t.paginaRomaneio().Q_Romaneio, e);
    t.paginaRomaneio().Q_VerificaControle->open();
    // The test never sets this parameter. Opening the query has to fill it from the current row of
    // the shipping list, whose SEQUENCIAL_NOTA_SAIDA is the 4321 written above.
    EXPECT_EQ(t.paginaRomaneio().Q_VerificaControle->paramByName("P_NOTA_SAIDA").value().toDouble(), 4321);
}

// The bank-slip query holds two alternative criteria, and Visi turns on the one for the kind of
// page shown. The NF-e case reads receivable 99 through key 10; the shipping-list case reads
// outbound note 4321 through key 9.
TEST_F(EDocTeste, ParametrosDoBoletoPorPagina) {
    const int e = empresa(0);
    const NotaCriada n = nota(e);
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 4321, SEQUENCIAL_TITULO_RECEBER = 99 "
                  "WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*n.nfe)});
    TF_eDoc& t = novaTela();
    // The design text is what the screen keeps in FSQLPlugBoleto to start from. It is read before
    // the first Visi call, which changes the query's SQL.
    const std::string desenho = t.Q_ParametrosPlugBoleto->sql().text();
    ASSERT_EQ(t.FSQLPlugBoleto, desenho);
    // These two source queries get simple SQL over the single note of the fixture, so the value
    // each case must store is known: 4321 from the first, 99 from the second.
    t.Q_NotasPlugBoleto->setSql("SELECT SEQUENCIAL_NOTA SEQUENCIAL_NOTA_SAIDA FROM VELTA_NFE.NOTA_FISCAL");
    t.Q_NotasPlugBoleto->open();
    t.Q_NotaSaidaPlugBoleto->setSql("SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_NFE.NOTA_FISCAL");
    t.Q_NotaSaidaPlugBoleto->open();
    const std::string ordem = " ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER \n";
    struct {
        const char* nome;
        bool romaneio;
        const char* ativo;
        const char* desligado;
        int chaveEsperada;
        double valor;
    } casos[] = {{"NF-e", false, "CRITERIO-00", "CRITERIO-01", 10, 99},
                 {"romaneio", true, "CRITERIO-01", "CRITERIO-00", 9, 4321}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both tabs are set in each pass, so exactly one of the two is visible. The choice of
        // criterion is driven here by tab visibility, without changing the page in front.
        t.TabSheetRomaneio->setTabVisible(c.romaneio);
        t.TabSheetNFe->setTabVisible(!c.romaneio);
        // Twice: the text starts again from the design text each time.
        t.Visi(*t.Q_ParametrosPlugBoleto);
        t.Visi(*t.Q_ParametrosPlugBoleto);
        const std::string sql = t.Q_ParametrosPlugBoleto->sql().text();
        // The expected text is built the same way each time: both blocks off, then the active one
        // on, then the ORDER BY once at the end. A second Visi call that started from already
        // changed text would repeat the ORDER BY and fail.
        std::string esperado = Funcoes::AlternaBlocosTexto(desenho, {"CRITERIO-00", "CRITERIO-01"}, false);
        esperado = Funcoes::AlternaBlocosTexto(esperado, {c.ativo}, true) + ordem;
        EXPECT_EQ(sql, esperado);
        EXPECT_NE(sql.find(std::string("/*") + c.ativo + "(I)*/"), std::string::npos);
        EXPECT_NE(sql.find(std::string("/*") + c.desligado + "(R)"), std::string::npos);
        EXPECT_EQ(t.Q_ParametrosPlugBoleto->paramByName("OPCAO_VALOR").value().toDouble(), 0);
        EXPECT_EQ(chave(c.chaveEsperada), (std::vector<double>{c.valor}));
    }
}

// ---- Observations ----------------------------------------------------------------------------

TEST_F(EDocTeste, ObservacoesAvisamSemSelecaoOuSemNotaEmDigitacao) {
    const int e = empresa(0);
    nota(e, "A");
    TF_eDoc& t = novaTela();
    listaDeNotas(t.paginaOrdemCompra().Q_OrdemCompra, e);
    mostraPagina(t.TabSheetOrdemCompra);
    ui.onMessage("Selecione uma nota para prosseguir!").ofType(ui::MsgDlgType::Warning);
    t.btnObservacoesCompraGado->click();
    // Before this click nothing is marked, because the note is authorised, so the first warning is
    // about the missing selection. Marking it leads to the second check, which refuses it for not
    // being in state D. Neither path opens the editor.
    t.b_SelecionarTodos->click();
    ui.onMessage("Somente é permitido alterar observações de notas fiscais em digitaçao!")
        .ofType(ui::MsgDlgType::Warning);
    t.btnObservacoesCompraGado->click();
    EXPECT_TRUE(ui.formsShown().empty());
}

// One text typed in the editor is written to each marked note. The two notes in state D start
// marked and the authorised one does not, so the first two must receive the text and the third
// must stay null.
TEST_F(EDocTeste, ObservacoesGravamEmCadaNotaSelecionada) {
    const int e = empresa(0);
    const NotaCriada d1 = nota(e, "D");
    const NotaCriada d2 = nota(e, "D");
    const NotaCriada a = nota(e, "A");
    // A CT-e that happens to share the first note's id keeps its own observations.
    cte(e, static_cast<int>(*d1.nfe), "D");
    banco.executa("UPDATE VELTA_FIS.CTE SET OBSERVACOES_GERAIS = 'Carga frágil' WHERE ID_CTE = :1",
                  {Variant(*d1.nfe)});
    TF_eDoc& t = novaTela();
    listaDeNotas(t.paginaOrdemCompra().Q_OrdemCompra, e);
    mostraPagina(t.TabSheetOrdemCompra);
    ui.onModal("F_eDocObservacao").verify([&](ui::Form& f) {
        EXPECT_EQ(t.Q_Observacoes->recordCount(), 1);
        // The document type is checked together with the id, because a CT-e with the same id
        // exists. Going by id alone, the editor could load or overwrite the CT-e's observations.
        EXPECT_EQ(t.Q_Observacoes->fieldByName("TIPO").asString(), "ne");
        EXPECT_EQ(t.Q_Observacoes->fieldByName("ID_DOCUMENTO").asLargeInt(), *d1.nfe);
        // A cast to a reference throws if another form was opened under this name, which is easier
        // to trace than a null pointer.
        auto& dlg = dynamic_cast<TF_eDocObservacao&>(f);
        dlg.DBMemoObservacoes->setText("Entregar pela manhã");
    }).click("B_Grava");
    ui.onMessage("Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s "
                 "selecionadas.\rCofirma a operação?")
        .answer(ui::mrYes);
    t.btnObservacoesCompraGado->click();
    // Reads straight from the entry-note table by sequence, so the checks see what was stored and
    // not what a list on the screen still holds.
    const auto obs = [&](long long seq) {
        return banco.valor("SELECT OBSERVACOES_ADICIONAIS FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {Variant(seq)});
    };
    EXPECT_EQ(obs(d1.sequencial).toString(), "Entregar pela manhã");
    EXPECT_EQ(obs(d2.sequencial).toString(), "Entregar pela manhã");
    EXPECT_TRUE(obs(a.sequencial).isNull());
    EXPECT_EQ(banco.valor("SELECT OBSERVACOES_GERAIS FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(*d1.nfe)})
                  .toString(),
              "Carga frágil");
}

// A text typed and then cancelled must not reach the table. The note starts with 'Original', not
// null, so clearing the column would be noticed as well as saving the typed text.
TEST_F(EDocTeste, ObservacoesQueNaoGravamDeixamTudoComoEstava) {
    const int e = empresa(0);
    const NotaCriada d = nota(e, "D");
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = 'Original' WHERE "
                  "SEQUENCIAL_NOTA_ENTRADA = :1",
                  {Variant(d.sequencial)});
    TF_eDoc& t = novaTela();
    listaDeNotas(t.paginaOrdemCompra().Q_OrdemCompra, e);
    mostraPagina(t.TabSheetOrdemCompra);
    ui.onModal("F_eDocObservacao").verify([&](ui::Form& f) {
        dynamic_cast<TF_eDocObservacao&>(f).DBMemoObservacoes->setText("Descartada");
    }).click("B_Cancela");
    t.btnObservacoesCompraGado->click();
    EXPECT_EQ(banco.valor("SELECT OBSERVACOES_ADICIONAIS FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                          "SEQUENCIAL_NOTA_ENTRADA = :1",
                          {Variant(d.sequencial)})
                  .toString(),
              "Original");
}

TEST_F(EDocTeste, CriarATelaNaoTocaBancoNemGateway) {
    // The layout designer creates the screen only to copy SQL texts.
    banco.database().close();
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    // The query's text comes back with a line break after its last line, so one is added to the
    // SQL constant before comparing.
    EXPECT_EQ(tela->FSQLPlugBoleto, std::string(SQL_eDoc_ParametrosPlugBoleto) + "\n");
    EXPECT_FALSE(tela->FSemControle);
    EXPECT_FALSE(tela->Q_NFe->active());
    EXPECT_EQ(pedidos(), 0u);
    tela->free();
    tela = nullptr;
    // Opened again for whatever uses the database after the test body, such as the clean-up of the
    // base class.
    banco.database().open();
}

} // namespace

namespace {

// Adds to the base a way to show a page with its lists already filled and its layout applied, for
// the tests on what changes from page to page.
class EDocPaginas : public EDocTeste {
protected:
    // The shipping-list, trip and MDF-e pages over the company's notes, CT-e
    // and one manifest of an emitter's CNPJ; then the page `p` in front.
    void mostraComListas(TF_eDoc& t, int e, ui::TabSheet* p) {
        listaDeNotas(t.paginaRomaneio().Q_Romaneio, e);
        listaDeCTe(t.cte().Q_Viagem, e);
        // A manifest made from DUAL, without a stored row. It carries the company and an emitter's
        // CNPJ as columns, because the MDF-e page sets its client up from the CNPJ;
        // TrocaDePaginaMoveOGrupoDeImpressao looks for that number afterwards.
        t.paginaMDFe().Q_MDFe->setSql("SELECT 1 ID_MDFE, 1 NUMERO_DOCUMENTO, :CODIGO_EMPRESA CODIGO_EMPRESA, "
                                      "'12345678000190' EMITENTE_CNPJ, 1 SEL FROM DUAL");
        t.paginaMDFe().Q_MDFe->paramByName("CODIGO_EMPRESA").setValue(Variant(e));
        mostraPagina(p);
        // Called directly so that captions, positions, visible buttons and client set-up are those
        // of page `p` when the function returns. The lists have to be in place first, since the
        // client set-up takes its company from them.
        t.PageControl1Change(t.PageControl1);
    }
};

// Button visibility on the NF-e entry depends on the note and on the company. The certificates
// button needs an outbound note that is authorised: the same origin in state D, or the same state
// with origin 'FE', hides it. The monitoring button follows the company's parameter.
TEST_F(EDocPaginas, MostrarAjustaOsBotoesDaNota) {
    struct {
        const char* nome;
        const char* origem;
        const char* situacao;
        int monitoramento;
        bool certificados;
    } casos[] = {{"nota de saída autorizada", "A", "A", 1, true},
                 {"nota de saída em digitação", "A", "D", 0, false},
                 {"nota de gado autorizada", "FE", "A", 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int e = empresa(0);
        // empresa() has already written the sales row, so the parameter is an update of that row;
        // a second insert would leave the company with two.
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = :1 WHERE CODIGO_EMPRESA = :2",
                      {Variant(c.monitoramento), Variant(e)});
        const NotaCriada n = nota(e, c.situacao);
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ORIGEM = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(c.origem), Variant(*n.nfe)});
        TF_eDoc& t = novaTela();
        ui.onModal("F_eDoc").verify([&](ui::Form&) {
            EXPECT_EQ(t.BtnCertificados->visible(), c.certificados);
            EXPECT_TRUE(t.btnDocumentos->visible());
            EXPECT_FALSE(t.btnTermoCompromisso->visible());
            EXPECT_EQ(t.BtnMonitoramento->visible(), c.monitoramento == 1);
            EXPECT_FALSE(t.pnlAlerta->visible());
            EXPECT_TRUE(t.btnImprimeNota->enabled());
        }).close();
        t.gerenciarNFe(static_cast<int>(*n.nfe));
        tela->free();
        tela = nullptr;
    }
}

// The print group is shared by the pages and moved for each one. Its label starts at 273 on the
// shipping-list and trip pages and at 350 on the MDF-e page, where the finishing button is shown;
// the print button stays one pixel to the right of the label.
TEST_F(EDocPaginas, TrocaDePaginaMoveOGrupoDeImpressao) {
    const int e = empresa();
    nota(e, "D");
    cte(e, 1, "D");
    struct {
        ui::TabSheet* TF_eDoc::*pagina;
        const char* rotulo;
        int esquerda;
        bool encerra, termo, comprovante;
    } casos[] = {{&TF_eDoc::TabSheetRomaneio, "DANFE", 273, false, true, true},
                 {&TF_eDoc::TabSheetViagem, "DACTE", 273, false, false, false},
                 {&TF_eDoc::TabSheetMDFe, "DAMDFE", 350, true, false, false}};
    for (const auto& c : casos) {
        TF_eDoc& t = novaTela();
        ui::TabSheet* p = t.*c.pagina;
        SCOPED_TRACE(p->name());
        mostraComListas(t, e, p);
        EXPECT_EQ(t.LblDanfeDacte->caption(), c.rotulo);
        EXPECT_EQ(t.LblDanfeDacte->left(), c.esquerda);
        EXPECT_EQ(t.btnImprime->left(), c.esquerda + 1);
        EXPECT_EQ(t.btnEncerra->visible(), c.encerra);
        EXPECT_EQ(t.btnTermoCompromisso->visible(), c.termo);
        EXPECT_EQ(t.btnComprovante->visible(), c.comprovante);
        // Each page sets the client up for its company (the MDF-e for its emitter's CNPJ).
        EXPECT_TRUE(t.cliente().configurado());
        EXPECT_EQ(t.cliente().cnpj().empty(), false);
        if (p == t.TabSheetMDFe) {
            EXPECT_EQ(t.cliente().cnpj(), "12345678000190");
        }
        tela->free();
        tela = nullptr;
    }
}

// The action buttons carry the captions every page shares; the selection
// buttons show only on the pages with a selection routine.
TEST_F(EDocPaginas, LegendasDosBotoesESelecaoPorPagina) {
    const int e = empresa();
    nota(e, "D");
    cte(e, 1, "D");
    {
        TF_eDoc& t = novaTela();
        // The table holds the buttons of this one screen, so it is declared after the screen and
        // goes out of use with it before the next part builds new ones.
        const struct {
            ui::Button* botao;
            const char* legenda;
        } botoes[] = {{t.btnEnvia, "Envia"},         {t.btnResolve, "Resolve"},     {t.btnCancela, "Cancela"},
                      {t.btnImprime, "Imprime"},     {t.btnPreview, "Preview"},     {t.btnReenvia, "Reenvia Email"},
                      {t.btnExporta, "Exporta XML"}, {t.btnInutiliza, "Inutiliza"}, {t.btnEncerra, "Encerra"},
                      {t.btnInserirCondutor, "Inserir Condutor"},
                      // The print panel of a company without NF-e.
                      {t.btnImprimeNota, "Imprime"},    {t.BtnCancelaIntegral, "Integral"},
                      {t.BtnCancelaFormulario, "Formulário"}};
        for (const auto& b : botoes) EXPECT_EQ(b.botao->caption(), b.legenda) << b.botao->name();
        tela->free();
        tela = nullptr;
    }
    const struct {
        ui::TabSheet* TF_eDoc::*pagina;
        bool selecao;
    } casos[] = {{&TF_eDoc::TabSheetNFe, false},     {&TF_eDoc::TabSheetNFSe, false},
                 {&TF_eDoc::TabSheetRomaneio, true}, {&TF_eDoc::TabSheetOrdemCompra, true},
                 {&TF_eDoc::TabSheetCTe, true},      {&TF_eDoc::TabSheetViagem, true},
                 {&TF_eDoc::TabSheetMDFe, true}};
    for (const auto& c : casos) {
        TF_eDoc& t = novaTela();
        ui::TabSheet* p = t.*c.pagina;
        SCOPED_TRACE(p->name());
        mostraComListas(t, e, p);
        // The panel holds the three buttons.
        EXPECT_EQ(t.b_InverterSelecao->parent(), t.PanelSelecao);
        // Checking the panel covers the three selection buttons at once. The parent check above it
        // supports that: a button moved out of the panel would no longer be hidden with it.
        EXPECT_EQ(t.PanelSelecao->visible(), c.selecao);
        tela->free();
        tela = nullptr;
    }
}

// The trip tab appears for a shipping list only when CT-e documents belong to it. The tab is
// hidden first, so its appearance must come from the call itself.
TEST_F(EDocPaginas, ViagemDoRomaneioSoApareceComCTe) {
    const int e = empresa(0);
    cte(e, 5, "D");
    TF_eDoc& t = novaTela();
    t.TabSheetViagem->setTabVisible(false);
    // The replaced SQL treats the shipping-list number as a CT-e id. Number 99 then finds nothing
    // and leaves the tab hidden, while 5 finds the one CT-e created above, shows the tab and puts
    // that row in the trip list.
    t.cte().Q_ViagemCteNfe->setSql("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.CODIGO_EMPRESA, 1 SEL FROM VELTA_FIS.CTE C "
                             "WHERE C.ID_CTE = :SEQUENCIAL_ROMANEIO");
    t.cte().habilitaEdoc_Nfe_Cte(99);
    EXPECT_FALSE(t.TabSheetViagem->tabVisible());
    t.cte().habilitaEdoc_Nfe_Cte(5);
    EXPECT_TRUE(t.TabSheetViagem->tabVisible());
    EXPECT_EQ(t.cte().Q_Viagem->recordCount(), 1);
}

// Takes the EPEC monitor through its states in order: off, on without an interval, running, and
// suspended outside the Normal mode. Each step starts from the state the previous one left, so the
// steps cannot be reordered.
TEST_F(EDocPaginas, ContingenciaEPECContaAsNotasPendentes) {
    const int e = empresa();
    const NotaCriada p1 = nota(e, "P");
    const NotaCriada p2 = nota(e, "P");
    nota(e, "A");
    // Emission form 4 puts the two pending notes under contingency. The third note is authorised
    // and keeps its form, so the banner must count 2, not 3.
    for (const NotaCriada* n : {&p1, &p2})
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n->nfe)});
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*p1.nfe)));
    // Monitor off: nothing counted, the timer stopped.
    t.HabilitarControleContingenciaEPEC(true);
    t.TrataIndicadoresContingencia(t.obterFormaEmissao());
    EXPECT_FALSE(t.TimerStandBy->enabled());
    EXPECT_FALSE(t.pnlAlerta->visible());
    // On without an interval: the warning, the timer stopped.
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1 WHERE CODIGO_EMPRESA = :1", {Variant(e)});
    // Closing the query makes the screen read the parameters again; the row it already holds would
    // still show the values from before the update.
    t.Q_Parametros->close();
    ui.onMessage("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor "
                 "Verique!")
        .ofType(ui::MsgDlgType::Warning);
    // The silent abort also ends the routine that arms the monitor.
    EXPECT_THROW(t.HabilitarControleContingenciaEPEC(true), core::Abort);
    EXPECT_FALSE(t.TimerStandBy->enabled());
    // With an interval in minutes.
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET CONTROLE_EPEC_INTERVALO = 5 WHERE CODIGO_EMPRESA = :1",
                  {Variant(e)});
    t.Q_Parametros->close();
    t.HabilitarControleContingenciaEPEC(true);
    EXPECT_TRUE(t.TimerStandBy->enabled());
    // The parameter is in minutes and the timer in milliseconds: 5 × 60 × 1000 = 300000.
    EXPECT_EQ(t.TimerStandBy->interval(), 300000u);
    // Runs the timer's handler at once, with no waiting. The banner and its count must come from
    // that handler, because nothing else was called since the monitor was armed.
    ui.fireTimers();
    EXPECT_TRUE(t.pnlAlerta->visible());
    EXPECT_EQ(t.lblTextoDocumentosPendentes->caption(), "Documentos em Contingência não Autorizados: 2 (Transmitir)");
    // Outside the Normal mode the banner keeps its last state.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A'");
    t.comboModo->setItemIndex(3);
    // The position in the combo is not the emission code: position 3, EPEC, has code 4, the same
    // value written to FORMA_EMISSAO above.
    EXPECT_EQ(t.obterFormaEmissao().codigo, 4);
    t.TrataIndicadoresContingencia(t.obterFormaEmissao());
    EXPECT_TRUE(t.pnlAlerta->visible());
    t.comboModo->setItemIndex(0);
    // No note is pending any more, but the banner disappears only now. In EPEC mode the count is
    // not refreshed, so going back to Normal is what lets the new total of zero take effect.
    t.TrataIndicadoresContingencia(t.obterFormaEmissao());
    EXPECT_FALSE(t.pnlAlerta->visible());
}

} // namespace

namespace {

// The probe asks the service of the document type in front: the trip page must ask cte/modo, and
// the shipping list nfe/modo. One screen serves all the cases, so the type has to be read again at
// each probe.
TEST_F(EDocTeste, SondaPerguntaPeloTipoDaPagina) {
    const int e = empresa();
    const NotaCriada n = nota(e);
    TF_eDoc& t = novaTela();
    ASSERT_TRUE(t.preparaNFe(static_cast<int>(*n.nfe)));
    struct {
        ui::TabSheet* TF_eDoc::*pagina;
        const char* caminho;
    } casos[] = {{&TF_eDoc::TabSheetNFe, "nfe/modo"}, {&TF_eDoc::TabSheetCTe, "cte/modo"},
                 {&TF_eDoc::TabSheetViagem, "cte/modo"}, {&TF_eDoc::TabSheetRomaneio, "nfe/modo"}};
    for (const auto& c : casos) {
        mostraPagina(t.*c.pagina);
        SCOPED_TRACE((t.*c.pagina)->name());
        gateway.limpaRequisicoes();
        t.verificarComunicacaoManager();
        // The probe's first request is the kind's mode operation without parameter.
        const auto pedidos = gateway.requisicoes();
        ASSERT_FALSE(pedidos.empty());
        EXPECT_EQ(pedidos.front().caminho, c.caminho);
        EXPECT_TRUE(pedidos.front().query.empty());
        EXPECT_FALSE(t.FSemControle);
        EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
    }
    // A gateway that stopped answering: the screen stays open without control.
    gateway.parar();
    mostraPagina(t.TabSheetNFe);
    t.verificarComunicacaoManager();
    EXPECT_TRUE(t.FSemControle);
    EXPECT_TRUE(t.pnlStatusComunicacaoManager->visible());
}

} // namespace

// ---- Every page through the screen's buttons ---------------------------------------------------

namespace {

// A page of the screen: its entry, tab, list and kind, and the selection its
// outputs read (the notes' selection, the CT-e's or the MDF-e's).
struct PaginaDoCaso {
    const char* nome;
    // Opens the page through its own entry and not by switching tabs, so the list is the one the
    // entry prepared.
    std::function<void(TF_eDoc&)> abre;
    ui::TabSheet* TF_eDoc::*aba;
    std::function<db::Query*(TF_eDoc&)> lista;
    TipoDocumento tipo;
    // Gives the selection query this page's outputs must open. Pages that share a kind of document
    // share it: the NFS-e page uses the notes' selection, like the three NF-e pages.
    std::function<db::Query*(TF_eDoc&)> selecao;
};

// GoogleTest finds this overload by argument lookup and prints the page's name in a failure;
// without it the parameter would appear as raw bytes.
void PrintTo(const PaginaDoCaso& c, std::ostream* os) { *os << c.nome; }

db::Query* selecaoNotas(TF_eDoc& t) { return t.Q_NFeSelecionada; }
db::Query* selecaoCTe(TF_eDoc& t) { return t.cte().Q_CTeSelecionado; }
// Unlike the two above, this calls a method to obtain its query. The test closes the queries
// before each step, so whatever this call opened cannot be taken for the work of a button.
db::Query* selecaoMDFe(TF_eDoc& t) { return t.paginaMDFe().selecionarMDFeSaida(); }

// The names become part of the test names, so they are plain letters such as NFe; GoogleTest does
// not accept a hyphen there.
const PaginaDoCaso kPaginasDoCaso[] = {
    {"NFe", [](TF_eDoc& t) { t.preparaNFe(0); }, &TF_eDoc::TabSheetNFe, [](TF_eDoc& t) { return t.Q_NFe; },
     TipoDocumento::NFe, selecaoNotas},
    {"Romaneio", [](TF_eDoc& t) { t.preparaRomaneio(); }, &TF_eDoc::TabSheetRomaneio,
     [](TF_eDoc& t) { return t.paginaRomaneio().Q_Romaneio; }, TipoDocumento::NFe, selecaoNotas},
    {"OrdemCompra", [](TF_eDoc& t) { t.preparaOrdemCompra(0); }, &TF_eDoc::TabSheetOrdemCompra,
     [](TF_eDoc& t) { return t.paginaOrdemCompra().Q_OrdemCompra; }, TipoDocumento::NFe, selecaoNotas},
    {"CTe", [](TF_eDoc& t) { t.preparaCTe(); }, &TF_eDoc::TabSheetCTe, [](TF_eDoc& t) { return t.cte().Q_Cte; },
     TipoDocumento::CTe, selecaoCTe},
    {"Viagem", [](TF_eDoc& t) { t.preparaViagem(); }, &TF_eDoc::TabSheetViagem,
     [](TF_eDoc& t) { return t.cte().Q_Viagem; }, TipoDocumento::CTe, selecaoCTe},
    {"NFSe", [](TF_eDoc& t) { t.preparaNFSe(0); }, &TF_eDoc::TabSheetNFSe,
     [](TF_eDoc& t) { return t.paginaNFSe().Q_NFSe; }, TipoDocumento::NFSe, selecaoNotas},
    {"MDFe", [](TF_eDoc& t) { t.preparaMDFe(); }, &TF_eDoc::TabSheetMDFe,
     [](TF_eDoc& t) { return t.paginaMDFe().Q_MDFe; }, TipoDocumento::MDFe, selecaoMDFe},
};

// Joins the fixture with a page as parameter, so each page runs as a separate test with its own
// database, gateway and screen.
class PaginasDaTela : public EDocTeste, public ::testing::WithParamInterface<PaginaDoCaso> {};

// Each page, opened by its entry, lists its documents, answers its kind, and
// its print, preview and e-mail read its own kind's selection (an empty one:
// each step then stops with its warning), never another kind's.
TEST_P(PaginasDaTela, CadaPassoEhDaPaginaEmFrente) {
    const PaginaDoCaso& c = GetParam();
    // A company without documents is enough: the lists must open even with no rows, and the
    // outputs must reach their own selection before they stop for lack of documents.
    empresa();
    TF_eDoc& t = novaTela();
    // Stays in force for the whole test, because the entry and each of the three buttons may raise
    // warnings whose exact text is not the point here.
    ui.onMessageContaining("").answer(ui::mrOk).always();
    c.abre(t);
    ui::TabSheet* aba = t.*c.aba;
    mostraPagina(aba);
    EXPECT_EQ(t.paginaAtiva().aba(), aba);
    EXPECT_EQ(t.paginaAtiva().lista(), c.lista(t));
    EXPECT_TRUE(c.lista(t)->active());
    EXPECT_EQ(t.paginaAtiva().tipoDocumento(), c.tipo);
    // The selections of the three families of kinds.
    const std::vector<db::Query*> selecoes = {selecaoNotas(t), selecaoCTe(t), selecaoMDFe(t)};
    db::Query* propria = c.selecao(t);
    const std::pair<const char*, ui::Button*> passos[] = {
        {"imprimir", t.btnImprime}, {"visualizar", t.btnPreview}, {"reenviar e-mail", t.btnReenvia}};
    for (const auto& [passo, botao] : passos) {
        SCOPED_TRACE(passo);
        // All three are closed before each click, so a query found open afterwards was opened by
        // that button. Exactly the page's own must be: none open means the step stopped too early,
        // and another one open means it read a different kind's selection.
        for (db::Query* s : selecoes) s->close();
        botao->click();
        for (db::Query* s : selecoes) EXPECT_EQ(s->active(), s == propria) << s->name();
    }
}

// Creates one test per row of the table and names it after the page, so a single page can be run
// with a filter and a failure says which page broke.
INSTANTIATE_TEST_SUITE_P(Paginas, PaginasDaTela, ::testing::ValuesIn(kPaginasDoCaso),
                         [](const ::testing::TestParamInfo<PaginaDoCaso>& i) { return std::string(i.param.nome); });

} // namespace
