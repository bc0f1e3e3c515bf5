// The watches of the electronic-document screen on the fixture database,
// under the scripted backend, with the stand-in gateway on 127.0.0.1: the
// service status of each page, the probe and its failure panel, the mode
// selector and the mode changes, the status timer, the EPEC monitor and list,
// and the certificate warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/operations/U_eDocContingenciaEPEC.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/canvas.h"

namespace {

using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using core::Variant;
using suitedb::testing::NotaCriada;

// Given to the gateway as its credential and stored in the company's parameters, so both sides
// agree.
constexpr const char* kSenha = "Gw#Teste1";
// The bare message; on the failure panel it stands after two line breaks.
constexpr const char* kFalha = "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.";

// Runs the screen against a local gateway that records each request and answers as scripted.
// telaNFe() must come first in most tests, since it sets `e_` and `tela`, which the page helpers
// use; tests then script a reply, act on a control, and check both the screen and the paths
// requested.
class EDocStatus : public framework::testing::TelaTeste {
protected:
    // The gateway is started here because empresa() later writes its port into the parameters. The
    // far expiry date keeps the certificate from being near its end unless a test sets another
    // date.
    EDocStatus() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
    }
    // The screen is freed while the gateway and database members still exist. The clock is put
    // back because it is global: a fixed date left there would reach the tests that follow in the
    // same process.
    void TearDown() override {
        if (tela) tela->free();
        core::Clock::set(nullptr);
    }

    // Writes the commercial and the gateway parameters the screen reads. A null `fsda` leaves the
    // FS-DA permission unset, while 0 disables that mode. The group must match one the gateway was
    // given credentials for. It returns the company without touching `e_`, so a test can add a
    // second one.
    int empresa(Variant fsda = {}, const char* grupo = "GRUPO1") {
        const int e = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, PERMITE_CONTIGENCIA_FSDA) "
                      "VALUES (:1, 1, :2)",
                      {Variant(e), fsda});
        // The host, port, group and password point the screen's client at the gateway of this
        // test.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, "
                      "EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, :3, :4, '|', "
                      "'Falha na SEFAZ;Sem internet', 1000, 2000)",
                      {Variant(e), Variant(gateway.porta()), Variant(grupo), Variant(kSenha)});
        return e;
    }
    NotaCriada nota(int e, const char* situacao = "A") {
        return fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
    }
    // The screen prepared on a note of a new company.
    TF_eDoc& telaNFe(Variant fsda = {}) {
        e_ = empresa(fsda);
        const NotaCriada n = nota(e_);
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        return *tela;
    }
    // The CT-e (or trip) or MDF-e page over rows of the company.
    void pagina(ui::TabSheet* p, db::Query* q, const char* sql) {
        // Closes the query before changing its text. The SQL passed in must have the
        // CODIGO_EMPRESA parameter, and the callers add a constant SEL of 1 so that the row counts
        // as selected.
        q->close();
        q->setSql(sql);
        q->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        q->open();
        // The tab is made visible first, then active; the status, probe and mode calls go by the
        // active page.
        p->setTabVisible(true);
        tela->PageControl1->setActivePage(p);
    }
    // Needs `e_` and `tela` from telaNFe(). The row has the fixed id 1, so a second call on the
    // same database would insert it twice.
    void paginaCTe() {
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (1, :1, 501, '1', 'D')",
                      {Variant(e_)});
        pagina(tela->TabSheetCTe, tela->cte().Q_Cte,
               "SELECT C.ID_CTE, C.CODIGO_EMPRESA, 1 SEL FROM VELTA_FIS.CTE C WHERE C.CODIGO_EMPRESA = :CODIGO_EMPRESA");
        // The mode selector is shared by the pages, so it is reloaded with the CT-e entries after
        // the page becomes active.
        tela->cte().carregarModosCTe();
    }
    // The MDF-e counterpart of paginaCTe(), with the same needs; loading its modes leaves two
    // entries in the shared selector.
    void paginaMDFe() {
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (1, :1, 701, '1', 'D')",
                      {Variant(e_)});
        pagina(tela->TabSheetMDFe, tela->paginaMDFe().Q_MDFe,
               "SELECT M.ID_MDFE, M.CODIGO_EMPRESA, 1 SEL FROM VELTA_FIS.MDFE M "
               "WHERE M.CODIGO_EMPRESA = :CODIGO_EMPRESA");
        tela->paginaMDFe().carregarModos();
    }
    // The paths the gateway received since the last clear, with their queries.
    std::vector<std::string> caminhos() {
        // Builds each entry as path plus "?" and query, or the path alone when the query is empty,
        // for example "nfe/modo?Modo=EPEC" and "nfe/status". The order is that of arrival, so
        // comparing the whole list also proves that nothing else was asked.
        std::vector<std::string> r;
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            r.push_back(q.caminho + (q.query.empty() ? "" : "?" + q.query));
        return r;
    }
    // Compares the path without its query, for tests that care only whether a service was asked.
    bool pediu(const std::string& caminho) {
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            if (q.caminho == caminho) return true;
        return false;
    }
    // Adds `n` notes in situation "P" with emission form 4, the combination that the monitor and
    // the EPEC list count as pending.
    void epec(int e, int n) {
        for (int i = 0; i < n; ++i) {
            const NotaCriada p = nota(e, "P");
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = :1",
                          {Variant(*p.nfe)});
        }
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    TF_eDoc* tela = nullptr;
    int e_ = 0;
};

