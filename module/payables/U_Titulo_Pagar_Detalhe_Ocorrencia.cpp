/*
 * Edits the current occurrence of a title through bound controls, plus one unbound masked edit
 * whose text is copied by hand into COMPLEMENTO. The central step is DBEdit1Exit: leaving the code
 * field or picking a code in the search reads the kind from the database, refuses one the user may
 * not use, and then sets the mask, state, colour and preset of the complement. The handlers reach
 * the row through linha() and write to it only in edit state, which the search button brings about
 * itself. A second, much smaller window just offers an empty read-only memo.
 */
#include "U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "CamposTitulo.h"
#include "U_Titulo_Pagar_Detalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/C_Filter.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "framework/U_PesquisaGlobal.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;

namespace {

// PERMISSAO is worked out by the database package for the session's user, so the kind and the
// right to use it come back in one read. An unknown code gives no row at all, which LeTipo keeps
// apart from a kind that is refused.
const char* const SQL_TipoOcorrencia =
    "SELECT O.DESCRICAO, O.COMPLEMENTO, O.TIPO_COMPLEMENTO, O.CAMPO_MODIFICACAO,\n"
    "       VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR) AS PERMISSAO\n"
    "  FROM VELTA_FIN.OCORRENCIA_PAGAR O WHERE O.ID_OCORRENCIA_PAGAR = :ID";
// The kinds whose description is like the typed words and that the user may use.
const char* const SQL_PesquisaOcorrencia =
    "SELECT O.DESCRICAO \"Descrição\", O.ID_OCORRENCIA_PAGAR \"Código\" FROM VELTA_FIN.OCORRENCIA_PAGAR O\n"
    " WHERE UPPER(O.DESCRICAO) LIKE :WordSearch\n"
    "   AND VELTA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR) = 1\n"
    " ORDER BY O.DESCRICAO";

void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

} // namespace

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(ui::Component* AOwner,
                                                                       TF_Titulo_Pagar_Detalhe* detalhe)
    : TF_DetailGrid2(AOwner), detalhe_(detalhe) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe_Ocorrencia");
    setCaption("Detalhes Ocorrências");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(520);
    setClientHeight(280);
    // Without a title screen the source is null and the controls are created unbound; the row then
    // has to come from MainTable.
    db::DataSource* fonte = detalhe_ ? detalhe_->DS_HistoricoOcorrencia : nullptr;

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");
    DBDateEdit1 = construcao::CampoLigado(this, Panel1, "DBDateEdit1", "Data", fonte, "DATA", 12, 8, 100);
    DBEdit1 = construcao::CampoLigado(this, Panel1, "DBEdit1", "Ocorrência", fonte, "ID_OCORRENCIA_PAGAR", 12, 50, 70);
    b_ocorrencia = construcao::Botao(this, Panel1, "b_ocorrencia", "...");
    b_ocorrencia->setBounds(84, 66, 22, 21);
    DBText1 = construcao::TextoLigado(this, Panel1, "DBText1", fonte, "DESCRICAO_OCORRENCIA", 112, 69, 396, 16);
    auto* l = construcao::Cria<ui::Label>(this, Panel1, "Label_Complemento", "Complemento");
    l->setBounds(12, 92, 120, 16);
    edtComplemento = construcao::Cria<ui::MaskEdit>(this, Panel1, "edtComplemento");
    edtComplemento->setBounds(12, 108, 200, 21);
    edtComplemento->setTabStop(true);
    auto* o = construcao::Cria<ui::Label>(this, Panel1, "Label_Observacao", "Observação");
    o->setBounds(12, 134, 120, 16);
    DBMemo1 = construcao::MemoLigado(this, Panel1, "DBMemo1", fonte, "OBSERVACAO", 12, 150, 496, 80);
    DBMemo1->setMaxLength(1024);

    construcao::Liga(DBEdit1->OnExit, this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit);
    construcao::AoClicar(b_ocorrencia, this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick);
    // F3 in the code field does the same as the search button, and nothing when that button is
    // disabled. The key is zeroed before the click so that it counts as handled.
    DBEdit1->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && b_ocorrencia->enabled()) {
            k = 0;
            b_ocorrencia->click();
        }
    };
    // The masked edit is not bound to the data, so this handler carries its text to the row. It
    // first checks that a dataset is within reach, because linha() would throw here, and it leaves
    // a row that is not in edit state alone.
    edtComplemento->OnChange = [this](ui::Component*) {
        if (!MainTable && !(detalhe_ && detalhe_->Q_HistoricoOcorrencia)) return;
        db::DataSet& d = linha();
        if (d.isEditing()) d.fieldByName("COMPLEMENTO").setAsString(edtComplemento->text());
    };
    FirstTabField = DBDateEdit1;
}

TF_Titulo_Pagar_Detalhe_Ocorrencia::~TF_Titulo_Pagar_Detalhe_Ocorrencia() {
    // Cleared only while it still points at this instance, so destroying an older window does not
    // unregister a newer one.
    if (F_Titulo_Pagar_Detalhe_Ocorrencia == this) F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;
}

