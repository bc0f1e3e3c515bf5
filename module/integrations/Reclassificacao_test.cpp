// The reclassification webhook: the message of each kind on fixture data, and
// what is sent (or not) for loads without boxes, documents without items and
// an unregistered resource. Against a fake receiver on 127.0.0.1.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/Webhooks_API_Reclassificacao.h"
#include "net/testing/ServicoFalso.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "suitedb/users.h"

namespace {

using core::Variant;

constexpr const char* kPapel = "Papel-Teste-9";
constexpr const char* kSenhaAna = "Senha-Da-Ana-1";

// Each test gets its own database file, session and receiver. TReclassificacao is handed no
// connection: the fixture sets up a Database named kConexaoModulo that adopts the handle of ANA's
// session. The tests then insert rows through x and its helpers, call posta, and compare the
// returned text and the last body received.
class Reclassificacao : public ::testing::Test {
protected:
    // The order matters: the role password is in the environment before the database is created,
    // the user exists before she connects, and the session is open before modulo adopts its
    // handle.
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        suitedb::create(caminho);
        {
            db::sqlite::Session dono = suitedb::openOwner(caminho, {});
            suitedb::createUser(dono, "ANA", kSenhaAna, true, suitedb::testing::kTestIterations);
        }
        sessao.emplace(suitedb::connect(caminho, "ANA", kSenhaAna, suitedb::testing::withRolePassword(kPapel)));
        modulo = std::make_unique<db::Database>(framework::kConexaoModulo);
        modulo->adopt(sessao->handle());
        // The URL ends in a slash and the route below is that slash followed by the
        // STORED_PROCEDURE value, so the three have to be changed together.
        x("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
          "VALUES (1, 'VortalixWebhooks', :1, 'u', 's')",
          {Variant(servico.url("/"))});
        x("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
          "STORED_PROCEDURE) VALUES (1, 1, 'Reclassificacao', 'reclassificacao')");
        servico.rota("POST", "/reclassificacao", {.corpo = R"({"status":"OK","message":"recebido"})"});
        x("INSERT INTO VELTA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) VALUES (1, '04', 'PRODUTO "
          "ACABADO')");
    }
    void TearDown() override {
        // modulo works on the handle of sessao, so it has to go first.
        modulo.reset();
        sessao.reset();
        ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    }

