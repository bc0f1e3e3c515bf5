// The production wiring: the module's screens and services built as the
// module builds them (after the host's DBSync on a new demo database, the
// list through Ex_F_NotasEntrada, the e-document screen through the list's
// "e&Doc", the payable-title screens through their list's buttons, the
// point-of-sale interface through its own entry, the screens of the suite
// menu and the receivables' slip run through the menu's entries), never set
// up by the test. Each hook a button or an entry relies
// on is one row of the table below, checked on the object production built;
// every screen is also swept for a shown button without an action.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EntradasSuite.h"
#include "NotasEntrada.h"
#include "boleto/BoletosTituloReceber.h"
#include "boleto/U_EdocImpressaoBoleto.h"
#include "core/datetime.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/operations/U_FormularioPersonalizado.h"
#include "edoc/operations/U_ImprimeDocumento.h"
#include "edoc/operations/U_eDocDialogos.h"
#include "edoc/pos/U_PDV.h"
#include "framework/ConsultaModulo.h"
#include "incoming/header/U_NotasEntrada.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;

// What production built, while it lives (each entry below fills its own).
struct Producao {
    TF_NotasEntrada* lista = nullptr;
    TF_eDoc* edoc = nullptr;
    TF_Titulo_Pagar_Detalhe* detalheTitulo = nullptr;
    TF_Titulo_Pagar_Detalhe_Modalidade* modalidade = nullptr;
    PDV::InterfacePDV* pdv = nullptr;
    // The receivables' slip run, seen while it runs: its form's mode.
    std::optional<bool> boletoModoTelaReceber;
};

// One hook: its name as the code calls it, the entry that builds its object,
// and whether production set it. An e-document hook is one more row on
// "TF_eDoc".
struct Gancho {
    const char* nome;
    const char* entrada;
    std::function<bool(Producao&)> ligado;
};

const std::vector<Gancho>& ganchos() {
    static const std::vector<Gancho> tabela = {
        // The title of a closed invoice opens its payment modality locked.
        {"v_nota_entrada_fechado", "TF_Titulo_Pagar_Detalhe_Modalidade",
         [](Producao& p) { return p.detalheTitulo->v_nota_entrada_fechado && !p.modalidade->B_Grava->enabled(); }},
        // The origin's change step runs once the group has written ORIGEM.
        {"RG_Origem.OnChange", "TF_Titulo_Pagar_Detalhe",
         [](Producao& p) { return static_cast<bool>(p.detalheTitulo->RG_Origem->OnChange); }},
        // A resolve lets the counter's window messages run.
        {"processaMensagens", "PDV::InterfacePDV", [](Producao& p) { return static_cast<bool>(p.pdv->processaMensagens); }},
        // The pre-printed invoices' print sets its 18 by 18 form.
        {"SetCustomForm", "TF_eDoc",
         [](Producao& p) {
             LayoutNotaFiscal::esqueceFormulario();
             p.edoc->AtribuiPropriedadesImpressora();
             const auto f = LayoutNotaFiscal::formularioAtual();
             LayoutNotaFiscal::esqueceFormulario();
             return f && f->nome == "Custom" && f->larguraMm == 180 && f->alturaMm == 180;
         }},
        // The print panel's cancellations ("Integral", "Formulário").
        {"cancelarSelecaoImpressa", "TF_eDoc",
         [](Producao& p) { return static_cast<bool>(p.edoc->cancelarSelecaoImpressa); }},
        {"verificarSelecaoCancelamento", "TF_eDoc",
         [](Producao& p) { return static_cast<bool>(p.edoc->verificarSelecaoCancelamento); }},
        // "Reenvia Email" on the shipping list: the carrier's e-mail and the expedition file.
        {"enviarEmailTransportadora", "TF_eDoc",
         [](Producao& p) { return static_cast<bool>(p.edoc->enviarEmailTransportadora); }},
        {"enviarLayoutExpedicao", "TF_eDoc",
         [](Producao& p) { return static_cast<bool>(p.edoc->enviarLayoutExpedicao); }},
        // A shipping list opened looks up the CT-e trip of its notes with the screen's own query.
        {"Q_VerificaFat_NFe_CTe", "Romaneios",
         [](Producao& p) { return p.edoc && p.edoc->cte().Q_VerificaFat_NFe_CTe->active(); }},
        // "Boletos a Receber" runs the slips in the receivables screen's mode.
        {"ImpressaoBoletoPelaTelaTituloReceber", "Boletos a Receber",
         [](Producao& p) { return p.boletoModoTelaReceber.value_or(false); }},
    };
    return tabela;
}

