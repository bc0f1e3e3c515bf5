// The invoice header on a new small demo database, as a new user meets it:
// the payable titles of every invoice on a page of their own, with the check
// of their total on both ways the user saves and closes; no "Dados alterados"
// question after a saved item change or on untouched return and species
// items; a return item that keeps its warehouse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "incoming/header/U_NotasEntrada.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "incoming/item/U_NotasEntradaDetalheItem.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemDevolucao.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemEspecie.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/database.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

const char* const kDadosAlterados = "Dados alterados. Deseja gravar o registro?";

// Runs a user event: what it raises goes to the application's handling.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

class CabecalhoDemo : public ::testing::Test {
protected:
    void SetUp() override { InstalaTelaItemEntradaSuprimentos(); }
    void TearDown() override {
        InstalaTelaItemEntrada({});
        if (F_NotasEntrada) F_NotasEntrada->free();
    }

    core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        auto q = framework::ConsultaModulo(sql, "Q_Teste");
        for (std::size_t i = 0; i < binds.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(binds[i]);
        q->open();
        return q->isEmpty() ? core::Variant() : q->field(0).value();
    }
    double numero(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        const core::Variant v = valor(sql, binds);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    void executa(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        auto q = framework::ConsultaModulo(sql, "Q_Teste");
        for (std::size_t i = 0; i < binds.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(binds[i]);
        q->execSQL();
    }

    // The list shown modally with every invoice of the demo (the whole period,
    // every state); `passos` runs while it shows.
    void naLista(const std::function<void(TF_NotasEntrada&)>& passos) {
        ui::application().createForm(F_NotasEntrada);
        TF_NotasEntrada* lista = F_NotasEntrada;
        ui.onModal("F_NotasEntrada")
            .verify([&](ui::Form&) {
                lista->EditDataInicial->setDate(core::Clock::today() - 800);
                for (ui::CheckBox* c : {lista->CkbFechadas, lista->CkbCanceladas, lista->CkbDenegadas})
                    c->setChecked(true);
                passos(*lista);
            })
            .close();
        lista->showModal();
        if (F_NotasEntrada == lista) F_NotasEntrada = nullptr;
        lista->free();
    }
    // The list on the invoice with that key (its company chosen first).
    static void vaiPara(TF_NotasEntrada& l, double chave) {
        db::Query& notas = *l.Q_Nota_Entrada;
        if (notas.active() && notas.locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(chave))) return;
        db::Query& e = *l.Q_Empresa;
        for (e.first(); !e.eof(); e.next()) {
            const core::Variant empresa = e.fieldByName("CODIGO_EMPRESA").value();
            notas.close();
            notas.open();
            if (notas.locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(chave))) return;
            ASSERT_TRUE(e.locate("CODIGO_EMPRESA", empresa));
        }
        FAIL() << "invoice " << chave << " not in the list";
    }
    // "Altera" on the invoice; `passos` runs on the header, then `fecha`
    // (a click on its button) closes it.
    void noCabecalho(TF_NotasEntrada& l, double chave, const std::function<void(TF_NotasEntradaDetalhe&)>& passos,
                     const char* fecha = "B_Sair") {
        vaiPara(l, chave);
        ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).click(fecha);
        l.B_Altera->click();
    }

    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("cabecalho-demo")};
    ui::testing::ScriptedBackend ui;
};

