/*
 * Builds demo databases from fixed seeds and checks the finished tables from outside, through SQL.
 * Most checks count the rows that break a rule and expect zero, and many are paired with a count
 * above zero so that an empty table cannot pass. opcoes supplies the options, dump turns a
 * database into comparable text, and sequenciasAtrasadas and quebrasDasRegras return lists of
 * violations that tests compare with an empty list, so a failure prints the offenders. The
 * DemoNotas tests share one database built with seed 11, so a test that changes its rows has to
 * roll back. SQL literals for 10 March 2026 repeat the day set in opcoes and must change together
 * with it.
 */
#include <gtest/gtest.h>

#include "core/datetime.h"
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "suitedb/documentos.h"
#include "suitedb/demo/dados.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"

namespace {

using db::sqlite::Session;
using suitedb::testing::TempDir;
namespace demo = suitedb::demo;

// Two results of this function differ in the seed alone, so a difference between the databases
// built from them comes from the seed. Tests that need another size, day or password change the
// returned copy before using it. The password given here is the one the log-on checks below use.
demo::Opcoes opcoes(std::uint64_t seed) {
    demo::Opcoes o;
    o.tamanho = demo::tamanhoPorNome("small");
    o.semente = seed;
    o.senhaUsuarios = "senhaDemoTeste";
    o.iteracoesSenha = suitedb::testing::kTestIterations;
    o.dataBase = core::encodeDate(2026, 3, 10);
    return o;
}

// Renders a database as text for equality checks. The queries sort their rows, because SQL
// promises no order without ORDER BY and two equal databases could otherwise give different text.
// Where columns are named, just those take part in the comparison; with SELECT * a column added to
// the table later joins in by itself.
std::string dump(const std::string& path) {
    Session s = suitedb::openOwner(path, {});
    std::string out;
    for (const char* sql : {"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CIDADE FROM VELTA_FIS.EMPRESA ORDER BY 1",
                            "SELECT ID_ENTIDADE, NOME, CPF_CNPJ, UF FROM VELTA_VEN.ENTIDADE ORDER BY 1",
                            "SELECT CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.MATERIAL ORDER BY 1",
                            "SELECT USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE FROM VELTA.PERMISSAO_PROGRAMA ORDER BY 1, 2",
                            "SELECT * FROM VELTA_MAT.NOTA_ENTRADA ORDER BY SEQUENCIAL_NOTA_ENTRADA",
                            "SELECT * FROM VELTA_MAT.ITEM_ENTRADA ORDER BY SEQUENCIAL_ITEM_ENTRADA",
                            "SELECT * FROM VELTA_MAT.TRIBUTACAO_ENTRADA ORDER BY SEQUENCIAL_TRIBUTACAO_ENTRADA",
                            "SELECT * FROM VELTA_NFE.NOTA_FISCAL ORDER BY ID_NOTA_FISCAL",
                            "SELECT * FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA ORDER BY DATA, SEQUENCIAL_NOTA_ENTRADA, NOME_CAMPO"})
        for (const auto& row : s.query(sql).rows) {
            // The bar after each value keeps neighbours apart: without it the values 1 and 23
            // would read the same as 12 and 3.
            for (const auto& v : row) out += v.toString() + "|";
            out += "\n";
        }
    return out;
}

// Checks both CNPJ digits by the modulo 11 rule and expects fourteen bare digits, so a masked
// number has to be stripped first. For 11222333000181 the first twelve digits weigh up to 102,
// remainder 3, giving 11 - 3 = 8; the first thirteen weigh up to 120, remainder 10, giving 1. The
// number does end in 81.
bool cnpjValido(const std::string& d) {
    // Computes one check digit from the first n digits, with one weight for each, so w must hold
    // at least n entries. Remainders 0 and 1 would give 11 and 10, which are not single digits,
    // and become 0 by the rule.
    auto dv = [&](int n, std::vector<int> w) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (d[static_cast<std::size_t>(i)] - '0') * w[static_cast<std::size_t>(i)];
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    // The length test has to come first: && stops there on a short string, before dv indexes past
    // its end. The second digit is computed over thirteen digits, so it also covers the first
    // check digit.
    return d.size() == 14 && dv(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[12] - '0' &&
           dv(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[13] - '0';
}

// Checks the result in three ways: the returned lists against the size asked for, the stored rows
// against each other, and finally real log-ons with the passwords the options carried.
TEST(DemoGenerator, BuildsAConsistentSmallDatabase) {
    TempDir dir;
    std::string path = dir.file("demo.db");
    auto c = demo::criarDemo(path, opcoes(7));
    auto t = demo::tamanhoPorNome("small");
    // A group is one head office plus its branches, hence the + 1; the FILIAL table below holds
    // the branches alone. Two groups of three branches would give 8 companies and 6 FILIAL rows.
    EXPECT_EQ(c.empresas.size(), static_cast<std::size_t>(t.gruposEmpresa * (t.filiaisPorGrupo + 1)));
    EXPECT_EQ(c.fornecedores.size(), static_cast<std::size_t>(t.fornecedores));

    Session s = suitedb::openOwner(path, {});
    // Expects a query that yields a single number. The lambda holds the session by reference, so
    // it must not outlive s.
    auto count = [&](const char* sql) { return s.selectValue(sql).toInt(); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.FILIAL"), t.gruposEmpresa * t.filiaisPorGrupo);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA WHERE LOGOTIPO IS NULL"), 0);
    auto logo = s.selectValue("SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toBytes();
    // A BMP file starts with a 14-byte file header and, in its common form, a 40-byte information
    // header, so more than 54 bytes means that something follows the headers. The assertion stops
    // the test here because the next lines index into the bytes.
    ASSERT_GT(logo.size(), 54u);
    EXPECT_EQ(logo[0], 'B');
    EXPECT_EQ(logo[1], 'M');
    // Every supplier, customer, carrier and user points at an entity.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR F LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                    "WHERE E.ID_ENTIDADE IS NULL"),
              0);
    // The LEFT JOIN keeps customers without a matching entity and fills the entity's columns with
    // NULL, so the IS NULL filter picks exactly the orphans. An inner join would drop those rows
    // and the count would be zero whatever the data.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIN.CLIENTE C LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                    "WHERE E.ID_ENTIDADE IS NULL"),
              0);
    // Employees are matched to database users by name rather than by a numeric key. An employee
    // without a user name is counted too, since NULL matches no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_RH.FUNCIONARIO F LEFT JOIN VELTA.USUARIO_BANCO U ON U.USERNAME = F.USERNAME "
                    "WHERE U.USERNAME IS NULL"),
              0);
    // SO_NUMERO is run in the database first because cnpjValido accepts bare digits alone. The raw
    // CGC is printed on failure, so the offending company can be found. The loop may walk .rows of
    // a temporary result: binding the member keeps the whole result alive until the loop ends.
    for (const auto& r : s.query("SELECT CGC FROM VELTA_FIS.EMPRESA").rows)
        EXPECT_TRUE(cnpjValido(s.selectValue("SELECT VELTA.SO_NUMERO(:1) FROM DUAL", {r[0]}).toString())) << r[0].toString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA.CONFIG_VELTA"), 1);
    // A document model of each kind (and the commitment term, a report, and the freight payer's
    // declaration), usable by every demo user, with its template stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA.MODELO_DOCUMENTO WHERE MODELO IS NOT NULL AND TIPO IN ('R', 'D')"), 4);
    // Written as a double negative so that a single user without a document group makes the count
    // non-zero; counting the users who do have one would not show who is left out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA.USUARIO_BANCO U WHERE NOT EXISTS (SELECT 1 FROM "
                    "VELTA.GRUPO_DOCUMENTO_USUARIO G WHERE G.USUARIO = U.USERNAME)"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_FIS.SITUACAO_TRIBUTARIA"), 0);
    // Voided ranges with their protocol; the first carrier issues CT-e.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.INUTILIZACAO_NFE WHERE NUMERO_PROTOCOLO IS NOT NULL"),
              2 * static_cast<int>(c.empresas.size()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.CTE_INUTILIZACAO I JOIN VELTA_VEN.TRANSPORTADORA T "
                    "ON T.ID_ENTIDADE = I.ID_ENTIDADE_EMIT WHERE T.GERAR_CONHECIMENTO_TRANSPORTE = 1"),
              static_cast<int>(c.empresas.size()));

    // The demo users log on with the demo password and see their companies.
    suitedb::Settings settings;
    // This role password goes in with the settings at log-on and is the same one the SET ROLE
    // statement names below. The two texts have to stay equal.
    settings.rolePassword = "papelDemo";
    Session demoUser = suitedb::connect(path, "DEMO", "senhaDemoTeste", settings);
    // The same query run by the owner would not prove this: it goes through the DEMO user's own
    // session, so it counts what that user is permitted to see, which must be the full set of
    // generated companies.
    EXPECT_EQ(demoUser.selectValue("SELECT COUNT(*) FROM VELTA.EMPRESAS_PERMITIDAS").toInt(),
              static_cast<int>(c.empresas.size()));
    EXPECT_NO_THROW(demoUser.execute("SET ROLE VELTA_USER IDENTIFIED BY papelDemo"));
    // The user list comes from the generator's result, not from the database, so a name that was
    // reported but not created as a user fails here. The name is printed with the failure.
    for (const auto& u : c.usuarios) EXPECT_NO_THROW(suitedb::connect(path, u, "senhaDemoTeste", {})) << u;
}

