#pragma once
// The logistics steps of the electronic-document screen around an NF-e send
// and cancellation, over the shipping lists (loads) of the selected notes
// (VELTA.CLAUSULA_IN key 1): the trip sent to the route-monitoring service and
// its cancellation, the trip sent to the REST trip provider (the send's last
// step) and the traceability export.
#include "edoc/U_eDocEnvio.h"

class TF_eDoc;

namespace EDocOperacoes {
class OperacoesNFe;
}

namespace EDocIntegracoes {

void exportarXmlViagem(TF_eDoc& tela);
void cancelarExportacaoViagem(TF_eDoc& tela);
void exportarIntegracaoViagem(TF_eDoc& tela);
void exportarRastreabilidade(TF_eDoc& tela);
// The button "Monitoramento": the trip XML export after the user's yes.
void BtnMonitoramentoClick(TF_eDoc& tela);

// Binds the send's hooks (with the financing and card steps of
// U_eDocFinanceiro.h) and the button to the steps above.
void ligarIntegracoes(TF_eDoc& tela, EDocEnvio::Ganchos& ganchos);

// Binds the NF-e resolve's and cancellation's follow-up hooks: after a resolve
// the billing, slips and card capture of the selection; per resolved or
// cancelled note the financing cancellation; after a cancellation the trip
// export's cancellation.
void ligarOperacoesIntegracoes(TF_eDoc& tela, EDocOperacoes::OperacoesNFe& operacoes);

} // namespace EDocIntegracoes
