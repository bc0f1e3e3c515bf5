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

// At 26 characters it passes the length check, so a refusal in a test that uses it comes from some
// other rule.
constexpr const char* kJustificativa = "Cliente desistiu da compra";

// Common ground of the tests. The constructor makes the company, its parameters, shipping list 1
// and the e-document screen; notas() then fills the selection and builds a new dialog over it,
// with both box callbacks replaced by recorders. A test calls parametros() first, then notas(),
// then the dialog's FormShow, and from there works the controls or ok(). What the dialog answers
// is read from the global vDadosCancelamento.
class Cancelamento : public framework::testing::TelaTeste {
protected:
    Cancelamento() : fx(banco.database()) {
        e_ = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e_)});
        // List 1 has not left and is the default list of pedidoDestino(), so a destination made
        // without naming a list has an acceptable one.
        romaneio(1, 0);
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
    }
    ~Cancelamento() override {
        // The dialog goes first because it was built on the screen and works on its queries. A
        // test that frees the dialog itself sets `dlg` to null, or calls notas() again, so that it
        // is not freed twice.
        if (dlg) dlg->free();
        if (tela) tela->free();
    }
    // Notes of the company, each on an order of its own; `leitor` of them
    // have items read by the bar-code reader. The selection holds them all.
    std::vector<long long> notas(int n, int leitor, bool faturamento = true) {
        std::vector<long long> ids;
        // A test may call notas() several times. Without this the documents of the earlier call
        // would stay in the selection and be listed with the new ones.
        Funcoes::LimpaClausulaIn(1);
        for (int i = 0; i < n; ++i) {
            const auto nota = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "A", .emitente = 1});
            // Numbering goes on from the orders of earlier calls in the same test, since `pedidos`
            // is not emptied: after one note on 900, a call for two gives 901 and 902. Tests that
            // write 900 and 901 literally depend on a first call.
            const long long pedido = 900 + static_cast<long long>(pedidos.size());
            pedidos.push_back(pedido);
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) "
                          "VALUES (:1, :1, :2)",
                          {Variant(pedido), Variant(e_)});
            // The item's key is the order's own number, which is what lets caixas(), caixasDe()
            // and moveCaixas() take an order where the table holds an item. The first `leitor`
            // orders get an "L" item and the others an "M" one: notas(2, 1) on a new fixture makes
            // 900 a reader order and 901 not.
            banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                          "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :1, 1, 1, :2)",
                          {Variant(pedido), Variant(std::string(i < leitor ? "L" : "M"))});
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_PEDIDO = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(pedido), Variant(*nota.nfe)});
            Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(*nota.nfe)));
            ids.push_back(*nota.nfe);
        }
        // Hiding this tab leaves the dialog with the justification alone even when there are
        // reader items, as the second case of PaineisDeCadaModo expects.
        tela->TabSheetRomaneio->setTabVisible(faturamento);
        // Both queries are closed and opened again so that they read the rows just written; this
        // is also why parametros() has to run before notas().
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
        tela->Q_ParametrosVendas->close();
        tela->Q_ParametrosVendas->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        tela->Q_ParametrosVendas->open();
        // The answers are global and outlive a dialog. Cleared here, a confirmation left by an
        // earlier dialog cannot make ok() return true.
        vDadosCancelamento = {};
        // The old pointer is overwritten, not freed: a test that calls notas() again must free the
        // previous dialog first.
        dlg = new TF_eDocCancelamento(*tela);
        // The order items carry the order's number: the boxes move between them.
        dlg->transferir = [this](double o, double d) {
            // The call is recorded and the boxes are moved whatever the answer will be.
            // `transferenciaCompleta` set to false changes just the returned value, which tells
            // the dialog that something stayed behind.
            transferencias.push_back({o, d});
            moveCaixas(o, d);
            return transferenciaCompleta;
        };
        dlg->desfazer = [this](double o, double d) {
            // The pair comes in the same order as in the transfer, origin first, so undoing {900,
            // 6001} moves the boxes from 6001 to 900. With `desfazCompleto` false the attempt is
            // still recorded, but no box moves.
            desfeitas.push_back({o, d});
            if (desfazCompleto) moveCaixas(d, o);
            return desfazCompleto;
        };
        return ids;
    }
    // Updates the row inserted by the constructor. `exige` makes the physical reception obligatory
    // and `automatica` turns on the automatic one; with several reader documents, either of them
    // brings up the grid.
    void parametros(int exige, int automatica) {
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = :1, REALIZA_RECEPCAO_AUTO = :2 "
                      "WHERE CODIGO_EMPRESA = :3",
                      {Variant(exige), Variant(automatica), Variant(e_)});
    }
    // OK; false when it was refused.
    bool ok() {
        // A refusal shows its message and then raises core::Abort, which becomes false here;
        // another exception goes through and fails the test. When the click returns normally, the
        // result is still the dialog's own confirmation flag, so a click that ends quietly without
        // confirming also counts as false.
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
        // Situation "A" and a shipping list are the two things the dialog asks of a destination.
        // The item again takes the order's number as its key, so boxes transferred to this order
        // are found by caixasDe() with the number returned here.
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SITUACAO, "
                      "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, :2, 'A', :3)",
                      {Variant(pedido), Variant(e_), Variant(lista)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                      "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :1, :2, 1, 'L')",
                      {Variant(pedido), Variant(produto)});
        return pedido;
    }

    // Boxes read for an order (its item has the order's number).
    void caixas(long long pedido, int n) {
        // The key is advanced before use, so repeated calls for different orders never give two
        // boxes the same one.
        for (int i = 0; i < n; ++i)
            banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                          "SEQUENCIAL_PRODUTO) VALUES (:1, :2, 1)",
                          {Variant(++caixa_), Variant(pedido)});
    }
    int caixasDe(long long pedido) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = :1",
                           {Variant(pedido)});
    }
    // Takes all the boxes of `de`, no matter how they got there. An undo therefore empties the
    // destination completely, and a test that counts boxes should start from a destination without
    // any. The parameters are doubles because the dialog's callbacks hand the orders over that
    // way.
    void moveCaixas(double de, double para) {
        banco.executa("UPDATE VELTA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :1 WHERE SEQUENCIAL_ITEM_PEDIDO = :2",
                      {Variant(para), Variant(de)});
    }
    // The grid of two NF-e of orders 900 (two boxes) and 901 (one box) with
    // the free destinations 6001, 6002 and 6003, shown with a justification.
    void gradeDeDuasNotas() {
        // The order of these steps matters: the parameter comes before notas() reads it, this must
        // be the test's first notas() call for the orders to be 900 and 901, and the boxes and
        // destinations exist before FormShow. Required reception plus two reader documents is what
        // brings up the grid instead of the single edits.
        parametros(1, 0);
        notas(2, 2);
        caixas(900, 2);
        caixas(901, 1);
        for (long long p : {6001, 6002, 6003}) pedidoDestino(p);
        dlg->FormShow(dlg);
        dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    }
    // The radio button is checked before its handler runs, so the handler finds the new choice in
    // place.
    void novoFaturamento() {
        dlg->rdbNovoFaturamento->setChecked(true);
        dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
    }
    // The grid as the user works it: a click on a cell, typing, a key.
    ui::data::DBGrid& grade() { return *dlg->cxGrid2Level1NotasFat; }
    // Rows count from 1. The text is left in the cell's editor and is not yet taken: Enter, an
    // arrow key or OK does that, and several cases stop right after typing to exercise exactly
    // this.
    void digita(int linha, int coluna, const std::string& texto) {
        grade().clickCell(linha, coluna);
        grade().setEditText(texto);
    }
    void tecla(ui::Key k) { grade().keyDown(k, ui::Shift::None); }
    // A column of every grid row, as text ("" when empty).
    std::vector<std::string> coluna(const char* campo) {
        std::vector<std::string> r;
        db::Query& sel = *tela->Q_NFeSelecionada;
        for (int i = 1; i <= sel.recordCount(); ++i)
            sel.peekRow(i, [&] {
                // A null field becomes "", so a cleared destination compares equal to "" in the
                // expected lists and stays distinct from a stored "0".
                const db::Field& f = sel.fieldByName(campo);
                r.push_back(f.isNull() ? std::string() : f.asString());
            });
        return r;
    }

    suitedb::testing::Fixture fx;
    TF_eDoc* tela = nullptr;
    TF_eDocCancelamento* dlg = nullptr;
    // Key of the last box inserted by caixas(); the first one is 50001, far from the box keys that
    // some tests write by hand.
    int caixa_ = 50000;
    // Origin orders of all notas() calls of the test, oldest first; its size gives the next
    // number.
    std::vector<long long> pedidos;
    // Calls received by the two callbacks, in order, as (origin, destination). An undone transfer
    // appears with the same pair in both lists.
    std::vector<std::pair<double, double>> transferencias, desfeitas;
    // What the callbacks answer. Tests switch them between steps to play a transfer or an undo
    // that did not finish.
    bool transferenciaCompleta = true, desfazCompleto = true;
    int e_ = 0;
};