// ---- Service status ------------------------------------------------------------------------

TEST_F(EDocStatus, StatusDaNFePorPalavraDeModo) {
    TF_eDoc& t = telaNFe();
    // Several mode words share a selector entry: FSDA and FS give 1, SVCAN and SVCRS give 2.
    // "DPEC" has no entry of its own and ends at 0. The separators alternate so that a reply split
    // by a bar, a line break or a semicolon is read alike. EPEC is the one row where the timer
    // stays stopped.
    struct {
        const char* modo;
        const char* separador;
        int entrada;
        bool motivo;
        bool relogio;   // the status timer restarted
    } casos[] = {
        {"Normal", "|", 0, false, true},  {"FSDA", "\r\n", 1, true, true}, {"FS", ";", 1, true, true},
        {"SVCAN", "|", 2, true, true},    {"SVCRS", "\r\n", 2, true, true}, {"EPEC", "|", 3, true, false},
        {"normal", "|", 0, false, true},  {"DPEC", ";", 0, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        // From Normal, with the button free.
        t.comboModo->setItemIndex(0);
        // A status request leaves the button disabled and, in most modes, the timer running, so
        // both are reset before each row. Otherwise the timer check could pass on what the
        // previous row left behind.
        t.btnAtualizaStatus->setEnabled(true);
        t.TimerAtualizaStatus->setEnabled(false);
        gateway.status("nfe", ManagerEDocFalso::textoStatus(c.modo, c.separador, "Produção", "Paralisado",
                                                            "Em Operação"));
        t.btnAtualizaStatus->click();
        EXPECT_EQ(t.comboModo->itemIndex(), c.entrada);
        EXPECT_EQ(t.GroupBoxMotivoContingencia->visible(), c.motivo);
        EXPECT_EQ(t.lblAmbiente->caption(), "Produção");
        EXPECT_EQ(t.lblScan->caption(), "Paralisado");
        EXPECT_EQ(t.lblSefaz->caption(), "Em Operação");
        EXPECT_FALSE(t.btnAtualizaStatus->enabled());
        EXPECT_EQ(t.TimerAtualizaStatus->enabled(), c.relogio);
        // A status that succeeds writes nothing to the progress log.
        EXPECT_TRUE(t.RichProgresso->text().empty());
    }
    // In EPEC (or FS-DA) the NF-e status is not asked.
    t.comboModo->setItemIndex(3);
    t.btnAtualizaStatus->setEnabled(true);
    // Cleared so that the empty list below speaks only of the next click.
    gateway.limpaRequisicoes();
    t.btnAtualizaStatus->click();
    EXPECT_TRUE(caminhos().empty());
}

TEST_F(EDocStatus, StatusDoCTeEDoMDFe) {
    TF_eDoc& t = telaNFe();
    paginaCTe();
    // The order matters for the reason box: FSDA shows it, and the SVCRS row after it proves that
    // it is hidden again. Unlike the NF-e, the SVC modes of the CT-e show no reason box.
    struct {
        const char* modo;
        int entrada;
        bool motivo;
    } cte[] = {{"SVCSP", 3, false}, {"FSDA", 1, true}, {"SVCRS", 2, false}, {"Normal", 0, false}};
    for (const auto& c : cte) {
        SCOPED_TRACE(c.modo);
        t.btnAtualizaStatus->setEnabled(true);
        gateway.status("cte", ManagerEDocFalso::textoStatus(c.modo));
        // Called directly instead of through the button; with the CT-e page active, the reply
        // scripted for "cte" is the one that must show.
        t.atualizarStatusFacade();
        EXPECT_EQ(t.comboModo->itemIndex(), c.entrada);
        EXPECT_EQ(t.GroupBoxMotivoContingencia->visible(), c.motivo);
        EXPECT_TRUE(t.TimerAtualizaStatus->enabled());
    }
    paginaMDFe();
    // A marker: the MDF-e reply carries "x" in the place the NF-e status shows in lblScan, and the
    // label must keep its old text.
    t.lblScan->setCaption("intocado");
    for (const auto& [modo, entrada] : {std::pair{"CONTINGENCIA", 1}, std::pair{"Normal", 0}}) {
        t.btnAtualizaStatus->setEnabled(true);
        gateway.status("mdfe", ManagerEDocFalso::textoStatus(modo, "|", "2", "x", "Em Operação"));
        t.atualizarStatusFacade();
        EXPECT_EQ(t.comboModo->itemIndex(), entrada) << modo;
        EXPECT_EQ(t.GroupBoxMotivoContingencia->visible(), entrada == 1);
        EXPECT_EQ(t.lblSefaz->caption(), "Em Operação");
    }
    EXPECT_EQ(t.lblScan->caption(), "intocado");
    // The MDF-e selector has just normal operation and contingency.
    EXPECT_EQ(t.comboModo->items().count(), 2);
}

// A failed request puts the gateway's text in the progress log and does not start the timer.
TEST_F(EDocStatus, FalhaDoStatusVaiAoLogEmVermelho) {
    TF_eDoc& t = telaNFe();
    gateway.falha("nfe/status", Falha{.texto = "Serviço indisponível"});
    t.btnAtualizaStatus->setEnabled(true);
    t.TimerAtualizaStatus->setEnabled(false);
    t.btnAtualizaStatus->click();
    EXPECT_NE(t.RichProgresso->text().find("Serviço indisponível"), std::string::npos);
    EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
    // A country without control asks nothing.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    t.btnAtualizaStatus->setEnabled(true);
    gateway.limpaRequisicoes();
    t.btnAtualizaStatus->click();
    EXPECT_TRUE(caminhos().empty());
    // The button stays enabled, so the click ended before the step that normally disables it.
    EXPECT_TRUE(t.btnAtualizaStatus->enabled());
}

// A status request disables its own button, and the timer gives it back after 180000 ms, which is
// three minutes. fire() runs the timer's event at once, so the test does not wait. The timer stops
// itself after that one event.
TEST_F(EDocStatus, RelogioDoStatusLiberaOBotao) {
    TF_eDoc& t = telaNFe();
    EXPECT_EQ(t.TimerAtualizaStatus->interval(), 180000u);
    t.btnAtualizaStatus->setEnabled(true);
    t.btnAtualizaStatus->click();
    EXPECT_FALSE(t.btnAtualizaStatus->enabled());
    ASSERT_TRUE(t.TimerAtualizaStatus->enabled());
    t.TimerAtualizaStatus->fire();
    EXPECT_TRUE(t.btnAtualizaStatus->enabled());
    EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
}

// An expired certificate reported in a status reply counts as a communication failure: the panel
// takes the place of the progress and document boxes, and sending and status are disabled.
// btnDocumentos stays available.
TEST_F(EDocStatus, CertificadoVencidoNoStatusTomaOPainel) {
    TF_eDoc& t = telaNFe();
    gateway.status("nfe", ManagerEDocFalso::textoCertificadoVencido("01/12/2026 10:00:00") + " - renove o certificado");
    t.btnAtualizaStatus->setEnabled(true);
    t.TimerAtualizaStatus->setEnabled(false);
    t.btnAtualizaStatus->click();
    EXPECT_TRUE(t.pnlStatusComunicacaoManager->visible());
    // The text after the date, from the dash on, is dropped, which leaves the trailing blank. A
    // short message like this gets the two line breaks, the "Atenção!" prefix and size 12.
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->text(),
              "\r\n\r\nAtenção! CERTIFICADO VENCIDO EM 01/12/2026 10:00:00 ");
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->font().size, 12);
    EXPECT_FALSE(t.GroupBoxProgresso->visible());
    EXPECT_FALSE(t.GroupBoxEdoc->visible());
    EXPECT_FALSE(t.btnEnvia->enabled());
    EXPECT_FALSE(t.btnAtualizaStatus->enabled());
    EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
    EXPECT_TRUE(t.btnDocumentos->enabled());
    // A long text: as it is, size 8, regular, left-aligned.
    const std::string longo(120, 'x');
    // 120 characters count as long, so the text is shown without prefix or line breaks, in the
    // small left-aligned form meant for reading.
    t.exibirFalhaComunicacao(true, longo);
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->text(), longo);
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->font().size, 8);
    EXPECT_FALSE(t.MemoMensagemFalhaComunicacao->font().bold());
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->alignment(), ui::Alignment::LeftJustify);
    // Called with false, it brings back the document box and the send button, so hiding the panel
    // also undoes what showing it disabled.
    t.exibirFalhaComunicacao(false);
    EXPECT_TRUE(t.GroupBoxEdoc->visible());
    EXPECT_TRUE(t.btnEnvia->enabled());
}

