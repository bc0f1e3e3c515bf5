// The occurrences of the title on the detail screen's tab: the list, adding
// and deleting with their permission and order rules, the observation
// dialog; and the read-only history of cancelled settlements.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "CamposTitulo.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shortcut.h"

namespace {

using campos_titulo::data;
using campos_titulo::numero;
using campos_titulo::texto;

// The outer joins keep an occurrence in the list even when its kind has no row or no logistics
// occurrence points at it. ID_OCORRENCIA_LOGISTICA then comes back null, which is how
// b_del_ocorrenciaClick tells a free row from a locked one. OBSERVACAO_MOSTRAR is a 250-character
// cut of the note, used by the grid and the observation dialog.
const char* const SQL_HistoricoOcorrencia = R"SQL(SELECT H.ID_HISTORICO_OCORRENCIA, H.ID_OCORRENCIA_PAGAR, H.SEQUENCIAL_TITULO_PAGAR,
       H.DATA, H.USUARIO, H.COMPLEMENTO, H.OBSERVACAO, H.DATA_CRIACAO,
       O.DESCRICAO AS DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO,
       SUBSTR(H.OBSERVACAO, 1, 250) AS OBSERVACAO_MOSTRAR,
       L.ID_OCORRENCIA_LOGISTICA
  FROM VELTA_FIN.HISTORICO_OCORRENCIA H
  LEFT JOIN VELTA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR
  LEFT JOIN VELTA_FIN.OCORRENCIA_LOGISTICA L ON L.ID_HISTORICO_OCORRENCIA = H.ID_HISTORICO_OCORRENCIA
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY H.DATA_CRIACAO, H.ID_HISTORICO_OCORRENCIA)SQL";

// ID_DOCUMENTO alone does not identify a payable title, because rows of another TIPO can carry the
// same number; the 'P' filter keeps those out.
const char* const SQL_HistoricoCancelamento = R"SQL(SELECT H.DATA_CRIACAO, H.USUARIO, H.DATA, H.VALOR
  FROM VELTA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA H
 WHERE H.TIPO = 'P' AND H.ID_DOCUMENTO = :SEQUENCIAL_TITULO
 ORDER BY H.DATA_CRIACAO DESC)SQL";

const char* const SQL_PermiteExcluir =
    "SELECT F.PERMITE_EXCLUIR_OCORRENCIA FROM VELTA_RH.FUNCIONARIO F WHERE F.USERNAME = TRIM(:USUARIO)";
// The function takes the key of the occurrence's kind (ID_OCORRENCIA_PAGAR), not the key of the
// history row.
const char* const SQL_Permissao = "SELECT VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:ID) FROM DUAL";
const char* const SQL_AtualizaTitulo =
    "SELECT O.ATUALIZA_TITULO FROM VELTA_FIN.OCORRENCIA_PAGAR O WHERE O.ID_OCORRENCIA_PAGAR = :ID";
// The latest title-updating occurrence of the title (ties in creation time
// go to the later key).
const char* const SQL_UltimaQueAtualiza = R"SQL(SELECT H.ID_HISTORICO_OCORRENCIA FROM VELTA_FIN.HISTORICO_OCORRENCIA H
  JOIN VELTA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :TITULO AND O.ATUALIZA_TITULO = 1
 ORDER BY H.DATA_CRIACAO DESC, H.ID_HISTORICO_OCORRENCIA DESC)SQL";

// Returns the first column of the first row, or a null Variant when there is no row. A missing row
// and a null column therefore look alike, and callers test isNull before converting.
core::Variant valorDe(const char* sql, std::initializer_list<std::pair<const char*, core::Variant>> binds) {
    auto q = framework::ConsultaModulo(sql, "Q_Ocorrencia");
    for (const auto& [nome, v] : binds) q->paramByName(nome).setValue(v);
    q->open();
    return q->isEmpty() ? core::Variant() : q->field(0).value();
}

// Accepts null, since the code field exists only while the occurrence dialog does, and skips a
// control that cannot take the focus at that moment.
void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

} // namespace

