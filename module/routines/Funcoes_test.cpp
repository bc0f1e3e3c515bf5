// The database and fiscal routines of the unit Funcoes, on a suite database.
#include "routines/Funcoes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/errors.h"
#include "core/format.h"
#include "db/database.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;

// Without the framework the routines' program names the module's connection
// itself.
constexpr const char* kConexaoTeste = "Banco_Rotinas";

// A suite database on a temporary file and the module's connection on it.
class Funcoes : public ::testing::Test {
protected:
    // The connection carries the name just given to the module, which is how the routines find it.
    // The user is a parameter because the audit log treats the schema owner differently. The
    // global ListaCriada is cleared here and again in the destructor, so a test that sets it does
    // not influence the next one.
    explicit Funcoes(const std::string& usuario = "TESTE") {
        ::Funcoes::DefineConexaoModulo(kConexaoTeste);
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=" + usuario});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        ::Funcoes::ListaCriada = false;
    }
    ~Funcoes() override { ::Funcoes::ListaCriada = false; }

    // Runs on the same session as the routines under test, so a check sees their work whether it
    // has been committed or not.
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return banco.session().selectValue(sql, binds);
    }
    int conta(const std::string& sql, const std::vector<Variant>& binds = {}) { return valor(sql, binds).toInt(); }
    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.execute(sql, binds); }

    // The path is built from the folder and the connection is declared last. Members are destroyed
    // in reverse, so the database is let go before its folder is.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{kConexaoTeste};
};

// ---- Identifiers --------------------------------------------------------------------

TEST(FuncoesIdentificador, AcceptsPlainAndQualifiedNamesOnly) {
    // A name has one part or two parts joined by a dot, starts with a letter or an underscore, and
    // may hold digits, $ and #. Lower case is fine.
    for (const char* ok : {"EMPRESA", "VELTA_FIS.EMPRESA", "ia.nome", "_X1", "COL$#"})
        EXPECT_TRUE(::Funcoes::IdentificadorValido(ok)) << ok;
    // Refused are a leading digit, a third part, an empty part beside a dot, and characters that
    // would let a name carry more SQL, such as blanks, quotes, commas and semicolons.
    for (const char* ruim : {"", "1ABC", "A.B.C", "A B", "A;DROP", "A--", "A)", "\"A\"", "A.", ".A", "A,B"})
        EXPECT_FALSE(::Funcoes::IdentificadorValido(ruim)) << ruim;
}

// ---- Lookups ---------------------------------------------------------------------

TEST_F(Funcoes, BuscaCampoFindsWithAndWithoutCondition) {
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Sete Ltda', 'RS')");
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 7).toString(),
              "Sete Ltda");
    // The key value travels as text (a float too).
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 7.0).toString(), "RS");
    // The extra condition narrows the key instead of replacing it: company 7 is found with UF =
    // 'RS' and lost with 'SC'. A search without a match gives null, not an error.
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'RS'", 7).toString(), "RS");
    EXPECT_TRUE(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'SC'", 7).isNull());
    EXPECT_TRUE(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 8).isNull());
}

TEST_F(Funcoes, RoutinesRunOnTheConnectionTheyAreTold) {
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Sete Ltda', 'RS')");
    // Company 7 exists in both databases with a different UF, so the answer itself tells which
    // connection the lookup used.
    const std::string outroCaminho = pasta.file("outra.db");
    suitedb::create(outroCaminho);
    db::Database outro{"Banco_Outro"};
    outro.setParams({"SERVER NAME=" + outroCaminho, "USER NAME=TESTE", "PASSWORD=segredo-do-outro"});
    outro.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    outro.open();
    outro.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Outra Sete', 'SC')");

    // Queries and the masking of the connection's password follow the name
    // (the role's password, set apart, is masked in both).
    const char* antes = std::getenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the variable changes. Later on, antes is used just to tell whether the variable
    // was set.
    const std::string papelAntes = antes ? antes : "";
    setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", "papel-de-teste", 1);
    // The module still points to the first connection, whose parameters hold no password. The word
    // from the other connection therefore stays readable, while the role's password is masked.
    EXPECT_EQ(::Funcoes::OcultaSegredos("senha segredo-do-outro papel-de-teste"),
              "senha segredo-do-outro ********");
    ::Funcoes::DefineConexaoModulo("Banco_Outro");
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 7).toString(), "SC");
    EXPECT_EQ(::Funcoes::OcultaSegredos("senha segredo-do-outro papel-de-teste"), "senha ******** ********");
    ::Funcoes::DefineConexaoModulo(kConexaoTeste);
    // The module is pointed back to the first connection before outro is destroyed at the end of
    // the test, so the name does not refer to a connection that is gone.
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 7).toString(), "RS");
    if (antes) setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", papelAntes.c_str(), 1);
    else unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

// A lookup run again (as a screen does for every row) answers for the value
// given, for the rows as they are now, and after the connection is reopened.
TEST_F(Funcoes, BuscaCampoRunAgainAnswersForTheValueAndTheRowsOfNow) {
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Sete', 'RS')");
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (8, 'Oito', 'SC')");
    // Null is turned into a marker of its own so that it cannot be mistaken for an empty UF.
    auto uf = [](const Variant& codigo) {
        const Variant v = ::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", codigo);
        return v.isNull() ? std::string("<nulo>") : v.toString();
    };
    // The values alternate on purpose: 9 finds nothing between two hits, and 7 comes back
    // afterwards. A result left over from the run before would show up in the wrong place. 8.0
    // must find the same row as 8.
    const std::pair<Variant, std::string> casos[] = {{7, "RS"}, {8, "SC"}, {9, "<nulo>"}, {7, "RS"}, {8.0, "SC"}};
    for (const auto& [codigo, esperado] : casos) EXPECT_EQ(uf(codigo), esperado) << codigo.toString();
    // The row changes between two lookups with the same key, so a remembered answer would still
    // say SC.
    executa("UPDATE VELTA_FIS.EMPRESA SET UF = 'PR' WHERE CODIGO_EMPRESA = 8");
    EXPECT_EQ(uf(8), "PR");
    // The lookup leaves nothing open that would hold a write back.
    executa("DELETE FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 7");
    EXPECT_EQ(uf(7), "<nulo>");
    // Anything the lookup keeps between runs belongs to the closed connection and has to be made
    // again after the reopening.
    banco.close();
    banco.open();
    EXPECT_EQ(uf(8), "PR");
}