// ---- The probe ----------------------------------------------------------------------------

TEST_F(EDocStatus, SondaPorPaginaEOQueElaPede) {
    TF_eDoc& t = telaNFe();
    // NF-e: the mode operation, then the status.
    gateway.limpaRequisicoes();
    t.verificarComunicacaoManager();
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"nfe/modo", "nfe/status"}));
    EXPECT_FALSE(t.FSemControle);
    // CT-e in normal operation: the configuration, then the CT-e status.
    paginaCTe();
    // The NF-e probe ended in a status request, which disables the button; the CT-e probe starts
    // with it free.
    t.btnAtualizaStatus->setEnabled(true);
    gateway.limpaRequisicoes();
    t.verificarComunicacaoManager();
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"cte/modo", "cte/modo?getconfig", "cte/status"}));
    // CT-e in FS-DA: no status; the environment, entry 1 and the reason box.
    gateway.configuracao("cte", "NumeroAutomatico=0\r\nMODOOPERACAO=FSDA\r\nAMBIENTE=2\r\n");
    // Starting from entry 0 proves that entry 1 comes from MODOOPERACAO=FSDA in the configuration.
    // AMBIENTE=2 from the same reply becomes "Homologação" on the label, since in this mode no
    // status is asked that could fill it.
    t.comboModo->setItemIndex(0);
    gateway.limpaRequisicoes();
    t.verificarComunicacaoManager();
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"cte/modo", "cte/modo?getconfig"}));
    EXPECT_EQ(t.lblAmbiente->caption(), "Homologação");
    EXPECT_EQ(t.comboModo->itemIndex(), 1);
    EXPECT_TRUE(t.GroupBoxMotivoContingencia->visible());
    EXPECT_FALSE(t.FSemControle);
}