// Runs the dialog's opening once per combination of documents, reader items and parameters, and
// compares the panels shown. `recepcaoEditavel` is about the edit being enabled, the other
// expectations about visibility.
TEST_F(Cancelamento, PaineisDeCadaModo) {
    struct Caso {
        const char* nome;
        int notas, leitor, exige, automatica;
        bool faturamento;
        bool motivo, recepcao, recepcaoEditavel, destino, grade;
    };
    // The rule behind the table: without reader items or with the tab hidden, no panel appears.
    // One reader document shows motive, reception and destination, with the reception editable if
    // it is required. Several show the motive, and the grid just when the reception is required or
    // automatic: {2, 2, 0, 0} has no grid, while {2, 2, 1, 0} and {2, 2, 0, 1} have it.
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
        // In the first case this is 0 although one note is selected: the filter hides the note
        // without reader items while the dialog is open.
        EXPECT_EQ(listados, c.leitor);
        // Each case needs its own dialog, because FormShow decides the panels from the data read
        // by notas(). The null keeps the destructor from freeing it again after the last case.
        dlg->free();
        dlg = nullptr;
    }
}

// Checks both sides of the length limit with texts that differ by a single letter, then the
// answers for a document that has no reader items.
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
    // The edit is still blank, so OK stops at the missing reception although the justification is
    // good.
    EXPECT_FALSE(ok());
    // A reception of another invoice is refused; then a closed one of this invoice.
    banco.executa("INSERT INTO VELTA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, "
                  "NOTA_FISCAL, TIPO_RECEPCAO, DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) "
                  "VALUES (77, :1, 1, 1, 'N', SYSDATE, 123456)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                  "SEQUENCIAL_PRODUTO) VALUES (1, 77, 1)");
    // Reception 77 has a closing date and an item; what disqualifies it is SEQUENCIAL_NOTA_SAIDA,
    // which points to another invoice. The dialog uses the same text as for a reception that was
    // not closed.
    dlg->edtRecepcaoFisica->setText("77");
    ui.onMessage("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
                 "verifique!")
        .answer(ui::mrOk);
    // The check is called directly here and reports the refusal by returning false, with no Abort
    // to catch.
    EXPECT_FALSE(dlg->ValidarRecepcaoFisica());
}