// The SQL pieces a screen hands to the lookups: anything that could end the
// statement or hide text in it is refused before the database sees it.
TEST_F(Funcoes, LookupPiecesThatCouldEndTheStatementAreRefused) {
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'Sete')");
    struct Caso {
        const char* tabela;
        const char* campo;
        const char* chave;
        const char* condicao;
    };
    // Each entry spoils one piece and leaves the others in order: a semicolon or a comment mark, a
    // quote that is not closed, an empty key, or a parenthesis that closes the condition too
    // early.
    const Caso recusados[] = {
        {"VELTA_FIS.EMPRESA; DELETE VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", ""},
        {"VELTA_FIS.EMPRESA", "UF FROM DUAL --", "CODIGO_EMPRESA", ""},
        {"VELTA_FIS.EMPRESA", "UF /* oculto */", "CODIGO_EMPRESA", ""},
        {"VELTA_FIS.EMPRESA", "NVL(UF, 'X)", "CODIGO_EMPRESA", ""},
        {"VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA = 7; --", ""},
        {"VELTA_FIS.EMPRESA", "UF", "", ""},
        {"VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "1 = 1); DELETE VELTA_FIS.EMPRESA; --"},
        {"VELTA_FIS.EMPRESA", "\"UF", "CODIGO_EMPRESA", ""},
    };
    for (const Caso& c : recusados) {
        EXPECT_THROW(::Funcoes::BuscaCampo(c.tabela, c.campo, c.chave, c.condicao, 7), core::Exception)
            << c.tabela << " | " << c.campo << " | " << c.chave << " | " << c.condicao;
        // BuscaCampos takes the same pieces as BuscaCampo and has to apply the same rules to them.
        EXPECT_THROW(::Funcoes::BuscaCampos(c.tabela, c.campo, c.chave, c.condicao, 7), core::Exception)
            << c.tabela << " | " << c.campo << " | " << c.chave << " | " << c.condicao;
    }
    EXPECT_THROW(::Funcoes::LeConfiguracao("1 FROM DUAL UNION SELECT USERNAME"), core::Exception);
    // The row is still there, so none of the DELETE texts above reached the table.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA"), 1);
}

// Joined table lists, aliases and expressions, as later screens pass them.
TEST_F(Funcoes, LookupsTakeJoinedTablesAliasesAndExpressions) {
    // The company name holds a semicolon and two dashes. Such characters are refused in the pieces
    // of a statement, not in the data that it finds.
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Sete; --', NULL)");
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (8, 'Oito', 'SC')");
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "NVL(UF,'X')", "CODIGO_EMPRESA", "", 7).toString(), "X");
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA E", "E.RAZAO_SOCIAL", "E.CODIGO_EMPRESA", "", 7).toString(),
              "Sete; --");
    // The key picks company 7 as A, the condition joins B as 7 + 1 = 8, and so the UF is SC. The
    // condition also holds a semicolon inside a closed pair of quotes, which is part of a text and
    // must be let through.
    EXPECT_EQ(::Funcoes::BuscaCampo("VELTA_FIS.EMPRESA A, VELTA_FIS.EMPRESA B", "B.UF", "A.CODIGO_EMPRESA",
                                    "B.CODIGO_EMPRESA = A.CODIGO_EMPRESA + 1 AND B.RAZAO_SOCIAL <> ';'", 7)
                  .toString(),
              "SC");
    // The comma inside NVL does not separate columns: the list has two, and the first is found
    // under its alias UF_OU_X.
    auto lista = ::Funcoes::BuscaCampos("VELTA_FIS.EMPRESA", "NVL(UF, 'X') UF_OU_X, RAZAO_SOCIAL", "CODIGO_EMPRESA",
                                        "", 7);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->find("UF_OU_X")->value().toString(), "X");
    EXPECT_EQ(lista->find("RAZAO_SOCIAL")->value().toString(), "Sete; --");
}

