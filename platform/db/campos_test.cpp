// The row readers: a missing column or Null reads as empty, 0 or the value
// asked for; a column looked up with fieldByName still raises when missing;
// a closed list is told apart before reading.
#include "db/campos.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/memtable.h"

namespace {

// One row: a padded text, a number, an integer kept as a float (as every
// number of the database arrives) and two Nulls.
struct Linha : ::testing::Test {
    db::MemTable t{"T"};
    void SetUp() override {
        t.addFieldDef("NOME", db::FieldType::String, 20);
        t.addFieldDef("VALOR", db::FieldType::Float);
        t.addFieldDef("FORMA", db::FieldType::Float);
        t.addFieldDef("VAZIO", db::FieldType::String, 20);
        t.addFieldDef("NULO", db::FieldType::Float);
        t.setRows(
            {{core::Variant("  Ana  "), core::Variant(12.5), core::Variant(3.0), core::Variant(), core::Variant()}});
        t.open();
    }
};

TEST_F(Linha, MissingOrNullColumnsReadAsTheirEmptyValue) {
    struct Caso {
        const char* campo;
        std::string texto, aparado;
        bool numerico;
        double numero;
        int inteiro, comPadrao; // comPadrao: inteiro(d, campo, 7)
    };
    const Caso casos[] = {
        {"NOME", "  Ana  ", "Ana", false, 0, 0, 0},
        {"VALOR", "12,5", "12,5", true, 12.5, 12, 12},
        {"FORMA", "3", "3", true, 3, 3, 3},
        {"VAZIO", "", "", true, 0, 0, 7},
        {"NULO", "", "", true, 0, 0, 7},
        {"NAO_HA", "", "", true, 0, 0, 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campos::texto(t, c.campo), c.texto);
        EXPECT_EQ(campos::textoAparado(t, c.campo), c.aparado);
        if (!c.numerico) continue;
        EXPECT_DOUBLE_EQ(campos::numero(t, c.campo), c.numero);
        EXPECT_EQ(campos::inteiro(t, c.campo), c.inteiro);
        EXPECT_EQ(campos::inteiro(t, c.campo, 7), c.comPadrao);
    }
}

TEST_F(Linha, AColumnThatMustBeThereRaisesWhenMissing) {
    EXPECT_EQ(campos::texto(t.fieldByName("NOME")), "  Ana  ");
    EXPECT_EQ(campos::texto(t.fieldByName("NULO")), "");
    EXPECT_DOUBLE_EQ(campos::numero(t.fieldByName("VALOR")), 12.5);
    EXPECT_EQ(campos::inteiro(t.fieldByName("NULO")), 0);
    EXPECT_THROW(campos::texto(t.fieldByName("NAO_HA")), core::Exception);
}

TEST_F(Linha, AClosedOrEmptyListHasNoRowToRead) {
    EXPECT_TRUE(campos::temLinha(t));
    t.close();
    EXPECT_FALSE(campos::temLinha(t));
    // The readers themselves raise on a closed list: that is what the question is for.
    EXPECT_THROW(campos::texto(t, "NOME"), core::Exception);
    t.setRows({});
    t.open();
    EXPECT_FALSE(campos::temLinha(t));
    EXPECT_EQ(campos::texto(t, "NOME"), "");
    EXPECT_EQ(campos::inteiro(t, "FORMA", 1), 1);
}

} // namespace