// Three separate files are needed: two with seed 42 to compare with each other and one with seed
// 43 as the contrast.
TEST(DemoGenerator, TheSameSeedGivesTheSameDataAndAnotherSeedOther) {
    TempDir dir;
    demo::criarDemo(dir.file("a.db"), opcoes(42));
    demo::criarDemo(dir.file("b.db"), opcoes(42));
    demo::criarDemo(dir.file("c.db"), opcoes(43));
    EXPECT_EQ(dump(dir.file("a.db")), dump(dir.file("b.db")));
    // Without this half, a generator that ignored its seed would still satisfy the equality above.
    EXPECT_NE(dump(dir.file("a.db")), dump(dir.file("c.db")));
}

// One small demo shared by the invoice checks below.
class DemoNotas : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the fixture, so the costly build is not
    // repeated for each test. The directory is created here rather than by a static initialiser,
    // which would run even when these tests are filtered out.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        demo::criarDemo(dir_->file("notas.db"), opcoes(11));
    }
    // Runs after the fixture's last test. By then the sessions are gone, since each test holds its
    // own as a local variable, and the TempDir can go with the database inside it.
    static void TearDownTestSuite() { delete dir_; }
    // Gives a fresh owner session on the shared file for each call. Tests keep no connection
    // between them, but the rows and the sequence positions they commit do persist for the tests
    // that follow.
    Session abre() { return suitedb::openOwner(dir_->file("notas.db"), {}); }
    // Owned by the fixture class, and null outside the span from SetUpTestSuite to
    // TearDownTestSuite.
    static TempDir* dir_;
};
// A static data member that is not inline needs this one definition outside the class, or the
// program does not link.
TempDir* DemoNotas::dir_ = nullptr;

// Checks coverage before consistency: each code must occur at least once, so that a screen
// filtering by it has a row to show, and then the links between invoices, returns, orders and
// accounts must hold.
TEST_F(DemoNotas, EveryStatusKindAndCaseTheListShowsIsThere) {
    Session s = abre();
    auto count = [&](const std::string& sql) { return s.selectValue(sql).toInt(); };
    for (const char* sit : {"A", "D", "V", "F", "C", "R"})
        EXPECT_GT(count(std::string("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SITUACAO = '") + sit + "'"), 0) << sit;
    // A fragment for the end of a WHERE clause, hence the leading space and AND. Its date is the
    // demo's day from opcoes.
    const char* hoje = " AND DATA_LIVRO = TO_DATE('10/03/2026', 'DD-MM-YYYY')";
    // Closer than the loop above: these three situations must also occur in the book on the demo's
    // own day, not merely somewhere in its history.
    for (const char* sit : {"F", "C", "R"})
        EXPECT_GT(count(std::string("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SITUACAO = '") + sit + "'" + hoje), 0)
            << sit;
    // A settled divergence has to be found in both situations, so one row in C does not make up
    // for none in D. The code is printed to tell which is absent.
    for (const char* sit : {"C", "D"})
        EXPECT_GT(count(std::string("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE DATA_BAIXA_DIVERGENCIA IS NOT NULL "
                                    "AND SITUACAO = '") + sit + "'"), 0) << sit;
    for (const char* origem : {"M", "D", "F", "E"})
        EXPECT_GT(count(std::string("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE ORIGEM = '") + origem + "'"), 0)
            << origem;
    // Counts distinct companies, because many invoices all belonging to one company would satisfy
    // a plain count.
    EXPECT_GT(count("SELECT COUNT(DISTINCT CODIGO_EMPRESA) FROM VELTA_MAT.NOTA_ENTRADA"), 1);
    // An invoice of origin D stands for a customer return, so a return header pointing back at it
    // has to exist. Invoices of other origins are not looked at.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N WHERE ORIGEM = 'D' AND NOT EXISTS "
                    "(SELECT 1 FROM VELTA_VEN.DEVOLUCAO_CLIENTE D WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_PEC.ITEM_ESPECIE_NOTA"), 0);
    // Complements point at an earlier invoice of the same supplier and company, for its materials.
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE NOTA_COMPLEMENTO IS NOT NULL"), 0);
    // The strict comparison of the sequential keys is what makes the other invoice an earlier one,
    // and it also stops a complement from matching itself. Number and series do not identify an
    // invoice on their own, so supplier and company are compared as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA C WHERE C.NOTA_COMPLEMENTO IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM VELTA_MAT.NOTA_ENTRADA O WHERE O.NOTA_ENTRADA = C.NOTA_COMPLEMENTO AND O.SERIE = "
                    "C.SERIE_COMPLEMENTO AND O.CODIGO_FORNECEDOR = C.CODIGO_FORNECEDOR AND O.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                    "AND O.SEQUENCIAL_NOTA_ENTRADA < C.SEQUENCIAL_NOTA_ENTRADA)"), 0);
    // Works item by item: one material in a complement that the original invoice does not list
    // makes the count non-zero, even when its other materials match.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA I JOIN VELTA_MAT.NOTA_ENTRADA C ON C.SEQUENCIAL_NOTA_ENTRADA "
                    "= I.SEQUENCIAL_NOTA_ENTRADA WHERE C.NOTA_COMPLEMENTO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                    "VELTA_MAT.NOTA_ENTRADA O JOIN VELTA_MAT.ITEM_ENTRADA OI ON OI.SEQUENCIAL_NOTA_ENTRADA = "
                    "O.SEQUENCIAL_NOTA_ENTRADA WHERE O.NOTA_ENTRADA = C.NOTA_COMPLEMENTO AND O.SERIE = C.SERIE_COMPLEMENTO "
                    "AND O.CODIGO_FORNECEDOR = C.CODIGO_FORNECEDOR AND OI.CODIGO_MATERIAL = I.CODIGO_MATERIAL)"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL_CCE"), 0);
    // Delivered purchase orders were issued before the invoice, by its supplier.
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE"), 0);
    // An order issued on the very day and time of the invoice already breaks the rule, because the
    // comparison is >= and not >. An order dated the 9th passes against an invoice of the 10th.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE O JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                    "N.SEQUENCIAL_NOTA_ENTRADA = O.SEQUENCIAL_NOTA_ENTRADA WHERE O.DATA_EMISSAO >= N.DATA_EMISSAO "
                    "OR O.CODIGO_FORNECEDOR <> N.CODIGO_FORNECEDOR"), 0);
    // Budget accounts are leaves of the head offices' charts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_GER.EMPENHO E WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL C "
                    "WHERE C.CONTA = E.CODIGO_EMPENHO AND VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0)"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA"), 0);
    EXPECT_EQ(count("SELECT MIN(CNT) FROM (SELECT COUNT(*) CNT FROM VELTA_MAT.ITEM_ENTRADA GROUP BY SEQUENCIAL_NOTA_ENTRADA)") >= 1, true);
    // The inner query gives one row per invoice with its number of items, and the largest of these
    // is compared, so a single invoice of 21 items fails the check.
    EXPECT_LE(count("SELECT MAX(CNT) FROM (SELECT COUNT(*) CNT FROM VELTA_MAT.ITEM_ENTRADA GROUP BY SEQUENCIAL_NOTA_ENTRADA)"), 20);
    // Later keys continue after the demo's.
    EXPECT_GT(s.nextVal("VELTA_MAT.SQ_NOTA_ENTRADA"), count("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA"));
    // nextVal takes a number out of the shared database, so this check moves the sequence forward.
    // That does not disturb other tests, which ask that the next key be above the highest stored
    // one, not that it have a given value.
    EXPECT_GT(s.nextVal("VELTA_MAT.SQ_TRIBUTACAO_ENTRADA"),
              count("SELECT MAX(SEQUENCIAL_TRIBUTACAO_ENTRADA) FROM VELTA_MAT.TRIBUTACAO_ENTRADA"));
}