TEST_F(Funcoes, BuscaCamposGivesOneParameterPerColumn) {
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (7, 'Sete', NULL)");
    // The row comes back as a list of parameters in the order of the columns, to be read by
    // position or by name. The numeric key arrives as a Float and still reads as "7", without
    // decimals.
    auto lista = ::Funcoes::BuscaCampos("VELTA_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, UF", "CODIGO_EMPRESA",
                                        "", 7);
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->count(), 3);
    EXPECT_EQ(lista->at(0).name(), "CODIGO_EMPRESA");
    EXPECT_EQ(lista->at(0).dataType(), db::FieldType::Float);
    EXPECT_EQ(lista->at(0).asString(), "7");
    EXPECT_EQ(lista->byName("RAZAO_SOCIAL").dataType(), db::FieldType::String);
    EXPECT_EQ(lista->byName("RAZAO_SOCIAL").paramType(), db::ParamType::InputOutput);
    EXPECT_EQ(lista->byName("RAZAO_SOCIAL").asString(), "Sete");
    // A null column reads as an empty text here. A missing row is something else: the next call
    // returns no list at all, so callers must test the pointer before using it.
    EXPECT_EQ(lista->byName("UF").asString(), "");
    EXPECT_EQ(::Funcoes::BuscaCampos("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 9), nullptr);
}

TEST_F(Funcoes, AbreConsultaHandsOverAnOpenQuery) {
    std::unique_ptr<db::Query> q;
    // The query is owned by the pointer passed in, and the reference returned is that same object.
    // It stays valid as long as q keeps the query.
    db::Query& r = ::Funcoes::AbreConsulta(q, "SELECT 'x' A FROM DUAL");
    EXPECT_EQ(&r, q.get());
    EXPECT_TRUE(q->active());
    EXPECT_EQ(q->fieldByName("A").asString(), "x");
    EXPECT_EQ(::Funcoes::AbreConsulta("SELECT 2 B FROM DUAL")->fieldByName("B").asInteger(), 2);
}

TEST_F(Funcoes, LeConfiguracao) {
    executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    // The column name may be written in lower case.
    EXPECT_EQ(::Funcoes::LeConfiguracao("codigo_pais_empresa").toInt(), 5860);
    // This name is well formed, so it gets as far as the database, and the error is the database's
    // own. With no configuration row, by contrast, the result is null.
    EXPECT_THROW(::Funcoes::LeConfiguracao("COLUNA_QUE_NAO_EXISTE"), core::DatabaseError);
    executa("DELETE VELTA.CONFIG_VELTA");
    EXPECT_TRUE(::Funcoes::LeConfiguracao("CODIGO_PAIS_EMPRESA").isNull());
}

TEST_F(Funcoes, SessionValues) {
    const core::DateTime agora = core::encodeDateTime(2024, 5, 17, 10, 30, 0);
    // The clock of the session is fixed, so DataHoraServidor can be compared with an exact moment.
    // It also shows that the time comes from the session and not from the local machine.
    banco.session().setServerClock([agora] { return agora; });
    EXPECT_DOUBLE_EQ(::Funcoes::DataHoraServidor(), agora);
    EXPECT_EQ(::Funcoes::UsuarioAtual(), "TESTE");
    EXPECT_EQ(::Funcoes::CodigoUsuarioAtual(), static_cast<int>(banco.session().state().userId));
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {3});
    const Variant e = ::Funcoes::EmpresaAtual();
    // The kind is checked as well as the value, since a variant could hold the same 3 as a float.
    EXPECT_EQ(e.kind(), Variant::Kind::Integer);
    EXPECT_EQ(e.toInt(), 3);
    EXPECT_TRUE(::Funcoes::TemPermissao("imprimir", "F_Qualquer"));
}

TEST_F(Funcoes, CompanyNameBranchAndLogo) {
    // The logo is ten bytes long and starts with the PNG signature. The checks below expect the
    // format png to be found from the content and the ten bytes to arrive complete.
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE, LOGOTIPO) "
            "VALUES (1, 'Frigorífico São João', 'FRIG', :1)",
            {Variant(core::Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2})});
    executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'Sem logo')");
    EXPECT_EQ(::Funcoes::NomeEmpresa(1), "FRIGORÍFICO SÃO JOÃO");
    // Zero and negative codes stand for all companies. A positive code without a row gives an
    // empty name instead. The name of company 1 shows that accented letters are put in upper case
    // too.
    EXPECT_EQ(::Funcoes::NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(::Funcoes::NomeEmpresa(-3), "<Todas>");
    EXPECT_EQ(::Funcoes::NomeEmpresa(99), "");
    EXPECT_EQ(::Funcoes::RamoAtividadeEmpresa(1), "FRIG");
    EXPECT_EQ(::Funcoes::RamoAtividadeEmpresa(99), "");

    // LogotipoEmpresa takes no argument: it works for the company set in the session. That is why
    // the company is switched before each call.
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(1); END;");
    auto logo = ::Funcoes::LogotipoEmpresa();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->format, "png");
    EXPECT_EQ(logo->data.size(), 10u);
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(2); END;");
    EXPECT_EQ(::Funcoes::LogotipoEmpresa(), nullptr);
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(50); END;");
    // A company without a logo and a company without a row look the same to the caller: both give
    // a null pointer.
    EXPECT_EQ(::Funcoes::LogotipoEmpresa(), nullptr);
}

TEST_F(Funcoes, NomeParametrosAndEntidadeAtiva) {
    executa("INSERT INTO VELTA.PARAMETERS (NAME, VALUE) VALUES ('velta matriz', '1')");
    executa("INSERT INTO VELTA.PARAMETERS (NAME, VALUE) VALUES ('zeta', '2')");
    EXPECT_EQ(::Funcoes::NomeParametros(), "VELTA MATRIZ");
    executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, ATIVA) VALUES (5, 5, 'E', 1)");
    executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, ATIVA) VALUES (6, 6, 'F', 0)");
    EXPECT_EQ(::Funcoes::EntidadeAtiva(5), 1);
    EXPECT_EQ(::Funcoes::EntidadeAtiva(6), 0);
    // An entity that does not exist gives 0, the same answer as for an inactive one.
    EXPECT_EQ(::Funcoes::EntidadeAtiva(7), 0);
}

// ---- Session rows --------------------------------------------------------------------

