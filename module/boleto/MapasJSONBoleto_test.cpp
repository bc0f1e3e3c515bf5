// The registration service's field maps: the built-in lists, and a row
// written as a JSON object by type, for a present and a missing column.
#include "MapasJSONBoleto.h"

#include <gtest/gtest.h>

#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"

namespace {

// The lists are shared by the whole process, so they are built before each test and emptied after
// it; no test depends on what another left behind.
class MapasJSON : public framework::testing::TelaTeste {
protected:
    void SetUp() override { boleto::CriaMapasPlugBoleto(); }
    void TearDown() override { boleto::LiberaMapasPlugBoleto(); }
    // One row of literal columns.
    std::unique_ptr<db::Query> linha(const std::string& colunas) {
        // Selecting literals from DUAL lets a test choose column names, values and nulls freely
        // without filling a table. The query is returned open, standing on its single row.
        auto q = framework::ConsultaModulo("SELECT " + colunas + " FROM DUAL", "Q_Linha");
        q->open();
        return q;
    }
};

TEST_F(MapasJSON, TheBuiltInLists) {
    const boleto::ListaMapas& titulo = boleto::MapaTituloPlugBoleto();
    // Counts and positions are pinned because list order becomes member order. Adding or moving a
    // title entry means updating the total, the count with a column and the indexes 22 and 57.
    ASSERT_EQ(titulo.Quantidade(), 58u);
    int comColuna = 0;
    for (std::size_t i = 0; i < titulo.Quantidade(); ++i) {
        if (!titulo.Entrada(i).NomeColunaDataSet().empty()) ++comColuna;
        EXPECT_EQ(titulo.Chave(i), titulo.Entrada(i).NomeColunaDataSet());
    }
    // The other 26 of the 58 entries have no column and are sent with their default.
    EXPECT_EQ(comColuna, 32);
    EXPECT_EQ(titulo.Entrada(0).NomeColunaAPI(), "TituloLocalPagamento");
    EXPECT_EQ(titulo.Entrada(22).NomeColunaAPI(), "TituloValor");
    EXPECT_EQ(titulo.Entrada(22).TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    EXPECT_EQ(titulo.Entrada(57).NomeColunaAPI(), "TituloTipoCobranca");
    EXPECT_EQ(boleto::MapaImpressaoPlugBoleto().Quantidade(), 1u);
    EXPECT_EQ(boleto::MapaCedentePlugBoleto().Quantidade(), 11u);
    EXPECT_EQ(boleto::MapaContaPlugBoleto().Quantidade(), 10u);
    EXPECT_EQ(boleto::MapaConvenioPlugBoleto().Quantidade(), 15u);
    // Released early to see the list become empty; TearDown then releases again, which is harmless
    // on empty lists.
    boleto::LiberaMapasPlugBoleto();
    EXPECT_EQ(boleto::MapaTituloPlugBoleto().Quantidade(), 0u);
}

TEST_F(MapasJSON, ARowOfTheTitleMap) {
    // Five columns cover the cases: money, an accented name with both capital and lowercase
    // letters, a date, a null and a number mapped as a string. The remaining title columns are
    // missing from the row.
    auto q = linha("1234.5 AS VALOR, 'ÁGUA á' AS NOME_CLIENTE, DATE '2025-02-10' AS DATA_EMISSAO, "
                   "NULL AS DATA_DESCONTO, 237 AS CODIGO_BANCO");
    nlohmann::ordered_json o;
    boleto::LinhaParaJSON(boleto::MapaTituloPlugBoleto(), *q, o);
    // The row has 5 columns yet the object has 58 members, since missing columns also produce
    // theirs.
    ASSERT_EQ(o.size(), 58u);
    EXPECT_EQ(o.begin().key(), "TituloLocalPagamento") << "members in list order";
    struct Caso {
        const char* membro;
        nlohmann::ordered_json esperado;
    };
    // DATA_EMISSAO is mapped as a string, so it keeps the display form "10/02/2025" and not the
    // dashes of the date type. DATA_DESCONTO is present but null, while SacadoEnderecoNumero has
    // no column in the row; both end as "".
    const Caso casos[] = {
        {"TituloValor", "1.234,50"},
        {"SacadoNome", "AGUA á"},
        {"TituloDataEmissao", "10/02/2025"},
        {"TituloDataDesconto", ""},
        {"CedenteContaCodigoBanco", "237"},
        {"SacadoEnderecoNumero", ""},
        {"TituloCodDesconto", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(o[c.membro], c.esperado) << c.membro;
    nlohmann::ordered_json impressao;
    boleto::LinhaParaJSON(boleto::MapaImpressaoPlugBoleto(), *q, impressao);
    EXPECT_EQ(impressao.dump(), "{\"TipoImpressao\":0}");
    auto comTipo = linha("3 AS TIPO_IMPRESSAO_PLUGBOLETO");
    nlohmann::ordered_json impressao3;
    boleto::LinhaParaJSON(boleto::MapaImpressaoPlugBoleto(), *comTipo, impressao3);
    EXPECT_EQ(impressao3.dump(), "{\"TipoImpressao\":3}");
}

// One entry of each type, plus a null date, is converted twice: once from a row holding the
// columns and once from a row holding none of them.
TEST_F(MapasJSON, EachTypeWithItsColumnAndWithout) {
    using T = TJSONTipoCampo;
    struct Caso {
        const char* coluna;
        T tipo;
        // ausente is the default by type. For money and numeric it is the number 0 although the
        // present value is text, and the comparison is sensitive to that difference.
        nlohmann::ordered_json presente, ausente;
    };
    const Caso casos[] = {
        {"TEXTO", T::tpString, "Alamo", ""},
        {"NUMERO", T::tpNumeric, "12,5", 0},
        {"INTEIRO", T::tpInteger, 42, 0},
        {"LOGICO", T::tpBoolean, true, false},
        {"DIA", T::tpDate, "10-02-2025", nullptr},
        {"MOMENTO", T::tpDateTime, "10-02-2025T09:30:15.000", nullptr},
        {"DINHEIRO", T::tpMoney, "1.000.000,00", 0},
        {"VAZIO", T::tpDate, nullptr, nullptr},
    };
    // A local list, independent of the built-in ones, shows that the conversion depends only on
    // the map it is given.
    boleto::ListaMapas mapa;
    for (const Caso& c : casos)
        mapa.Adiciona(c.coluna, std::make_unique<TDeDadosParaJSON>(c.coluna, std::string("m") + c.coluna, c.tipo));
    // 1000000 shows repeated grouping, "1.000.000,00", and the literal 1 becomes true through the
    // Boolean entry.
    auto q = linha("'Álamo' AS TEXTO, 12.5 AS NUMERO, 42 AS INTEIRO, 1 AS LOGICO, DATE '2025-02-10' AS DIA, "
                   "TO_DATE('10/02/2025 09:30:15', 'DD/MM/YYYY HH24:MI:SS') AS MOMENTO, 1000000 AS DINHEIRO, "
                   "NULL AS VAZIO");
    // Its single column matches no entry, so the whole object is made of defaults.
    auto nada = linha("1 AS OUTRA");
    nlohmann::ordered_json com, sem;
    boleto::LinhaParaJSON(mapa, *q, com);
    boleto::LinhaParaJSON(mapa, *nada, sem);
    for (const Caso& c : casos) {
        const std::string m = std::string("m") + c.coluna;
        EXPECT_EQ(com[m], c.presente) << c.coluna;
        EXPECT_EQ(sem[m], c.ausente) << c.coluna;
    }
    EXPECT_EQ(com["mTEXTO"], "Alamo") << "the capital Á becomes A";
    mapa.Libera();
}

} // namespace
