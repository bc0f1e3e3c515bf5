// The screens the suite menu opens, each opened by its entry (as the stand-in
// library of the suite's other modules opens it) on a document of a new small
// demo database after the host's DBSync, with the stand-in gateway answering
// the demo's company: each screen shows its document, passes the layout check
// and takes the robot's walk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "EntradasSuite.h"
#include "NotasEntrada.h"
#include "U_PesquisaGlobal.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/sqlite/session.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/RoboTelas.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "io/process.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;
using entry::EntradaSuite;

// One entry: the document it opens on (the first value of `documento`), what
// the screen shows of it, and what the walk may meet there.
struct CasoEntrada {
    EntradaSuite entrada;
    const char* documento;  // SQL on the demo; empty for an entry on no document
    std::function<std::string(ui::Form&)> mostra;  // empty when right, else what it showed
    std::vector<std::string> dialogos;
};

std::string linhas(db::DataSet* d, int minimo, const char* oque) {
    if (!d || !d->active()) return std::string(oque) + " is not open";
    if (d->recordCount() < minimo)
        return std::string(oque) + " has " + std::to_string(d->recordCount()) + " rows, " + std::to_string(minimo) +
               " expected";
    return {};
}

std::string paginaEDoc(ui::TabSheet* pagina, db::Query* lista, int minimo) {
    if (!F_eDoc) return "no F_eDoc";
    for (ui::TabSheet* p : F_eDoc->PaginasOutrosDocumentos())
        if (p != pagina && p->tabVisible()) return "the page " + p->caption() + " shows too";
    if (!pagina->tabVisible()) return "the page " + pagina->caption() + " is hidden";
    return linhas(lista, minimo, "the page's list");
}

