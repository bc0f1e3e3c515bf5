// The detail screens' save (GravaTransacao) when the disk fails at any write,
// sync or lock of it: the database keeps the state before, the cache stays
// pending with the row back in edit showing what the user typed, and saving
// again succeeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "C_DetailGrid2.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite/testing.h"
#include "db/sqlite/testing/faultvfs.h"
#include "db/updatesql.h"

namespace {

namespace fs = std::filesystem;
namespace faults = db::sqlite::testing;
using core::Variant;

// The letter tells the two tables apart, and the fixed order lets two states be compared as plain
// text.
const char* const kEstado = "SELECT 'N', ID, NOME FROM VELTA_MAT.NOTA_FALHA UNION ALL "
                            "SELECT 'L', ID, TEXTO FROM VELTA_MAT.LOG_FALHA ORDER BY 1, 2";

// Opens a session of its own on the plain path, so it sees only what was committed and not the
// pending cache.
std::string estado(const std::string& caminho) {
    db::sqlite::Session s(caminho);
    return db::sqlite::testing::rows(s, kEstado);
}

TEST(GravaTransacaoFalhas, NadaSePerdeComFalhaEmQualquerEscrita) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path pasta = fs::temp_directory_path() / ("velta_grava_falhas_" + std::to_string(getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    const std::string semente = (pasta / "semente.db").string(), trabalho = (pasta / "trabalho.db").string();
    {
        db::sqlite::Session s(semente);
        s.runScript("CREATE TABLE VELTA_MAT.NOTA_FALHA (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40) NOT NULL);\n"
                    "CREATE TABLE VELTA_MAT.LOG_FALHA (ID NUMBER(10) PRIMARY KEY, TEXTO VARCHAR2(40));\n"
                    "INSERT INTO VELTA_MAT.NOTA_FALHA VALUES (1, 'um');\n"
                    "INSERT INTO VELTA_MAT.NOTA_FALHA VALUES (2, 'dois');\n");
        // Moves the write-ahead log into the main file, because only that file is copied for each
        // round.
        s.executeRaw("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const std::string antes = estado(semente);
    int falhas = 0;
    // Round n makes the n-th disk operation of the save fail. The loop ends at the first n that
    // the save no longer reaches, which means each earlier point has been tried; 5000 is only an
    // upper bound.
    for (int n = 1; n < 5000; ++n) {
        // A log left by the round before must not be applied to the fresh copy.
        for (const char* sufixo : {"", "-wal", "-shm"}) fs::remove(trabalho + sufixo);
        fs::copy_file(semente, trabalho);
        db::Database base("Base_Grava_Falhas");
        base.setParams({"SERVER NAME=" + faults::faultyPath(trabalho)});
        base.open();
        db::Query tabela;
        tabela.setDatabaseName("Base_Grava_Falhas");
        tabela.setCachedUpdates(true);
        tabela.sql().setText("SELECT ID, NOME FROM VELTA_MAT.NOTA_FALHA ORDER BY ID");
        db::UpdateSql upd;
        upd.setDataSet(&tabela);
        upd.modifySql().setText("UPDATE VELTA_MAT.NOTA_FALHA SET NOME = :NOME WHERE ID = :OLD_ID");
        upd.insertSql().setText("INSERT INTO VELTA_MAT.NOTA_FALHA (ID, NOME) VALUES (:ID, :NOME)");
        upd.deleteSql().setText("DELETE FROM VELTA_MAT.NOTA_FALHA WHERE ID = :OLD_ID");
        tabela.open();
        // Gives the save many rows to write, with IDs 100 to 129; the last one is looked for after
        // the retry.
        for (int i = 0; i < 30; ++i) {
            tabela.append();
            tabela.fieldByName("ID").setValue(Variant(100 + i));
            tabela.fieldByName("NOME").setAsString("inserida");
            tabela.post();
        }
        ASSERT_TRUE(tabela.locate("ID", Variant(2)));
        tabela.edit();
        // The row is left in edit without a post, so the save has to post it itself and, on
        // failure, bring it back to edit.
        tabela.fieldByName("NOME").setAsString("digitado");
        // The commit hook writes too, in the same transaction.
        auto aoGravar = [&](int) { base.execute("INSERT INTO VELTA_MAT.LOG_FALHA VALUES (1, 'gravou')"); };

        // Armed only now, so opening the base and filling the cache do not count towards n.
        faults::armFault(n);
        bool falhou = false;
        try {
            detalhe::GravaTransacao(tabela, aoGravar);
        } catch (const core::DatabaseError&) {
            falhou = true;
        }
        // Disarmed before the checks, since they read the file and save again.
        faults::disarmFault();
        if (!falhou) {
            EXPECT_FALSE(tabela.updatesPending());
            break;
        }
        ++falhas;
        SCOPED_TRACE("falha em n=" + std::to_string(n));
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(estado(trabalho), antes);
        EXPECT_TRUE(tabela.updatesPending());
        EXPECT_TRUE(tabela.isEditing());
        EXPECT_EQ(tabela.fieldByName("ID").asInteger(), 2);
        EXPECT_EQ(tabela.fieldByName("NOME").asString(), "digitado");
        // Saves the same cache without typing anything again. The hook inserts the log row with
        // key 1 each time, so a row surviving from the failed attempt would break the primary key
        // here.
        ASSERT_NO_THROW(detalhe::GravaTransacao(tabela, aoGravar));
        EXPECT_FALSE(tabela.updatesPending());
        const std::string depois = estado(trabalho);
        EXPECT_NE(depois.find("N|2|digitado"), std::string::npos);
        EXPECT_NE(depois.find("N|129|inserida"), std::string::npos);
        EXPECT_NE(depois.find("L|1|gravou"), std::string::npos);
        // Stops at the first bad round instead of repeating the same failure for the following
        // values of n.
        if (HasFailure()) break;
    }
    // Without this the test would pass even if no fault ever fired, because the first round would
    // save cleanly and leave the loop.
    EXPECT_GT(falhas, 0);
    fs::remove_all(pasta);
}

} // namespace
