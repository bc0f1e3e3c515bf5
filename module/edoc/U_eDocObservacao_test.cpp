// The observations editor over the e-document screen's selections on the
// fixture database, under the scripted backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edoc/operations/U_eDocObservacao.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"

namespace {

using core::Variant;
using suitedb::testing::NotaCriada;

const char* const kPergunta =
    "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s selecionadas.\r"
    "Cofirma a operação?";

// Opens the screen on a fresh company. A test picks its documents with notas(), plays the editor
// through edita() and reads the result from the database with entrada(), so what is checked is the
// stored text and not the editor's own state.
class Observacao : public framework::testing::TelaTeste {
protected:
    // The company is created before the form, so its data is already in the database when the
    // screen is built.
    Observacao() : fx(banco.database()) {
        e_ = fx.empresa({.uf = "SP"});
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
    }
    // This body runs before the base class is destroyed, so the screen goes while the database it
    // uses is still there.
    ~Observacao() override {
        if (tela) tela->free();
    }
    // Notes of the company, all selected on the purchase-order page.
    std::vector<NotaCriada> notas(const std::vector<const char*>& situacoes) {
        std::vector<NotaCriada> r;
        for (const char* s : situacoes)
            r.push_back(fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = s, .emitente = 1}));
        // The page's query is replaced by one over the company's notes with a constant 1 as SEL,
        // which marks every row. Ordering by ID_NOTA_FISCAL gives the rows a fixed order, on which
        // the cancelled-note test depends.
        db::Query* q = tela->paginaOrdemCompra().Q_OrdemCompra;
        q->close();
        q->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CODIGO_EMPRESA, 1 SEL\n"
                  "  FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY NF.ID_NOTA_FISCAL");
        q->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        q->open();
        tela->TabSheetOrdemCompra->setTabVisible(true);
        tela->PageControl1->setActivePage(tela->TabSheetOrdemCompra);
        return r;
    }
    // The editor on the observations of a document; `passos` plays while it runs.
    void edita(const Variant& id, const char* origem, std::function<void(TF_eDocObservacao&)> passos) {
        // The query is reopened on the wanted document and origin before the editor is built over
        // the screen.
        tela->Q_Observacoes->close();
        tela->Q_Observacoes->paramByName("ID_DOCUMENTO").setValue(id);
        tela->Q_Observacoes->paramByName("ORIGEM").setValue(Variant(std::string(origem)));
        tela->Q_Observacoes->open();
        auto* d = new TF_eDocObservacao(*tela);
        // The steps are registered before showModal(), because that call returns only once the
        // editor has closed. Steps that do not save successfully must click B_Cancela themselves.
        ui.onModal("F_eDocObservacao").run([&](ui::Form& f) { passos(dynamic_cast<TF_eDocObservacao&>(f)); });
        d->showModal();
        d->free();
    }
    // Reads the incoming note's text straight from the table; NULL becomes "", so a note never
    // written compares equal to an empty text.
    std::string entrada(const NotaCriada& n) {
        const Variant v = banco.valor(
            "SELECT OBSERVACOES_ADICIONAIS FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
            {Variant(n.sequencial)});
        return v.isNull() ? std::string() : v.toString();
    }
    void grava(TF_eDocObservacao& d, const std::string& texto) {
        d.DBMemoObservacoes->setText(texto);
        d.B_Grava->click();
    }
    suitedb::testing::Fixture fx;
    TF_eDoc* tela = nullptr;
    int e_ = 0;
};

// Turns the fixture's incoming note into an outgoing one: a NOTA_SAIDA row is added, the NF-e is
// pointed at it, and the incoming row loses its link. The editor must then find type "ns" and save
// to OBSERVACOES_CORPO. One note is selected, so no question is scripted.
TEST_F(Observacao, UmaNotaDeSaidaSemPergunta) {
    const auto n = notas({"D"});
    // An outgoing invoice only: no incoming note for this NF-e.
    const long long saida = banco.valor("SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL FROM DUAL").toInt();
    // The placeholders are numbered: :1 appears twice and takes the same value, so three columns
    // need only two parameters.
    banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA) "
                  "VALUES (:1, :2, :1)",
                  {Variant(saida), Variant(e_)});
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(saida), Variant(*n[0].nfe)});
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {Variant(n[0].sequencial)});
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) {
        EXPECT_EQ(tela->Q_Observacoes->fieldByName("TIPO").asString(), "ns");
        EXPECT_FALSE(d.DBMemoObservacoes->readOnly());
        grava(d, "Entrega no depósito 2");
    });
    EXPECT_EQ(banco.valor("SELECT OBSERVACOES_CORPO FROM VELTA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                          {Variant(saida)})
                  .toString(),
              "Entrega no depósito 2");
}

