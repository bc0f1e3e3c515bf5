#pragma once
// The robot walk of ui::testing with this module's search conventions: a
// "..." button beside an edit opens a search, the global search dialogs
// (TF_PesquisaGlobal, 2, 5 and 5Report) run them, and a user answers one
// with its Cancela button, or with the first row of its grid and OK.
//
//   EXPECT_TRUE(framework::testing::PasseioDaTela(*tela));
#include <string>

#include "db/dataset.h"
#include "db/datasource.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/stdctrls.h"
#include "ui/testing/robot_walk.h"

namespace framework::testing {

inline bool EhBotaoDePesquisa(const ui::Control& c) {
    return (c.is<ui::SpeedButton>() || c.is<ui::Button>()) && c.caption() == "...";
}

inline bool EhDialogoDePesquisa(const ui::Form& f) { return f.className().rfind("TF_PesquisaGlobal", 0) == 0; }

inline void RespondePesquisa(ui::Form& f, bool aceita) {
    auto* botao = f.find<ui::Control>(aceita ? "B_OK" : "B_Cancela");
    if (aceita) {
        if (auto* grade = f.find<ui::data::DBGrid>("DBGrid1"))
            if (db::DataSet* d = grade->dataSet(); d && d->active()) d->first();
    }
    if (botao && botao->showing() && botao->effectiveEnabled()) botao->click();
    else f.setModalResult(aceita ? ui::mrOk : ui::mrCancel);
}

inline void LigaPesquisasDoModulo() {
    ui::testing::setSearchKit({EhBotaoDePesquisa, EhDialogoDePesquisa, RespondePesquisa});
}

// The walk of the screen on the data its test gave it.
inline ::testing::AssertionResult PasseioDaTela(ui::Form& tela, const ui::testing::WalkOptions& opcoes = {}) {
    LigaPesquisasDoModulo();
    return ui::testing::walksRight(tela, opcoes);
}

} // namespace framework::testing