// FSemControle is one-way here: the first failed probe sets it and a later good one does not clear
// it. Each page therefore needs a new screen, built inside the loop.
TEST_F(EDocStatus, SondaQueFalhaPorPaginaDeixaSemControleAteOFim) {
    struct {
        const char* nome;
        const char* caminho;
        bool cte;
    } casos[] = {{"NF-e", "nfe/modo", false}, {"CT-e", "cte/modo", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TF_eDoc& t = telaNFe();
        if (c.cte) paginaCTe();
        // With `vezes` at 1 only the next request fails, so the second probe of the same screen
        // succeeds.
        gateway.falha(c.caminho, Falha{.vezes = 1});
        t.verificarComunicacaoManager();
        EXPECT_TRUE(t.FSemControle);
        EXPECT_TRUE(t.pnlStatusComunicacaoManager->visible());
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->text(), std::string("\r\n\r\n") + kFalha);
        EXPECT_FALSE(t.btnEnvia->enabled());
        EXPECT_FALSE(t.btnResolve->enabled());
        EXPECT_FALSE(t.btnCancela->enabled());
        // The gateway answers again: the panel goes, the screen stays without control.
        t.verificarComunicacaoManager();
        EXPECT_FALSE(t.pnlStatusComunicacaoManager->visible());
        EXPECT_TRUE(t.FSemControle);
        // Freed inside the loop so that the next case can create the form again. The pointer is
        // cleared so that TearDown does not free the same screen twice.
        t.free();
        tela = nullptr;
    }
}

// ---- Modes ---------------------------------------------------------------------------------