TEST_F(Funcoes, LeParametrosSessaoReadsInOrderAndConsumesTheRows) {
    // The rows go in as 2, 1, 3, while the result follows N_VALUE. The mark *BDE* is removed
    // wherever it stands in the name, so *BDE*SQL*BDE* becomes SQL, and a value may hold equal
    // signs of its own.
    executa("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES ('*BDE*LANGUAGE', 2, '3')");
    executa("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES ('*BDE*USER NAME', 1, 'ANA')");
    executa("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES ('*BDE*SQL*BDE*', 3, 'A=B=C')");
    executa("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES ('OUTRA', 0, 'x')");
    EXPECT_EQ(::Funcoes::LeParametrosSessao(), "USER NAME=ANA\r\nLANGUAGE=3\r\nSQL=A=B=C");
    // Reading uses the rows up: the marked ones are deleted, the row OUTRA stays, and a second
    // call finds nothing. A caller that needs the text twice has to keep it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.VELTA_SESSION WHERE NAME LIKE '*BDE*%'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.VELTA_SESSION"), 1);
    EXPECT_EQ(::Funcoes::LeParametrosSessao(), "");
}

// ---- Sequences and the IN-list table ---------------------------------------------------

TEST_F(Funcoes, ProximoSequencial) {
    // The blanks around the name are cut off: both calls draw from the same sequence, first 1 and
    // then 2.
    EXPECT_EQ(::Funcoes::ProximoSequencial("  VELTA_FIN.SQ_HOMOLOGACAO_BOLETO "), 1.0);
    EXPECT_EQ(::Funcoes::ProximoSequencial("VELTA_FIN.SQ_HOMOLOGACAO_BOLETO"), 2.0);
    // A missing sequence and a name that is none get the same message.
    const std::pair<const char*, const char*> falhas[] = {
        {" VELTA.SQ_NAO_EXISTE ", "Sequence VELTA.SQ_NAO_EXISTE não existe!"},
        {"VELTA.SQ_X.NEXTVAL FROM DUAL --", "Sequence VELTA.SQ_X.NEXTVAL FROM DUAL -- não existe!"},
        {"", "Sequence  não existe!"},
    };
    for (const auto& [nome, mensagem] : falhas) {
        // DatabaseError is a kind of core::Exception, so it has to be caught first. In the other
        // order the general handler would take it, and a database error let through would be
        // reported as just a wrong message.
        try {
            ::Funcoes::ProximoSequencial(nome);
            ADD_FAILURE() << "no error for " << nome;
        } catch (const core::DatabaseError&) {
            ADD_FAILURE() << "the database error must not pass";
        } catch (const core::Exception& e) {
            EXPECT_STREQ(e.what(), mensagem);
        }
    }
}

TEST_F(Funcoes, InsereClausulaInChoosesTheColumnByType) {
    struct Caso {
        const char* nome;
        Variant valor;
        const char* coluna;   // nullptr: refused
    };
    // A day with no time part, so that the comparison with the DATA column further down has an
    // exact value to meet.
    const core::DateTime dia = core::encodeDate(2024, 2, 29);
    // The kind of the variant decides, not the number in it: 42 as an integer is accepted, while 5
    // as a 64-bit integer is refused. Dates go to DATA and texts to CARACTER, and null has no kind
    // that could choose a column.
    const Caso casos[] = {
        {"integer", Variant(42), "NUMERO"},
        {"float", Variant(1.5), "NUMERO"},
        {"currency", Variant::currency(10.25), "NUMERO"},
        {"date", Variant::dateTime(dia), "DATA"},
        {"text", Variant("abc"), "CARACTER"},
        {"null", Variant(), nullptr},
        {"boolean", Variant(true), nullptr},
        {"int64", Variant(5LL), nullptr},
        {"bytes", Variant(core::Bytes{1}), nullptr},
    };
    int chave = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has a key of its own, so the counts do not mix. The checks after the loop use
        // the keys 2 to 5 and thus depend on the order of the table above.
        ++chave;
        if (!c.coluna) {
            try {
                ::Funcoes::InsereClausulaIn(chave, c.valor);
                ADD_FAILURE() << "accepted";
            } catch (const core::Exception& e) {
                EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
            }
            // The refusal comes before the insert: no row is left under the key.
            EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = :1", {chave}), 0);
            continue;
        }
        ::Funcoes::InsereClausulaIn(chave, c.valor);
        const std::string col = c.coluna;
        // A column name cannot be bound as a parameter, so it is put into the text; the key is
        // bound. The second count makes sure that one value makes one row.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = :1 AND " + col + " IS NOT NULL",
                        {chave}),
                  1);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = :1", {chave}), 1);
    }
    EXPECT_EQ(valor("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 2").toDouble(), 1.5);
    EXPECT_EQ(valor("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 3").toDouble(), 10.25);
    EXPECT_DOUBLE_EQ(valor("SELECT DATA FROM VELTA.CLAUSULA_IN WHERE CHAVE = 4").toDouble(), dia);
    EXPECT_EQ(valor("SELECT CARACTER FROM VELTA.CLAUSULA_IN WHERE CHAVE = 5").toString(), "abc");
    // The values serve an IN-list of the caller's own SQL.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DUAL WHERE 42 IN (SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1)"),
              1);
}