// Takes the 44-digit NF-e access key apart by position and compares each part with the column it
// comes from: state 0-1, year and month 2-5, issuer's document 6-19, model 20-21, series 22-24,
// number 25-33 and the check digit at 43.
TEST_F(DemoNotas, AccessKeysAgreeWithTheirInvoices) {
    Session s = abre();
    // The issuer differs by invoice: the supplier where there is one, otherwise the company
    // itself. That is why the supplier is a LEFT JOIN, the document falls back with NVL and the
    // state is picked by CASE. An inner join would silently leave the supplierless invoices
    // unchecked.
    auto r = s.query(
        "SELECT N.CHAVE_ACESSO_NFE, F.CHAVE_ACESSO, E.CODIGO_ORGAO_SEFAZ, TO_CHAR(N.DATA_EMISSAO, 'YYMM'), "
        "VELTA.SO_NUMERO(NVL(FO.CGC, EM.CGC)), F.CODIGO_MODELO_DOCUMENTO, N.SERIE, N.NOTA_ENTRADA "
        "FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "LEFT JOIN VELTA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
        "JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "JOIN VELTA_MAT.ESTADO E ON E.UF = CASE WHEN N.CODIGO_FORNECEDOR IS NULL THEN EM.UF ELSE FO.UF END");
    // Guards the loop below, which would pass without checking a thing if the joins returned no
    // rows.
    ASSERT_GT(r.rows.size(), 5u);
    for (const auto& row : r.rows) {
        std::string k = row[0].toString();
        // Has to be an assertion: substr throws when its start lies beyond the end of the string,
        // and k[43] needs the full length.
        ASSERT_EQ(k.size(), 44u);
        EXPECT_EQ(k, row[1].toString());
        // The last digit is recomputed from the 43 before it, so an error in a part not compared
        // here still shows up.
        EXPECT_EQ(k[43] - '0', suitedb::digitoChaveAcesso(k.substr(0, 43))) << k;
        EXPECT_EQ(std::stoi(k.substr(0, 2)), row[2].toInt()) << k;
        EXPECT_EQ(k.substr(2, 4), row[3].toString()) << k;
        std::string doc = row[4].toString();
        // The key has fourteen places for the document, so a shorter one is filled with zeros on
        // the left: an 11-digit CPF gets three. The subtraction is unsigned, so the query must
        // yield at most fourteen digits.
        EXPECT_EQ(k.substr(6, 14), std::string(14 - doc.size(), '0') + doc) << k;
        EXPECT_EQ(k.substr(20, 2), row[5].toString()) << k;
        // Series and number are compared as integers because the key pads them: a stored series 1
        // is written 001, and comparing the texts would fail.
        EXPECT_EQ(std::stoi(k.substr(22, 3)), std::stoi(row[6].toString())) << k;
        EXPECT_EQ(std::stoll(k.substr(25, 9)), static_cast<long long>(row[7].toDouble())) << k;
    }
}

// Keys the steps write by hand (the highest plus one, fixed numbers) must not
// be handed out again by the table's sequence, which the screens and the
// server's packages draw from when a user adds a row.
std::vector<std::string> sequenciasAtrasadas(Session& s) {
    // Each entry names a sequence, its next value and the highest stored key, which is enough to
    // find the step that wrote the key. The search draws from the sequences it compares, so
    // calling this function moves them forward.
    std::vector<std::string> atrasadas;
    for (const auto& seq : s.queryRaw("SELECT NAME FROM \"__SEQUENCES\" ORDER BY NAME").rows) {
        const std::string nome = seq.at(0).toString();
        // The table is found from the sequence's name alone. In VELTA_MAT.SQ_NOTA_ENTRADA the text
        // ".SQ_" starts at 9, so the parts are VELTA_MAT and, from 9 + 4 = 13, NOTA_ENTRADA,
        // joined as VELTA_MAT.NOTA_ENTRADA. Names without that text are passed over.
        const auto ponto = nome.find(".SQ_");
        if (ponto == std::string::npos) continue;
        const std::string tabela = nome.substr(0, ponto) + "." + nome.substr(ponto + 4);
        // A sequence need not be named after a table; without a table of that name there are no
        // keys to compare it with.
        if (!s.tableExists(tabela)) continue;
        std::vector<std::string> chave;
        // Field 5 of SQLite's table_info is 0 for a column outside the primary key and otherwise
        // its position in the key, counted from 1. Field 1 is the column's name.
        for (const auto& col : s.queryRaw("PRAGMA table_info(\"" + tabela + "\")").rows)
            if (col.at(5).toInt() > 0) chave.push_back(col.at(1).toString());
        // With a key of several columns, the highest value of one of them says nothing about
        // whether the next number is free, so such tables are left out, as are tables without a
        // primary key.
        if (chave.size() != 1) continue;
        // SQLite can store text in a numeric column and orders text above numbers, so one text key
        // would win MAX and hide the highest integer. The typeof filter keeps to integers. An
        // aggregate without GROUP BY returns one row even for an empty table, so the at(0) calls
        // succeed.
        const auto maior = s.queryRaw("SELECT MAX(\"" + chave[0] + "\") FROM \"" + tabela + "\" WHERE typeof(\"" +
                                      chave[0] + "\") = 'integer'").rows.at(0).at(0);
        // NULL means that the table has no integer key yet, so no number can collide. Leaving here
        // also avoids drawing from the sequence for nothing.
        if (maior.isNull()) continue;
        const long long proxima = s.nextVal(nome);
        // Equality counts as behind, because that key is already taken. With 25 as the highest
        // key, a next value of 25 is reported and 26 passes. The comparison is made in 64 bits so
        // large keys are not cut.
        if (proxima <= maior.toInt64())
            atrasadas.push_back(nome + " " + std::to_string(proxima) + " <= " + std::to_string(maior.toInt64()));
    }
    return atrasadas;
}

TEST_F(DemoNotas, EverySequenceHandsOutKeysAboveTheRowsOfItsTable) {
    Session s = abre();
    // Comparing with an empty vector rather than testing empty() makes GoogleTest print the
    // sequences that are behind.
    EXPECT_EQ(sequenciasAtrasadas(s), std::vector<std::string>{});
}

// The invoice step on the database gerar gives it (the generator's bench
// builds it so); the registries alone refuse a database that has them.
TEST(DemoGenerator, TheInvoiceStepRunsOnTheRegistriesGerarWritesFirst) {
    // Calls the generator's steps one by one on an in-memory database, where criarDemo would run
    // them together. The order matters: the schema first, then the registries, whose result c the
    // invoice step needs.
    Session s(":memory:");
    suitedb::createSchema(s);
    auto o = opcoes(5);
    // An exact number is set here so that the count at the end can be compared for equality.
    o.tamanho.notasEntrada = 25;
    auto c = demo::gerarCadastros(s, o);
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA").toInt(), 0);
    // Checked before the invoice step as well, so that a registry key written ahead of its
    // sequence is not blamed on the invoices.
    EXPECT_EQ(sequenciasAtrasadas(s), std::vector<std::string>{});
    // The invoice step runs inside a transaction that the test opens and commits. The assertion on
    // the next line ends the test on an exception, so a half-written set of invoices is not
    // committed.
    s.begin();
    ASSERT_NO_THROW(demo::gerarNotasEntrada(s, c, o));
    s.commit();
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA").toInt(), 25);
    // The same session now holds registries, and a second call has to be refused rather than add
    // duplicates to them.
    EXPECT_THROW(demo::gerarCadastros(s, o), core::Exception);
}

// First recomputes the stored totals with SQL, then lets the database's own package rebuild the
// tax lines and compares them with what the generator wrote. Amounts are compared within a small
// tolerance because sums of decimal fractions are not exact in binary.
TEST_F(DemoNotas, TotalsItemsAndTaxLinesAgreeAsTheRoutinesComputeThem) {
    Session s = abre();
    auto count = [&](const std::string& sql) { return s.selectValue(sql).toInt(); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA WHERE ABS(VALOR_TOTAL - (VALOR_MERCADORIA + "
                    "NVL(VALOR_IPI, 0) + NVL(VALOR_ICMS_ST, 0))) > 0.001"), 0);
    // The products total is the sum of the invoice's items, whatever their kind.
    const std::string itens =
        "(SELECT SEQUENCIAL_NOTA_ENTRADA NOTA, VALOR_MERCADORIA VALOR, NVL(VALOR_ICMS_ST, 0) ST "
        "FROM VELTA_MAT.ITEM_ENTRADA UNION ALL "
        "SELECT SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL, 0 FROM VELTA_PEC.ITEM_ESPECIE_NOTA UNION ALL "
        "SELECT SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL_ITEM, 0 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA UNION ALL "
        "SELECT D.SEQUENCIAL_NOTA_ENTRADA, ROUND(I.VALOR_UNITARIO * I.QUANTIDADE, 2), NVL(I.VALOR_ICMS_ST, 0) "
        "FROM VELTA_VEN.DEVOLUCAO_CLIENTE D JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = "
        "D.ID_DEVOLUCAO_CLIENTE JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I ON I.ID_DEVOLUCAO_CLIENTE_NOTA = "
        "DN.ID_DEVOLUCAO_CLIENTE_NOTA)";
    // An invoice without items has a NULL sum, which NVL turns into 0, so its products total must
    // then be 0 too. Otherwise the comparison would be NULL and the invoice would escape the
    // count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N WHERE ABS(N.TOTAL_PRODUTOS - NVL((SELECT SUM(X.VALOR) "
                    "FROM " + itens + " X WHERE X.NOTA = N.SEQUENCIAL_NOTA_ENTRADA), 0)) > 0.001"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N WHERE ABS(N.SUBSTITUICAO_ICMS - NVL((SELECT SUM(X.ST) "
                    "FROM " + itens + " X WHERE X.NOTA = N.SEQUENCIAL_NOTA_ENTRADA), 0)) > 0.001"), 0);
    // Makes sure the last branch of the item subquery had rows to add, so the two totals above
    // were tried on customer returns as well.
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM"), 0);
    // Discounts are taken off and the other amounts added: products 100.00, discounts 5.00,
    // freight 10.00, expenses 2.00, IPI 4.00 and substitution 3.00 must give 114.00.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE ABS(VALOR_TOTAL - (TOTAL_PRODUTOS - DESCONTOS + "
                    "FRETE + DESPESAS_ACESSORIAS + VALOR_IPI + SUBSTITUICAO_ICMS)) > 0.001"), 0);
    // Lots add up to their item's quantity; cost rows and payable titles to the invoice total.
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_MAT.LOTE_VALIDADE"), 0);
    // Only items that have lots are compared, as an item without them is allowed. The tolerance is
    // finer than for money because these are quantities.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA I WHERE EXISTS (SELECT 1 FROM VELTA_MAT.LOTE_VALIDADE L "
                    "WHERE L.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA) AND ABS(I.QUANTIDADE_UND - (SELECT "
                    "SUM(L.QUANTIDADE) FROM VELTA_MAT.LOTE_VALIDADE L WHERE L.SEQUENCIAL_ITEM_ENTRADA = "
                    "I.SEQUENCIAL_ITEM_ENTRADA)) > 0.0001"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO"), 0);
    // Cost rows are optional here, so invoices without them are left out. Where they exist they
    // must cover the whole invoice; a partial distribution counts as a break.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N WHERE EXISTS (SELECT 1 FROM VELTA_MAT.NOTA_ENTRADA_CUSTO C "
                    "WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AND ABS(N.VALOR_TOTAL - (SELECT "
                    "SUM(C.VALOR) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO C WHERE C.SEQUENCIAL_NOTA_ENTRADA = "
                    "N.SEQUENCIAL_NOTA_ENTRADA)) > 0.001"), 0);
    // Follows the same pattern for the payable titles: an invoice may have none, but its
    // instalments together must come to the invoice total.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N WHERE EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T "
                    "WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AND ABS(N.VALOR_TOTAL - (SELECT "
                    "SUM(T.VALOR) FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = "
                    "N.SEQUENCIAL_NOTA_ENTRADA)) > 0.001"), 0);
    // Every item is listed by the header screen: each has its NF-e item row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.V_ITEM_ENTRADA V LEFT JOIN VELTA_NFE.ITEM_NOTA I "
                    "ON I.ID_ITEM_NOTA = V.ID_ITEM_NOTA WHERE I.ID_ITEM_NOTA IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_PEC.ITEM_ESPECIE_NOTA E LEFT JOIN VELTA_NFE.ITEM_NOTA I "
                    "ON I.ID_ITEM_NOTA = E.ID_ITEM_NOTA WHERE I.ID_ITEM_NOTA IS NULL"), 0);
    // The database's generator writes the same main-tax lines from the items.
    const char* linhas = "SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, NVL(CODIGO_NATUREZA_OPERACAO, 0), ALIQUOTA, "
                         "BASE_CALCULO, IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE "
                         "SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY 1, 2, 3, 4";
    auto notas = s.query("SELECT DISTINCT NOTA FROM " + itens + " ORDER BY 1");
    ASSERT_GT(notas.rows.size(), 10u);
    // The package rewrites tax lines in the database that the other tests share, so the work is
    // done in a transaction that is rolled back at the end.
    s.begin();
    for (const auto& n : notas.rows) {
        auto antes = s.query(linhas, {n[0]});
        // An invoice with items must have tax lines already; with none before and none after, the
        // comparison below would pass on nothing.
        ASSERT_FALSE(antes.rows.empty()) << n[0].toString();
        s.execute("BEGIN velta_mat.pkg_tributacao_entrada.gera_tributacao_item(:1); END;", {n[0]});
        auto depois = s.query(linhas, {n[0]});
        // The counts must agree before the loops start, because depois is indexed with the
        // positions of antes.
        ASSERT_EQ(antes.rows.size(), depois.rows.size()) << n[0].toString();
        for (std::size_t i = 0; i < antes.rows.size(); ++i)
            for (std::size_t j = 0; j < antes.rows[i].size(); ++j)
                EXPECT_NEAR(antes.rows[i][j].toDouble(), depois.rows[i][j].toDouble(), 1e-9) << n[0].toString();
    }
    // Puts the generator's own lines back, so the tests that run later see the database as it was
    // built.
    s.rollback();
}

