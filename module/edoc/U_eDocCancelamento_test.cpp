// The cancellation dialog over the e-document screen's selection, on the
// fixture database under the scripted backend; the box transfer is a
// recording stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edoc/operations/U_eDocCancelamento.h"
#include "core/errors.h"
#include "edoc/U_eDoc.h"
#include "framework/testing/BancoTeste.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using core::Variant;

constexpr const char* kJustificativa = "Cliente desistiu da compra";

class Cancelamento : public framework::testing::TelaTeste {
protected:
    Cancelamento() : fx(banco.database()) {
        e_ = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e_)});
        romaneio(1, 0);
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
    }
    ~Cancelamento() override {
        if (dlg) dlg->free();
        if (tela) tela->free();
    }
    // Notes of the company, each on an order of its own; `leitor` of them
    // have items read by the bar-code reader. The selection holds them all.
    std::vector<long long> notas(int n, int leitor, bool faturamento = true) {
        std::vector<long long> ids;
        Funcoes::LimpaClausulaIn(1);
        for (int i = 0; i < n; ++i) {
            const auto nota = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "A"});
            const long long pedido = 900 + static_cast<long long>(pedidos.size());
            pedidos.push_back(pedido);
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) "
                          "VALUES (:1, :1, :2)",
                          {Variant(pedido), Variant(e_)});
            banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                          "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :1, 1, 1, :2)",
                          {Variant(pedido), Variant(std::string(i < leitor ? "L" : "M"))});
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(pedido), Variant(*nota.nfe)});
            Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(*nota.nfe)));
            ids.push_back(*nota.nfe);
        }
        tela->TabSheetRomaneio->setTabVisible(faturamento);
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
        tela->Q_ParametrosVendas->close();
        tela->Q_ParametrosVendas->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        tela->Q_ParametrosVendas->open();
        vDadosCancelamento = {};
        dlg = new TF_eDocCancelamento(*tela);
        dlg->transferir = [this](double o, double d) {
            transferencias.push_back({o, d});
            return transferenciaCompleta;
        };
        dlg->desfazer = [this](double o, double d) {
            desfeitas.push_back({o, d});
            return desfazCompleto;
        };
        return ids;
    }
    void parametros(int exige, int automatica) {
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = :1, REALIZA_RECEPCAO_AUTO = :2 "
                      "WHERE CODIGO_EMPRESA = :3",
                      {Variant(exige), Variant(automatica), Variant(e_)});
    }
    // OK; false when it was refused.
    bool ok() {
        try {
            dlg->SpeedButton3Click(dlg->B_Sair);
        } catch (const core::Abort&) {
            return false;
        }
        return vDadosCancelamento.cancelamento_nota;
    }
    std::vector<std::string> mensagens() { return ui.messages(); }
    // A shipping list of the company; `expedido` 1 when it left.
    void romaneio(long long numero, int expedido) {
        banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (:1, :2, :3)",
                      {Variant(numero), Variant(e_), Variant(expedido)});
    }
    // An approved order of the company on a shipment, with one item of a product.
    long long pedidoDestino(long long pedido, long long produto = 0, long long lista = 1) {
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SITUACAO, "
                      "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, :2, 'A', :3)",
                      {Variant(pedido), Variant(e_), Variant(lista)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                      "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :1, :2, 1, 'L')",
                      {Variant(pedido), Variant(produto)});
        return pedido;
    }

    suitedb::testing::Fixture fx;
    TF_eDoc* tela = nullptr;
    TF_eDocCancelamento* dlg = nullptr;
    std::vector<long long> pedidos;
    std::vector<std::pair<double, double>> transferencias, desfeitas;
    bool transferenciaCompleta = true, desfazCompleto = true;
    int e_ = 0;
};

