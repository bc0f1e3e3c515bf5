// The TX2 writer, batch numbers, CSRT hash, e-mail lines, stored text and the
// technical notes in force, against a suite database.
#include "edoc/tx2/U_TX2.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"

namespace {

// Handed to every call: a connection of the tests' own naming.
constexpr const char* kConexao = "Banco_TX2";

using core::Variant;
using Linhas = std::vector<std::string>;

// googletest builds a new fixture object for each test, so each one starts from a database just
// created under its own directory. That is why tests here may drop tables and sequences, or insert
// fixed ids, without putting anything back.
class TX2Teste : public ::testing::Test {
protected:
    // The database must exist before the parameters name it, and the hook must be set before
    // open(), so that it is in place when the connection is made.
    TX2Teste() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // Attaching uses the session handed to the hook, so it runs on the connection that was
        // just opened. The statements in the tests then use schema-qualified names such as
        // VELTA_NFE.NOTA_FISCAL.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
    }

    // Binds are given in the order of their numbers. A number used twice in the statement takes
    // one value, as in entidade(), where :1 fills two columns from a list of two.
    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.execute(sql, binds); }

    // A query on the tests' connection, opened.
    std::unique_ptr<db::Query> abre(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& p = {}) {
        // Parameters are set after the SQL, which is where their names come from, and before
        // open(), which runs the query. The query comes back standing on its first row, so callers
        // hand it to the writer without calling next().
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(kConexao);
        q->setSql(sql);
        for (const auto& [nome, valor] : p) q->paramByName(nome).setValue(valor);
        q->open();
        return q;
    }

    // Fixes the time the server reports for this session. The moment is captured by value, so the
    // clock stays valid after this method returns and stands still until the next call replaces
    // it.
    void relogioServidor(core::DateTime agora) {
        banco.session().setServerClock([agora] { return agora; });
    }

    // The order of these three members matters: the path is built from the directory, and members
    // are destroyed in reverse, so the connection goes away before the directory that holds its
    // file.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{kConexao};
};

// ---- The writer ----------------------------------------------------------------------

TEST_F(TX2Teste, WriterJoinsLinesTrimsAndSkipsNulls) {
    // An expected line of nullopt means that no line is written at all. This differs from
    // "xProd_I04=", the line written for a value that is present but blank.
    struct Caso {
        const char* nome;
        Variant valor;
        std::optional<std::string> linha;
    } casos[] = {
        {"plain text", std::string("PRODUTO A"), "xProd_I04=PRODUTO A"},
        {"surrounding blanks", std::string("   cercado \t "), "xProd_I04=cercado"},
        {"CR LF inside", std::string("linha 1\r\nlinha 2"), "xProd_I04=linha 1 linha 2"},
        {"LF and CR alone, blanks around each line", std::string("  a  \n  b\r c "), "xProd_I04=a b c"},
        {"line breaks at the ends", std::string("\r\nmeio\r\n"), "xProd_I04=meio"},
        {"blank after trimming", std::string("  \r\n "), "xProd_I04="},
        {"blanks only, no break", std::string("    "), "xProd_I04="},
        {"line separator between words", std::string("um\xE2\x80\xA8" "dois \xC2\x85 tr\xC3\xAA" "s"), "xProd_I04=um dois três"},
        {"equals, ampersand, percent and plus stay", std::string("a=b&c%d+e"), "xProd_I04=a=b&c%d+e"},
        {"accented letters stay", std::string("Ação ÚNICA ç"), "xProd_I04=Ação ÚNICA ç"},
        {"integer", Variant(55), "xProd_I04=55"},
        {"null", Variant(), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The value is bound rather than written into the SQL, so control characters and
        // separators reach the writer unchanged. ID_ITEM stands last because the writer takes the
        // last column as the key and leaves it out, so one column is left to check.
        auto q = abre("SELECT :valor \"xProd_I04\", 7 \"ID_ITEM\" FROM dual", {{"valor", c.valor}});
        // The list starts with a line of its own, which shows that the writer appends to what is
        // there instead of replacing it.
        Linhas lista{"INCLUIRITEM"};
        TX2::gerarLinhasTX2(lista, *q);
        Linhas esperado{"INCLUIRITEM"};
        if (c.linha) esperado.push_back(*c.linha);
        EXPECT_EQ(lista, esperado);
    }
}

TEST_F(TX2Teste, WriterWritesColumnsInOrderByTheirNamesAndNeverTheKey) {
    // The quoted aliases keep their mixed case and become the field names as they stand. Of the
    // seven columns five are written: xCpl_Z03 is null and ID_NOTA, being last, is the key.
    // Decimals and dates are formatted by the SQL, so 1234.5 arrives as the text 1234.50.
    auto q = abre(
        "SELECT '4.00' \"versao_A02\", NULL \"xCpl_Z03\", TO_CHAR(1234.5, 'FM999990.00') \"vProd_I11\","
        "       '55' \"mod_B06\", TO_CHAR(TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'YYYY-MM-DD') \"dhEmi_B09\","
        "       'impressora 1' \"impressora\", 991 \"ID_NOTA\" FROM dual");
    Linhas lista;
    TX2::gerarLinhasTX2(lista, *q);
    EXPECT_EQ(lista, (Linhas{"versao_A02=4.00", "vProd_I11=1234.50", "mod_B06=55", "dhEmi_B09=2026-03-05",
                             "impressora=impressora 1"}));
}

TEST_F(TX2Teste, WriterWritesOnlyTheCurrentRow) {
    executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO) VALUES (1, 1, 101)");
    executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO) VALUES (2, 1, 102)");
    // The id is last, so it is the key and only sorts the rows. The writer does not move the
    // cursor: the first call gives 101, and 102 appears only after the caller's own next().
    auto q = abre("SELECT NUMERO_DOCUMENTO \"nNF_B08\", ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL ORDER BY 2");
    Linhas lista;
    TX2::gerarLinhasTX2(lista, *q);
    q->next();
    TX2::gerarLinhasTX2(lista, *q);
    EXPECT_EQ(lista, (Linhas{"nNF_B08=101", "nNF_B08=102"}));
}