// Covers both refusals: gerar on a session whose database already has data, and criarDemo with
// options that lack the users' password.
TEST(DemoGenerator, RefusesANonEmptyDatabaseAndAMissingPassword) {
    TempDir dir;
    std::string path = dir.file("demo.db");
    demo::criarDemo(path, opcoes(1));
    Session s = suitedb::openOwner(path, {});
    EXPECT_THROW(demo::gerar(s, opcoes(1)), core::Exception);
    auto o = opcoes(1);
    o.senhaUsuarios.clear();
    EXPECT_THROW(demo::criarDemo(dir.file("outro.db"), o), core::Exception);
    // An exception is not enough: the refused run must also leave no file behind, or the next
    // attempt would find a database at that path.
    EXPECT_FALSE(std::filesystem::exists(dir.file("outro.db")));
}

// Compares the named sizes with each other instead of with fixed numbers, so they can be retuned
// as long as their order holds. The capital in "Large" shows that case is ignored, and a bare
// number is taken as the count of suppliers.
TEST(DemoGenerator, SizesByNameOrCount) {
    EXPECT_LT(demo::tamanhoPorNome("small").fornecedores, demo::tamanhoPorNome("medium").fornecedores);
    EXPECT_LT(demo::tamanhoPorNome("medium").fornecedores, demo::tamanhoPorNome("Large").fornecedores);
    EXPECT_EQ(demo::tamanhoPorNome("250").fornecedores, 250);
    // One text for each way of failing: empty, unknown word, negative, zero, digits followed by
    // letters, and a number too large for a 32-bit integer. A parser that stopped at the first
    // letter would wrongly accept 12abc as 12.
    for (const char* bad : {"", "huge", "-3", "0", "12abc", "99999999999"})
        EXPECT_THROW(demo::tamanhoPorNome(bad), core::Exception) << bad;
}

