// Moving shipped boxes between orders: the checks and messages, each pair of
// places (local database and master database through the link MASTER), the
// recalculation of the items, the replication bracket at the master, the
// control log and the rollback of both files on a failure.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "integrations/TransferenciaCaixas.h"
#include "suitedb/packages/replicacao.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/users.h"

namespace {

using core::Variant;
using namespace integrations;

constexpr const char* kPapel = "Papel-Teste-85";
constexpr const char* kSenha = "Senha-Do-Rui-85";

class TransferenciaCaixas : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        local = dir.file("local.db");
        master = dir.file("master.db");
        for (const auto& f : {local, master}) {
            suitedb::create(f);
            db::sqlite::Session dono = suitedb::openOwner(f, {});
            suitedb::createUser(dono, "RUI", kSenha, true, suitedb::testing::kTestIterations);
        }
        auto cfg = suitedb::testing::withRolePassword(kPapel);
        cfg.masterDatabase = master;
        sessao.emplace(suitedb::connect(local, "RUI", kSenha, cfg));
        modulo = std::make_unique<db::Database>(framework::kConexaoModulo);
        modulo->adopt(sessao->handle());
        for (const char* l : {"", "@MASTER"}) {
            const std::string L = l;
            x("INSERT INTO VELTA_FIN.CLIENTE" + L + " (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (1, 1, 'CLIENTE UM')");
            x("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO" + L +
              " (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_CONSISTENCIA_ENTRADA) VALUES (1, 'VENDA', 1)");
            for (int p = 1; p <= 3; ++p)
                x("INSERT INTO VELTA_VEN.PRODUTO" + L + " (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:1, :2, :3)",
                  {Variant(p), Variant(std::to_string(p * 10)), Variant("PRODUTO " + std::to_string(p))});
        }
    }
    void TearDown() override {
        modulo.reset();
        sessao.reset();
        ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    }

    void x(const std::string& sql, const std::vector<Variant>& binds = {}) { sessao->execute(sql, binds); }
    std::string v(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return sessao->selectValue(sql, binds).toString();
    }
    static std::string at(bool remoto) { return remoto ? "@MASTER" : ""; }
    // An order with one item per product given; item ids are pedido*10 + product.
    void pedido(bool remoto, int seq, std::vector<int> produtos, const char* situacao = nullptr) {
        x("INSERT INTO VELTA_VEN.PEDIDO" + at(remoto) +
              " (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, SITUACAO) "
              "VALUES (:1, :1, 1, 1, 1, :2)",
          {Variant(seq), situacao ? Variant(situacao) : Variant()});
        for (int p : produtos)
            x("INSERT INTO VELTA_VEN.ITEM_PEDIDO" + at(remoto) +
                  " (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (:1, :2, :3, 10)",
              {Variant(seq * 10 + p), Variant(seq), Variant(p)});
    }
    void caixa(bool remoto, int id, int item, int produto, int numero, double peso = 2.5) {
        x("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE" + at(remoto) +
              " (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, ID_LOTE) "
              "VALUES (:1, :2, :3, :4, 1, :5, 77)",
          {Variant(id), Variant(item), Variant(numero), Variant(produto), Variant(peso)});
    }
    PedidoTransferencia transferencia(int fonte, int alvo, bool fonteRemota = false, bool alvoRemoto = false) {
        PedidoTransferencia t;
        t.fontePedido = fonte;
        t.alvoPedido = alvo;
        t.fonteLugar = fonteRemota ? kRemoto : kLocal;
        t.alvoLugar = alvoRemoto ? kRemoto : kLocal;
        t.fonte = CaixasDoPedido(fonte, kTodosOsProdutos, t.fonteLugar);
        return t;
    }
    std::string caixasDe(bool remoto, int pedido) {
        auto r = sessao->query("SELECT L.NUMERO_CAIXA FROM VELTA_VEN.ITEM_PEDIDO_LOTE" + at(remoto) +
                                   " L, VELTA_VEN.ITEM_PEDIDO" + at(remoto) +
                                   " I WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO AND I.SEQUENCIAL_PEDIDO = :1 "
                                   "ORDER BY L.NUMERO_CAIXA",
                               {Variant(pedido)});
        std::string s;
        for (const auto& row : r.rows) s += (s.empty() ? "" : ",") + row[0].toString();
        return s;
    }
    std::string controle() {
        auto r = sessao->query("SELECT NUMERO_CAIXA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, "
                               "USUARIO_TRANSFERENCIA FROM VELTA_VEN.CONTROLE_ETIQUETA ORDER BY NUMERO_CAIXA");
        std::string s;
        for (const auto& row : r.rows)
            s += (s.empty() ? "" : ";") + row[0].toString() + ":" + row[1].toString() + ">" + row[2].toString() + ":" +
                 row[3].toString();
        return s;
    }

    suitedb::testing::TempDir dir;
    std::string local, master;
    std::optional<db::sqlite::Session> sessao;
    std::unique_ptr<db::Database> modulo;
};