TEST_F(Cancelamento, VariosDocumentosNomeiamODocumentoSemRecepcaoOuDestino) {
    parametros(1, 0);
    const auto ids = notas(2, 2);
    dlg->FormShow(dlg);
    dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    db::Query& sel = *tela->Q_NFeSelecionada;
    sel.first();
    // The refusals quote the document number, so it is read from the first row before OK is
    // pressed. Both rows lack the data, and the first one in the list is the one named.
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
    // Leaving each row checks its destination: an approved order with a shipment.
    pedidoDestino(5000);
    // Both rows can share order 5000 here because no boxes were inserted, so the first transfer
    // leaves nothing on it. With boxes, the second row would be refused because the destination is
    // already shipped, as the grid cases show.
    for (sel.first(); !sel.eof(); sel.next()) {
        sel.edit();
        sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(Variant(5000));
        sel.post();
    }
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(ok());
    // The row button moves each row's boxes; one left short keeps OK refused.
    ui.onMessage("Transferência Concluída").answer(ui::mrOk);
    // transferirLinha() works on the query's current row, so the cursor is placed before each
    // call.
    sel.first();
    dlg->transferirLinha();
    sel.next();
    // The second row's transfer is answered as incomplete. The first row stays finished, and still
    // OK must refuse, since it asks for all rows to be complete.
    transferenciaCompleta = false;
    dlg->transferirLinha();
    ui.onMessageContaining("restaram itens da expedição").answer(ui::mrOk);
    EXPECT_FALSE(ok());
    transferenciaCompleta = true;
    ui.onMessage("Transferência Concluída").answer(ui::mrOk);
    sel.first();
    sel.next();
    dlg->transferirLinha();
    // One call for the first row and two for the second: the incomplete attempt counts, and the
    // finished row is not transferred again by OK.
    ASSERT_EQ(transferencias.size(), 3u);
    EXPECT_EQ(transferencias[0].second, 5000);
    EXPECT_TRUE(ok());
    EXPECT_EQ(vDadosCancelamento.motivo, "N");
    // The per-note destinations stay in the rows; none goes back in the answers.
    EXPECT_EQ(vDadosCancelamento.sequencial_pedido_destino, 0);
    EXPECT_TRUE(dlg->vVariosDocumentosComLeitor);
    (void)ids;
}