TEST_F(Funcoes, LimpaClausulaInClearsItsKeyOnly) {
    ::Funcoes::InsereClausulaIn(1, Variant(1));
    ::Funcoes::InsereClausulaIn(1, Variant(2));
    ::Funcoes::InsereClausulaIn(2, Variant(3));
    ::Funcoes::LimpaClausulaIn(1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1"), 0);
    // The rows of key 2 belong to another list that may be in use at the same time, and they must
    // survive.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 2"), 1);
}

// ---- Audit log ------------------------------------------------------------------------

TEST_F(Funcoes, GravaLogAuditoriaWritesOnlyWhenAllThreeConditionsHold) {
    struct Caso {
        const char* nome;
        const char* ativa;   // SQL value of ativa_log_auditoria
        bool lista;
        bool grava;
    };
    // The switch works the other way round from what its name suggests: 0 lets the log be written,
    // 1 stops it, and an empty switch stops it as well. The list must also have been created. The
    // third condition, the user, has a test of its own below.
    const Caso casos[] = {
        {"active, list created", "0", true, true},
        {"switch at 1", "1", true, false},
        {"empty switch", "NULL", true, false},
        {"no list yet", "0", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa("DELETE VELTA.LOG_VELTA");
        // The value is put into the text and not bound, which lets the word NULL stand as SQL.
        executa(std::string("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = ") + c.ativa);
        ::Funcoes::ListaCriada = c.lista;
        ::Funcoes::GravaLogAuditoria("nota 10 -> 11", "update", "F_NotasEntradaDetalhe");
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.LOG_VELTA"), c.grava ? 1 : 0);
    }
}

TEST_F(Funcoes, GravaLogAuditoriaKeepsWhatItWrote) {
    executa("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = 0");
    ::Funcoes::ListaCriada = true;
    ::Funcoes::GravaLogAuditoria("nota 10 -> 11", "update", "F_NotasEntradaDetalhe");
    // The routine is called with the text, the action and the form, in that order. The user is not
    // passed in; it comes from the session.
    EXPECT_EQ(valor("SELECT USUARIO || '|' || FORM || '|' || ACTION || '|' || OBSERVACAO FROM VELTA.LOG_VELTA")
                  .toString(),
              "TESTE|F_NotasEntradaDetalhe|update|nota 10 -> 11");
}

TEST_F(Funcoes, GravaLogAuditoriaCommitsThePendingWork) {
    executa("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = 0");
    ::Funcoes::ListaCriada = true;
    // The insert below is left uncommitted, so the log routine is called in the middle of someone
    // else's work.
    banco.startTransaction();
    executa("INSERT INTO VELTA.PARAMETERS (NAME, VALUE) VALUES ('pendente', '1')");
    ::Funcoes::GravaLogAuditoria("x", "update", "F_NotasEntradaDetalhe");
    // Writing the log commits the whole session, the caller's pending insert included. Code that
    // may still want to roll back must not write to the log first.
    EXPECT_FALSE(banco.session().inTransaction());
    // The session has no transaction left, but the Database object may still count one as open.
    // The rollback closes that and also proves that the pending row can no longer be undone.
    if (banco.inTransaction()) banco.rollback();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.PARAMETERS WHERE NAME = 'pendente'"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.LOG_VELTA"), 1);
}

class FuncoesDono : public Funcoes {
protected:
    // The connection is opened inside the base constructor, so the user has to be handed over
    // here; changing it later would come after the login.
    FuncoesDono() : Funcoes("VELTA") {}
};

TEST_F(FuncoesDono, GravaLogAuditoriaSkipsTheSchemaOwner) {
    // The switch and the list are both set so that a row would be written for user TESTE. The
    // empty log can therefore be put down to the user VELTA.
    executa("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = 0");
    ::Funcoes::ListaCriada = true;
    ::Funcoes::GravaLogAuditoria("x", "update", "F_NotasEntradaDetalhe");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.LOG_VELTA"), 0);
}

TEST_F(Funcoes, TraduzMensagemErro) {
    EXPECT_EQ(::Funcoes::TraduzMensagemErro("ORA-01403: no data found"), "Nenhum registro encontrado.");
    // A text without a known code comes back unchanged, so the routine can be applied to any
    // message.
    EXPECT_EQ(::Funcoes::TraduzMensagemErro("texto sem codigo"), "texto sem codigo");
    EXPECT_EQ(::Funcoes::TraduzMensagemErro(""), "");
}

// ---- Integrations and payables -------------------------------------------------------------

TEST_F(Funcoes, IntegracaoAPIConfigurada) {
    // Both integrations offer Emitir, but the second has no URL. The resource alone is therefore
    // not enough to count as configured.
    executa("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (1, 'Gateway NFe', 'http://x')");
    executa("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (2, 'Rastreio', NULL)");
    executa("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
            "VALUES (1, 1, 'Emitir')");
    executa("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
            "VALUES (2, 2, 'Emitir')");
    // The name may be a part of the stored one, in any letter case: nfe is found in Gateway NFe.
    EXPECT_TRUE(::Funcoes::IntegracaoAPIConfigurada("nfe", "EMITIR"));
    EXPECT_FALSE(::Funcoes::IntegracaoAPIConfigurada("nfe", "Cancelar"));
    EXPECT_FALSE(::Funcoes::IntegracaoAPIConfigurada("rastreio", "Emitir"));   // no URL
    EXPECT_FALSE(::Funcoes::IntegracaoAPIConfigurada("%", "Emitir"));          // not a pattern
    // The answer is true because of Gateway NFe, which has both a URL and the resource. Cancelar
    // exists for neither, so an empty name does not help there.
    EXPECT_TRUE(::Funcoes::IntegracaoAPIConfigurada("", "Emitir"));            // every name contains ""
    EXPECT_FALSE(::Funcoes::IntegracaoAPIConfigurada("", "Cancelar"));
}

