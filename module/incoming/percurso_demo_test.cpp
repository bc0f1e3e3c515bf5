// The main road on the small demo database, as a new user walks it: the list,
// "Altera" on every invoice it shows, "Modifica" on every supply, service and
// return item, "Grava" on each item unchanged, then the header's own save.
// Nothing on the way may be refused (the demo's items carry codes and values
// that their own checks accept), an item saved unchanged keeps every value it
// had (the demo stores what the screens compute), and an items' save that saw
// a change regenerates the tax lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "incoming/header/U_NotasEntrada.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "incoming/item/U_NotasEntradaDetalheItem.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "framework/ConsultaModulo.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"

namespace {

class PercursoDemo : public ::testing::Test {
protected:
    void SetUp() override {
        InstalaTelaItemEntradaSuprimentos();
        // Every message is answered and kept with the place it showed.
        ui.onMessageContaining("").always().then([this](const ui::MessageRequest& m) {
            recusas.push_back(onde + ": " + m.text);
        });
    }
    void TearDown() override {
        InstalaTelaItemEntrada({});
        if (F_NotasEntrada) F_NotasEntrada->free();
    }
    double numero(const std::string& sql, const std::vector<core::Variant>& binds) {
        auto q = framework::ConsultaModulo(sql, "Q_Teste");
        for (std::size_t i = 0; i < binds.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(binds[i]);
        q->open();
        const db::Field& f = q->field(0);
        return f.isNull() ? 0.0 : f.asFloat();
    }

    // The columns of the first row of `sql` for the key.
    std::map<std::string, core::Variant> colunas(const std::string& sql, const core::Variant& chave) {
        auto q = framework::ConsultaModulo(sql, "Q_Linha");
        q->paramByName("1").setValue(chave);
        q->open();
        std::map<std::string, core::Variant> r;
        for (int i = 0; i < q->fieldCount(); ++i) r[q->field(i).fieldName()] = q->field(i).value();
        return r;
    }
    // Numbers alike to the cent, the rest as text.
    static bool iguais(const core::Variant& a, const core::Variant& b) {
        if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
        if (a.isNumeric() && b.isNumeric()) return std::abs(a.toDouble() - b.toDouble()) < 0.005;
        return a.toString() == b.toString();
    }

    // Each item of the dataset through the item screen, saved unchanged.
    void gravaItens(TF_NotasEntradaDetalhe& h, db::Query& itens, const char* tela, ui::SpeedButton* modifica,
                    const std::string& nota) {
        std::vector<core::Variant> chaves;
        const char* chave = &itens == h.Q_Item_Entrada ? "SEQUENCIAL_ITEM_ENTRADA" : "ID_DEVOLUCAO_CLIENTE_ITEM";
        for (itens.first(); !itens.eof(); itens.next()) chaves.push_back(itens.fieldByName(chave).value());
        for (const core::Variant& k : chaves) {
            onde = nota + " item " + k.toString();
            ASSERT_TRUE(itens.locate(chave, k)) << onde;
            ui.onModal(tela).run([&](ui::Form& f) {
                try {
                    f.find<ui::SpeedButton>("B_Grava")->click();
                } catch (const std::exception& e) {
                    recusas.push_back(onde + ": " + e.what());
                }
                if (f.checkModalEnd()) return;
                // Refused: the screen stays open with the item in edit.
                recusas.push_back(onde + ": the item screen stayed open");
                if (itens.isEditing()) itens.cancel();
                f.setVisible(false);
            });
            const std::string linha = &itens == h.Q_Item_Entrada
                                          ? "SELECT * FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1"
                                          : "SELECT * FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE "
                                            "ID_DEVOLUCAO_CLIENTE_ITEM = :1";
            const auto antes = colunas(linha, k);
            modifica->click();
            ++itensGravados;
            // Saved unchanged, the item keeps what it had: the demo's values
            // are those the screen computes.
            const auto depois = colunas(linha, k);
            for (const auto& [coluna, valor] : antes)
                if (!iguais(valor, depois.at(coluna)))
                    alteracoes.push_back(onde + ": " + coluna + " " + valor.toString() + " -> " +
                                         depois.at(coluna).toString());
        }
    }

    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("percurso-demo")};
    db::Database& banco = demo.banco();
    ui::testing::ScriptedBackend ui;
    std::string onde;
    std::vector<std::string> recusas;
    std::vector<std::string> alteracoes;
    int notasAbertas = 0, itensGravados = 0;
};

TEST_F(PercursoDemo, CadaNotaECadaItemGravamSemRecusa) {
    // A value no regeneration gives marks the tax lines the walk must replace.
    {
        framework::ConsultaModulo("UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA SET IMPOSTO_CREDITADO = -7", "Q_Marca")
            ->execSQL();
    }
    ui::application().createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    ui.onModal("F_NotasEntrada")
        .verify([&](ui::Form&) {
            // Every invoice of the demo: the whole period, every state.
            lista->EditDataInicial->setDate(core::Clock::today() - 800);
            for (ui::CheckBox* c : {lista->CkbFechadas, lista->CkbCanceladas, lista->CkbDenegadas}) c->setChecked(true);
            db::Query& notas = *lista->Q_Nota_Entrada;
            // The invoices of every company the list offers.
            std::vector<core::Variant> empresas;
            db::Query& e = *lista->Q_Empresa;
            for (e.first(); !e.eof(); e.next()) empresas.push_back(e.fieldByName("CODIGO_EMPRESA").value());
            std::vector<std::pair<core::Variant, core::Variant>> chaves;
            std::set<double> vistas;
            for (const core::Variant& empresa : empresas) {
                e.locate("CODIGO_EMPRESA", empresa);
                notas.close();
                notas.open();
                for (notas.first(); !notas.eof(); notas.next()) {
                    const core::Variant k = notas.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value();
                    if (vistas.insert(k.toDouble()).second) chaves.emplace_back(empresa, k);
                }
            }
            ASSERT_FALSE(chaves.empty());
            for (const auto& [empresa, k] : chaves) {
                ASSERT_TRUE(e.locate("CODIGO_EMPRESA", empresa));
                if (!notas.locate("SEQUENCIAL_NOTA_ENTRADA", k)) {
                    notas.close();
                    notas.open();
                }
                ASSERT_TRUE(notas.locate("SEQUENCIAL_NOTA_ENTRADA", k));
                const std::string nota = "nota " + notas.fieldByName("NOTA_ENTRADA").asString() + " (" +
                                         notas.fieldByName("SITUACAO").asString() + ")";
                onde = nota;
                ui.onModal("F_NotasEntradaDetalhe")
                    .run([&](ui::Form&) {
                        TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                        ++notasAbertas;
                        if (h.Q_Item_Entrada->active() && !h.Q_Item_Entrada->isEmpty()) {
                            const double marcadasAntes =
                                numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE "
                                       "SEQUENCIAL_NOTA_ENTRADA = :1 AND IMPOSTO_CREDITADO = -7",
                                       {k});
                            const bool servico = h.TabSheet10->tabVisible();
                            h.PageControl1->setActivePage(servico ? h.TabSheet10 : h.TabSheet2);
                            gravaItens(h, *h.Q_Item_Entrada, "F_NotasEntradaDetalheItem",
                                       servico ? h.b_modifica_servico : h.b_modifica_item, nota);
                            const double linhas = numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                                                         "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                                         {k});
                            EXPECT_GT(linhas, 0) << nota << ": the tax lines are there after the items";
                            // A save that saw a change regenerates every line; one that saw
                            // none (the demo's values are the screen's own) keeps them.
                            const double marcadas = numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE "
                                                           "SEQUENCIAL_NOTA_ENTRADA = :1 AND IMPOSTO_CREDITADO = -7",
                                                           {k});
                            EXPECT_TRUE(marcadas == 0 || marcadas == marcadasAntes)
                                << nota << ": the items' save regenerated the tax lines, or left them all";
                        }
                        if (h.TabSheet4->tabVisible() && h.Q_Item_Devolucao->active() &&
                            !h.Q_Item_Devolucao->isEmpty()) {
                            h.PageControl1->setActivePage(h.TabSheet4);
                            gravaItens(h, *h.Q_Item_Devolucao, "F_NotasEntradaDetalheItemDevolucao",
                                       h.b_modifica_item_devolucao, nota);
                        }
                        onde = nota + " cabeçalho";
                    })
                    .click("B_Grava");
                lista->B_Altera->click();
            }
        })
        .close();
    lista->showModal();
    if (F_NotasEntrada == lista) F_NotasEntrada = nullptr;
    lista->free();

    EXPECT_GT(notasAbertas, 0);
    EXPECT_GT(itensGravados, 0);
    std::ostringstream todas;
    for (const std::string& r : recusas) todas << "\n  " << r;
    std::ostringstream mudancas;
    for (const std::string& a : alteracoes) mudancas << "\n  " << a;
    EXPECT_TRUE(alteracoes.empty()) << alteracoes.size() << " values changed by saves of unchanged items:"
                                    << mudancas.str();
    EXPECT_TRUE(recusas.empty()) << notasAbertas << " invoices, " << itensGravados << " items, " << recusas.size()
                                 << " messages:" << todas.str();
}

} // namespace