// The checks before anything moves, in their order, each with its message.
TEST_F(TransferenciaCaixas, ChecksStopTheTransferWithTheirMessage) {
    pedido(false, 1, {1});
    pedido(false, 2, {1});
    pedido(false, 3, {1}, "F");
    caixa(false, 1, 11, 1, 501);
    caixa(false, 2, 31, 1, 502);
    struct Caso {
        const char* nome;
        std::function<void(PedidoTransferencia&)> muda;
        const char* erro;
    };
    const std::vector<Caso> casos = {
        {"empty source", [](PedidoTransferencia& t) { t.fonte.clear(); }, "Nenhum Registro encontrado para transferir !"},
        {"origin item without destination item", [](PedidoTransferencia& t) { t.itemOrigemCampo = "10"; },
         "Selecione o item de destino!"},
        {"nothing selected", [](PedidoTransferencia& t) { t.todas = false; },
         "Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"},
        {"source order 0", [](PedidoTransferencia& t) { t.fontePedido = 0; },
         "É necessário selecionar o pedido onde se encontram as etiquetas !"},
        {"target order 0", [](PedidoTransferencia& t) { t.alvoPedido = 0; },
         "É necessário selecionar o pedido para onde serão movidas as etiquetas !"},
        {"invoiced source", [&](PedidoTransferencia& t) { t = transferencia(3, 2); t.todas = true; },
         "Não é permitido exportar caixas de Pedidos já Faturados!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoTransferencia t = transferencia(1, 2);
        t.todas = true;
        c.muda(t);
        ResultadoTransferencia r = TransferirCaixas(t);
        EXPECT_TRUE(r.abandonada);
        EXPECT_EQ(r.erro, c.erro);
        EXPECT_EQ(caixasDe(false, 1), "501");
    }
    // Undoing with nothing left ends silently; the cancellation moves boxes of invoiced orders.
    PedidoTransferencia vazio = transferencia(2, 1);
    vazio.desfazer = true;
    EXPECT_FALSE(TransferirCaixas(vazio).abandonada);
    PedidoTransferencia cancelamento = transferencia(3, 2);
    cancelamento.todas = cancelamento.cancelamento = true;
    EXPECT_EQ(TransferirCaixas(cancelamento).movidas.size(), 1u);
    EXPECT_EQ(caixasDe(false, 2), "502");
}

// Boxes without a matching item in the target order stay and are named once
// per run of the same product; the others move and are logged.
TEST_F(TransferenciaCaixas, BoxesWithoutTargetItemStayAndAreNamed) {
    struct Caso {
        const char* nome;
        std::vector<int> produtosCaixas;   // product of boxes 601, 602, 603
        std::string ficam, movem, mensagem;
    };
    const std::vector<Caso> casos = {
        {"second box without target item", {1, 2, 1}, "602", "601,603",
         "Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
         "00000020 - PRODUTO 2"},
        {"two boxes of one product", {2, 2, 3}, "601,602,603", "",
         "Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
         "00000020 - PRODUTO 2\r00000030 - PRODUTO 3"},
    };
    int base = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int a = base, b = base + 1;
        base += 2;
        pedido(false, a, {1, 2, 3});
        pedido(false, b, {1});
        for (int i = 0; i < 3; ++i)
            caixa(false, a * 10 + i, a * 10 + c.produtosCaixas[i], c.produtosCaixas[i], 601 + i);
        PedidoTransferencia t = transferencia(a, b);
        for (const auto& cx : t.fonte) t.selecionadas.push_back(cx.idItemPedidoLote);
        ResultadoTransferencia r = TransferirCaixas(t);
        EXPECT_FALSE(r.abandonada);
        EXPECT_EQ(r.informacao, c.mensagem);
        EXPECT_EQ(caixasDe(false, a), c.ficam);
        EXPECT_EQ(caixasDe(false, b), c.movem);
        // The boxes that moved are logged also when others stayed, so that an undo finds them.
        EXPECT_EQ(v("SELECT COUNT(*) FROM VELTA_VEN.CONTROLE_ETIQUETA"), std::to_string(r.movidas.size()));
        x("DELETE FROM VELTA_VEN.ITEM_PEDIDO_LOTE");
        x("DELETE FROM VELTA_VEN.CONTROLE_ETIQUETA");
    }
}