// Buttons of the e-document screen still waiting for their action, with the
// entries that open the screen where they show without it: each one fails
// the sweep once it has it there, so that it leaves this list.
const std::map<std::string, std::set<std::string>> kSemAcaoAinda = {
};

// The shown buttons of a form without an action: a button, speed button or
// tool button that shows (it and every parent, a page by its tab) and has
// neither a click handler nor a modal result.
std::vector<std::string> botoesSemAcao(ui::Form& f, const std::string& entrada) {
    std::vector<std::string> faltas;
    auto mostrado = [](const ui::Control* c) {
        for (; c; c = c->parent()) {
            if (auto* aba = dynamic_cast<const ui::TabSheet*>(c); aba && !aba->tabVisible()) return false;
            if (!c->visible() && !dynamic_cast<const ui::Form*>(c)) return false;
        }
        return true;
    };
    const std::function<void(ui::Component&)> varre = [&](ui::Component& dono) {
        for (int i = 0; i < dono.componentCount(); ++i) {
            ui::Component* c = dono.component(i);
            if (dynamic_cast<ui::Form*>(c)) continue;   // a screen it owns is swept as built
            auto* controle = dynamic_cast<ui::Control*>(c);
            const bool botao = dynamic_cast<ui::Button*>(c) || dynamic_cast<ui::SpeedButton*>(c) ||
                               dynamic_cast<ui::ToolButton*>(c);
            if (botao && mostrado(controle)) {
                auto* b = dynamic_cast<ui::Button*>(c);
                const bool acao = static_cast<bool>(controle->OnClick) || (b && b->modalResult() != ui::mrNone);
                const std::string nome = f.name() + "." + c->name();
                const auto ainda = kSemAcaoAinda.find(nome);
                const bool aindaSem = ainda != kSemAcaoAinda.end() && ainda->second.count(entrada) > 0;
                if (!acao && !aindaSem) faltas.push_back(nome + " (" + controle->caption() + ")");
                if (acao && aindaSem) faltas.push_back(nome + " has its action now: it leaves the list of those still without");
            }
            varre(*c);
        }
    };
    varre(f);
    return faltas;
}

class ProducaoLigada : public ::testing::Test {
protected:
    ProducaoLigada()
        : demo(suitedb::testing::opcoesDemoPequena("producao-ligada")), sessao(demo.entra("DEMO", "papel")) {
        // Whatever the screens ask on the way (the absent gateway, the
        // certificate) is answered; the rows and the sweep decide.
        ui.onMessageContaining("").answer(ui::mrOk).always();
        ui.setReportUnused(false);
        // The demo user's preference names the printer of the pre-printed forms.
        demo.dono().execute("INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, IMPRESSORA, "
                            "UTILIZA_IMPRESSAO_EDOC) SELECT 900, F.ID_ENTIDADE, 'Formulários', 0 "
                            "FROM VELTA_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = 'DEMO'");
        DBSync(nullptr, sessao.handle(), nullptr);
    }
    ~ProducaoLigada() override { LibExit(); }

    Variant valor(const std::string& sql) { return sessao.selectValue(sql); }

