// The controls of the CT-e and trip pages: the trip page's observations
// button and the id column the marking reads, hidden.
#include "framework/Construcao.h"
#include "edoc/U_eDoc.h"
#include "ui/data/gridview.h"

void TF_eDoc::montaCTeLayout() {
    btnObservacoesViagem = construcao::Cria<ui::Button>(this, Panel1, "btnObservacoesViagem", "Observações");
    btnObservacoesViagem->setBounds(96, 54, 90, 25);
    btnObservacoesViagem->setVisible(false);
    btnDesfazerFaturamentoCTe =
        construcao::Cria<ui::Button>(this, Panel1, "btnDesfazerFaturamentoCTe", "Desfazer Manifestação");
    btnDesfazerFaturamentoCTe->setBounds(190, 54, 140, 25);
    btnAverbarSeguro = construcao::Cria<ui::Button>(this, Panel1, "btnAverbarSeguro", "Averbar Seguro");
    btnAverbarSeguro->setBounds(334, 54, 100, 25);
    btnAverbarSeguroManual = construcao::Cria<ui::Button>(this, Panel1, "btnAverbarSeguroManual", "Averbar Seguro");
    btnAverbarSeguroManual->setBounds(96, 54, 100, 25);
    for (ui::Button* b : {btnDesfazerFaturamentoCTe, btnAverbarSeguro, btnAverbarSeguroManual}) b->setVisible(false);
    for (ui::data::GridDBTableView* v : {DBTVViagem, DBTVCTe})
        if (ui::data::GridColumn* id = v->columnByFieldName("ID_CTE")) id->setVisible(false);
}
