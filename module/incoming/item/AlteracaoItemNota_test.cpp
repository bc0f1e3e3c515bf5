// The invoice item changed along the user's whole path: the list's "&Altera",
// the header's item "Modifica" with the real item screen, a new quantity and
// ICMS code, the taxes recomputed on screen and the save; then the same save
// failing at each of its steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "incoming/header/U_NotasEntrada.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "U_NotasEntradaDetalheItem.h"
#include "core/errors.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::NotaCriada;

class CaminhoItem : public NotasTeste {
public:
    CaminhoItem() {
        const char* situacao = "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                               "CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) VALUES "
                               "(:1, :2, 1, 0, 0)";
        banco.executa(situacao, {core::Variant("00"), core::Variant("Tributada integralmente")});
        banco.executa(situacao, {core::Variant("90"), core::Variant("Outras")});
        banco.executa("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO) "
                      "VALUES (1, '8481.80.99', 'VALVULAS')");
        InstalaTelaItemEntradaSuprimentos();
        n = fx.nota({.emissao = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime())});
        banco.executa("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_BASE_CREDITO = '01', CODIGO_TIPO_CREDITO = '101', "
                      "SITUACAO_TRIBUTARIA_IPI = '03' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(n.sequencial)});
    }
    ~CaminhoItem() override { InstalaTelaItemEntrada({}); }

    double numero(const std::string& sql) {
        const core::Variant v = banco.valor(sql, {core::Variant(n.sequencial)});
        return v.isNull() ? 0.0 : v.toDouble();
    }
    std::string texto(const std::string& sql) {
        const core::Variant v = banco.valor(sql, {core::Variant(n.sequencial)});
        return v.isNull() ? std::string() : v.toString();
    }
    double item(const char* coluna) {
        return numero(std::string("SELECT ") + coluna +
                      " FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1");
    }
    double linha(int tipoImposto, const char* coluna) {
        return numero(std::string("SELECT SUM(") + coluna +
                      ") FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                      "AND CODIGO_TIPO_IMPOSTO = " + std::to_string(tipoImposto));
    }
    // Everything a save may touch, as one text to compare before and after.
    std::string retrato() {
        return texto("SELECT QUANTIDADE_CONVERSAO || '|' || VALOR_MERCADORIA || '|' || CODIGO_SITUACAO_TRIBUTARIA "
                     "|| '|' || NVL(VALOR_ICMS_NFE, 0) || '|' || NVL(BASE_CALCULO_ICMS, 0) FROM VELTA_MAT.ITEM_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :1") +
               "#" +
               texto("SELECT TOTAL_PRODUTOS || '|' || VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :1") +
               "#" +
               texto("SELECT COUNT(*) || '|' || SUM(NVL(BASE_CALCULO, 0)) || '|' || SUM(NVL(IMPOSTO_CREDITADO, 0)) "
                     "FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1");
    }

    // List, "&Altera", the item's "Modifica"; on the item screen the quantity
    // becomes 3 and the ICMS code 90, then `naTela` runs (checks, then a
    // click on "B_Grava" or whatever the case needs).
    void altera(const std::function<void(TF_NotasEntradaDetalhe&, TF_NotasEntradaDetalheItem&)>& naTela,
                const std::function<void(TF_NotasEntradaDetalhe&)>& depoisDeGravar = {}) {
        ui.onMessageContaining("Deseja reprocessar").answer(ui::mrNo).always();
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onModal("F_NotasEntradaDetalhe")
                .verify([&](ui::Form&) {
                    TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                    auto& roteiro = ui.onModal("F_NotasEntradaDetalheItem").verify([&](ui::Form&) {
                        TF_NotasEntradaDetalheItem& t = *F_NotasEntradaDetalheItem;
                        db::DataSet& q = *h.Q_Item_Entrada;
                        q.fieldByName("QUANTIDADE_CONVERSAO").setAsFloat(3);
                        t.QuantidadeCompraExit(t.DBEdit_QtdeCompra);
                        // The goods value is the next edit on the way to the tax page.
                        t.DBEdit14Exit(t.DBEdit14);
                        q.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").setAsString("90");
                        t.DBEdit23Exit(t.DBEdit23);
                        naTela(h, t);
                    }).click("B_Grava");
                    if (depoisDeGravar) roteiro.verify([&](ui::Form&) { depoisDeGravar(h); }).close();
                    h.PageControl1->setActivePage(h.TabSheet2);
                    try {
                        h.b_modifica_item->click();
                    } catch (const std::exception&) {
                    }
                })
                .close();
            l.B_Altera->click();
        });
    }

    NotaCriada n;
};

