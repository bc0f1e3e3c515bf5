/*
 * Builds the observation window in code, ties a label and a memo to the host screen's observation
 * row, and copies the memo's text into the selected documents. The kind held in that row decides
 * both which selection is rebuilt and which UPDATE runs. The row serves as an edit buffer: both
 * buttons discard its pending changes, and the lasting write is made by separate statements in one
 * transaction. The datasets belong to the host screen, which must outlive the window.
 */
#include "U_eDocObservacao.h"

#include "Construcao.h"
#include "db/database.h"
#include "db/query.h"
#include "db/transaction.h"
#include "core/utf.h"
#include "edoc/TelaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/data/dbcontrols.h"
#include "ui/dialogs.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

// The host's form is handed to the base class, while tela_ keeps a plain reference through which
// the handlers reach the datasets later.
TF_eDocObservacao::TF_eDocObservacao(EDoc::TelaEDoc& tela) : TF_Single_Form5(&tela.formulario()), tela_(tela) {
    setName("F_eDocObservacao");
    setCaption("Observações");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(520);
    setClientHeight(300);

    PanelBotoes = construcao::Cria<ui::Panel>(this, this, "PanelBotoes");
    PanelBotoes->setAlign(ui::Align::Bottom);
    PanelBotoes->setHeight(40);
    PanelBotoes->setBevelOuter(ui::BevelCut::None);
    B_Grava = construcao::Cria<ui::Button>(this, PanelBotoes, "B_Grava", "&Grava");
    B_Grava->setBounds(340, 8, 80, 25);
    B_Cancela = construcao::Cria<ui::Button>(this, PanelBotoes, "B_Cancela", "&Cancela");
    B_Cancela->setBounds(428, 8, 80, 25);
    construcao::AoClicar(B_Grava, this, &TF_eDocObservacao::B_GravaClick);
    construcao::AoClicar(B_Cancela, this, &TF_eDocObservacao::B_CancelaClick);

    auto* topo = construcao::Cria<ui::Panel>(this, this, "PanelTipo");
    topo->setAlign(ui::Align::Top);
    topo->setHeight(24);
    topo->setBevelOuter(ui::BevelCut::None);
    LblTipo = construcao::Cria<ui::Label>(this, topo, "LblTipo", "Documento:");
    LblTipo->setBounds(8, 5, 70, 14);
    DBTextTipo = construcao::Cria<ui::data::DBText>(this, topo, "DBTextTipo");
    DBTextTipo->setBounds(82, 5, 200, 14);
    DBTextTipo->setDataSource(&tela_.fonteObservacoes());
    DBTextTipo->setDataField("ID_DOCUMENTO");

    DBMemoObservacoes = construcao::Cria<ui::data::DBMemo>(this, this, "DBMemoObservacoes");
    // Client alignment gives the memo the space left between the top panel and the button panel,
    // so it follows the window's size.
    DBMemoObservacoes->setAlign(ui::Align::Client);
    DBMemoObservacoes->setDataSource(&tela_.fonteObservacoes());
    DBMemoObservacoes->setDataField("OBSERVACOES");
    // The read-only state is worked out at show time and not here, because it depends on the
    // documents selected at that moment.
    construcao::Liga(OnShow, this, &TF_eDocObservacao::FormShow);
}

// Unties the data-bound controls from the screen's data source before they are destroyed, since
// that source goes on living and could otherwise notify controls that are gone.
TF_eDocObservacao::~TF_eDocObservacao() {
    if (DBMemoObservacoes) DBMemoObservacoes->setDataSource(nullptr);
    if (DBTextTipo) DBTextTipo->setDataSource(nullptr);
}

namespace {

// The kind of document of the current observation row ("" when none).
std::string tipoObservacao(EDoc::TelaEDoc& tela) {
    // Emptiness is asked only of an open query. An empty result is treated by selecaoDoTipo like
    // the NF-e kinds.
    const db::Query& obs = tela.consultaObservacoes();
    return obs.active() && !obs.isEmpty() ? obs.fieldByName("TIPO").asString() : std::string();
}

// The selection the row's kind is written to, rebuilt from the page in front:
// the CT-e selection for "ct", the MDF-e selection for "mdf", else the NF-e
// selection; with the column of its documents' ids.
struct SelecaoObservacao {
    // May be null or closed, so callers test both before reading rows.
    db::Query* selecao = nullptr;
    const char* id = nullptr;
};

// Calling this is not a plain lookup: it asks the screen to select again, so the cursor may move
// and should be positioned by the caller.
SelecaoObservacao selecaoDoTipo(EDoc::TelaEDoc& tela, const std::string& tipo) {
    if (tipo == "ct") return {tela.selecionarCTe(), "ID_CTE"};
    if (tipo == "mdf") return {tela.selecionarMDFe(), "ID_MDFE"};
    return {tela.selecionarNFe(), "ID_NOTA_FISCAL"};
}

} // namespace