TEST_F(EDocStatus, MudancaDeModoDaNFeAceitaERecusada) {
    TF_eDoc& t = telaNFe();
    // Setting the index does not start the mode change; the tests call the close-up handler
    // themselves, as if the list had just been closed.
    t.comboModo->setItemIndex(3);
    ui.onMessage("Deseja realmente mudar o Modo de Transmissão?").answer(ui::mrYes);
    ui.onMessage("Modo de Emissão alterado com sucesso para Contingência EPEC\nInforme o Motivo da Contingência.")
        .ofType(ui::MsgDlgType::Information);
    gateway.limpaRequisicoes();
    t.comboModoCloseUp(t.comboModo);
    EXPECT_EQ(gateway.modoAtual("nfe"), "EPEC");
    // Only the first request is compared: the mode change must come before whatever else the
    // screen asks.
    EXPECT_EQ(caminhos().front(), "nfe/modo?Modo=EPEC");
    EXPECT_TRUE(t.GroupBoxMotivoContingencia->visible());
    EXPECT_NE(t.RichProgresso->text().find("Modo alterado para EPEC"), std::string::npos);
    // Refused: the box, then the status read again.
    gateway.recusaModo("nfe");
    t.comboModo->setItemIndex(0);
    t.btnAtualizaStatus->setEnabled(true);
    ui.onMessage("Deseja realmente mudar o Modo de Transmissão?").answer(ui::mrYes);
    ui.onMessageContaining("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\n")
        .ofType(ui::MsgDlgType::Error);
    gateway.limpaRequisicoes();
    t.comboModoCloseUp(t.comboModo);
    // The refused change is sent once and followed by a status request. The earlier change left
    // the gateway in EPEC, so that status moves the selector from the rejected 0 back to 3.
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"nfe/modo?Modo=Normal", "nfe/status"}));
    // The gateway's mode stands on the selector again.
    EXPECT_EQ(t.comboModo->itemIndex(), 3);
    // Answered No: nothing asked.
    ui.onMessage("Deseja realmente mudar o Modo de Transmissão?").answer(ui::mrNo);
    gateway.limpaRequisicoes();
    t.comboModoCloseUp(t.comboModo);
    EXPECT_TRUE(caminhos().empty());
}

// The CT-e rules differ from the NF-e ones. After an accepted change the status is read, except
// for FS-DA, and only FS-DA shows the reason box. The calls go to alterarModoFacade(), so the
// confirmation question of the close-up handler is not scripted.
TEST_F(EDocStatus, MudancaDeModoDoCTeNaoRelendoNaRecusa) {
    TF_eDoc& t = telaNFe();
    paginaCTe();
    struct {
        int entrada;
        const char* pedido;
        bool status;
        const char* aviso;
        bool motivo;
    } casos[] = {
        {1, "cte/modo?Modo=FSDA", false,
         "Modo de Emissão alterado com sucesso para Contingência FS-DA\nInforme o Motivo da Contingência.", true},
        {3, "cte/modo?Modo=SVCSP", true, "Modo de Emissão alterado com sucesso para SVC-SP", false},
        {0, "cte/modo?Modo=Normal", true, "Modo de Emissão alterado com sucesso para Normal", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        t.comboModo->setItemIndex(c.entrada);
        t.btnAtualizaStatus->setEnabled(true);
        // The scripted status must name the mode just picked, or the reading that follows the
        // change would move the selector away from it. For SVC-SP it says SVCSP; the other rows
        // get Normal, which does no harm for FS-DA because its status is not asked.
        gateway.status("cte", ManagerEDocFalso::textoStatus(t.cte().obterFormaEmissaoCTe().descricao == "SVC-SP" ? "SVCSP"
                                                                                                            : "Normal"));
        ui.onMessage(c.aviso).ofType(ui::MsgDlgType::Information);
        gateway.limpaRequisicoes();
        t.alterarModoFacade();
        EXPECT_EQ(caminhos().front(), c.pedido);
        EXPECT_EQ(pediu("cte/status"), c.status);
        EXPECT_EQ(t.GroupBoxMotivoContingencia->visible(), c.motivo);
    }
    gateway.recusaModo("cte");
    t.comboModo->setItemIndex(2);
    t.btnAtualizaStatus->setEnabled(true);
    ui.onMessageContaining("Problemas ao alterar Modo!").ofType(ui::MsgDlgType::Error);
    gateway.limpaRequisicoes();
    t.alterarModoFacade();
    // The whole list is the one refused request: unlike the NF-e and MDF-e, the CT-e does not read
    // the status again.
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"cte/modo?Modo=SVCRS"}));
}

