/*
 * Gives a consultation screen its shared tool bar and reorders a grid's query when a column title
 * is clicked. The constructor adds its buttons to the bar it inherits and ties each one to a
 * virtual click method, so a derived screen gives a button its work by overriding the method,
 * without wiring it again.
 */
#include "C_Consult_Form5.h"

#include "Construcao.h"
#include "OrdenacaoSQL.h"
#include "db/query.h"
#include "ui/application.h"

TF_Consult_Form5::TF_Consult_Form5(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_Consult_Form5");
    B_Localizar = construcao::BotaoComDica(this, ToolBar1, "B_Localizar", "&Localizar", "Localiza um registro");
    B_Detalhes = construcao::Botao(this, ToolBar1, "B_Detalhes", "&Detalhes");
    B_Imprime = construcao::Botao(this, ToolBar1, "B_Imprime", "&Imprime");
    B_Grafico = construcao::Botao(this, ToolBar1, "B_Grafico", "&Gráfico");
    B_Grafico->setVisible(false);
    // The close button stays the last one of the tool bar.
    B_Sair->setParent(nullptr);
    B_Sair->setParent(ToolBar1);
    construcao::AoClicar(B_Localizar, this, &TF_Consult_Form5::B_LocalizarClick);
    construcao::AoClicar(B_Detalhes, this, &TF_Consult_Form5::B_DetalhesClick);
    construcao::AoClicar(B_Imprime, this, &TF_Consult_Form5::B_ImprimeClick);
    construcao::AoClicar(B_Grafico, this, &TF_Consult_Form5::B_GraficoClick);
}

void TF_Consult_Form5::B_LocalizarClick(ui::Component*) { setActiveControl(nullptr); }
void TF_Consult_Form5::B_DetalhesClick(ui::Component*) {}
void TF_Consult_Form5::B_ImprimeClick(ui::Component*) {}
void TF_Consult_Form5::B_GraficoClick(ui::Component*) {}

// Does nothing for a column without a field or a field whose dataset is not a db::Query, as there
// is no statement to rewrite. The line is built before the close, so nothing reads the field once
// its query is closed.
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