void TF_eDocObservacao::FormShow(ui::Component*) {
    // A cancelled document first in the selection: its observations are only shown.
    db::Query* sel = selecaoDoTipo(tela_, tipoObservacao(tela_)).selecao;
    bool cancelada = false;
    if (sel && sel->active() && !sel->isEmpty()) {
        // Only the first document counts. With a cancelled one in second place the memo stays
        // editable.
        sel->first();
        cancelada = campos::texto(*sel, "SITUACAO") == "C";
    }
    // Set in both directions, so a window shown again for another selection becomes editable
    // again.
    DBMemoObservacoes->setReadOnly(cancelada);
    // Puts the caret after the existing text. The position counts UTF-16 units and not UTF-8
    // bytes: "Ação" is 4 units but 6 bytes.
    DBMemoObservacoes->setSelStart(static_cast<int>(core::utf16Length(DBMemoObservacoes->text())));
}

// Returns false only after an error box. Answering No to the question returns true, so
// B_GravaClick closes the window with nothing written.
bool TF_eDocObservacao::gravaObservacoes(const std::string& texto) {
    const std::string tipo = tipoObservacao(tela_);
    // The documents written and their statement.
    const SelecaoObservacao alvo = selecaoDoTipo(tela_, tipo);
    // The ids are gathered before the question and the transaction, so the updates do not depend
    // on the selection's cursor and their number is known in time to ask.
    std::vector<core::Variant> ids;
    if (alvo.selecao && alvo.selecao->active())
        for (alvo.selecao->first(); !alvo.selecao->eof(); alvo.selecao->next())
            ids.push_back(alvo.selecao->fieldByName(alvo.id).value());
    // Whichever statement is chosen, its parameters are named OBSERVACOES and ID, which lets one
    // loop bind them all.
    const char* sql = nullptr;
    std::string pergunta;
    if (tipo == "ct") {
        sql = "UPDATE VELTA_FIS.CTE SET OBSERVACOES_GERAIS = :OBSERVACOES WHERE ID_CTE = :ID";
        pergunta = "Atenção! Existe mais de uma CTe selecionada. Esta observação será aplicada em todas CTe´s "
                   "selecionadas.\rCofirma a operação?";
    } else if (tipo == "mdf") {
        sql = "UPDATE VELTA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :OBSERVACOES WHERE ID_MDFE = :ID";
    } else {
        // An incoming note is found directly by the document id. An outgoing one is keyed by its
        // own sequence number, so the subquery translates the id first.
        sql = tipo == "ne"
                  ? "UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :OBSERVACOES\n"
                    " WHERE ID_NOTA_FISCAL = :ID"
                  : "UPDATE VELTA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :OBSERVACOES\n"
                    " WHERE SEQUENCIAL_NOTA_SAIDA IN (SELECT NF.SEQUENCIAL_NOTA FROM VELTA_NFE.NOTA_FISCAL NF\n"
                    "   WHERE NF.ID_NOTA_FISCAL = :ID)";
        pergunta = "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s "
                   "selecionadas.\rCofirma a operação?";
    }
    // A single document is written without asking. No is the default button, so a hasty Enter does
    // not overwrite several texts.
    if (ids.size() > 1 && !pergunta.empty() &&
        ui::messageDlgCaption("Atenção", pergunta, ui::MsgDlgType::Warning, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No,
                              ui::MsgDlgBtn::No) != ui::mrYes)
        return true;
    // The same connection that NaConexaoModulo gives each query, without which the updates would
    // run outside the transaction.
    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    try {
        // Declared inside the try block, so after a failure it is destroyed uncommitted before the
        // error box opens, and no transaction waits on the user.
        db::Transaction t(banco, db::Transaction::Mode::Take);
        std::int64_t gravados = 0;
        for (const core::Variant& id : ids) {
            db::Query q("Q_GravaObservacoes");
            framework::NaConexaoModulo(q);
            q.setSql(sql);
            q.paramByName("OBSERVACOES").setValue(core::Variant(texto));
            q.paramByName("ID").setValue(id);
            q.execSQL();
            // Counts rows really changed. Three ids of which one has no row give 1 + 0 + 1 = 2 and
            // are committed; a total of 0 raises below.
            if (q.rowsAffected() > 0) gravados += q.rowsAffected();
        }
        // No document took the text (none selected, or none of the selected
        // has the row it is kept in): nothing is saved, and it is said so.
        if (gravados == 0) throw std::runtime_error("Nenhum documento selecionado recebeu a observação.");
        t.commit();
    } catch (const std::exception& e) {
        ui::messageDlg(std::string("Problemas ao gravar Observações!\r") + e.what(), ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        return false;
    }
    return true;
}

void TF_eDocObservacao::B_GravaClick(ui::Component*) {
    db::Query* obs = &tela_.consultaObservacoes();
    if (!obs->active() || obs->isEmpty()) {
        close();
        return;
    }
    // The text is read before cancel(), which would put the row's stored value back into the memo.
    const std::string texto = DBMemoObservacoes->text();
    // A failed write keeps the editor open with what was typed.
    if (!gravaObservacoes(texto)) return;
    // Drops the edit in progress and then the cached changes. The documents already hold the text,
    // so the buffer row must not be applied as well.
    obs->cancel();
    obs->cancelUpdates();
    close();
}

// Discards the typed text in the same two steps as a successful save, without touching the
// documents.
void TF_eDocObservacao::B_CancelaClick(ui::Component*) {
    tela_.consultaObservacoes().cancel();
    tela_.consultaObservacoes().cancelUpdates();
    close();
}
