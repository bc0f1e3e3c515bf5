// The traceability export of a load on a fixture database: the stored XML of
// an order (golden text), the customer-group test, both slaughter modes, the
// parameter checks, the answers of the stand-in client library and its
// failures, each with the load's state and the failure notification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/IntegracoesLogistica.h"
#include "integrations/U_Rastreabilidade.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"
#include "suitedb/users.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;
namespace fs = std::filesystem;

// SetUp puts this value into the environment and also passes it to the connect below, so the two
// uses have to stay the same constant.
constexpr const char* kPapel = "Papel-Rastreio-1";
constexpr const char* kSenha = "Senha-Da-Bia-1";

// Each test gets a freshly built database: SetUp creates the file, opens one user session and
// inserts one load with two orders, of which only the first should be exported. The tests then
// alter single rows and compare the effect. Many expected texts are derived from the rows inserted
// here, so a changed value has to be followed into pedidoXml and the other golden strings.
class Rastreabilidade : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        // The database file and the library copies lie in the test's own temporary folder, so no
        // state is carried over from one test to the next through files.
        caminho = dir.file("suite.db");
        suitedb::create(caminho);
        {
            // The owner session lives in its own block: it creates the user and is closed before
            // that user connects to the same file.
            db::sqlite::Session dono = suitedb::openOwner(caminho, {});
            suitedb::createUser(dono, "BIA", kSenha, true, suitedb::testing::kTestIterations);
        }
        sessao.emplace(suitedb::connect(caminho, "BIA", kSenha, suitedb::testing::withRolePassword(kPapel)));
        // The export functions take no connection argument. This Database, built under the
        // module's connection name, adopts the handle of sessao, so rows the tests change through
        // x() and the rows the module reads belong to one session.
        modulo = std::make_unique<db::Database>(framework::kConexaoModulo);
        modulo->adopt(sessao->handle());
        registro = dir.file("registro.txt");
        ::setenv("VELTA_RASTREABILIDADE_FALSA_REGISTRO", registro.c_str(), 1);
        // The libraries in folders of their own that only their owner can change.
        biblioteca = copia(VELTA_RASTREABILIDADE_FALSA, "biblioteca");
        // A second library that lacks the envioXML function, used for the failure case where the
        // file loads but cannot be called.
        semEnvio = copia(VELTA_RASTREABILIDADE_SEM_ENVIO, "sem-envio");
        ::setenv(rastreabilidade::kConfiguracaoBiblioteca, biblioteca.c_str(), 1);
        ::unsetenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA");

        // The blanks around user and password are deliberate: the call log is expected to show
        // both without them.
        x("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, "
          "SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE) VALUES (1, 1, 'https://rastreio.exemplo/ws', ' frigo ', "
          "' segredo ', 'qualidade@frigo.com.br')");
        // The company's SIF 1234 appears as the order's sifFrigorifico, while the boxes carry a
        // SIF of their own (99 or 77). The different numbers show which row a value came from.
        x("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF) VALUES (1, 'FRIGO', '1234')");
        // 501 is not marked but shares its head office with 502, which is.
        x("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CGC_MATRIZ, ATIVO_SAFE_TRACE) "
          "VALUES (501, 1, 'FILIAL', '04.567.000/0002-10', '04.567.000/0001-39', 0)");
        // The group link runs through the tax number: 502's own CGC equals 501's CGC_MATRIZ. 502
        // is marked, so an order of 501 qualifies although 501 itself is not marked.
        x("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) "
          "VALUES (502, 1, 'MATRIZ', '04.567.000/0001-39', 1)");
        // 503 is unmarked and shares no tax number with a marked customer, so its order has to be
        // left out.
        x("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) "
          "VALUES (503, 1, 'OUTRO', '22.333.444/0001-55', 0)");
        x("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (900, 1)");
        // Both orders belong to load 900. The binds are numbered, so :1 fills the key as well as
        // the order number: order 123 has both equal to 123.
        for (auto [pedido, cliente] : {std::pair{123, 501}, std::pair{124, 503}})
            x("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, 1, :2, 900)",
              {Variant(pedido), Variant(cliente)});
        // The description has 30 characters and the expected XML holds the first 25, including the
        // blank after RESFRIADA. The bar code differs from the EAN below, which shows which of the
        // two is taken.
        x("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_BARRAS) "
          "VALUES (10, '10', 'PICANHA BOVINA RESFRIADA EXTRA', '7891234567895')");
        // This EAN wins over the product's bar code while the row exists. AProductWithoutCode
        // deletes it to reach the fallback.
        x("INSERT INTO VELTA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) "
          "VALUES (10, 1, '13', '7890000000017')");
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
          "VALUES (1, 123, 10)");
        // Box number 555 is what joins the sold box to its production lot further down. The weight
        // 1234.5 is written as 1,234.500, with a thousands separator and three decimals.
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
          "SEQUENCIAL_PRODUTO, PESO) VALUES (1, 1, 555, 10, 1234.5)");
        x("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA) VALUES (1, 1)");
        // The raw material's slaughter date and SIF 77 differ on purpose from those of the box's
        // lot (SIF 99). The first test switches between the two sources and can tell them apart by
        // value.
        x("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, DATA_ABATE, "
          "CODIGO_SIF) VALUES (1, 1, 10, :1, 77)",
          {Variant::dateTime(core::encodeDateTime(2026, 2, 27, 5, 0, 0))});
        x("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
          "SEQUENCIAL_PRODUTO) VALUES (1, 1, 1, 10)");
        // This row supplies most of the box's data: the production time becomes dataDesossa, the
        // pallet palete, and the slaughter date and SIF 99 apply while slaughter records exist.
        x("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, DATA_PRODUCAO, "
          "PALETE_EXPEDICAO, DATA_ABATE, CODIGO_SIF) VALUES (1, 1, 555, :1, 'P-7', :2, 99)",
          {Variant::dateTime(core::encodeDateTime(2026, 3, 2, 8, 30, 15)),
           Variant::dateTime(core::encodeDateTime(2026, 3, 1, 6, 0, 0))});
        x("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
          "VALUES (1, 1, 4321, 123)");
        // The mere presence of a row here selects the mode with slaughter records. It has no lot
        // yet, and the tests on entries complete or replace it.
        x("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE) VALUES (1)");
    }
    // The order matters: the installed logistics call is removed first, then the Database that
    // borrowed the session's handle is released, and the session goes last.
    void TearDown() override {
        rastreabilidade::RemoverRastreabilidade();
        modulo.reset();
        sessao.reset();
        // Environment variables belong to the whole process, so values left set would reach the
        // tests that run afterwards.
        for (const char* v : {"VELTA_NOTASENTRADA_ROLE_PASSWORD", "VELTA_RASTREABILIDADE_FALSA_REGISTRO",
                              "VELTA_RASTREABILIDADE_FALSA_RESPOSTA", rastreabilidade::kConfiguracaoBiblioteca})
            ::unsetenv(v);
    }

    void x(const std::string& sql, const std::vector<Variant>& binds = {}) { sessao->execute(sql, binds); }
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return sessao->selectValue(sql, binds);
    }
    int conta(const std::string& sql) { return valor(sql).toInt(); }
    // Puts a library into a folder of its own under a fixed file name and returns the full path. A
    // second call with the same folder name in one test would throw, because copy_file does not
    // overwrite.
    std::string copia(const char* origem, const std::string& pasta) {
        // Full rights for the owner, read and execute for everybody else. The exporter refuses a
        // library that others can write, so the mode is set explicitly and does not depend on the
        // build folder or the umask.
        const auto modo = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                          fs::perms::group_exec | fs::perms::others_exec;
        const fs::path p = dir.file(pasta);
        fs::create_directories(p);
        fs::copy_file(origem, p / "libenvio.so");
        fs::permissions(p / "libenvio.so", modo);
        fs::permissions(p, modo);
        return (p / "libenvio.so").string();
    }
    // Returns the whole call log. A file that was never created reads as an empty text, so
    // comparing with "" proves that the library was not called.
    std::string chamadas() const {
        std::ifstream f(registro);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The export's raised text, "" when it returned.
    std::string exporta() {
        // Only core::Exception is turned into text. An exception of another type escapes and fails
        // the test, so it cannot pass for an expected message.
        try {
            rastreabilidade::EnviarIntegracaoSafeTrace(900, 1, true);
            return "";
        } catch (const core::Exception& e) {
            return e.message();
        }
    }
    // The load's state as the tests see it: E after an accepted export, P after a failed one, and
    // an empty text when the value is null.
    std::string situacao() {
        const Variant v = valor("SELECT SITUACAO FROM VELTA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 900");
        return v.isNull() ? "" : v.toString();
    }
    // The query has no filter, so it suits only tests in which a single order is stored, as with
    // load 900 in the base fixture, where only order 123 qualifies.
    std::string xmlPedido() { return valor("SELECT XML_REMESSA FROM VELTA_VEN.SAFETRACE_PEDIDO").toString(); }

    // Declared first and therefore destroyed last, after the session and the Database that work on
    // a file inside it.
    suitedb::testing::TempDir dir;
    std::string caminho, registro, biblioteca, semEnvio;
    // Optional because the session can be opened only after SetUp has created the database and the
    // user, and because TearDown has to close it at a chosen moment.
    std::optional<db::sqlite::Session> sessao;
    std::unique_ptr<db::Database> modulo;
    ui::testing::ScriptedBackend ui;
};