// On the screen and in the database after the change. Hand values: 3 x 100 = 300 of goods, no freight, expenses, discount or IPI;
// code 90 keeps the full base: ICMS 18% of 300 = 54; PIS 1.65% = 4.95 and
// COFINS 7.6% = 22.80 over the same 300.
TEST_F(CaminhoItem, QuantidadeECodigoIcmsRecalculamEGravamItemNotaETributacao) {
    altera([&](TF_NotasEntradaDetalhe& h, TF_NotasEntradaDetalheItem&) {
        db::DataSet& q = *h.Q_Item_Entrada;
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_MERCADORIA").asFloat(), 300);
        EXPECT_DOUBLE_EQ(q.fieldByName("BASE_CALCULO_ICMS").asFloat(), 300);
        EXPECT_NEAR(q.fieldByName("VALOR_ICMS_NFE").asFloat(), 54, 1e-9);
        EXPECT_NEAR(q.fieldByName("VALOR_PIS_NFE").asFloat(), 4.95, 1e-9);
        EXPECT_NEAR(q.fieldByName("VALOR_COFINS_NFE").asFloat(), 22.80, 1e-9);
    });
    EXPECT_DOUBLE_EQ(item("QUANTIDADE_CONVERSAO"), 3);
    EXPECT_DOUBLE_EQ(item("VALOR_MERCADORIA"), 300);
    EXPECT_EQ(texto("SELECT CODIGO_SITUACAO_TRIBUTARIA FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1"),
              "90");
    EXPECT_NEAR(item("VALOR_ICMS_NFE"), 54, 1e-9);
    // The invoice's totals are the document's own, typed on the header: the
    // item's save leaves them as they were.
    EXPECT_DOUBLE_EQ(numero("SELECT TOTAL_PRODUTOS FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1"),
                     n.totalProdutos);
    EXPECT_DOUBLE_EQ(numero("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1"),
                     n.valorTotal);
    EXPECT_NEAR(linha(1, "BASE_CALCULO"), 300, 1e-9);
    EXPECT_NEAR(linha(1, "IMPOSTO_CREDITADO"), 54, 1e-9);
    for (double credito : {4.95, 22.80})
        EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                         "AND ROUND(IMPOSTO_CREDITADO, 2) = " + std::to_string(credito)),
                  1) << credito;
}

// The same save failing at each of its steps: the database stays as it was,
// no transaction is left open and the typed values stay on the screen.
struct CasoFalha {
    const char* nome;
    std::function<void(CaminhoItem&, TF_NotasEntradaDetalhe&, TF_NotasEntradaDetalheItem&)> prepara;
};
const CasoFalha casosFalha[] = {
    {"RecusaAntesDeGravar",
     [](CaminhoItem&, TF_NotasEntradaDetalhe& h, TF_NotasEntradaDetalheItem&) {
         // A credit base the CFOP does not admit.
         h.Q_Item_Entrada->fieldByName("CODIGO_BASE_CREDITO").setAsString("99");
     }},
    {"ErroAoAplicar",
     [](CaminhoItem& t, TF_NotasEntradaDetalhe&, TF_NotasEntradaDetalheItem&) {
         t.fx.session().executeRaw("CREATE TRIGGER \"VELTA_MAT.TR_TESTE_RECUSA\" BEFORE UPDATE ON "
                                   "\"VELTA_MAT.ITEM_ENTRADA\" BEGIN SELECT RAISE(ABORT, 'recusado'); END;");
     }},
    {"ErroAoConfirmar",
     [](CaminhoItem&, TF_NotasEntradaDetalhe&, TF_NotasEntradaDetalheItem& item) {
         item.OnCommit = [](int) { throw core::Exception("falha ao confirmar"); };
     }},
};

class FalhaAoGravar : public CaminhoItem, public ::testing::WithParamInterface<int> {};

TEST_P(FalhaAoGravar, NaoMudaOBancoEMantemOsValoresNaTela) {
    const CasoFalha& c = casosFalha[GetParam()];
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onMessageContaining("").always();
    const std::string antes = retrato();
    bool verificou = false;
    altera([&](TF_NotasEntradaDetalhe& h, TF_NotasEntradaDetalheItem& t) { c.prepara(*this, h, t); },
           [&](TF_NotasEntradaDetalhe& h) {
               verificou = true;
               db::DataSet& q = *h.Q_Item_Entrada;
               EXPECT_TRUE(q.isEditing()) << "the row stays in edit";
               EXPECT_DOUBLE_EQ(q.fieldByName("QUANTIDADE_CONVERSAO").asFloat(), 3);
               EXPECT_EQ(q.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "90");
               EXPECT_NEAR(q.fieldByName("VALOR_ICMS_NFE").asFloat(), 54, 1e-9);
               EXPECT_FALSE(banco.database().inTransaction());
           });
    EXPECT_TRUE(verificou);
    EXPECT_EQ(retrato(), antes);
    EXPECT_FALSE(banco.database().inTransaction());
}

INSTANTIATE_TEST_SUITE_P(CadaPasso, FalhaAoGravar, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return casosFalha[i.param].nome; });
}  // namespace
