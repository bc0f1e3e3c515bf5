#pragma once
// TF_CartaCorrecaoEletronicaDetalhe: the text of a new correction letter and
// the progress of its send, each line of the log in its colour (red lines
// bold). OK refuses a text the event's layout does not take (15 to 1000
// characters once cleaned), else runs the manager's send and closes only when
// the letter was registered.
#include <string>
#include <utility>
#include <vector>

#include "framework/C_DetailGrid5.h"
#include "ui/comctrls.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

#include "edoc/operations/U_CartaCorrecaoEletronicaPorta.h"

class TF_CartaCorrecaoEletronicaDetalhe : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_CartaCorrecaoEletronicaDetalhe", TF_DetailGrid5)
public:
    explicit TF_CartaCorrecaoEletronicaDetalhe(ui::Component* AOwner, EDoc::GerenteCCe* manager);

    ui::Label* Label1 = nullptr;
    ui::Memo* cxMemoTextoCorrecao = nullptr;
    ui::Label* Label2 = nullptr;
    ui::ProgressLog* logProgresso = nullptr;

    void limparFormulario();
    void limparLog();
    void habilitarControles(bool habilitar);
    // A line of the progress log in a colour (red lines are bold).
    void acrescentaLog(const std::string& texto, ui::Color cor);
    // The log's lines with their colours.
    std::vector<std::pair<std::string, ui::Color>> linhasLog() const;
    // Whether the correction, cleaned as it is sent, has the length the
    // event takes; false after the warning.
    bool validaTexto();

    void B_GravaClick(ui::Component* Sender) override;
    void B_SairClick(ui::Component* Sender) override;

private:
    EDoc::GerenteCCe* manager_;
};

extern TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe;
