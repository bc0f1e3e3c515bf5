// The payment-modality screen on the fixture database under the scripted
// backend: the bank tab of each paying bank (with its picture), the refusal of
// a paying bank without electronic remittance, the opening defaults, the
// Banrisul PIX rules of the save and the copy to the supplier.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <functional>

#include <gtest/gtest.h>

#include "ModalidadeBanco.h"
#include "core/errors.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

// The title detail screen's modality dataset over the fixture: the row with
// the names of both banks and the paying bank's layout.
const char* const SQL_Modalidade =
    "SELECT M.*, (SELECT B.NOME FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_FORNECEDOR) BANCO_CREDITO,\n"
    "       (SELECT B.NOME FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE) BANCO_MODALIDADE,\n"
    "       (SELECT B.LEIAUTE_PAGFOR FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE) LEIAUTE_PAGFOR\n"
    "  FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.ID_TITULO_PAGAR_MODALIDADE = :ID";

class Modalidade : public framework::testing::TelaTeste {
protected:
    Modalidade() : fx(banco.database()) {}
    ~Modalidade() override {
        if (tela) tela->free();
    }

    // A title with one modality row of `m`, opened in the owner's dataset and
    // put into edit state; the screen bound to it.
    void abre(const suitedb::testing::ModalidadeTitulo& m, const std::string& leiaute = "CNAB 240") {
        fx.banco({.codigo = m.banco, .leiautePagfor = leiaute});
        banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM', LEIAUTE_PAGFOR = :1 "
                      "WHERE CODIGO_BANCO = :2",
                      {core::Variant(leiaute), core::Variant(m.banco)});
        fornecedor = fx.fornecedor();
        titulo.sequencial = fx.titulo();
        titulo.fornecedor = fornecedor;
        id = fx.modalidade(titulo.sequencial, m);
        q = std::make_unique<db::Query>("Q_Titulo_Modalidade");
        q->setDatabaseName("Data_Base");
        q->setSql(SQL_Modalidade);
        q->setCachedUpdates(true);
        q->paramByName("ID").setValue(id);
        q->open();
        q->edit();
        ds = std::make_unique<db::DataSource>("DS_Titulo_Modalidade", q.get());
        tela = new TF_Titulo_Pagar_Detalhe_Modalidade(&ui::application(), ds.get());
        tela->setTitulo(titulo);
    }
    // The screen shown modally with `passos` while it shows.
    void mostra(const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&)>& passos) {
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade").verify([&](ui::Form&) { passos(*tela); }).close();
        ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
        tela->showModal();
    }
    std::vector<std::string> tabsVisiveis() const {
        std::vector<std::string> v;
        for (auto& [nome, t] : tela->tabs)
            if (t->tabVisible()) v.push_back(nome);
        return v;
    }

    suitedb::testing::Fixture fx;
    TituloDaModalidade titulo;
    long long fornecedor = 0, id = 0;
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    TF_Titulo_Pagar_Detalhe_Modalidade* tela = nullptr;
};

TEST_F(Modalidade, EachPayingBankOpensOnItsOwnTabAlone) {
    for (const modalidade_banco::TabBanco& t : modalidade_banco::Tabs()) {
        SCOPED_TRACE(t.nome);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        // A form each bank knows, so that its picture shows a page.
        const char* forma = t.codigoBanco == 422 ? "CC" : t.codigoBanco == 745 ? "071" : "01";
        abre({.banco = t.codigoBanco, .modalidade = forma}, t.cnab240 || t.codigoBanco != 237 ? "CNAB 240" : "PAGFOR");
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            EXPECT_EQ(tabsVisiveis(), std::vector<std::string>{t.nome});
            EXPECT_EQ(f.PageControl1->activePage(), f.Tab(t.nome));
            EXPECT_TRUE(ui::testing::screenLooksRight(f, std::string("F_Titulo_Pagar_Detalhe_Modalidade_") + t.nome));
        });
    }
}

TEST_F(Modalidade, APayingBankWithoutRemittanceOrLayoutIsRefused) {
    struct Caso {
        const char* remessa;   // nullptr: Null
        const char* leiaute;
    };
    const Caso casos[] = {{nullptr, "CNAB 240"}, {"REM", "  "}, {"REM", ""}};
    ui.onMessageContaining("").answer(ui::mrOk).always();
    int codigo = 900;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.remessa ? c.remessa : "null") + "/" + c.leiaute);
        if (!tela) abre({.banco = 341, .modalidade = "01"});
        ++codigo;
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, LEIAUTE_PAGFOR, REMESSA_PAGAMENTO_ELETRONICO) "
                      "VALUES (:1, 'OUTRO', :2, :3)",
                      {core::Variant(codigo), core::Variant(c.leiaute),
                       c.remessa ? core::Variant(c.remessa) : core::Variant()});
        q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(codigo);
        const auto antes = ui.messages().size();
        EXPECT_THROW(tela->DBEdit2Exit(tela->DBEdit2), core::Abort);
        ASSERT_EQ(ui.messages().size(), antes + 1);
        EXPECT_EQ(ui.messages().back(), "Banco não Localizado! Por favor, verifique!");
        EXPECT_TRUE(tabsVisiveis().empty());
    }
}

