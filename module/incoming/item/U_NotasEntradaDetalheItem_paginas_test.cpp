// The item screen's pages as the user reads them: the CFOP and ICMS-code
// searches in order, the DIFAL page with its captions, the ST value edit of
// the no-credit group bound by the withheld format, money in the money
// format, a read-only edit that shows its display text while focused, and a
// Tab past a rate edit that the code's exit disables.
#include "U_NotasEntradaDetalheItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal5.h"
#include "incoming/testing/TelaItemTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

class PaginasItem : public incoming::testing::TelaItemTeste {
protected:
    std::string t(const char* campo) const { return itens->fieldByName(campo).asString(); }
};

// The CFOP search lists the natures by name and the ICMS-code search the
// codes by description: the dialog's rows come in the database's order of
// those columns.
TEST_F(PaginasItem, PesquisasDeCfopEDeSituacaoOrdenadasPelaDescricao) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    struct Caso {
        const char* nome;
        ui::SpeedButton* TF_NotasEntradaDetalheItem::*botao;
        const char* ordem;   // the descriptions of the listed codes, in order
    } casos[] = {
        {"CFOP", &TF_NotasEntradaDetalheItem::b_cfop,
         "SELECT NOME FROM VELTA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO IN (%) ORDER BY NOME"},
        {"ICMS", &TF_NotasEntradaDetalheItem::b_STributaria,
         "SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA IN (%) "
         "ORDER BY DESCRICAO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::string> mostradas;
        std::string codigos;
        ui.onModal("F_PesquisaGlobal5")
            .verify([&](ui::Form& f) {
                db::Query& q = *static_cast<TF_PesquisaGlobal5&>(f).Query1;
                for (q.first(); !q.eof(); q.next()) {
                    mostradas.push_back(q.field(0).asString());
                    codigos += (codigos.empty() ? "'" : ", '") + q.field(1).asString() + "'";
                }
            })
            .click("B_Cancela");
        ((*tela).*c.botao)->click();
        ASSERT_GT(mostradas.size(), 1u);
        std::string sql = c.ordem;
        sql.replace(sql.find('%'), 1, codigos);
        auto q = framework::ConsultaModulo(sql, "Q_Ordem");
        q->open();
        std::vector<std::string> esperadas;
        for (; !q->eof(); q->next()) esperadas.push_back(q->field(0).asString());
        EXPECT_EQ(mostradas, esperadas);
    }
}

// The DIFAL page of an item bought from another state: its captions whole
// and apart, its values in their formats, and the "Calcular" button.
TEST_F(PaginasItem, PaginaDifalComSuasLegendas) {
    ui::testing::ensureQtRenderer();
    const auto n = fx.nota({.numero = 3102});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 2102, DIFAL_BASE_ICMS_DESTINO = 1100, "
        "DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_ALIQUOTA_REDUCAO_DESTINO = 0, DIFAL_PERCENTUAL_PARTILHA = 100, "
        "DIFAL_ALIQUOTA_INTERESTADUAL = 12, DIFAL_VALOR_ICMS_INICIO = 0, DIFAL_VALOR_ICMS_DESTINO = 80, "
        "DIFAL_PERCENTUAL_POBREZA = 2, DIFAL_VALOR_COMBATE_POBREZA = 20 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    mostra();
    ASSERT_TRUE(tela->tbDifal->tabVisible());
    tela->PageControl1->setActivePage(tela->TabEntrada);
    tela->PageControl2->setActivePage(tela->tbDifal);
    std::vector<std::string> legendas;
    for (ui::Control* c : tela->tbDifal->controls())
        if (auto* l = dynamic_cast<ui::Label*>(c)) legendas.push_back(l->caption());
    for (const char* esperada : {"Base Calc. UF Término", "Alíquota UF Término", "Alíq. Redução UF Término",
                                 "Percentual Partilha", "Alíquota InterEstadual", "Valor ICMS Início",
                                 "Valor ICMS Término", "% Combate Pobreza", "Valor Combate Pobreza"})
        EXPECT_NE(std::find(legendas.begin(), legendas.end(), esperada), legendas.end()) << esperada;
    EXPECT_EQ(tela->btnCalculoDifal->caption(), "Calcular");
    EXPECT_EQ(tela->edtDifaBaseCalcUFTermino->text(), "1.100,00");
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela, "TF_NotasEntradaDetalheItem_DIFAL"));
}