// Follows one document through the whole life of a transfer: a refused destination, an accepted
// one, OK refused until the boxes move, and the undo when the dialog is left.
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
    // The origin has just been approved and put on list 1, so it meets the other conditions and
    // the one reason left to refuse it is being the origin itself. No order was accepted before,
    // hence the empty edit afterwards.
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
    // closeQuery() runs the undo and takes its answer: false keeps the dialog open with the
    // transfer still pending. The next attempt therefore calls the undo again with the same pair,
    // which is why two calls are expected below.
    EXPECT_FALSE(dlg->closeQuery());
    ASSERT_EQ(desfeitas.size(), 1u);
    desfazCompleto = true;
    EXPECT_TRUE(dlg->closeQuery());
    EXPECT_EQ(desfeitas.size(), 2u);
    EXPECT_EQ(desfeitas[1], std::make_pair(double(pedidos[0]), 5000.0));
}

// Closing without OK must leave the answers untouched, even with a good justification typed, and
// must give the screen back its unfiltered selection. One of the two notes has no reader items, so
// the filter really hides a row meanwhile.
TEST_F(Cancelamento, FecharPelaCaixaNaoDevolveNadaETiraOFiltro) {
    notas(2, 1);
    // The script is registered before showModal(), which runs it and returns once the dialog has
    // closed.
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
    // The three products share an existing material and differ only in what is added next: one
    // enters a similars group, one gets the composition flag, and `comum` has neither, so an order
    // with it is acceptable.
    const long long comum = fx.produto({.material = material});
    const long long similar = fx.produto({.material = material});
    const long long composto = fx.produto({.material = material});
    // The replaced product is deliberately a number other than `comum`; naming `comum` here would
    // tie it to the group as well.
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
    // One box on the item of 6004 is enough for the dialog to treat that order as already shipped.
    banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                  "SEQUENCIAL_PRODUTO) VALUES (1, 6004, :1)",
                  {Variant(comum)});
    const std::string composicao = "O Pedido de Destino informado possui itens de Composição ou Similares e será "
                                   "obrigado a fazer a transferência de produtos Expedidos manualmente!";
    struct Caso {
        const char* pedido;
        std::string mensagem;   // empty: accepted
    };
    // The text for 6001 ends in a blank that the one for 6002 does not have, so the two are kept
    // apart. The accepted order is last: the refusals before it expect `newPedido` to be 0, its
    // value while no order has been taken.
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
    // Two close texts for two situations: this one when another order of the departed list has
    // boxes, the next when just the destination has them. The cases check which one wins.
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
    // A list that left is refused if any of its orders has boxes. Those of another order decide
    // the text, even when the destination has boxes too, as the second case shows. A departed list
    // without boxes, or one that has not left, is accepted.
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
            // Ten cases run in one database, so each gets its own list and two orders. The first
            // has list 11 with orders 7110 and 7111, the next list 12 with 7120 and 7121; the step
            // of ten keeps the pairs apart.
            const long long destino = 7000 + lista * 10;
            romaneio(lista, c.expedidoLista);
            pedidoDestino(destino, 0, lista);
            pedidoDestino(destino + 1, 0, lista);
            // The order's number serves as the box's key as well; that works because no order here
            // receives more than one box.
            auto caixa = [&](long long pedido) {
                banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                              "SEQUENCIAL_PRODUTO) VALUES (:1, :1, 0)",
                              {Variant(pedido)});
            };
            if (c.caixasOutro) caixa(destino + 1);
            if (c.caixasDestino) caixa(destino);

            // The grid needs the reception to be required, while the single edit does not, so the
            // mode follows from this parameter and the number of notes.
            parametros(grade ? 1 : 0, 0);
            notas(grade ? 2 : 1, grade ? 2 : 1);
            dlg->FormShow(dlg);
            dlg->rdbNovoFaturamento->setChecked(true);
            dlg->rdbNovoFaturamentoClick(dlg->rdbNovoFaturamento);
            // Stops the test if the dialog opened in the other mode, because the steps below would
            // then fill a control the check does not read.
            ASSERT_EQ(dlg->vVariosDocumentosComLeitor, grade);
            db::Query& sel = *tela->Q_NFeSelecionada;
            sel.first();
            // The destination lives in the row's field on the grid and in the edit for one
            // document. On the grid the second row is left blank, and that does not keep the check
            // from passing.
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
                // A refused destination is cleared where it was entered, and an accepted one
                // stays.
                EXPECT_EQ(sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").isNull(), c.mensagem != nullptr);
            } else {
                EXPECT_EQ(dlg->edtPedidoDestino->text(), c.mensagem ? "" : std::to_string(destino));
            }
            dlg->free();
            dlg = nullptr;
        }
    }
}