TEST_F(Modalidade, LeavingThePayingBankInEditTakesTheStoredSupplierBank) {
    abre({.banco = 341, .modalidade = "01", .bancoFornecedor = 1});
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(104);
    tela->DBEdit2Exit(tela->DBEdit2);
    EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").asInteger(), 1);
    EXPECT_EQ(tabsVisiveis(), std::vector<std::string>{"TabItau"});
}

TEST_F(Modalidade, OpeningAPixRowClearsTheAccountAndLocksTheCopyWhenFrozen) {
    struct Caso {
        const char* forma;
        bool fechada;
        bool contaLimpa, chaveLimpa, copia;
    };
    const Caso casos[] = {{"45", false, true, false, true}, {"47", false, true, true, true},
                          {"01", false, false, false, true}, {"01", true, false, false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + (c.fechada ? " fechada" : ""));
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 341, .modalidade = c.forma, .bancoFornecedor = 1, .tipoChave = "03", .chavePix = "12345678909"});
        titulo.notaEntradaFechada = c.fechada;
        tela->setTitulo(titulo);
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            EXPECT_EQ(q->fieldByName("CODIGO_BANCO_FORNECEDOR").isNull(), c.contaLimpa);
            EXPECT_EQ(q->fieldByName("CHAVE_PIX").isNull(), c.chaveLimpa);
            EXPECT_EQ(f.B_AtualizaCadForn->enabled(), c.copia);
            EXPECT_EQ(f.B_Grava->enabled(), !c.fechada);
        });
    }
}

TEST_F(Modalidade, BanrisulPixRulesRefuseTheSave) {
    struct Caso {
        int camara;
        const char* forma;
        const char* tipo;
        const char* chave;
        const char* mensagem;   // fragment of the refusal
    };
    const Caso casos[] = {
        {2, "01", "", "", "Somente é permitido PIX"},
        {2, "45", "", "", "\"Tipo PIX\""},
        {2, "45", "01", "  ", "\"CHAVE PIX\""},
        {0, "45", "04", "", "\"CHAVE PIX\""},
    };
    abre({.banco = 41, .modalidade = "45"});
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + "/" + c.tipo);
        tela->Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao")->setItemIndex(c.camara);
        q->fieldByName("MODALIDADE_PAGAMENTO").setValue(std::string(c.forma));
        q->fieldByName("TIPO_CHAVE").setValue(*c.tipo ? core::Variant(c.tipo) : core::Variant());
        q->fieldByName("CHAVE_PIX").setValue(std::string(c.chave));
        const auto antes = ui.messages().size();
        EXPECT_THROW(tela->Grava(), core::Abort);
        ASSERT_EQ(ui.messages().size(), antes + 1);
        EXPECT_NE(ui.messages().back().find(c.mensagem), std::string::npos) << ui.messages().back();
        EXPECT_EQ(q->state(), db::DataSetState::Edit);
    }
}

TEST_F(Modalidade, TheSupplierCopyWritesTheAccountOrTheKeyButNeverAnEmptyKey) {
    struct Caso {
        const char* forma;
        const char* tipo;
        const char* chave;
        const char* mensagem;
        const char* chaveGravada;   // supplier's key afterwards
        int bancoGravado;
    };
    const Caso casos[] = {
        {"01", "", "", "Dados atualizados!", "ANTIGA", 1},
        {"47", "", "", "Não foi possível atualizar os dados no cad. do forncedor!", "ANTIGA", 0},
        {"45", "03", "12345678909", nullptr, "12345678909", 0},
    };
    ui.onMessageContaining("Confirma a atualização").answer(ui::mrYes).always();
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 341, .modalidade = c.forma, .bancoFornecedor = 1});
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CHAVE_PIX = 'ANTIGA', TIPO_CHAVE = '02', CODIGO_BANCO = NULL "
                      "WHERE CODIGO_FORNECEDOR = :1",
                      {core::Variant(fornecedor)});
        q->fieldByName("TIPO_CHAVE").setValue(*c.tipo ? core::Variant(c.tipo) : core::Variant());
        q->fieldByName("CHAVE_PIX").setValue(*c.chave ? core::Variant(c.chave) : core::Variant());
        const auto antes = ui.messages().size();
        if (c.bancoGravado == 0 && c.mensagem)
            EXPECT_THROW(tela->B_AtualizaCadFornClick(nullptr), core::Abort);
        else
            tela->B_AtualizaCadFornClick(nullptr);
        if (c.mensagem) EXPECT_EQ(ui.messages().back(), c.mensagem);
        else EXPECT_EQ(ui.messages().size(), antes + 1);
        EXPECT_EQ(banco.valor("SELECT CHAVE_PIX FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                              {core::Variant(fornecedor)})
                      .toString(),
                  c.chaveGravada);
        const core::Variant b = banco.valor("SELECT CODIGO_BANCO FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                            {core::Variant(fornecedor)});
        EXPECT_EQ(b.isNull() ? 0 : b.toInt(), c.bancoGravado);
    }
}

} // namespace