// The stored XML has a line break only after the declaration. Everything from the root element on
// is one line, which is why the golden texts can be joined without separators.
const std::string kDeclaracao = "<?xml version=\"1.0\"?>\r\n";

// The expected order 123. Only the slaughter date and the SIF of the box vary between the
// slaughter modes, so they are the parameters and the rest follows from the rows of SetUp. Values
// without data give empty elements such as <entradas/>. The customer's 04.567.000/0002-10 is
// reduced to digits and written as a number, so its leading zero disappears: 4567000000210.
std::string pedidoXml(const std::string& inter, const std::string& sif) {
    return "<pedido><tipoProteina/><numeroPedido>123</numeroPedido><emailRetorno>qualidade@frigo.com.br</emailRetorno>"
           "<sifFrigorifico>1234</sifFrigorifico><siglaWebService>SAFETRACE</siglaWebService><entradas/><caixas>"
           "<caixa><codigoArquivo>2</codigoArquivo><numeroPedido>123</numeroPedido>"
           "<codigoProduto>7890000000017</codigoProduto><nomeProduto>PICANHA BOVINA RESFRIADA </nomeProduto>"
           "<pesoLiquidoProduto>1,234.500</pesoLiquidoProduto><idCaixa>555</idCaixa>"
           "<dataDesossa>2026-03-02 08:30:15 UTC</dataDesossa><loteDesossa><inter>" +
           inter + "</inter></loteDesossa><sifFrigorifico>" + sif +
           "</sifFrigorifico><numeroNota>4321</numeroNota><palete>P-7</palete>"
           "<cnpjDestino>4567000000210</cnpjDestino></caixa></caixas></pedido>";
}