// Builds both tabs. The datasets, data sources and update object are held as raw pointers, so
// LiberaOcorrencias has to delete each of them; the controls are created with this screen as
// owner.
void TF_Titulo_Pagar_Detalhe::MontaAbaOcorrencias() {
    Q_HistoricoOcorrencia = framework::ConsultaModulo(SQL_HistoricoOcorrencia, "Q_HistoricoOcorrencia").release();
    // With cached updates a post or delete stays in the dataset until the updates are applied; the
    // three statements of Upd_HistoricoOcorrencia then write it. They are needed because the
    // select joins three tables.
    Q_HistoricoOcorrencia->setCachedUpdates(true);
    Upd_HistoricoOcorrencia = new db::UpdateSql("Upd_HistoricoOcorrencia");
    Upd_HistoricoOcorrencia->insertSql().setText(
        "INSERT INTO VELTA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR,\n"
        "  SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO)\n"
        "VALUES (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO,\n"
        "  :COMPLEMENTO, :OBSERVACAO, :DATA_CRIACAO)");
    // DATA_CRIACAO is left out on purpose of the update: it decides which occurrence counts as the
    // latest, so an edit must not move a row in the deletion order.
    Upd_HistoricoOcorrencia->modifySql().setText(
        "UPDATE VELTA_FIN.HISTORICO_OCORRENCIA SET ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR,\n"
        "  SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DATA = :DATA, USUARIO = :USUARIO,\n"
        "  COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO\n"
        "WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA");
    Upd_HistoricoOcorrencia->deleteSql().setText(
        "DELETE FROM VELTA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA");
    Upd_HistoricoOcorrencia->setDataSet(Q_HistoricoOcorrencia);
    DS_HistoricoOcorrencia = new db::DataSource("DS_HistoricoOcorrencia", Q_HistoricoOcorrencia);
    // The rules hang on the dataset rather than on the buttons. The dialog receives this same
    // query, so its inserts, posts and deletes pass through these three handlers too.
    Q_HistoricoOcorrencia->afterInsert = [this](db::DataSet& d) { Q_HistoricoOcorrenciaAfterInsert(d); };
    Q_HistoricoOcorrencia->beforePost = [this](db::DataSet& d) { Q_HistoricoOcorrenciaBeforePost(d); };
    Q_HistoricoOcorrencia->beforeDelete = [this](db::DataSet& d) { Q_HistoricoOcorrenciaBeforeDelete(d); };

    pOcorrenciaTopo = construcao::Cria<ui::Panel>(this, TS_Ocorrencias, "pOcorrenciaTopo");
    pOcorrenciaTopo->setAlign(ui::Align::Top);
    pOcorrenciaTopo->setHeight(34);
    pOcorrenciaTopo->setCaption("");
    pOcorrenciaTopo->setBevelOuter(ui::BevelCut::None);
    b_add_ocorrencia = construcao::Botao(this, pOcorrenciaTopo, "b_add_ocorrencia", "Adiciona");
    b_add_ocorrencia->setBounds(8, 4, 90, 26);
    b_del_ocorrencia = construcao::Botao(this, pOcorrenciaTopo, "b_del_ocorrencia", "Exclui");
    b_del_ocorrencia->setBounds(104, 4, 90, 26);
    construcao::AoClicar(b_add_ocorrencia, this, &TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick);
    construcao::AoClicar(b_del_ocorrencia, this, &TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick);

    DBGridOcorrencias = construcao::Cria<ui::data::DBGrid>(this, TS_Ocorrencias, "DBGridOcorrencias");
    DBGridOcorrencias->setAlign(ui::Align::Client);
    DBGridOcorrencias->setDataSource(DS_HistoricoOcorrencia);
    DBGridOcorrencias->setReadOnly(true);
    // The column order matters: DBGridOcorrenciasCellClick recognises "Descrição" by index 4,
    // counting from 0 (Id, Data, Usuário, Ocorrência, Descrição). Inserting or moving a column
    // before it means changing that index as well.
    for (auto [campo, titulo, largura] :
         {std::tuple{"ID_HISTORICO_OCORRENCIA", "Id", 50}, std::tuple{"DATA", "Data", 80},
          std::tuple{"USUARIO", "Usuário", 90}, std::tuple{"ID_OCORRENCIA_PAGAR", "Ocorrência", 70},
          std::tuple{"DESCRICAO_OCORRENCIA", "Descrição", 200}, std::tuple{"COMPLEMENTO", "Complemento", 100},
          std::tuple{"OBSERVACAO_MOSTRAR", "Observação", 250}})
        DBGridOcorrencias->addColumn(campo, titulo)->setWidth(largura);
    DBGridOcorrencias->OnCellClick = [this](ui::Component* s, ui::data::Column* c) { DBGridOcorrenciasCellClick(s, c); };
    PopupOcorrencia = new ui::PopupMenu(this);
    PopupOcorrencia->setName("PopupOcorrencia");
    // Menu items go through the button's click, so a shortcut does nothing while its button is
    // disabled. The button pointer is captured by value because the handler outlives this call.
    auto item = [this](const char* nome, const char* caption, const char* atalho, ui::SpeedButton* b) {
        ui::MenuItem* m = PopupOcorrencia->addItem(nome, caption, ui::textToShortCut(atalho));
        m->OnClick = [b](ui::Component*) {
            if (b->enabled()) b->click();
        };
    };
    item("AdicionaOcorrencia", "Adiciona", "Ins", b_add_ocorrencia);
    item("ExcluiOcorrencia", "Exclui", "Ctrl+Del", b_del_ocorrencia);
    DBGridOcorrencias->setPopupMenu(PopupOcorrencia);

    Q_HistoricoCancelamento = framework::ConsultaModulo(SQL_HistoricoCancelamento, "Q_HistoricoCancelamento").release();
    DS_HistoricoCancelamento = new db::DataSource("DS_HistoricoCancelamento", Q_HistoricoCancelamento);
    // The display format is set after each opening, when the result's fields are there to receive
    // it.
    Q_HistoricoCancelamento->afterOpen = [this](db::DataSet& d) { Q_HistoricoCancelamentoAfterOpen(d); };
    DBGridCancelamento = construcao::Cria<ui::data::DBGrid>(this, TS_CancelamentoBaixa, "DBGridCancelamento");
    DBGridCancelamento->setAlign(ui::Align::Client);
    DBGridCancelamento->setDataSource(DS_HistoricoCancelamento);
    DBGridCancelamento->setReadOnly(true);
    for (auto [campo, titulo, largura] :
         {std::tuple{"DATA_CRIACAO", "Cancelamento", 130}, std::tuple{"USUARIO", "Usuário", 110},
          std::tuple{"DATA", "Baixa", 90}, std::tuple{"VALOR", "Valor", 110}})
        DBGridCancelamento->addColumn(campo, titulo)->setWidth(largura);
}