// Every invoice offers its titles: the page "Vencimentos" with the grid and
// its three buttons, whatever the origin and the cost-distribution setting
// (which keeps ruling the page "Financeiro"); "Adiciona" opens a new title.
// A customer return opens it when its customer is a supplier entity; the
// demo's return customers are not, and the command says so.
TEST_F(CabecalhoDemo, TitulosEmTodaNotaPorOrigemEConfiguracao) {
    struct Caso {
        double chave;
        const char* origem;
        bool abre;
    } casos[] = {{15, "A", true}, {20, "E", true}, {10, "D", false}, {12, "M", true}};
    const double titulosAntes =
        numero("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IN (15, 20, 10, 12)");
    // The return's customer code as the code of an entity related as a
    // supplier (entity type 3), for the second round.
    auto clienteFornecedor = [&] {
        const core::Variant cliente =
            valor("SELECT CODIGO_CLIENTE FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 10");
        executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (90001, :1, 'CLIENTE "
                "FORNECEDOR')",
                {cliente});
        executa("INSERT INTO VELTA_VEN.RELACIONAMENTO_ENTIDADE (ID_ENTIDADE, CODIGO_TIPO_ENTIDADE) VALUES (90001, 3)");
        casos[2].abre = true;
    };
    for (const bool custo : {true, false}) {
        if (!custo) {
            executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = NULL");
            clienteFornecedor();
        }
        naLista([&](TF_NotasEntrada& l) {
            for (const Caso& k : casos) {
                SCOPED_TRACE(std::string("origin ") + k.origem + (custo ? ", cost distribution on" : ", off"));
                ASSERT_EQ(valor("SELECT ORIGEM FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                {core::Variant(k.chave)})
                              .toString(),
                          k.origem);
                bool abriu = false;
                noCabecalho(l, k.chave, [&](TF_NotasEntradaDetalhe& h) {
                    const int titulos = h.Q_Titulo_Pagar->recordCount();
                    EXPECT_TRUE(h.TabSheetVencimentos->tabVisible());
                    EXPECT_EQ(h.TabSheet9->tabVisible(), custo && std::string(k.origem) == "M");
                    h.PageControl1->setActivePage(h.TabSheetVencimentos);
                    EXPECT_TRUE(h.DBGrid_Vencimentos->canFocus());
                    EXPECT_EQ(h.DBGrid_Vencimentos->dataSource()->dataSet(), h.Q_Titulo_Pagar);
                    for (ui::SpeedButton* b : {h.b_add_vencimento, h.b_modifica_vencimento, h.b_exclui_vencimento})
                        EXPECT_TRUE(b->showing() && b->effectiveEnabled()) << b->name();
                    if (k.abre) {
                        ui.onModal("TF_Titulo_Pagar_Detalhe")
                            .verify([&](ui::Form&) {
                                abriu = true;
                                db::Query& t = *F_Titulo_Pagar->Q_TituloPagar;
                                EXPECT_EQ(t.fieldByName("SEQUENCIAL_NOTA_ENTRADA").asFloat(), k.chave);
                                EXPECT_FALSE(t.fieldByName("CODIGO_FORNECEDOR").isNull());
                            })
                            .close();
                        // The new title filled from the invoice, left unsaved.
                        ui.onMessage(kDadosAlterados).answer(ui::mrNo);
                    } else {
                        ui.onMessage("Atenção! Este cliente não é um fornecedor!").ofType(ui::MsgDlgType::Warning);
                    }
                    evento([&] { h.b_add_vencimento->click(); });
                    EXPECT_EQ(h.Q_Titulo_Pagar->recordCount(), titulos) << "nothing saved";
                });
                EXPECT_EQ(abriu, k.abre);
            }
        });
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IN (15, 20, 10, 12)"),
              titulosAntes);
}

// On a new demo database a service invoice (origin A) gets a payable title
// through its header's "Adiciona", and the title shows in the header's
// titles grid; the robot then walks the header on that page, and the page is
// drawn by the Qt renderer.
TEST_F(CabecalhoDemo, NotaDeServicoGanhaTituloPeloAdiciona) {
    const double chave = 15;
    const double total = numero("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 15");
    naLista([&](TF_NotasEntrada& l) {
        noCabecalho(
            l, chave,
            [&](TF_NotasEntradaDetalhe& h) {
                h.PageControl1->setActivePage(h.TabSheetVencimentos);
                ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
                    evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
                });
                evento([&] { h.b_add_vencimento->click(); });
                ASSERT_EQ(h.Q_Titulo_Pagar->recordCount(), 1);
                EXPECT_DOUBLE_EQ(h.Q_Titulo_Pagar->fieldByName("VALOR").asFloat(), total);
                EXPECT_EQ(h.DBGrid_Vencimentos->dataSource()->dataSet()->recordCount(), 1);
                EXPECT_TRUE(ui::testing::screenLooksRight(h, h.className() + "_Vencimentos"));
                ui::testing::WalkOptions o;
                o.dialogs = {"TF_Titulo_Pagar_Detalhe"};
                EXPECT_TRUE(framework::testing::PasseioDaTela(h, o));
            },
            "B_Grava");
    });
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 15 AND ORIGEM = 'M'"),
              1);
    EXPECT_DOUBLE_EQ(numero("SELECT SUM(VALOR) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 15"), total);
}