// Every moved box gets a control row; moving them back deletes the rows.
TEST_F(TransferenciaCaixas, ControlLogFollowsEveryMovedBoxAndIsUndoneByTheWayBack) {
    pedido(false, 1, {1});
    pedido(false, 2, {1});
    for (int i = 0; i < 3; ++i) caixa(false, i + 1, 11, 1, 701 + i);
    PedidoTransferencia ida = transferencia(1, 2);
    for (const auto& c : ida.fonte) ida.selecionadas.push_back(c.idItemPedidoLote);
    EXPECT_EQ(TransferirCaixas(ida).movidas.size(), 3u);
    EXPECT_EQ(controle(), "701:1>2:RUI;702:1>2:RUI;703:1>2:RUI");
    PedidoTransferencia volta = transferencia(2, 1);
    volta.todas = true;
    EXPECT_EQ(TransferirCaixas(volta).movidas.size(), 3u);
    EXPECT_EQ(controle(), "");
    EXPECT_EQ(caixasDe(false, 1), "701,702,703");
}

// Each pair of places: the box lands under the target item, the items are
// recalculated on their side, and the master's replication mode is on only
// while its writes run.
TEST_F(TransferenciaCaixas, EachPairOfPlacesMovesAndRecalculates) {
    std::vector<std::string> flagDentro;
    auto& reg = sessao->registry();
    const auto* original = reg.find("VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO");
    ASSERT_NE(original, nullptr);
    auto corpo = original->body;
    reg.addProcedure("VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO", {db::sqlite::in("ID")},
                     [&flagDentro, corpo](db::sqlite::CallContext& ctx) {
                         flagDentro.push_back(ctx.link() + "=" + ctx.state().flag(suitedb::packages::kReplicationFlag).toString());
                         corpo(ctx);
                     });
    struct Caso {
        bool fonteRemota, alvoRemoto;
    };
    int seq = 20;
    for (const Caso c : {Caso{false, false}, Caso{false, true}, Caso{true, false}, Caso{true, true}}) {
        SCOPED_TRACE(std::to_string(c.fonteRemota) + ">" + std::to_string(c.alvoRemoto));
        const int a = seq, b = seq + 1;
        seq += 2;
        pedido(c.fonteRemota, a, {1});
        pedido(c.alvoRemoto, b, {1});
        caixa(c.fonteRemota, a * 100, a * 10 + 1, 1, 800 + a, 3.5);
        x("INSERT INTO VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, NUMERO_CAIXA, "
          "SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3)",
          {Variant(a), Variant(800 + a), Variant(a)});
        flagDentro.clear();
        PedidoTransferencia t = transferencia(a, b, c.fonteRemota, c.alvoRemoto);
        ASSERT_EQ(t.fonte.size(), 1u);
        EXPECT_EQ(t.fonte[0].tipo, c.fonteRemota ? kRemoto : kLocal);
        t.todas = true;
        ResultadoTransferencia r = TransferirCaixas(t);
        EXPECT_EQ(r.movidas.size(), 1u);
        EXPECT_EQ(caixasDe(c.fonteRemota, a), "");
        EXPECT_EQ(caixasDe(c.alvoRemoto, b), std::to_string(800 + a));
        const std::string B = at(c.alvoRemoto);
        EXPECT_EQ(v("SELECT EXPEDIDO || '/' || QUANTIDADE_EXPEDIDA || '/' || PESO_EXPEDIDO FROM VELTA_VEN.ITEM_PEDIDO" + B +
                    " WHERE SEQUENCIAL_ITEM_PEDIDO = :1",
                    {Variant(b * 10 + 1)}),
                  "1/1/3,5");
        if (c.fonteRemota != c.alvoRemoto) {
            // Copied with a new id from the target side's sequence, liberated and created by the user.
            EXPECT_NE(v("SELECT ID_ITEM_PEDIDO_LOTE FROM VELTA_VEN.ITEM_PEDIDO_LOTE" + B + " WHERE NUMERO_CAIXA = :1",
                        {Variant(800 + a)}),
                      std::to_string(a * 100));
            EXPECT_EQ(v("SELECT LIBERADO || '/' || USUARIO_CRIACAO || '/' || ID_LOTE FROM VELTA_VEN.ITEM_PEDIDO_LOTE" + B +
                        " WHERE NUMERO_CAIXA = :1",
                        {Variant(800 + a)}),
                      "1/RUI/77");
        }
        if (c.fonteRemota && c.alvoRemoto) {
            EXPECT_EQ(flagDentro, std::vector<std::string>{"MASTER=1"});
        } else if (!c.fonteRemota && !c.alvoRemoto) {
            EXPECT_EQ(flagDentro, std::vector<std::string>{"="});
        }
        EXPECT_EQ(v("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE@MASTER || VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL"),
                  "00");
        // The local source order's category keeps consistency rows: those of the box are gone. (The
        // category is read in the local database, so a source order at the master keeps them.)
        EXPECT_EQ(v("SELECT COUNT(*) FROM VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = :1",
                    {Variant(800 + a)}),
                  c.fonteRemota ? "1" : "0");
    }
}

