/*
 * Adjusts properties and hooks one event on objects the base constructor has already created, so
 * it relies on the base having run first.
 */
#include "U_Relatorio_Default5.h"

TF_Relatorio_Default5::TF_Relatorio_Default5(ui::Component* AOwner) : TF_Relatorio_Default(AOwner) {
    setName("F_Relatorio_Default5");
    QuickRep1.printIfEmpty = true;
    QuickRep1.title = "Visualização";
    QRLabel1->caption = "Visualização";
    QRLabelProduto->caption = " " + TextoProduto();
    PageHeaderBand1->beforePrint = [this](report::Band&, bool&) { CarregaLogotipo(); };
}