    // Runs on the session whose handle modulo adopted, so the code under test reads these rows
    // with no commit in between.
    void x(const std::string& sql, const std::vector<Variant>& binds = {}) { sessao->execute(sql, binds); }
    void material(int codigo, bool efd) {
        x("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, ID_TIPO_ITEM_EFD) "
          "VALUES (:1, :2, 'KG', :3)",
          {Variant(codigo), Variant("MATERIAL " + std::to_string(codigo)), efd ? Variant(1) : Variant()});
    }
    // The last two values steer how a received item of the product is counted: apuracao 0 counts
    // 1, apuracao 1 takes the received quantity, and apuracao 1 with composicao 1 takes the sum of
    // the component quantities. Without almoxarifado the column is NULL.
    void produto(int seq, int mat, std::optional<int> almoxarifado = {}, int apuracao = 0, int composicao = 0) {
        x("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
          "CODIGO_ALMOXARIFADO, APURACAO_QUANTIDADE_EXPEDIDA, ROMANEIO_COMPOSICAO) VALUES (:1, :2, :3, :4, :5, :6, :7)",
          {Variant(seq), Variant("P" + std::to_string(seq)), Variant("PRODUTO " + std::to_string(seq)), Variant(mat),
           almoxarifado ? Variant(*almoxarifado) : Variant(), Variant(apuracao), Variant(composicao)});
    }
    void componente(int produto, int componente, double quantidade = 1) {
        x("INSERT INTO VELTA_VEN.PRODUTO_COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
          "VALUES (:1, :2, :3)",
          {Variant(produto), Variant(componente), Variant(quantidade)});
    }
    void pedido(int seq, int romaneio, core::DateTime data) {
        x("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, DATA_PEDIDO, "
          "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, 1, :2, :3)",
          {Variant(seq), Variant::dateTime(data), Variant(romaneio)});
    }
    void itemPedido(int seq, int pedidoSeq, int contaCorrente) {
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQ_CONTA_CORRENTE_ENTRADA) "
          "VALUES (:1, :2, :3)",
          {Variant(seq), Variant(pedidoSeq), Variant(contaCorrente)});
    }
    // The key comes from the sequence, so equal calls make separate boxes, each counting 1 in the
    // quantity.
    void caixa(int item, int produtoSeq, int almoxarifado, double peso) {
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, "
          "CODIGO_ALMOXARIFADO, PESO) VALUES (VELTA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, :1, :2, :3, :4)",
          {Variant(item), Variant(produtoSeq), Variant(almoxarifado), Variant(peso)});
    }
    void contaProduto(int seq, int produtoSeq) {
        x("INSERT INTO VELTA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, "
          "SEQUENCIAL_PRODUTO) "
          "VALUES (:1, 1, :2)",
          {Variant(seq), Variant(produtoSeq)});
    }
    void tabela(int id, core::DateTime data, const char* operacao) {
        x("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) "
          "VALUES (:1, 1, :2, :3)",
          {Variant(id), Variant::dateTime(data), Variant(operacao)});
    }

    // A new object for each call, so no member state carries over between posts. The result is OK
    // also when there was nothing to send, so a test has to look at the receiver as well.
    std::string posta(const std::string& id, const std::string& operacao, const std::string& tipo) {
        TReclassificacao r;
        return r.Post_Reclassificacao(id, operacao, tipo, "N");
    }
    // Body of the last request, or an empty text if there was none. Earlier requests stay listed
    // until limpaRequisicoes, so a test that expects silence after a post clears them first.
    std::string enviado() {
        const auto g = servico.requisicoes();
        return g.empty() ? std::string() : g.back().corpo;
    }

    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    std::optional<db::sqlite::Session> sessao;
    std::unique_ptr<db::Database> modulo;
    net::testing::ServicoFalso servico;
};