// The editor is opened on the first note only, yet the answer decides for all three: No leaves
// each text empty, Yes writes the same text to each.
TEST_F(Observacao, TresNotasComPerguntaSimENao) {
    const auto n = notas({"D", "D", "D"});
    ui.onMessage(kPergunta).answer(ui::mrNo);
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) { grava(d, "Não vale"); });
    for (const auto& x : n) EXPECT_EQ(entrada(x), "");
    ui.onMessage(kPergunta).answer(ui::mrYes);
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) { grava(d, "Vale para as três"); });
    for (const auto& x : n) EXPECT_EQ(entrada(x), "Vale para as três");
}

// The cancelled note comes first and locks the memo, although the second note, in situation "D",
// is selected too.
TEST_F(Observacao, NotaCanceladaPrimeiraDeixaSoLer) {
    const auto n = notas({"C", "D"});
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) {
        EXPECT_TRUE(d.DBMemoObservacoes->readOnly());
        d.B_Cancela->click();
    });
}

// The trigger refuses the middle note of three, so if notes are written one by one, in either
// direction, one is changed before the failure. Finding 'Original' in all three afterwards shows
// that such a change was undone.
TEST_F(Observacao, FalhaNoMeioNaoGravaNenhumaEMantemOTexto) {
    const auto n = notas({"D", "D", "D"});
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = 'Original' WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    // The second note's row refuses the change.
    banco.database().session().executeRaw(
        "CREATE TRIGGER \"TR_FALHA_OBS\" BEFORE UPDATE OF \"OBSERVACOES_ADICIONAIS\" ON \"VELTA_MAT.NOTA_ENTRADA\" "
        "WHEN NEW.\"SEQUENCIAL_NOTA_ENTRADA\" = " +
        std::to_string(n[1].sequencial) + " BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
    ui.onMessage(kPergunta).answer(ui::mrYes);
    ui.onMessageContaining("Problemas ao gravar Observações!\r").answer(ui::mrOk);
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) {
        grava(d, "Nova observação");
        // The editor is still open after the failed save and holds the typed text, so the user can
        // try again; only the cancel click closes it.
        EXPECT_EQ(d.DBMemoObservacoes->text(), "Nova observação");
        d.B_Cancela->click();
    });
    for (const auto& x : n) EXPECT_EQ(entrada(x), "Original");
}

// With no note marked on the page the text reaches no document: the save
// says so and the editor keeps what was typed.
TEST_F(Observacao, NenhumaNotaMarcadaNaoPareceGravada) {
    const auto n = notas({"D"});
    db::Query* q = tela->paginaOrdemCompra().Q_OrdemCompra;
    // Takes the mark off the only row, SEL going from 1 to 0, so the page still lists a note but
    // selects none.
    q->first();
    q->edit();
    q->fieldByName("SEL").setValue(Variant(0));
    q->post();
    // Set by the message's callback, so the check at the end proves that the warning was shown and
    // not merely scripted.
    bool avisou = false;
    ui.onMessageContaining("Problemas ao gravar Observações!\r").answer(ui::mrOk).then([&](const ui::MessageRequest&) {
        avisou = true;
    });
    edita(Variant(*n[0].nfe), "NF", [&](TF_eDocObservacao& d) {
        grava(d, "Sem destino");
        EXPECT_TRUE(d.visible());
        EXPECT_EQ(d.DBMemoObservacoes->text(), "Sem destino");
        d.B_Cancela->click();
    });
    EXPECT_TRUE(avisou);
    EXPECT_EQ(entrada(n[0]), "");
}

// Same rule as for the notes, on the CT-e page: the editor is opened on CT-e 1, but the text must
// reach all three rows. The page has its own wording for the question.
TEST_F(Observacao, TresCTeComAPerguntaDeCTe) {
    notas({"D"});
    for (int id = 1; id <= 3; ++id)
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (:1, :2, :3, '1', 'D')",
                      {Variant(id), Variant(e_), Variant(500 + id)});
    // As in notas(), a constant 1 in SEL marks every CT-e of the company.
    db::Query* q = tela->cte().Q_Cte;
    q->close();
    q->setSql("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.SITUACAO, C.CODIGO_EMPRESA, 1 SEL\n"
              "  FROM VELTA_FIS.CTE C WHERE C.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY C.ID_CTE");
    q->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
    q->open();
    tela->TabSheetCTe->setTabVisible(true);
    tela->PageControl1->setActivePage(tela->TabSheetCTe);
    ui.onMessage("Atenção! Existe mais de uma CTe selecionada. Esta observação será aplicada em todas CTe´s "
                 "selecionadas.\rCofirma a operação?")
        .answer(ui::mrYes);
    edita(Variant(1), "CT", [&](TF_eDocObservacao& d) {
        // On the CT-e page the NF-e selection is empty: the text can be edited.
        EXPECT_FALSE(d.DBMemoObservacoes->readOnly());
        grava(d, "Carga frágil");
    });
    EXPECT_EQ(banco.valor("SELECT COUNT(*) FROM VELTA_FIS.CTE WHERE OBSERVACOES_GERAIS = 'Carga frágil'").toInt(), 3);
}

} // namespace
