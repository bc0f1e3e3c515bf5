/*
 * Presses a button in code unless it is null or disabled.
 */
#include "PartesLista.h"

void ClicaBotao(ui::SpeedButton* botao) {
    if (botao && botao->enabled()) botao->click();
}