const std::vector<CasoEntrada>& casos() {
    static const std::vector<CasoEntrada> tabela = {
        {EntradaSuite::Romaneios, "SELECT MIN(SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.V_NOTAS_ROMANEIO",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetRomaneio, F_eDoc->paginaRomaneio().Q_Romaneio, 1); }},
        {EntradaSuite::Viagens, "SELECT MIN(ID_CTE_VIAGEM) FROM VELTA_FIS.CTE_VIAGEM",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetViagem, F_eDoc->cte().Q_Viagem, 1); }},
        {EntradaSuite::OrdemCompra, "SELECT MIN(ID_ORDEM_COMPRA_GADO) FROM VELTA_PEC.ACERTO",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetOrdemCompra, F_eDoc->paginaOrdemCompra().Q_OrdemCompra, 1); }},
        {EntradaSuite::CTe, "SELECT MIN(ID_CTE) FROM VELTA_FIS.CTE WHERE SITUACAO = 'D'",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetCTe, F_eDoc->cte().Q_Cte, 1); }},
        {EntradaSuite::MDFe, "SELECT MIN(ID_MDFE) FROM VELTA_FIS.MDFE",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetMDFe, F_eDoc->paginaMDFe().Q_MDFe, 1); }},
        {EntradaSuite::NFSe, "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE ESPECIE = 'NFSE'",
         [](ui::Form&) { return paginaEDoc(F_eDoc->TabSheetNFSe, F_eDoc->paginaNFSe().Q_NFSe, 1); }},
        {EntradaSuite::NFeSaida,
         "SELECT MIN(N.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_MAT.NOTA_SAIDA S "
         "ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.ESPECIE = 'NFE'",
         [](ui::Form&) { return linhas(F_eDoc->Q_NFe, 1, "the NF-e list"); }},
        // An authorised outgoing note: its certificates are offered.
        {EntradaSuite::NFeSaida,
         "SELECT MIN(N.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_MAT.NOTA_SAIDA S "
         "ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.ESPECIE = 'NFE' AND N.SITUACAO = 'A' AND N.ORIGEM = 'A' "
         "AND N.CODIGO_EMPRESA = 1",
         [](ui::Form&) {
             if (!F_eDoc->BtnCertificados->visible()) return std::string("\"Certificados\" is not shown");
             return linhas(F_eDoc->Q_NFe, 1, "the NF-e list");
         }},
        {EntradaSuite::TitulosPagar, "",
         [](ui::Form& f) {
             auto* recibo = f.find<ui::Control>("B_Recibo");
             if (!recibo || !recibo->visible()) return std::string("\"&Recibo\" is not shown");
             return std::string();
         }},
        {EntradaSuite::Bancos, "", [](ui::Form&) { return std::string(); }},
        {EntradaSuite::LayoutsNota, "", [](ui::Form&) { return std::string(); }},
        {EntradaSuite::ModelosDocumento, "", [](ui::Form&) { return std::string(); }},
        {EntradaSuite::Monitoramento, "SELECT MIN(SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = 1",
         [](ui::Form&) {
             TF_IntegracaoMonitoramentoViagens& t = *F_IntegracaoMonitoramentoViagens;
             for (ui::Button* b : {t.btn_Envia, t.btnCorrige, t.btnCancela})
                 if (!b->visible()) return "\"" + b->caption() + "\" is hidden";
             return linhas(t.Q_Romaneio, 1, "the load");
         }},
        // An order of the company that routes with Ravex: the routing actions show.
        {EntradaSuite::Roteirizacao,
         "SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R "
         "ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO JOIN VELTA_VEN.PARAMETROS V "
         "ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE V.LAYOUT_INTEGRACAO = 'X'",
         [](ui::Form& f) {
             TF_IntegracaoMonitoramentoViagens& t = *F_IntegracaoMonitoramentoViagens;
             for (const char* b : {"btnProcessaRetorno", "btnCancelaRota", "btnEnviaCarga", "btnEnviaPedidos",
                                   "btnAlteraPontoReferencia", "btnAlteraVeiculo"}) {
                 auto* c = f.find<ui::Control>(b);
                 if (!c || !c->visible()) return std::string(b) + " is not shown";
             }
             if (t.btn_Envia->visible()) return std::string("the monitoring's \"Envia\" shows");
             if (t.vPedidoRoteirizacao == 0 || t.vCodigoVeiculoRoteirizacao == 0)
                 return std::string("the order or the vehicle of the routing is not set");
             return std::string();
         }},
        // An order of a company on another provider (Trafegus): no routing
        // action shows, nor the monitoring's, and the screen says why.
        {EntradaSuite::Roteirizacao,
         "SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R "
         "ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO JOIN VELTA_VEN.PARAMETROS V "
         "ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE V.LAYOUT_INTEGRACAO = 'T'",
         [](ui::Form& f) {
             TF_IntegracaoMonitoramentoViagens& t = *F_IntegracaoMonitoramentoViagens;
             for (const char* b : {"btnProcessaRetorno", "btnCancelaRota", "btnEnviaCarga", "btnEnviaPedidos",
                                   "btnAlteraPontoReferencia", "btnAlteraVeiculo", "btn_Envia", "btnCorrige",
                                   "btnCancela"}) {
                 auto* c = f.find<ui::Control>(b);
                 if (c && c->visible()) return std::string(b) + " shows";
             }
             for (const auto& l : t.memoRetorno->logLines())
                 if (l.text.find("A roteirização usa a integração Ravex") != std::string::npos) return std::string();
             return std::string("the screen does not say the routing needs Ravex");
         }},
    };
    return tabela;
}

