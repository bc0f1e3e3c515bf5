#pragma once
// TF_ConfiguraLeitor ("Configuração do Leitor CodBar"): the serial reader's
// port and line settings for this session of the payment-modality screen
// (nothing is stored).
#include "C_Filter.h"
#include "LeitorCodBar.h"
#include "ui/stdctrls.h"

class TF_ConfiguraLeitor : public TFilter {
    VELTA_UI_CLASS("TF_ConfiguraLeitor", TFilter)
public:
    explicit TF_ConfiguraLeitor(ui::Component* AOwner = nullptr);

    ui::Edit* edtPorta = nullptr;
    ui::ComboBox* cmbVelocidade = nullptr;
    ui::ComboBox* cmbBitsDados = nullptr;
    ui::ComboBox* cmbParidade = nullptr;
    ui::ComboBox* cmbBitsParada = nullptr;
    ui::ComboBox* cmbFluxo = nullptr;

    // The dialog shows `c`; after OK, Configuracao answers what was chosen.
    void MostraConfiguracao(const Pagar::ConfiguracaoLeitor& c);
    Pagar::ConfiguracaoLeitor Configuracao() const;

    void B_OKClick(ui::Component* Sender) override;

private:
    Pagar::ConfiguracaoLeitor base_;
};