// Tests the document helpers without a database. Generated numbers are checked by validators
// written in this test, and those are checked in turn against fixed numbers.
TEST(DemoData, DocumentsCarryValidCheckDigits) {
    demo::Random r(5);
    for (int i = 0; i < 200; ++i) {
        // The second argument runs through 1, 2, 3 and 4 as i grows, so the check digits are tried
        // on several values of it.
        std::string cnpj = demo::cnpjDigitos(r, 1 + i % 4);
        EXPECT_TRUE(cnpjValido(cnpj)) << cnpj;
        EXPECT_TRUE(cnpjValido(demo::cnpjComFilial(cnpj, 7)));
        // A branch keeps the eight-digit root of the company and gets its own four-digit number,
        // after which both check digits have to be worked out again. With branch 7, 11222333000181
        // would start with 112223330007.
        EXPECT_EQ(demo::cnpjComFilial(cnpj, 7).substr(0, 12), cnpj.substr(0, 8) + "0007");
    }
    EXPECT_EQ(demo::mascaraCnpj("11222333000181"), "11.222.333/0001-81");
    // Anchors the validator to a fixed number; otherwise the generator and cnpjValido could share
    // a mistake and still agree.
    EXPECT_TRUE(cnpjValido("11222333000181"));
    EXPECT_EQ(demo::mascaraCpf("52998224725"), "529.982.247-25");
    // The same rule for a CPF, with weights falling from n + 1 to 2. For 52998224725 the first
    // nine digits weigh up to 295, remainder 9, giving 2; the first ten weigh up to 347, remainder
    // 6, giving 5. The number ends in 25.
    auto cpfValido = [](const std::string& d) {
        auto dv = [&](int n) {
            int sum = 0;
            for (int i = 0; i < n; ++i) sum += (d[static_cast<std::size_t>(i)] - '0') * (n + 1 - i);
            int r = sum % 11;
            return r < 2 ? 0 : 11 - r;
        };
        return d.size() == 11 && dv(9) == d[9] - '0' && dv(10) == d[10] - '0';
    };
    EXPECT_TRUE(cpfValido("52998224725"));
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(cpfValido(demo::cpfDigitos(r)));
    // Two generators with one seed must stay in step over fifty draws, not just the first. This is
    // what the reproducible databases rest on.
    demo::Random a(9), b(9);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(demo::cpfDigitos(a), demo::cpfDigitos(b));
}

} // namespace

namespace {

// Tests the whole-file route: work goes on beside the target under the .part suffix, and the final
// name must appear after success alone. The three parts cover leftovers of an earlier run, an
// existing target, and a run that fails.
TEST(DemoCompleto, UmaExecucaoInterrompidaNaoImpedeANovaENadaSobrescreve) {
    TempDir dir;
    const std::string path = dir.file("demo.db");
    // What a run killed halfway leaves: a partial file and its journal.
    for (const char* sufixo : {".part", ".part-wal"}) {
        // The stream closes at the end of each turn of the loop, so both files are written out
        // before the generator starts. Their content is plain text, not a database, so it cannot
        // serve as a base to continue from.
        std::ofstream lixo(path + sufixo);
        lixo << "metade de um banco";
    }
    const auto c = demo::criarDemoCompleto(path, opcoes(7));
    EXPECT_FALSE(c.empresas.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    // The -wal and -shm files are what SQLite keeps beside a database in write-ahead mode. One
    // left behind would belong to a file name that no longer exists.
    for (const char* sufixo : {".part", ".part-wal", ".part-shm"})
        EXPECT_FALSE(std::filesystem::exists(path + sufixo)) << sufixo;
    // Compares with a database built from the same options at a clean path, which shows that the
    // leftovers had no influence on the data. The lambda is called on the spot so that the second
    // build serves this comparison alone.
    EXPECT_EQ(dump(path), [&] {
        const std::string outro = dir.file("outro.db");
        demo::criarDemoCompleto(outro, opcoes(7));
        return dump(outro);
    }());
    // An existing database is refused and left as it is.
    const auto antes = std::filesystem::file_size(path);
    // A different seed is used, so that if the file were replaced it would be with other data. The
    // size taken just before is the evidence that it was left alone.
    EXPECT_THROW(demo::criarDemoCompleto(path, opcoes(8)), core::Exception);
    EXPECT_EQ(std::filesystem::file_size(path), antes);
    // A run that fails leaves nothing at the path.
    demo::Opcoes semSenha = opcoes(9);
    semSenha.senhaUsuarios.clear();
    EXPECT_THROW(demo::criarDemoCompleto(dir.file("falhou.db"), semSenha), core::Exception);
    EXPECT_FALSE(std::filesystem::exists(dir.file("falhou.db")));
    // The partial file is checked too: a failed run has to clear up its own working file, not
    // merely refrain from renaming it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("falhou.db.part")));
}

// What the NF-e text of a demo note reads is there: nature of operation,
// recipient with its address, the company's codes, each item's description and
// ICMS situation.
TEST(DemoGenerator, NotesCarryWhatTheirElectronicDocumentNeeds) {
    TempDir dir;
    const std::string path = dir.file("demo.db");
    demo::criarDemo(path, opcoes(7));
    Session s = suitedb::openOwner(path, {});
    auto count = [&](const char* sql) { return s.selectValue(sql).toInt(); };
    // The zero counts that follow would also hold for an empty table, so the test stops here if
    // there are no notes.
    ASSERT_GT(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE NATUREZA_OPERACAO IS NULL "
                    "OR ID_ENTIDADE_DEST IS NULL"), 0);
    // An incoming note's recipient is its supplier.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL NF JOIN VELTA_MAT.NOTA_ENTRADA N "
                    "ON N.SEQUENCIAL_NOTA_ENTRADA = NF.SEQUENCIAL_NOTA_ENTRADA JOIN VELTA_MAT.FORNECEDOR F "
                    "ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR WHERE NF.ID_ENTIDADE_DEST <> F.ID_ENTIDADE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA WHERE CODIGO_UF IS NULL OR CODIGO_MUNICIPIO IS NULL"), 0);
    // An IBGE municipality code has seven digits and the first two are the state's, so dividing by
    // 100000 and cutting the fraction gives the state: 3550308 becomes 35. A mismatch would put a
    // company's city in another state.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA WHERE TRUNC(CODIGO_MUNICIPIO / 100000) <> CODIGO_UF"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_VEN.ENTIDADE WHERE ENDERECO IS NULL OR NUMERO IS NULL "
                    "OR BAIRRO IS NULL OR CODIGO_MUNICIPIO IS NULL OR CEP IS NULL"), 0);
    // Items not tied to a note are left out. The ICMS situation must have three characters: the
    // origin digit followed by the two-digit situation, which is the part compared with the
    // invoice's item at the end of this test.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL IS NOT NULL AND "
                    "(DESCRICAO IS NULL OR CST_ICMS IS NULL OR LENGTH(CST_ICMS) <> 3 OR CODIGO_PRODUTO IS NULL "
                    "OR NCM IS NULL)"), 0);
    // A cancelled note carries its cancellation: a protocol of fifteen digits,
    // a date from its authorisation to the demo's day, a justification.
    ASSERT_GT(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'C'"), 0);
    // The lower limit falls back to the issue date when a note has no authorisation date. The
    // upper limit is midnight at the start of the demo's day, so a cancellation stamped later on
    // that day would count as a break.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE SITUACAO = 'C' AND (DATA_CANCELAMENTO IS NULL "
                    "OR JUSTIFICATIVA_CANCELAMENTO IS NULL OR LENGTH(NUMERO_PROTOCOLO_CANCELAMENTO) <> 15 "
                    "OR DATA_CANCELAMENTO < NVL(DATA_AUTORIZACAO, DATA_EMISSAO) "
                    "OR DATA_CANCELAMENTO > TO_DATE('2026-03-10', 'YYYY-MM-DD'))"),
              0);
    // The situation comes from the invoice's item.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA I JOIN VELTA_MAT.ITEM_ENTRADA E "
                    "ON E.ID_ITEM_NOTA = I.ID_ITEM_NOTA WHERE SUBSTR(I.CST_ICMS, 2, 2) <> E.CODIGO_SITUACAO_TRIBUTARIA"),
              0);
}

} // namespace