// Runs the export three times on the same load, changing the source of the slaughter data between
// the runs, and checks stored text, state, call log and row counts.
TEST_F(Rastreabilidade, StoresAndSendsTheOrdersOfTheLoadAsXml) {
    EXPECT_EQ(exporta(), "");
    // Only the group-qualified order: 124's customer has no marked group.
    const std::string esperado = kDeclaracao + pedidoXml("2026-03-01 UTC", "99");
    EXPECT_EQ(xmlPedido(), esperado);
    // The load's row wraps the orders in <pedidos> under one declaration. The order's own
    // declaration must not be repeated inside.
    EXPECT_EQ(valor("SELECT XML_REMESSA FROM VELTA_VEN.SAFETRACE").toString(),
              kDeclaracao + "<pedidos>" + pedidoXml("2026-03-01 UTC", "99") + "</pedidos>");
    // E together with a filled DATA_ENVIO marks the load as sent.
    EXPECT_EQ(situacao(), "E");
    EXPECT_FALSE(valor("SELECT DATA_ENVIO FROM VELTA_VEN.SAFETRACE").isNull());
    // Sent as stored, lines ended by CR LF, login trimmed.
    EXPECT_EQ(chamadas(), "https://rastreio.exemplo/ws|<?xml version=\"1.0\"?>\\r\\n" +
                              pedidoXml("2026-03-01 UTC", "99") + "\\r\\n|frigo|segredo\n");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 0);

    // Again: the rows are updated, not added. Without slaughter records the
    // box takes the slaughter date and SIF of its raw material.
    x("DELETE FROM VELTA_PEC.REGISTRO_ABATE");
    EXPECT_EQ(exporta(), "");
    // Only the SIF moves at first, from 99 to 77. The slaughter date is still the box's own,
    // because that column is filled.
    EXPECT_EQ(xmlPedido(), kDeclaracao + pedidoXml("2026-03-01 UTC", "77"));
    // With the box's slaughter date gone, the date of the production order is used as well, so now
    // both values come from the raw material.
    x("UPDATE VELTA_PCP.LOTE_ENTRADA SET DATA_ABATE = NULL");
    EXPECT_EQ(exporta(), "");
    EXPECT_EQ(xmlPedido(), kDeclaracao + pedidoXml("2026-02-27 UTC", "77"));
    // After three exports there is still one row for the load and one for the order.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE_PEDIDO"), 1);

    // Installed as the logistics call, the same export.
    rastreabilidade::InstalarRastreabilidade();
    // The arguments are ordered differently here: the load 900 comes second, while the direct call
    // takes it first.
    EXPECT_NO_THROW(logistica::EnviarIntegracaoSafeTrace(1, 900, 1));
}

