#pragma once
// TF_CartaCorrecaoEletronicaImpressao: prints the manager's current letter on
// a printer of the gateway or, as a PDF, on the workstation's default printer.
#include <string>

#include "C_Single_Form5.h"
#include "ui/stdctrls.h"

#include "edoc/operations/U_CartaCorrecaoEletronicaPorta.h"

class TF_CartaCorrecaoEletronicaImpressao : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_CartaCorrecaoEletronicaImpressao", TF_Single_Form5)
public:
    explicit TF_CartaCorrecaoEletronicaImpressao(EDoc::GerenteCCe* manager);

    ui::SpeedButton* B_Print = nullptr;
    ui::GroupBox* GroupBox1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::CheckBox* CheckUtilizaImpressaoEdoc = nullptr;
    ui::ComboBox* ComboBoxImpressoras = nullptr;
    int v_cte = 0;

    // Fills the combo from the ";"-separated list; the preferred printer is
    // chosen by its position, every piece counting (0 when absent).
    void carregarImpressoras(const std::string& lista, const std::string& preferida);
    // The printer name sent to the gateway: empty when the check box is
    // unmarked or the first entry is chosen.
    std::string retornaImpressora() const;

    void CheckUtilizaImpressaoEdocClick(ui::Component* Sender);
    void B_PrintClick(ui::Component* Sender);
    void FormShow(ui::Component* Sender);

private:
    EDoc::GerenteCCe* manager_;
};

extern TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao;
