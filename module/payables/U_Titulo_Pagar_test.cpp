// The payable-title list on fixture titles: the state boxes, the search, the
// row rules and the layout of the screen.
#include "U_Titulo_Pagar.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

class ListaTitulos : public framework::testing::TelaTeste {
protected:
    ListaTitulos() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)", {core::Variant(banco.usuario())});
        hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        aberto = fx.titulo({.origem = "D", .valor = 300, .vencimento = hoje + 5});
        vencido = fx.titulo({.origem = "D", .valor = 150, .vencimento = hoje - 5});
        pago = fx.titulo({.origem = "M", .valor = 200, .vencimento = hoje + 2});
        fx.pagamento(pago, {.valor = 200});
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = :1", {core::Variant(banco.usuario())});
    }
    ~ListaTitulos() override {
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    TF_Titulo_Pagar& lista() {
        ui::application().createForm(F_Titulo_Pagar);
        F_Titulo_Pagar->show();
        return *F_Titulo_Pagar;
    }
    static std::vector<long long> chaves(TF_Titulo_Pagar& l) {
        std::vector<long long> r;
        db::Query& q = *l.Q_TituloPagar;
        for (q.first(); !q.eof(); q.next()) r.push_back(q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asLargeInt());
        return r;
    }

    suitedb::testing::Fixture fx;
    int empresa = 0;
    core::DateTime hoje = 0;
    long long aberto = 0, vencido = 0, pago = 0;
};

TEST_F(ListaTitulos, CaixasDeSituacao) {
    TF_Titulo_Pagar& l = lista();
    struct Caso {
        bool a, li, v;
        std::vector<long long> esperadas;
    };
    const Caso casos[] = {
        {true, false, false, {aberto}},
        {true, false, true, {aberto, vencido}},
        {false, true, false, {pago}},
        {false, false, true, {vencido}},
        {true, true, true, {aberto, vencido, pago}},
        {false, false, false, {aberto, vencido, pago}},
    };
    for (const Caso& c : casos) {
        l.CheckBox1->setChecked(c.a);
        l.CheckBox2->setChecked(c.li);
        l.CheckBox3->setChecked(c.v);
        l.B_PesquisaClick(nullptr);
        EXPECT_EQ(chaves(l), c.esperadas) << c.a << c.li << c.v;
    }
}

TEST_F(ListaTitulos, PesquisaPorValorEChave) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox1->setChecked(true);
    l.CheckBox2->setChecked(true);
    l.CheckBox3->setChecked(true);
    l.ComboBox1->setItemIndex(9);
    l.ComboBox1Change(nullptr);
    l.ComboBox2->setItemIndex(4);   // ">="
    l.Word_Search->setText("200");
    l.B_PesquisaClick(nullptr);
    EXPECT_EQ(chaves(l), (std::vector<long long>{aberto, pago}));
    // The operator rewrite does not pile up across searches.
    l.ComboBox2->setItemIndex(0);   // "="
    l.B_PesquisaClick(nullptr);
    EXPECT_EQ(chaves(l), (std::vector<long long>{pago}));
    // A key search keeps the state boxes in force.
    l.CheckBox2->setChecked(false);
    l.ComboBox1->setItemIndex(1);
    l.ComboBox1Change(nullptr);
    l.Word_Search->setText(std::to_string(pago));
    l.B_PesquisaClick(nullptr);
    EXPECT_TRUE(chaves(l).empty());
}

TEST_F(ListaTitulos, PagForMarcaAbertosEVencidos) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox2->setChecked(true);
    l.CheckBox4->setChecked(true);
    EXPECT_TRUE(l.CheckBox1->checked() && l.CheckBox3->checked());
    EXPECT_FALSE(l.CheckBox2->checked());
    l.CheckBox2->setChecked(true);
    EXPECT_FALSE(l.CheckBox4->checked());
}

TEST_F(ListaTitulos, ExclusaoRecusadaPorOrigem) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox2->setChecked(true);
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(pago))));
    ui.onMessageContaining("Só é permitido excluir Títulos de Origem").answer(ui::mrOk);
    EXPECT_THROW(l.Q_TituloPagar->remove(), core::Abort);
    EXPECT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(pago))));
}

TEST_F(ListaTitulos, DescontoSemDataRecusaOPost) {
    TF_Titulo_Pagar& l = lista();
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto))));
    l.Q_TituloPagar->edit();
    l.Q_TituloPagar->fieldByName("DESCONTO").setAsFloat(10);
    ui.onMessageContaining("Data Limite do Desconto").answer(ui::mrOk);
    EXPECT_THROW(l.Q_TituloPagar->post(), core::Abort);
    EXPECT_EQ(l.Q_TituloPagar->state(), db::DataSetState::Edit);
    EXPECT_DOUBLE_EQ(l.Q_TituloPagar->fieldByName("DESCONTO").asFloat(), 10);
    l.Q_TituloPagar->cancel();
}

TEST_F(ListaTitulos, TelaPassaNoLayout) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    EXPECT_TRUE(ui::testing::screenLooksRight(l));
}

} // namespace