TEST_F(Funcoes, BoletoHomologadoWarnsWhenAsked) {
    ui::testing::ScriptedBackend ui;
    // HOMOLOGADO is left null and the slip still counts as approved: for this row its presence for
    // account 10 and kind 3 is enough.
    executa("INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
            "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (1, 10, 3, NULL)");
    EXPECT_TRUE(::Funcoes::BoletoHomologado("Banco 1 / 1234", true, 10, 3));
    // With the flag off the answer is the same false as further down, but without a message.
    EXPECT_FALSE(::Funcoes::BoletoHomologado("Banco 1 / 1234", false, 10, 4));
    // The kind of charge is written with five digits, so 4 appears as 00004. The text has to match
    // to the letter, double blank included.
    ui.onMessage("ATENÇÃO: Não está homologada a impressão de boleto para a conta Banco 1 / 1234, espécie de "
                 "cobrança 00004  e não será possível a emissão do boleto, por favor, contacte o administrador "
                 "do sistema!")
        .ofType(ui::MsgDlgType::Warning)
        .then([](const ui::MessageRequest& r) { EXPECT_EQ(r.caption, ".:: Advertência ::."); });
    EXPECT_FALSE(::Funcoes::BoletoHomologado("Banco 1 / 1234", true, 10, 4));
    // One message in three calls: neither the approved slip nor the silent call showed anything.
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(Funcoes, LiberacaoVencimentoPagar) {
    const core::DateTime venc = core::encodeDate(2024, 6, 10);
    executa("INSERT INTO VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR (ID_LIBERACAO_VENCIMENTO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NUMERO_TITULO, "
            "USUARIO_LIBERADO, DATA_VENCIMENTO) VALUES (1, 1, 20, 'T-1', 'ANA', :1)",
            {Variant::dateTime(venc)});
    // The user is compared without regard to letter case: ana finds the row of ANA.
    EXPECT_EQ(::Funcoes::LiberacaoVencimentoPagar("T-1", "ana", 1, 20, venc), 1);
    EXPECT_EQ(::Funcoes::LiberacaoVencimentoPagar("T-1", "ana", 1, 21, venc), 0);
    // Adding 1 to a DateTime moves it by one day. A release counts for the exact supplier and due
    // date, so one different value is enough to lose it.
    EXPECT_EQ(::Funcoes::LiberacaoVencimentoPagar("T-1", "ana", 1, 20, venc + 1), 0);
}

TEST_F(Funcoes, VerificaPermissaoCTe) {
    ui::testing::ScriptedBackend ui;
    const std::string aviso = "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
                              "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!";
    // No employee row: warned and aborted.
    ui.onMessage(aviso).ofType(ui::MsgDlgType::Warning);
    // The refusal is an exception, not a return value, so the code after the call in a screen does
    // not run. The user has been warned before it is raised.
    EXPECT_THROW(::Funcoes::VerificaPermissaoCTe(), core::Abort);
    // An employee row with an empty permission lets the user through. A 0 refuses, as does having
    // no row, so null and 0 must not be treated alike here.
    executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) "
            "VALUES (1, 'Teste', 'TESTE', NULL)");
    EXPECT_NO_THROW(::Funcoes::VerificaPermissaoCTe());
    executa("UPDATE VELTA_RH.FUNCIONARIO SET CTE_PERMITIR_FATURAR = 0");
    ui.onMessage(aviso).ofType(ui::MsgDlgType::Warning);
    EXPECT_THROW(::Funcoes::VerificaPermissaoCTe(), core::Abort);
    // Two refusals, two warnings: the call that was allowed showed none.
    EXPECT_EQ(ui.messages().size(), 2u);
}

// ---- Datasets and SQL text -------------------------------------------------------------------

TEST_F(Funcoes, DadosAlteradosInEachState) {
    // A null dataset counts as unchanged, so a caller need not test the pointer first.
    EXPECT_FALSE(::Funcoes::DadosAlterados(nullptr));
    db::Query q;
    q.setDatabaseName(kConexaoTeste);
    q.setSql("SELECT NAME, VALUE FROM VELTA.PARAMETERS");
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // closed
    // With cached updates a post stays in the query until it is applied, so the test can go
    // through the states without writing to the table.
    q.setCachedUpdates(true);
    q.open();
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // no row
    q.insert();
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // a new row with every field null
    q.fieldByName("NAME").setAsString("a");
    EXPECT_TRUE(::Funcoes::DadosAlterados(&q));
    // The post and commitUpdates make the row (a, 1) the state that later changes are measured
    // against.
    q.fieldByName("VALUE").setAsString("1");
    q.post();
    q.commitUpdates();
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // browse
    q.edit();
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // nothing changed yet
    // Values are compared, not the fact that a field was written: setting 1 over 1 is no change,
    // setting 2 is.
    q.fieldByName("VALUE").setAsString("1");
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));   // the same value again
    q.fieldByName("VALUE").setAsString("2");
    EXPECT_TRUE(::Funcoes::DadosAlterados(&q));
    q.cancel();
}

TEST_F(Funcoes, DadosAlteradosCountsLargeObjectsByTheirFlag) {
    executa("INSERT INTO VELTA.LOG_VELTA (USUARIO, OBSERVACAO) VALUES ('A', 'texto')");
    db::Query q;
    q.setDatabaseName(kConexaoTeste);
    q.setSql("SELECT USUARIO, OBSERVACAO FROM VELTA.LOG_VELTA");
    // The column is declared as a memo before the query is opened, so that it is handled as a
    // large object and not as a short text.
    q.declareField({"OBSERVACAO", db::FieldType::Memo});
    q.setCachedUpdates(true);
    q.open();
    EXPECT_TRUE(q.fieldByName("OBSERVACAO").isBlob());
    // The flag is set by hand while the text stays as it was. The routine goes by the flag for
    // such fields and does not compare their content.
    q.fieldByName("OBSERVACAO").setBlobModified(true);
    EXPECT_TRUE(::Funcoes::DadosAlterados(&q));    // even in browse state
    q.fieldByName("OBSERVACAO").setBlobModified(false);
    EXPECT_FALSE(::Funcoes::DadosAlterados(&q));
}