// A load of two orders with boxes on items served from a stock entry of an
// EFD item type; boxes of the entry's own product and of an item without an
// EFD type stay out.
TEST_F(Reclassificacao, ShippedBoxesOfALoad) {
    material(10, true);
    material(11, false);
    produto(100, 10);
    produto(101, 10);
    produto(102, 11);
    produto(103, 10);
    contaProduto(500, 101);
    contaProduto(501, 102);
    // Load 77 has two order dates; the document carries the earlier one, 2026-03-04 09:00:00,
    // though it belongs to the second order.
    pedido(1, 77, core::encodeDateTime(2026, 3, 5, 14, 30, 0));
    pedido(2, 77, core::encodeDateTime(2026, 3, 4, 9, 0, 0));
    itemPedido(11, 1, 500);
    itemPedido(12, 2, 500);
    itemPedido(13, 1, 501);
    // Same product and same almoxarifado: the two boxes become one item, with quantity 2 and
    // weight 10.5 + 12.25 = 22.75.
    caixa(11, 100, 3, 10.5);
    caixa(11, 100, 3, 12.25);
    caixa(11, 101, 3, 9); // the entry's own product: no move
    // This box belongs to the other order but to the same entry 500, so its destination is 101 as
    // well; its own product and almoxarifado give it a separate item.
    caixa(12, 103, 4, 8);
    caixa(13, 100, 3, 5); // an entry without an EFD item type
    EXPECT_EQ(posta("77", "D", "FAT"), "OK");
    // The origin is the product in the box and the destination the product of the stock entry,
    // with the box's almoxarifado on both sides. The operation D is sent as delete, and the
    // document number is ROM followed by the load.
    EXPECT_EQ(enviado(),
              R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":77,"dados":{"codigo_empresa":1,)"
              R"("data":"2026-03-04 09:00:00","documento":"ROM77","itens":[)"
              R"({"codigo_produto_origem":100,"codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
              R"("codigo_produto_destino":101,"codigo_almoxarifado_destino":3,"id_endereco_destino":" ",)"
              R"("quantidade":2,"peso":22.75},)"
              R"({"codigo_produto_origem":103,"codigo_almoxarifado_origem":4,"id_endereco_origem":" ",)"
              R"("codigo_produto_destino":101,"codigo_almoxarifado_destino":4,"id_endereco_destino":" ",)"
              R"("quantidade":1,"peso":8}]}})");
    EXPECT_EQ(
        sessao->selectValue("SELECT IDENTIFICADOR || '|' || CHAVE || '|' || SITUACAO FROM VELTA_MAT.INTEGRACAO_LOG")
            .toString(),
        "EXCLUSÃO|77|Integração Concluida");

    // A load without boxes: nothing to send. A load whose boxes move nothing:
    // the document has no items.
    pedido(3, 78, core::encodeDateTime(2026, 3, 6, 0, 0, 0));
    itemPedido(14, 3, 500);
    pedido(4, 79, core::encodeDateTime(2026, 3, 6, 0, 0, 0));
    itemPedido(15, 4, 500);
    // The only box of load 79 holds 101, the product of entry 500 itself. Boxes exist but no item
    // is left, and that gives an error text, unlike load 78, which has no boxes and gives OK.
    caixa(15, 101, 3, 1);
    servico.limpaRequisicoes();
    EXPECT_EQ(posta("78", "D", "FAT"), "OK");
    EXPECT_EQ(posta("79", "I", "FAT"), "Não foi encontrado o item para a Reclassificacao informada: 79");
    EXPECT_EQ(posta("abc", "I", "FAT"), "OK"); // read as load 0
    EXPECT_TRUE(servico.requisicoes().empty());
}

TEST_F(Reclassificacao, ProductionTableWithEntryLots) {
    material(10, true);
    produto(100, 10);
    produto(101, 10);
    tabela(5, core::encodeDateTime(2026, 2, 10, 8, 15, 30), "C");
    // The order holds product 101 and its item product 100; the document names the order's product
    // as origin and the item's product as destination.
    x("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (50, 5, "
      "101)");
    x("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
      "SEQUENCIAL_PRODUTO) "
      "VALUES (60, 5, 50, 100)");
    // Three lots of one item in one almoxarifado add up to one line: quantity 3, weight 1.5 + 2.5
    // + 3.0 = 7.
    for (double peso : {1.5, 2.5, 3.0})
        x("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, CODIGO_ALMOXARIFADO, PESO) "
          "VALUES (VELTA_PCP.SQ_LOTE_ENTRADA.NEXTVAL, 60, 2, :1)",
          {Variant(peso)});
    EXPECT_EQ(posta("5", "U", "OP"), "OK");
    EXPECT_EQ(enviado(),
              R"({"documento":"Reclassificacao","operacao":"update","id_integracao":5,"dados":{"codigo_empresa":1,)"
              R"("data":"2026-02-10 08:15:30","documento":"OP5","itens":[)"
              R"({"codigo_produto_origem":101,"codigo_almoxarifado_origem":2,"id_endereco_origem":" ",)"
              R"("codigo_produto_destino":100,"codigo_almoxarifado_destino":2,"id_endereco_destino":" ",)"
              R"("quantidade":3,"peso":7}]}})");
    // Another operation than consumption, or another kind asked: no document.
    servico.limpaRequisicoes();
    // No WHERE is needed, as table 5 is the only row. With P the request for OP finds nothing to
    // build, and the result is still OK.
    x("UPDATE VELTA_PCP.TABELA_PCP SET OPERACAO = 'P'");
    EXPECT_EQ(posta("5", "U", "OP"), "OK");
    EXPECT_TRUE(servico.requisicoes().empty());
}