// Three ways to have nothing to write: a single column, which is then the key itself; an open
// query without rows; and a query that was never opened. Each must leave the list as it was and
// raise nothing.
TEST_F(TX2Teste, WriterWritesNothingWithoutTwoColumnsOrARow) {
    Linhas lista{"INCLUIR"};
    auto umaColuna = abre("SELECT 'x' \"serie_B07\" FROM dual");
    TX2::gerarLinhasTX2(lista, *umaColuna);
    auto semLinha = abre("SELECT 'x' \"serie_B07\", 1 ID FROM dual WHERE 1 = 0");
    TX2::gerarLinhasTX2(lista, *semLinha);
    // Built by hand because abre() would open it. It has a connection and valid SQL, so the
    // missing open() is the only reason for writing nothing.
    db::Query fechada;
    fechada.setDatabaseName(kConexao);
    fechada.setSql("SELECT 'x' \"serie_B07\", 1 ID FROM dual");
    TX2::gerarLinhasTX2(lista, fechada);
    EXPECT_EQ(lista, Linhas{"INCLUIR"});
}

// Every byte value at every place of values of every length around the
// writer's word tests: a control character or line separator anywhere ends
// a line (it becomes one blank between the two halves); any other byte stays.
TEST(TX2Texto, EveryBreakingCharacterIsFoundWhereverItStands) {
    // Works out the expected trimming apart from the writer. It needs to know only the blank,
    // because the loops below have already turned each breaking character into one. A text of
    // blanks alone gives an empty string.
    const auto aparado = [](std::string t) {
        const std::size_t a = t.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        return t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    for (std::size_t n = 1; n <= 20; ++n) {
        for (std::size_t p = 0; p < n; ++p) {
            // The counter is an int because a char could not reach 256 and the loop would not end.
            // Bytes from 0x80 up are tried alone too, although alone they are not valid UTF-8, and
            // must come through unchanged.
            for (int b = 0; b < 256; ++b) {
                // The filler letter makes the tested byte the only special one. For length 3 and a
                // line feed, place 1 gives "a a", while place 0 gives " aa", which is trimmed to
                // "aa". With length 1 nothing is left but an empty string.
                std::string v(n, 'a');
                v[p] = static_cast<char>(b);
                std::string esperado = v;
                if (b < 0x20 || b == 0x7F) esperado[p] = ' ';
                ASSERT_EQ(TX2::ValorTX2(v), aparado(esperado)) << "length " << n << ", byte " << b << " at " << p;
            }
            for (const std::string_view separador : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
                // A separator that does not fit is skipped. Otherwise replace() would lengthen the
                // value, and n - p - size below, being unsigned, would wrap around to a huge
                // count.
                if (p + separador.size() > n) continue;
                std::string v(n, 'a');
                v.replace(p, separador.size(), separador);
                // The whole separator of two or three bytes becomes a single blank. For length 5
                // and a three-byte separator at place 1 this is "a", a blank and "a".
                const std::string esperado =
                    std::string(p, 'a') + ' ' + std::string(n - p - separador.size(), 'a');
                ASSERT_EQ(TX2::ValorTX2(v), aparado(esperado)) << "length " << n << ", separator at " << p;
            }
        }
    }
}

TEST(TX2Texto, LinesBecomeOneTextWithCrLfAfterEachLine) {
    // The line end closes each line and does not merely stand between lines: no lines give an
    // empty text, and an empty line still adds its CR LF. Both kinds of list must give the same
    // text.
    EXPECT_EQ(TX2::TextoTX2(Linhas{}), "");
    EXPECT_EQ(TX2::TextoTX2(Linhas{"INCLUIR", "", "SALVAR"}), "INCLUIR\r\n\r\nSALVAR\r\n");
    EXPECT_EQ(TX2::TextoTX2(ClienteEDoc::LinhasTX2{"INCLUIR", "", "SALVAR"}), "INCLUIR\r\n\r\nSALVAR\r\n");
}

// A text being built: each line stands in the text followed by CR LF, and
// reading, inserting and removing lines keep the two in step.
TEST(TX2Texto, LinesBeingBuiltAreTheTextItself) {
    using ClienteEDoc::LinhasTX2;
    // The starting point for the cases below, which work on copies of it. It ends up with four
    // lines, the last of them empty, so the edge case of an empty line runs through all of them.
    LinhasTX2 l{"INCLUIR", "a=1"};
    l.acrescentaCampo("b", "2");
    l.push_back("");
    EXPECT_EQ(l.texto(), "INCLUIR\r\na=1\r\nb=2\r\n\r\n");
    EXPECT_EQ(std::vector<std::string>(l), (Linhas{"INCLUIR", "a=1", "b=2", ""}));
    EXPECT_EQ(l.back(), "");
    EXPECT_EQ(std::find(l.begin(), l.end(), "b=2") - l.begin(), 2);

    // A line added as one stays one, whatever it holds.
    LinhasTX2 crua;
    // The text holds CR LF twice here but counts as one line, so the line boundaries cannot be
    // found again by splitting the text at CR LF.
    crua.push_back("x\r\ny");
    EXPECT_EQ(crua.size(), 1u);
    EXPECT_EQ(crua[0], "x\r\ny");

    // The change is a plain function pointer, which works because the lambdas in the table capture
    // nothing. Each gets the copy to change as its argument.
    struct Caso {
        const char* nome;
        void (*muda)(LinhasTX2&);
        Linhas depois;
    };
    const Caso casos[] = {
        {"insert in the middle",
         [](LinhasTX2& t) {
             const std::string novas[] = {"m", "n"};
             t.insert(t.begin() + 1, std::begin(novas), std::end(novas));
         },
         {"INCLUIR", "m", "n", "a=1", "b=2", ""}},
        {"insert at the end", [](LinhasTX2& t) { const LinhasTX2 o{"z"}; t.insert(t.end(), o.begin(), o.end()); },
         {"INCLUIR", "a=1", "b=2", "", "z"}},
        {"append itself", [](LinhasTX2& t) { t.acrescenta(t); },
         {"INCLUIR", "a=1", "b=2", "", "INCLUIR", "a=1", "b=2", ""}},
        {"remove in a range", [](LinhasTX2& t) {
             // The range covers the first three lines only. Of these a=1 and b=2 hold an equals
             // sign and go, INCLUIR stays, and the empty last line lies outside the range and is
             // not tested.
             t.apagaSe(t.begin(), t.begin() + 3, [](std::string_view x) { return x.find('=') != x.npos; });
         },
         {"INCLUIR", ""}},
        {"remove nothing", [](LinhasTX2& t) { t.apagaSe(t.begin(), t.end(), [](std::string_view) { return false; }); },
         {"INCLUIR", "a=1", "b=2", ""}},
    };
    for (const Caso& c : casos) {
        // Each case changes a fresh copy, so their order does not matter. Appending the copy to
        // itself is the delicate case, since the source grows while it is being read: four lines
        // must become exactly eight.
        LinhasTX2 t = l;
        c.muda(t);
        // Lines and text are compared separately, because a change could get the text right and
        // still leave the line boundaries in the wrong places, or the other way round.
        EXPECT_EQ(t, LinhasTX2(c.depois)) << c.nome;
        EXPECT_EQ(t.texto(), TX2::TextoTX2(c.depois)) << c.nome;
    }

    // A line whose making fails leaves the text as it was.
    LinhasTX2 t = l;
    EXPECT_THROW(t.acrescentaLinha([](std::string& texto) {
        // Part of the line is already in the text when the exception comes, so the list has to cut
        // its text back to the old end before passing the exception on. Without that, "meia" would
        // stay behind without a line end.
        texto += "meia";
        throw core::Exception("falha");
    }),
                 core::Exception);
    EXPECT_EQ(t, l);
}

// ---- Batch numbers -------------------------------------------------------------------

TEST_F(TX2Teste, BatchHeaderTakesTheNextNumberWithoutDecimals) {
    // The list already holds a line, so the test also shows that each call appends its own NumLote
    // line, and that the number returned is the one written.
    ClienteEDoc::LinhasTX2 lista{"Formato=tx2"};
    EXPECT_EQ(TX2::gerarNumeroLote(lista, kConexao), 1);
    EXPECT_EQ(TX2::gerarNumeroLote(lista, kConexao), 2);
    EXPECT_EQ(lista, (ClienteEDoc::LinhasTX2{"Formato=tx2", "NumLote=1", "NumLote=2"}));

    // Large numbers are written in full, never in exponent form.
    executa("DROP SEQUENCE VELTA_NFE.SQ_NUMERO_LOTE");
    // This start value is above 4294967295, the largest unsigned 32-bit number, and has ten
    // digits, where default stream formatting of a double would give 9.87654e+09. A double still
    // holds it exactly.
    executa("CREATE SEQUENCE VELTA_NFE.SQ_NUMERO_LOTE START WITH 9876543210 INCREMENT BY 1 NOCACHE");
    ClienteEDoc::LinhasTX2 grande;
    EXPECT_EQ(TX2::gerarNumeroLote(grande, kConexao), 9876543210.0);
    EXPECT_EQ(grande, ClienteEDoc::LinhasTX2{"NumLote=9876543210"});
}

TEST_F(TX2Teste, BatchHeaderWithoutTheSequenceRaisesAndWritesNothing) {
    executa("DROP SEQUENCE VELTA_NFE.SQ_NUMERO_LOTE");
    ClienteEDoc::LinhasTX2 lista;
    // Caught by hand instead of with EXPECT_THROW because the message is checked too. FAIL()
    // reports the case in which no exception comes.
    try {
        TX2::gerarNumeroLote(lista, kConexao);
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Sequence velta_nfe.sq_numero_lote não existe!");
    }
    // The number is fetched before anything is appended, so a failure leaves no NumLote line
    // without a value in the list.
    EXPECT_TRUE(lista.empty());
}

// ---- CSRT hash -----------------------------------------------------------------------

TEST(TX2HashCSRT, Base64OfSha1OfCodeFollowedByKey) {
    // The Base64 is taken of the 20 raw bytes of the digest, which gives 28 characters ending in
    // one equals sign. Encoding its 40 hexadecimal digits instead would give 56.
    struct Caso {
        const char* csrt;
        const char* chave;
        const char* hash;
    } casos[] = {
        // The worked example published with the technical note on the
        // technical responsible (its SHA-1 is 696bfa2d...7c82b8a0c).
        {"G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697",
         "aWv6LeEM4X6u4+qBI2OYZ8grigw="},
        // Computed apart with `printf %s CODE+KEY | openssl dgst -sha1 -binary | base64`.
        {"ABC123", "43261212345678000190550010000001231000001234", "nf8eWGCnzCVNZinpFwwf+M+U+N4="},
        {"", "", "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.csrt);
        EXPECT_EQ(TX2::gerarHashCSRT(c.csrt, c.chave), c.hash);
    }
}

// An environment variable set for one test and put back afterwards.
class Ambiente {
public:
    // A valor of nullopt removes the variable for the test. The old value is copied into a string
    // first, because the pointer getenv returns may not survive the setenv or unsetenv that
    // follows.
    Ambiente(const char* nome, const std::optional<std::string>& valor) : nome_(nome) {
        if (const char* v = std::getenv(nome)) antes_ = v;
        if (valor)
            ::setenv(nome, valor->c_str(), 1);
        else
            ::unsetenv(nome);
    }
    // A variable that did not exist before is removed again, not left empty, since the two differ
    // for code that asks whether it is set.
    ~Ambiente() {
        if (antes_)
            ::setenv(nome_, antes_->c_str(), 1);
        else
            ::unsetenv(nome_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals, which do.
    const char* nome_;
    std::optional<std::string> antes_;
};

TEST(TX2HashCSRT, CodeComesFromTheEnvironmentOrTheOwnerOnlyFile) {
    suitedb::testing::TempDir pasta;
    const std::string arquivo = pasta.file("notasentrada.conf");
    {
        std::ofstream f(arquivo);
        // The entries differ on purpose: a comment line, a key that is no CSRT code, and csrt_7 in
        // lower case with extra blanks around its value. The lookup has to find each code by its
        // own key and return it trimmed.
        f << "# e-document\nrole_password = x\nCSRT_01 = G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO\ncsrt_7=  OUTRO  \n";
    }
    ::chmod(arquivo.c_str(), 0600);
    Ambiente config("VELTA_NOTASENTRADA_CONFIG", arquivo);
    // Cleared so that a value set on the machine running the tests cannot take the place of the
    // file's. Codes 01 and 7 then exist only in the file and 9 only in the environment, so each
    // result shows where it came from.
    Ambiente var01("VELTA_NOTASENTRADA_CSRT_01", std::nullopt);
    Ambiente var7("VELTA_NOTASENTRADA_CSRT_7", std::nullopt);
    Ambiente var9("VELTA_NOTASENTRADA_CSRT_9", std::string("DAVARIAVEL"));

    EXPECT_EQ(TX2::CodigoCSRT("01"), "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // The blanks around the identifier are dropped, and the lower-case key in the file is found
    // all the same.
    EXPECT_EQ(TX2::CodigoCSRT(" 7 "), "OUTRO");
    EXPECT_EQ(TX2::CodigoCSRT("9"), "DAVARIAVEL");
    // A code that is not configured comes back as nullopt here and raises nothing. obterHashCSRT
    // below turns the same absence into an error when the switch is on.
    EXPECT_EQ(TX2::CodigoCSRT("8"), std::nullopt);
    EXPECT_EQ(TX2::CodigoCSRT(""), std::nullopt);
    // CSRT_01 is in the file, but a text with more than the identifier in it must not reach that
    // entry.
    EXPECT_EQ(TX2::CodigoCSRT("01 = x"), std::nullopt);

    // With code 01 this is the code and key of the first hash case above, so the same hash must
    // come out when the code is read from the file.
    const char* chave = "41180678393592000146558900000006041028190697";
    EXPECT_EQ(TX2::obterHashCSRT(1, "01", chave), "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // Switch off: no hash, and no code needed.
    EXPECT_EQ(TX2::obterHashCSRT(0, "8", chave), "");
    try {
        // The switch is on this time, so the missing code 8 stops the call, and the message names
        // the code to configure.
        TX2::obterHashCSRT(1, "8", chave);
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Atenção! Código CSRT do responsável técnico 8 não configurado!");
    }

    // A file others may read is refused.
    ::chmod(arquivo.c_str(), 0644);
    // The same call succeeded above while the mode was 0600, so the permissions are looked at
    // again and not remembered from the first read. The refusal is an exception, not nullopt,
    // which keeps it apart from a code that is merely missing.
    EXPECT_THROW(TX2::CodigoCSRT("01"), core::Exception);
}

// ---- E-mail lines --------------------------------------------------------------------

class TX2EmailTeste : public TX2Teste {
protected:
    TX2EmailTeste() {
        // Recipient 10: two billing addresses, one finance address, one billing
        // address typed twice. Carrier 5 (entity 20): one billing address, one
        // commercial. Entity 30: finance only.
        entidade(10, "Cliente Dez");
        entidade(20, "Transportes Vinte");
        entidade(30, "Sem Faturamento");
        email(10, "FA", "compras@cliente.com.br");
        email(10, "FA", "fiscal@cliente.com.br");
        email(10, "FI", "financeiro@cliente.com.br");
        email(10, "FA", "fiscal@cliente.com.br");
        email(20, "FA", "xml@transportes.com.br");
        email(20, "CO", "vendas@transportes.com.br");
        email(30, "FI", "contas@semfat.com.br");
        executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL) "
                "VALUES (5, 20, 'Transportes Vinte')");
        executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL) "
                "VALUES (6, 30, 'Sem Faturamento')");
        nota(1, 1501, 10, 5);                 // both
        nota(2, 1502, 10, Variant());         // recipient only
        nota(3, 1503, 30, 5);                 // carrier only
        nota(4, 1504, 30, 6);                 // neither has a billing address
        nota(5, 1505, Variant(), Variant());  // no recipient, no carrier
    }

    // The id is also used as the entity's code, through the repeated :1, so callers give only one
    // number.
    void entidade(int id, const char* nome) {
        executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (:1, :1, :2)",
                {id, std::string(nome)});
    }
    // The row id comes from the sequence, which lets the same address be stored twice for one
    // entity.
    void email(int entidade, const char* tipo, const char* endereco) {
        executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, :2, :3)",
                {entidade, std::string(tipo), std::string(endereco)});
    }
    // An empty Variant stores NULL, which stands for a note without that recipient or carrier.
    void nota(int id, int numero, const Variant& destino, const Variant& transportadora) {
        executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, ID_ENTIDADE_DEST, "
                "SEQUENCIAL_TRANSPORTADORA) VALUES (:1, 1, :2, :3, :4)",
                {id, numero, destino, transportadora});
    }
};

