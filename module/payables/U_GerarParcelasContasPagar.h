#pragma once
// TF_GerarParcelasContasPagar ("Gerar Parcelas Contas Pagar"): creates further
// payable titles as copies of the title open in the detail screen, each with
// its own key, number, due date and value and a copy of the title's cost
// distribution. Every installment is committed on its own, so an interruption
// keeps the installments created up to that point.
#include <string>

#include "framework/C_Single_Form.h"
#include "core/datetime.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"

class TF_Titulo_Pagar_Detalhe;

class TF_GerarParcelasContasPagar : public TF_Single_Form {
    VELTA_UI_CLASS("TF_GerarParcelasContasPagar", TF_Single_Form)
public:
    // `detalhe` is the title's detail screen: the title is its list's current row.
    TF_GerarParcelasContasPagar(ui::Component* AOwner, TF_Titulo_Pagar_Detalhe* detalhe);
    ~TF_GerarParcelasContasPagar() override;

    ui::SpeedButton* B_OK = nullptr;
    ui::Panel* Panel1 = nullptr;
    ui::Label* Label1 = nullptr;            // "Parcelas"
    ui::Edit* Edit1 = nullptr;              // how many installments
    ui::Label* Label6 = nullptr;            // "Valor Parcela"
    ui::Label* Label7 = nullptr;            // the installment value shown
    ui::Label* Label8 = nullptr;            // "Valor Total Parcela"
    ui::Label* Label9 = nullptr;            // its value
    ui::Label* Label11 = nullptr;           // "Valor Contrato"
    ui::Label* Label12 = nullptr;           // its value
    ui::Label* Label2 = nullptr;            // "Prazo"
    ui::RadioGroup* rgTipoVencimento = nullptr;
    ui::DateEdit* cxDateEdit1 = nullptr;    // start date ("Data Fixa")
    ui::Edit* edtDiaFixo = nullptr;         // "Dia Fixo": shown, not read
    ui::Edit* Edit2 = nullptr;              // days between installments
    ui::Label* Label3 = nullptr;            // "Origem"
    ui::RadioGroup* cxRadioGroup1 = nullptr;
    ui::Panel* Panel2 = nullptr;            // forecast location and issue date
    ui::Label* Label4 = nullptr;            // "Local"
    ui::Edit* EditEmpresaLocal = nullptr;
    ui::SpeedButton* B_Local = nullptr;
    ui::Label* Label10 = nullptr;           // the location's name
    ui::Label* Label5 = nullptr;            // "Emissão"
    ui::DateEdit* cxDateEdit2 = nullptr;

    // The number being built and the key of the last installment stored (0: none).
    std::string v_numero_titulo;
    double v_new_sequencial = 0;

    void FormShow(ui::Component* Sender);
    void rgTipoVencimentoClick(ui::Component* Sender);
    void cxRadioGroup1Click(ui::Component* Sender);
    void Edit1Exit(ui::Component* Sender);
    void B_LocalClick(ui::Component* Sender);
    void EditEmpresaLocalExit(ui::Component* Sender);
    void B_OKClick(ui::Component* Sender);

private:
    void GeraParcelas();
    TF_Titulo_Pagar_Detalhe* detalhe_ = nullptr;
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;