// A category that asks for titles: with none, "Grava" and "Sair" then "Sim"
// both refuse with the check's message and keep the screen open; once the
// title is there, "Grava" saves and closes.
TEST_F(CabecalhoDemo, CategoriaObrigatoriaRecusaNasDuasGravacoes) {
    const double chave = 15;
    executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET OBRIGATORIO_TITULO_PAGAR = 1 "
            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = (SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA "
            "WHERE SEQUENCIAL_NOTA_ENTRADA = 15)");
    const std::string total = core::formatFloat(
        "##,###,###,##0.00", numero("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 15"));
    const std::string recusa =
        "O total dos vencimentos ( 0,00 ) não confere com o \nvalor total da nota ( " + total + " ) !";
    const std::string observacao = "Conferida na entrada";
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, chave);
        ui.onModal("F_NotasEntradaDetalhe")
            .run([&](ui::Form& f) {
                TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                // A typed change, so that "Sair" asks.
                h.Nota().fieldByName("OBSERVACOES").setAsString(observacao);
                ui.onMessage(recusa).ofType(ui::MsgDlgType::Error);
                evento([&] { h.B_Grava->click(); });
                EXPECT_FALSE(f.checkModalEnd()) << "\"Grava\" refused";
                ui.onMessage(kDadosAlterados).answer(ui::mrYes);
                ui.onMessage(recusa).ofType(ui::MsgDlgType::Error);
                evento([&] { h.B_Sair->click(); });
                EXPECT_FALSE(f.checkModalEnd()) << "\"Sair\", \"Sim\" refused";
                EXPECT_TRUE(h.MainTable->isEditing());
                // The title's own save (inside "Adiciona") is not checked.
                ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
                    evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
                });
                evento([&] { h.b_add_vencimento->click(); });
                ASSERT_EQ(h.Q_Titulo_Pagar->recordCount(), 1);
                evento([&] { h.B_Grava->click(); });
                if (f.checkModalEnd()) return;
                ADD_FAILURE() << "not saved once the title is there";
                h.MainTable->cancel();
                f.setVisible(false);
            });
        l.B_Altera->click();
    });
    EXPECT_EQ(valor("SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 15").toString(),
              observacao);
}