class EntradasSuiteNoDemo : public ::testing::Test {
protected:
    EntradasSuiteNoDemo()
        : demo(suitedb::testing::opcoesDemoPequena("entradas-suite")), sessao(demo.entra("DEMO", "papel")) {
        gateway.credenciais("DEMO", "demo", "demo-edoc");
        gateway.vencimentoCertificado("30/06/2027 23:59:59");
        for (const char* tipo : {"cte", "mdfe"})
            gateway.status(tipo, ClienteEDoc::testing::ManagerEDocFalso::textoStatus("Normal", "\r\n", "Homologação"));
        gateway.iniciar();
        demo.dono().execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(gateway.porta())});
        DBSync(nullptr, sessao.handle(), nullptr);
    }
    ~EntradasSuiteNoDemo() override { LibExit(); }

    double documento(const char* sql) {
        if (!*sql) return 0;
        const Variant v = sessao.selectValue(sql);
        EXPECT_FALSE(v.isNull()) << "no document of the demo for " << sql;
        return v.isNull() ? 0 : v.toDouble();
    }

    suitedb::testing::DemoPequena demo;
    db::sqlite::Session sessao;
    ClienteEDoc::testing::ManagerEDocFalso gateway;
    ui::testing::ScriptedBackend ui;
};

TEST_F(EntradasSuiteNoDemo, CadaTelaMostraOSeuDocumentoEPassaPeloRobo) {
    ui.setReportUnused(false);
    std::map<std::string, int> vistas;
    for (const CasoEntrada& c : casos()) {
        const entry::DescricaoEntradaSuite& d = entry::Descricao(c.entrada);
        SCOPED_TRACE(d.legenda);
        bool abriu = false;
        ui.onModal(d.tela)
            .verify([&](ui::Form& f) {
                abriu = true;
                EXPECT_EQ(c.mostra(f), "");
                EXPECT_TRUE(ui::testing::screenLooksRight(f, std::string("EntradaSuite-") + d.legenda +
                                                                  (++vistas[d.legenda] > 1 ? "-2" : "")));
                ui::testing::WalkOptions o;
                o.dialogs = c.dialogos;
                EXPECT_TRUE(framework::testing::PasseioDaTela(f, o));
            })
            .close();
        entry::AbreEntradaSuite(c.entrada, documento(c.documento));
        EXPECT_TRUE(abriu) << d.tela << " did not open";
    }
}

// The slip run of a receivable title in the receivables screen's mode: the
// demo's title passes the homologation check, and its slip is handed to the
// desktop's opener (the user's emission mode) or to the print spooler.
TEST_F(EntradasSuiteNoDemo, BoletosAReceberEntregaOBoletoDoTitulo) {
    const std::string registro = demo.pasta().file("entregue.txt");
    const std::string programa = demo.pasta().file("abre.sh");
    {
        std::ofstream f(programa);
        f << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << registro << "'\n";
    }
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    io::DesktopPrograms p = io::desktopPrograms();
    const io::DesktopPrograms antes = p;
    p.open = p.print = programa;
    io::setDesktopPrograms(p);
    ui.setReportUnused(false);
    entry::AbreEntradaSuite(EntradaSuite::BoletosReceber,
                            documento("SELECT MIN(SEQUENCIAL_TITULO_RECEBER) FROM VELTA_FIN.TITULO_RECEBER"));
    io::setDesktopPrograms(antes);
    for (const auto& r : ui.records())
        if (r.kind == ui::testing::Record::Kind::Message) ADD_FAILURE() << "shown: " << r.text;
    // The program runs on its own: its record is waited for.
    for (int i = 0; i < 600 && !std::filesystem::exists(registro); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream f(registro);
    std::string arquivo;
    std::getline(f, arquivo);
    EXPECT_NE(arquivo.find(".pdf"), std::string::npos) << arquivo;
}

// The user's pick from the entry's list: the global search dialog over the
// entry's documents; its Cancela opens nothing, its OK the chosen one.
TEST_F(EntradasSuiteNoDemo, AEscolhaDoDocumentoAbreOEscolhidoOuNada) {
    ui.setReportUnused(false);
    ui.onModal("F_PesquisaGlobal").click("B_Cancela");
    EXPECT_FALSE(entry::EscolheEAbreEntradaSuite(EntradaSuite::MDFe));
    double aberto = -1;
    ui.onModal("F_PesquisaGlobal").click("B_OK");
    ui.onModal("F_IntegracaoMonitoramentoViagens")
        .verify([&](ui::Form&) { aberto = F_IntegracaoMonitoramentoViagens->vSequencialRomaneio; })
        .close();
    EXPECT_TRUE(entry::EscolheEAbreEntradaSuite(EntradaSuite::Monitoramento));
    EXPECT_EQ(aberto, sessao.selectValue("SELECT MIN(SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO").toDouble());
}

} // namespace