// The source items are recalculated by hand, not in the cancellation mode.
TEST_F(TransferenciaCaixas, SourceItemsRecalculatedOutsideTheCancellationOnly) {
    for (bool cancelamento : {false, true}) {
        SCOPED_TRACE(cancelamento);
        const int a = cancelamento ? 3 : 1, b = a + 1;
        pedido(false, a, {1});
        pedido(false, b, {1});
        x("UPDATE VELTA_VEN.ITEM_PEDIDO SET QUANTIDADE_EXPEDIDA = 5 WHERE SEQUENCIAL_PEDIDO = :1", {Variant(a)});
        caixa(false, a, a * 10 + 1, 1, 100 + a);
        PedidoTransferencia t = transferencia(a, b);
        t.todas = true;
        t.cancelamento = cancelamento;
        EXPECT_EQ(TransferirCaixas(t).movidas.size(), 1u);
        EXPECT_EQ(v("SELECT QUANTIDADE_EXPEDIDA FROM VELTA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = :1", {Variant(a)}),
                  cancelamento ? "5" : "0");
    }
}

// A failure in the middle (the recalculation at the master) leaves both files
// as they were, closes the bracket and is raised with its message.
TEST_F(TransferenciaCaixas, FailureInTheMiddleLeavesBothFilesAsBefore) {
    pedido(false, 1, {1});
    pedido(true, 2, {1});
    caixa(false, 1, 11, 1, 901);
    caixa(false, 2, 11, 1, 902);
    sessao->registry().addProcedure("VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", {db::sqlite::in("ID")},
                                    [](db::sqlite::CallContext& ctx) {
                                        if (!ctx.link().empty()) throw core::DatabaseError(20001, "falha no master");
                                    });
    PedidoTransferencia t = transferencia(1, 2, false, true);
    t.todas = true;
    try {
        TransferirCaixas(t);
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("falha no master"), std::string::npos);
    }
    EXPECT_EQ(caixasDe(false, 1), "901,902");
    EXPECT_EQ(caixasDe(true, 2), "");
    EXPECT_EQ(controle(), "");
    EXPECT_FALSE(modulo->inTransaction());
    EXPECT_EQ(v("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE@MASTER || VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL"), "00");
}

// A transaction the caller had open is taken over and committed with the transfer.
TEST_F(TransferenciaCaixas, CallersTransactionIsTakenAndCommitted) {
    pedido(false, 1, {1});
    pedido(false, 2, {1});
    caixa(false, 1, 11, 1, 951);
    modulo->startTransaction();
    x("UPDATE VELTA_VEN.PEDIDO SET NUMERO_PEDIDO = 99 WHERE SEQUENCIAL_PEDIDO = 1");
    PedidoTransferencia t = transferencia(1, 2);
    t.todas = true;
    TransferirCaixas(t);
    EXPECT_FALSE(modulo->inTransaction());
    modulo->rollback();
    EXPECT_EQ(v("SELECT NUMERO_PEDIDO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 1"), "99");
    EXPECT_EQ(caixasDe(false, 2), "951");
}