// Drives one load through a table of failures. Each has to raise an error with a common beginning,
// leave the load pending and write a single notification. Afterwards the same load is used for the
// notification template and for a successful repeat, so the order of these parts matters.
TEST_F(Rastreabilidade, EveryFailureMarksTheLoadPendingNotifiesOnceAndRaises) {
    const auto dono = fs::perms::owner_all;
    const auto leitura = fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                         fs::perms::others_exec;
    fs::create_directories(dir.file("aberta"));
    fs::copy_file(VELTA_RASTREABILIDADE_FALSA, dir.file("aberta/libenvio.so"));
    // The file's mode differs from the one copia() sets only by the write right for others, so
    // this bit is what the case tests.
    fs::permissions(dir.file("aberta/libenvio.so"), dono | leitura | fs::perms::others_write);
    // One failure: the library and answer to configure, a part of the raised text, and the end of
    // the notification. The last two differ for a refusal, where the raised text adds " Pedido:
    // 123" and the notification ends with the bare answer. Problems with the library itself leave
    // the default message without an addition, so it ends at "romanenio 900.".
    struct Caso {
        const char* nome;
        std::optional<std::string> biblioteca;  // unset: none configured
        const char* resposta;
        std::string causa;
        std::string fimDaMensagem;
    };
    // The first answer is given in a single-byte encoding, where \xe7\xe3 stands for the two
    // accented letters, and is expected back as UTF-8 in both texts. The second shows that the
    // word "falha" is recognised in mixed case and in the middle of an answer.
    const Caso casos[] = {
        {"refused answer", biblioteca, "Falha de autentica\xe7\xe3o",
         "Falha de autenticação Pedido: 123", "Falha de autenticação"},
        {"refused, any case", biblioteca, "documento com FaLhA", "documento com FaLhA Pedido: 123",
         "documento com FaLhA"},
        {"no library configured", std::nullopt, "OK", "não configurada", "romanenio 900."},
        {"missing file", dir.file("nada.so"), "OK", "não localizada: " + dir.file("nada.so"), "romanenio 900."},
        {"no export", semEnvio, "OK", "não exporta envioXML", "romanenio 900."},
        {"world-writable", dir.file("aberta/libenvio.so"), "OK", "alterado por outros", "romanenio 900."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The notifications of the previous case are cleared so that the count of one belongs to
        // this export alone. The load's own row stays and is updated again.
        x("DELETE FROM VELTA.NOTIFICACAO");
        if (c.biblioteca) ::setenv(rastreabilidade::kConfiguracaoBiblioteca, c.biblioteca->c_str(), 1);
        else ::unsetenv(rastreabilidade::kConfiguracaoBiblioteca);
        ::setenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA", c.resposta, 1);
        const std::string erro = exporta();
        // rfind with position 0 returns 0 only if the text begins with the given words, so this is
        // a starts-with check.
        EXPECT_EQ(erro.rfind("Falha no envio do XML. Erro: ", 0), 0u) << erro;
        EXPECT_NE(erro.find(c.causa), std::string::npos) << erro;
        EXPECT_EQ(situacao(), "P");
        // ASSERT and not EXPECT, because the lines below read the first row and have nothing to
        // work on without it.
        ASSERT_EQ(conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 1);
        // No template: the default subject and message, the load's key.
        const auto n = sessao->query("SELECT ASSUNTO, MENSAGEM, DESTINATARIO, TABELA, CHAVE, ID_PROCESSO_NOTIFICACAO, "
                                     "REMETENTE, TIPO FROM VELTA.NOTIFICACAO").rows.at(0);
        EXPECT_EQ(n[0].toString(), "Falha envio/estrutura Integração Safe Trace");
        const std::string mensagem = n[1].toString();
        EXPECT_EQ(mensagem.rfind("Falha ao enviar o XML de Integração Safe Trace para o romanenio 900.", 0), 0u);
        // Compares the tail of the message. The beginning checked above is longer than every
        // expected ending in the table, so the subtraction cannot wrap around when that check
        // holds.
        EXPECT_EQ(mensagem.substr(mensagem.size() - c.fimDaMensagem.size()), c.fimDaMensagem);
        EXPECT_EQ(n[2].toString(), "qualidade@frigo.com.br");
        EXPECT_EQ(n[3].toString(), "VELTA_VEN.SAFETRACE");
        // The key is the id of the load's SAFETRACE row and not the load number 900.
        EXPECT_EQ(n[4].toString(), valor("SELECT ID_SAFETRACE FROM VELTA_VEN.SAFETRACE").toString());
        // Without a template there is no notification process to refer to: the process is 0 and
        // the sender stays null.
        EXPECT_EQ(n[5].toInt(), 0);
        EXPECT_TRUE(n[6].isNull());
        EXPECT_EQ(n[7].toString(), "E");
    }
    // The template's subject and message, its placeholder in any case.
    x("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) VALUES (3, 'ti@frigo')");
    x("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES "
      "(8, 3, 'Rastreio', 'Romaneio <Sequencial_Romaneio> recusado: ')");
    x("UPDATE VELTA_VEN.PARAMETROS SET ID_AUTO_TEXTO_SAFE_TRACE = 8");
    x("DELETE FROM VELTA.NOTIFICACAO");
    ::setenv(rastreabilidade::kConfiguracaoBiblioteca, biblioteca.c_str(), 1);
    ::setenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA", "FALHA X", 1);
    // The raised text was covered by the table above, so here only the notification is looked at.
    exporta();
    const auto n = sessao->query("SELECT ASSUNTO, MENSAGEM, REMETENTE, ID_PROCESSO_NOTIFICACAO FROM VELTA.NOTIFICACAO")
                       .rows.at(0);
    EXPECT_EQ(n[0].toString(), "Rastreio");
    // The placeholder becomes the load number and the answer is appended directly, so the blank
    // before FALHA X comes from the end of the template.
    EXPECT_EQ(n[1].toString(), "Romaneio 900 recusado: FALHA X");
    EXPECT_EQ(n[2].toString(), "ti@frigo");
    EXPECT_EQ(n[3].toInt(), 3);
    // Accepted again: the load is sent.
    ::setenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA", "OK", 1);
    // A pending load is not locked: an accepted answer takes the same row from P to E.
    EXPECT_EQ(exporta(), "");
    EXPECT_EQ(situacao(), "E");
}

// Checks that a switched-off integration returns without error and that each missing parameter is
// reported, in both cases before a row is written or the library is called.
TEST_F(Rastreabilidade, ParameterMessagesAndTheSwitchTouchNoTable) {
    struct Caso {
        const char* ajuste;
        std::string erro;
    };
    // An empty expected text means a normal return, as for the integration switched off. The other
    // cases remove one parameter each.
    const Caso casos[] = {
        {"UPDATE VELTA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0", ""},
        {"UPDATE VELTA_VEN.PARAMETROS SET URL_SAFE_TRACE = NULL", "URL do webservice não está parametrizado!"},
        {"UPDATE VELTA_VEN.PARAMETROS SET USUARIO_SAFE_TRACE = NULL", "O Usuário do webservice não está parametrizado!"},
        {"UPDATE VELTA_VEN.PARAMETROS SET SENHA_SAFE_TRACE = NULL", "A Senha do webservice não está parametrizado!"},
        {"UPDATE VELTA_VEN.PARAMETROS SET DESTINATARIO_SAFE_TRACE = NULL",
         "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajuste);
        // Restores a complete set before each case, so that exactly one setting is wrong and the
        // message can only come from that one.
        x("UPDATE VELTA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1, URL_SAFE_TRACE = 'u', USUARIO_SAFE_TRACE = 'a', "
          "SENHA_SAFE_TRACE = 'b', DESTINATARIO_SAFE_TRACE = 'd'");
        x(c.ajuste);
        // The comparison is exact: parameter messages arrive bare, without the "Falha no envio do
        // XML" beginning that later failures get.
        EXPECT_EQ(exporta(), c.erro);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE_PEDIDO"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 0);
    }
    // Checked once after the loop, since the log grows over all cases: none of them called the
    // library.
    EXPECT_EQ(chamadas(), "");
}

// Removes both sources of the product code, the EAN and the bar code, and follows the failure
// first in the report and then through the export.
TEST_F(Rastreabilidade, AProductWithoutCodeFailsTheReport) {
    x("DELETE FROM VELTA_VEN.PRODUTO_EAN");
    x("UPDATE VELTA_VEN.PRODUTO SET CODIGO_BARRAS = NULL");
    try {
        rastreabilidade::GerarRomaneioRastreabilidade(123, 900);
        // Reached only when the call returned, so a missing exception is reported as a failure.
        ADD_FAILURE() << "no failure";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message().rfind("Erro na geração dos dados de Integração Safe Trace: ", 0), 0u) << e.message();
    }
    const std::string erro = exporta();
    // The export puts its own beginning in front of the report's message, so both appear one after
    // the other.
    EXPECT_NE(erro.find("Falha no envio do XML. Erro: Erro na geração dos dados de Integração Safe Trace: "),
              std::string::npos)
        << erro;
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 1);
    // The report is built before anything is sent, so its failure leaves the log empty.
    EXPECT_EQ(chamadas(), "");
    // The bar code stands in for a missing EAN.
    x("UPDATE VELTA_VEN.PRODUTO SET CODIGO_BARRAS = '7891234567895'");
    EXPECT_EQ(rastreabilidade::GerarRomaneioRastreabilidade(123, 900).pedidos.at(0).caixas.at(0).codigoProduto,
              7891234567895);
}