// The value edit of the no-credit group shows VALOR_ICMS_ST; formats 1 and 2
// of the withheld ST bind it to VALOR_ICMS_ST_RETIDO, any other format binds
// it back.
TEST_F(PaginasItem, ValorSemCreditoLigadoPeloFormato) {
    const auto n = fx.nota({});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_ICMS_ST = 30, VALOR_ICMS_ST_RETIDO = 12 "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(tela->DbEdtValorSAproveitamentoICMSST->dataField(), "VALOR_ICMS_ST");
    struct Caso {
        core::Variant formato;
        const char* campo;
    } casos[] = {{core::Variant(1.0), "VALOR_ICMS_ST_RETIDO"}, {core::Variant(2.0), "VALOR_ICMS_ST_RETIDO"},
                 {core::Variant(3.0), "VALOR_ICMS_ST"}, {core::Variant(), "VALOR_ICMS_ST"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formato.toString());
        itens->fieldByName("FORMATO_ICMS_ST_RETIDO").setValue(c.formato);
        tela->DBLCBFormatoICMSSTCloseUp(tela->DBLCBFormatoICMSST);
        EXPECT_EQ(tela->DbEdtValorSAproveitamentoICMSST->dataField(), c.campo);
    }
    // A new opening starts on VALOR_ICMS_ST again.
    itens->fieldByName("FORMATO_ICMS_ST_RETIDO").setAsFloat(1);
    tela->DBLCBFormatoICMSSTCloseUp(tela->DBLCBFormatoICMSST);
    itens->fieldByName("FORMATO_ICMS_ST_RETIDO").clear();
    mostra();
    EXPECT_EQ(tela->DbEdtValorSAproveitamentoICMSST->dataField(), "VALOR_ICMS_ST");
}

// Money shows with thousands and cents: the freight, and the ICMS value of a
// locked (read-only) edit also while it has the focus.
TEST_F(PaginasItem, ValoresNoFormatoDeDinheiroTambemComOFoco) {
    const auto n = fx.nota({});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_FRETE = 0 "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    ui.onModal("F_NotasEntradaDetalheItem")
        .verify([&](ui::Form&) {
            EXPECT_EQ(tela->DBEdit_ValorFrete->text(), "0,00");
            ASSERT_TRUE(tela->DBEdit5->readOnly()) << "the ICMS value is locked until its box releases it";
            tela->PageControl1->setActivePage(tela->TabEntrada);
            tela->PageControl2->setActivePage(tela->TabICMS);
            tela->DBEdit5->setFocus();
            EXPECT_TRUE(tela->DBEdit5->focused());
            // An unrounded value, as the tax recomputation writes it.
            itens->fieldByName("VALOR_ICMS_NFE").setAsFloat(1228.65984);
            EXPECT_EQ(tela->DBEdit5->text(), "1.228,66");
        })
        .close();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    tela->showModal();
}

// An untaxed ICMS code typed and left with Tab: its exit disables the rate
// edit the Tab was heading for, and the focus goes on to the next control
// that can take it.
TEST_F(PaginasItem, TabDepoisDeCodigoSemTributacaoSegueParaOProximoControle) {
    sql("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO) "
        "VALUES ('90', 'Outras', 3)");
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("Deseja reprocessar").answer(ui::mrNo).always();
    ui.onModal("F_NotasEntradaDetalheItem")
        .verify([&](ui::Form& f) {
            tela->PageControl1->setActivePage(tela->TabEntrada);
            tela->PageControl2->setActivePage(tela->TabICMS);
            ASSERT_TRUE(tela->DBEdit18->enabled());
            tela->DBEdit23->setFocus();
            tela->DBEdit23->selectAll();
            f.typeText("90");
            f.pressKey(ui::VK_TAB, ui::Shift::None, 0);
            EXPECT_EQ(t("CODIGO_SITUACAO_TRIBUTARIA"), "90");
            EXPECT_FALSE(tela->DBEdit18->enabled()) << "the rate of an untaxed code is locked";
            ui::WinControl* foco = f.activeControl();
            ASSERT_NE(foco, nullptr) << "a control has the focus";
            EXPECT_TRUE(foco->focused());
            EXPECT_NE(foco, tela->DBEdit23);
            EXPECT_TRUE(foco->canFocus()) << foco->name();
        })
        .close();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    tela->showModal();
}

} // namespace