// Order and item lookups: local first, then the master; the filters of each side.
TEST_F(TransferenciaCaixas, LookupsFallBackToTheMaster) {
    pedido(false, 1, {1});
    pedido(true, 2, {2});
    pedido(false, 3, {}, "F");
    pedido(false, 4, {});
    EXPECT_EQ(LocalizarPedido(1, true, false)->lugar, kLocal);
    EXPECT_EQ(LocalizarPedido(1, true, false)->cliente, "CLIENTE UM");
    EXPECT_EQ(LocalizarPedido(2, false, false)->lugar, kRemoto);
    EXPECT_FALSE(LocalizarPedido(3, true, false));
    EXPECT_EQ(LocalizarPedido(3, true, true)->lugar, kLocal);
    EXPECT_FALSE(LocalizarPedido(3, false, true));
    EXPECT_FALSE(LocalizarPedido(9, true, false));
    EXPECT_EQ(LocalizarItem(2, "20", true)->lugar, kRemoto);
    EXPECT_EQ(LocalizarItem(2, "20", true)->sequencialItemPedido, 22);
    EXPECT_EQ(LocalizarItem(1, "0", true)->descricao, "PRODUTO 1");
    EXPECT_FALSE(LocalizarItem(1, "30", true));
    EXPECT_FALSE(LocalizarItem(4, "0", true));
    EXPECT_EQ(LocalizarItem(4, "0", false)->lugar, kLocal);
    x("UPDATE VELTA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = 1");
    x("INSERT INTO VELTA_VEN.GRUPO_PRODUTO@MASTER (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) "
      "VALUES (1, 3, 2)");
    EXPECT_TRUE(PossuiComposto(1, kLocal));
    EXPECT_FALSE(PossuiComposto(2, kRemoto));
    EXPECT_TRUE(PossuiSimilar(2, kRemoto));
    EXPECT_FALSE(PossuiSimilar(1, kLocal));
}

} // namespace

// ---- the screen, with the scripted backend ---------------------------------
#include <sstream>

#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "ui/data/dbgrid.h"
#include "ui/testing/scripted_backend.h"