TEST_F(TX2EmailTeste, AddressesOfRecipientAndCarrierByKind) {
    // Note 4 exists with number 1504, yet its number is expected empty: the number comes back only
    // when an address was found on either side. The address typed twice is expected once.
    struct Caso {
        int nota;
        const char* destinatarios;
        const char* numero;
        const char* transportadora;
    } casos[] = {
        {1, "compras@cliente.com.br,fiscal@cliente.com.br", "1501", "xml@transportes.com.br"},
        {2, "compras@cliente.com.br,fiscal@cliente.com.br", "1502", ""},
        {3, "", "1503", "xml@transportes.com.br"},
        {4, "", "", ""},
        {5, "", "", ""},
        {99, "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nota);
        // The three results start with a text that no case expects. The empty ones therefore prove
        // that the call cleared them, even for note 99, which does not exist.
        std::string d = "old", n = "old", t = "old";
        TX2::buscarEmailsDocumento(c.nota, d, n, t, kConexao);
        EXPECT_EQ(d, c.destinatarios);
        EXPECT_EQ(n, c.numero);
        EXPECT_EQ(t, c.transportadora);
    }
}

TEST_F(TX2EmailTeste, NFeAndNFSeLinesForEachMixOfAddresses) {
    const std::string destNFe = "EmailDestinatario=compras@cliente.com.br,fiscal@cliente.com.br";
    // The two documents separate addresses differently: a comma for the NF-e and a semicolon for
    // the NFS-e. The NFS-e also has no AnexaPDF line.
    const std::string destNFSe = "EmailDestinatario=compras@cliente.com.br;fiscal@cliente.com.br";
    const std::string textoNFe = "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ";
    const std::string textoNFSe = "Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ";
    struct Caso {
        int nota;
        Linhas nfe;
        Linhas nfse;
    } casos[] = {
        {1,
         {destNFe, "EmailCCo=xml@transportes.com.br", "Assunto=NOTA FISCAL ELETRÔNICA : 1501", textoNFe,
          "AnexaPDF=1"},
         {destNFSe, "EmailCCo=xml@transportes.com.br", "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 1501",
          textoNFSe}},
        {2,
         {destNFe, "Assunto=NOTA FISCAL ELETRÔNICA : 1502", textoNFe, "AnexaPDF=1"},
         {destNFSe, "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 1502", textoNFSe}},
        // Only the carrier: its address becomes the recipient.
        {3,
         {"EmailDestinatario=xml@transportes.com.br", "Assunto=NOTA FISCAL ELETRÔNICA : 1503", textoNFe,
          "AnexaPDF=1"},
         {"EmailDestinatario=xml@transportes.com.br", "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 1503",
          textoNFSe}},
        {4, {}, {}},
        {5, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nota);
        TX2::TNFe nfe;
        nfe.id_nota = c.nota;
        // The list is filled beforehand to show that the e-mail lines go after the existing ones.
        // For notes 4 and 5, without any address, it must stay exactly as it is here.
        nfe.NFe = {"INCLUIR", "versao_A02=4.00"};
        TX2::gerarLinhasEmailNFe(nfe, kConexao);
        Linhas esperado{"INCLUIR", "versao_A02=4.00"};
        esperado.insert(esperado.end(), c.nfe.begin(), c.nfe.end());
        EXPECT_EQ(nfe.NFe, esperado);

        // A second object keeps the two kinds of line apart. Its list starts empty, so it ends up
        // holding the e-mail lines alone.
        TX2::TNFe nfse;
        nfse.id_nota = c.nota;
        TX2::gerarLinhasEmailNFSe(nfse, kConexao);
        EXPECT_EQ(nfse.NFe, c.nfse);
    }
}

// Every character a reader may end a line at, and the other control
// characters, inside a free text or an e-mail address: the document keeps one
// INCLUIR/SALVAR pair and one line per field, whatever the text tries to add.
TEST_F(TX2EmailTeste, HostileValuesStayOnTheirLine) {
    const std::string nel = "\xC2\x85", ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    // Each {} marks the place for a break. com() replaces them all with the break under test, so a
    // line feed turns this into "fim", SALVAR, INCLUIR and two fields, each on a line of its own.
    // The replacing ends because no break contains {} itself.
    const std::string injecao = "SALVAR{}INCLUIR{}Id_A03=NFe35261299999999000199550010000009991000009990{}nNF_B08=999";
    auto com = [&](const std::string& quebra) {
        std::string r = "fim" + quebra;
        std::string t = injecao;
        for (std::size_t p; (p = t.find("{}")) != std::string::npos;) t.replace(p, 2, quebra);
        return r + t;
    };
    // The break is a std::string with its length, not a C string, because the NUL case would
    // otherwise end at its first byte and test nothing.
    struct Caso {
        const char* nome;
        std::string quebra;
    } casos[] = {
        {"CR LF", "\r\n"}, {"LF", "\n"},      {"CR", "\r"},     {"TAB", "\t"},   {"VT", "\v"},
        {"FF", "\f"},      {"NUL", std::string(1, '\0')},       {"NEL", nel},    {"LS", ls},
        {"PS", ps},        {"FS GS RS", "\x1C\x1D\x1E"},       {"mixed", "\v" + nel + ls + "\r\n"},
    };
    // Folds each run of blanks into one, so a single expected text serves breaks of one character
    // and of several.
    auto simples = [](const std::string& t) {
        std::string r;
        for (char ch : t)
            if (ch != ' ' || r.empty() || r.back() != ' ') r += ch;
        return r;
    };
    // How a gateway may cut the text into lines: at any of these.
    auto linhas = [&](const std::string& texto) {
        // Cuts at more places than CR LF and drops empty pieces, so any break left inside a value
        // shows up as an extra line, while CR LF itself adds none.
        std::vector<std::string> r;
        std::string atual;
        for (std::size_t i = 0; i < texto.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(texto[i]);
            // The length in bytes of the break at this place, or 0 if there is none. Near the end
            // of the text compare() looks only at the bytes that remain, so a cut-off separator is
            // simply unequal.
            std::size_t salto = 0;
            if (c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0' || (c >= 0x1C && c <= 0x1E)) salto = 1;
            else if (texto.compare(i, 2, nel) == 0) salto = 2;
            else if (texto.compare(i, 3, ls) == 0 || texto.compare(i, 3, ps) == 0) salto = 3;
            if (salto == 0) {
                atual += texto[i];
                continue;
            }
            if (!atual.empty()) r.push_back(atual);
            atual.clear();
            // Skips the rest of the break. One is taken off because the loop adds it: a three-byte
            // separator moves i by 2 here and by 1 in the loop header.
            i += salto - 1;
        }
        if (!atual.empty()) r.push_back(atual);
        return r;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string hostil = com(c.quebra);
        // Each break is a blank (two in a row leave an empty line, so two blanks).
        EXPECT_EQ(simples(TX2::ValorTX2(hostil)), "fim SALVAR INCLUIR Id_A03=NFe35261299999999000199550010000009991000009990 "
                                         "nNF_B08=999");
        // A free text of the note and an address of the recipient and of the carrier.
        executa("DELETE FROM VELTA_VEN.ENTIDADE_EMAIL WHERE EMAIL LIKE 'x%'");
        // Entity 30 is the recipient of note 3 and had no billing address until now. With this one
        // and the carrier's below, the note gets both an EmailDestinatario and an EmailCCo line.
        // The address itself carries a break followed by a forged EmailCCo field.
        executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, 30, 'FA', :1)",
                {std::string("x@d.com.br") + c.quebra + "EmailCCo=y@d.com.br" + hostil});
        executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, 20, 'FA', :1)",
                {std::string("xt@d.com.br") + c.quebra + hostil});
        executa("UPDATE VELTA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'XX' WHERE ID_ENTIDADE = 20 AND EMAIL NOT LIKE 'x%'");
        // One bound value fills both text columns, and the number at the end serves as the key
        // that the writer leaves out.
        auto q = abre("SELECT :texto \"infCpl_Z03\", :texto \"xProd_I04\", 1 ID FROM dual", {{"texto", hostil}});
        TX2::TNFe nfe;
        nfe.id_nota = 3;
        nfe.NFe = {"INCLUIR", "Id_A03=NFe35261211111111000111550010000015031000015030"};
        TX2::gerarLinhasTX2(nfe.NFe, *q);
        TX2::gerarLinhasEmailNFe(nfe, kConexao);
        // Added last, after the fields and the e-mail lines, so that the real SALVAR closes the
        // document and the count below can tell it from the one inside the values.
        nfe.NFe.push_back("SALVAR");
        executa("UPDATE VELTA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FA' WHERE TIPO_MAIL = 'XX'");

        const auto l = linhas(TX2::TextoTX2(nfe.NFe));
        // One line each for the ten names listed below. This is an ASSERT because the checks after
        // it index into the list and would read past its end if lines were missing.
        ASSERT_EQ(l.size(), 10u) << TX2::TextoTX2(nfe.NFe);
        // Only whole lines equal to the word are counted. The INCLUIR and SALVAR inside the texts
        // do not count as long as they stay in the middle of their field's line.
        EXPECT_EQ(std::count(l.begin(), l.end(), "INCLUIR"), 1);
        EXPECT_EQ(std::count(l.begin(), l.end(), "SALVAR"), 1);
        const std::vector<std::string> nomes = {"INCLUIR",  "Id_A03",  "infCpl_Z03", "xProd_I04", "EmailDestinatario",
                                                "EmailCCo", "Assunto", "Texto",      "AnexaPDF",  "SALVAR"};
        // The name is what stands before the first equals sign. INCLUIR and SALVAR have none, so
        // find() returns npos and substr() takes the whole line.
        for (std::size_t i = 0; i < nomes.size(); ++i)
            EXPECT_EQ(l[i].substr(0, l[i].find('=')), nomes[i]) << l[i];
        // The forged EmailCCo has to remain part of the recipient's value. Searching backwards
        // from position 0 can match only at the start, so this tests the beginning of the line.
        EXPECT_EQ(simples(l[4]).rfind("EmailDestinatario=x@d.com.br EmailCCo=y@d.com.br", 0), 0u) << l[4];
    }
}