// ---- What the screens' roads need of the whole demo, as a table of rules.

// Dates that lie ahead by their nature: due dates, validities, deadlines,
// scheduled payments and deliveries. Every other date of the demo records
// something that happened, on or before the demo's day.
bool dataAFrente(const std::string& tabela, const std::string& coluna) {
    // Matches a part of the column's name in whatever table it stands, so VENCIMENTO covers
    // DATA_VENCIMENTO as well as longer names holding the word.
    for (const char* parte : {"VENCIMENTO", "VALIDADE", "VIGENCIA", "PREVISAO"})
        if (coluna.find(parte) != std::string::npos) return true;
    // Exceptions whose names do not give them away. They are matched by table and column together,
    // so a DATA_ENTREGA in another table is still held to the demo's day. A new column for a
    // future date needs an entry here, or quebrasDasRegras reports it. The list is static, so it
    // is built once although the function runs for each date column.
    static const std::vector<std::pair<std::string, std::string>> prazos = {
        {"VELTA_FIN.TITULO_RECEBER", "DATA_DESCONTO"}, // discount deadline
        {"VELTA_FIN.TITULO_PAGAR", "DATA_DESCONTO"},
        {"VELTA_FIN.TITULO_PAGAR_MODALIDADE", "DATA_PAGAMENTO_BOLETO"}, // scheduled payment of a slip
        {"VELTA_VEN.PEDIDO", "DATA_ENTREGA"},                           // promised delivery of an order
    };
    for (const auto& [t, c] : prazos)
        if (t == tabela && c == coluna) return true;
    return false;
}