void TF_Titulo_Pagar_Detalhe::LiberaOcorrencias() {
    // The application owns the dialog; it may have gone first.
    if (TF_Titulo_Pagar_Detalhe_Ocorrencia* t = telaOcorrencia_.get()) t->free();
    telaOcorrencia_ = nullptr;
    // Each data source goes before the query it points at, and the update object before the query
    // it was attached to, so none is left holding a deleted dataset.
    delete DS_HistoricoCancelamento;
    delete Q_HistoricoCancelamento;
    delete DS_HistoricoOcorrencia;
    delete Upd_HistoricoOcorrencia;
    delete Q_HistoricoOcorrencia;
}

// Creates the dialog on first use and reuses it afterwards. The global pointer is set to the same
// instance, which belongs to the application and not to this screen.
TF_Titulo_Pagar_Detalhe_Ocorrencia* TF_Titulo_Pagar_Detalhe::TelaOcorrencia() {
    if (!telaOcorrencia_) {
        auto* t = ui::make<TF_Titulo_Pagar_Detalhe_Ocorrencia>(&ui::application(), this);
        telaOcorrencia_ = t;
        F_Titulo_Pagar_Detalhe_Ocorrencia = t;
    }
    return telaOcorrencia_.get();
}

// Closing first makes the new title key take effect and forces a fresh read, so calling this again
// also serves as a refresh after an add or delete.
void TF_Titulo_Pagar_Detalhe::AbreOcorrencias() {
    Q_HistoricoOcorrencia->close();
    Q_HistoricoOcorrencia->paramByName("SEQUENCIAL_TITULO_PAGAR")
        .setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_HistoricoOcorrencia->open();
}