namespace {

class TelaTransferencia : public TransferenciaCaixas {
protected:
    void SetUp() override {
        TransferenciaCaixas::SetUp();
        tela = ui::make<TF_ExportacaoProdutosExpedidos>(&ui::application());
        tela->FormCreate(tela);
    }
    void TearDown() override {
        delete tela;
        TransferenciaCaixas::TearDown();
    }
    ui::testing::ScriptedBackend ui;
    TF_ExportacaoProdutosExpedidos* tela = nullptr;
};

// In the cancellation mode the show handler moves every box to the new order
// without a question; closing finds the origin empty.
TEST_F(TelaTransferencia, CancellationMovesEverythingAndReportsFinished) {
    pedido(false, 1, {1, 2}, "F");
    pedido(false, 2, {1, 2});
    caixa(false, 1, 11, 1, 301);
    caixa(false, 2, 12, 2, 302);
    int vistos = 0;
    ui.onModal("F_ExportacaoProdutosExpedidos")
        .verify([&](ui::Form&) {
            ++vistos;
            EXPECT_EQ(caixasDe(false, 2), "301,302");
            EXPECT_FALSE(tela->nedtPedOrigem->enabled());
        })
        .close();
    tela->SetarPedidoOrigemDestino(1, 2);
    EXPECT_EQ(vistos, 1);
    EXPECT_TRUE(tela->vFinalizadaTransferencia);
    EXPECT_EQ(controle(), "301:1>2:RUI;302:1>2:RUI");
    EXPECT_TRUE(ui.messages().empty());
}

// Zero as either order does nothing and shows nothing.
TEST_F(TelaTransferencia, ZeroOrderNumbersDoNothing) {
    for (auto [o, d] : {std::pair{0.0, 2.0}, std::pair{1.0, 0.0}}) {
        tela->SetarPedidoOrigemDestino(o, d);
        EXPECT_TRUE(tela->DesfazerTransferenciaPedidoOrigemDestino(o, d));
    }
    EXPECT_FALSE(tela->executandoCancelamentoNFe);
    EXPECT_TRUE(ui.formsShown().empty());
}

// Undoing moves the boxes back; with a similar product in the origin it moves
// nothing and answers False while boxes remain under the destination.
TEST_F(TelaTransferencia, UndoMovesBackOrRefusesWithSimilarProducts) {
    pedido(false, 1, {1});
    pedido(false, 2, {1});
    caixa(false, 1, 21, 1, 401);
    EXPECT_TRUE(tela->DesfazerTransferenciaPedidoOrigemDestino(1, 2));
    EXPECT_EQ(caixasDe(false, 1), "401");
    EXPECT_TRUE(ui.formsShown().empty());

    auto outra = std::unique_ptr<TF_ExportacaoProdutosExpedidos>(ui::make<TF_ExportacaoProdutosExpedidos>(nullptr));
    x("INSERT INTO VELTA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (1, 1, 2)");
    caixa(false, 2, 21, 1, 402);
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(outra->DesfazerTransferenciaPedidoOrigemDestino(1, 2));
    EXPECT_EQ(caixasDe(false, 2), "402");
}

// Leaving the destination with both orders empty; every transfer button with
// the origin item chosen and the destination item at 0.
TEST_F(TelaTransferencia, FieldAndButtonMessages) {
    ui.onMessage("Pedido de Origem e Destino iguais, verifique!").answer(ui::mrOk);
    tela->nedtPedDestinoExit(tela->nedtPedDestino);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Pedido de Origem e Destino iguais, verifique!"});

    pedido(false, 1, {1});
    pedido(false, 2, {1});
    caixa(false, 1, 11, 1, 501);
    caixa(false, 2, 21, 1, 502);
    tela->nedtPedOrigem->setText("1");
    tela->nedtPedOrigemExit(nullptr);
    tela->Edt_ItemOrigem->setText("10");
    tela->Edt_ItemOrigemExit(nullptr);
    tela->nedtPedDestino->setText("2");
    tela->nedtPedDestinoExit(nullptr);
    tela->Edt_ItemDestino->setText("0");
    tela->Edt_ItemDestinoExit(nullptr);
    EXPECT_TRUE(tela->btnOrigemDestino->enabled());
    EXPECT_TRUE(tela->btnDestinoOrigemTodos->enabled());
    ui.clearRecords();
    ui.onMessageContaining("Deseja transferir").answer(ui::mrYes).always();
    ui.onMessage("Selecione o item de destino!").answer(ui::mrOk).always();
    tela->btnOrigemDestinoClick(nullptr);
    tela->btnOrigemDestinoTodosClick(nullptr);
    tela->btnDestinoOrigemClick(nullptr);
    tela->btnDestinoOrigemTodosClick(nullptr);
    int vezes = 0;
    for (const auto& m : ui.messages()) vezes += m == "Selecione o item de destino!";
    EXPECT_EQ(vezes, 4);
    EXPECT_EQ(caixasDe(false, 1), "501");
    EXPECT_EQ(caixasDe(false, 2), "502");
}

// A transfer moves the boxes picked by Ctrl+click in the source's grid, or
// its current row when none is picked, either way.
TEST_F(TelaTransferencia, TransferMovesThePickedBoxesElseTheCurrentOne) {
    struct Caso {
        const char* nome;
        bool paraDestino;
        std::vector<int> picadas;
        int atual;
        const char* ficam;
        const char* chegam;
    };
    const Caso casos[] = {
        {"two picked in the origin", true, {1, 3}, 2, "2", "1,3,9"},
        {"none picked in the origin", true, {}, 2, "1,3", "2,9"},
        {"one picked in the destination", false, {3}, 1, "1,2", "3,9"},
    };
    ui.onMessageContaining("Deseja transferir").answer(ui::mrYes).always();
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Orders 10k+1 (origin) and 10k+2 (destination), one item of product 1
        // each; the source holds boxes n*100+1..3 (shown as 1..3), the target 9.
        ++k;
        const int origem = 10 * k + 1, destino = 10 * k + 2;
        const int fonte = c.paraDestino ? origem : destino, alvo = c.paraDestino ? destino : origem;
        pedido(false, origem, {1});
        pedido(false, destino, {1});
        for (int n = 1; n <= 3; ++n) caixa(false, 100 * k + n, fonte * 10 + 1, 1, 100 * k + n);
        caixa(false, 100 * k + 9, alvo * 10 + 1, 1, 100 * k + 9);
        tela->nedtPedOrigem->setText(std::to_string(origem));
        tela->nedtPedOrigemExit(nullptr);
        tela->Edt_ItemOrigem->setText("10");
        tela->Edt_ItemOrigemExit(nullptr);
        tela->nedtPedDestino->setText(std::to_string(destino));
        tela->nedtPedDestinoExit(nullptr);
        tela->Edt_ItemDestino->setText("10");
        tela->Edt_ItemDestinoExit(nullptr);
        db::Query* q = c.paraDestino ? tela->Q_Origem : tela->Q_Destino;
        ui::data::DBGrid* grade = c.paraDestino ? tela->cxGridOrigem : tela->cxGridDestino;
        for (int n : c.picadas) {
            ASSERT_TRUE(q->locate("NUMERO_CAIXA", Variant(double(100 * k + n))));
            grade->clickCell(grade->currentRow(), 0, ui::Shift::Ctrl);
        }
        EXPECT_EQ(grade->selectedRowCount(), static_cast<int>(c.picadas.size()));
        ASSERT_TRUE(q->locate("NUMERO_CAIXA", Variant(double(100 * k + c.atual))));
        if (c.paraDestino)
            tela->btnOrigemDestinoClick(nullptr);
        else
            tela->btnDestinoOrigemClick(nullptr);
        // Shown without the hundreds of the case.
        const auto curtas = [&](int pedido) {
            std::string r, n;
            std::istringstream numeros(caixasDe(false, pedido));
            while (std::getline(numeros, n, ','))
                r += (r.empty() ? "" : ",") + std::to_string(std::stoi(n) - 100 * k);
            return r;
        };
        EXPECT_EQ(curtas(fonte), c.ficam);
        EXPECT_EQ(curtas(alvo), c.chegam);
        // The lists are read again: nothing stays picked.
        EXPECT_EQ(grade->selectedRowCount(), 0);
    }
}

} // namespace