// What breaks the rules, one line per rule broken, on a demo whose day is `dia`.
std::vector<std::string> quebrasDasRegras(Session& s, core::DateTime dia) {
    // Breaks are gathered instead of stopping at the first, so one run shows everything that is
    // wrong. An empty result means that the rules hold.
    std::vector<std::string> quebras;

    // No date after the demo's day but those that lie ahead.
    for (const auto& t :
         s.queryRaw("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%.%' ORDER BY 1").rows) {
        const std::string tabela = t[0].toString();
        for (const auto& c : s.queryRaw("PRAGMA table_info(\"" + tabela + "\")").rows) {
            const std::string coluna = c[1].toString();
            // Field 2 of table_info is the declared type. Columns are found through the schema
            // itself, so a date column added later is checked without touching this test.
            if (c[2].toString().find("DATE") == std::string::npos || dataAFrente(tabela, coluna)) continue;
            // TRUNC drops the time, so 18:00 on the demo's day still counts as that day, while the
            // next day at 00:00 does not. NULL dates fail the comparison and are not counted. MAX
            // serves the message alone.
            const auto n =
                s.query("SELECT COUNT(*), MAX(" + coluna + ") FROM " + tabela + " WHERE TRUNC(" + coluna + ") > :1",
                        {core::Variant::dateTime(dia)});
            if (n.rows.at(0).at(0).toInt() > 0)
                quebras.push_back("a date after the demo's day: " + tabela + "." + coluna + " (" +
                                  n.rows[0][0].toString() + " rows, the latest " + n.rows[0][1].toString() + ")");
        }
    }

    // A rule is stated as its opposite: the query selects the offenders, and no rows means that
    // the rule holds. The first column should identify the offender, since it is what the message
    // lists.
    struct Regra {
        const char* descricao;
        const char* consulta; // the rows that break it
    };
    // Sums are compared with a margin of 0.005, half a cent, and NVL turns a missing sum into 0 so
    // that an invoice without rows is caught instead of skipped. To report something absent, a
    // query needs a row to start from: the paying banks are listed from DUAL, so a bank that is
    // not in the table is named by its code. The reclassification rule returns nothing when load 1
    // has no orders.
    const Regra regras[] = {
        {"every NCM an incoming item carries has its fiscal class",
         "SELECT X.NCM FROM (SELECT NCM FROM VELTA_MAT.ITEM_ENTRADA UNION SELECT I.NCM FROM VELTA_NFE.ITEM_NOTA I JOIN "
         "VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL WHERE F.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL "
         "UNION "
         "SELECT NCM FROM VELTA_PEC.ITEM_ESPECIE_NOTA UNION SELECT NCM FROM VELTA_PEC.ITEM_DESCRICAO_NOTA UNION "
         "SELECT NCM FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM) X WHERE X.NCM IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
         "VELTA_FIS.CLASSIFICACAO_FISCAL C WHERE VELTA.SO_NUMERO(C.CODIGO_NCM) = VELTA.SO_NUMERO(X.NCM))"},
        {"every livestock item carries an NCM",
         "SELECT ID_ITEM_ESPECIE_NOTA FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE NCM IS NULL"},
        {"no carrier, plate or weight under a category and origin whose header hides the transport panel",
         "SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON "
         "C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.ORIGEM NOT IN ('F', 'E', 'D') AND "
         "NVL(C.IMPORTACAO, 0) = 0 AND NOT (NVL(C.REGISTRO_88_GRF, 0) = 1 AND N.ORIGEM = 'M') AND "
         "(N.SEQUENCIAL_TRANSPORTADORA IS NOT NULL OR N.PLACA_VEICULO IS NOT NULL OR NVL(N.PESO_BRUTO, 0) <> 0 OR "
         "NVL(N.PESO_LIQUIDO, 0) <> 0)"},
        {"every invoice whose header shows the financial page is distributed in full",
         "SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N WHERE N.ORIGEM = 'M' AND N.SITUACAO IN ('F', "
         "'C', 'R') AND N.VALOR_TOTAL > 0 AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.DEVOLUCAO_CLIENTE D WHERE "
         "D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AND ABS(N.VALOR_TOTAL - NVL((SELECT SUM(C.VALOR) FROM "
         "VELTA_MAT.NOTA_ENTRADA_CUSTO C WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0)) > 0.005"},
        {"every returned product has the warehouse its returns use",
         "SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I JOIN VELTA_VEN.PRODUTO P ON "
         "P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE P.CODIGO_ALMOXARIFADO IS NULL"},
        {"every item has its stock unit",
         "SELECT SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.ITEM_ENTRADA WHERE UNIDADE_ENTRADA IS NULL"},
        {"every supplier has its DIFAL form",
         "SELECT CODIGO_FORNECEDOR FROM VELTA_MAT.FORNECEDOR WHERE FORMA_CALCULO_DIFAL IS NULL"},
        {"items of a category distributing item costs are distributed in full",
         "SELECT I.SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.ITEM_ENTRADA I JOIN VELTA_MAT.NOTA_ENTRADA N ON "
         "N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON "
         "C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE C.OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
         "AND "
         "(I.APLICACAO_DIRETA <> 1 OR ABS(I.VALOR_TOTAL - NVL((SELECT SUM(O.VALOR) FROM "
         "VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O "
         "WHERE O.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND "
         "O.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO), 0)) > 0.005)"},
        {"listed invoices of a category that requires titles have titles adding up to them",
         "SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON "
         "C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE C.OBRIGATORIO_TITULO_PAGAR = 1 AND "
         "N.SITUACAO IN ('F', 'C', 'R') AND N.VALOR_TOTAL > 0 AND ABS(N.VALOR_TOTAL - NVL((SELECT SUM(T.VALOR) FROM "
         "VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0)) > 0.005"},
        {"a paying bank of every tab of the modality screen sends electronic remittances",
         "SELECT X.CODIGO FROM (SELECT 1 CODIGO FROM DUAL UNION SELECT 33 FROM DUAL UNION SELECT 41 FROM DUAL UNION "
         "SELECT 237 FROM DUAL UNION SELECT 341 FROM DUAL UNION SELECT 356 FROM DUAL UNION SELECT 399 FROM DUAL UNION "
         "SELECT 409 FROM DUAL UNION SELECT 422 FROM DUAL UNION SELECT 637 FROM DUAL UNION SELECT 745 FROM DUAL UNION "
         "SELECT 756 FROM DUAL) X WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = X.CODIGO "
         "AND "
         "B.REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL AND TRIM(B.LEIAUTE_PAGFOR) IS NOT NULL)"},
        {"no Itaú row has a form its selector does not list",
         "SELECT ID_TITULO_PAGAR_MODALIDADE FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE CODIGO_BANCO_MODALIDADE = 341 "
         "AND "
         "MODALIDADE_PAGAMENTO NOT IN ('01', '02', '03', '05', '06', '07', '10', '13', '16', '17', '18', '19', '22', "
         "'25', '27', '28', '30', '31', '41', '43', '60', '45', '47')"},
        {"the modalities of an open title stay within its value less its abatement",
         "SELECT T.SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL AND (SELECT "
         "SUM(M.VALOR) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = "
         "T.SEQUENCIAL_TITULO_PAGAR) > T.VALOR - NVL(T.ABATIMENTO, 0) + 0.005"},
        {"every company has its finance parameters", "SELECT E.CODIGO_EMPRESA FROM VELTA_FIS.EMPRESA E WHERE NOT "
                                                     "EXISTS (SELECT 1 FROM VELTA_FIN.PARAMETROS P WHERE "
                                                     "P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"},
        // The slips of the receivables.
        {"every slip bank collects an authorised outgoing invoice of its own",
         "SELECT B.CODIGO_BANCO FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO IN (SELECT A.CODIGO_BANCO FROM "
         "VELTA_FIN.AGENCIA A JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA WHERE "
         "C.CODIGO_CEDENTE IS NOT NULL) AND NOT EXISTS (SELECT "
         "1 FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON "
         "R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER JOIN VELTA_MAT.NOTA_SAIDA S ON "
         "S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA WHERE T.CODIGO_BANCO = B.CODIGO_BANCO AND S.SITUACAO = 'I' "
         "AND T.DATA_BAIXA IS NULL)"},
        {"no slip account prints another name than its company's as the beneficiary",
         "SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM VELTA_FIN.CONTA_CORRENTE C JOIN VELTA_FIS.EMPRESA E ON "
         "E.CODIGO_EMPRESA = C.CODIGO_EMPRESA WHERE C.CODIGO_CEDENTE IS NOT NULL AND C.NOME_CONTA_CORRENTE <> "
         "E.RAZAO_SOCIAL"},
        {"no two stored slips of one name",
         "SELECT NOME_ARQUIVO FROM VELTA_FIN.TITULO_RECEBER_BOLETO GROUP BY NOME_ARQUIVO HAVING COUNT(*) > 1"},
        {"every customer of a receivable has the address its slip prints",
         "SELECT DISTINCT C.CODIGO_CLIENTE FROM VELTA_FIN.CLIENTE C JOIN VELTA_FIN.TITULO_RECEBER T ON "
         "T.CODIGO_CLIENTE = C.CODIGO_CLIENTE WHERE TRIM(C.ENDERECO) IS NULL OR TRIM(C.CEP) IS NULL"},
        {"every slip account of a receivable has its homologation row",
         "SELECT DISTINCT T.SEQUENCIAL_CONTA_CORRENTE FROM VELTA_FIN.TITULO_RECEBER T WHERE "
         "T.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL AND T.ID_ESPECIE_COBRANCA IS NOT NULL AND NOT EXISTS (SELECT 1 "
         "FROM VELTA_FIN.HOMOLOGACAO_BOLETO H WHERE H.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE AND "
         "H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA)"},
        {"every account's remittance type is one of the slip routes' (own slips, the slip service)",
         "SELECT SEQUENCIAL_CONTA_CORRENTE FROM VELTA_FIN.CONTA_CORRENTE WHERE TRIM(TIPO_REMESSA) IS NOT NULL AND "
         "TIPO_REMESSA NOT IN ('SM', 'PM', 'PA')"},
        {"Caixa follows its standard nosso-número rule",
         "SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM VELTA_FIN.CONTA_CORRENTE C JOIN VELTA_FIN.AGENCIA A ON "
         "A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA WHERE A.CODIGO_BANCO = 104 AND NVL(C.NOSSO_NUMERO_REGRA_PADRAO, "
         "0) <> 1"},
        {"every company with receivables mails its slips with a text",
         "SELECT DISTINCT T.CODIGO_EMPRESA FROM VELTA_FIN.TITULO_RECEBER T WHERE NOT EXISTS (SELECT 1 FROM "
         "VELTA_FIN.PARAMETROS P JOIN VELTA.AUTO_TEXTO A ON A.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO WHERE "
         "P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1)"},
        // The integrations.
        {"every trip-monitoring load has its carrier and an NF-e in typing, its company monitoring trips",
         "SELECT R.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.ROMANEIO R JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = "
         "R.CODIGO_EMPRESA WHERE R.SEQUENCIAL_ROMANEIO BETWEEN 101 AND 105 AND (R.SEQUENCIAL_TRANSPORTADORA IS NULL OR "
         "NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) <> 1 OR NOT EXISTS (SELECT 1 FROM VELTA_VEN.PEDIDO O JOIN "
         "VELTA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_PEDIDO = O.SEQUENCIAL_PEDIDO WHERE O.SEQUENCIAL_ROMANEIO = "
         "R.SEQUENCIAL_ROMANEIO AND N.SITUACAO = 'D'))"},
        {"the authorised card order is invoiced within its pre-authorised value",
         "SELECT P.SEQUENCIAL_PEDIDO FROM VELTA_VEN.PEDIDO P WHERE P.CARTAO_SITUACAO = 'A' AND NOT EXISTS (SELECT 1 "
         "FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN VELTA_FIN.TITULO_RECEBER T ON "
         "T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
         "AND T.VALOR <= (SELECT MAX(H.VALOR) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.SEQUENCIAL_PEDIDO = "
         "P.SEQUENCIAL_PEDIDO))"},
        {"the reclassification load is billed by an NF-e in typing",
         "SELECT 1 FROM DUAL WHERE EXISTS (SELECT 1 FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 1) AND NOT "
         "EXISTS (SELECT 1 FROM VELTA_VEN.PEDIDO P JOIN VELTA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_PEDIDO = "
         "P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = 1 AND N.SITUACAO = 'D')"},
    };
    for (const Regra& r : regras) {
        const auto linhas = s.query(r.consulta);
        if (linhas.rows.empty()) continue;
        std::string quais;
        // At most ten offenders are named, each after a space, which keeps the message short when
        // a rule fails for a whole table. The total is not given, so ten names may stand for more.
        for (std::size_t i = 0; i < linhas.rows.size() && i < 10; ++i) quais += " " + linhas.rows[i][0].toString();
        quebras.push_back(std::string(r.descricao) + ":" + quais);
    }
    // One category of each switch the header and item screens follow, with invoices the list shows.
    for (const char* chave :
         {"OBRIGATORIO_TITULO_PAGAR", "OBJETO_CUSTO_ITEM_NOTA_ENTRADA", "POSSUI_REGIME_ESPECIAL", "IMPORTACAO"})
        if (s.selectValue(std::string("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N JOIN "
                                      "VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = "
                                      "N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.SITUACAO = 'F' AND C.") +
                          chave + " = 1")
                .toInt() == 0)
            quebras.push_back(std::string("no closed invoice of a category with ") + chave);
    // Producer notes by livestock species and by description; a partly paid title for the receipts.
    const std::pair<const char*, const char*> existem[] = {
        {"producer notes itemised by description", "SELECT COUNT(*) FROM VELTA_PEC.ITEM_DESCRICAO_NOTA"},
        {"producer notes itemised by species", "SELECT COUNT(*) FROM VELTA_PEC.ITEM_ESPECIE_NOTA"},
        {"a partly paid title for the receipts",
         "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR T WHERE T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM "
         "VELTA_FIN.PAGAMENTO_TITULO P JOIN VELTA_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA WHERE "
         "P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND B.PAGAR = 1 AND B.TIPO IN ('B', 'C', 'D'))"},
        {"an open title with a modality that no closed invoice holds (its modality screen is not locked)",
         "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR T LEFT JOIN VELTA_MAT.NOTA_ENTRADA N ON "
         "N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE NVL(N.SITUACAO, 'A') <> 'F' AND T.DATA_BAIXA IS "
         "NULL AND T.SITUACAO_APROVACAO = 'N' AND T.VALOR_PAGO = 0 AND EXISTS (SELECT 1 FROM "
         "VELTA_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"},
    };
    // These run the other way round from the rules: the query counts the rows wanted, and a count
    // of zero is the break.
    for (const auto& [descricao, consulta] : existem)
        if (s.selectValue(consulta).toInt() == 0) quebras.push_back(std::string("none: ") + descricao);
    return quebras;
}