void TF_Titulo_Pagar_Detalhe::AbreHistoricoCancelamento() {
    Q_HistoricoCancelamento->close();
    Q_HistoricoCancelamento->paramByName("SEQUENCIAL_TITULO").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_HistoricoCancelamento->open();
}

void TF_Titulo_Pagar_Detalhe::Q_HistoricoCancelamentoAfterOpen(db::DataSet& d) {
    // With Brazilian separators, 1234.5 is shown as "1.234,50".
    if (db::Field* f = d.findField("VALOR")) f->setDisplayFormat("##,###,##0.00");
}

void TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick(ui::Component*) {
    db::DataSet& t = Linha();
    // Pending title changes are stored before the occurrence is added, because the title is read
    // again afterwards. A title being inserted is saved in either case; one being edited is saved
    // when it has no settlement date.
    if ((!data(t, "DATA_BAIXA") && t.isEditing()) || t.state() == db::DataSetState::Insert) {
        Grava();
        // Saving may end the edit, so the title is put back into it before the dialog opens.
        if (!t.isEditing()) t.edit();
    }
    TelaOcorrencia()->NovoRegistro(Q_HistoricoOcorrencia);
    // Storing an occurrence can change the title itself: an abatement of "12,50" shows up as 12.5
    // in ABATIMENTO only after this re-read.
    RecarregaTitulo();
    // The re-read may leave the title in browse state. It returns to editing when the screen was
    // opened for that, and not on an empty dataset, which has no row to edit.
    if (AtivaOuDesativa && !t.isEditing() && !t.isEmpty()) t.edit();
    AbreOcorrencias();
}

