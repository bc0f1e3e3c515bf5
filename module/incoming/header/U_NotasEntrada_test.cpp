// The incoming-invoice list: what it lists for each filter, its status boxes
// and colours, sorting, and the commands on the current row.
#include "U_NotasEntrada.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "U_NotasEntradaDetalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/graphics.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::Nota;

// The base fixture brings the database, the first company and the list itself. The tests here add
// their invoices first and then open the list through naLista, because the opening is what reads
// the rows they check.
class ListaNotas : public NotasTeste {
protected:
    // The day comes from the database clock with its time cut off, while the expectations on the
    // date edits use core::Clock::today(). The tests therefore rest on both clocks giving the same
    // day.
    core::DateTime hoje() { return core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime()); }

    // Invoices of today in every status of the first company, one of another
    // company, one of yesterday and a cancelled one whose divergence was closed.
    void notasDoFiltro() {
        // One reading of the date serves all eleven invoices, so midnight passing during the
        // inserts cannot spread them over two days.
        const core::DateTime d = hoje();
        // Has to be set before 201 is inserted below. In tests that do not call this method outra
        // stays 0, which is the key the filter uses for all companies.
        outra = fx.empresa();
        fx.nota({.empresa = empresa, .numero = 101, .situacao = "F", .emissao = d});
        fx.nota({.empresa = empresa, .numero = 102, .situacao = "C", .emissao = d});
        fx.nota({.empresa = empresa, .numero = 103, .situacao = "R", .emissao = d});
        fx.nota({.empresa = empresa, .numero = 104, .situacao = "A", .emissao = d});
        fx.nota({.empresa = empresa, .numero = 105, .situacao = "D", .emissao = d});
        fx.nota({.empresa = empresa, .numero = 106, .situacao = "V", .emissao = d});
        // 107 and 108 carry the same closing date and differ in status alone: the closing brings
        // the cancelled 108 under the closed box as well, but does not bring the divergent 107
        // into the list.
        fx.nota({.empresa = empresa, .numero = 107, .situacao = "D", .emissao = d, .baixaDivergencia = d});
        fx.nota({.empresa = empresa, .numero = 108, .situacao = "C", .emissao = d, .baixaDivergencia = d});
        fx.nota({.empresa = empresa, .numero = 109, .situacao = "F", .emissao = d - 1});
        fx.nota({.empresa = outra, .numero = 201, .situacao = "F", .emissao = d});
        // 110 is a return, expected next to the purchases wherever closed invoices of today are
        // listed.
        fx.nota({.empresa = empresa, .numero = 110, .situacao = "F", .emissao = d, .devolucao = true});
    }
    int outra = 0;
};