// Each trip-monitoring provider has a company on the small demo, with what
// the monitoring screen reads for it: its API on the provider's demo port
// with the resources its road calls, and a load of orders on a route, with a
// vehicle and the provider's note. The companies added for it stay out of
// the users' companies.
TEST_F(DemoNotas, CadaProvedorDeViagensTemUmaEmpresaComOQueASuaTelaLe) {
    using core::Variant;
    Session s = abre();
    // One provider as the test expects it. A new provider is added as one more entry in the array
    // below, with no change to the loop.
    struct Caso {
        // Used twice: as the LAYOUT_INTEGRACAO value that finds the company and as the last
        // segment of the API's URL.
        const char* layout;
        // The PARAMETROS column that holds this provider's API key. It is joined into the SQL text
        // as an identifier, so it has to be an exact column name.
        const char* colunaApi;
        // Kept as text because it is only joined into the expected URL.
        const char* porta;
        // Names are matched exactly, capitals included, and each must be registered once for the
        // API; a duplicate fails just as a missing one does.
        std::vector<const char*> recursos;
        // The provider's note on the load: 'D' an NF-e in typing, 'A' authorised with its items.
        const char* situacaoNota;
    };
    const Caso casos[] = {
        {"T", "ID_API_CARGA_TRAFEGUS", "8093", {"Authenticate", "InserirViagem", "AtualizarViagem", "cancelarViagem"},
         "D"},
        {"P", "ID_API_CARGA_PATHFIND", "8092",
         {"Authenticate", "confirmarCarregamento", "consultarliberacaoViagem", "liberarViagem",
          "consultaliberacaoViagem", "reverterliberacaoViagem"},
         "D"},
        {"X", "ID_API_RAVEX", "8094",
         {"Authenticate", "localizarViagemFaturadaIdentificador", "enviarViagemFaturada", "localizarEntrega",
          "enviarEntregas", "enviarNotasFiscais", "enviarItensNotasFiscais", "cancelarViagemFaturada"},
         "A"},
    };
    for (const Caso& c : casos) {
        // Adds the layout letter to failure messages inside the loop, which otherwise could not be
        // told apart between providers.
        SCOPED_TRACE(c.layout);
        const auto empresas = s.query("SELECT CODIGO_EMPRESA, " + std::string(c.colunaApi) +
                                          " FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO = :1 AND "
                                          "UTILIZA_MONITORAMENTO_VIAGEM = 1",
                                      {Variant(c.layout)});
        // Exactly one company is needed because the next line reads the first row; with two, the
        // checks below would cover one of them by chance.
        ASSERT_EQ(empresas.rows.size(), 1u);
        const Variant empresa = empresas.rows[0][0], api = empresas.rows[0][1];
        // Stops here on NULL, as an API key that is not set would make the lookups by :1 find
        // nothing and bury the cause under later failures.
        ASSERT_FALSE(api.isNull());
        EXPECT_EQ(s.selectValue("SELECT URL FROM VELTA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :1", {api})
                      .toString(),
                  std::string("http://127.0.0.1:") + c.porta + "/monitoramento/" + c.layout + "/");
        for (const char* r : c.recursos)
            EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = :1 "
                                    "AND NOME_RECURSO = :2",
                                    {api, Variant(r)})
                          .toInt(),
                      1)
                << r;
        // Its load among the providers' (101-105), on a vehicle, every order on the load's route with a point.
        const Variant romaneio =
            s.selectValue("SELECT MIN(SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = :1 AND "
                          "SEQUENCIAL_ROMANEIO BETWEEN 101 AND 105 AND CODIGO_VEICULO IS NOT NULL AND "
                          "STATUS_MONITORAMENTO = 0",
                          {empresa});
        // MIN over no rows gives one row holding NULL, so a missing load shows up here as NULL and
        // not as an empty result.
        ASSERT_FALSE(romaneio.isNull());
        // The parameter is used twice: to select the load and to build its route name, so load 101
        // must have its orders on ROTA-101. The count must be exactly 2; an order on another route
        // or without a point lowers it.
        EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :1 AND "
                                "ROTA_MONITORAMENTO_ID = 'ROTA-' || :1 AND ROTA_MONITORAMENTO_POI IS NOT NULL",
                                {romaneio})
                      .toInt(),
                  2);
        // The joins also require the outgoing invoice and at least one item, and they repeat the
        // note for each item, so the number itself has no meaning and the check is for more than
        // zero. A note in typing has no protocol yet, which is why situation D is excused from
        // having one.
        EXPECT_GT(s.selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_VEN.PEDIDO P ON "
                                "P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO JOIN VELTA_MAT.NOTA_SAIDA S ON "
                                "S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA JOIN VELTA_NFE.ITEM_NOTA I ON "
                                "I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE P.SEQUENCIAL_ROMANEIO = :1 AND "
                                "N.SITUACAO = :2 AND N.CODIGO_EMPRESA = :3 AND (N.SITUACAO = 'D' OR "
                                "N.NUMERO_PROTOCOLO IS NOT NULL)",
                                {romaneio, Variant(c.situacaoNota), empresa})
                      .toInt(),
                  0);
    }
    // The users see the generated companies only.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA.USUARIO_EMPRESA U WHERE U.CODIGO_EMPRESA IN (SELECT "
                            "CODIGO_EMPRESA FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO IN ('P', 'X'))")
                  .toInt(),
              0);
}

// The rules on the demo the invoice checks share, whose day is in the past
// (so that nothing stamped "now" can hide), and on a demo of today.
TEST_F(DemoNotas, RegrasQueOsRoteirosDasTelasPedem) {
    Session s = abre();
    // The day passed must be the one opcoes gave the shared database. A later one would let dates
    // past the demo's day go unreported.
    EXPECT_EQ(quebrasDasRegras(s, core::encodeDate(2026, 3, 10)), std::vector<std::string>{});
}

TEST(DemoGenerator, RegrasQueOsRoteirosDasTelasPedemNumDemoDeHoje) {
    TempDir dir;
    auto o = opcoes(1);
    // Replaces the fixed day of opcoes. The rules are then checked against the current date, so
    // this test depends on the clock where the one above does not.
    o.dataBase = 0;
    demo::criarDemo(dir.file("hoje.db"), o);
    Session s = suitedb::openOwner(dir.file("hoje.db"), {});
    // The clock is read after the build, so a run that crosses midnight merely moves the limit one
    // day later and does not turn valid dates into breaks.
    EXPECT_EQ(quebrasDasRegras(s, core::Clock::today()), std::vector<std::string>{});
}