// Runs the checks in a fixed order: the user's own right to delete, the right over this kind, then
// the logistics lock. Each refusal shows its message and leaves through core::abort, so nothing
// below it runs. The deletion order and the fixed-day lock are checked later, in
// Q_HistoricoOcorrenciaBeforeDelete.
void TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick(ui::Component*) {
    db::Query& o = *Q_HistoricoOcorrencia;
    if (!o.active() || o.isEmpty()) return;
    const std::string usuario = Funcoes::UsuarioAtual();
    const core::Variant permite = valorDe(SQL_PermiteExcluir, {{"USUARIO", core::Variant(usuario)}});
    const core::Variant permissao = valorDe(SQL_Permissao, {{"ID", o.fieldByName("ID_OCORRENCIA_PAGAR").value()}});
    // A user without an employee row gives null and is refused just like one whose flag is 0.
    if (permite.isNull() || permite.toInt() == 0) {
        ui::messageDlg("Usuário não possui permissão para excluir a Ocorrência !", ui::MsgDlgType::Information,
                       ui::MsgDlgBtn::OK);
        core::abort();
    }
    if (permissao.isNull() || permissao.toInt() == 0) {
        ui::messageDlg(Pagar::SemPermissaoExcluirOcorrencia(usuario).mensagem, ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        core::abort();
    }
    db::DataSet& t = Linha();
    if (!data(t, "DATA_BAIXA") && t.isEditing()) {
        Grava();
        if (!t.isEditing()) t.edit();
    }
    const double logistica = numero(o, "ID_OCORRENCIA_LOGISTICA");
    // An occurrence linked to logistics occurrence 41, for example, is refused here with that
    // number in the message, before the dialog asks for confirmation.
    if (logistica > 0) {
        ui::messageDlg("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (" +
                           core::Variant(logistica).toString() +
                           "). Por favor, efetue a exclusão pela tela de Ocorrência de Logística.",
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        core::abort();
    }
    TelaOcorrencia()->ExcluiRegistro(Q_HistoricoOcorrencia);
    RecarregaTitulo();
    if (AtivaOuDesativa && !t.isEditing() && !t.isEmpty()) t.edit();
    AbreOcorrencias();
}

void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaAfterInsert(db::DataSet& d) {
    // The server clock is read once so that both dates agree: at 2024-03-01 10:00:05, DATA becomes
    // 2024-03-01 and DATA_CRIACAO keeps the time, which the list and the deletion order sort by.
    const core::DateTime agora = Funcoes::DataHoraServidor();
    d.fieldByName("ID_HISTORICO_OCORRENCIA")
        .setAsFloat(Funcoes::ProximoSequencial("VELTA_FIN.SQ_HISTORICO_OCORRENCIA"));
    d.fieldByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    d.fieldByName("USUARIO").setAsString(Funcoes::UsuarioAtual());
    d.fieldByName("DATA").setValue(core::Variant::dateTime(core::dateOf(agora)));
    d.fieldByName("DATA_CRIACAO").setValue(core::Variant::dateTime(agora));
}

void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforePost(db::DataSet& d) {
    ui::WinControl* codigo = telaOcorrencia_ ? telaOcorrencia_->DBEdit1 : nullptr;
    const auto tipo = TF_Titulo_Pagar_Detalhe_Ocorrencia::LeTipo(d.fieldByName("ID_OCORRENCIA_PAGAR").value());
    // A code that matches no kind passes this test; the refusal is for a kind that exists and is
    // closed to the user.
    if (tipo.existe && !tipo.permitido) {
        ui::messageDlg(Pagar::SemPermissaoOcorrencia(Funcoes::UsuarioAtual(), tipo.tipo.descricao).mensagem,
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        foca(codigo);
        core::abort();
    }
    // A result here means refusal, as with an empty complement. Kinds that take no complement
    // carry "." so that they get through.
    if (const auto r = Pagar::VerificaComplemento(texto(d, "COMPLEMENTO"))) {
        ui::messageDlg(r->mensagem, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        foca(codigo);
        core::abort();
    }
}

// Runs after the user has confirmed the deletion; aborting here keeps the row.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforeDelete(db::DataSet& d) {
    const db::DataSet& t = Linha();
    // All three conditions must hold. rfind with position 0 is a prefix test: "(CVF) vencimento
    // fixo" is locked, while a note with "(CVF)" further on is not.
    if (!t.fieldByName("SEQUENCIAL_NOTA_ENTRADA").isNull() && texto(t, "ORIGEM") == "A" &&
        texto(d, "OBSERVACAO").rfind("(CVF)", 0) == 0) {
        ui::messageDlg("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento "
                       "em dias Fixo. Por favor verifique.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        core::abort();
    }
    const core::Variant atualiza = valorDe(SQL_AtualizaTitulo, {{"ID", d.fieldByName("ID_OCORRENCIA_PAGAR").value()}});
    // Kinds that do not update the title can leave in any order.
    if (atualiza.isNull() || atualiza.toInt() != 1) return;
    const core::Variant ultima =
        valorDe(SQL_UltimaQueAtualiza, {{"TITULO", core::Variant(numero(t, "SEQUENCIAL_TITULO_PAGAR"))}});
    // With abatements of 10,00 and then 5,00, the first is refused while the second exists,
    // because the latest key is the second's. Removing the second makes the first the latest.
    if (ultima.isNull() || ultima.toDouble() != numero(d, "ID_HISTORICO_OCORRENCIA")) {
        ui::messageDlg("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo "
                       "devem ser excluídas de acordo com a ordem de criação das mesmas, a última criada deverá ser a "
                       "primeira a ser excluída.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        core::abort();
    }
}

void TF_Titulo_Pagar_Detalhe::DBGridOcorrenciasCellClick(ui::Component*, ui::data::Column* Column) {
    if (!Column || Column->index() != 4) return;
    db::Query& o = *Q_HistoricoOcorrencia;
    if (!o.active() || o.isEmpty()) return;
    const std::string observacao = texto(o, "OBSERVACAO_MOSTRAR");
    if (observacao.empty()) return;
    auto* dialogo = ui::make<TF_Titulo_Pagar_Ocorrencia>(this);
    // The dialog is freed on both paths, as showModal can let an exception through.
    try {
        dialogo->mObservacao->setText(observacao);
        dialogo->showModal();
    } catch (...) {
        dialogo->free();
        throw;
    }
    dialogo->free();
    // Leaves a browsing row in edit state after the dialog closes; a row already being edited or
    // inserted is not touched.
    if (o.state() == db::DataSetState::Browse) o.edit();
}