// One item tax change saved (CST 00 to 20, the item's and the header's
// "Grava"), then "Altera" and "Sair" on three other NF-e invoices: nothing
// was changed there, nothing is asked (an unexpected question fails the
// test). A typed change is asked about.
TEST_F(CabecalhoDemo, SoAPerguntaQuandoANotaMostradaMudou) {
    const char* comCst00 =
        "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N WHERE N.ORIGEM = 'M' AND "
        "N.SITUACAO = 'F' AND N.ID_NOTA_FISCAL IS NOT NULL AND EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I "
        "WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_SITUACAO_TRIBUTARIA = '00')";
    const double alterada = numero(comCst00);
    ASSERT_GT(alterada, 0);
    std::vector<double> outras;
    {
        auto q = framework::ConsultaModulo(
            "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA WHERE ORIGEM = 'M' AND SITUACAO = 'F' AND "
            "ID_NOTA_FISCAL IS NOT NULL AND SEQUENCIAL_NOTA_ENTRADA <> :1 AND CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA "
            "FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1) ORDER BY SEQUENCIAL_NOTA_ENTRADA",
            "Q_Outras");
        q->paramByName("1").setAsFloat(alterada);
        q->open();
        for (; !q->eof() && outras.size() < 3; q->next()) outras.push_back(q->field(0).asFloat());
    }
    ASSERT_EQ(outras.size(), 3u);
    naLista([&](TF_NotasEntrada& l) {
        noCabecalho(
            l, alterada,
            [&](TF_NotasEntradaDetalhe& h) {
                db::Query& itens = *h.Q_Item_Entrada;
                ASSERT_TRUE(itens.locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("00")));
                h.PageControl1->setActivePage(h.TabSheet2);
                ui.onMessageContaining("Deseja reprocessar").answer(ui::mrYes).always();
                ui.onModal("F_NotasEntradaDetalheItem")
                    .verify([&](ui::Form&) {
                        TF_NotasEntradaDetalheItem& t = *F_NotasEntradaDetalheItem;
                        itens.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").setAsString("20");
                        t.DBEdit23Exit(t.DBEdit23);
                        itens.fieldByName("REDUCAO_ICMS").setAsFloat(10);
                        t.DBEdit20Exit(t.DBEdit20);
                    })
                    .click("B_Grava");
                h.b_modifica_item->click();
            },
            "B_Grava");
        EXPECT_EQ(valor("SELECT CODIGO_SITUACAO_TRIBUTARIA FROM VELTA_MAT.ITEM_ENTRADA WHERE "
                        "SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_SITUACAO_TRIBUTARIA = '20'",
                        {core::Variant(alterada)})
                      .toString(),
                  "20");
        // The saved invoice's history is there now: the list shows it when it
        // comes back to the invoice (the same company: the list is not read
        // again), and keeps nothing to save for it.
        ASSERT_TRUE(l.Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(outras[0])));
        ASSERT_TRUE(l.Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(alterada)));
        EXPECT_TRUE(l.btnHistorico->enabled());
        EXPECT_FALSE(l.Q_Nota_Entrada->updatesPending());
        for (double k : outras) {
            SCOPED_TRACE(k);
            noCabecalho(l, k, [](TF_NotasEntradaDetalhe&) {});
        }
        bool perguntou = false;
        ui.onMessage(kDadosAlterados).then([&](const ui::MessageRequest&) { perguntou = true; }).answer(ui::mrNo);
        noCabecalho(l, outras[1], [](TF_NotasEntradaDetalhe& h) {
            h.Nota().fieldByName("OBSERVACOES").setAsString("Revisada");
        });
        EXPECT_TRUE(perguntou);
    });
    EXPECT_TRUE(valor("SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(outras[1])})
                    .toString() != "Revisada");
}

