// The payable-title detail screen on the list's row: its layout, the rules it
// applies, the origin change that unlinks the invoices only when saved, and
// the title number it stores.
#include "U_Titulo_Pagar_Detalhe.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

const char* const MsgDesvincula = "As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?";

void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

class DetalheTitulo : public framework::testing::TelaTeste {
protected:
    DetalheTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        nota = fx.nota({.empresa = empresa});
        titulo = fx.titulo({.nota = nota.sequencial, .origem = "M", .valor = 500});
        banco.executa("INSERT INTO VELTA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) "
                      "VALUES (:1, :2)",
                      {core::Variant(static_cast<double>(nota.sequencial)), core::Variant(static_cast<double>(titulo))});
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
        abreTitulo(titulo);
    }
    ~DetalheTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // As the invoice header does: the list is created, never shown.
    void abreTitulo(long long chave) {
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(chave));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // Opens the row for editing; `fecha`: the steps leave the screen open.
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos, bool fecha = true) {
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); });
        if (fecha) s.close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    core::Variant notaDoTitulo() {
        return banco.valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }
    int vencimentosDaNota() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }

    suitedb::testing::Fixture fx;
    suitedb::testing::NotaCriada nota;
    int empresa = 0;
    long long titulo = 0;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

TEST_F(DetalheTitulo, TelaPassaNoLayout) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_FALSE(t.Q_NotaEntrada->isEmpty());
        EXPECT_TRUE(ui::testing::screenLooksRight(t));
        // One picture per tab.
        for (ui::TabSheet* aba : t.PageControl1->pages()) {
            if (!aba->tabVisible()) continue;
            t.PageControl1->setActivePage(aba);
            EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_" + aba->name())) << aba->name();
        }
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, TituloDeNotaTravaEmpresaEFornecedor) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_FALSE(t.DBEdit20->enabled());
        EXPECT_FALSE(t.DBEdit2->enabled());
        EXPECT_TRUE(t.DBEdit7->enabled());
        EXPECT_TRUE(t.TS_NotaEntrada->tabVisible());
        EXPECT_FALSE(t.RG_Origem->buttonEnabled(2));   // advances are not made here
        EXPECT_FALSE(t.TS_Conversao->tabVisible());     // no conversion, advance or cancelled payment
        EXPECT_FALSE(t.TS_Adiantamentos->tabVisible());
        EXPECT_FALSE(t.TS_CancelamentoPagFor->tabVisible());
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, SomenteLeituraNaoGeraParcelas) {
    ui.onModal("TF_Titulo_Pagar_Detalhe")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(tela->b_parcela->enabled());
            EXPECT_FALSE(tela->DBEdit8->enabled());
            EXPECT_TRUE(tela->RG_Origem->readOnly());
        })
        .close();
    tela->setAtivaOuDesativa(0);
    tela->MostraSomenteLeitura();
}

// The invoices go only with the title's save; a cancel keeps them.
TEST_F(DetalheTitulo, TrocaDeOrigemDesvinculaSoAoGravar) {
    struct Caso {
        const char* nome;
        ui::ModalResult resposta;
        bool grava;
        bool desvinculada;
    } casos[] = {
        {"sim e cancela", ui::mrYes, false, false},
        {"não", ui::mrNo, true, false},
        {"sim e grava", ui::mrYes, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui.onMessage(MsgDesvincula).answer(c.resposta);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            ASSERT_TRUE(t.RG_Origem->enabled());
            t.RG_OrigemEnter(nullptr);
            evento([&] { t.RG_Origem->chooseItem(3); });
            EXPECT_EQ(t.DesvinculaNaGravacao(), c.resposta == ui::mrYes);
            if (c.grava) evento([&] { t.B_Grava->click(); });
            else t.Cancela();
        }, !c.grava);
        EXPECT_EQ(notaDoTitulo().isNull(), c.desvinculada);
        EXPECT_EQ(vencimentosDaNota(), c.desvinculada ? 0 : 1);
        abreTitulo(titulo);
    }
    EXPECT_EQ(banco.valor("SELECT ORIGEM FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(static_cast<double>(titulo))}).toString(), "D");
}

TEST_F(DetalheTitulo, NumeroNormalizadoAoSair) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.DBEdit1->setText("NF$1ª");
        t.DBEdit1Exit(nullptr);
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("NUMERO_TITULO").asString(), "NF.1.");
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, RecarregaLeOTituloDoBanco) {
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR = 777 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(static_cast<double>(titulo))});
    tela->RecarregaTitulo();
    EXPECT_DOUBLE_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("VALOR").asFloat(), 777);
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->recordCount(), 1);
}

} // namespace