// Enter on the destination column checks the current row and moves down only if the order is
// accepted. A refusal clears the field and keeps the cursor on the row, where the test then writes
// a valid order.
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
    // The handler receives the key by reference and sets it to 0 to consume it, so it has to be
    // filled again before the second Enter.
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
    // The document number differs from the one read just before the key, which shows that the
    // cursor moved to the other row.
    EXPECT_NE(sel.fieldByName("NUMERO_DOCUMENTO").asString(), primeiro);
}

TEST_F(Cancelamento, PesquisasPreenchemOCampoOuALinha) {
    parametros(1, 0);
    notas(1, 1);
    dlg->FormShow(dlg);
    std::vector<std::pair<std::string, core::Variant>> recebidos;
    // Stands in for the search window: it keeps the values bound to the query so that they can be
    // checked, and answers 0.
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
    // The picked order is accepted right away; no leaving of the edit is simulated here.
    EXPECT_EQ(dlg->oldPedido, 6003);
}

// The grid of several documents under "Novo Faturamento" or "Desistência da
// Venda", worked as a user works it: typing in a row, Enter, leaving the row,
// the row's transfer button, then OK. Orders 900 and 901 hold two and one
// boxes; 6001, 6002 and 6003 are free destinations, 6999 is no order.
enum class Acao { Digita, Enter, Desce, Sobe, Transfere };
// One user action. `linha` counts for Digita and Transfere, `texto` for Digita alone; the keys act
// on the cell where the previous step left the grid.
struct Passo {
    Acao acao;
    int linha = 0;
    const char* texto = "";
};
// A path through the grid and what it must leave behind. `valores` and `finalizadas` have one
// entry per row, in grid order; `finalizadas` is left empty for "Desistência da Venda", where it
// is not compared.
struct CasoGrade {
    const char* nome;
    bool novoFaturamento;
    std::vector<Passo> passos;
    std::vector<const char*> mensagens;   // shown on the way, before OK
    std::vector<std::pair<double, double>> transferencias, desfeitas;
    std::vector<std::string> valores;     // each row's destination or reception
    std::vector<std::string> finalizadas;
    const char* recusa;                   // a piece of OK's refusal; null: OK goes through
};
// googletest finds this overload by argument lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const CasoGrade& c, std::ostream* os) { *os << c.nome; }

// Adds the parameter through WithParamInterface because the base is already a test fixture.
class CancelamentoGrade : public Cancelamento, public ::testing::WithParamInterface<CasoGrade> {};

// Pieces of the dialog's messages, matched as fragments so that document numbers and line breaks
// around them do not matter.
constexpr const char* kConcluida = "Transferência Concluída";
constexpr const char* kInvalido = "não é valido, não possui Romaneio";
constexpr const char* kExpedido = "Pedido informado já esta expedido";
constexpr const char* kRecepcao = "não será possível cancelar a Nota porque a Recepção Física informada";
constexpr const char* kSemDestino = "obrigatório informar um Pedido de Destino para Documento Nº ";
constexpr const char* kRestaram = "restaram itens da expedição";