// An accepted contingency sends the mode request alone, with no status after it. A refused return
// to normal reads the status again, and the gateway's answer puts the selector back on
// contingency.
TEST_F(EDocStatus, MudancaDeModoDoMDFeRelendoNaRecusa) {
    TF_eDoc& t = telaNFe();
    paginaMDFe();
    t.comboModo->setItemIndex(1);
    ui.onMessage("Modo de Emissão alterado com sucesso para Contingência \nInforme o Motivo da Contingência.");
    gateway.limpaRequisicoes();
    t.alterarModoFacade();
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"mdfe/modo?Modo=CONTINGENCIA"}));
    EXPECT_TRUE(t.GroupBoxMotivoContingencia->visible());
    gateway.recusaModo("mdfe");
    t.comboModo->setItemIndex(0);
    t.btnAtualizaStatus->setEnabled(true);
    ui.onMessageContaining("Problemas ao alterar Modo!").ofType(ui::MsgDlgType::Error);
    gateway.limpaRequisicoes();
    t.alterarModoFacade();
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"mdfe/modo?Modo=NORMAL", "mdfe/status"}));
    // The gateway is still in contingency.
    EXPECT_EQ(t.comboModo->itemIndex(), 1);
}

TEST_F(EDocStatus, FSDADesabilitadoVoltaEPintaCinza) {
    // The permission is stored as 0, and the screen then adds the "(Desabilitado)" mark to the
    // FS-DA entry.
    TF_eDoc& t = telaNFe(Variant(0));
    ASSERT_FALSE(t.vPermiteContigenciaFSDA);
    ASSERT_EQ(t.comboModo->items()[1], "FS-DA (Desabilitado)");
    // Loading again marks it once.
    t.carregarModosEmissao();
    EXPECT_EQ(t.comboModo->items()[1], "FS-DA (Desabilitado)");
    // Picking the disabled entry returns to the remembered one.
    t.comboModo->selectItem(3);
    EXPECT_EQ(t.comboModo->tag(), 3);
    // selectItem() acts as a user's choice and runs the selection handling. Entry 3 is allowed and
    // is remembered in the selector's tag; entry 1 is disabled, so the index goes back to the 3
    // kept there.
    t.comboModo->selectItem(1);
    EXPECT_EQ(t.comboModo->itemIndex(), 3);
    // Closing up on it: back to Normal, the warning, no request.
    t.comboModo->setItemIndex(1);
    // setItemIndex() above leaves the selector on the disabled entry, so this time it is the
    // close-up that must turn it away. It goes to Normal, not to the remembered entry, and ends
    // before any confirmation question or request.
    ui.onMessage("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.").ofType(ui::MsgDlgType::Warning);
    gateway.limpaRequisicoes();
    t.comboModoCloseUp(t.comboModo);
    EXPECT_EQ(t.comboModo->itemIndex(), 0);
    EXPECT_TRUE(caminhos().empty());
    // Drawing: FS-DA grey (on white when selected), the others white when selected, black otherwise.
    struct {
        int indice;
        bool selecionado;
        ui::Color fundo;
        ui::Color letra;
    } casos[] = {{1, true, ui::clWhite, ui::clGray},
                 {1, false, ui::clWindow, ui::clGray},
                 {0, true, ui::clHighlight, ui::clWhite},
                 {2, false, ui::clWindow, ui::clBlack}};
    const ui::data::Rect r{0, 0, 140, 16};
    // Draws each entry on a recording canvas. The first operation must be the background fill,
    // since a fill made after the text would cover it.
    for (const auto& c : casos) {
        const ui::data::Canvas cv =
            ui::data::drawComboItem(*t.comboModo, c.indice, r, ui::OwnerDrawState{.selected = c.selecionado});
        ASSERT_NE(cv.lastText(), nullptr);
        EXPECT_EQ(cv.lastText()->text, t.comboModo->items()[c.indice]);
        EXPECT_EQ(cv.lastText()->font.color, c.letra) << c.indice;
        EXPECT_EQ(cv.ops().front().kind, ui::data::Canvas::Op::Kind::FillRect);
        EXPECT_EQ(cv.ops().front().brush, c.fundo) << c.indice;
    }
}

// The disabled mark also reaches the CT-e's list of four entries. Only the caption changes: the
// value attached to entry 1 is still 1.
TEST_F(EDocStatus, ModosDoCTeComFSDADesabilitado) {
    TF_eDoc& t = telaNFe(Variant(0));
    paginaCTe();
    t.cte().carregarModosCTe();
    EXPECT_EQ(t.comboModo->items().count(), 4);
    EXPECT_EQ(t.comboModo->items()[1], "FS-DA (Desabilitado)");
    EXPECT_EQ(t.comboModo->items()[3], "SVC-SP");
    EXPECT_EQ(t.comboModo->items().object(1), 1);
}