TEST_F(Funcoes, SubstituiTextoSQLReplacesLineByLine) {
    db::Query q;
    // The replacement works on plain text and knows nothing of words or quotes: the T that ends
    // SELECT and the one inside quotes are replaced too. The text to be replaced must therefore be
    // one that occurs nowhere else in the query.
    q.sql().add("SELECT A FROM T");
    q.sql().add("WHERE A = 'T' AND B = T.C");
    ::Funcoes::SubstituiTextoSQL(q, "T", "VELTA.TAB");
    EXPECT_EQ(q.sql().count(), 2);
    EXPECT_EQ(q.sql().line(0), "SELECVELTA.TAB A FROM VELTA.TAB");
    EXPECT_EQ(q.sql().line(1), "WHERE A = 'VELTA.TAB' AND B = VELTA.TAB.C");
}

TEST_F(Funcoes, AlternaBlocosSQLRoundTrips) {
    db::Query q;
    const std::string ativo =
        "SELECT * FROM T\n"
        "WHERE 1 = 1\n"
        "/*EMP(I)*/ AND CODIGO_EMPRESA = :EMPRESA /*EMP(F)*/\n"
        "/*DATA(I)*/\n"
        "AND DATA BETWEEN :INICIO AND :FIM\n"
        "/*DATA(F)*/\n"
        "/*EMP(I)*/ AND FILIAL = :EMPRESA /*EMP(F)*/\n";
    q.setSql(ativo);
    // The text names EMPRESA twice, INICIO and FIM once each. A repeated name is one parameter,
    // which makes three.
    EXPECT_EQ(q.paramCount(), 3);

    ::Funcoes::AlternaBlocosSQL(q, {"EMP"}, false);
    // A block that is switched off becomes a single SQL comment, and both blocks named EMP change
    // together. The colon is doubled so that the name in the comment is not taken for a parameter.
    EXPECT_EQ(q.sql().text(),
              "SELECT * FROM T\n"
              "WHERE 1 = 1\n"
              "/*EMP(R) AND CODIGO_EMPRESA = ::EMPRESA EMP(R)*/\n"
              "/*DATA(I)*/\n"
              "AND DATA BETWEEN :INICIO AND :FIM\n"
              "/*DATA(F)*/\n"
              "/*EMP(R) AND FILIAL = ::EMPRESA EMP(R)*/\n");
    // EMPRESA is gone from the list while INICIO and FIM remain. A caller must not set EMPRESA as
    // long as the block is off.
    EXPECT_EQ(q.paramCount(), 2);
    EXPECT_EQ(q.params().find("EMPRESA"), nullptr);

    ::Funcoes::AlternaBlocosSQL(q, {"DATA"}, false);
    EXPECT_EQ(q.paramCount(), 0);
    ::Funcoes::AlternaBlocosSQL(q, {"DATA", "EMP"}, true);
    // Switching back on gives the starting text character by character, although the names are
    // given in another order than they were switched off.
    EXPECT_EQ(q.sql().text(), ativo);
    EXPECT_EQ(q.paramCount(), 3);

    // Already active, or absent: nothing changes.
    ::Funcoes::AlternaBlocosSQL(q, {"EMP", "NADA"}, true);
    EXPECT_EQ(q.sql().text(), ativo);
}

TEST(FuncoesBlocos, ABlockWithItsOwnEscapedColonDoesNotRoundTrip) {
    const std::string texto = "/*X(I)*/ AND HORA = '10::00' /*X(F)*/";
    const std::string off = ::Funcoes::AlternaBlocosTexto(texto, {"X"}, false);
    // Every colon in the block is doubled, those of the hour included: two become four. Switching
    // on turns each pair into one, so four become two and the text is as it was before.
    EXPECT_EQ(off, "/*X(R) AND HORA = '10::::00' X(R)*/");
    EXPECT_EQ(::Funcoes::AlternaBlocosTexto(off, {"X"}, true), "/*X(I)*/ AND HORA = '10::00' /*X(F)*/");
    // Both blocks of the name are opened in one call, the one without a parameter as well.
    const std::string on = ::Funcoes::AlternaBlocosTexto("/*X(R) A = ::P X(R)*/ /*X(R) B = 1 X(R)*/", {"X"}, true);
    EXPECT_EQ(on, "/*X(I)*/ A = :P /*X(F)*/ /*X(I)*/ B = 1 /*X(F)*/");
    // An end marker missing: the text stays.
    EXPECT_EQ(::Funcoes::AlternaBlocosTexto("/*X(I)*/ A = :P", {"X"}, false), "/*X(I)*/ A = :P");
}

// ---- Access key ------------------------------------------------------------------------

// The example key of the NF-e taxpayer's guide: GO (52), April 2006, CNPJ
// 33.009.911/0025-06, model 55, series 12, number 780.
const std::string kChave = "52060433009911002506550120000007800267301615";

// One call of ValidaChaveAcesso: the key, the values typed in for the invoice, and the lines
// expected in the message, in the order in which the routine writes them. cnpj2 is a second number
// that the issuer part may match.
struct CasoChave {
    const char* nome;
    std::string chave;
    int uf;
    std::string cnpj;
    core::DateTime emissao;
    int modelo, serie, numero;
    std::string cnpj2;
    std::vector<std::string> divergencias;   // empty: agrees
};

