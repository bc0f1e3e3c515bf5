#pragma once
// Small modal dialogs of the electronic-document screen's flows:
//
// - TF_eDocSetaChaveNFSe ("Informe Chave NFSe"): the NFS-e key that the
//   municipality did not return for a rejected RPS, written into the NFS-e
//   gateway's own table "TspdNFSe" on the database EdocNFSe.
// - TF_eDocValidaNumeroNota ("Formulário de Confirmação"): the number of the
//   pre-printed form in the printer must be the number expected.
// - TF_eDoc_Impressao_Comprovantes ("Impressão Comprovantes"): which receipts
//   of the selected notes to produce, previewed or printed.
#include <string>

#include "framework/C_Filter.h"
#include "framework/C_Filter5.h"
#include "framework/C_Print_Form5.h"
#include "ui/stdctrls.h"

namespace db {
class Database;
}

// The NFS-e gateway's database: the connection named EdocNFSe when the host
// opened one, else a connection of this module to the database file named
// by the setting edoc_nfse_database (the variable VELTA_EDOC_NFSE_DATABASE,
// else the line "edoc_nfse_database = FILE" of the deployment configuration
// file). Without either it raises a clear error.
db::Database& BancoEdocNFSe();
inline constexpr const char* kAliasEdocNFSe = "EdocNFSe";

class TF_eDocSetaChaveNFSe : public TFilter {
    VELTA_UI_CLASS("TF_eDocSetaChaveNFSe", TFilter)
public:
    explicit TF_eDocSetaChaveNFSe(ui::Component* AOwner = nullptr);

    ui::Label* Label1 = nullptr;
    ui::Edit* edNFSe = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Edit* edChave = nullptr;
    ui::Label* Label3 = nullptr;

    // Writes the key; closes when done. A key shorter than 8 characters or no
    // document stops with "Informe a chave!"; an RPS that is not rejected
    // changes nothing and says so, the dialog staying open.
    void B_OKClick(ui::Component* Sender) override;
};

class TF_eDocValidaNumeroNota : public TFilter5 {
    VELTA_UI_CLASS("TF_eDocValidaNumeroNota", TFilter5)
public:
    explicit TF_eDocValidaNumeroNota(ui::Component* AOwner = nullptr);

    ui::GroupBox* GroupBox1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Edit* Edit1 = nullptr;
    // The number expected, set by the caller.
    double v_numero_nota = 0;

    void SpeedButton2Click(ui::Component* Sender) override;
};

class TF_eDoc_Impressao_Comprovantes : public TF_Print_Form5 {
    VELTA_UI_CLASS("TF_eDoc_Impressao_Comprovantes", TF_Print_Form5)
public:
    explicit TF_eDoc_Impressao_Comprovantes(ui::Component* AOwner = nullptr);

    ui::CheckBox* cbxComprovanteEntrega = nullptr;
    ui::CheckBox* cbxRelacaoCanhotos = nullptr;
    // Closed with the preview button.
    bool vVisualiza = false;

    void FormShow(ui::Component* Sender) override;
    void B_VisualizaClick(ui::Component* Sender) override;
    void B_ImprimeClick(ui::Component* Sender) override;
    void B_SairClick(ui::Component* Sender) override;

private:
    void escolhe(bool visualiza);
};