// Takes its own copy and sorts it, so a comparison fails on which invoices are listed and not on
// their order. The title-click test compares numeros(l) directly, since there the order is the
// point.
std::vector<long long> ordenados(std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(ListaNotas, AberturaPadraoHojeDaEmpresaDaSessaoComAsTresCaixas) {
    notasDoFiltro();
    naLista([&](TF_NotasEntrada& l) {
        EXPECT_EQ(l.Combo_Empresa->keyValue().toInt(), empresa);
        EXPECT_EQ(l.Q_Empresa->fieldByName("CODIGO_EMPRESA").asInteger(), empresa);
        EXPECT_EQ(core::dateOf(l.EditDataInicial->date()), core::Clock::today());
        EXPECT_EQ(core::dateOf(l.EditDataFinal->date()), core::Clock::today());
        EXPECT_TRUE(l.CkbCanceladas->checked() && l.CkbDenegadas->checked() && l.CkbFechadas->checked());
        // Closed, cancelled and denied of today; open, divergent and warned ones never, not even a
        // divergent one whose divergence was closed (107).
        EXPECT_EQ(ordenados(numeros(l)), (std::vector<long long>{101, 102, 103, 108, 110}));
    });
}

// One setting of the filter and the invoices it must list. Both ends of the period are counted
// back from today: 1 and 0 mean yesterday and today, 1 and 1 mean yesterday alone. fimAntes stands
// last with a default, so that rows ending today can leave it out.
struct CasoFiltro {
    const char* nome;
    bool todas;
    bool canceladas, denegadas, fechadas;
    int diasAntes;   // start of the period, days before today
    std::vector<long long> esperadas;
    int fimAntes = 0;   // end of the period, days before today
};

TEST_F(ListaNotas, MatrizDoFiltro) {
    notasDoFiltro();
    const CasoFiltro casos[] = {
        {"três caixas", false, true, true, true, 0, {101, 102, 103, 108, 110}},
        {"nenhuma caixa", false, false, false, false, 0, {}},
        {"sem denegadas", false, true, false, true, 0, {101, 102, 108, 110}},
        {"só canceladas", false, true, false, false, 0, {102, 108}},
        {"só denegadas", false, false, true, false, 0, {103}},
        {"só fechadas: a cancelada com divergência baixada também", false, false, false, true, 0,
         {101, 108, 110}},
        {"todas as empresas", true, true, true, true, 0, {101, 102, 103, 108, 110, 201}},
        {"desde ontem", false, false, false, true, 1, {101, 108, 109, 110}},
        {"só ontem: os dois limites entram", false, true, true, true, 1, {109}, 1},
    };
    // The cases share one open list, so each case sets company, boxes and both dates; a control
    // left out would keep the value of the case before it.
    naLista([&](TF_NotasEntrada& l) {
        for (const CasoFiltro& c : casos) {
            SCOPED_TRACE(c.nome);
            // Key 0 selects all companies, which is what brings in 201. The selection is asserted,
            // since the result of a case would mean nothing under the wrong company.
            ASSERT_TRUE(l.Combo_Empresa->selectKey(core::Variant(c.todas ? 0 : empresa)));
            l.CkbCanceladas->setChecked(c.canceladas);
            l.CkbDenegadas->setChecked(c.denegadas);
            l.CkbFechadas->setChecked(c.fechadas);
            l.EditDataInicial->setDate(core::Clock::today() - c.diasAntes);
            l.EditDataFinal->setDate(core::Clock::today() - c.fimAntes);
            l.b_executa->click();
            // With the closed box alone and both dates on today, 101 and 110 come in by status,
            // 108 by its closed divergence, and 109 stays out as yesterday's.
            EXPECT_EQ(ordenados(numeros(l)), c.esperadas);
        }
    });
}

TEST_F(ListaNotas, CategoriaRestritaSoParaOsUsuariosDela) {
    const core::DateTime d = hoje();
    // The order of these calls matters: the invoices name no category, and the expected result
    // ties 301 and 302 to the category made for OUTRO, 303 and 304 to the one made for the
    // connected user. Each pair holds a purchase and a return, so both kinds are held to the rule.
    fx.categoria({.utilizaPermissaoUsuario = 1, .usuarios = {"OUTRO"}});
    fx.nota({.numero = 301, .emissao = d});
    fx.nota({.numero = 302, .emissao = d, .devolucao = true});
    fx.categoria({.utilizaPermissaoUsuario = 1, .usuarios = {banco.usuario()}});
    fx.nota({.numero = 303, .emissao = d});
    fx.nota({.numero = 304, .emissao = d, .devolucao = true});
    naLista([&](TF_NotasEntrada& l) { EXPECT_EQ(ordenados(numeros(l)), (std::vector<long long>{303, 304})); });
}

TEST_F(ListaNotas, CaixasComTextoECorDaBaseECorDasLinhas) {
    const core::DateTime d = hoje();
    fx.nota({.numero = 1, .situacao = "F", .emissao = d});
    fx.nota({.numero = 2, .situacao = "C", .emissao = d});
    fx.nota({.numero = 3, .situacao = "R", .emissao = d});
    fx.nota({.numero = 4, .situacao = "C", .emissao = d, .baixaDivergencia = d});
    naLista([&](TF_NotasEntrada& l) {
        EXPECT_EQ(l.CkbCanceladas->caption(), "* Canceladas");
        EXPECT_EQ(l.CkbDenegadas->caption(), "* Denegadas");
        EXPECT_EQ(l.CkbFechadas->caption(), "* Fechadas");
        EXPECT_EQ(l.CkbCanceladas->font().color, ui::clRed);
        EXPECT_EQ(l.CkbDenegadas->font().color, ui::clPurple);
        EXPECT_EQ(l.CkbFechadas->font().color, ui::clNavy);

        const struct {
            long long numero;
            ui::Color cor;
        } linhas[] = {{1, ui::clNavy}, {2, ui::clRed}, {3, ui::clPurple},
                      // a cancelled invoice whose divergence was closed shows "CANCELADA", in red
                      {4, ui::clRed}};
        ui::data::DBGrid& g = *l.DBGrid1;
        const int coluna = g.columnByField("NOTA_ENTRADA")->index();
        // Rows are found by the number they paint, not by position, so the check does not depend
        // on the order in which the list brings them.
        for (int linha = 0; linha < g.rowCount(); ++linha) {
            const ui::data::CellPaint p = g.drawCell(linha, coluna);
            for (const auto& e : linhas) {
                if (p.text == std::to_string(e.numero)) {
                    EXPECT_EQ(p.font.color, e.cor) << p.text;
                    if (e.numero == 4) {
                        const int situacao = g.columnByField("DESC_SITUACAO")->index();
                        EXPECT_EQ(g.drawCell(linha, situacao).text, "CANCELADA");
                    }
                }
            }
        }
        // The selected cell of the focused grid is written in white.
        g.setFocus();
        g.setSelectedIndex(coluna);
        EXPECT_EQ(g.drawCell(g.currentRow(), coluna).font.color, ui::clWhite);
    });
}

TEST_F(ListaNotas, ColunasTitulosECliqueNoTituloOrdena) {
    const core::DateTime d = hoje();
    // Inserted as 30, 10, 20, so neither the insertion order nor its reverse can pass for the
    // ascending 10, 20, 30.
    fx.nota({.numero = 30, .emissao = d});
    fx.nota({.numero = 10, .emissao = d});
    fx.nota({.numero = 20, .emissao = d});
    naLista([&](TF_NotasEntrada& l) {
        ui::data::DBGrid& g = *l.DBGrid1;
        ASSERT_EQ(g.columnCount(), 14);
        EXPECT_EQ(g.column(0)->titleCaption(), "Mod.");
        EXPECT_EQ(g.column(3)->titleCaption(), "Documento");
        EXPECT_EQ(g.columnByField("CCE")->color(), static_cast<ui::Color>(13434363));
        EXPECT_EQ(g.columnByField("NOTA_ENTRADA")->title().alignment, ui::Alignment::Center);
        g.clickTitle(g.columnByField("NOTA_ENTRADA")->index());
        EXPECT_EQ(numeros(l), (std::vector<long long>{10, 20, 30}));
        // Ascending again on a second click.
        g.clickTitle(g.columnByField("NOTA_ENTRADA")->index());
        EXPECT_EQ(numeros(l), (std::vector<long long>{10, 20, 30}));
    });
}

TEST_F(ListaNotas, ComandosDaBarraEDoMenu) {
    naLista([&](TF_NotasEntrada& l) {
        EXPECT_FALSE(l.B_Novo->visible());
        EXPECT_FALSE(l.B_Exclui->visible());
        EXPECT_EQ(l.B_Print->caption(), "&Imprimir");
        EXPECT_TRUE(l.B_Print->enabled());
        EXPECT_EQ(l.BtneDoc->hint(), "Abrir gerenciador eDoc");
        EXPECT_EQ(l.btnCartaCorrecao->hint(), "Impressão da Carta de Correção");
        EXPECT_EQ(l.btnHistorico->hint(), "Exibir Histórico de Alteração");
        EXPECT_FALSE(l.Novo1->visible());
        EXPECT_FALSE(l.Exclui1->visible());
        EXPECT_FALSE(l.Permisses1->visible());
        EXPECT_EQ(l.eDoc1->shortCut(), ui::textToShortCut("Ctrl+E"));
        EXPECT_EQ(l.ExecutaConsulta1->shortCut(), ui::textToShortCut("F9"));
        // The header screen lives as long as the list.
        EXPECT_NE(F_NotasEntradaDetalhe, nullptr);
    });
    EXPECT_EQ(F_NotasEntradaDetalhe, nullptr);
}

TEST_F(ListaNotas, PaisComMascaraDoNumero) {
    // Both settings are written before naLista, so they are in place when the list opens and puts
    // the mask on the number field. The amount keeps its own format, which shows that the mask
    // does not spread to it.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, MASCARA_NUMERO_DOCUMENTO) "
                  "VALUES (:1, '000-000-0000000')",
                  {core::Variant(empresa)});
    fx.nota({.numero = 7, .emissao = hoje()});
    naLista([&](TF_NotasEntrada& l) {
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").displayFormat(), "000-000-0000000");
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").editMask(), "000-000-0000000");
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("VALOR_TOTAL").displayFormat(), "###,###,##0.00");
    });
}

// The invoice list walked by the robot on today's fixture invoices.
TEST_F(ListaNotas, PasseioDoRoboPelaLista) {
    // Gives the robot rows of each status the default filter lists, plus a return.
    notasDoFiltro();
    naLista([&](TF_NotasEntrada& l) { EXPECT_TRUE(framework::testing::PasseioDaTela(l)); });
}

} // namespace
