#pragma once
// The reprint question of freight letters already printed: Yes or No, with
// the draft box ticked (a draft copy carries the "Sem Valor" marks and leaves
// no print record).
#include <string>

#include "ui/form.h"
#include "ui/stdctrls.h"

class TF_ReimpressaoCartaFrete : public ui::Form {
    VELTA_UI_CLASS("TF_ReimpressaoCartaFrete", ui::Form)
public:
    // `cartas`: the letters' numbers, joined with ", ".
    TF_ReimpressaoCartaFrete(ui::Component* dono, const std::string& cartas);
    ui::Label* lblMensagem = nullptr;
    ui::CheckBox* chkRascunho = nullptr;
    ui::Button* btnSim = nullptr;
    ui::Button* btnNao = nullptr;
};
