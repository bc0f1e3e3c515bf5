#pragma once
// TF_eDocObservacao: the observations of the documents selected on the
// electronic-document screen. It edits the observation row that the screen
// opened in Q_Observacoes (F_eDoc) and, on "&Grava", writes the text into
// every document of the selection of that row's kind, rebuilt from the page in
// front (the CT-e selection for "ct", the MDF-e selection for "mdf", else the
// NF-e selection: incoming notes for "ne", outgoing for the others) inside one
// transaction, after a question when there are several; a save that reaches
// no document is refused with the error box. Read-only when the first
// document of that selection is cancelled.
#include "framework/C_Single_Form5.h"
#include <string>

#include "ui/stdctrls.h"

namespace ui::data {
class DBMemo;
class DBText;
} // namespace ui::data

namespace EDoc {
class TelaEDoc;
}

class TF_eDocObservacao : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_eDocObservacao", TF_Single_Form5)
public:
    // `tela` is the electronic-document screen whose Q_Observacoes it edits.
    explicit TF_eDocObservacao(EDoc::TelaEDoc& tela);
    ~TF_eDocObservacao() override;

    ui::Label* LblTipo = nullptr;
    ui::data::DBText* DBTextTipo = nullptr;
    ui::data::DBMemo* DBMemoObservacoes = nullptr;
    ui::Panel* PanelBotoes = nullptr;
    ui::Button* B_Grava = nullptr;
    ui::Button* B_Cancela = nullptr;

    virtual void FormShow(ui::Component* Sender);
    // Writes the text into every selected document and closes; a failure
    // rolls back, keeps the text and shows the error.
    virtual void B_GravaClick(ui::Component* Sender);
    // False after the error box when the write failed or reached no document
    // (nothing written).
    bool gravaObservacoes(const std::string& texto);
    virtual void B_CancelaClick(ui::Component* Sender);

private:
    EDoc::TelaEDoc& tela_;
};