// The entries of the order's production table: the carcass of the cutting
// weighing, its slaughter lot, the property (no CNPJ: its owner's name and
// CPF, leading zero lost) and the slaughtering company; the protein type of
// the cattle receptions.
TEST_F(Rastreabilidade, EntriesOfTheOrdersProductionTables) {
    // The rows below form a chain that the report has to follow: cutting weighing, slaughter
    // record, slaughter lot, purchase order, property, and from there the owner and the city. A
    // break in one link would take values out of the expected entry.
    x("UPDATE VELTA_FIS.EMPRESA SET CGC = '01.234.567/0001-00', UF = 'MS', CIDADE = 'CAMPO GRANDE'");
    // Band 2 goes with the expected hot weight: the entry shows the second weight, 118.25 written
    // as 118.250, and not the first one, 120.5.
    x("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (1, 'DIANTEIRO', 2)");
    x("UPDATE VELTA_PEC.REGISTRO_ABATE SET ID_LOTE_ABATE = 1, SEQUENCIAL_ABATE = 15, SEXO = 'M', QTDE_DENTES = 4");
    x("INSERT INTO VELTA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'MEDIANA')");
    x("INSERT INTO VELTA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, PESO_1, PESO_2, "
      "ID_QUALIDADE_CARCACA) VALUES (1, 1, 120.5, 118.25, 1)");
    x("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIAL_LOTE, "
      "ID_ORDEM_COMPRA_GADO) VALUES (1, 1, :1, 7, 1)",
      {Variant::dateTime(core::encodeDateTime(2026, 3, 1, 6, 5, 0))});
    x("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (1, 1)");
    x("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
      "VALUES (801, 801, 'JOAO PRODUTOR', '012.345.678-90')");
    x("INSERT INTO VELTA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, LATITUDE, LONGITUDE) "
      "VALUES (5, 'TERENOS', 'MS', '-20.44', '-54.86')");
    x("INSERT INTO VELTA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_ENTIDADE_PROPRIETARIO, ID_CIDADE, "
      "NIRF, CAR, CODIGO_PROPRIEDADE) VALUES (1, 'FAZENDA BOA VISTA', 801, 5, 'N-1', 'MS-123', 'P9')");
    // Two receptions of the same purchase order must not double the entry. The expected text holds
    // one entry with the invoice and GTA of the second, 200 and G-2.
    for (auto [id, nf, gta] : {std::tuple{1, "100", "G-1"}, std::tuple{2, "200", "G-2"}})
        x("INSERT INTO VELTA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, NUMERO_NOTA_PRODUTOR, "
          "NUMERO_GTA, TIPO_PROTEINA) VALUES (:1, 1, :2, :3, 'BOVINO')",
          {Variant(id), Variant(nf), Variant(gta)});
    // The weighing joins production order 1 to carcass 1 and to the quarter. Its number 3001
    // becomes loteDesossa and its SIF 99 becomes sifDesossa.
    x("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
      "DATA_PESAGEM, NUMERO_PESAGEM, ID_REGISTRO_ABATE, ID_QUARTEIO, CODIGO_SIF) VALUES (1, 1, 10, :1, 3001, 1, 1, 99)",
      {Variant::dateTime(core::encodeDateTime(2026, 3, 2, 7, 0, 0))});

    const auto r = rastreabilidade::GerarRomaneioRastreabilidade(123, 900);
    ASSERT_EQ(r.pedidos.size(), 1u);
    const std::string xml = rastreabilidade::GerarXMLRastreabilidade(r.pedidos[0]);
    EXPECT_EQ(xml.rfind(kDeclaracao + "<pedido><tipoProteina>BOVINO</tipoProteina>", 0), 0u) << xml;
    // Inside an entry numeroPedido is the number of the production table, here 1, and not the
    // customer's order 123. sifFrigorifico is the slaughtering company's 1234, while sifDesossa
    // comes from the weighing.
    const std::string entradas =
        "<entradas><entrada><codigoArquivo>1</codigoArquivo><numeroPedido>1</numeroPedido>"
        "<dataAbate>2026-03-01 06:05:00 UTC</dataAbate><loteAbate>7</loteAbate>"
        "<sequencialAbateLote>15</sequencialAbateLote><sexo>M</sexo><idBanda>2</idBanda><qtdeDentes>4</qtdeDentes>"
        "<acabamento>MEDIANA</acabamento><pesoCarcacaQuente>118.250</pesoCarcacaQuente>"
        "<dataDesossa>2026-03-02 07:00:00 UTC</dataDesossa><loteDesossa>3001</loteDesossa>"
        "<nomeQuarto>DIANTEIRO</nomeQuarto><sifFrigorifico>1234</sifFrigorifico>"
        "<razaosocialFrigorifico>FRIGO</razaosocialFrigorifico><cnpjFrigorifico>1234567000100</cnpjFrigorifico>"
        "<ufFrigorifico>MS</ufFrigorifico><municipioFrigorifico>CAMPO GRANDE</municipioFrigorifico>"
        "<nomePropriedade>FAZENDA BOA VISTA</nomePropriedade>"
        "<razaoSocialPropriedade>JOAO PRODUTOR</razaoSocialPropriedade><cnpjPropriedade>1234567890</cnpjPropriedade>"
        "<ufPropriedade>MS</ufPropriedade><nirfPropriedade>N-1</nirfPropriedade>"
        "<municipioPropriedade>TERENOS</municipioPropriedade><latitudePropriedade>-20.44</latitudePropriedade>"
        "<longitudePropriedade>-54.86</longitudePropriedade><CAR>MS-123</CAR><codPropriedade>P9</codPropriedade>"
        "<nfPropriedade>200</nfPropriedade><GTA>G-2</GTA><sifDesossa>99</sifDesossa></entrada></entradas>";
    EXPECT_NE(xml.find(entradas), std::string::npos) << xml;
    // With a CNPJ the property is named by its own description and number.
    x("UPDATE VELTA_PEC.PROPRIEDADE_RURAL SET CNPJ = '98.765.432/0001-10'");
    const auto e = rastreabilidade::GerarRomaneioRastreabilidade(123, 900).pedidos.at(0).entradas.at(0);
    EXPECT_EQ(e.razaoSocialPropriedade, "FAZENDA BOA VISTA");
    // The 14 digits of 98.765.432/0001-10 as a number, which needs a 64-bit type.
    EXPECT_EQ(e.cnpjPropriedade, 98765432000110);
}

