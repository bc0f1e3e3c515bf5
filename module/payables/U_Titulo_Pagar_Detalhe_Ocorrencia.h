#pragma once
// TF_Titulo_Pagar_Detalhe_Ocorrencia ("Detalhes Ocorrências"): one occurrence
// of a payable title. It has no dataset of its own: its controls are bound to
// the title screen's DS_HistoricoOcorrencia and edit that screen's current
// occurrence, handed over with NovoRegistro or ExcluiRegistro. The kind
// chosen decides whether and how the complement is typed.
#include "framework/C_DetailGrid2.h"
#include "framework/C_Single_Form5.h"
#include "payables/Ocorrencias.h"
#include "ui/data/dbcontrols.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe_Ocorrencia", TF_DetailGrid2)
public:
    TF_Titulo_Pagar_Detalhe_Ocorrencia(ui::Component* AOwner, TF_Titulo_Pagar_Detalhe* detalhe);
    ~TF_Titulo_Pagar_Detalhe_Ocorrencia() override;

    ui::Panel* Panel1 = nullptr;
    ui::data::DBEdit* DBDateEdit1 = nullptr;   // DATA
    ui::data::DBEdit* DBEdit1 = nullptr;       // ID_OCORRENCIA_PAGAR
    ui::SpeedButton* b_ocorrencia = nullptr;
    ui::data::DBText* DBText1 = nullptr;       // DESCRICAO_OCORRENCIA
    ui::MaskEdit* edtComplemento = nullptr;    // copied into COMPLEMENTO at every change
    ui::data::DBMemo* DBMemo1 = nullptr;       // OBSERVACAO

    void FormShow(ui::Component* Sender) override;
    void B_NovoClick(ui::Component* Sender) override;
    void b_ocorrenciaClick(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);

    // The kind of occurrence of a code, and whether the session user may use it.
    struct Tipo {
        bool existe = false;
        bool permitido = false;
        Pagar::TipoOcorrencia tipo;
    };
    static Tipo LeTipo(const core::Variant& codigo);

private:
    db::DataSet& linha();
    TF_Titulo_Pagar_Detalhe* detalhe_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;

// TF_Titulo_Pagar_Ocorrencia ("Observação"): the observation of an
// occurrence, read only.
class TF_Titulo_Pagar_Ocorrencia : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Ocorrencia", TF_Single_Form5)
public:
    explicit TF_Titulo_Pagar_Ocorrencia(ui::Component* AOwner = nullptr);
    ui::Memo* mObservacao = nullptr;
};
