/*
 * Gives a detail screen over one row of a query its working parts: freezing its controls, running
 * a pending exit handler, refusing saves and deletes without the right, and writing or deleting
 * the row inside one transaction. TF_DetailGrid2 is a thin screen over them: its entry methods
 * take the caller's query and leave the flow to Protocolo. Both transaction functions keep one
 * order: change the row, apply the cache, call onCommit, commit, and clear the cache only after
 * that.
 */
#include "C_DetailGrid2.h"

#include <algorithm>

#include "Direitos.h"
#include "PartesLista.h"
#include "C_Global_Form.h"
#include "ProtocoloDetalhe.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/field.h"
#include "db/transaction.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace detalhe {

// ---------------------------------------------------------------- freezing

void Congelamento::descongela() {
    // Slot 0 holds just the form's OnShow; the components start at slot 1, and the class name
    // recorded with each one decides which property is put back. An entry whose component pointer
    // is null is skipped.
    for (int i = 0; i < quantos && i < static_cast<int>(salvos.size()); ++i) {
        TSavedObject& s = salvos[static_cast<std::size_t>(i)];
        if (i == 0) {
            if (s.OnShow) tela.OnShow.attach(s.OnShow);
            continue;
        }
        ui::Component* c = s.SavedObject.get();
        if (!c) continue;
        if (s.SavedClass == "TSpeedButton") {
            if (auto* b = dynamic_cast<ui::Control*>(c)) b->setEnabled(s.Enabled);
        } else if (s.SavedClass == "TMenuItem") {
            if (auto* m = dynamic_cast<ui::MenuItem*>(c)) m->setEnabled(s.Enabled);
        } else if (s.SavedClass == "TDBGrid") {
            grades::DefineGradeSomenteLeitura(c, s.ReadOnly);
        }
    }
    // With the count at zero a second call does nothing, while the vector keeps its size for the
    // next freeze.
    quantos = 0;
}

// Gives back the OnShow handler alone and leaves the controls frozen. A handler attached in the
// meantime is kept, and the count stays as it is so that descongela can still restore the
// controls.
void Congelamento::devolveOnShow() {
    if (!tela.OnShow.assigned() && quantos > 0 && !salvos.empty() && salvos[0].OnShow)
        tela.OnShow.attach(salvos[0].OnShow);
}

void Congelamento::congela() {
    // Freezing twice in a row would record the disabled state as the original one, and the buttons
    // would never come back enabled.
    if (quantos > 0) descongela();
    if (salvos.size() < static_cast<std::size_t>(SavedObjectsCapacidade)) salvos.resize(SavedObjectsCapacidade);
    // The form is made visible while OnShow is still attached; the handler is taken away only
    // afterwards.
    tela.setVisible(true);

    salvos[0] = TSavedObject{};
    salvos[0].OnShow = tela.OnShow.detach();
    quantos = 1;

    // Callers pass the state they read before changing the control. The vector doubles when full,
    // which works because slot 0 is already there and the size is never zero.
    auto registra = [this](ui::Component* c, bool enabled, bool readOnly) {
        if (static_cast<std::size_t>(quantos) >= salvos.size()) salvos.resize(salvos.size() * 2);
        TSavedObject& s = salvos[static_cast<std::size_t>(quantos)];
        s = TSavedObject{};
        s.SavedObject = c;
        s.SavedClass = c->className();
        s.Enabled = enabled;
        s.ReadOnly = readOnly;
        ++quantos;
    };
    // The loop walks a copy of the component list, so a change to the form's own list cannot
    // invalidate it.
    for (ui::Component* c : std::vector<ui::Component*>(tela.components())) {
        if (c->classNameIs("TSpeedButton")) {
            // The exit button, like the Sair1 menu item below, stays usable so that the user can
            // leave a frozen screen.
            if (ui::sameName(c->name(), "B_Sair")) continue;
            auto* b = static_cast<ui::Control*>(c);
            registra(c, b->enabled(), false);
            b->setEnabled(false);
        } else if (c->classNameIs("TMenuItem")) {
            if (ui::sameName(c->name(), "Sair1")) continue;
            auto* m = static_cast<ui::MenuItem*>(c);
            registra(c, m->enabled(), false);
            m->setEnabled(false);
        } else if (c->classNameIs("TDBGrid")) {
            // A grid is made read-only, not disabled. The true stored as its enabled state is a
            // filler: descongela reads only ReadOnly for this class.
            registra(c, true, grades::GradeSomenteLeitura(c));
            grades::DefineGradeSomenteLeitura(c, true);
        }
    }
}

// ---------------------------------------------------------------- exit logic