// A carcass on the slaughter side of a database (the local one or a plant's
// reached through a link): slaughter record, lot, purchase order, property
// with its CNPJ, one cattle reception with its protein type.
void carcaca(db::sqlite::Session& s, int id, const std::string& fazenda, int empresa, const std::string& proteina) {
    // The base fixture already holds a bare record 1 in the local database, which would clash with
    // the insert. In the plant's database there may be nothing to delete, and the statement then
    // does nothing.
    s.execute("DELETE FROM VELTA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :1", {Variant(id)});
    // One id serves as key, lot and sequence number through the whole chain. Carcass 40 therefore
    // shows up in the XML as loteAbate 40 and sequencialAbateLote 40.
    s.execute("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO, "
              "QTDE_DENTES) VALUES (:1, :1, :1, 'M', 2)",
              {Variant(id)});
    s.execute("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIAL_LOTE, "
              "ID_ORDEM_COMPRA_GADO) VALUES (:1, :2, :3, :1, :1)",
              {Variant(id), Variant(empresa), Variant::dateTime(core::encodeDateTime(2026, 3, 1, 6, 0, 0))});
    s.execute("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (:1, :1)",
              {Variant(id)});
    // The tax number is the same for all carcasses, so the property's description is what tells
    // them apart in the expected texts.
    s.execute("INSERT INTO VELTA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ) "
              "VALUES (:1, :2, '11.222.333/0001-44')",
              {Variant(id), Variant(fazenda)});
    s.execute("INSERT INTO VELTA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, TIPO_PROTEINA) "
              "VALUES (:1, :1, :2)",
              {Variant(id), Variant(proteina)});
}