namespace {

// Product codes are text: the origin order of the cancellation has a similar
// product, so its boxes go item by item; the code typed in the item fields
// picks the product's boxes as typed ("007" is not "7"), "" and "0" stand for
// every product (refused for such an origin), and closing reports whether the
// origin has no box left without keeping the screen open.
class TelaItemAItem : public TelaTransferencia {
protected:
    void SetUp() override {
        TelaTransferencia::SetUp();
        for (auto [seq, codigo] : {std::pair{11, "P1"}, std::pair{12, "PB200"}, std::pair{13, "007"}, std::pair{14, "7"}})
            x("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:1, :2, :3)",
              {Variant(seq), Variant(codigo), Variant(std::string("PRODUTO ") + codigo)});
        x("INSERT INTO VELTA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) "
          "VALUES (1, 11, 12)");
    }
    // Origin `a` (invoiced) and destination `b`, each with one item of every
    // product above; boxes numbered 1000*a + product under the origin's items.
    void pedidos(int a, int b, const std::vector<int>& produtosComCaixa) {
        pedido(false, a, {11, 12, 13, 14}, "F");
        pedido(false, b, {11, 12, 13, 14});
        for (int p : produtosComCaixa) caixa(false, a * 100 + p, a * 10 + p, p, a * 1000 + p);
    }
};

TEST_F(TelaItemAItem, TheTypedCodePicksItsProductsBoxesAndTheScreenCloses) {
    struct Caso {
        const char* codigo;
        std::vector<int> comCaixa;  // products with a box in the origin
        const char* rotulo;         // the origin item's label afterwards
        std::vector<int> movidos;   // products whose box went to the destination
        bool finalizada;
        bool similar;               // the similar-product refusal was shown
    };
    const std::vector<Caso> casos = {
        {"P1", {11, 12}, "PRODUTO P1", {11}, false, false},
        {"PB200", {12}, "PRODUTO PB200", {12}, true, false},
        {"007", {13, 14}, "PRODUTO 007", {13}, false, false},
        {" 7 ", {14}, "PRODUTO 7", {14}, true, false},
        {"", {11, 13}, "", {}, false, true},
        {"0", {11}, "", {}, false, true},
    };
    ui.onMessageContaining("Deseja transferir").answer(ui::mrYes).always();
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("code '") + c.codigo + "'");
        const int a = 100 + 2 * k, b = a + 1;
        ++k;
        pedidos(a, b, c.comCaixa);
        auto t = std::unique_ptr<TF_ExportacaoProdutosExpedidos>(ui::make<TF_ExportacaoProdutosExpedidos>(nullptr));
        t->FormCreate(t.get());
        ui.clearRecords();
        const std::string recusa =
            "O Pedido Origem possui itens com produto similar! É necessário transferir item a item!";
        if (c.similar) ui.onMessage(recusa).answer(ui::mrOk).always();
        std::string rotulo;
        int vistos = 0;
        ui.onModal("F_ExportacaoProdutosExpedidos")
            .verify([&](ui::Form&) {
                ++vistos;
                // Nothing moved by itself: the origin goes item by item.
                EXPECT_EQ(caixasDe(false, b), "");
                EXPECT_TRUE(t->Edt_ItemOrigem->enabled());
            })
            // Leaving the origin item sends the focus to the destination order.
            .setText("Edt_ItemOrigem", c.codigo)
            .focus("Edt_ItemDestino")
            .setText("Edt_ItemDestino", c.codigo)
            .focus("cxGridOrigem")
            .run([&](ui::Form&) {
                rotulo = t->lb_ItemOrigem->caption();
                if (!c.similar) t->btnOrigemDestinoTodos->click();
            })
            .close();
        t->SetarPedidoOrigemDestino(a, b);
        EXPECT_EQ(vistos, 1);
        if (!c.similar) {
            EXPECT_EQ(rotulo, c.rotulo);
        }
        std::string esperados;
        for (int p : c.movidos) esperados += (esperados.empty() ? "" : ",") + std::to_string(a * 1000 + p);
        EXPECT_EQ(caixasDe(false, b), esperados);
        EXPECT_EQ(t->vFinalizadaTransferencia, c.finalizada);
        // No message besides the refusal of the similar origin (once each
        // time the focus leaves the origin item).
        const auto m = ui.messages();
        EXPECT_EQ(m.empty(), !c.similar);
        EXPECT_EQ(std::count(m.begin(), m.end(), recusa), static_cast<long>(m.size()));
    }
}