namespace {

// The monitoring's and the routing's buttons act on the screen as the menu
// opens it: the monitoring's send on a load of the demo's Trafegus company
// reports its steps in the progress log; the routing's alterations, on a
// company whose provider plans no routes, say so in red and send nothing.
TEST_F(EntradasSuiteNoDemo, OsBotoesDoMonitoramentoEDaRoteirizacaoAgem) {
    ui.onMessageContaining("").answer(ui::mrOk).always();
    ui.setReportUnused(false);
    std::vector<ui::ProgressLog::Line> envio;
    ui.onModal("F_IntegracaoMonitoramentoViagens")
        .verify([&](ui::Form&) {
            TF_IntegracaoMonitoramentoViagens& t = *F_IntegracaoMonitoramentoViagens;
            t.btn_Envia->click();
            envio = t.memoRetorno->logLines();
        })
        .close();
    entry::AbreEntradaSuite(EntradaSuite::Monitoramento,
                            documento("SELECT MIN(R.SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO R "
                                      "JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
                                      "WHERE P.LAYOUT_INTEGRACAO = 'T'"));
    EXPECT_FALSE(envio.empty()) << "the send wrote nothing in the progress log";

    // On an order of a company that does not route with Ravex the two
    // alterations are not offered: the screen says why, once.
    std::vector<ui::ProgressLog::Line> semRavex;
    bool alteracoesVisiveis = true;
    ui.onModal("F_IntegracaoMonitoramentoViagens")
        .verify([&](ui::Form& f) {
            alteracoesVisiveis = f.find<ui::Button>("btnAlteraPontoReferencia")->visible() ||
                                 f.find<ui::Button>("btnAlteraVeiculo")->visible();
            semRavex = F_IntegracaoMonitoramentoViagens->memoRetorno->logLines();
        })
        .close();
    entry::AbreEntradaSuite(EntradaSuite::Roteirizacao,
                            documento("SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P "
                                      "JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                                      "JOIN VELTA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                      "WHERE V.LAYOUT_INTEGRACAO = 'T'"));
    EXPECT_FALSE(alteracoesVisiveis);
    std::size_t avisos = 0;
    for (const auto& l : semRavex)
        if (l.text.find("A roteirização usa a integração Ravex") != std::string::npos) {
            ++avisos;
            EXPECT_EQ(l.color, ui::clHighlight);
        }
    EXPECT_EQ(avisos, 1u);

    // On the Ravex company's order each alteration starts with the provider's log-in.
    std::vector<ui::ProgressLog::Line> alteracoes;
    ui.onModal("F_IntegracaoMonitoramentoViagens")
        .verify([&](ui::Form& f) {
            f.find<ui::Button>("btnAlteraPontoReferencia")->click();
            f.find<ui::Button>("btnAlteraVeiculo")->click();
            alteracoes = F_IntegracaoMonitoramentoViagens->memoRetorno->logLines();
        })
        .close();
    entry::AbreEntradaSuite(EntradaSuite::Roteirizacao,
                            documento("SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P "
                                      "JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                                      "JOIN VELTA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                      "WHERE V.LAYOUT_INTEGRACAO = 'X'"));
    EXPECT_FALSE(alteracoes.empty());
    for (const auto& l : alteracoes) EXPECT_EQ(l.text.find("A roteirização usa a integração Ravex"), std::string::npos) << l.text;
}

} // namespace