// The dataset handed over in MainTable comes first, then the title screen's query. With neither it
// throws, so callers can use the reference without a test.
db::DataSet& TF_Titulo_Pagar_Detalhe_Ocorrencia::linha() {
    if (MainTable) return *MainTable;
    if (detalhe_ && detalhe_->Q_HistoricoOcorrencia) return *detalhe_->Q_HistoricoOcorrencia;
    throw core::Exception("As ocorrências não estão ligadas aos dados do título.");
}

// A blank code and a code without a row both return the defaults, with existe false. A kind that
// exists with PERMISSAO 0 returns existe true and permitido false, and its description is still
// filled in for the refusal message.
TF_Titulo_Pagar_Detalhe_Ocorrencia::Tipo TF_Titulo_Pagar_Detalhe_Ocorrencia::LeTipo(const core::Variant& codigo) {
    Tipo t;
    if (codigo.isNull() || codigo.toString().empty()) return t;
    auto q = framework::ConsultaModulo(SQL_TipoOcorrencia, "Q_TipoOcorrencia");
    q->paramByName("ID").setValue(codigo);
    q->open();
    if (q->isEmpty()) return t;
    t.existe = true;
    t.permitido = q->fieldByName("PERMISSAO").asInteger() == 1;
    t.tipo.descricao = q->fieldByName("DESCRICAO").asString();
    t.tipo.complemento = q->fieldByName("COMPLEMENTO").asInteger() == 1;
    t.tipo.tipoComplemento = q->fieldByName("TIPO_COMPLEMENTO").asString();
    t.tipo.campoModificacao = q->fieldByName("CAMPO_MODIFICACAO").asString();
    return t;
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow(ui::Component* Sender) {
    FirstTabField = DBDateEdit1;
    TF_DetailGrid2::FormShow(Sender);
    db::DataSet& d = linha();
    // The date is the server's, not the workstation's, and the time is cut off: 14:30 on the 5th
    // is stored as the 5th at midnight. The field is disabled below, so the user cannot type
    // another date.
    if (d.isEditing()) d.fieldByName("DATA").setValue(core::Variant::dateTime(core::dateOf(Funcoes::DataHoraServidor())));
    DBDateEdit1->setEnabled(false);
    edtComplemento->setEditMask("");
    edtComplemento->setText("");
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoClick(ui::Component* Sender) {
    foca(DBEdit1);
    TF_DetailGrid2::B_NovoClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick(ui::Component*) {
    foca(DBEdit1);
    const core::Variant codigo = PesquisaGlobalUnica(this, SQL_PesquisaOcorrencia, 2, true);
    // Null means nothing was chosen, and the row stays untouched.
    if (codigo.isNull()) return;
    db::DataSet& d = linha();
    if (!d.isEditing()) d.edit();
    d.fieldByName("ID_OCORRENCIA_PAGAR").setValue(codigo);
    // Setting the field from code does not leave the edit, so the exit handler is called by hand
    // to check the permission and to set up the complement and the description.
    DBEdit1Exit(DBEdit1);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit(ui::Component*) {
    db::DataSet& d = linha();
    if (!d.isEditing()) return;
    const Tipo t = LeTipo(d.fieldByName("ID_OCORRENCIA_PAGAR").value());
    if (t.existe) {
        // The mask of the kind chosen before is dropped first, so it no longer applies whether the
        // new kind is accepted or refused.
        edtComplemento->setEditMask("");
        if (!t.permitido) {
            const Pagar::Recusa r = Pagar::SemPermissaoOcorrencia(Funcoes::UsuarioAtual(), t.tipo.descricao);
            ui::messageDlg(r.mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            foca(DBEdit1);
            // Stops before the complement and the description are written. The refused code stays
            // in the field, which has the focus again for another one.
            core::abort();
        }
        const db::DataSet& titulo = *detalhe_->lista_->Q_TituloPagar;
        const Pagar::EdicaoComplemento e = Pagar::ComplementoDaOcorrencia(
            t.tipo, campos_titulo::texto(titulo, "NUMERO_TITULO"), campos_titulo::texto(titulo, "NUMERO_TITULO_BANCO"));
        edtComplemento->setEditMask(e.mascara);
        edtComplemento->setEnabled(e.habilitado);
        // A kind without complement: the menu colour; a fixed one: the button face.
        edtComplemento->setColor(e.habilitado ? ui::clWindow : (t.tipo.complemento ? ui::clBtnFace : ui::clMenu));
        if (e.preenche) {
            edtComplemento->setText(e.valor);
            // Written from the value itself and after the text is set, so COMPLEMENTO ends up with
            // the preset whatever the mask made of the text.
            d.fieldByName("COMPLEMENTO").setAsString(e.valor);
        }
    }
    // An unknown code blanks the description, while the complement and its mask stay as they were.
    d.fieldByName("DESCRICAO_OCORRENCIA").setAsString(t.existe ? t.tipo.descricao : std::string());
}

TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_Titulo_Pagar_Ocorrencia");
    setCaption("Observação");
    setClientWidth(460);
    setClientHeight(260);
    mObservacao = construcao::Cria<ui::Memo>(this, this, "mObservacao");
    mObservacao->setAlign(ui::Align::Client);
    mObservacao->setReadOnly(true);
    mObservacao->lines().clear();
}