// The order's entries: its tables' direct cuttings read locally and, for a
// box received from a plant with a database link, through that link; a
// second-stage cutting reported by the earlier cutting it re-cut. The link is
// the order's own: the next order reads only the local tables.
class RastreabilidadeLink : public Rastreabilidade {
protected:
    void SetUp() override {
        // The base runs first because the temporary folder's rows, the session and order 123 are
        // extended here.
        Rastreabilidade::SetUp();
        sul = dir.file("sul.db");
        suitedb::create(sul);
        {
            // The plant's file is filled through a session of its own, closed at the end of the
            // block. The tests reach it later only through the link.
            db::sqlite::Session s = suitedb::openOwner(sul, suitedb::Settings{});
            // Company 9 is inserted only on the plant's side, so FRIGO SUL in an entry proves that
            // the company was read through the link.
            s.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CGC) "
                      "VALUES (9, 'FRIGO SUL', '555', '09.000.000/0001-00')");
            carcaca(s, 40, "FAZENDA DO SUL", 9, "BOVINO SUL");
        }
        x("UPDATE VELTA_FIS.EMPRESA SET CGC = '01.234.567/0001-00'");
        // Replaces the bare record 1 of the base fixture with a complete chain.
        carcaca(*sessao, 1, "FAZENDA LOCAL", 1, "BOVINO");
        x("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (1, 'DIANTEIRO', 1)");
        // Table 1 (order 123): a local carcass, and a box received from plant 9.
        pesagem(1, 1, 10, 3001, 1, std::nullopt);
        // Lot 60 names a reception item and no production item, which makes box 9060 a received
        // box and not one cut here.
        x("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ITEM_RECEPCAO_PRODUTO) "
          "VALUES (60, 9060, 1)");
        // The origin of the box is found by its number: box 9060 came from company 9, and the unit
        // of company 9 names the link.
        x("INSERT INTO VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, NUMERO_CAIXA, "
          "CODIGO_EMPRESA_ORIGEM) VALUES (1, 9060, 9)");
        // The link name is stored in small letters while the tests attach it in capitals, so the
        // match has to ignore case.
        x("INSERT INTO VELTA.UNIDADE (CODIGO_EMPRESA, DESCRICAO, DBLINK) VALUES (9, 'UNIDADE SUL', 'unidade_sul')");
        pesagem(2, 1, 10, 3002, 40, 60);
        // A box of table 5 (from carcass 1, weighing 5005) cut again in table 1.
        x("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA) VALUES (5, 1)");
        // Production orders carry the same number as their table throughout this fixture, so the
        // order number given to pesagem() can be read as the table number.
        x("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
          "VALUES (5, 5, 11)");
        x("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
          "SEQUENCIAL_PRODUTO) VALUES (5, 5, 5, 11)");
        x("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA) VALUES (70, 5, 9070)");
        pesagem(5, 5, 11, 5005, 1, std::nullopt);
        // The second-stage cutting: weighing 6 has no carcass, only lot 70, which table 5
        // produced. The report has to go back to weighing 5. The expected entry takes table,
        // number and time from weighing 5, but its SIF is 96, that of weighing 6.
        pesagem(6, 1, 10, 3003, std::nullopt, 70);
        // Order 125 (customer of the marked head office): table 3, whose cutting
        // names carcass 40, which only the plant's database holds.
        x("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
          "SEQUENCIAL_ROMANEIO) VALUES (125, 125, 1, 502, 900)");
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
          "VALUES (2, 125, 10)");
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
          "SEQUENCIAL_PRODUTO, PESO) VALUES (2, 2, 556, 10, 10)");
        x("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA) VALUES (3, 1)");
        x("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
          "VALUES (3, 3, 10)");
        x("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
          "SEQUENCIAL_PRODUTO) VALUES (3, 3, 3, 10)");
        // Box 556 leads from order 125 to table 3, as box 555 leads from order 123 to table 1.
        x("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA) VALUES (3, 3, 556)");
        x("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
          "VALUES (2, 1, 4322, 125)");
        // No lot is given, so nothing connects this cutting to the plant. Carcass 40 is then
        // looked for locally, where it does not exist.
        pesagem(7, 3, 10, 3007, 40, std::nullopt);
    }
    // The id also shapes the values, so that each weighing can be recognised: the time is 07 hours
    // and id minutes, the SIF is 90 + id. Weighing 2 gives 07:02 and 92. The id has to stay below
    // 60 for the minutes. An absent carcass or lot is stored as null.
    void pesagem(int id, int ordem, int produto, int numero, std::optional<int> registro, std::optional<int> lote) {
        x("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
          "DATA_PESAGEM, NUMERO_PESAGEM, ID_REGISTRO_ABATE, ID_QUARTEIO, CODIGO_SIF, ID_LOTE_ENTRADA) "
          "VALUES (:1, :2, :3, :4, :5, :6, 1, :7, :8)",
          {Variant(id), Variant(ordem), Variant(produto),
           Variant::dateTime(core::encodeDateTime(2026, 3, 2, 7, id, 0)), Variant(numero),
           registro ? Variant(*registro) : Variant(), Variant(90 + id), lote ? Variant(*lote) : Variant()});
    }
    // Per entry: table|cutting|cutting date|property|slaughtering company|cutting SIF.
    static std::string resumo(const rastreabilidade::pedido& p) {
        // Joins the fields that tell the source of an entry, one line per entry in report order.
        // An order without entries gives an empty text.
        std::string r;
        for (const auto& e : p.entradas)
            r += e.numeroPedido + "|" + e.loteDesossa + "|" + e.dataDesossa + "|" + e.nomePropriedade + "|" +
                 e.razaosocialFrigorifico + "|" + e.sifDesossa + "\n";
        return r;
    }
    std::string sul;
};

TEST_F(RastreabilidadeLink, EntriesThroughTheSupplyingPlantsLinkAndOfSecondStageCuttings) {
    // The link is attached in the test and not in SetUp, because another test needs it missing.
    sessao->addDatabaseLink("UNIDADE_SUL", sul);
    // Order number 0 asks for all qualifying orders of the load. Those are 123 and 125; 124 is
    // again left out because of its customer.
    const auto r = rastreabilidade::GerarRomaneioRastreabilidade(0, 900);
    ASSERT_EQ(r.pedidos.size(), 2u);
    EXPECT_EQ(resumo(r.pedidos[0]), "1|3001|2026-03-02 07:01:00 UTC|FAZENDA LOCAL|FRIGO|91\n"
                                    "1|3002|2026-03-02 07:02:00 UTC|FAZENDA DO SUL|FRIGO SUL|92\n"
                                    "5|5005|2026-03-02 07:05:00 UTC|FAZENDA LOCAL|FRIGO|96\n");
    // The entry read through the link, as written.
    EXPECT_NE(rastreabilidade::GerarXMLRastreabilidade(r.pedidos[0])
                  .find("<entrada><codigoArquivo>1</codigoArquivo><numeroPedido>1</numeroPedido>"
                        "<dataAbate>2026-03-01 06:00:00 UTC</dataAbate><loteAbate>40</loteAbate>"
                        "<sequencialAbateLote>40</sequencialAbateLote><sexo>M</sexo><idBanda>1</idBanda>"
                        "<qtdeDentes>2</qtdeDentes><acabamento/><pesoCarcacaQuente/>"
                        "<dataDesossa>2026-03-02 07:02:00 UTC</dataDesossa><loteDesossa>3002</loteDesossa>"
                        "<nomeQuarto>DIANTEIRO</nomeQuarto><sifFrigorifico>555</sifFrigorifico>"
                        "<razaosocialFrigorifico>FRIGO SUL</razaosocialFrigorifico>"
                        "<cnpjFrigorifico>9000000000100</cnpjFrigorifico><ufFrigorifico/><municipioFrigorifico/>"
                        "<nomePropriedade>FAZENDA DO SUL</nomePropriedade>"
                        "<razaoSocialPropriedade>FAZENDA DO SUL</razaoSocialPropriedade>"
                        "<cnpjPropriedade>11222333000144</cnpjPropriedade><ufPropriedade/><nirfPropriedade/>"
                        "<municipioPropriedade/><latitudePropriedade/><longitudePropriedade/><CAR/><codPropriedade/>"
                        "<nfPropriedade/><GTA/><sifDesossa>92</sifDesossa></entrada>"),
              std::string::npos)
        << rastreabilidade::GerarXMLRastreabilidade(r.pedidos[0]);
    // The order has one protein type although its carcasses have two: the local BOVINO is used,
    // not the plant's BOVINO SUL.
    EXPECT_EQ(r.pedidos[0].tipoProteina, "BOVINO");
    // Order 125 took no box from the plant: carcass 40 is not in its tables' reach.
    EXPECT_EQ(r.pedidos[1].numeroPedido, "125");
    EXPECT_EQ(resumo(r.pedidos[1]), "");
    // The missing entry does not remove the order: its box is still reported.
    EXPECT_EQ(r.pedidos[1].caixas.size(), 1u);

    // Sent with the rows read through the link.
    EXPECT_EQ(exporta(), "");
    EXPECT_NE(chamadas().find("<nomePropriedade>FAZENDA DO SUL</nomePropriedade>"), std::string::npos);
    EXPECT_EQ(situacao(), "E");
}