// ---- Monitor and EPEC list -------------------------------------------------------------------

TEST_F(EDocStatus, MonitorSemIntervaloAvisaUmaVezAoMostrar) {
    TF_eDoc& t = telaNFe();
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 0");
    // Closed so that the screen reads the changed parameters again when it is shown; an open query
    // would still hold the old row.
    t.Q_Parametros->close();
    ui.onMessage("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor "
                 "Verique!")
        .ofType(ui::MsgDlgType::Warning);
    // The check runs while the screen is showing. An interval of 0 must leave the monitor's timer
    // off, not make it fire without pause.
    ui.onModal("F_eDoc").verify([&](ui::Form&) { EXPECT_FALSE(t.TimerStandBy->enabled()); }).close();
    t.showModal();
    // Exactly one message, so showing the screen does not repeat the warning.
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(EDocStatus, MonitorContaTresNotasEPECEAbreALista) {
    // An interval of 2 in the parameters is in minutes and becomes 120000 ms. The first count is
    // made on showing the screen, before the timer has fired, so the alert already says 3.
    TF_eDoc& t = telaNFe();
    epec(e_, 3);
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 2");
    t.Q_Parametros->close();
    ui.onModal("F_eDoc")
        .verify([&](ui::Form&) {
            EXPECT_TRUE(t.TimerStandBy->enabled());
            EXPECT_EQ(t.TimerStandBy->interval(), 120000u);
            EXPECT_TRUE(t.pnlAlerta->visible());
            EXPECT_EQ(t.lblTextoDocumentosPendentes->caption(),
                      "Documentos em Contingência não Autorizados: 3 (Transmitir)");
        })
        .click("btnContingencia")
        .close();
    // Scripted before the screen is shown, because the click on btnContingencia opens this list
    // inside the screen's own modal run.
    ui.onModal("F_eDocContingenciaEPEC")
        .verify([&](ui::Form& f) {
            auto& d = static_cast<TF_eDocContingenciaEPEC&>(f);
            EXPECT_EQ(d.owner(), &t);
            // Nothing sent yet out of three notes; at this point all three also count in the error
            // label, as none is authorised.
            EXPECT_EQ(d.lblTransmQTD->caption(), "0 / 3");
            EXPECT_EQ(d.lblErrosQTD->caption(), "3");
            // Without the screen's resolve there is nothing to transmit with.
            EXPECT_FALSE(d.B_Grava->enabled());
            EXPECT_FALSE(d.b_Resolver->enabled());
        })
        .click("SpeedButton2");
    t.showModal();
    // Outside Normal the list does not open.
    t.comboModo->setItemIndex(3);
    ui.onMessage("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique")
        .ofType(ui::MsgDlgType::Warning);
    t.btnContingenciaClick(t.btnContingencia);
    // The two forms are the screen and the list opened earlier; the refused click adds no third.
    EXPECT_EQ(ui.formsShown().size(), 2u);
}

TEST_F(EDocStatus, ListaEPECTransmiteAsNotasPeloResolveDaTela) {
    TF_eDoc& t = telaNFe();
    epec(e_, 2);
    // Notes of another company stay out.
    epec(empresa(), 1);
    auto* d = new TF_eDocContingenciaEPEC(t);
    std::vector<double> entregues;
    // Stands in for the screen's resolve. The list hands over its notes through the CLAUSULA_IN
    // table under key 1, not through the argument; this function collects the numbers found there
    // and then marks the company's EPEC notes as authorised, as a successful transmission would.
    d->resolver = [&](db::Query*) {
        db::Query q("Q_Chave");
        // The query is put on the module's connection, the one through which the list's keys are
        // read here.
        framework::NaConexaoModulo(q);
        q.setSql("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1");
        q.open();
        for (; !q.eof(); q.next()) entregues.push_back(q.field(0).asFloat());
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE FORMA_EMISSAO = 4 AND CODIGO_EMPRESA = :1",
                      {Variant(e_)});
    };
    ui.onModal("F_eDocContingenciaEPEC")
        .verify([&](ui::Form&) { EXPECT_EQ(d->lblTransmQTD->caption(), "0 / 2"); })
        .click("B_Grava")
        // The notes processed stay listed, now authorised.
        .click("b_localiza")
        .verify([&](ui::Form&) {
            EXPECT_EQ(d->lblAutorizadosQTD->caption(), "2");
            EXPECT_EQ(d->lblErrosQTD->caption(), "0");
            EXPECT_TRUE(d->B_Grava->enabled());
        })
        .click("SpeedButton2");
    d->showModal();
    d->free();
    // Two entries over the whole run, so the notes were handed over in one go and none was
    // delivered twice.
    EXPECT_EQ(entregues.size(), 2u);
}

