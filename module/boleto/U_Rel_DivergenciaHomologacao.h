#pragma once
// TF_Rel_DivergenciaHomologacao: the report of the differences the
// homologation check of this session found (letter paper). The form is never
// shown: its caller creates it into F_Rel_DivergenciaHomologacao, calls
// Pr_ImprimeDivergenciaHomologacao, which shows the report in the viewer, and
// frees it.
#include <memory>

#include "report/dataset_source.h"
#include "report/model.h"
#include "ui/form.h"

namespace db {
class Query;
}
class TF_Preview;

class TF_Rel_DivergenciaHomologacao : public ui::Form {
    VELTA_UI_CLASS("TF_Rel_DivergenciaHomologacao", ui::Form)
public:
    explicit TF_Rel_DivergenciaHomologacao(ui::Component* AOwner = nullptr);
    ~TF_Rel_DivergenciaHomologacao() override;

    std::unique_ptr<db::Query> Q_DivergenciaHomologacaoBoleto;
    std::unique_ptr<report::DataSetSource> ppDB_DivergenciaHomologacao;
    report::Report ppR_DivergenciaHomologacao;
    report::Label* ppLbl_Titulo = nullptr;
    report::Label* ppLbl_Usuario = nullptr;
    report::Image* ppImg_Logotipo = nullptr;
    TF_Preview* F_Preview = nullptr;

    void Pr_ImprimeDivergenciaHomologacao();
    // Loads the company logo once per form when the image is visible; a
    // failure leaves the report without it.
    void ppR_DivergenciaHomologacaoBeforePrint();

private:
    bool logoCarregado_ = false;
};

extern TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao;
