#pragma once
// TF_eDocImpressaoDocumentos: the documents of the selected CT-e of a trip (IN-list
// key 16): the service contract of a subcontracted trip and the carrier's declaration
// (document models, filled per CT-e through IN-list key 17), the freight letter and
// the trip's fuelling report (printed by the electronic-document screen).
#include <functional>
#include <memory>
#include <string>

#include "U_ImprimeDocumento.h"
#include "ui/stdctrls.h"

class TF_eDocImpressaoDocumentos : public TF_ImprimeDocumento {
    VELTA_UI_CLASS("TF_eDocImpressaoDocumentos", TF_ImprimeDocumento)
public:
    explicit TF_eDocImpressaoDocumentos(ui::Component* AOwner = nullptr);
    ~TF_eDocImpressaoDocumentos() override;

    ui::CheckBox* chkCartaFrete = nullptr;
    ui::CheckBox* chkAbastecimento = nullptr;
    ui::CheckBox* chkContrato = nullptr;
    ui::CheckBox* chkDeclaracao = nullptr;
    // The documents of the selection: one row per CT-e and kind (CO, DE, CA, AB).
    db::Query* ppQ_Reports = nullptr;

    std::string Software;
    int cont = 0;

    // The electronic-document screen's freight letter and fuelling report (true: print).
    std::function<void(bool p_imprimir)> imprimeCartaFrete;
    std::function<void(bool p_imprimir)> previewAbastecimentoViagem;

    void FormShow(ui::Component* Sender) override;
    void B_VisualizaClick(ui::Component* Sender) override;
    void B_ImprimeClick(ui::Component* Sender) override;

private:
    void executaDocumentos(ui::Component* Sender);
    std::unique_ptr<db::Query> reports_;
};

