#pragma once
// TF_Erro: the module's error dialog and its application-wide exception hook.
//
// Translate asks the database's error package for a readable text of the
// failure and shows it; the raw text is kept so that "Copiar informações
// técnicas" can hand both to support. A failure of the on-line accounting
// (marker "CTB_ONLINE") shows the recorded accounting inconsistencies instead.
#include <exception>
#include <string>

#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

class TF_Erro : public ui::Form {
    VELTA_UI_CLASS("TF_Erro", ui::Form)
public:
    explicit TF_Erro(ui::Component* AOwner = nullptr);
    ~TF_Erro() override;

    ui::Image* Image1 = nullptr;
    ui::Image* Image2 = nullptr;
    ui::Memo* Memo1 = nullptr;
    ui::SpeedButton* SpeedButton1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Copiarinformaestcnicas1 = nullptr;
    ui::MenuItem* Fechar1 = nullptr;

    // The raw message of the last exception translated.
    std::string sMensagemTecnica;

    // The application's exception hook.
    void Translate(ui::Component* Sender, const std::exception& E);
    void SpeedButton1Click(ui::Component* Sender);
    void Copiarinformaestcnicas1Click(ui::Component* Sender);

private:
    void MostraInconsistenciasContabeis();
};

// Created at load, freed by LibExit; cleared when the form is freed.
extern TF_Erro* F_Erro;