// ---- Stored text ---------------------------------------------------------------------

TEST_F(TX2Teste, StoredTextIsTheWholeListAndIsOverwritten) {
    // Note 7 has no text yet, and note 8 already has one that must still be there at the end,
    // which shows that storing touches only the note asked for.
    executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO) VALUES (7, 1, 107)");
    executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, ARQUIVO_TX2) "
            "VALUES (8, 1, 108, 'outra')");
    // Reads the column straight from the table, so what was stored is checked without relying on
    // the code that stored it.
    auto texto = [&](int id) {
        return banco.session().selectValue("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                           {id});
    };

    TX2::TNFe nfe;
    nfe.id_nota = 7;
    nfe.NFe = {"INCLUIR", "xNome_C03=Frigorífico Ação", "SALVAR"};
    EXPECT_TRUE(TX2::gravarArquivoTX2(nfe, kConexao));
    EXPECT_EQ(texto(7).toString(), "INCLUIR\r\nxNome_C03=Frigorífico Ação\r\nSALVAR\r\n");

    // A long text is kept whole.
    nfe.NFe.clear();
    nfe.NFe.push_back("INCLUIR");
    // INCLUIR takes 9 bytes with its line end and the 2999 lines take 62 each, 185947 bytes in
    // all. The size check below shows that the stored text really is that long.
    for (int i = 1; i < 3000; ++i) nfe.NFe.push_back(std::string(60, 'x'));
    EXPECT_TRUE(TX2::gravarArquivoTX2(nfe, kConexao));
    EXPECT_EQ(texto(7).toString(), TX2::TextoTX2(nfe.NFe));
    EXPECT_GT(texto(7).toString().size(), 180000u);
    EXPECT_EQ(texto(8).toString(), "outra");
}