void ExecutaOnExit(ui::Form& tela) {
    // Runs the exit handler of the data edit that has the focus, so that a save started from
    // inside the edit does not miss it. Any other active control is left alone.
    ui::WinControl* ativo = tela.activeControl();
    if (!ativo || !ativo->inheritsFrom("TDBEdit")) return;
    ui::Ptr<ui::WinControl> edit(ativo);
    // Detached first, so that clearing the active control below does not run the handler in
    // addition to the explicit call.
    ui::NotifyEvent::Handler saida = ativo->OnExit.detach();
    // The handler may destroy the edit; the guarded pointer is then null and there is nothing to
    // put back.
    auto devolve = [&] {
        if (!edit) return;
        edit->OnExit.attach(saida);
        if (edit->canFocus()) edit->setFocus();
    };
    try {
        tela.setActiveControl(nullptr);
        if (saida) saida(edit.get());
    } catch (...) {
        // A failure while restoring the edit is swallowed, so that the caller gets the handler's
        // own exception.
        try {
            devolve();
        } catch (...) {
        }
        throw;
    }
    devolve();
}

// ---------------------------------------------------------------- rights

void VerificaDireitoGravacao(db::DataSet& tabela, bool noInsert, bool noUpdate) {
    // A row posted to the cache but not yet applied still counts as an inclusion: in Browse state
    // with status Inserted it is noInsert that refuses it, not noUpdate.
    const bool inclusao = tabela.state() == db::DataSetState::Insert ||
                          (!tabela.isEditing() && tabela.active() && tabela.updateStatus() == db::UpdateStatus::Inserted);
    if (inclusao && noInsert) {
        ui::messageDlg("Atenção! Você não tem permissão para incluir registros nesta tela.", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        core::abort();
    }
    if (!inclusao && noUpdate) {
        ui::messageDlg("Atenção! Você não tem permissão para alterar registros nesta tela.", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        core::abort();
    }
}

void VerificaDireitoExclusao(bool noDelete) {
    if (!noDelete) return;
    ui::messageDlg("Atenção! Você não tem permissão para excluir registros nesta tela.", ui::MsgDlgType::Warning,
                   ui::MsgDlgBtn::OK);
    core::abort();
}

// ---------------------------------------------------------------- transactions

namespace {

db::Database& BancoDe(db::Query& tabela) {
    db::Database* base = tabela.database();
    // Fails with the table's name before any transaction starts, instead of dereferencing a null
    // database.
    if (!base) throw core::Exception("A tabela " + tabela.name() + " não está ligada a um banco de dados.");
    return *base;
}

// Writes a value into a field whatever its read-only flag.
void PoeValor(db::Field& f, const core::Variant& v) {
    const bool soLeitura = f.readOnly();
    f.setReadOnly(false);
    try {
        f.setValue(v);
    } catch (...) {
        f.setReadOnly(soLeitura);
        throw;
    }
    f.setReadOnly(soLeitura);
}

// The dataset's handlers stay out while a row is put back.
class EventosDesligados {
public:
    // The initializer list copies the handlers before the body clears them. The destructor puts
    // them back even when the post in between throws.
    explicit EventosDesligados(db::DataSet& d)
        : d_(d), bi(d.beforeInsert), ai(d.afterInsert), be(d.beforeEdit), ae(d.afterEdit), bp(d.beforePost),
          ap(d.afterPost), bd(d.beforeDelete), ad(d.afterDelete), nr(d.onNewRecord), bs(d.beforeScroll),
          as(d.afterScroll) {
        d.beforeInsert = d.afterInsert = d.beforeEdit = d.afterEdit = nullptr;
        d.beforePost = d.afterPost = d.beforeDelete = d.afterDelete = nullptr;
        d.onNewRecord = d.beforeScroll = d.afterScroll = nullptr;
    }
    ~EventosDesligados() {
        d_.beforeInsert = bi;
        d_.afterInsert = ai;
        d_.beforeEdit = be;
        d_.afterEdit = ae;
        d_.beforePost = bp;
        d_.afterPost = ap;
        d_.beforeDelete = bd;
        d_.afterDelete = ad;
        d_.onNewRecord = nr;
        d_.beforeScroll = bs;
        d_.afterScroll = as;
    }
    EventosDesligados(const EventosDesligados&) = delete;
    EventosDesligados& operator=(const EventosDesligados&) = delete;

private:
    db::DataSet& d_;
    db::DataSetEvent bi, ai, be, ae, bp, ap, bd, ad, nr, bs, as;
};

// A row inserted in the cache leaves no trace when it is deleted; it is kept
// here so that a failing delete can put it back (with the handlers out).
class LinhaInserida {
public:
    // Must be built before the row is removed. Calculated fields are left out here and in
    // restaura, which keeps the values paired: with fields A, B (calculated) and C, valores_ holds
    // A and C, and restaura writes them with k = 0 and k = 1.
    explicit LinhaInserida(db::Query& t) : t_(t) {
        if (t.state() != db::DataSetState::Browse || t.isEmpty() || t.updateStatus() != db::UpdateStatus::Inserted)
            return;
        ativo_ = true;
        for (int i = 0; i < t.fieldCount(); ++i)
            if (!t.field(i).isCalculated()) valores_.push_back(t.field(i).value());
    }

    void restaura() {
        if (!ativo_) return;
        EventosDesligados guardados(t_);
        t_.append();
        std::size_t k = 0;
        for (int i = 0; i < t_.fieldCount() && k < valores_.size(); ++i)
            if (!t_.field(i).isCalculated()) PoeValor(t_.field(i), valores_[k++]);
        t_.post();
    }

private:
    db::Query& t_;
    bool ativo_ = false;
    std::vector<core::Variant> valores_;
};

} // namespace

void GravaTransacao(db::Query& tabela, const std::function<void(int)>& onCommit) {
    // The caller's transaction is shared and ended here, as a save always did.
    db::Transaction transacao(BancoDe(tabela), db::Transaction::Mode::Take);
    try {
        tabela.post();
        tabela.applyUpdates();
        // Runs inside the transaction, so an exception from the callback also undoes the row. The
        // argument is 0 for a save and 1 for a delete.
        if (onCommit) onCommit(0);
        transacao.commit();
    } catch (...) {
        transacao.rollback();
        try {
            // The row goes back to editing so that the user can correct it and save again. If that
            // fails too, the first error is still the one reported.
            if (tabela.active() && !tabela.isEditing() && !tabela.isEmpty()) tabela.edit();
        } catch (...) {
        }
        throw;
    }
    // Only after the database commit: clearing the cache earlier would lose the pending changes if
    // the commit failed.
    tabela.commitUpdates();
}

void ExcluiTransacao(db::Query& tabela, const std::function<void(int)>& onCommit) {
    db::Database& base = BancoDe(tabela);
    // Only the deleted row comes back when the delete fails; the other pending
    // changes of the cache stay as they are.
    const db::Bookmark excluida =
        tabela.state() == db::DataSetState::Browse && !tabela.isEmpty() ? tabela.bookmark() : db::Bookmark{};
    // Taken before remove(), while the row's values can still be read.
    LinhaInserida inserida(tabela);
    db::Transaction transacao(base, db::Transaction::Mode::Take);
    try {
        tabela.remove();
        tabela.applyUpdates();
        if (onCommit) onCommit(1);
        transacao.commit();
    } catch (...) {
        transacao.rollback();
        // The bookmark is tried first. When undeleteRecord answers false, as for a row that
        // existed only in the cache, the saved copy is appended again; restaura does nothing if
        // the row was not a cached insert.
        if (excluida.valid() && !tabela.undeleteRecord(excluida)) inserida.restaura();
        throw;
    }
    tabela.commitUpdates();
}

// ---------------------------------------------------------------- the shared screen part

void TelaDetalhe::AlteraRegistro(db::Query*& MTable) { Protocolo::alteraRegistro(*this, MTable); }

void TelaDetalhe::Altera() {
    if (MainTable) MainTable->edit();
}

void TelaDetalhe::Cancela() {
    if (MainTable) MainTable->cancelUpdates();
}

void TelaDetalhe::ExecutaOnExit() { detalhe::ExecutaOnExit(*this); }

void TelaDetalhe::GuardaLinhaAberta() {
    linhaAberta_.clear();
    if (!MainTable || !MainTable->active()) return;
    linhaAberta_.reserve(static_cast<std::size_t>(MainTable->fieldCount()));
    for (int i = 0; i < MainTable->fieldCount(); ++i) linhaAberta_.push_back(MainTable->field(i).value());
}

// Tells whether the row under edit still equals the snapshot from GuardaLinhaAberta; whatever
// cannot be compared counts as changed. A value altered and then typed back counts as unchanged,
// but a row with posted changes in the cache does not, even if its values match.
bool TelaDetalhe::LinhaComoAberta() const {
    if (linhaAberta_.empty() || !MainTable || MainTable->state() != db::DataSetState::Edit) return false;
    if (MainTable->updateStatus() != db::UpdateStatus::Unmodified) return false;
    // What is typed in a control and not yet left counts too.
    try {
        MainTable->updateRecord();
    } catch (const std::exception&) {
        // Text that the field refuses is still something the user typed, so the row counts as
        // changed.
        return false;
    }
    // The values are compared by position, so a different number of fields rules out the
    // comparison.
    if (MainTable->fieldCount() != static_cast<int>(linhaAberta_.size())) return false;
    for (int i = 0; i < MainTable->fieldCount(); ++i)
        if (!(MainTable->field(i).value() == linhaAberta_[static_cast<std::size_t>(i)])) return false;
    return true;
}

void TelaDetalhe::FormActivate(ui::Component*) { Protocolo::ativa(*this); }

void TelaDetalhe::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }

void TelaDetalhe::B_SairClick(ui::Component*) { close(); }

// The menu items act through their buttons, so menu and tool bar share one path.
void TelaDetalhe::Novo1Click(ui::Component*) { ClicaBotao(B_Novo); }
void TelaDetalhe::Grava1Click(ui::Component*) { ClicaBotao(B_Grava); }
void TelaDetalhe::Sair1Click(ui::Component*) { ClicaBotao(B_Sair); }

} // namespace detalhe