// Each return item and each species item of the demo, opened and closed
// untouched: the opening's recomputation asks nothing; "Grava" on a return
// item, and a Tab through its product edit, keep the item's warehouse.
TEST_F(CabecalhoDemo, ItensDeDevolucaoEEspecieFechamSemPerguntaEGuardamOAlmoxarifado) {
    int devolucoes = 0, especies = 0;
    auto chaves = [&](const std::string& sql) {
        std::vector<double> r;
        auto q = framework::ConsultaModulo(sql, "Q_Chaves");
        q->open();
        for (; !q->eof(); q->next()) r.push_back(q->field(0).asFloat());
        return r;
    };
    const auto notasDevolucao = chaves(
        "SELECT DISTINCT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_VEN.DEVOLUCAO_CLIENTE D "
        "ON D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA WHERE N.SITUACAO IN ('F', 'C', 'R') "
        "ORDER BY N.SEQUENCIAL_NOTA_ENTRADA");
    const auto notasEspecie = chaves(
        "SELECT DISTINCT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_PEC.ITEM_ESPECIE_NOTA I "
        "ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA WHERE N.SITUACAO IN ('F', 'C', 'R') "
        "ORDER BY N.SEQUENCIAL_NOTA_ENTRADA");
    ASSERT_FALSE(notasDevolucao.empty());
    ASSERT_FALSE(notasEspecie.empty());
    // Each row of the dataset through its screen, where `naTela` plays the user.
    auto cadaItem = [&](db::Query& itens, const char* chave, const char* tela,
                        ui::SpeedButton* modifica, const std::function<void(ui::Form&)>& naTela, int& contados) {
        std::vector<core::Variant> ks;
        for (itens.first(); !itens.eof(); itens.next()) ks.push_back(itens.fieldByName(chave).value());
        for (const core::Variant& k : ks) {
            SCOPED_TRACE(std::string(tela) + " " + k.toString());
            ASSERT_TRUE(itens.locate(chave, k));
            ui.onModal(tela).run(naTela);
            modifica->click();
            ++contados;
        }
    };
    naLista([&](TF_NotasEntrada& l) {
        for (double n : notasDevolucao)
            noCabecalho(l, n, [&](TF_NotasEntradaDetalhe& h) {
                h.PageControl1->setActivePage(h.TabSheet4);
                db::Query& itens = *h.Q_Item_Devolucao;
                auto almoxarifado = [&] { return itens.fieldByName("CODIGO_ALMOXARIFADO").value(); };
                cadaItem(itens, "ID_DEVOLUCAO_CLIENTE_ITEM", "F_NotasEntradaDetalheItemDevolucao",
                         h.b_modifica_item_devolucao,
                         [&](ui::Form& f) {
                             evento([&] { static_cast<TF_NotasEntradaDetalheItemDevolucao&>(f).B_Sair->click(); });
                             EXPECT_TRUE(f.checkModalEnd()) << "closed unasked";
                         },
                         devolucoes);
                // "Grava" on each of them, untouched.
                std::vector<std::pair<core::Variant, core::Variant>> antes;
                for (itens.first(); !itens.eof(); itens.next())
                    antes.emplace_back(itens.fieldByName("ID_DEVOLUCAO_CLIENTE_ITEM").value(), almoxarifado());
                int gravados = 0;
                cadaItem(itens, "ID_DEVOLUCAO_CLIENTE_ITEM", "F_NotasEntradaDetalheItemDevolucao",
                         h.b_modifica_item_devolucao,
                         [&](ui::Form& f) {
                             // A Tab through the product edit, then "Grava".
                             auto& t = static_cast<TF_NotasEntradaDetalheItemDevolucao&>(f);
                             const core::Variant antes = almoxarifado();
                             t.DBEdit1->setFocus();
                             f.pressKey(ui::VK_TAB, ui::Shift::None, 0);
                             EXPECT_EQ(almoxarifado(), antes) << "Tab";
                             evento([&] { t.B_Grava->click(); });
                             EXPECT_TRUE(f.checkModalEnd()) << "saved";
                         },
                         gravados);
                for (const auto& [id, almox] : antes)
                    EXPECT_EQ(valor("SELECT CODIGO_ALMOXARIFADO FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE "
                                    "ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                    {id}),
                              almox)
                        << "item " << id.toString();
            });
        for (double n : notasEspecie)
            noCabecalho(l, n, [&](TF_NotasEntradaDetalhe& h) {
                h.PageControl1->setActivePage(h.TabSheet8);
                cadaItem(*h.Q_ItemEspecieNota, "ID_ITEM_ESPECIE_NOTA", "F_NotasEntradaDetalheItemEspecie",
                         h.b_modifica_item_especie,
                         [&](ui::Form& f) {
                             evento([&] { static_cast<TF_NotasEntradaDetalheItemEspecie&>(f).B_Sair->click(); });
                             EXPECT_TRUE(f.checkModalEnd()) << "closed unasked";
                         },
                         especies);
            });
    });
    EXPECT_GT(devolucoes, 0);
    EXPECT_GT(especies, 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE CODIGO_ALMOXARIFADO IS NULL"), 0);
}

} // namespace