TEST_F(TX2Teste, StoringNeverRaises) {
    TX2::TNFe nfe;
    // No note was inserted in this test, so the update finds no row and the result is false.
    nfe.id_nota = 404;
    nfe.NFe = {"INCLUIR", "SALVAR"};
    EXPECT_FALSE(TX2::gravarArquivoTX2(nfe, kConexao));  // no such note
    // Without the table the statement itself fails. That too must come back as false and not as an
    // exception.
    executa("DROP TABLE VELTA_NFE.NOTA_FISCAL");
    EXPECT_NO_THROW(EXPECT_FALSE(TX2::gravarArquivoTX2(nfe, kConexao)));
}

// ---- Technical notes in force ----------------------------------------------------

class TX2VigenciaTeste : public TX2Teste {
protected:
    TX2VigenciaTeste() {
        // 2021.001 1.01: production from 10/03/2026, homologation earlier, a
        // later date for company 2.
        vigencia("2021.001", 1.01, Variant(), Variant("58"), Variant("P"), core::encodeDate(2026, 3, 10));
        vigencia("2021.001", 1.01, Variant(), Variant("58"), Variant("H"), core::encodeDate(2026, 2, 1));
        vigencia("2021.001", 1.01, Variant(2), Variant("58"), Variant("P"), core::encodeDate(2026, 6, 1));
        // Another version and another model never match.
        vigencia("2021.001", 1.00, Variant(), Variant("58"), Variant(), core::encodeDate(2022, 1, 1));
        vigencia("2021.001", 1.01, Variant(), Variant("59"), Variant(), core::encodeDate(2022, 1, 1));
        // 2022.001: exactly the first day, which never counts.
        vigencia("2022.001", 1.0, Variant(), Variant(), Variant(), core::encodeDate(2021, 1, 1));
        // 2020.006 of the NF-e, for any company and environment.
        vigencia("2020.006", 1.0, Variant(), Variant("55"), Variant(), core::encodeDateTime(2021, 4, 5, 0, 0, 0));
        mdfe(1, 1, Variant("58"));
        mdfe(2, 1, Variant());  // model left empty: 58
        mdfe(3, 2, Variant("58"));
        mdfe(4, 1, Variant("59"));
    }