// ---- Certificate ---------------------------------------------------------------------------

TEST_F(EDocStatus, CertificadoPelosDiasComOPadraoDe50) {
    // The days left are counted between dates, and the warning starts below 50: 49 days warns in
    // red, while 50 gives no text and no red.
    TF_eDoc& t = telaNFe();
    // The workstation's today is the database's.
    const core::DateTime hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
    // Fixes the clock inside the database's day and not at its start, so the count must go by date
    // and ignore the time of day.
    core::Clock::set([hoje] { return hoje + 0.4; });
    struct {
        int dias;
        const char* aviso;
        bool vermelho;
    } casos[] = {{-1, "O Certificado Digital expirou!", true},
                 {0, "O Certificado Digital Vence Hoje!", true},
                 {12, "Faltam 12 Dia(s) para vencer o Certificado Digital!", true},
                 {49, "Faltam 49 Dia(s) para vencer o Certificado Digital!", true},
                 {50, "", false},
                 {60, "", false}};
    for (const char* tipo : {"nfe", "cte", "mdfe", "nfse"})
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(tipo) + " " + std::to_string(c.dias));
            // The colour is reset before each case; otherwise the 50-day row would still find the
            // red set for 49 days.
            ui::Font f = t.lblInfoDataCertificado->font();
            f.color = ui::clWindowText;
            t.lblInfoDataCertificado->setFont(f);
            gateway.vencimentoCertificadoEmDias(c.dias);
            gateway.limpaRequisicoes();
            t.VerificaVencimentoCertificado(tipo);
            EXPECT_EQ(t.lblInfoCertificado->caption(), c.aviso);
            EXPECT_EQ(t.lblInfoDataCertificado->font().color == ui::clRed, c.vermelho);
            // The date in the form dd/mm/yyyy and one blank take 11 characters, so the time starts
            // at index 11.
            EXPECT_EQ(t.lblInfoDataCertificado->caption().substr(11), "10:00:00");
            ASSERT_TRUE(gateway.ultima());
            // Each document type asks its own service for the certificate, for example
            // "mdfe/modo".
            EXPECT_EQ(gateway.ultima()->caminho, std::string(tipo) + "/modo");
        }
}

// The group and the city contain "&" and "=", which separate fields in a query string. Unencoded,
// the group would be cut to "G" and the city would add a second Grupo field with the value OUTRO.
TEST_F(EDocStatus, CertificadoComGrupoECidadeCodificados) {
    // Built by hand and not with telaNFe(), which has no parameter for the group. The gateway gets
    // credentials for the same group, so the request is not refused.
    e_ = empresa({}, "G&X=1");
    gateway.credenciais("G&X=1", "edoc", kSenha);
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET CIDADE = 'São Paulo&Grupo=OUTRO' WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    const NotaCriada n = nota(e_);
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ASSERT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
    tela->VerificaVencimentoCertificado("nfse");
    ASSERT_TRUE(gateway.ultima());
    const RequisicaoRecebida q = *gateway.ultima();
    // campo() gives the values as the gateway understands them and must return them whole, while
    // the raw query must not contain "&X=1" as a field of its own.
    EXPECT_EQ(q.campo("Grupo"), "G&X=1");
    EXPECT_EQ(q.campo("nomecidade"), "São Paulo&Grupo=OUTRO");
    EXPECT_EQ(q.query.find("&X=1"), std::string::npos);
    // A failure: the box, the labels as they were.
    tela->lblInfoDataCertificado->setCaption("antes");
    gateway.falha("nfe/modo", Falha{.texto = "Certificado não cadastrado"});
    // The failure is told in a message box. The "antes" marker then proves that the date label was
    // not overwritten or emptied.
    ui.onMessageContaining("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                           "eDoc!\n")
        .ofType(ui::MsgDlgType::Error);
    tela->VerificaVencimentoCertificado("nfe");
    EXPECT_EQ(tela->lblInfoDataCertificado->caption(), "antes");
}

} // namespace