// Plays the steps of a case on the two-row grid, presses OK and compares the recorded calls, the
// rows and the places of the boxes.
TEST_P(CancelamentoGrade, CadaCaminhoDaGrade) {
    const CasoGrade& c = GetParam();
    gradeDeDuasNotas();
    if (c.novoFaturamento) novoFaturamento();
    ASSERT_TRUE(dlg->pnlDocumentosItensLeitor->visible());
    for (const char* m : c.mensagens) ui.onMessageContaining(m).answer(ui::mrOk);
    // Column 2 holds the destination order and column 1 the reception; column 4, clicked below, is
    // the row's transfer button.
    const int colunaMotivo = c.novoFaturamento ? 2 : 1;
    for (const Passo& p : c.passos) {
        switch (p.acao) {
        case Acao::Digita: digita(p.linha, colunaMotivo, p.texto); break;
        case Acao::Enter: tecla(ui::VK_RETURN); break;
        case Acao::Desce: tecla(ui::VK_DOWN); break;
        case Acao::Sobe: tecla(ui::VK_UP); break;
        case Acao::Transfere: grade().clickCell(p.linha, 4); break;
        }
    }
    // Counted before OK is pressed, so a message missing on the way cannot be made up for by the
    // one OK itself shows.
    EXPECT_EQ(ui.messages().size(), c.mensagens.size());
    if (c.recusa) ui.onMessageContaining(c.recusa).answer(ui::mrOk);
    EXPECT_EQ(ok(), c.recusa == nullptr);
    EXPECT_EQ(transferencias, c.transferencias);
    EXPECT_EQ(desfeitas, c.desfeitas);
    // Read after OK, because OK first takes a text still in the cell's editor: "6003" typed as the
    // last step is expected in the row.
    EXPECT_EQ(coluna(c.novoFaturamento ? "SEQUENCIAL_PEDIDO_DESTINO" : "ID_RECEPCAO_PRODUTO"), c.valores);
    if (c.novoFaturamento) {
        EXPECT_EQ(coluna("FINALIZADA_TRANFERENCIA_PEDIDO"), c.finalizadas);
    }
    // The boxes are where the rows' transfers say.
    int emOrigem = 0;
    // Two boxes of 900 and one of 901 make 3. A different sum would mean that boxes went to some
    // other order, such as the nonexistent 6999.
    for (long long o : {900, 901}) emOrigem += caixasDe(o);
    int emDestino = 0;
    for (long long d : {6001, 6002, 6003}) emDestino += caixasDe(d);
    EXPECT_EQ(emOrigem + emDestino, 3);
}

// In the first case row 1 is sent to 6001 and transferred, then 6999 is typed over it. The undo
// {900, 6001} runs, the order is refused, the field is cleared and the finished mark returns to
// "0", so OK complains of a missing destination. When the new order is valid, like 6003, it stays
// in the row, but the mark is "0" all the same and OK complains of items left. Two notes sent to
// the same order end with the second cleared once the first one's boxes are there.
const CasoGrade kCasosGrade[] = {
    {"destino trocado com Enter depois da transferência",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Transfere, 1}, {Acao::Digita, 2, "6002"}, {Acao::Enter},
      {Acao::Transfere, 2}, {Acao::Digita, 1, "6999"}, {Acao::Enter}},
     {kConcluida, kConcluida, kInvalido},
     {{900, 6001}, {901, 6002}},
     {{900, 6001}},
     {"", "6002"},
     {"0", "1"},
     kSemDestino},
    {"destino trocado ao sair da linha",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Transfere, 1}, {Acao::Digita, 1, "6003"}, {Acao::Desce},
      {Acao::Digita, 2, "6002"}, {Acao::Enter}, {Acao::Transfere, 2}},
     {kConcluida, kConcluida},
     {{900, 6001}, {901, 6002}},
     {{900, 6001}},
     {"6003", "6002"},
     {"0", "1"},
     kRestaram},
    {"destino trocado logo antes do OK",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Transfere, 1}, {Acao::Digita, 2, "6002"}, {Acao::Enter},
      {Acao::Transfere, 2}, {Acao::Digita, 2, "6003"}},
     {kConcluida, kConcluida},
     {{900, 6001}, {901, 6002}},
     {{901, 6002}},
     {"6001", "6003"},
     {"1", "0"},
     kRestaram},
    {"duas notas para um pedido já transferido",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Transfere, 1}, {Acao::Digita, 2, "6001"}, {Acao::Enter}},
     {kConcluida, kExpedido},
     {{900, 6001}},
     {},
     {"6001", ""},
     {"1", "0"},
     kSemDestino},
    {"duas notas para um pedido antes das transferências",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Digita, 2, "6001"}, {Acao::Enter}, {Acao::Transfere, 1},
      {Acao::Transfere, 2}},
     {kConcluida, kExpedido},
     {{900, 6001}},
     {},
     {"6001", ""},
     {"1", "0"},
     kSemDestino},
    {"cada nota transferida para o seu pedido",
     true,
     {{Acao::Digita, 1, "6001"}, {Acao::Enter}, {Acao::Transfere, 1}, {Acao::Digita, 2, "6002"}, {Acao::Enter},
      {Acao::Transfere, 2}},
     {kConcluida, kConcluida},
     {{900, 6001}, {901, 6002}},
     {},
     {"6001", "6002"},
     {"1", "1"},
     nullptr},
    // Each typed reception is refused when the row is left, the row reached
    // is checked again, and OK refuses the first row's.
    {"recepções digitadas sem Enter",
     false,
     {{Acao::Digita, 1, "424242"}, {Acao::Desce}, {Acao::Digita, 2, "434343"}, {Acao::Sobe}},
     {kRecepcao, kRecepcao, kRecepcao},
     {},
     {},
     {"424242", "434343"},
     {},
     kRecepcao},
};

