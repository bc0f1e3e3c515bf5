// What the item screen remembers while it shows an item: each showing reads
// the database afresh (a category, a situation code or a complement chain
// changed between two showings), a note switched to another category is read
// again, and the fields found by name follow a dataset opened again with other
// columns.
#include "U_NotasEntradaDetalheItem_lembrancas.h"

#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "U_NotasEntradaDetalheItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "incoming/testing/TelaItemTeste.h"
#include "ui/application.h"

namespace {

class LembrancasItem : public incoming::testing::TelaItemTeste {
public:
    double valorMercadoria(long long nota) {
        return banco.valor("SELECT VALOR_MERCADORIA FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {core::Variant(double(nota))})
            .toDouble();
    }
};

// The box count edit shows by the category's UTILIZA_QUANTIDADE_CAIXA: the
// category's row changed, or the note moved to another category, between two
// showings of the same screen.
TEST_F(LembrancasItem, CategoriaDaNotaLidaDeNovoACadaExibicao) {
    struct Caso {
        const char* nome;
        bool trocaACategoria;  // else the category's own row changes
    };
    for (const Caso& c : {Caso{"coluna da categoria alterada", false}, Caso{"nota em outra categoria", true}}) {
        SCOPED_TRACE(c.nome);
        const long long semCaixas = fx.categoria({});
        const long long comCaixas = fx.categoria({});
        sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 0 "
            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA IN (:1, :2)",
            {core::Variant(double(semCaixas)), core::Variant(double(comCaixas))});
        const auto n = fx.nota({.categoria = semCaixas});
        abre(n.sequencial);
        mostra();
        EXPECT_FALSE(tela->DBEdit19->visible());

        if (c.trocaACategoria) {
            sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                {core::Variant(double(comCaixas))});
            sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
                {core::Variant(double(comCaixas)), core::Variant(double(n.sequencial))});
            nota->close();
            nota->open();
        } else {
            sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                {core::Variant(double(semCaixas))});
        }
        mostra();
        EXPECT_TRUE(tela->DBEdit19->visible());
        tela->free();
        tela = nullptr;
    }
}

// A note that complements the edited one, made between two showings, enters
// the unit cost of the second.
TEST_F(LembrancasItem, NotaComplementarNovaEntraNoCustoDaExibicaoSeguinte) {
    const long long material = fx.material({});
    auto cria = [&](long long numero, double valorUnitario, double quantidade) {
        suitedb::testing::Item i;
        i.material = material;
        i.valores.quantidade = quantidade;
        i.valores.valorUnitario = valorUnitario;
        return fx.nota({.numero = numero, .itens = {i}});
    };
    // No credits and no invoice amounts in the database: the item of the
    // complementing note costs its goods value.
    auto semCreditos = [&] {
        sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CREDITA_ICMS = 0, CREDITA_IPI = 0, CREDITA_PIS = 0, CREDITA_COFINS = 0, "
            "CREDITA_DIFERENCIAL_ALIQUOTA = 0, VALOR_IPI = 0, VALOR_ICMS_ST = 0, PERCENTUAL_DESCONTO = 0, "
            "VALOR_DESCONTO = 0, PERCENTUAL_ACRESCIMO = 0, VALOR_ACRESCIMO = 0 WHERE CODIGO_MATERIAL = :1",
            {core::Variant(double(material))});
        sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0");
    };
    const auto a = cria(7001, 100, 10);
    semCreditos();
    abre(a.sequencial);
    mostra();
    tela->Valor_Unitario();
    // The edited row's cost, as the showing left its credits.
    const double custoA = v("VALOR_UNITARIO") * 10;
    ASSERT_GT(custoA, 0);

    const auto c = cria(7002, 30, 2);
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 7001, SERIE_COMPLEMENTO = '1' "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(c.sequencial))});
    semCreditos();
    mostra();
    tela->Valor_Unitario();
    EXPECT_NEAR(v("VALOR_UNITARIO"), (custoA + valorMercadoria(c.sequencial)) / (10 + 2), 1e-9);
}

// The ICMS code's kind of taxation, changed in its table between two showings.
TEST_F(LembrancasItem, SituacaoIcmsLidaDeNovoACadaExibicao) {
    const auto n = fx.nota({});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '00' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(tela->V_Codigo_TipoTributacao, 1);
    sql("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA SET CODIGO_TIPO_TRIBUTACAO = 2 WHERE CODIGO_SITUACAO_TRIBUTARIA = '00'");
    mostra();
    EXPECT_EQ(tela->V_Codigo_TipoTributacao, 2);
}

// ---------------------------------------------------------------- fields by name

class CamposLembrados : public incoming::testing::NotasTeste {
public:
    std::unique_ptr<db::Query> consulta(const char* sql) {
        auto q = std::make_unique<db::Query>();
        framework::NaConexaoModulo(*q);
        q->setSql(sql);
        q->open();
        return q;
    }
};

TEST_F(CamposLembrados, DataSetReabertoComOutrasColunas) {
    auto q = consulta("SELECT 1 A, 2 B FROM DUAL");
    item_lembrancas::CamposDaLista lista;
    const char* const nomes[] = {"A", "B"};
    auto daLista = [&](std::size_t i) { return nomes[i]; };
    ASSERT_NE(q->findField("A"), nullptr);
    EXPECT_EQ(q->findField("A")->asFloat(), 1);
    EXPECT_EQ(lista.campos(*q, 2, daLista)[1]->asFloat(), 2);
    EXPECT_EQ(q->findField("C"), nullptr);

    q->close();
    q->setSql("SELECT 3 B, 4 A, 5 C FROM DUAL");
    q->open();
    EXPECT_EQ(q->findField("A")->asFloat(), 4);
    ASSERT_NE(q->findField("C"), nullptr);
    EXPECT_EQ(q->findField("C")->asFloat(), 5);
    EXPECT_EQ(lista.campos(*q, 2, daLista)[0]->asFloat(), 4);
    EXPECT_EQ(lista.campos(*q, 2, daLista)[1]->asFloat(), 3);

    // Another dataset with the same names.
    auto outra = consulta("SELECT 7 A FROM DUAL");
    EXPECT_EQ(outra->findField("A")->asFloat(), 7);
    EXPECT_EQ(lista.campos(*outra, 2, daLista)[1], nullptr);
}

TEST_F(CamposLembrados, MesmoEnderecoComOutroNome) {
    auto q = consulta("SELECT 1 A, 2 B FROM DUAL");
    char nome[2] = "A";
    EXPECT_EQ(q->findField(nome)->asFloat(), 1);
    std::strcpy(nome, "B");
    EXPECT_EQ(q->findField(nome)->asFloat(), 2);
}

} // namespace