// ---------------------------------------------------------------- the screen

TF_DetailGrid2::TF_DetailGrid2(ui::Component* AOwner) : detalhe::TelaDetalhe(AOwner) {
    construcao::Tela(*this, "F_DetailGrid2", "<Inserir um Título>", 640, 420);
    // Lets the form see keys before the focused control does, which FormKeyPress depends on.
    setKeyPreview(true);

    // The bar comes first because the buttons below take ToolBar1 as parent; ligaTela comes last,
    // when all the controls exist.
    detalhe::Protocolo::criaBarra(*this);
    B_Novo = construcao::BotaoComDica(this, ToolBar1, "B_Novo", "&Novo", "Grava e insere um novo registro");
    B_Grava = construcao::BotaoComDica(this, ToolBar1, "B_Grava", "&Grava", "Grava e fecha a tela");
    B_Sair = construcao::BotaoComDica(this, ToolBar1, "B_Sair", "&Sair", "Fechar a tela");
    detalhe::Protocolo::criaComandos(*this);

    siLang_F_DetailGrid2 = new ui::LangTexts(this);
    siLang_F_DetailGrid2->setName("siLang_F_DetailGrid2");
    if (ui::LangDispatcher* d = Funcoes::DispatcherIdiomas()) siLang_F_DetailGrid2->setDispatcher(d);

    detalhe::Protocolo::ligaTela(*this);
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

void TF_DetailGrid2::NovoRegistro(db::Query*& MTable) {
    // The rights and MainTable are set before Protocolo takes over, since it is handed only the
    // screen.
    AplicaDireitos(*this);
    MainTable = MTable;
    detalhe::Protocolo::novoRegistro(*this);
}

void TF_DetailGrid2::MostraCongelado(db::Query*& MTable) { detalhe::Protocolo::mostraCongelado(*this, MTable); }

void TF_DetailGrid2::ConsultaRegistro(db::Query*& MTable) { detalhe::Protocolo::consultaRegistro(*this, MTable, false); }

void TF_DetailGrid2::ExcluiRegistro(db::Query*& MTable) {
    const std::string pergunta = "Deseja excluir registro?";
    detalhe::Protocolo::excluiRegistro(*this, MTable, &pergunta);
}

void TF_DetailGrid2::Novo() {
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid2::Grava() {
    // The exit handler goes first so that what it writes to the fields is part of the save; if it
    // throws, nothing is saved.
    ExecutaOnExit();
    detalhe::Protocolo::grava(*this);
}

void TF_DetailGrid2::FormCreate(ui::Component*) {
    // Empty callbacks rather than unset ones: calling an unset std::function throws.
    OnCommit = [](int) {};
    OnCancel = [] {};
}

// Focus is a convenience here, so a failure to set it does not stop the screen from showing.
void TF_DetailGrid2::FormShow(ui::Component*) {
    try {
        if (FirstTabField && FirstTabField->enabled() && FirstTabField->canFocus()) FirstTabField->setFocus();
    } catch (const std::exception&) {
    }
}

void TF_DetailGrid2::FormClose(ui::Component*, ui::CloseAction& Action) {
    // The question is asked only for a table with cached updates, where changes can still be
    // pending at the close.
    if (!detalhe::Protocolo::fechaComRegistro(*this) || !MainTable->cachedUpdates()) return;
    detalhe::Protocolo::perguntaAoFechar(*this, "Dados alterados. Deseja gravar o registro?", Action,
                                         [this] { GravaAoFechar(); });
}

void TF_DetailGrid2::GravaAoFechar() { Grava(); }

void TF_DetailGrid2::B_NovoClick(ui::Component* Sender) {
    Grava();
    Novo();
    // The form is already visible, so its show handler is called by hand to prepare the screen for
    // the new row. If Grava throws, neither this nor Novo runs and the current row stays.
    OnShow(Sender);
}

void TF_DetailGrid2::B_GravaClick(ui::Component*) {
    Grava();
    // Reached only when the save succeeded; an exception from Grava leaves the screen open with
    // the row.
    close();
}
