/*
 * Checks through SQL how the in-force date of a technical note is chosen among competing rows.
 * Before the test body the fixture builds the schema in an in-memory database and stores four rows
 * for one code, differing in version, company and date. The test then runs a table of calls
 * against those rows and compares each answer, null included, with the expected date.
 */
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "suitedb/suitedb.h"

namespace {

using core::Variant;
using db::sqlite::Session;

class DataVigenciaNotaTecnica : public ::testing::Test {
protected:
    // The schema must exist before the first insert. Model and environment stay empty in all four
    // rows, so only version and company decide the outcome.
    void SetUp() override {
        suitedb::createSchema(s);
        linha("2023.001", 1.0, Variant(), Variant(), Variant(), core::encodeDate(2024, 5, 1));
        linha("2023.001", 1.0, Variant(), Variant(), Variant(), core::encodeDate(2024, 3, 1));  // tie: earliest
        linha("2023.001", 1.0, Variant(3), Variant(), Variant(), core::encodeDate(2025, 1, 1));
        linha("2023.001", Variant(), Variant(4), Variant(), Variant(), core::encodeDate(2025, 2, 1));
    }
    // Version comes before company here, while data() takes company before version.
    void linha(const char* codigo, const Variant& versao, const Variant& empresa, const Variant& modelo,
               const Variant& ambiente, core::DateTime data) {
        s.execute("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_TECNICO, VERSAO, "
                  "CODIGO_EMPRESA, MODELO_DOCUMENTO, AMBIENTE, DATA_VIGENCIA) "
                  "VALUES (VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA.NEXTVAL, :1, :2, :3, :4, :5, :6)",
                  {std::string(codigo), versao, empresa, modelo, ambiente, data});
    }
    // Model '55' and environment 'P' are fixed; they match because the stored rows leave both
    // columns empty.
    Variant data(const Variant& codigo, const Variant& empresa, const Variant& versao) {
        return s.selectValue("SELECT velta_pdv.datavigencianotatecnica(:1, :2, '55', :3, 'P') FROM dual",
                             {codigo, empresa, versao});
    }

    Session s{":memory:"};
};

// Company 3 with version 1.0 matches three rows: the two general ones score 1 and its own scores
// 2, so 2025-01-01 wins although it is the latest date.
TEST_F(DataVigenciaNotaTecnica, MostSpecificRowThenEarliestDate) {
    struct Caso {
        Variant codigo, empresa, versao;
        Variant esperado;
    } casos[] = {
        {Variant("2023.001"), Variant(1), Variant(1.0), Variant(core::encodeDate(2024, 3, 1))},
        {Variant(" 2023.001 "), Variant(1), Variant(1.0), Variant(core::encodeDate(2024, 3, 1))},
        {Variant("2023.001"), Variant(3), Variant(1.0), Variant(core::encodeDate(2025, 1, 1))},
        // The company's row without a version matches any version.
        {Variant("2023.001"), Variant(4), Variant(2.5), Variant(core::encodeDate(2025, 2, 1))},
        {Variant("2023.001"), Variant(1), Variant(2.5), Variant()},
        {Variant("2023.001"), Variant(), Variant(1.0), Variant(core::encodeDate(2024, 3, 1))},
        {Variant(), Variant(1), Variant(1.0), Variant()},
        {Variant("1999.001"), Variant(1), Variant(1.0), Variant()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo.isNull() ? std::string("null") : c.codigo.toString());
        const Variant v = data(c.codigo, c.empresa, c.versao);
        // Stops the test on a null mismatch, so the dates are compared only when both exist.
        ASSERT_EQ(v.isNull(), c.esperado.isNull());
        if (!v.isNull()) {
            EXPECT_EQ(v.toDouble(), c.esperado.toDouble());
        }
    }
}

} // namespace