TEST_F(Reclassificacao, BoningWeighingsOfAComposedProduct) {
    // None of these materials has an EFD type, and the document is still sent: that condition of
    // the load kind does not apply here.
    material(12, false);
    material(13, false);
    material(14, false);
    produto(104, 12);
    // 105 is the weighed product; its almoxarifado 7 appears on both sides of the item, since
    // neither the weighings nor the movements state one.
    produto(105, 12, 7);
    produto(106, 13);
    produto(107, 14);
    // The weighed product is split into its components, and the material of a component becomes
    // the origin: 13 for 106, and 14 for 107 if its movement let it in.
    componente(105, 106);
    componente(105, 107);
    tabela(6, core::encodeDateTime(2026, 2, 11, 0, 0, 0), "D");
    x("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (51, 6, "
      "104)");
    // Both weighings are of 105 and add up to quantity 2 and weight 50.
    for (double peso : {20.0, 30.0})
        x("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
          "VALUES (VELTA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, 51, 105, :1)",
          {Variant(peso)});
    x("INSERT INTO VELTA_MAT.TIPO_MOVIMENTO_ESTOQUE (ID_TIPO_MOVIMENTO_ESTOQUE, DESCRICAO, CLASSIFICACAO) "
      "VALUES (1, 'RECLASSIFICACAO', 'R')");
    x("INSERT INTO VELTA_MAT.TIPO_MOVIMENTO_ESTOQUE (ID_TIPO_MOVIMENTO_ESTOQUE, DESCRICAO, CLASSIFICACAO) "
      "VALUES (2, 'NORMAL', 'N')");
    // The component 106 left the stock by a reclassifying movement; 107 by another kind.
    x("INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, CODIGO_MATERIAL, "
      "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, ID_TABELA_PCP, ID_TIPO_MOVIMENTO_ESTOQUE) "
      "VALUES (1, 1, 13, SYSDATE, 'S', 1, 5, 6, 1)");
    // Apart from its key, this row differs from the one before in material 14 and movement type 2.
    // The message has no origin 14, so the class of the type, R or N, decides.
    x("INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, CODIGO_MATERIAL, "
      "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, ID_TABELA_PCP, ID_TIPO_MOVIMENTO_ESTOQUE) "
      "VALUES (2, 1, 14, SYSDATE, 'S', 1, 5, 6, 2)");
    EXPECT_EQ(posta("6", "I", "EP"), "OK");
    // The origin 13 is a material code, while the destination 104 is the sequence of the order's
    // product. Quantity and weight come from the weighings, not from the movement's 1 and 5.
    EXPECT_EQ(enviado(),
              R"({"documento":"Reclassificacao","operacao":"insert","id_integracao":6,"dados":{"codigo_empresa":1,)"
              R"("data":"2026-02-11 00:00:00","documento":"EP6","itens":[)"
              R"({"codigo_produto_origem":13,"codigo_almoxarifado_origem":7,"id_endereco_origem":" ",)"
              R"("codigo_produto_destino":104,"codigo_almoxarifado_destino":7,"id_endereco_destino":" ",)"
              R"("quantidade":2,"peso":50}]}})");
}

