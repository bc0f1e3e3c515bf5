// The demo's traceability export walked on a new demo database with the
// demo's client library (velta-rastreio-demo): load 9401 is stored and sent,
// both orders (the branch's through its head-office group) with their boxes
// and the carcasses they were cut from; the library's own answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_Rastreabilidade.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;
namespace fs = std::filesystem;

// Used twice in the first test: placed in the environment before the demo database is created,
// then given to the DEMO login.
constexpr const char* kPapel = "Papel-Rastreio-Demo-2";
constexpr const char* kSenha = "Senha-Demo-Rastreio-5";

// The demo library in a folder only its owner can change, as the export requires.
std::string bibliotecaDemo(const suitedb::testing::TempDir& pasta) {
    // Equals mode 0755: the owner has full access, while group and others can read and enter or
    // execute but not write.
    const auto modo = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                      fs::perms::others_exec;
    const fs::path p = pasta.file("lib");
    fs::create_directories(p);
    fs::copy_file(VELTA_RASTREIO_DEMO, p / "libvelta-rastreio-demo.so");
    // Set explicitly on both the file and the folder, because the copy's mode can follow the
    // source file and a new folder's mode depends on the process umask.
    fs::permissions(p / "libvelta-rastreio-demo.so", modo);
    fs::permissions(p, modo);
    // The path points into `pasta`, so the caller must keep that folder alive for as long as the
    // library is used.
    return (p / "libvelta-rastreio-demo.so").string();
}

// Checks the export in two stages: first the structure generated for the load, then the rows left
// in the tables by the send.
TEST(RastreabilidadeDemo, OsPedidosDoRomaneio9401SaoEnviadosComCaixasECarcacas) {
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
    auto opcoes = suitedb::testing::opcoesDemoPequena(kSenha);
    // Fixes the demo's base date, four days after the 2026-02-26 expected below.
    opcoes.dataBase = core::encodeDate(2026, 3, 2);
    suitedb::testing::DemoPequena demo(opcoes);
    ::setenv(rastreabilidade::kConfiguracaoBiblioteca, bibliotecaDemo(demo.pasta()).c_str(), 1);

    auto sessao = demo.entra("DEMO", kPapel);
    db::Database modulo(framework::kConexaoModulo);
    // The module connection takes over the session's handle, so code that reaches the database by
    // that connection name works on the session the test queries.
    modulo.adopt(sessao.handle());
    ui::testing::ScriptedBackend ui;
    // The company is looked up by its parameter flag instead of being hard-coded; the assertion
    // after it stops the test when no company has the flag set.
    const int empresa =
        sessao.selectValue("SELECT CODIGO_EMPRESA FROM VELTA_VEN.PARAMETROS WHERE INTEGRA_SAFE_TRACE = 1").toInt();
    ASSERT_GT(empresa, 0);
    // The screen exports a load after sending a note of a marked customer
    // whose outgoing note is issued: the load has one.
    EXPECT_EQ(sessao.selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL NF "
                                 "JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
                                 "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                                 "JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                                 "WHERE P.SEQUENCIAL_ROMANEIO = 9401 AND NF.SITUACAO = 'D' AND C.ATIVO_SAFE_TRACE = 1 "
                                 "AND NS.SITUACAO = 'I'")
                  .toInt(),
              1);

    const auto r = rastreabilidade::GerarRomaneioRastreabilidade(0, 9401);
    // An assertion that stops the test, because elements 0 and 1 are indexed further down.
    ASSERT_EQ(r.pedidos.size(), 2u);
    for (const auto& p : r.pedidos) {
        // Adds the order number to any failure message inside the loop.
        SCOPED_TRACE(p.numeroPedido);
        EXPECT_EQ(p.tipoProteina, "BOVINO");
        EXPECT_EQ(p.entradas.size(), 2u);
        // The size check above lets the test continue on failure, so this one must stop it before
        // entradas[0] is read.
        ASSERT_FALSE(p.entradas.empty());
        EXPECT_EQ(p.entradas[0].nomePropriedade, "FAZENDA SANTA RITA");
        // A CNPJ has 14 digits; held as a number it loses its leading zero, so 05214387000160
        // appears here with 13.
        EXPECT_EQ(p.entradas[0].cnpjPropriedade, 5214387000160);
        // The weight is compared as text, so the three decimals, trailing zeros included, are part
        // of the expectation.
        EXPECT_EQ(p.entradas[0].pesoCarcacaQuente, "128.400");
        ASSERT_FALSE(p.caixas.empty());
        EXPECT_EQ(p.caixas[0].codigoProduto, 7890000094017);
        EXPECT_EQ(p.caixas[0].loteDesossa->inter, "2026-02-26 UTC");
    }
    // These counts depend on the sequence of the orders: the one with two boxes must come first.
    EXPECT_EQ(r.pedidos[0].caixas.size(), 2u);
    EXPECT_EQ(r.pedidos[1].caixas.size(), 1u);

    // Not raising is only half of the check; the queries that follow confirm the recorded state,
    // the stored orders and the absence of notifications.
    EXPECT_NO_THROW(rastreabilidade::EnviarIntegracaoSafeTrace(9401, empresa, true));
    EXPECT_EQ(sessao.selectValue("SELECT SITUACAO FROM VELTA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 9401")
                  .toString(),
              "E");
    // Counts the whole table without filtering by load, which works because the database is new;
    // the 2 matches the orders generated above.
    EXPECT_EQ(sessao.selectValue("SELECT COUNT(*) FROM VELTA_VEN.SAFETRACE_PEDIDO").toInt(), 2);
    EXPECT_EQ(sessao.selectValue("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE TABELA = 'VELTA_VEN.SAFETRACE'").toInt(),
              0);
    ::unsetenv(rastreabilidade::kConfiguracaoBiblioteca);
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

// Calls the library directly, with no database or login, and shows that a refusal comes back as
// answer text and not as an exception.
TEST(RastreabilidadeDemo, ABibliotecaDoDemoRecusaOQueOServicoRecusaria) {
    suitedb::testing::TempDir pasta;
    ::setenv(rastreabilidade::kConfiguracaoBiblioteca, bibliotecaDemo(pasta).c_str(), 1);
    // A minimal order document that the library accepts; the first case pairs it with a complete
    // address, user and password.
    const std::string pedido = "<?xml version=\"1.0\"?>\r\n<pedido><numeroPedido>1</numeroPedido></pedido>\r\n";
    struct Caso {
        const char* url;
        std::string xml;
        const char* senha;
        const char* resposta;
    };
    // Each later case changes one input of the first: an empty order list, a blank password, then
    // a blank address. The last two share one answer, so the text does not tell which value was
    // blank.
    const Caso casos[] = {
        {"https://rastreio.demo.velta.test/ws", pedido, "s", "OK"},
        {"https://rastreio.demo.velta.test/ws", "<?xml version=\"1.0\"?>\r\n<pedidos/>\r\n", "s",
         "Falha na estrutura do XML: nenhum pedido."},
        {"https://rastreio.demo.velta.test/ws", pedido, "", "Falha de autenticacao: endereco, usuario ou senha em branco."},
        {"", pedido, "s", "Falha de autenticacao: endereco, usuario ou senha em branco."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        EXPECT_EQ(rastreabilidade::ChamarEnvioXMLSafeTrace(c.url, c.xml, "frigo-demo", c.senha), c.resposta);
    }
    ::unsetenv(rastreabilidade::kConfiguracaoBiblioteca);
}

} // namespace