// Gives both databases a record 1 and a record 40 with different properties. The number alone is
// then ambiguous, and the path by which the box arrived has to decide where to read.
TEST_F(RastreabilidadeLink, ARecordNumberBothDatabasesHoldIsReadOnlyWhereItsBoxCameFrom) {
    // The plant numbers its own slaughter records: its record 1 and our record
    // 40 are other animals than our 1 and its 40.
    {
        db::sqlite::Session s = suitedb::openOwner(sul, suitedb::Settings{});
        carcaca(s, 1, "OUTRA FAZENDA DO SUL", 9, "BOVINO SUL");
    }
    carcaca(*sessao, 40, "OUTRA FAZENDA LOCAL", 1, "BOVINO");
    sessao->addDatabaseLink("UNIDADE_SUL", sul);
    const auto r = rastreabilidade::GerarRomaneioRastreabilidade(123, 900);
    ASSERT_EQ(r.pedidos.size(), 1u);
    // The same three lines as without the duplicates. One of the two OUTRA properties in this
    // text, or an additional line, would mean that a record was read from the wrong side.
    EXPECT_EQ(resumo(r.pedidos[0]), "1|3001|2026-03-02 07:01:00 UTC|FAZENDA LOCAL|FRIGO|91\n"
                                    "1|3002|2026-03-02 07:02:00 UTC|FAZENDA DO SUL|FRIGO SUL|92\n"
                                    "5|5005|2026-03-02 07:05:00 UTC|FAZENDA LOCAL|FRIGO|96\n");
}

// Tries several link names that cannot be resolved and expects the same error for each, then
// checks the export's handling and finally a plant without a link.
TEST_F(RastreabilidadeLink, APlantsLinkNotConfiguredOrNotANameFailsTheReport) {
    // The link is named by the plant but no file is attached under it; then
    // names that are not plain identifiers never reach the statement.
    for (const char* dblink : {"UNIDADE_SUL", "UNIDADE_SUL\" --", "SUL; DROP TABLE VELTA.UNIDADE", "SUL@MASTER",
                               "'X'", "1SUL"}) {
        SCOPED_TRACE(dblink);
        // The name is bound as a value, so the quotes and semicolons reach the table unchanged.
        x("UPDATE VELTA.UNIDADE SET DBLINK = :1", {Variant(dblink)});
        try {
            rastreabilidade::GerarRomaneioRastreabilidade(123, 900);
            ADD_FAILURE() << "no failure";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message().rfind("Erro na geração dos dados de Integração Safe Trace: ", 0), 0u) << e.message();
            // ORA-02019 is Oracle's error for an unknown database link. Malformed names are
            // expected to give the same error as a proper name with nothing attached.
            EXPECT_NE(e.message().find("ORA-02019"), std::string::npos) << e.message();
        }
    }
    // The unit table still exists with its one row after all the names have been tried.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.UNIDADE"), 1);
    // DBLINK still holds the last name of the loop, so the export meets the same failure. It
    // notifies once, stores no order and does not call the library.
    const std::string erro = exporta();
    EXPECT_NE(erro.find("ORA-02019"), std::string::npos) << erro;
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE_PEDIDO"), 0);
    EXPECT_EQ(chamadas(), "");
    // Without a link the plant's box adds nothing: only the local rows.
    x("UPDATE VELTA.UNIDADE SET DBLINK = NULL");
    // A null link is no error. The line of weighing 3002 is missing, while the direct local
    // cutting and the second-stage one remain.
    EXPECT_EQ(resumo(rastreabilidade::GerarRomaneioRastreabilidade(123, 900).pedidos.at(0)),
              "1|3001|2026-03-02 07:01:00 UTC|FAZENDA LOCAL|FRIGO|91\n"
              "5|5005|2026-03-02 07:05:00 UTC|FAZENDA LOCAL|FRIGO|96\n");
}

} // namespace