// Makes one test of each entry, so a new path needs just another entry in the array.
INSTANTIATE_TEST_SUITE_P(Casos, CancelamentoGrade, ::testing::ValuesIn(kCasosGrade));

// On the grid: row 1 sent to 6001 and transferred, then 6999 typed with
// Enter: the boxes come home to 900, and OK waits for a complete transfer to
// a valid destination.
TEST_F(Cancelamento, DestinoTrocadoDevolveAsCaixasEOkEsperaATransferencia) {
    gradeDeDuasNotas();
    novoFaturamento();
    // The message is expected twice, once per row's transfer.
    ui.onMessage(kConcluida).answer(ui::mrOk).times(2);
    digita(1, 2, "6001");
    tecla(ui::VK_RETURN);
    grade().clickCell(1, 4);
    digita(2, 2, "6002");
    tecla(ui::VK_RETURN);
    grade().clickCell(2, 4);
    EXPECT_EQ(caixasDe(6001), 2);
    EXPECT_EQ(caixasDe(900), 0);

    ui.onMessageContaining(kInvalido).answer(ui::mrOk);
    digita(1, 2, "6999");
    tecla(ui::VK_RETURN);
    // The parentheses around the vector are needed: the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(desfeitas, (std::vector<std::pair<double, double>>{{900, 6001}}));
    EXPECT_EQ(caixasDe(900), 2);
    EXPECT_EQ(caixasDe(6001), 0);
    ui.onMessageContaining(kSemDestino).answer(ui::mrOk);
    EXPECT_FALSE(ok());

    // A valid destination whose transfer leaves boxes behind: still refused.
    digita(1, 2, "6003");
    tecla(ui::VK_RETURN);
    transferenciaCompleta = false;
    grade().clickCell(1, 4);
    ui.onMessageContaining(kRestaram).answer(ui::mrOk);
    EXPECT_FALSE(ok());
    transferenciaCompleta = true;
    ui.onMessage(kConcluida).answer(ui::mrOk);
    // Pressing the row's button again finishes the same transfer. The boxes are already on 6003,
    // so its count below is still 2.
    grade().clickCell(1, 4);
    EXPECT_TRUE(ok());
    EXPECT_EQ(coluna("SEQUENCIAL_PEDIDO_DESTINO"), (std::vector<std::string>{"6003", "6002"}));
    EXPECT_EQ(caixasDe(6003), 2);
    EXPECT_EQ(caixasDe(6002), 1);
}

// One document: 6001 left and transferred, then another order typed and OK
// pressed at once (the tool bar's button takes no focus): the edit's leave
// steps run first, the boxes come back and OK waits for the new transfer.
TEST_F(Cancelamento, UmDocumentoOkTomaODestinoDigitado) {
    notas(1, 1);
    caixas(900, 2);
    for (long long p : {6001, 6002}) pedidoDestino(p);
    dlg->FormShow(dlg);
    dlg->MemoJustificativaCancelamento->setText(kJustificativa);
    novoFaturamento();
    dlg->edtPedidoDestino->setText("6001");
    dlg->edtPedidoDestinoExit(dlg->edtPedidoDestino);
    ui.onMessage(kConcluida).answer(ui::mrOk);
    dlg->btnTranferenciaExpedicaoClick(dlg->btnTranferenciaExpedicao);
    EXPECT_EQ(caixasDe(6001), 2);

    // No such order: the boxes come back all the same, and the number goes.
    dlg->edtPedidoDestino->setText("6999");
    ui.onMessageContaining(kInvalido).answer(ui::mrOk);
    // The edit's exit handler is not called by the test this time: OK itself has to notice that
    // the text changed, undo the transfer to 6001 and check the new number.
    EXPECT_FALSE(ok());
    EXPECT_EQ(desfeitas, (std::vector<std::pair<double, double>>{{900, 6001}}));
    EXPECT_EQ(caixasDe(900), 2);
    EXPECT_EQ(dlg->edtPedidoDestino->text(), "");
    EXPECT_FALSE(dlg->ckbRealizaTransferencia->checked());

    // Transferred again, then 6002 typed: OK takes it, refuses until its transfer.
    dlg->edtPedidoDestino->setText("6001");
    ui.onMessage(kConcluida).answer(ui::mrOk);
    // Here too the typed order is taken without a simulated exit, this time by the transfer
    // button.
    dlg->btnTranferenciaExpedicaoClick(dlg->btnTranferenciaExpedicao);
    dlg->edtPedidoDestino->setText("6002");
    ui.onMessageContaining(kRestaram).answer(ui::mrOk);
    EXPECT_FALSE(ok());
    // The second undo belongs to the repeated transfer to 6001. It runs when OK takes 6002, before
    // OK refuses for the transfer still to be made.
    EXPECT_EQ(desfeitas.size(), 2u);
    EXPECT_EQ(caixasDe(900), 2);
    ui.onMessage(kConcluida).answer(ui::mrOk);
    dlg->btnTranferenciaExpedicaoClick(dlg->btnTranferenciaExpedicao);
    EXPECT_TRUE(ok());
    EXPECT_EQ(vDadosCancelamento.sequencial_pedido_destino, 6002);
    EXPECT_EQ(caixasDe(6002), 2);
    EXPECT_EQ(transferencias.back(), std::make_pair(900.0, 6002.0));
}

