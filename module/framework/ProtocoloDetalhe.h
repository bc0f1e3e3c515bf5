#pragma once
// The steps TF_DetailGrid2 and TF_DetailGrid5 take alike: building their tool
// bar frame and menus, showing the row modally, consulting it, saving and
// deleting it, and asking to save on close. Each screen calls these from its
// own entry points and keeps there what its family does differently.
#include <string>

#include "Direitos.h"
#include "Construcao.h"
#include "core/errors.h"
#include "db/query.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace detalhe {

struct Protocolo {
    // Panel_ToolBar and its ToolBar1.
    template <class Tela>
    static void criaBarra(Tela& t) {
        t.Panel_ToolBar = construcao::PainelFerramentas(&t, &t, "Panel_ToolBar");
        t.ToolBar1 = construcao::BarraFerramentas(&t, t.Panel_ToolBar, true);
    }

    // The buttons' handlers, PopupMenu1 (Novo1, Grava1, N1, Sair1) and the
    // grid menu PopupMenu2 (Adiciona1, Modifica1, Exclui1).
    template <class Tela>
    static void criaComandos(Tela& t) {
        construcao::AoClicar(t.B_Novo, &t, &Tela::B_NovoClick);
        construcao::AoClicar(t.B_Grava, &t, &Tela::B_GravaClick);
        construcao::AoClicar(t.B_Sair, &t, &Tela::B_SairClick);

        t.PopupMenu1 = new ui::PopupMenu(&t);
        t.PopupMenu1->setName("PopupMenu1");
        t.Novo1 = construcao::Item(t.PopupMenu1, "Novo1", "&Novo", "Ins");
        t.Grava1 = construcao::Item(t.PopupMenu1, "Grava1", "&Grava", "Ctrl+S");
        t.N1 = t.PopupMenu1->addSeparator("N1");
        t.Sair1 = construcao::Item(t.PopupMenu1, "Sair1", "&Sair", "Esc");
        construcao::AoClicar(t.Novo1, &t, &Tela::Novo1Click);
        construcao::AoClicar(t.Grava1, &t, &Tela::Grava1Click);
        construcao::AoClicar(t.Sair1, &t, &Tela::Sair1Click);
        t.setPopupMenu(t.PopupMenu1);

        t.PopupMenu2 = new ui::PopupMenu(&t);
        t.PopupMenu2->setName("PopupMenu2");
        t.Adiciona1 = construcao::Item(t.PopupMenu2, "Adiciona1", "&Adiciona", "Ins");
        t.Modifica1 = construcao::Item(t.PopupMenu2, "Modifica1", "&Modifica", "Alt+Enter");
        t.Exclui1 = construcao::Item(t.PopupMenu2, "Exclui1", "&Exclui", "Ctrl+Del");
    }

    // The form's handlers.
    template <class Tela>
    static void ligaTela(Tela& t) {
        construcao::Liga(t.OnCreate, &t, &Tela::FormCreate);
        construcao::Liga(t.OnShow, &t, &Tela::FormShow);
        construcao::Liga(t.OnActivate, &t, &Tela::FormActivate);
        construcao::AoFechar(&t, &Tela::FormClose);
        construcao::AoTeclar(&t, &Tela::FormKeyPress);
    }

    // A row still in edit when the modal screen is done gives its edit up.
    template <class Tela>
    static void cancelaEdicao(Tela& t) {
        if (t.MainTable && t.MainTable->isEditing()) t.MainTable->cancel();
    }

    // Shows the screen modally; the row's pending edit goes afterwards, also
    // when showing failed.
    template <class Tela>
    static void mostraModal(Tela& t) {
        t.linhaAberta_.clear();
        try {
            t.showModal();
        } catch (...) {
            cancelaEdicao(t);
            throw;
        }
        cancelaEdicao(t);
    }

    // A new row: the commands thawed, a new row inserted, the screen shown.
    // The caller has read the rights and set MainTable.
    template <class Tela>
    static void novoRegistro(Tela& t) {
        t.congelamento().descongela();
        t.SaveObjectsNow = false;
        t.Novo();
        mostraModal(t);
    }

