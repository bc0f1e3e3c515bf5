// The roads of the integrations: the trip-monitoring screen on a load (Envia,
// Resolve, Cancela) for each provider, the routing screen's Ravex actions on
// an order, the card payment links of an order and the reclassification
// webhook, each against the demo's stand-in of the service.
#include "Roteiro_test.h"

#include "core/utf.h"
#include "ui/comctrls.h"
#include "ui/form.h"

namespace roteiros {

namespace {

// The demo's load of the company whose trips go to the provider `layout`
// (101-103 the generated companies', 104 and 105 the companies added for
// Pathfind and Ravex on a demo with fewer companies).
std::string cargaDoProvedor(const std::string& layout) {
    // The result is query text, not a load number: the road runs it when it starts. MIN gives one
    // row even when several loads fit, and NULL when none does. With "P" it looks for the
    // companies whose layout is 'P' and takes their lowest load among 101 to 105, so a generated
    // company that already uses the provider wins over 104 or 105. The layout goes into the SQL as
    // it stands, so it has to be plain text without a quote.
    return "SELECT MIN(R.SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO R JOIN VELTA_VEN.PARAMETROS P ON "
           "P.CODIGO_EMPRESA = R.CODIGO_EMPRESA WHERE P.LAYOUT_INTEGRACAO = '" +
           layout + "' AND R.SEQUENCIAL_ROMANEIO BETWEEN 101 AND 105";
}

// The screen's progress log shows no failure (red) line.
Passo semFalhaNoLog() {
    // A step made with `ve` passes on an empty string and fails with the text it returns. The
    // roads put this one after each click on a provider button. It judges every line the log holds
    // at that moment, so a red line left by an earlier action fails it as well.
    return ve("o progresso sem falha", [](Percurso&, ui::Form& f) -> std::string {
        // The cast gives null both when no component has this name and when one has it but is of
        // another type. The monitoring and the routing screens both need a ProgressLog called
        // memoRetorno for their roads to pass.
        auto* log = dynamic_cast<ui::ProgressLog*>(f.findComponentDeep("memoRetorno"));
        // A missing log is a failure of its own. Otherwise the road would pass without having
        // looked at anything.
        if (!log) return "a tela não tem o progresso memoRetorno";
        bool falhou = false;
        std::string linhas;
        for (const auto& l : log->logLines()) {
            // Once true, the flag stays true, and the loop goes on to the end so that the message
            // can show the whole log. The colour is tested before the text, so a red line with no
            // text still counts as a failure.
            falhou = falhou || l.color == ui::clRed;
            // Lines of every colour are gathered, to show what led up to the failure. Blank ones
            // are left out: "Enviando", "" and "Erro" become "Enviando | Erro".
            if (!core::trim(l.text).empty()) linhas += (linhas.empty() ? "" : " | ") + core::trim(l.text);
        }
        // A log without lines also passes here. What the action really did is read by other steps
        // and checks, such as estadoDaCarga and concluidoNoRegistro.
        return falhou ? "o progresso mostra uma falha: " + linhas : std::string();
    });
}

// This is the check for the end of a road, in the row's last list, while estadoDaCarga is a step
// between two clicks. In these roads :nota holds the load's number and not an invoice's. The
// expected state is given as text, "3" after a Trafegus cancellation and "0" after a Pathfind one.
Conferencia statusDaCarga(const std::string& esperado) {
    return confere("o estado de monitoramento da carga",
                   "SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota", esperado);
}

// The load's monitoring state, read while the screen is open.
Passo estadoDaCarga(const std::string& esperado) {
    // The lambda keeps its own copy of `esperado`, because the step runs long after this function
    // has returned and a reference would dangle. States that the next click overwrites can only be
    // seen this way: the Pathfind road goes through 2 and 3 before its final 0.
    return ve("o estado de monitoramento da carga " + esperado, [esperado](Percurso& p, ui::Form&) -> std::string {
        const std::string lido =
            p.valor("SELECT STATUS_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota").toString();
        return lido == esperado ? std::string() : "a carga está no estado " + lido + ", esperado " + esperado;
    });
}

// A success row of the resource `recurso` in the registry of integrations
// (each road walks on its own copy of the demo).
Conferencia concluidoNoRegistro(const std::string& recurso) {
    // The resource name and the situation are compared as exact text, so case and spelling count:
    // "consultarliberacaoViagem" and "consultaliberacaoViagem" are two resources, and the Pathfind
    // road asks for a success row of both. One success is enough, even when the same resource also
    // logged other situations.
    return existe("\"" + recurso + "\" concluído no registro de integrações",
                  "SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG L JOIN VELTA_MAT.INTEGRACAO_RECURSO R ON "
                  "R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO WHERE R.NOME_RECURSO = '" +
                      recurso + "' AND L.SITUACAO = 'Integração Concluida'");
}

// The provider's ids the Ravex send stored on the load, its orders and its
// authorised NF-e and their items.
Passo idsDaRavex() {
    // It has to stand between the send and the cancellation, since the same road later checks that
    // the cancellation emptied these keys. The tests go from the trip to the orders and then to
    // the invoices, and the first gap found is the message.
    return ve("os ids da Ravex na carga, nas entregas e nas notas", [](Percurso& p, ui::Form&) -> std::string {
        if (p.valor("SELECT ID_VIAGEM_MONITORAMENTO FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota")
                .isNull())
            return "a carga não guardou a viagem faturada";
        // Counting the rows without a key turns "all of them have it" into a single comparison
        // with zero. Five orders of which two have no delivery give "2 pedidos da carga sem a
        // entrega da Ravex".
        const std::string semEntrega =
            p.valor("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :nota AND "
                    "ID_ENTREGA_MONITORAMENTO IS NULL")
                .toString();
        if (semEntrega != "0") return semEntrega + " pedidos da carga sem a entrega da Ravex";
        // The LEFT JOIN keeps an authorised invoice that has no items; its item id is then null,
        // so it counts as a gap. The count is of joined rows, not of invoices: one invoice without
        // its own id and with three items adds 3. Invoices in another situation are left out by
        // the 'A' filter.
        const std::string semId =
            p.valor("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = "
                    "N.SEQUENCIAL_PEDIDO LEFT JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                    "WHERE P.SEQUENCIAL_ROMANEIO = :nota AND N.SITUACAO = 'A' AND (N.ID_INTEGRACAO_MONITORAMENTO "
                    "IS NULL OR I.ID_INTEGRACAO_MONITORAMENTO IS NULL)")
                .toString();
        if (semId != "0") return semId + " notas autorizadas ou itens da carga sem o id da Ravex";
        // The count above is also zero when the load has no authorised invoice at all, and the
        // step would then pass with nothing sent. This last query asks for at least one, so the
        // zero above means something.
        return p.valor("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_VEN.PEDIDO P ON "
                       "P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = :nota AND "
                       "N.SITUACAO = 'A'")
                           .toInt() > 0
                   ? std::string()
                   : "a carga não tem nota autorizada a enviar";
    });
}

// An order on the load of the company that routes with Ravex.
const char* const kPedidoRavex =
    "SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = "
    "P.SEQUENCIAL_ROMANEIO JOIN VELTA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE "
    "V.LAYOUT_INTEGRACAO = 'X'";

// An order of the card checkout in the card situation `cartao`.
std::string pedidoDoCartao(const std::string& cartao) {
    // The roads ask for the situations "C", "P", "A" and "R", each suited to the operation they
    // run. Two of them ask for "A" and so start from the same order, which works because each road
    // has its own copy of the demo. MIN gives NULL when no order is in the situation.
    return "SELECT MIN(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_FIN.ESPECIE_COBRANCA E ON "
           "E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA WHERE E.TIPO_INTEGRACAO_API = 1 AND P.CARTAO_SITUACAO = '" +
           cartao + "'";
}

} // namespace

// Each row holds a title, the start, the steps walked while the screen is open and the checks made
// afterwards. Building the rows touches no data: the queries are text and the lambdas run only
// during the walk. The vector is made anew on each call, and catalogo() moves the rows out of it.
// Steps run in the order written, so an answer given with `responde` stands before the click that
// raises its question.
std::vector<Roteiro> roteirosDeIntegracoes() {
    return {
        // ---- the trip-monitoring screen on a load --------------------------------------------
        // The provider keeps what it was sent while the walk runs (one stand-in for
        // every road): the load's whole road is one row.
        {"Envia a viagem de uma carga ao Trafegus, a atualiza e a cancela",
         monitoramentoDaCarga(cargaDoProvedor("T")),
         {clica("btn_Envia"), semFalhaNoLog(), estadoDaCarga("2"),
          ve("a viagem do Trafegus na carga",
             [](Percurso& p, ui::Form&) -> std::string {
                 // Only the presence of the key is tested, whatever its value. The step comes
                 // right after the send, so a trip that was never stored is reported here and not
                 // as a trouble of the update or of the cancellation that follow.
                 return p.valor("SELECT ID_VIAGEM_TRAFEGUS FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota")
                                .isNull()
                            ? "a carga não guardou a viagem do Trafegus"
                            : std::string();
             }),
          clica("btnCorrige"), semFalhaNoLog(), estadoDaCarga("2"),
          responde("Confirma o cancelamento", ui::mrYes), clica("btnCancela"), semFalhaNoLog()},
         {statusDaCarga("3"),
          existe("a atualização da viagem no registro de integrações",
                 "SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG L JOIN VELTA_MAT.INTEGRACAO_RECURSO R ON "
                 "R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO WHERE R.NOME_RECURSO = 'AtualizarViagem'")}},

        // Pathfind: "Envia" confirms the loading of the route's points and asks
        // for the release (2), "Resolve" finds it released (3), "Cancela"
        // reverts it (0).
        {"Confirma no Pathfind o carregamento de uma carga, libera a viagem, consulta a liberação e a reverte",
         monitoramentoDaCarga(cargaDoProvedor("P")),
         {clica("btn_Envia"), semFalhaNoLog(), estadoDaCarga("2"), clica("btnCorrige"), semFalhaNoLog(),
          estadoDaCarga("3"), responde("Confirma o cancelamento", ui::mrYes), clica("btnCancela"), semFalhaNoLog()},
         {statusDaCarga("0"), concluidoNoRegistro("confirmarCarregamento"),
          concluidoNoRegistro("consultarliberacaoViagem"), concluidoNoRegistro("consultaliberacaoViagem"),
          concluidoNoRegistro("reverterliberacaoViagem")}},

        // Ravex: "Envia" registers the invoiced trip, a delivery per order and
        // the authorised NF-e with their items; "Cancela" cancels the trip and
        // clears every key.
        {"Envia à Ravex a viagem faturada de uma carga com as entregas e as notas e a cancela",
         monitoramentoDaCarga(cargaDoProvedor("X")),
         {clica("btn_Envia"), semFalhaNoLog(), idsDaRavex(), responde("Confirma o cancelamento", ui::mrYes),
          clica("btnCancela"), semFalhaNoLog()},
         {nenhum("a viagem faturada na carga", "SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = "
                                                ":nota AND ID_VIAGEM_MONITORAMENTO IS NOT NULL"),
          nenhum("as entregas e as notas da Ravex",
                 "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P LEFT JOIN VELTA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_PEDIDO = "
                 "P.SEQUENCIAL_PEDIDO LEFT JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE "
                 "P.SEQUENCIAL_ROMANEIO = :nota AND (P.ID_ENTREGA_MONITORAMENTO IS NOT NULL OR "
                 "N.ID_INTEGRACAO_MONITORAMENTO IS NOT NULL OR I.ID_INTEGRACAO_MONITORAMENTO IS NOT NULL)"),
          concluidoNoRegistro("enviarViagemFaturada"), concluidoNoRegistro("enviarEntregas"),
          concluidoNoRegistro("enviarNotasFiscais"), concluidoNoRegistro("enviarItensNotasFiscais"),
          concluidoNoRegistro("cancelarViagemFaturada")}},

        // ---- the routing screen (Ravex route planning) on an order ----------------------------
        {"Registra na Ravex o veículo da carga de um pedido com o seu tipo e o altera",
         roteirizacaoDoPedido(kPedidoRavex),
         {clica("btnEnviaCarga"), semFalhaNoLog(), clica("btnAlteraVeiculo"), semFalhaNoLog()},
         {existe("o veículo e o seu tipo com os ids da Ravex",
                 "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = "
                 "P.SEQUENCIAL_ROMANEIO JOIN VELTA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO JOIN "
                 "VELTA_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO WHERE P.SEQUENCIAL_PEDIDO = :nota AND "
                 "E.ID_INTEGRACAO_RAVEX IS NOT NULL AND T.ID_INTEGRACAO_RAVEX IS NOT NULL"),
          concluidoNoRegistro("enviarTipoVeiculo"), concluidoNoRegistro("localizarTransportadora"),
          concluidoNoRegistro("enviarVeiculo"), concluidoNoRegistro("alterarVeiculo")}},

        {"Registra na Ravex um pedido com o seu cliente, os produtos e os itens e altera o ponto de referência",
         roteirizacaoDoPedido(kPedidoRavex),
         {clica("btnEnviaPedidos"), semFalhaNoLog(), clica("btnAlteraPontoReferencia"), semFalhaNoLog()},
         {existe("o pedido, o cliente e o seu tipo com os ids da Ravex",
                 "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = "
                 "P.CODIGO_CLIENTE JOIN VELTA_FIN.TIPO_CLIENTE T ON T.SEQUENCIAL_TIPO_CLIENTE = "
                 "C.SEQUENCIAL_TIPO_CLIENTE WHERE P.SEQUENCIAL_PEDIDO = :nota AND P.ID_INTEGRACAO_RAVEX IS NOT NULL "
                 "AND C.ID_INTEGRACAO_RAVEX IS NOT NULL AND C.ID_CIDADE_RAVEX IS NOT NULL AND T.ID_INTEGRACAO_RAVEX "
                 "IS NOT NULL"),
          nenhum("item ou produto do pedido sem o id da Ravex",
                 "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO I JOIN VELTA_VEN.PRODUTO R ON R.SEQUENCIAL_PRODUTO = "
                 "I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_PEDIDO = :nota AND (I.ID_INTEGRACAO_RAVEX IS NULL OR "
                 "R.ID_INTEGRACAO_RAVEX IS NULL)"),
          confere("o pedido integrado",
                  "SELECT MAX(SITUACAO_INTEGRACAO) FROM VELTA_VEN.PEDIDO_INTEGRACAO WHERE SEQUENCIAL_PEDIDO = :nota",
                  "E"),
          concluidoNoRegistro("AlterarPontoReferencia")}},

        // The route Ravex planned for the company's vehicle known there
        // becomes a new load with its order; then the routing is cancelled.
        {"Importa da Ravex a rota do dia como uma carga nova com o seu pedido e cancela a roteirização",
         roteirizacaoDoPedido(kPedidoRavex),
         {clica("btnProcessaRetorno"), semFalhaNoLog(),
          ve("a carga nova da rota com o seu pedido",
             [](Percurso& p, ui::Form&) -> std::string {
                 // The joins ask for the same order in two places: on the new load and among the
                 // orders of the routing return that the load came from. A load with a Ravex id
                 // but without that link does not count. Here :nota only gives the company, so the
                 // order found may be another of the same company. The step stands before
                 // btnCancelaRota, because it describes the load as the import left it.
                 return p.valor("SELECT COUNT(*) FROM VELTA_VEN.ROMANEIO R JOIN VELTA_VEN.RETORNO_ROTEIRIZADOR T ON "
                                "T.ID_RETORNO_ROTEIRIZADOR = R.ID_RETORNO_ROTEIRIZADOR JOIN VELTA_VEN.PEDIDO P ON "
                                "P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO JOIN "
                                "VELTA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO X ON X.SEQUENCIAL_PEDIDO = "
                                "P.SEQUENCIAL_PEDIDO AND X.ID_RETORNO_ROTEIRIZADOR = T.ID_RETORNO_ROTEIRIZADOR WHERE "
                                "R.ID_INTEGRACAO_RAVEX IS NOT NULL AND R.CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA "
                                "FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota)")
                                .toInt() > 0
                            ? std::string()
                            : "nenhuma carga nova com o pedido da rota";
             }),
          clica("btnCancelaRota"), semFalhaNoLog()},
         {concluidoNoRegistro("obterRotas"), concluidoNoRegistro("obterItensRota"),
          concluidoNoRegistro("cancelarRota"), concluidoNoRegistro("cancelarPedido")}},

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

        {"Consulta pelo número do checkout o pagamento de um pedido autorizado",
         linkPagamentoDoPedido(pedidoDoCartao("A"), "ConsultarPedido"),
         {guardaLinha("pedido", "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")},
         {confere("o pedido continua autorizado",
                  "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota", "A")}},

        {"Captura o pagamento por cartão de um pedido faturado",
         linkPagamentoDoPedido(pedidoDoCartao("A"), "Capturar"),
         {guardaLinha("pedido", "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")},
         {existe("a captura no histórico do cartão",
                 "SELECT COUNT(*) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :nota AND "
                 "OPERACAO = 'V'"),
          confere("o pedido capturado", "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota",
                  "A")}},

        {"Cancela a transação por cartão de um pedido recusado",
         linkPagamentoDoPedido(pedidoDoCartao("R"), "Cancelar"),
         {guardaLinha("pedido", "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota")},
         {existe("o cancelamento no histórico do cartão",
                 "SELECT COUNT(*) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :nota AND "
                 "OPERACAO = 'C' AND DATA > (SELECT MIN(DATA) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE "
                 "SEQUENCIAL_PEDIDO = :nota AND OPERACAO = 'C')"),
          confere("o pedido cancelado", "SELECT CARTAO_SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :nota",
                  "C")}},

        // ---- the reclassification webhook ------------------------------------------------------------
        {"Informa ao webhook a reclassificação das caixas de uma carga cujo faturamento é desfeito",
         reclassificacaoDaCarga("SELECT MIN(P.SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_NFE.NOTA_FISCAL N ON "
                                "N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = 1 AND "
                                "N.SITUACAO = 'D'"),
         {guardaLinha("log", "SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_LOG")},
         {confere("a exclusão concluída no registro de integrações",
                  "SELECT MAX(L.SITUACAO) || ' ' || MAX(CASE WHEN L.JSON_ENVIO LIKE '%\"operacao\":\"delete\"%' "
                  "THEN 'delete' END) FROM VELTA_MAT.INTEGRACAO_LOG L JOIN VELTA_MAT.INTEGRACAO_RECURSO R ON "
                  "R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO WHERE R.NOME_RECURSO = 'Reclassificacao'",
                  "Integração Concluida delete")}},
    };
}

} // namespace roteiros