// Choosing "Desistência da Venda" takes back the boxes of every transfer made
// here, on the grid as in the single edit.
TEST_F(Cancelamento, DesistenciaDevolveAsCaixasTransferidas) {
    for (const bool grade_ : {false, true}) {
        SCOPED_TRACE(grade_ ? "grade" : "um documento");
        // The recorded calls belong to the fixture, so those of the single-edit round would
        // otherwise be counted in the grid round.
        transferencias.clear();
        desfeitas.clear();
        parametros(1, 0);
        notas(grade_ ? 2 : 1, grade_ ? 2 : 1);
        // First order of the latest notas() call. The single round has 900 alone and uses it; the
        // grid round adds 901 and 902, so index 3 - 2 = 1 gives 901. The destination also follows
        // from the size, 6101 and then 6103, and is new in each round.
        const long long origem = pedidos[pedidos.size() - (grade_ ? 2 : 1)];
        caixas(origem, 1);
        const long long destino = 6100 + static_cast<long long>(pedidos.size());
        pedidoDestino(destino);
        dlg->FormShow(dlg);
        novoFaturamento();
        ui.onMessage(kConcluida).answer(ui::mrOk);
        if (grade_) {
            digita(1, 2, std::to_string(destino));
            tecla(ui::VK_RETURN);
            grade().clickCell(1, 4);
        } else {
            dlg->edtPedidoDestino->setText(std::to_string(destino));
            dlg->btnTranferenciaExpedicaoClick(dlg->btnTranferenciaExpedicao);
        }
        EXPECT_EQ(caixasDe(destino), 1);
        dlg->rdbDesistenciaVenda->setChecked(true);
        // The change of motive alone must trigger the undo, with no OK and no closing of the
        // dialog.
        dlg->rdbDesistenciaVendaClick(dlg->rdbDesistenciaVenda);
        EXPECT_EQ(desfeitas, (std::vector<std::pair<double, double>>{{double(origem), double(destino)}}));
        EXPECT_EQ(caixasDe(origem), 1);
        dlg->free();
        dlg = nullptr;
    }
}

// With only the justification asked the dialog is no taller than the tool
// bar and the justification; the grid brings its room back.
TEST_F(Cancelamento, AlturaDosPaineisMostrados) {
    notas(1, 0);
    dlg->FormShow(dlg);
    int barraEJustificativa = 0;
    for (const char* nome : {"Panel_ToolBar", "grpJustificativa"})
        barraEJustificativa += dlg->find<ui::Control>(nome)->height();
    // Exact equality: any space kept for the hidden panels would make the dialog taller than these
    // two parts.
    EXPECT_EQ(dlg->clientHeight(), barraEJustificativa);
    dlg->free();
    parametros(1, 0);
    notas(2, 2);
    dlg->FormShow(dlg);
    // A lower bound, since the grid's own height is not fixed here: tool bar, justification and
    // motive panel, plus at least 150 for the rows.
    EXPECT_GE(dlg->clientHeight(), barraEJustificativa + dlg->pnlMotivoCancelamento->height() + 150);
}

} // namespace