// Leaving the destination order field: the order is looked up first, and the
// comparison with the origin comes last.
TEST_F(TelaItemAItem, DestinationEqualToTheOriginIsReportedAfterItsLookup) {
    pedido(false, 1, {11});
    ui.onMessage("Pedido de Origem e Destino iguais, verifique!").answer(ui::mrOk);
    tela->nedtPedOrigem->setText("1");
    tela->nedtPedOrigemExit(nullptr);
    tela->nedtPedDestino->setText("1");
    tela->nedtPedDestinoExit(nullptr);
    EXPECT_EQ(tela->lblPedidoDestino->caption(), "CLIENTE UM");
    EXPECT_EQ(tela->link_PedidoDestino, kLocal);
    EXPECT_EQ(tela->pedidoDestinoAntigo, 0);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Pedido de Origem e Destino iguais, verifique!"});
}

// A failure while closing is shown and the screen closes all the same,
// reporting the transfer as not finished.
TEST_F(TelaItemAItem, AFailureWhileClosingIsShownAndTheScreenCloses) {
    pedidos(300, 301, {11});
    auto t = std::unique_ptr<TF_ExportacaoProdutosExpedidos>(ui::make<TF_ExportacaoProdutosExpedidos>(nullptr));
    t->FormCreate(t.get());
    std::string erro;
    ui.onMessageContaining("").ofType(ui::MsgDlgType::Error).then([&](const ui::MessageRequest& m) { erro = m.text; });
    ui.onModal("F_ExportacaoProdutosExpedidos")
        .verify([&](ui::Form&) {
            // The module's connection lost before the close step reads the items.
            modulo->close();
        })
        .close();
    t->SetarPedidoOrigemDestino(300, 301);
    EXPECT_FALSE(t->vFinalizadaTransferencia);
    EXPECT_FALSE(erro.empty());
    EXPECT_FALSE(t->visible());
}

} // namespace
