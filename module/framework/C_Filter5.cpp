/*
 * Wires a dialog whose buttons end the modal loop with a result, while the form's key preview
 * routes Enter through FormKeyPress first.
 */
#include "C_Filter5.h"

#include <exception>

#include "Construcao.h"

TFilter5::TFilter5(ui::Component* AOwner) : TF_Global_Form5(AOwner) {
    setName("Filter5");
    setKeyPreview(true);
    SpeedButton2 = construcao::Botao(this, ToolBar1, "SpeedButton2", "&OK");
    construcao::AoClicar(SpeedButton2, this, &TFilter5::SpeedButton2Click);
    SpeedButton1 = construcao::Botao(this, ToolBar1, "SpeedButton1", "&Cancela");
    construcao::AoClicar(SpeedButton1, this, &TFilter5::SpeedButton1Click);
    construcao::AoTeclar(this, &TFilter5::FormKeyPress);
}

void TFilter5::SpeedButton2Click(ui::Component*) {
    // Must come before the result: if an exit handler throws here, setModalResult is not reached.
    setActiveControl(nullptr);
    setModalResult(ui::mrOk);
}

void TFilter5::SpeedButton1Click(ui::Component*) {
    setActiveControl(nullptr);
    setModalResult(ui::mrCancel);
}

void TFilter5::FormKeyPress(ui::Component*, ui::KeyChar& Key) {
    if (Key != U'\r') return;
    if (AvancaColunaGrade(activeControl())) return;
    try {
        selectNext(activeControl(), true, true);
    } catch (const std::exception&) {
        // A control that cannot take the focus now leaves it where it is.
    }
    // Cleared after a failed move too, so the focused control does not receive the Enter.
    Key = 0;
}
