#pragma once
// TF_DetailGrid2: the detail screen of the "2" family. It edits one row of a
// dataset that belongs to its caller (usually the current row of a list
// screen): NovoRegistro / AlteraRegistro / ConsultaRegistro open it modally on
// a new, the current or a read-only row; Grava posts the row, applies the
// cached updates and commits inside a transaction; ExcluiRegistro deletes the
// current row without showing the screen. Without the update right the
// screen's commands are frozen at its activation. Also the parts of that
// protocol that TF_DetailGrid5 shares.
#include <functional>
#include <string>
#include <vector>

#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/event.h"
#include "ui/form.h"
#include "ui/language.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace ui::data {
class Column;
}

// One frozen control: the component, its exact class name and the state it had
// before the freeze. Entry 0 of the store keeps the screen's show handler.
struct TSavedObject {
    ui::Ptr<ui::Component> SavedObject;
    std::string SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    ui::NotifyEvent::Handler OnShow;
    ui::NotifyEvent::Handler OnEnter;
    ui::NotifyEvent::Handler OnExit;
    ui::KeyEvent::Handler OnKeyDown;
};
// Room for 512 frozen controls plus entry 0; it grows when a screen has more.
using TSavedObjects = std::vector<TSavedObject>;
inline constexpr int SavedObjectsCapacidade = 513;

namespace detalhe {

// The protocol steps both detail screens share.
struct Protocolo;

// The commands of a screen, frozen and thawed. `salvos[0]` keeps the show handler.
struct Congelamento {
    TSavedObjects& salvos;
    int& quantos;
    ui::Form& tela;
    // Records and disables the speed buttons (but B_Sair) and menu items (but
    // Sair1), and makes the data grids read-only, by exact class name. Thaws
    // first a screen still frozen, so the kept states are those from before
    // the first freeze.
    void congela();
    // Gives every recorded component its kept state back, and the screen its
    // show handler.
    void descongela();
    // Gives the screen its show handler back when a freeze detached it.
    void devolveOnShow();
};

// Runs the exit logic of the focused data-aware edit once, so the last typed
// value and its checks reach the row.
void ExecutaOnExit(ui::Form& tela);

// Refuses (warning "Atenção! ..." and a silent abort) a save of a row whose
// state the rights deny: insert without the insert right, edit without the
// update right.
void VerificaDireitoGravacao(db::DataSet& tabela, bool noInsert, bool noUpdate);
// Refuses a delete without the delete right.
void VerificaDireitoExclusao(bool noDelete);

// The save: transaction (unless the caller holds one), post, apply, commit
// hook with 0, commit; on failure rollback, the row back in edit, rethrow;
// after success the cache is committed.
void GravaTransacao(db::Query& tabela, const std::function<void(int)>& onCommit);
// The delete of the current row: transaction, delete, apply, commit hook with
// 1, commit; on failure rollback and only the deleted row comes back (other
// pending changes of the dataset stay pending), rethrow; after success the
// cache is committed.
void ExcluiTransacao(db::Query& tabela, const std::function<void(int)>& onCommit);

// The fields both detail screens keep: the row they edit, the user's rights,
// the frozen commands and the commit and cancel hooks.
struct EstadoDetalhe {
    std::string LogVelta;
    TSavedObjects SavedObjects = TSavedObjects(SavedObjectsCapacidade);
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    db::Query* MainTable = nullptr;
    ui::ModalResult ButtonResult = ui::mrNone;
    ui::WinControl* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    std::function<void(int)> OnCommit;
    std::function<void()> OnCancel;
};

// What TF_DetailGrid2 and TF_DetailGrid5 are alike: the tool bar with its
// Novo, Grava and Sair buttons, the screen's menu and the grid menu, the
// operations and handlers whose bodies are the same, and the consultation
// flag the protocol reads. Each screen adds its own entry points, save and
// close behaviour.
class TelaDetalhe : public ui::Form, public EstadoDetalhe {
public:
    explicit TelaDetalhe(ui::Component* AOwner) : ui::Form(AOwner) {}

    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::SpeedButton* B_Grava = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Grava1 = nullptr;
    ui::MenuItem* N1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Adiciona1 = nullptr;
    ui::MenuItem* Modifica1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;

    void AlteraRegistro(db::Query*& MTable);

    void Altera();
    void Cancela();
    void ExecutaOnExit();

    virtual void FormActivate(ui::Component* Sender);
    virtual void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key);
    virtual void B_SairClick(ui::Component* Sender);
    virtual void Novo1Click(ui::Component* Sender);
    virtual void Grava1Click(ui::Component* Sender);
    virtual void Sair1Click(ui::Component* Sender);

    // The row as the screen's opening left it. A screen whose opening
    // recomputes or fills values of the row keeps them here at the end of its
    // show; closing it while the row still holds them lets the opening's own
    // changes go unasked (the edit is cancelled). Each opening forgets it.
    void GuardaLinhaAberta();
    // True when MainTable is in edit on a row with no cached change of its
    // own and the values GuardaLinhaAberta kept.
    bool LinhaComoAberta() const;

protected:
    friend struct Protocolo;
    Congelamento congelamento() { return {SavedObjects, SavedObjectsCount, *this}; }
    bool consultando_ = false;
    std::vector<core::Variant> linhaAberta_;
};

} // namespace detalhe

class TF_DetailGrid2 : public detalhe::TelaDetalhe {
    VELTA_UI_CLASS("TF_DetailGrid2", detalhe::TelaDetalhe)
public:
    explicit TF_DetailGrid2(ui::Component* AOwner = nullptr);
    ~TF_DetailGrid2() override;

    // Controls: those of detalhe::TelaDetalhe and the texts.
    ui::LangTexts* siLang_F_DetailGrid2 = nullptr;

    // Fields (the others in detalhe::EstadoDetalhe).
    ui::WinControl* CurrentComponent = nullptr;

    // Entry points of the dataset's owner (AlteraRegistro in detalhe::TelaDetalhe).
    void NovoRegistro(db::Query*& MTable);
    void ConsultaRegistro(db::Query*& MTable);
    void ExcluiRegistro(db::Query*& MTable);
    // The current row shown as it is, not put in edit, with the commands
    // frozen at activation as for a user without the update right.
    void MostraCongelado(db::Query*& MTable);

    // Operations (Altera, Cancela and ExecutaOnExit in detalhe::TelaDetalhe).
    virtual void Novo();
    virtual void Grava();

    // Published handlers (the others in detalhe::TelaDetalhe).
    virtual void FormCreate(ui::Component* Sender);
    virtual void FormShow(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void B_NovoClick(ui::Component* Sender);
    virtual void B_GravaClick(ui::Component* Sender);
    // The save a "Sim" to the close question runs: Grava, unless a screen
    // checks more before the user's own save.
    virtual void GravaAoFechar();
};