TEST_F(Cancelamento, PaineisDeCadaModo) {
    struct Caso {
        const char* nome;
        int notas, leitor, exige, automatica;
        bool faturamento;
        bool motivo, recepcao, recepcaoEditavel, destino, grade;
    };
    const Caso casos[] = {
        {"sem itens de leitor", 1, 0, 1, 0, true, false, false, false, false, false},
        {"aba de romaneio escondida", 1, 1, 1, 0, false, false, false, false, false, false},
        {"um documento, recepção exigida", 1, 1, 1, 0, true, true, true, true, true, false},
        {"um documento, recepção não exigida", 1, 1, 0, 0, true, true, true, false, true, false},
        {"vários, recepção exigida", 2, 2, 1, 0, true, true, false, false, false, true},
        {"vários, sem exigência nem automática", 2, 2, 0, 0, true, true, false, false, false, false},
        {"vários, recepção automática", 2, 2, 0, 1, true, true, false, false, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        parametros(c.exige, c.automatica);
        notas(c.notas, c.leitor, c.faturamento);
        dlg->FormShow(dlg);
        EXPECT_EQ(dlg->pnlMotivoCancelamento->visible(), c.motivo);
        EXPECT_EQ(dlg->pnlRecepcaoFisica->visible(), c.recepcao);
        EXPECT_EQ(dlg->edtRecepcaoFisica->enabled(), c.recepcaoEditavel);
        EXPECT_EQ(dlg->pnlPedidoDestino->visible(), c.destino);
        EXPECT_EQ(dlg->pnlDocumentosItensLeitor->visible(), c.grade);
        EXPECT_EQ(dlg->vVariosDocumentosComLeitor, c.grade);
        // Only the documents with reader items are listed meanwhile.
        int listados = 0;
        for (tela->Q_NFeSelecionada->first(); !tela->Q_NFeSelecionada->eof(); tela->Q_NFeSelecionada->next())
            ++listados;
        EXPECT_EQ(listados, c.leitor);
        dlg->free();
        dlg = nullptr;
    }
}

TEST_F(Cancelamento, JustificativaDeQuatorzeEQuinzeCaracteres) {
    notas(1, 0);
    dlg->FormShow(dlg);
    ui.onMessage("A justificativa deve conter mais de 15 caracteres!").answer(ui::mrOk);
    dlg->MemoJustificativaCancelamento->setText("Nota com erro.");   // 14
    EXPECT_FALSE(ok());
    dlg->MemoJustificativaCancelamento->setText("Nota com erros.");   // 15
    EXPECT_TRUE(ok());
    // Without reader items: motive D, reception and destination 0.
    EXPECT_EQ(vDadosCancelamento.justificativa, "Nota com erros.");
    EXPECT_EQ(vDadosCancelamento.motivo, "D");
    EXPECT_EQ(vDadosCancelamento.id_recepcao_produto, 0);
    EXPECT_EQ(vDadosCancelamento.sequencial_pedido_destino, 0);
    // The selection lists every note again, and the company's NF-e asks no reprint.
    EXPECT_FALSE(tela->Q_NFeSelecionada->filtered());
    EXPECT_EQ(vDadosCancelamento.reimprime, 0);
}

TEST_F(Cancelamento, RecepcaoExigidaEFechada) {
    parametros(1, 0);
    notas(1, 1);
    dlg->FormShow(dlg);
    dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    ui.onMessage("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                 "encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!")
        .answer(ui::mrOk);
    EXPECT_FALSE(ok());
    // A reception of another invoice is refused; then a closed one of this invoice.
    banco.executa("INSERT INTO VELTA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, "
                  "NOTA_FISCAL, TIPO_RECEPCAO, DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) "
                  "VALUES (77, :1, 1, 1, 'N', SYSDATE, 123456)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                  "SEQUENCIAL_PRODUTO) VALUES (1, 77, 1)");
    dlg->edtRecepcaoFisica->setText("77");
    ui.onMessage("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                 "verifique!")
        .answer(ui::mrOk);
    EXPECT_FALSE(dlg->ValidarRecepcaoFisica());
}

TEST_F(Cancelamento, VariosDocumentosNomeiamODocumentoSemRecepcaoOuDestino) {
    parametros(1, 0);
    const auto ids = notas(2, 2);
    dlg->FormShow(dlg);
    dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    db::Query& sel = *tela->Q_NFeSelecionada;
    sel.first();
    const std::string primeiro = sel.fieldByName("NUMERO_DOCUMENTO").asString();
    ui.onMessage("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                 "encerrada para Documento Nº " +
                 primeiro + ",\r e a mesma se encontra sem preenchimento! Por favor, verifique!")
        .answer(ui::mrOk);
    EXPECT_FALSE(ok());

    dlg->rdbNovoFaturamento->setChecked(true);
    dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    ui.onMessage("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino para "
                 "Documento Nº " +
                 primeiro + ",\r e o mesmo se encontra sem preenchimento! Por favor, verifique!")
        .answer(ui::mrOk);
    EXPECT_FALSE(ok());
    // Destinations given but no transfer made: refused; transfers done: confirmed.
    for (sel.first(); !sel.eof(); sel.next()) {
        sel.edit();
        sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(Variant(5000));
        sel.post();
    }
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(ok());
    // The row button moves each row's boxes; one left short keeps OK refused.
    ui.onMessage("Transferência Concluída").answer(ui::mrOk);
    sel.first();
    dlg->transferirLinha();
    sel.next();
    transferenciaCompleta = false;
    dlg->transferirLinha();
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(ok());
    transferenciaCompleta = true;
    ui.onMessage("Transferência Concluída").answer(ui::mrOk);
    sel.first();
    sel.next();
    dlg->transferirLinha();
    ASSERT_EQ(transferencias.size(), 3u);
    EXPECT_EQ(transferencias[0].second, 5000);
    EXPECT_TRUE(ok());
    EXPECT_EQ(vDadosCancelamento.motivo, "N");
    // The per-note destinations stay in the rows; none goes back in the answers.
    EXPECT_EQ(vDadosCancelamento.sequencial_pedido_destino, 0);
    EXPECT_TRUE(dlg->vVariosDocumentosComLeitor);
    (void)ids;
}

TEST_F(Cancelamento, NovoFaturamentoExigeATransferenciaESairADesfaz) {
    notas(1, 1);
    dlg->FormShow(dlg);
    dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    dlg->rdbNovoFaturamento->setChecked(true);
    dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    EXPECT_TRUE(dlg->btnTranferenciaExpedicao->visible());

    // The origin as destination is refused and the edit shows the previous order.
    banco.executa("UPDATE VELTA_VEN.PEDIDO SET SITUACAO = 'A', SEQUENCIAL_ROMANEIO = 1 WHERE SEQUENCIAL_PEDIDO = :1",
                  {Variant(pedidos[0])});
    dlg->edtPedidoDestino->setText(std::to_string(pedidos[0]));
    ui.onMessage("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ").answer(ui::mrOk);
    dlg->edtPedidoDestinoExit(dlg->edtPedidoDestino);
    EXPECT_EQ(dlg->edtPedidoDestino->text(), "");

    pedidoDestino(5000);
    dlg->edtPedidoDestino->setText("5000");
    dlg->edtPedidoDestinoExit(dlg->edtPedidoDestino);
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(ok());
    ui.onMessage("Transferência Concluída").answer(ui::mrOk);
    dlg->btnTranferenciaExpedicaoClick(dlg->btnTranferenciaExpedicao);
    ASSERT_EQ(transferencias.size(), 1u);
    EXPECT_EQ(transferencias[0], std::make_pair(double(pedidos[0]), 5000.0));
    EXPECT_TRUE(dlg->ckbRealizaTransferencia->checked());

    // "&Sair" moves the boxes back; a failing undo keeps the dialog open.
    desfazCompleto = false;
    EXPECT_FALSE(dlg->closeQuery());
    ASSERT_EQ(desfeitas.size(), 1u);
    desfazCompleto = true;
    EXPECT_TRUE(dlg->closeQuery());
    EXPECT_EQ(desfeitas.size(), 2u);
    EXPECT_EQ(desfeitas[1], std::make_pair(double(pedidos[0]), 5000.0));
}

TEST_F(Cancelamento, FecharPelaCaixaNaoDevolveNadaETiraOFiltro) {
    notas(2, 1);
    ui.onModal("F_eDocCancelamento")
        .type("MemoJustificativaCancelamento", kJustificativa)
        .verify([&](ui::Form&) { EXPECT_TRUE(tela->Q_NFeSelecionada->filtered()); })
        .close();
    dlg->showModal();
    EXPECT_FALSE(vDadosCancelamento.cancelamento_nota);
    EXPECT_TRUE(vDadosCancelamento.justificativa.empty());
    EXPECT_FALSE(tela->Q_NFeSelecionada->filtered());
}

TEST_F(Cancelamento, CadaVerificacaoDoPedidoDestino) {
    notas(1, 1);
    dlg->FormShow(dlg);
    dlg->rdbNovoFaturamento->setChecked(true);
    dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    // A product on its own, one in a group of similars and one of a composition.
    const long long material = banco.valor("SELECT MIN(CODIGO_MATERIAL) FROM VELTA_MAT.ITEM_ENTRADA").toInt();
    const long long comum = fx.produto({.material = material});
    const long long similar = fx.produto({.material = material});
    const long long composto = fx.produto({.material = material});
    banco.executa("INSERT INTO VELTA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) "
                  "VALUES (1, :1, :2)",
                  {Variant(similar), Variant(comum + 1000)});
    banco.executa("UPDATE VELTA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = :1",
                  {Variant(composto)});
    pedidoDestino(6001, similar);
    pedidoDestino(6002, composto);
    pedidoDestino(6003, comum);
    // An order read already.
    pedidoDestino(6004, comum);
    banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                  "SEQUENCIAL_PRODUTO) VALUES (1, 6004, :1)",
                  {Variant(comum)});
    const std::string composicao = "O Pedido de Destino informado possui itens de Composição ou Similares e será "
                                   "obrigado a fazer a transferência de produtos Expedidos manualmente!";
    struct Caso {
        const char* pedido;
        std::string mensagem;   // empty: accepted
    };
    const Caso casos[] = {
        {"7777", "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não "
                 "está na situação de Aprovado! Por favor, verifique!"},
        {"6001", composicao + " "},
        {"6002", composicao},
        {"6004", "Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!"},
        {"6003", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        dlg->edtPedidoDestino->setText(c.pedido);
        if (!c.mensagem.empty()) {
            ui.onMessage(c.mensagem).answer(ui::mrOk);
            // The destination checks stop the exit; the origin check only refuses the order.
            try {
                dlg->edtPedidoDestinoExit(dlg->edtPedidoDestino);
            } catch (const core::Abort&) {
            }
            EXPECT_EQ(dlg->newPedido, 0);
            // The refused number goes.
            EXPECT_EQ(dlg->edtPedidoDestino->text(), "");
        } else {
            dlg->edtPedidoDestinoExit(dlg->edtPedidoDestino);
            EXPECT_EQ(dlg->newPedido, 6003);
        }
    }
}

// A destination on a shipping list that left with boxes read is refused, in
// the single-document edit (emptied) and in the grid (the row's destination
// cleared); a list that has not left, or left without boxes, is accepted.
TEST_F(Cancelamento, PedidoDestinoEmRomaneioExpedido) {
    const std::string expedido =
        "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!";
    const std::string expedicao =
        "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!";
    struct Caso {
        const char* nome;
        int expedidoLista;       // the list's EXPEDIDO
        bool caixasOutro;        // boxes read for another order of the list
        bool caixasDestino;      // boxes read for the destination itself
        const std::string* mensagem;   // null: accepted
    };
    const Caso casos[] = {
        {"lista expedida, caixas de outro pedido", 1, true, false, &expedido},
        {"lista expedida, caixas de outro pedido e do destino", 1, true, true, &expedido},
        {"lista expedida, caixas do destino", 1, false, true, &expedicao},
        {"lista expedida sem caixas", 1, false, false, nullptr},
        {"lista não expedida, caixas de outro pedido", 0, true, false, nullptr},
    };
    long long lista = 10;
    for (const bool grade : {false, true}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (grade ? " (grade)" : " (um documento)"));
            ++lista;
            const long long destino = 7000 + lista * 10;
            romaneio(lista, c.expedidoLista);
            pedidoDestino(destino, 0, lista);
            pedidoDestino(destino + 1, 0, lista);
            auto caixa = [&](long long pedido) {
                banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                              "SEQUENCIAL_PRODUTO) VALUES (:1, :1, 0)",
                              {Variant(pedido)});
            };
            if (c.caixasOutro) caixa(destino + 1);
            if (c.caixasDestino) caixa(destino);

            parametros(grade ? 1 : 0, 0);
            notas(grade ? 2 : 1, grade ? 2 : 1);
            dlg->FormShow(dlg);
            dlg->rdbNovoFaturamento->setChecked(true);
            dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
            ASSERT_EQ(dlg->vVariosDocumentosComLeitor, grade);
            db::Query& sel = *tela->Q_NFeSelecionada;
            sel.first();
            if (grade) {
                sel.edit();
                sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(Variant(destino));
                sel.post();
            } else {
                dlg->edtPedidoDestino->setText(std::to_string(destino));
            }
            if (c.mensagem) ui.onMessage(*c.mensagem).answer(ui::mrOk);
            EXPECT_EQ(dlg->ValidaPedidoDestino(), c.mensagem == nullptr);
            if (grade) {
                EXPECT_EQ(sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").isNull(), c.mensagem != nullptr);
            } else {
                EXPECT_EQ(dlg->edtPedidoDestino->text(), c.mensagem ? "" : std::to_string(destino));
            }
            dlg->free();
            dlg = nullptr;
        }
    }
}

TEST_F(Cancelamento, EnterNaGradeConfereALinhaEDesce) {
    parametros(1, 0);
    notas(2, 2);
    dlg->FormShow(dlg);
    dlg->rdbNovoFaturamento->setChecked(true);
    dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    db::Query& sel = *tela->Q_NFeSelecionada;
    sel.first();
    sel.edit();
    sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(Variant(7777));
    sel.post();
    dlg->cxGrid2Level1NotasFat->setSelectedIndex(2);
    ui::Key k = ui::VK_RETURN;
    ui.onMessageContaining("não é valido, não possui Romaneio").answer(ui::mrOk);
    dlg->cxGrid2Level1NotasFat->OnKeyDown(dlg->cxGrid2Level1NotasFat, k, ui::ShiftState{});
    EXPECT_EQ(k, 0);
    EXPECT_TRUE(sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").isNull());
    pedidoDestino(6003);
    sel.edit();
    sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(Variant(6003));
    sel.post();
    const std::string primeiro = sel.fieldByName("NUMERO_DOCUMENTO").asString();
    k = ui::VK_RETURN;
    dlg->cxGrid2Level1NotasFat->OnKeyDown(dlg->cxGrid2Level1NotasFat, k, ui::ShiftState{});
    EXPECT_NE(sel.fieldByName("NUMERO_DOCUMENTO").asString(), primeiro);
}

TEST_F(Cancelamento, PesquisasPreenchemOCampoOuALinha) {
    parametros(1, 0);
    notas(1, 1);
    dlg->FormShow(dlg);
    std::vector<std::pair<std::string, core::Variant>> recebidos;
    dlg->pesquisa = [&](const std::string&, const std::vector<std::pair<std::string, core::Variant>>& v, int) {
        recebidos = v;
        return Variant(0);
    };
    dlg->spBtnPesquisaRecepFisicaClick(dlg->spBtnPesquisaRecepFisica);
    // The company and the invoice go bound.
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0].first, "CODIGO_EMPRESA");
    EXPECT_EQ(recebidos[0].second.toInt(), e_);
    pedidoDestino(6003);
    dlg->rdbNovoFaturamento->setChecked(true);
    dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    dlg->pesquisa = [](const std::string& sql, const std::vector<std::pair<std::string, core::Variant>>&, int campo) {
        EXPECT_EQ(campo, 2);
        EXPECT_NE(sql.find("\"Nome Fantasia\""), std::string::npos);
        return Variant(6003);
    };
    dlg->spBtnPesquisaPedidoDestinoClick(dlg->spBtnPesquisaPedidoDestino);
    EXPECT_EQ(dlg->edtPedidoDestino->text(), "6003");
    EXPECT_EQ(dlg->oldPedido, 6003);
}

} // namespace