    // The entries that build each hook's object and visit it while it lives.
    void constroi(const std::string& entrada, const std::function<void(ui::Form*)>& visita) {
        if (entrada == "TF_NotasEntrada" || entrada == "TF_eDoc") {
            ui.onModal("F_NotasEntrada")
                .verify([&](ui::Form& f) {
                    p.lista = F_NotasEntrada;
                    if (entrada == "TF_NotasEntrada") return visita(&f);
                    // An invoice whose NF-e the company issued (the screen opens on no
                    // other), found as a user finds it: its company, its book day.
                    const Variant nota =
                        valor("SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN "
                              "VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                              "WHERE N.SITUACAO = 'F' AND F.EMITENTE = 1");
                    ASSERT_FALSE(nota.isNull()) << "no closed invoice of the demo with its own NF-e";
                    TF_NotasEntrada& l = *F_NotasEntrada;
                    ASSERT_TRUE(l.Combo_Empresa->selectKey(sessao.selectValue(
                        "SELECT CODIGO_EMPRESA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                        {nota})));
                    const double livro = sessao
                                             .selectValue("SELECT DATA_LIVRO FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                                                          "SEQUENCIAL_NOTA_ENTRADA = :1",
                                                          {nota})
                                             .toDouble();
                    l.EditDataInicial->setDate(core::dateOf(livro));
                    l.EditDataFinal->setDate(core::dateOf(livro));
                    l.b_executa->click();
                    db::Query& q = *l.Q_Nota_Entrada;
                    ASSERT_TRUE(q.locate("SEQUENCIAL_NOTA_ENTRADA", nota)) << "the invoice is not on the list";
                    ui.onModal("F_eDoc")
                        .verify([&](ui::Form& e) {
                            p.edoc = F_eDoc;
                            visita(&e);
                        })
                        .close();
                    F_NotasEntrada->BtneDoc->click();
                    EXPECT_NE(p.edoc, nullptr) << "the e-document screen did not open";
                })
                .close();
            Ex_F_NotasEntrada(nullptr, 1);
            p.lista = nullptr;
            p.edoc = nullptr;
            return;
        }
        if (entrada == "TF_Titulo_Pagar_Detalhe" || entrada == "TF_Titulo_Pagar_Detalhe_Modalidade") {
            // As the invoice header opens a title: the list and its detail screen.
            const Variant titulo =
                valor("SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR T "
                      "JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                      "WHERE N.SITUACAO = 'F' AND EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M "
                      "WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
            ASSERT_FALSE(titulo.isNull()) << "no title of a closed invoice with a modality in the demo";
            ui::application().createForm(F_Titulo_Pagar);
            F_Titulo_Pagar_Detalhe = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
            F_Titulo_Pagar->setDetalhe(F_Titulo_Pagar_Detalhe);
            db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
            q.paramByName("CHAVE").setValue(titulo);
            q.paramByName("EMPRESA").setAsFloat(0);
            q.paramByName("USUARIO").setAsString("DEMO");
            for (const char* s : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.paramByName(s).setAsString("S");
            q.open();
            ui.onModal("TF_Titulo_Pagar_Detalhe")
                .verify([&](ui::Form& d) {
                    p.detalheTitulo = F_Titulo_Pagar_Detalhe;
                    if (entrada == "TF_Titulo_Pagar_Detalhe") return visita(&d);
                    ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
                        .verify([&](ui::Form& m) {
                            p.modalidade = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade*>(&m);
                            visita(&m);
                        })
                        .close();
                    F_Titulo_Pagar_Detalhe->PageControl1->setActivePage(F_Titulo_Pagar_Detalhe->TS_Modalidade);
                    F_Titulo_Pagar_Detalhe->SpeedButton2->click();
                    EXPECT_NE(p.modalidade, nullptr) << "the modality screen did not open";
                    F_Titulo_Pagar_Detalhe->Cancela();
                })
                .close();
            F_Titulo_Pagar->B_Altera->click();
            F_Titulo_Pagar_Detalhe->free();
            F_Titulo_Pagar->free();
            F_Titulo_Pagar_Detalhe = nullptr;
            F_Titulo_Pagar = nullptr;
            p.detalheTitulo = nullptr;
            p.modalidade = nullptr;
            return;
        }
        if (entrada == "PDV::InterfacePDV") {
            // As a point-of-sale program: its own connection.
            db::Database caixa("ConexaoCaixa");
            caixa.adopt(sessao.handle());
            PDV::InterfacePDV pdv(caixa);
            p.pdv = &pdv;
            visita(nullptr);
            p.pdv = nullptr;
            return;
        }
        if (entrada == "Boletos a Receber") {
            DefineTelaEDocBoleto([this] {
                if (F_eDocImpressaoBoleto) p.boletoModoTelaReceber = F_eDocImpressaoBoleto->ImpressaoBoletoPelaTelaTituloReceber;
                return TelaEDocBoleto{};
            });
            // As the suite menu's "Boletos a Receber" runs it.
            const Variant receber = valor("SELECT MIN(SEQUENCIAL_TITULO_RECEBER) FROM VELTA_FIN.TITULO_RECEBER");
            entry::AbreEntradaSuite(entry::EntradaSuite::BoletosReceber, receber.isNull() ? 0.0 : receber.toDouble());
            DefineTelaEDocBoleto(nullptr);
            visita(nullptr);
            return;
        }
        if (entrada == "TF_ImprimeDocumento") {
            ui::Ptr<TF_ImprimeDocumento> f = ui::make<TF_ImprimeDocumento>(&ui::application());
            f->show();
            visita(f.get());
            f->free();
            return;
        }
        if (entrada == "TF_eDoc_Impressao_Comprovantes") {
            ui::Ptr<TF_eDoc_Impressao_Comprovantes> f = ui::make<TF_eDoc_Impressao_Comprovantes>(&ui::application());
            f->show();
            visita(f.get());
            f->free();
            return;
        }
        for (const entry::DescricaoEntradaSuite& d : entry::EntradasSuite()) {
            if (entrada != d.legenda || !*d.tela) continue;
            // As the suite menu opens it, on the demo's first document of its list.
            double documento = 0;
            if (*d.documentos) {
                db::sqlite::Result r = sessao.query(d.documentos);
                ASSERT_FALSE(r.rows.empty()) << "no document of the demo for " << entrada;
                documento = r.rows.front().at(0).toDouble();
            }
            ui.onModal(d.tela)
                .verify([&](ui::Form& f) {
                    p.edoc = dynamic_cast<TF_eDoc*>(&f);
                    visita(&f);
                })
                .close();
            entry::AbreEntradaSuite(d.entrada, documento);
            p.edoc = nullptr;
            return;
        }
        FAIL() << "no entry builds " << entrada;
    }

    suitedb::testing::DemoPequena demo;
    db::sqlite::Session sessao;
    ui::testing::ScriptedBackend ui;
    Producao p;
};

TEST_F(ProducaoLigada, CadaGanchoLigadoENenhumBotaoMostradoSemAcao) {
    std::vector<std::string> entradas = {"TF_NotasEntrada", "TF_ImprimeDocumento", "TF_eDoc_Impressao_Comprovantes"};
    for (const Gancho& g : ganchos())
        if (std::find(entradas.begin(), entradas.end(), g.entrada) == entradas.end()) entradas.push_back(g.entrada);
    // Every screen of the suite menu, as its entry opens it. They come last:
    // the e-document screen keeps the user's print preference when it closes,
    // and the rows above read the one the fixture gave.
    for (const entry::DescricaoEntradaSuite& d : entry::EntradasSuite())
        if (*d.tela) entradas.push_back(d.legenda);
    std::set<std::string> verificados;
    for (const std::string& entrada : entradas) {
        SCOPED_TRACE(entrada);
        bool visitada = false;
        constroi(entrada, [&](ui::Form* f) {
            visitada = true;
            for (const Gancho& g : ganchos()) {
                if (entrada != g.entrada) continue;
                verificados.insert(g.nome);
                EXPECT_TRUE(g.ligado(p)) << g.nome << " is not set where production builds " << entrada;
            }
            if (f)
                for (const std::string& falta : botoesSemAcao(*f, entrada)) ADD_FAILURE() << "shown without an action: " << falta;
        });
        EXPECT_TRUE(visitada) << entrada << " was not built";
    }
    EXPECT_EQ(verificados.size(), ganchos().size());
}

} // namespace