    // An empty company or environment makes the row hold for any. Where a row for the company
    // itself exists as well, that one is used, even if its date is later.
    void vigencia(const char* codigo, double versao, const Variant& empresa, const Variant& modelo,
                  const Variant& ambiente, core::DateTime data) {
        executa("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_TECNICO, VERSAO, "
                "CODIGO_EMPRESA, MODELO_DOCUMENTO, AMBIENTE, DATA_VIGENCIA) "
                "VALUES (VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA.NEXTVAL, :1, :2, :3, :4, :5, :6)",
                {std::string(codigo), versao, empresa, modelo, ambiente, data});
    }
    // Here the company and the model matter, since the lookups by MDF-e read both from this row to
    // choose the date of force.
    void mdfe(int id, int empresa, const Variant& modelo) {
        executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO) VALUES (:1, :2, :3)",
                {id, empresa, modelo});
    }
};

TEST_F(TX2VigenciaTeste, InForceFromItsDateOnByTheServersClock) {
    using core::encodeDateTime;
    struct Caso {
        const char* nome;
        core::DateTime agora;
        double id_mdfe;
        const char* rotulo;
        bool vigente;
    } casos[] = {
        {"day before", encodeDateTime(2026, 3, 9, 23, 59, 59), 1, "Produção", false},
        {"on the day, at midnight", encodeDateTime(2026, 3, 10, 0, 0, 0), 1, "Produção", true},
        {"on the day", encodeDateTime(2026, 3, 10, 9, 30, 0), 1, "Produção", true},
        {"day after", encodeDateTime(2026, 3, 11, 8, 0, 0), 1, "Produção", true},
        {"empty label is production", encodeDateTime(2026, 3, 9, 12, 0, 0), 1, "", false},
        {"empty label is production, on the day", encodeDateTime(2026, 3, 10, 12, 0, 0), 1, "", true},
        {"homologation has its own date", encodeDateTime(2026, 3, 9, 12, 0, 0), 1, "Homologação", true},
        {"empty model counts as 58", encodeDateTime(2026, 3, 10, 12, 0, 0), 2, "Produção", true},
        {"the company's own row wins", encodeDateTime(2026, 3, 10, 12, 0, 0), 3, "Produção", false},
        {"the company's own row, on its day", encodeDateTime(2026, 6, 1, 12, 0, 0), 3, "Produção", true},
        {"another model has its own date", encodeDateTime(2022, 6, 1, 12, 0, 0), 4, "Produção", true},
        {"that date is not model 58's", encodeDateTime(2022, 6, 1, 12, 0, 0), 1, "Produção", false},
        {"MDF-e not found", encodeDateTime(2026, 3, 10, 12, 0, 0), 99, "Produção", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The server's clock is moved for each case, so the result does not depend on the date of
        // the machine. On 10/03/2026 MDF-e 1 is in force through the general row, but MDF-e 3
        // belongs to company 2 and has to wait for 01/06/2026.
        relogioServidor(c.agora);
        // This call has the note and version built in. It must agree with the general one below
        // when that is given 2021.001 and 1.01.
        EXPECT_EQ(TX2::notaTecnica2021001Vigente(c.id_mdfe, c.rotulo, kConexao), c.vigente);
        EXPECT_EQ(TX2::notaTecnicaVigente("2021.001", 1.01, c.id_mdfe, c.rotulo, kConexao), c.vigente);
    }
}

TEST_F(TX2VigenciaTeste, FirstDayOfTheRuleAndUnknownNotesNeverCount) {
    // Later than every date in the table, so a false result below cannot come from a date still
    // ahead.
    relogioServidor(core::encodeDateTime(2026, 12, 1, 12, 0, 0));
    EXPECT_FALSE(TX2::notaTecnicaVigente("2022.001", 1.0, 1, "Produção", kConexao));   // dated 01/01/2021
    EXPECT_FALSE(TX2::notaTecnicaVigente("2099.001", 1.0, 1, "Produção", kConexao));   // no row
    EXPECT_EQ(TX2::obterDataVigenciaNTMDFe("2099.001", 1.0, 1, "Produção", kConexao), 0.0);
    // For an MDF-e that is not found the answer is 01/01/2021, the date that does not count as in
    // force, whereas a note without a row gives 0. Both lead to false in notaTecnicaVigente.
    EXPECT_EQ(TX2::obterDataVigenciaNTMDFe("2021.001", 1.01, 99, "Produção", kConexao), core::encodeDate(2021, 1, 1));
    EXPECT_EQ(TX2::obterDataVigenciaNTMDFe("2021.001", 1.01, 1, "Produção", kConexao), core::encodeDate(2026, 3, 10));
}

TEST_F(TX2VigenciaTeste, DateOfForceByCodeModelEnvironmentVersionAndCompany) {
    // A date of 0 means that no row matches, as for model 65 or version 1.02. The small h and p
    // show that the environment letter is compared without regard to case. For company 2 the date
    // is its own 01/06/2026, not the earlier general one.
    struct Caso {
        const char* codigo;
        const char* modelo;
        const char* ambiente;
        double versao;
        double empresa;
        core::DateTime data;
    } casos[] = {
        {"2020.006", "55", "P", 1, 1, core::encodeDate(2021, 4, 5)},
        {"2020.006", "55", "h", 1, 7, core::encodeDate(2021, 4, 5)},
        {"2020.006", "65", "P", 1, 1, 0},
        {"2021.001", "58", "P", 1.01, 1, core::encodeDate(2026, 3, 10)},
        {"2021.001", "58", "p", 1.01, 1, core::encodeDate(2026, 3, 10)},
        {"2021.001", "58", "H", 1.01, 1, core::encodeDate(2026, 2, 1)},
        {"2021.001", "58", "P", 1.01, 2, core::encodeDate(2026, 6, 1)},
        {"2021.001", "58", "P", 1.00, 1, core::encodeDate(2022, 1, 1)},
        {"2021.001", "58", "P", 1.02, 1, 0},
        {"2021.001", "59", "H", 1.01, 1, core::encodeDate(2022, 1, 1)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + c.modelo + " " + c.ambiente + " " + std::to_string(c.versao) +
                     " " + std::to_string(c.empresa));
        // Only the date is looked up here, without comparing it with any clock, so the server's
        // time is not set in this test.
        EXPECT_EQ(TX2::obterDataVigenciaNT(c.codigo, c.modelo, c.ambiente, c.versao, c.empresa, kConexao), c.data);
    }
}

TEST_F(TX2VigenciaTeste, ModelOfTheMDFe) {
    // Starting values that no row holds, so the checks below prove that the call filled both in.
    double empresa = -1;
    std::string modelo = "x";
    EXPECT_TRUE(TX2::dadosModeloMDFe(2, empresa, modelo, kConexao));
    EXPECT_EQ(empresa, 1);
    // The model of MDF-e 2 is empty in the table. The default is filled in by the call, so callers
    // need not handle an empty model.
    EXPECT_EQ(modelo, "58");
    EXPECT_TRUE(TX2::dadosModeloMDFe(4, empresa, modelo, kConexao));
    EXPECT_EQ(modelo, "59");
    // When the MDF-e does not exist only the return value tells so, and callers must look at it
    // before using the two results.
    EXPECT_FALSE(TX2::dadosModeloMDFe(99, empresa, modelo, kConexao));
}

TEST(TX2Ambiente, FirstCharacterOfTheLabelOrProduction) {
    EXPECT_EQ(TX2::LetraAmbiente(""), "P");
    EXPECT_EQ(TX2::LetraAmbiente("Homologação"), "H");
    EXPECT_EQ(TX2::LetraAmbiente("produção"), "p");
    // This letter takes two bytes in UTF-8, so the first character is taken whole and not just the
    // first byte. Its case is left alone, as the small p above shows.
    EXPECT_EQ(TX2::LetraAmbiente("Ética"), "É");
}

} // namespace
