// The integrations' query readers: a query not read yet gives empty text, Null
// reads as empty or 0, and a column the query does not select raises instead of
// going out blank in a message.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "db/memtable.h"
#include "integrations/CamposConsulta.h"

namespace {

using core::Variant;

// A name and a value column, and the given rows.
struct Linhas : db::MemTable {
    explicit Linhas(std::vector<std::vector<Variant>> linhas) : db::MemTable("Q_Teste") {
        addFieldDef("NOME", db::FieldType::String, 40);
        addFieldDef("VALOR", db::FieldType::Float);
        setRows(std::move(linhas));
    }
};

TEST(CamposConsulta, AQueryNotReadGivesEmptyText) {
    Linhas fechada({{Variant("A"), Variant(1.5)}});
    Linhas vazia({});
    vazia.open();
    struct Caso {
        const char* nome;
        const db::DataSet* q;
    };
    for (const Caso& c : {Caso{"missing", nullptr}, Caso{"closed", &fechada}, Caso{"no rows", &vazia}}) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(campos_consulta::textoDaLinha(c.q, "NOME"), "");
        // Not even a column it lacks raises before the query is read.
        EXPECT_EQ(campos_consulta::textoDaLinha(c.q, "SEM_COLUNA"), "");
    }
}

TEST(CamposConsulta, NullReadsAsEmptyOrZeroAndValuesAsTheyStand) {
    Linhas q({{Variant("ROTA 7"), Variant(12.75)}, {Variant(), Variant()}});
    q.open();
    EXPECT_EQ(campos_consulta::textoDaLinha(&q, "NOME"), "ROTA 7");
    EXPECT_EQ(campos_consulta::texto(q, "NOME"), "ROTA 7");
    EXPECT_DOUBLE_EQ(campos_consulta::numero(q, "VALOR"), 12.75);
    EXPECT_EQ(campos_consulta::inteiro(q, "VALOR"), 13);
    q.next();
    EXPECT_EQ(campos_consulta::textoDaLinha(&q, "NOME"), "");
    EXPECT_EQ(campos_consulta::texto(q, "NOME"), "");
    EXPECT_EQ(campos_consulta::numero(q, "VALOR"), 0.0);
    EXPECT_EQ(campos_consulta::inteiro(q, "VALOR"), 0);
}

TEST(CamposConsulta, AColumnTheQueryLacksRaisesNamingIt) {
    Linhas q({{Variant("A"), Variant(1.0)}});
    q.open();
    // The framework's reader would read it as empty; these name the query and the column.
    EXPECT_EQ(campos::texto(q, "NOMEE"), "");
    for (auto le : {+[](const db::DataSet& d) { (void)campos_consulta::texto(d, "NOMEE"); },
                    +[](const db::DataSet& d) { (void)campos_consulta::numero(d, "NOMEE"); },
                    +[](const db::DataSet& d) { (void)campos_consulta::inteiro(d, "NOMEE"); },
                    +[](const db::DataSet& d) { (void)campos_consulta::textoDaLinha(&d, "NOMEE"); }}) {
        try {
            le(q);
            ADD_FAILURE() << "a missing column was read";
        } catch (const core::Exception& e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find("Q_Teste"), std::string::npos) << texto;
            EXPECT_NE(texto.find("NOMEE"), std::string::npos) << texto;
        }
    }
}

} // namespace