TEST_F(Reclassificacao, IncomingInvoiceWithAProductReception) {
    suitedb::testing::Fixture f(*sessao);
    const long long mat = f.material();
    const long long fornecedor = f.fornecedor();
    const auto nota = f.nota({.fornecedor = fornecedor,
                              .numero = 4321,
                              .serie = "1",
                              .entrada = core::encodeDateTime(2026, 1, 20, 0, 0, 0),
                              .itens = {suitedb::testing::Item{.material = mat}}});
    const long long entidade =
        sessao
            ->selectValue("SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                          {Variant(fornecedor)})
            .toInt64();
    const int empresa =
        sessao
            ->selectValue("SELECT CODIGO_EMPRESA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                          {Variant(nota.sequencial)})
            .toInt();
    material(900, false);
    material(901, false);
    produto(110, 900, {}, 1);            // received; counts shipped quantity
    produto(111, static_cast<int>(mat)); // has 110 as component, its material is on the invoice
    produto(112, 901, {}, 0);            // received; does not count shipped quantity
    produto(113, 901, {}, 1, 1);         // received; a composition for loads
    // 111 carries the invoice's material, and being a component of it is what ties each received
    // product to the origin mat.
    componente(111, 110);
    componente(111, 112);
    componente(111, 113);
    componente(113, 110, 2.5);
    componente(113, 112, 1.5);
    // Company, entity, number 4321 and series 1 repeat those of the invoice; they are the only
    // link between the two, as the reception stores no invoice key.
    x("INSERT INTO VELTA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, NOTA_FISCAL, SERIE) "
      "VALUES (1, :1, :2, 4321, '1')",
      {Variant(empresa), Variant(entidade)});
    const auto item = [&](int id, int produtoSeq, double quantidade, double peso) {
        x("INSERT INTO VELTA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (:1, 1, :2, 1, :3, :4)",
          {Variant(id), Variant(produtoSeq), Variant(quantidade), Variant(peso)});
    };
    // Items are summed by the material of the received product. Material 900: 4 + 1 = 5, weight 40
    // + 2 = 42. Material 901: 1 for product 112 plus 2.5 + 1.5 = 4 for the components of 113 gives
    // 5, weight 3 + 6 = 9.
    item(1, 110, 4, 40);
    item(2, 110, 0, 2); // a received quantity of 0 counts as 1
    item(3, 112, 9, 3); // counts 1
    item(4, 113, 9, 6); // counts its components: 4
    EXPECT_EQ(posta(std::to_string(nota.sequencial), "I", "NF"), "OK");
    const std::string seq = std::to_string(nota.sequencial);
    const std::string m = std::to_string(mat);
    // The kind NF has the document prefix NE, followed by the invoice's sequence and not its
    // number 4321. Both product codes are material codes here.
    EXPECT_EQ(enviado(),
              R"({"documento":"Reclassificacao","operacao":"insert","id_integracao":)" + seq +
                  R"(,"dados":{"codigo_empresa":)" + std::to_string(empresa) +
                  R"(,"data":"2026-01-20 00:00:00","documento":"NE)" + seq +
                  R"(","itens":[)"
                  R"({"codigo_produto_origem":)" +
                  m +
                  R"(,"codigo_almoxarifado_origem":1,"id_endereco_origem":" ",)"
                  R"("codigo_produto_destino":900,"codigo_almoxarifado_destino":1,"id_endereco_destino":" ",)"
                  R"("quantidade":5,"peso":42},)"
                  R"({"codigo_produto_origem":)" +
                  m +
                  R"(,"codigo_almoxarifado_origem":1,"id_endereco_origem":" ",)"
                  R"("codigo_produto_destino":901,"codigo_almoxarifado_destino":1,"id_endereco_destino":" ",)"
                  R"("quantidade":5,"peso":9}]}})");
}

TEST_F(Reclassificacao, AnUnregisteredResourceSendsNothing) {
    x("UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET NOME_RECURSO = 'Outro'");
    EXPECT_EQ(posta("77", "D", "FAT"), "OK");
    x("UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET NOME_RECURSO = 'Reclassificacao'");
    x("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = NULL");
    EXPECT_EQ(posta("77", "D", "FAT"), "OK");
    EXPECT_TRUE(servico.requisicoes().empty());
    EXPECT_EQ(sessao->selectValue("SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG").toInt(), 0);
}

// The demo database holds one reclassification of each kind; each is sent.
TEST(ReclassificacaoDemo, EachKindOfTheDemoIsSent) {
    ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
    auto opcoes = suitedb::testing::opcoesDemoPequena(kSenhaAna);
    opcoes.dataBase = core::encodeDate(2026, 3, 2);
    suitedb::testing::DemoPequena demo(opcoes);
    net::testing::ServicoFalso servico;
    servico.rota("POST", "/webhooks/reclassificacao", {.corpo = R"({"status":"OK","message":""})"});
    {
        // The URL is changed through the owner's session, in a block that ends before DEMO enters.
        // The slash at the end matters: the route above is this URL plus the resource's path.
        db::sqlite::Session dono = demo.dono();
        dono.execute("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = :1", {Variant(servico.url("/webhooks/"))});
    }
    auto sessao = demo.entra("DEMO", kPapel);
    db::Database modulo(framework::kConexaoModulo);
    modulo.adopt(sessao.handle());
    const std::string op =
        sessao.selectValue("SELECT MIN(ID_TABELA_PCP) FROM VELTA_PCP.TABELA_PCP WHERE OPERACAO = 'C'").toString();
    const std::string ep =
        sessao.selectValue("SELECT MIN(ID_TABELA_PCP) FROM VELTA_PCP.TABELA_PCP WHERE OPERACAO = 'D'").toString();
    const std::string nf = sessao
                               .selectValue("SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N "
                                            "JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                                            "JOIN VELTA_VEN.RECEPCAO_PRODUTO R ON R.ID_ENTIDADE = F.ID_ENTIDADE "
                                            "AND R.NOTA_FISCAL = N.NOTA_ENTRADA")
                               .toString();
    const std::pair<std::string, std::string> casos[] = {{op, "OP"}, {ep, "EP"}, {nf, "NF"}, {"1", "FAT"}};
    std::size_t enviados = 0;
    for (const auto& [id, tipo] : casos) {
        TReclassificacao r;
        EXPECT_EQ(r.Post_Reclassificacao(id, "I", tipo, "N"), "OK") << tipo;
        // ASSERT_EQ evaluates its arguments once, so enviados grows by one per kind. It stops the
        // test if nothing arrived, as back() below would otherwise read an earlier body or an
        // empty list.
        ASSERT_EQ(servico.requisicoes().size(), ++enviados) << tipo << " " << id;
        const auto corpo = nlohmann::json::parse(servico.requisicoes().back().corpo);
        EXPECT_FALSE(corpo["dados"]["itens"].empty()) << tipo;
    }
    ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
}

TEST(LinhaJson, ColumnsByTheirTypes) {
    suitedb::testing::TempDir pasta;
    const std::string caminho = pasta.file("suite.db");
    suitedb::create(caminho);
    db::Database banco("linha_json");
    banco.setParams({"SERVER NAME=" + caminho});
    banco.open();
    db::Query q;
    q.setDatabase(&banco);
    // Covers text, numbers and a date, each with its NULL. A NULL text becomes an empty text,
    // while a NULL number or date becomes null.
    q.setSql("SELECT 'a\"b' TEXTO, CAST(NULL AS VARCHAR2(10)) TEXTO_NULO, 2.5 DECIMAL, 3 INTEIRO, "
             "TO_NUMBER(NULL) NUMERO_NULO, TO_DATE('2026-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS') MOMENTO, "
             "CAST(NULL AS DATE) DATA_NULA FROM DUAL");
    q.open();
    // The keys are the column names in lower case and keep the order of the SELECT; a json type
    // that sorts its keys, as nlohmann's default does, would fail here. The integer 3 stays
    // without decimals.
    EXPECT_EQ(TReclassificacao::LinhaJson(q).dump(),
              R"({"texto":"a\"b","texto_nulo":"","decimal":2.5,"inteiro":3,"numero_nulo":null,)"
              R"("momento":"2026-01-02 03:04:05","data_nula":null})");
}

} // namespace
