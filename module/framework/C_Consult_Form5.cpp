#include "C_Consult_Form5.h"

#include "OrdenacaoSQL.h"
#include "db/query.h"
#include "ui/application.h"

TF_Consult_Form5::TF_Consult_Form5(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_Consult_Form5");
    auto botao = [this](const std::string& nome, const std::string& caption, const std::string& hint) {
        auto* b = new ui::SpeedButton(this);
        b->setName(nome);
        b->setParent(ToolBar1);
        b->setCaption(caption);
        b->setHint(hint);
        b->setShowHint(!hint.empty());
        b->setFlat(true);
        return b;
    };
    B_Localizar = botao("B_Localizar", "&Localizar", "Localiza um registro");
    B_Detalhes = botao("B_Detalhes", "&Detalhes", "");
    B_Imprime = botao("B_Imprime", "&Imprime", "");
    B_Grafico = botao("B_Grafico", "&Gráfico", "");
    B_Grafico->setVisible(false);
    // The close button stays the last one of the tool bar.
    B_Sair->setParent(nullptr);
    B_Sair->setParent(ToolBar1);
    B_Localizar->OnClick = [this](ui::Component* s) { B_LocalizarClick(s); };
    B_Detalhes->OnClick = [this](ui::Component* s) { B_DetalhesClick(s); };
    B_Imprime->OnClick = [this](ui::Component* s) { B_ImprimeClick(s); };
    B_Grafico->OnClick = [this](ui::Component* s) { B_GraficoClick(s); };
}

void TF_Consult_Form5::B_LocalizarClick(ui::Component*) { setActiveControl(nullptr); }
void TF_Consult_Form5::B_DetalhesClick(ui::Component*) {}
void TF_Consult_Form5::B_ImprimeClick(ui::Component*) {}
void TF_Consult_Form5::B_GraficoClick(ui::Component*) {}

void TF_Consult_Form5::CliqueTitulo(ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    auto* q = dynamic_cast<db::Query*>(&campo->dataSet());
    if (!q) return;
    const std::string linha = "ORDER BY " + ordenacao::AspasIdentificador(campo->fieldName());
    q->close();
    ordenacao::OrdenaPorLinhas(q->sql(), linha, ordenacao::MarcadorWhereQuando::OrderBySemCorte);
    q->open();
}