TEST(FuncoesChaveAcesso, ChecksEachPartOfTheKey) {
    // The key is cut into state 52, year and month 0604, CNPJ 33009911002506, model 55, series
    // 012, number 000000780, nine more digits and the check digit 5. The day of issue is not in
    // it, so any day of April 2006 agrees.
    const core::DateTime abr06 = core::encodeDate(2006, 4, 15);
    const std::string cnpj = "33009911002506";
    // A differing CNPJ is reported just when a second one is given and differs too. The parts with
    // leading zeros are compared as numbers: series 012 agrees with 12.
    const CasoChave casos[] = {
        {"agrees", kChave, 52, cnpj, abr06, 55, 12, 780, "", {}},
        {"cnpj without leading zeros agrees", "52060400009911002506550120000007800267301616", 52, "9911002506",
         abr06, 55, 12, 780, "", {}},
        {"state", kChave, 43, cnpj, abr06, 55, 12, 780, "", {"   Estado inválido"}},
        {"month and year", kChave, 52, cnpj, core::encodeDate(2007, 5, 1), 55, 12, 780, "",
         {"   Mês Inválido", "   Ano Inválido"}},
        {"model, series, number", kChave, 52, cnpj, abr06, 65, 1, 781, "",
         {"   Modelo inválido", "   Série inválida", "   Número inválido"}},
        {"other cnpj, no second cnpj: not reported", kChave, 52, "11111111000111", abr06, 55, 12, 780, "", {}},
        {"other cnpj, second cnpj matches", kChave, 52, "11111111000111", abr06, 55, 12, 780, cnpj, {}},
        {"other cnpj, second cnpj differs", kChave, 52, "11111111000111", abr06, 55, 12, 780, "22222222000122",
         {"   CNPJ/CPF inválido"}},
    };
    for (const CasoChave& c : casos) {
        SCOPED_TRACE(c.nome);
        // The variable starts with an old text, so a key that agrees must be seen to empty it.
        std::string mensagem = "anterior";
        std::string chave = c.chave;
        if (chave != kChave) {
            // Keep the check digit right for a rewritten key.
            const std::string base = chave.substr(0, 43);
            // The check digit is a sum over the first 43 digits, taken from the right with the
            // weights 2 to 9 in turn. It is worked out here on its own, so the rewritten key gets
            // past the digit check and reaches the comparison under test.
            int soma = 0, peso = 2;
            for (auto it = base.rbegin(); it != base.rend(); ++it) {
                soma += (*it - '0') * peso;
                peso = peso == 9 ? 2 : peso + 1;
            }
            // For the example key the same sum is 644, the remainder by 11 is 6, and 11 - 6 = 5 is
            // its last digit. Remainders 0 and 1 would give 11 and 10, which are no single digits,
            // so they give 0.
            const int resto = soma % 11;
            chave = base + std::to_string(resto > 1 ? 11 - resto : 0);
        }
        ::Funcoes::ValidaChaveAcesso(chave, c.uf, c.cnpj, c.emissao, c.modelo, c.serie, c.numero, c.cnpj2,
                                     mensagem);
        if (c.divergencias.empty()) {
            EXPECT_EQ(mensagem, "");
        } else {
            // The message has a fixed heading, one line per difference and a closing request.
            // Without a difference it is empty, heading included.
            std::string esperado = "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n";
            for (const auto& d : c.divergencias) esperado += d + "\r\n";
            esperado += "Por Favor Corrija a Informação e Tente Novamente!";
            EXPECT_EQ(mensagem, esperado);
        }
    }
}

TEST(FuncoesChaveAcesso, SeriesOfTheSpecialRangeSkipTheIssuerCheck) {
    // Series 890: the issuer part may name another document.
    std::string base = "5206043300991100250655890000000780026730161";
    int soma = 0, peso = 2;
    for (auto it = base.rbegin(); it != base.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // The series changed from 012 to 890, so the old check digit no longer fits and is worked out
    // again with the same weights.
    const std::string chave = base + std::to_string(soma % 11 > 1 ? 11 - soma % 11 : 0);
    std::string mensagem;
    ::Funcoes::ValidaChaveAcesso(chave, 52, "11111111000111", core::encodeDate(2006, 4, 1), 55, 890, 780,
                                 "22222222000122", mensagem);
    // Both CNPJ values differ from the key, which is an error for series 12 in the test above.
    // Here the message stays empty; the other parts agree.
    EXPECT_EQ(mensagem, "");
}

TEST(FuncoesChaveAcesso, LengthAndCheckDigitStopTheCheck) {
    std::string mensagem;
    ::Funcoes::ValidaChaveAcesso(kChave.substr(0, 43), 1, "1", 0, 0, 0, 0, "", mensagem);
    // One digit short: the message holds the length alone, although the state, the dates and the
    // numbers passed in would not agree either.
    EXPECT_EQ(mensagem, "Chave de Acesso deve possuir 44 dígitos\r\n");
    std::string errada = kChave;
    // Changing the last digit from 5 to 6 leaves the length and the other parts as they are, so
    // the check digit alone is wrong.
    errada[43] = '6';
    ::Funcoes::ValidaChaveAcesso(errada, 1, "1", 0, 0, 0, 0, "", mensagem);
    EXPECT_EQ(mensagem, "Chave de Acesso Inválida!\r\n");
    // No CNPJ: only the check digit counts.
    ::Funcoes::ValidaChaveAcesso(kChave, 1, "", 0, 0, 0, 0, "", mensagem);
    // State 1 and the zeros do not fit the key, yet nothing is reported: an empty CNPJ ends the
    // check after the digit.
    EXPECT_EQ(mensagem, "");
}

TEST(FuncoesChaveAcesso, ALetterInTheKeyRaisesTheConversionError) {
    std::string m;
    // The letters stand in the place of the series and the length is still 44, so the length check
    // does not stop the key. The error leaves the routine as an exception instead of a text in the
    // message, and callers must be ready for both.
    EXPECT_THROW(::Funcoes::ValidaChaveAcesso("5206043300991100250655ABC0000007800267301615", 52, "33009911002506",
                                              core::encodeDate(2006, 4, 1), 55, 12, 780, "", m),
                 core::ConvertError);
}

} // namespace