    // The current row in edit; without the update right the commands freeze
    // when the screen activates.
    template <class Tela>
    static void alteraRegistro(Tela& t, db::Query*& MTable) {
        t.MainTable = MTable;
        AplicaDireitos(t);
        if (!t.NO_Update) t.congelamento().descongela();
        else t.congelamento().devolveOnShow();
        t.SaveObjectsNow = t.NO_Update;
        t.Altera();
        mostraModal(t);
    }

    // The current row shown without edit; the commands freeze when the
    // screen activates.
    template <class Tela>
    static void mostraCongelado(Tela& t, db::Query*& MTable) {
        t.MainTable = MTable;
        t.congelamento().devolveOnShow();
        t.SaveObjectsNow = true;
        mostraModal(t);
    }

    // The current row shown with saving disabled; nothing typed reaches the
    // row. Afterwards the save commands are enabled again, or given back the
    // state they had when `devolveEstados`.
    template <class Tela>
    static void consultaRegistro(Tela& t, db::Query*& MTable, bool devolveEstados) {
        t.MainTable = MTable;
        const bool jaEditando = t.MainTable && t.MainTable->isEditing();
        const bool grava = !devolveEstados || t.B_Grava->enabled(), novo = !devolveEstados || t.B_Novo->enabled();
        const bool grava1 = !devolveEstados || t.Grava1->enabled(), novo1 = !devolveEstados || t.Novo1->enabled();
        t.B_Grava->setEnabled(false);
        t.B_Novo->setEnabled(false);
        t.Grava1->setEnabled(false);
        t.Novo1->setEnabled(false);
        t.consultando_ = true;
        t.linhaAberta_.clear();
        auto termina = [&] {
            t.consultando_ = false;
            if (!jaEditando && t.MainTable && t.MainTable->isEditing()) t.MainTable->cancel();
            t.B_Grava->setEnabled(grava);
            t.B_Novo->setEnabled(novo);
            t.Grava1->setEnabled(grava1);
            t.Novo1->setEnabled(novo1);
        };
        try {
            t.showModal();
        } catch (...) {
            termina();
            throw;
        }
        termina();
    }

    // The delete of MTable's current row after the delete right and, when
    // `pergunta` is given, the user's yes to it.
    template <class Tela>
    static void excluiRegistro(Tela& t, db::Query*& MTable, const std::string* pergunta) {
        t.MainTable = MTable;
        if (!t.MainTable) return;
        AplicaDireitos(t);
        VerificaDireitoExclusao(t.NO_Delete);
        if (pergunta && ui::messageDlg(*pergunta, ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes) return;
        ExcluiTransacao(*t.MainTable, t.OnCommit);
    }

    // The save of the row: refused while consulting and without the right.
    template <class Tela>
    static void grava(Tela& t) {
        if (!t.MainTable) return;
        if (t.consultando_) core::abort();
        VerificaDireitoGravacao(*t.MainTable, t.NO_Insert, t.NO_Update);
        GravaTransacao(*t.MainTable, t.OnCommit);
    }

    // Whether closing looks at the row at all.
    template <class Tela>
    static bool fechaComRegistro(Tela& t) {
        return t.MainTable && !t.NO_Update && !t.consultando_;
    }

    // Closing with changes of the shown row: `texto` asks; yes runs `grava`,
    // no cancels the cache, cancel keeps the screen open. The question is
    // about the row the screen shows: a change the cache holds for another
    // row of the dataset asks nothing. A row still as the screen's opening
    // left it (GuardaLinhaAberta) gives its edit up unasked.
    template <class Tela, class Grava>
    static void perguntaAoFechar(Tela& t, const std::string& texto, ui::CloseAction& Action, Grava grava) {
        if (t.LinhaComoAberta()) t.MainTable->cancel();
        if (t.MainTable->updateStatus() == db::UpdateStatus::Unmodified && !Funcoes::DadosAlterados(t.MainTable))
            return;
        const ui::ModalResult r = ui::messageDlg(texto, ui::MsgDlgType::Confirmation, ui::mbYesNoCancel);
        if (r == ui::mrYes) {
            grava();
        } else if (r == ui::mrNo) {
            t.Cancela();
        } else {
            Action = ui::CloseAction::None;
        }
    }

    // On activation after AlteraRegistro without the update right the commands freeze.
    template <class Tela>
    static void ativa(Tela& t) {
        if (!t.SaveObjectsNow) return;
        t.congelamento().congela();
        t.SaveObjectsNow = false;
    }
};

} // namespace detalhe
