// The roads of the integrations: the trip-monitoring screen on a load (Envia,
// Resolve, Cancela), the card payment links of an order and the
// reclassification webhook, each against the demo's stand-in of the service.
#include "Roteiro_test.h"

#include "ui/comctrls.h"
#include "ui/form.h"

namespace roteiros {

namespace {

// The demo's load of the company whose trips go to the provider `layout`.
std::string cargaDoProvedor(const std::string& layout) {
    return "SELECT MIN(R.SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO R JOIN VELTA_VEN.PARAMETROS P ON "
           "P.CODIGO_EMPRESA = R.CODIGO_EMPRESA WHERE P.LAYOUT_INTEGRACAO = '" +
           layout + "' AND R.SEQUENCIAL_ROMANEIO BETWEEN 101 AND 103";
}

// The screen's progress log shows no failure (red) line.
Passo semFalhaNoLog() {
    return ve("o progresso sem falha", [](Percurso&, ui::Form& f) -> std::string {
        auto* log = dynamic_cast<ui::ProgressLog*>(f.findComponentDeep("memoRetorno"));
        if (!log) return "a tela não tem o progresso memoRetorno";
        std::string falhas;
        for (const auto& l : log->logLines())
            if (l.color == ui::clRed) falhas += (falhas.empty() ? "" : " | ") + l.text;
        return falhas.empty() ? std::string() : "o progresso mostra: " + falhas;
    });
}

Conferencia statusDaCarga(const std::string& esperado) {
    return confere("o estado de monitoramento da carga",
                   "SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota", esperado);
}

// An order of the card checkout in the card situation `cartao`.
std::string pedidoDoCartao(const std::string& cartao) {
    return "SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_FIN.ESPECIE_COBRANCA E ON "
           "E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA WHERE E.TIPO_INTEGRACAO_API = 1 AND P.CARTAO_SITUACAO = '" +
           cartao + "'";
}

} // namespace

std::vector<Roteiro> roteirosDeIntegracoes() {
    return {
        // ---- the trip-monitoring screen on a load --------------------------------------------
        {"Envia a viagem de uma carga ao Trafegus",
         monitoramentoDaCarga(cargaDoProvedor("T")),
         {clica("btn_Envia"), semFalhaNoLog()},
         {statusDaCarga("2"),
          existe("a viagem do Trafegus na carga", "SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = "
                                                  ":nota AND ID_VIAGEM_TRAFEGUS IS NOT NULL")}},

        {"Envia a viagem de uma carga ao Trafegus e a atualiza",
         monitoramentoDaCarga(cargaDoProvedor("T")),
         {clica("btn_Envia"), clica("btnCorrige"), semFalhaNoLog()},
         {existe("a viagem do Trafegus na carga", "SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = "
                                                  ":nota AND ID_VIAGEM_TRAFEGUS IS NOT NULL")}},

        {"Envia a viagem de uma carga ao Trafegus e a cancela",
         monitoramentoDaCarga(cargaDoProvedor("T")),
         {clica("btn_Envia"), responde("Confirma o cancelamento", ui::mrYes), clica("btnCancela"), semFalhaNoLog()},
         {statusDaCarga("3")}},

        // ---- card payment links ------------------------------------------------------------------
        {"Cria o link de pagamento por cartão de um pedido",
         linkPagamentoDoPedido(pedidoDoCartao("C"), "Criar"),
         {guardaLinha("pedido", "SELECT ID_LINK FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")},
         {existe("o link no pedido",
                 "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota AND ID_LINK IS NOT NULL AND "
                 "URL_LINK LIKE 'http://127.0.0.1:%'")}},

        {"Consulta o pagamento do link de um pedido",
         linkPagamentoDoPedido(pedidoDoCartao("P"), "Consultar"),
         {guardaLinha("pedido", "SELECT ID_LINK FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")},
         {mesmaLinha("o link do pedido como estava", "pedido",
                     "SELECT ID_LINK FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")}},

        // ---- the reclassification webhook ------------------------------------------------------------
        {"Envia ao webhook a reclassificação das caixas de uma carga faturada",
         reclassificacaoDaCarga("SELECT 1 FROM DUAL WHERE EXISTS (SELECT 1 FROM VELTA_VEN.PEDIDO WHERE "
                                "SEQUENCIAL_ROMANEIO = 1)"),
         {guardaLinha("log", "SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG")},
         {existe("o envio concluído no registro de integrações",
                 "SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG L JOIN VELTA_MAT.INTEGRACAO_RECURSO R ON "
                 "R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO WHERE R.NOME_RECURSO = 'Reclassificacao'")}},
    };
}

} // namespace roteiros
