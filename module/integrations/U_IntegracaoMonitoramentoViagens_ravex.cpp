// The Ravex invoiced trip of the trip-monitoring screen: the trip, its
// deliveries (one per order), the load's authorised NF-e and their items,
// each looked up or sent once and keyed by the provider's id; the send and
// cancel steps of the provider.
#include <set>

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/format.h"
#include "integrations/CamposConsulta.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;
using Desfecho = Tela::Desfecho;
using monitoramento::Membro;
using monitoramento::Tipo;

// One row for the load, or none. The weights, value and volumes are correlated subqueries rather
// than joins, so two orders of 100 and 50 kg give one row with 150, and a load with no outgoing
// invoice gives 0. The NOT EXISTS drops the whole load as soon as one of its invoices has a
// return. A company code of 0 turns the company filter off. ID_MONITORAMENTO reads '0' when the
// load has no trip id yet, and PassosRavex tests for that text.
constexpr const char* kViagemFaturada =
    "SELECT R.SEQUENCIAL_ROMANEIO IDENTIFICADOR, R.DATA_ROMANEIO ESTIMATIVAINICIO, "
    "       R.DATA_ROMANEIO + 1 ESTIMATIVAFIM, 0 TEMPERATURAMINIMA, 0 TEMPERATURAMAXIMA, 0 POSSUEMORDEMESPECIAL, "
    "       0 DIVISAOEMPRESARIAL, 0 ORIGEMID, 0 DESTINOID, 0 TABELAFRETEID, 0 MOTORISTAID, 0 VIAGEMPLANEJADAID, "
    "       0 PROJETOID, 'DIS' TIPO, "
    "       (SELECT NVL(SUM(NS.PESO_BRUTO), 0) FROM VELTA_VEN.PEDIDO P JOIN VELTA_MAT.NOTA_SAIDA NS "
    "          ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
    "       PESOBRUTOTOTAL, "
    "       (SELECT NVL(SUM(NS.PESO_LIQUIDO), 0) FROM VELTA_VEN.PEDIDO P JOIN VELTA_MAT.NOTA_SAIDA NS "
    "          ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
    "       PESOLIQUIDOTOTAL, "
    "       (SELECT NVL(SUM(NS.VALOR_TOTAL), 0) FROM VELTA_VEN.PEDIDO P JOIN VELTA_MAT.NOTA_SAIDA NS "
    "          ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
    "       VALOR, "
    "       (SELECT NVL(SUM(NS.QUANTIDADE_VOLUMES), 0) FROM VELTA_VEN.PEDIDO P JOIN VELTA_MAT.NOTA_SAIDA NS "
    "          ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
    "       QUANTIDADECAIXAS, "
    "       R.KM_FINAL KMESTIMADO, PA.ID_EMBARCADOR_RAVEX, PA.ID_EMPRESA_RAVEX UNIDADEID, "
    "       PR.ID_INTEGRACAO_RAVEX COOPERATIVAID, PR.ID_INTEGRACAO_RAVEX TRANSPORTADORAID, "
    "       EQ.ID_INTEGRACAO_RAVEX VEICULOID, NVL(R.ID_VIAGEM_MONITORAMENTO, '0') ID_MONITORAMENTO "
    "  FROM VELTA_VEN.ROMANEIO R "
    "  LEFT JOIN VELTA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO "
    "  LEFT JOIN VELTA_FRO.PROPRIETARIO PR ON PR.ID_PROPRIETARIO = EQ.ID_PROPRIETARIO "
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND (:CODIGO_EMPRESA = 0 OR R.CODIGO_EMPRESA = :CODIGO_EMPRESA) "
    "   AND NVL(R.TRANSBORDO_CARGA, 0) = 0 AND NVL(R.SITUACAO, ' ') <> 'c' "
    "   AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.PEDIDO P JOIN VELTA_MAT.NOTA_SAIDA NS "
    "                     ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "                   JOIN VELTA_MAT.NOTA_DEVOLUCAO ND ON ND.NUMERO_NOTA_SAIDA = NS.NOTA_SAIDA "
    "                  WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO)";

// One row per order of the load. SEQUENCIA counts the orders that come before this one, plus one:
// a higher ORDEM_CARREGAMENTO comes first, null counts as 0, and ties go by the lower
// SEQUENCIAL_PEDIDO. Orders 10, 11 and 12 with loading orders 3, 1 and 1 get 1, 2 and 3. The ORDER
// BY repeats the same rule, so the rows are walked in that sequence; change both together. Address
// data comes from the delivery place, and column by column from the customer where that is null.
constexpr const char* kEntregas =
    "SELECT (SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P2 WHERE P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "          AND (NVL(P2.ORDEM_CARREGAMENTO, 0) > NVL(P.ORDEM_CARREGAMENTO, 0) "
    "               OR (NVL(P2.ORDEM_CARREGAMENTO, 0) = NVL(P.ORDEM_CARREGAMENTO, 0) "
    "                   AND P2.SEQUENCIAL_PEDIDO < P.SEQUENCIAL_PEDIDO))) + 1 SEQUENCIA, "
    "       1 QUANTIDADEESTIMADANOTASFISCAIS, NVL(LE.LATITUDE, C.LATITUDE) LATITUDE, "
    "       NVL(LE.LONGITUDE, C.LONGITUDE) LONGITUDE, "
    "       (SELECT NVL(SUM(NS.PESO_BRUTO), 0) FROM VELTA_MAT.NOTA_SAIDA NS "
    "         WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_BRUTO, "
    "       (SELECT NVL(SUM(NS.PESO_LIQUIDO), 0) FROM VELTA_MAT.NOTA_SAIDA NS "
    "         WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_LIQUIDO, "
    "       0 CUBAGEM, TC.DESCRICAO TIPOCLIENTE, NVL(LE.CIDADE, C.CIDADE) || '/' || NVL(LE.UF, C.UF) CIDADE, "
    "       NVL(LE.BAIRRO, C.BAIRRO) BAIRRO, C.ID_INTEGRACAO_RAVEX PONTOREFERENCIAID, P.SEQUENCIAL_PEDIDO, "
    "       P.ID_ENTREGA_MONITORAMENTO, P.NUMERO_PEDIDO, P.ORDEM_CARREGAMENTO "
    "  FROM VELTA_VEN.PEDIDO P "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "  LEFT JOIN VELTA_FIN.TIPO_CLIENTE TC ON TC.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE "
    "  LEFT JOIN VELTA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA "
    " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND (:CODIGO_EMPRESA = 0 OR R.CODIGO_EMPRESA = :CODIGO_EMPRESA) AND NVL(R.SITUACAO, ' ') <> 'C' "
    " ORDER BY NVL(P.ORDEM_CARREGAMENTO, 0) DESC, P.SEQUENCIAL_PEDIDO";

// Invoices of the load with SITUACAO 'A' and TIPO_DOCUMENTO 1. The subquery X keeps a single CT-e
// per order, the lowest ID_CTE in situation 'A', because joining them directly would repeat the
// invoice: with CT-e 50 and 57 on one order, 50 is used. The left joins keep an invoice that has
// no CT-e, whose NUMEROCTE is then null.
constexpr const char* kNotasFiscais =
    "SELECT 1 SEQUENCIA, 'E' TIPOOCORRENCIA, NF.NUMERO_DOCUMENTO NUMERO, NF.SERIE, "
    "       NVL(NS.PESO_BRUTO, 0) PESOBRUTO, NVL(NS.PESO_LIQUIDO, 0) PESOLIQUIDO, NVL(NF.VALOR_TOTAL, 0) VALOR, "
    "       NVL(NS.QUANTIDADE_VOLUMES, 0) QUANTIDADECAIXAS, CT.NUMERO_DOCUMENTO NUMEROCTE, "
    "       CT.DATA_EMISSAO DATAEMISSAOCTE, NVL(CT.VALOR_CARGA, 0) VALORCTE, PA.ID_EMBARCADOR_RAVEX REMETENDEID, "
    "       NVL(NS.QUANTIDADE_VOLUMES, 0) QUANTIDADEESTIMADAITENS, R.ID_VIAGEM_MONITORAMENTO, "
    "       NS.SEQUENCIAL_NOTA_SAIDA, P.ID_ENTREGA_MONITORAMENTO NUMEROPEDIDO, "
    "       NF.ID_INTEGRACAO_MONITORAMENTO ID_MONITORAMENTO_NOTA, NF.ID_NOTA_FISCAL "
    "  FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "  LEFT JOIN VELTA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "  LEFT JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA "
    "  LEFT JOIN (SELECT CVP.ID_VIAGEM_PEDIDO, MIN(C2.ID_CTE) ID_CTE FROM VELTA_FIS.CTE_VIAGEM_PEDIDO CVP "
    "               JOIN VELTA_FIS.CTE C2 ON C2.ID_CTE = CVP.ID_CTE AND C2.SITUACAO = 'A' "
    "              GROUP BY CVP.ID_VIAGEM_PEDIDO) X ON X.ID_VIAGEM_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "  LEFT JOIN VELTA_FIS.CTE CT ON CT.ID_CTE = X.ID_CTE "
    " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND (:CODIGO_EMPRESA = 0 OR R.CODIGO_EMPRESA = :CODIGO_EMPRESA) AND NVL(R.SITUACAO, ' ') <> 'C' "
    "   AND NF.SITUACAO = 'A' AND NF.TIPO_DOCUMENTO = 1 "
    " ORDER BY NF.ID_NOTA_FISCAL";

// Items of one invoice of the load. SEQUENCIA and PRIORIDADE are the item's rank by ID_ITEM_NOTA
// within its invoice, so ids 71, 75 and 80 give 1, 2 and 3 whatever the gaps. For an item in KG
// the quantity is already the weight; otherwise it is multiplied by the product's unit weight, so
// 10 units of 2.5 give 25, and an item with no product found gives 0.
constexpr const char* kItensNotasFiscais =
    "SELECT (SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA I2 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL "
    "          AND I2.ID_ITEM_NOTA <= I.ID_ITEM_NOTA) SEQUENCIA, "
    "       (SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA I2 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL "
    "          AND I2.ID_ITEM_NOTA <= I.ID_ITEM_NOTA) PRIORIDADE, "
    "       I.CODIGO_PRODUTO REFERENCIAITEM, I.DESCRICAO DESCRICAOITEM, I.UNIDADE, I.VALOR_UNITARIO VALORUNITARIO, "
    "       NVL(I.QUANTIDADE_VOLUMES, 0) QUANTIDADE, "
    "       CASE WHEN I.UNIDADE = 'KG' THEN I.QUANTIDADE ELSE I.QUANTIDADE * NVL(PR.PESO_BRUTO, 0) END PESOBRUTO, "
    "       CASE WHEN I.UNIDADE = 'KG' THEN I.QUANTIDADE ELSE I.QUANTIDADE * NVL(PR.PESO_BRUTO, 0) END PESOLIQUIDO, "
    "       I.ID_ITEM_NOTA, I.ID_INTEGRACAO_MONITORAMENTO, I.ID_NOTA_FISCAL, PR.ID_INTEGRACAO_RAVEX PRODUTOID "
    "  FROM VELTA_NFE.ITEM_NOTA I "
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "  LEFT JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND (:CODIGO_EMPRESA = 0 OR R.CODIGO_EMPRESA = :CODIGO_EMPRESA) AND NVL(R.SITUACAO, ' ') <> 'c' "
    " ORDER BY NF.SEQUENCIAL_NOTA, I.ID_ITEM_NOTA";

// The keys an invoice and its items are addressed under: the load's trip, the
// invoice's own delivery and the invoice itself.
constexpr const char* kChavesNota =
    "SELECT R.ID_VIAGEM_MONITORAMENTO, P.ID_ENTREGA_MONITORAMENTO, NF.ID_INTEGRACAO_MONITORAMENTO "
    "  FROM VELTA_NFE.NOTA_FISCAL NF JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    " WHERE NF.ID_NOTA_FISCAL = :ID";

using campos_consulta::textoDaLinha;

// An empty id becomes a null value, so the column it is written to stays null and the record still
// counts as not sent.
core::Variant idOuNulo(const std::string& id) { return id.empty() ? core::Variant() : core::Variant(id); }

// Turns a numeric record key into the text that the log lines and outcome keys use.
std::string id(double v) { return core::floatToStr(v); }

} // namespace

// Creates the four queries on first use, then opens those the process name asks for. An unknown or
// empty name only makes sure that the queries exist, which AbreItensNota relies on.
void TF_IntegracaoMonitoramentoViagens::AbreConsultasRavex(const std::string& vProcesso) {
    auto garante = [&](db::Query*& q, const char* sql, const char* nome) {
        if (!q) {
            // consultasViagem_ holds the query and the member is just a plain pointer into it, so
            // an entry must not be removed while the pointer is still in use. The null test above
            // keeps a later call from adding a second one.
            consultasViagem_.push_back(framework::ConsultaModulo(sql, nome));
            q = consultasViagem_.back().get();
        }
    };
    garante(Q_ViagemFaturada, kViagemFaturada, "Q_ViagemFaturada");
    garante(Q_Entregas, kEntregas, "Q_Entregas");
    garante(Q_NotasFiscais, kNotasFiscais, "Q_NotasFiscais");
    garante(Q_ItensNotasFiscais, kItensNotasFiscais, "Q_ItensNotasFiscais");
    if (vProcesso == "EnviaPedidoRavex") {
        AbrePedidoRavex();
        return;
    }
    // Leaving here without touching the lists matters: a caller in the middle of a walk over the
    // invoices keeps its cursor.
    if (vProcesso != "MonitoramentoRavex" && vProcesso != "ViagemFaturada") return;
    auto abre = [&](db::Query* q) {
        // Closing before the parameters are set and the query opened makes each call read fresh
        // rows, including ids stored since the last one. It also puts the cursor back on the first
        // row.
        q->close();
        q->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
        q->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
        q->open();
    };
    // The trip alone is enough to look it up, send it or cancel it, so the two lists are not
    // opened yet.
    if (vProcesso == "ViagemFaturada") {
        abre(Q_ViagemFaturada);
        return;
    }
    // The items are left out because they need an invoice number as well; AbreItensNota opens them
    // for one invoice at a time.
    for (db::Query* q : {Q_ViagemFaturada, Q_Entregas, Q_NotasFiscais}) abre(q);
}

// Opens the items of the invoice in vSequencialNota, which the caller must set first.
// Q_NotasFiscais is not moved, so this can be called inside a loop over it.
void TF_IntegracaoMonitoramentoViagens::AbreItensNota() {
    // The empty name creates the queries if they are still missing and opens none of them.
    AbreConsultasRavex("");
    Q_ItensNotasFiscais->close();
    Q_ItensNotasFiscais->paramByName("ID_NOTA_FISCAL").setAsFloat(vSequencialNota);
    Q_ItensNotasFiscais->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
    Q_ItensNotasFiscais->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
    Q_ItensNotasFiscais->open();
}

// Status 200 with "success" true; the reply's "data" goes to the column.
static Desfecho sucessoRavex(int status, const std::string& texto, const std::string& atualizacao,
                             std::vector<std::pair<std::string, core::Variant>> chave) {
    // Callers compare the type with Sucesso, so the untouched default stands for a refusal.
    Desfecho d;
    // Both conditions are needed: a reply with status 200 and "success" false is still a refusal.
    if (status != 200 || Tela::getCamposJsonString(texto, "success") != "true") return d;
    d.tipo = Desfecho::Sucesso;
    // The lookups pass an empty statement, so they get a success that carries no id and no update.
    if (!atualizacao.empty()) {
        d.idProvedor = Tela::getCamposJsonString(texto, "data");
        d.atualizacao = atualizacao;
        d.valores = std::move(chave);
        // The id goes in front of the caller's key, matching the order of the placeholders in the
        // statements. A reply with data 555 for load 900 gives ID = 555 and ROMANEIO = 900; a
        // reply without data gives a null ID.
        d.valores.insert(d.valores.begin(), {"ID", idOuNulo(d.idProvedor)});
    }
    return d;
}

// Asks the provider whether it knows the load, by the load's own number rather than a provider id.
// Q_ViagemFaturada must already be open, since the number is read from its current row. The reply
// does not change the stored trip id; PassosRavex decides on sending from the column alone.
bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double AIdApi,
                                                                             const std::string& ARecurso) {
    const std::string identificador = textoDaLinha(Q_ViagemFaturada, "IDENTIFICADOR");
    Chamada c;
    c.linhaInicial = "Localizando Viagem Faturada";
    c.sufixo = identificador;
    c.pendente = "Localiza Viagem Faturada Pendente";
    c.linhaFalha = "Atenção! Falha no Localiza Viagem Faturada - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    // This function captures locals by reference, as those of the other steps do, so
    // ExecutaRecurso has to run it before the method returns. It must not be kept for later.
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucessoRavex(status, texto, "", {});
        // Not being found is a normal answer for a load that was never sent, so it becomes a
        // highlighted notice and vErro is left alone.
        if (d.tipo != Desfecho::Sucesso)
            return Desfecho{.tipo = Desfecho::Aviso, .linha = "Viagem Faturada não encontrada", .cor = ui::clHighlight,
                            .registra = false};
        d.linha = "Viagem Faturada encontrada";
        d.identificador = "Localiza Viagem Faturada";
        d.chave = identificador;
        return d;
    };
    return ExecutaRecurso("localizarViagemFaturadaIdentificador", AIdApi, ARecurso, c);
}

// Sends the trip row as a JSON body and has the returned id written to ROMANEIO. PassosRavex calls
// it when the load has no trip id; calling it for a load that has one would overwrite that id with
// the new trip's.
bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double AIdAPI, const std::string& ARecurso) {
    const db::Query* v = Q_ViagemFaturada;
    // The server's clock, read twice: the start estimate, then the end one a day later.
    auto agoraServidor = [] {
        auto q = framework::ConsultaModulo("SELECT SYSDATE FROM DUAL");
        q->open();
        return q->field(0).asDateTime();
    };
    // The estimates sent come from these two readings, not from the ESTIMATIVAINICIO and
    // ESTIMATIVAFIM columns of the query.
    const core::DateTime inicio = agoraServidor();
    const core::DateTime fim = agoraServidor() + 1;
    auto col = [&](const char* c) { return textoDaLinha(v, c); };
    Chamada c;
    c.linhaInicial = "Enviando Viagem Faturada";
    // Members given without a third value are fixed by their Tipo; the others take the column's
    // text from the current trip row.
    c.corpo = monitoramento::CorpoJson({
        {"identificador", Tipo::Texto, col("IDENTIFICADOR")},
        {"estimativaInicio", Tipo::Texto, monitoramento::DataHoraIsoLocalZ(inicio)},
        {"estimativaFim", Tipo::Texto, monitoramento::DataHoraIsoLocalZ(fim)},
        {"temperaturaMinima", Tipo::Texto, col("TEMPERATURAMINIMA")},
        {"temperaturaMaxima", Tipo::Texto, col("TEMPERATURAMAXIMA")},
        {"produto", Tipo::Vazio},
        {"observacoes", Tipo::Vazio},
        {"tipo", Tipo::Texto, col("TIPO")},
        {"pesoBrutoTotal", Tipo::Decimal, col("PESOBRUTOTOTAL")},
        {"pesoLiquidoTotal", Tipo::Decimal, col("PESOLIQUIDOTOTAL")},
        {"valor", Tipo::Decimal, col("VALOR")},
        {"numeroOrdemCarregamento", Tipo::Vazio},
        {"kmEstimado", Tipo::Texto, col("KMESTIMADO")},
        {"quantidadeCaixas", Tipo::Texto, col("QUANTIDADECAIXAS")},
        {"possuiOrdemEspecial", Tipo::Falso},
        {"divisaoEmpresarial", Tipo::Texto, col("DIVISAOEMPRESARIAL")},
        {"computarIndicador", Tipo::Verdadeiro},
        {"origemId", Tipo::Texto, col("ORIGEMID")},
        {"destinoId", Tipo::Texto, col("DESTINOID")},
        {"tabelaFreteId", Tipo::Texto, col("TABELAFRETEID")},
        {"motoristaId", Tipo::Texto, col("MOTORISTAID")},
        {"embarcadorId", Tipo::Texto, col("ID_EMBARCADOR_RAVEX")},
        {"unidadeId", Tipo::Texto, col("UNIDADEID")},
        {"cooperativaId", Tipo::Texto, col("COOPERATIVAID")},
        {"transportadoraId", Tipo::Texto, col("TRANSPORTADORAID")},
        {"veiculoId", Tipo::Texto, col("VEICULOID")},
        {"viagemPlanejadaId", Tipo::Texto, col("VIAGEMPLANEJADAID")},
        {"projetoId", Tipo::Texto, col("PROJETOID")},
    });
    c.pendente = "Envio de Viagem Faturada Pendente";
    c.linhaFalha = "Atenção! Falha no Envio de Viagem Faturada - ";
    c.linhaFalhaFim = ", verique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        // The id is tied to vSequencialRomaneio, the same number that the query was opened with,
        // so the body and the updated row belong to one load.
        Desfecho d = sucessoRavex(status, texto,
                                  "UPDATE VELTA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = :ID "
                                  " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO",
                                  {{"ROMANEIO", core::Variant(vSequencialRomaneio)}});
        if (d.tipo != Desfecho::Sucesso) {
            // The flag lets PassosRavex stop before the deliveries, whatever ExecutaRecurso
            // returns for a notice. Deliveries and invoices are addressed under the trip, so they
            // cannot go without it.
            vErro = true;
            return Desfecho{.tipo = Desfecho::Aviso, .linha = texto, .cor = ui::clRed, .registra = false};
        }
        d.linha = "Viagem Faturada enviada com sucesso";
        d.identificador = "Confirmação de Envio de Viagem Faturada Concluído";
        return d;
    };
    return ExecutaRecurso("enviarViagemFaturada", AIdAPI, ARecurso, c);
}

// Looks up the delivery of the current Q_Entregas row. The trip id comes from Q_ViagemFaturada,
// which has to be reopened after the trip is sent; otherwise the address would still carry the '0'
// of a load with no trip.
bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double AIdApi, const std::string& ARecurso) {
    // No opening line is set, because PassosRavex writes one itself with the order number in it.
    Chamada c;
    c.marcadores = {{":id_viagem_monitoramento", textoDaLinha(Q_ViagemFaturada, "ID_MONITORAMENTO")},
                    {":id_integracao_ravex_pedido", textoDaLinha(Q_Entregas, "PONTOREFERENCIAID")}};
    c.pendente = "Localiza Entrega Pendente";
    c.linhaFalha = "Atenção! Falha no Localiza Entrega - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    const std::string identificador = textoDaLinha(Q_ViagemFaturada, "IDENTIFICADOR");
    // As with the trip, a delivery that is not found gives a notice and does not raise vErro. The
    // lookup stores nothing; whether the delivery is sent depends on the order's own id column.
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucessoRavex(status, texto, "", {});
        if (d.tipo != Desfecho::Sucesso)
            return Desfecho{.tipo = Desfecho::Aviso, .linha = "Entrega não encontrada", .cor = ui::clHighlight,
                            .registra = false};
        d.linha = "Entrega encontrada";
        d.identificador = "Localiza Entrega";
        d.chave = identificador;
        return d;
    };
    return ExecutaRecurso("localizarEntrega", AIdApi, ARecurso, c);
}

// Sends the delivery of the current order. The body is read from the Q_Entregas row while the
// update goes by vSequencialPedido, so the caller must set that field from the same row; otherwise
// the id would land on another order.
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double AIdAPI, const std::string& ARecurso) {
    const db::Query* e = Q_Entregas;
    auto col = [&](const char* c) { return textoDaLinha(e, c); };
    Chamada c;
    c.marcadores = {{":id_viagem_monitoramento", textoDaLinha(Q_ViagemFaturada, "ID_MONITORAMENTO")}};
    c.corpo = monitoramento::CorpoJson({
        {"sequencia", Tipo::Texto, col("SEQUENCIA")},
        {"quantidadeEstimadaNotasFiscais", Tipo::Texto, col("QUANTIDADEESTIMADANOTASFISCAIS")},
        {"latitude", Tipo::Texto, col("LATITUDE")},
        {"longitude", Tipo::Texto, col("LONGITUDE")},
        {"dataEstimadaInicioEntrega", Tipo::Nulo},
        {"dataEstimadaFimEntrega", Tipo::Nulo},
        {"pesoBruto", Tipo::Decimal, col("PESO_BRUTO")},
        {"pesoLiquido", Tipo::Decimal, col("PESO_LIQUIDO")},
        {"cubagem", Tipo::Zero},
        {"tipoCliente", Tipo::Texto, col("TIPOCLIENTE")},
        {"cidade", Tipo::Texto, col("CIDADE")},
        {"bairro", Tipo::Texto, col("BAIRRO")},
        {"pontoReferenciaId", Tipo::Texto, col("PONTOREFERENCIAID")},
        {"agendamentoDataHora", Tipo::Nulo},
    });
    c.pendente = "Envio de Entrega Pendente";
    c.linhaFalha = "Atenção! Falha no Envio de Entrega - ";
    c.linhaFalhaFim = ", verique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucessoRavex(status, texto,
                                  "UPDATE VELTA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :ID "
                                  " WHERE SEQUENCIAL_PEDIDO = :PEDIDO",
                                  {{"PEDIDO", core::Variant(vSequencialPedido)}});
        if (d.tipo != Desfecho::Sucesso) {
            // Raised so that PassosRavex does not go on to the invoices after a refused delivery,
            // since each invoice is addressed under its own delivery.
            vErro = true;
            return Desfecho{.tipo = Desfecho::Aviso, .linha = texto, .cor = ui::clRed, .registra = false};
        }
        d.linha = "Entrega enviada com sucesso";
        d.identificador = "Confirmação de Envio de Entrega Concluído";
        d.chave = id(vSequencialPedido);
        return d;
    };
    return ExecutaRecurso("enviarEntrega", AIdAPI, ARecurso, c);
}

// The keys of the invoice vSequencialNota: its load's trip, its own delivery, itself.
std::vector<std::pair<std::string, std::string>> TF_IntegracaoMonitoramentoViagens::MarcadoresNota() {
    // The keys are read from the database on each call and not from Q_NotasFiscais. After an
    // invoice is sent that list is reopened and stands on its first row, which may be another
    // invoice, while the items need the id just stored for this one.
    auto q = framework::ConsultaModulo(kChavesNota);
    q->paramByName("ID").setAsFloat(vSequencialNota);
    q->open();
    return {{":id_viagem_monitoramento", textoDaLinha(q.get(), "ID_VIAGEM_MONITORAMENTO")},
            {":id_entrega_monitoramento", textoDaLinha(q.get(), "ID_ENTREGA_MONITORAMENTO")},
            {":id_integracao_monitoramento_nota", textoDaLinha(q.get(), "ID_INTEGRACAO_MONITORAMENTO")}};
}

// Sends the current invoice, stores its id and then sends its items. vSequencialNota must match
// the current Q_NotasFiscais row. False means the invoice call itself failed; once the invoice is
// through the result is true, even if an item stopped the item loop.
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double AIdAPI, const std::string& ARecurso) {
    const db::Query* n = Q_NotasFiscais;
    auto col = [&](const char* c) { return textoDaLinha(n, c); };
    // A growing list is used here, unlike the other bodies, because the CT-e members are optional
    // and sit in the middle.
    std::vector<Membro> corpo = {
        {"sequencia", Tipo::Texto, col("SEQUENCIA")},
        {"numero", Tipo::Texto, col("NUMERO")},
        {"serie", Tipo::Texto, col("SERIE")},
        {"tipoOperacao", Tipo::Texto, col("TIPOOCORRENCIA")},
        {"estimativaInicio", Tipo::Nulo},
        {"estimativaFim", Tipo::Nulo},
        {"pesoBruto", Tipo::Decimal, col("PESOBRUTO")},
        {"pesoLiquido", Tipo::Decimal, col("PESOLIQUIDO")},
        {"cubagem", Tipo::Zero},
        {"valor", Tipo::Decimal, col("VALOR")},
        {"quantidadeCaixas", Tipo::Decimal, col("QUANTIDADECAIXAS")},
        {"observacoes", Tipo::Nulo},
        {"numeroOrdem", Tipo::Nulo},
        {"ordemEspecial", Tipo::Falso},
    };
    // An invoice without a CT-e leaves the three members out altogether instead of sending them
    // empty.
    if (!n->fieldByName("NUMEROCTE").isNull()) {
        corpo.push_back({"numeroCte", Tipo::Texto, col("NUMEROCTE")});
        // A null date is sent as empty text; it must not reach asDateTime, which would give the
        // formatter a date that does not exist.
        corpo.push_back({"dataEmissaoCte", Tipo::Texto,
                         n->fieldByName("DATAEMISSAOCTE").isNull()
                             ? std::string()
                             : monitoramento::DataHoraIsoLocalZ(n->fieldByName("DATAEMISSAOCTE").asDateTime())});
        corpo.push_back({"valorCte", Tipo::Decimal, col("VALORCTE")});
    }
    corpo.push_back({"remetenteId", Tipo::Texto, col("REMETENDEID")});
    corpo.push_back({"quantidadeEstimadaItens", Tipo::Decimal, col("QUANTIDADEESTIMADAITENS")});
    corpo.push_back({"gerenteId", Tipo::Zero});
    corpo.push_back({"supervisorId", Tipo::Zero});
    corpo.push_back({"vendedorId", Tipo::Zero});
    // NUMEROPEDIDO is the query's alias for the order's ID_ENTREGA_MONITORAMENTO, so this member
    // carries the provider's delivery id and not NUMERO_PEDIDO. The list must therefore be opened
    // after the deliveries have been sent.
    corpo.push_back({"numeroPedido", Tipo::Texto, col("NUMEROPEDIDO")});
    Chamada c;
    c.marcadores = MarcadoresNota();
    c.corpo = monitoramento::CorpoJson(corpo);
    c.pendente = "Envio de Notas Fiscais Pendente";
    c.linhaFalha = "Atenção! Falha no Envio de Notas Fiscais - ";
    c.linhaFalhaFim = ", verique no console de integração";
    // Built before the call because the lists are reopened below, after which col() would read the
    // first invoice instead of this one.
    const std::string nota = "Nota Fiscal Documento: " + col("NUMERO") + " Série: " + col("SERIE");
    // Set inside the evaluation and read once ExecutaRecurso has returned, it separates an invoice
    // accepted without an id from one that has its id stored.
    bool semId = false;
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucessoRavex(status, texto,
                                  "UPDATE VELTA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = :ID "
                                  " WHERE ID_NOTA_FISCAL = :NOTA",
                                  {{"NOTA", core::Variant(vSequencialNota)}});
        // A refusal goes back as the default outcome, with no notice of its own and without
        // raising vErro.
        if (d.tipo != Desfecho::Sucesso) return d;
        semId = d.idProvedor.empty();
        d.linha = "Nota Fiscal enviada com sucesso";
        d.identificador = "Confirmação de Envio de Nota Fiscal Concluído";
        d.chave = id(vSequencialNota);
        return d;
    };
    if (!ExecutaRecurso("enviarNotasFiscais", AIdAPI, ARecurso, c)) return false;
    // Reads the lists again so that the new id shows in Q_NotasFiscais. The cursor goes back to
    // the start, which is why PassosRavex restarts its walk after this method.
    openQuerys("MonitoramentoRavex");
    // The items are addressed under the invoice's provider id: an invoice the
    // provider accepted without one keeps its items (the next send tries again).
    if (semId) {
        exibirLog(nota + " aceita pelo Ravex sem id: os itens da nota não foram enviados", ui::clRed);
        return true;
    }
    // Then the invoice's items.
    AbreItensNota();
    exibirLog("Enviando Itens da Nota Fiscal", ui::clBlack);
    for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
        const std::string item = textoDaLinha(Q_ItensNotasFiscais, "ID_ITEM_NOTA");
        if (Q_ItensNotasFiscais->fieldByName("ID_INTEGRACAO_MONITORAMENTO").isNull()) {
            // Set before the call because the item's update and log key are taken from this field,
            // while the body is read from the row.
            vSequencialItemNota = Q_ItensNotasFiscais->fieldByName("ID_ITEM_NOTA").asFloat();
            exibirLog("Item Nota Fiscal: " + item, ui::clBlack);
            // Stopping here loses nothing: the remaining items keep a null id. If items 1 and 2 of
            // 5 went through, PassosRavex meets the invoice again as integrated and tries 3, 4 and
            // 5.
            if (!enviarItensNotasFiscais(AIdAPI, "enviarItensNotasFiscais")) break;
        } else {
            exibirLog("Item Nota Fiscal: " + item + " já está integrado com Ravex", ui::clHighlight);
        }
    }
    return true;
}

// Sends the item on the current row of Q_ItensNotasFiscais. The invoice must already have its
// provider id, because MarcadoresNota puts it in the address.
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double AIdAPI, const std::string& ARecurso) {
    const db::Query* i = Q_ItensNotasFiscais;
    auto col = [&](const char* c) { return textoDaLinha(i, c); };
    Chamada c;
    c.marcadores = MarcadoresNota();
    c.corpo = monitoramento::CorpoJson({
        {"sequencia", Tipo::Texto, col("SEQUENCIA")},
        {"referenciaItem", Tipo::Texto, col("REFERENCIAITEM")},
        {"descricaoItem", Tipo::Texto, col("DESCRICAOITEM")},
        {"unidade", Tipo::Texto, col("UNIDADE")},
        {"valorUnitario", Tipo::Decimal, col("VALORUNITARIO")},
        {"quantidade", Tipo::Decimal, col("QUANTIDADE")},
        {"pesoBruto", Tipo::Decimal, col("PESOBRUTO")},
        {"pesoLiquido", Tipo::Decimal, col("PESOLIQUIDO")},
        {"prioridade", Tipo::Texto, col("PRIORIDADE")},
        {"validoAte", Tipo::Nulo},
        {"dataFabricacao", Tipo::Nulo},
        {"produtoId", Tipo::Texto, col("PRODUTOID")},
    });
    c.pendente = "Envio de Itens da Nota Fiscal Pendente";
    c.linhaFalha = "Atenção! Falha no Envio de Itens da Nota Fiscal - ";
    c.linhaFalhaFim = ", verique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucessoRavex(status, texto,
                                  "UPDATE VELTA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = :ID "
                                  " WHERE ID_ITEM_NOTA = :ITEM",
                                  {{"ITEM", core::Variant(vSequencialItemNota)}});
        // A refused item is reported with the provider's reply but does not raise vErro, so it
        // does not by itself mark the load as failed.
        if (d.tipo != Desfecho::Sucesso)
            return Desfecho{.tipo = Desfecho::Aviso, .linha = texto, .cor = ui::clRed, .registra = false};
        d.linha = "Itens da Nota Fiscal enviado com sucesso...";
        d.identificador = "Envio Itens da Nota Fiscal Concluído";
        d.chave = id(vSequencialItemNota);
        return d;
    };
    return ExecutaRecurso("enviarItensNotasFiscais", AIdAPI, ARecurso, c);
}

// ---- the cancellation --------------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double AIdAPI, const std::string& ARecurso) {
    exibirLog("Cancelando Viagem Faturada", ui::clBlack);
    // The trip's provider id is needed for the address and may have changed since the screen last
    // read it, so the row is read again.
    AbreConsultasRavex("ViagemFaturada");
    AbreRecurso(AIdAPI, ARecurso);
    // The check comes after AbreRecurso and before the try, so the Abort below leaves the method
    // and is not turned into a false result by the catch.
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, "cancelarViagemFaturada", "", pendente);
        throw core::Abort();
    }
    // Declared outside the try so that the failure line can quote the reply; it is still empty if
    // the exception came before any reply.
    std::string texto;
    try {
        const std::string url = monitoramento::ComMarcadores(
            Q_ParametrosIntegracao->fieldByName("RECURSO").asString(),
            {{":id_viagem_monitoramento", textoDaLinha(Q_ViagemFaturada, "ID_MONITORAMENTO")}});
        const std::string corpo = R"({"motivoId":20020})";
        const net::Response r = Envia("PUT", url, corpo, "application/json", false);
        texto = r.text;
        const std::string sucesso = getCamposJsonString(texto, "success");
        if (r.status == 200 && sucesso == "true") {
            // The local ids are cleared only after the provider confirms. Clearing them earlier
            // would leave a live trip that the load no longer points to, and the next send would
            // create a second one.
            vStatusCode = 200;
            auto executa = [](const char* sql, const char* nome, double valor) {
                auto q = framework::ConsultaModulo(sql);
                q->paramByName(nome).setAsFloat(valor);
                q->execSQL();
            };
            // With the column null, the trip query reads '0' again, so a later send treats the
            // load as new.
            executa("UPDATE VELTA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = :R", "R",
                    vSequencialRomaneio);
            // Loads the orders and invoices to clear, as only the trip row was opened at the
            // start.
            openQuerys("MonitoramentoRavex");
            // The id is cleared on every listed order, whether it had one or not; null over null
            // changes nothing. If a delivery kept its old id, the next send would skip it and
            // address its invoices under a cancelled delivery.
            for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next()) {
                vSequencialPedido = Q_Entregas->fieldByName("SEQUENCIAL_PEDIDO").asFloat();
                executa("UPDATE VELTA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_PEDIDO = :P",
                        "P", vSequencialPedido);
            }
            for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next()) {
                // Assigned before AbreItensNota, which selects the items by this field. The field
                // keeps the last invoice once the loop ends.
                vSequencialNota = Q_NotasFiscais->fieldByName("ID_NOTA_FISCAL").asFloat();
                executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL = :N",
                        "N", vSequencialNota);
                AbreItensNota();
                for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next())
                    executa("UPDATE VELTA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_ITEM_NOTA = :I",
                            "I", Q_ItensNotasFiscais->fieldByName("ID_ITEM_NOTA").asFloat());
            }
            exibirLog("Viagem Faturada cancelada com sucesso", ui::clGreen);
            GravarLogIntegracao(ARecurso, 0, "Cancelamento Viagem Faturada Concluído", texto, corpo, "", 200, AIdAPI);
        } else if (sucesso == "false") {
            exibirLog(SemSegredos(texto), ui::clRed);
        }
        // True also covers a refusal the provider answered; false is returned when an exception
        // was caught.
        return true;
    } catch (const std::exception&) {
        exibirLog("Atenção! Falha no Cancelamento da Viagem Faturada - " + SemSegredos(texto) +
                      ", verique no console de integração",
                  ui::clRed);
        return false;
    }
}

// ---- the provider's steps -------------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::PassosRavex(const std::string& acao, double AIdAPI) {
    if (acao == "Resolve") return true;
    if (acao == "Cancela") {
        // The result is dropped because the method has already written its own outcome to the log.
        cancelarViagemFaturada(AIdAPI, "cancelarViagemFaturada");
        return true;
    }
    if (acao != "Envia") return false;
    // The trip goes first because the provider addresses deliveries under it and invoices under
    // both. Each stage stores its id and the lists are read again before the next one.
    AbreConsultasRavex("ViagemFaturada");
    if (!localizarViagemFaturadaIdentificador(AIdAPI, "localizarViagemFaturadaIdentificador")) return true;
    // '0' is the query's text for a load with no stored trip id. A load that has one skips the
    // send, which lets a partly sent load be sent again without creating a second trip.
    if (textoDaLinha(Q_ViagemFaturada, "ID_MONITORAMENTO") == "0") {
        if (!enviarViagemFaturada(AIdAPI, "enviarViagemFaturada")) return true;
    } else {
        exibirLog("Viagem já está integrado com Ravex", ui::clHighlight);
    }
    if (vErro) return true;
    // Brings the trip id just stored into Q_ViagemFaturada, where the delivery addresses take it
    // from, and opens the orders and invoices.
    openQuerys("MonitoramentoRavex");
    for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next()) {
        // Taken from the current row before the calls below, because enviarEntrega writes the
        // returned id to the order in this field.
        vSequencialPedido = Q_Entregas->fieldByName("SEQUENCIAL_PEDIDO").asFloat();
        const std::string pedido = id(vSequencialPedido);
        exibirLog("Localizando Entrega: " + pedido, ui::clBlack);
        if (!localizarEntrega(AIdAPI, "localizarEntrega")) return true;
        exibirLog("Enviando Entrega", ui::clBlack);
        // An order that already has its delivery id is not sent again, so a repeated run adds only
        // what is missing.
        if (Q_Entregas->fieldByName("ID_ENTREGA_MONITORAMENTO").isNull() && !vErro) {
            exibirLog("Entrega do pedido: " + pedido, ui::clBlack);
            if (!enviarEntrega(AIdAPI, "enviarEntregas")) return true;
        } else {
            exibirLog(vSequencialPedido == 0 ? "Entrega já está integrado com Ravex"
                                             : "Entrega do pedido: " + pedido + " já está integrado com Ravex",
                      ui::clHighlight);
        }
    }
    if (vErro) return true;
    // Read again so that each invoice row carries the delivery id its order has just received.
    openQuerys("MonitoramentoRavex");
    exibirLog("Enviando Notas Fiscais", ui::clBlack);
    // An invoice sent in this walk is not sent again, also when the provider
    // gave no id to keep (the walk would otherwise never end).
    std::set<double> enviadas;
    Q_NotasFiscais->first();
    // Each send returns the walk to the start. With new invoices 10 and 20 that both get ids, the
    // order is: send 10, check 10, send 20, check 10 again, check 20. Invoices already passed find
    // their items keyed and send nothing more.
    while (!Q_NotasFiscais->eof()) {
        const std::string nota = "Nota Fiscal Documento: " + textoDaLinha(Q_NotasFiscais, "NUMERO") +
                                 " Série: " + textoDaLinha(Q_NotasFiscais, "SERIE");
        vSequencialNota = Q_NotasFiscais->fieldByName("ID_NOTA_FISCAL").asFloat();
        const bool semId = Q_NotasFiscais->fieldByName("ID_MONITORAMENTO_NOTA").isNull();
        if (semId && !enviadas.count(vSequencialNota)) {
            exibirLog(nota, ui::clBlack);
            // Recorded before the call, so the invoice is already known to this walk when the
            // lists come back reopened.
            enviadas.insert(vSequencialNota);
            if (!enviarNotasFiscais(AIdAPI, "enviarNotasFiscais")) return true;
            // The lists were reopened: the walk starts again from the first
            // invoice, where the ones just keyed take the branch below.
            Q_NotasFiscais->first();
            continue;
        }
        if (semId) {
            // Sent in this walk and accepted without an id: its own line is
            // written, it is not integrated and its items are not sent.
            Q_NotasFiscais->next();
            continue;
        }
        exibirLog(nota + " já está integrado com Ravex", ui::clHighlight);
        // An earlier run may have stored the invoice and stopped among its items, so an integrated
        // invoice still has its items checked and the ones with a null id are sent.
        AbreItensNota();
        exibirLog("Verificando Itens Pendentes de Nota Fiscal Integrada", ui::clBlack);
        for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
            const std::string item = textoDaLinha(Q_ItensNotasFiscais, "ID_ITEM_NOTA");
            if (Q_ItensNotasFiscais->fieldByName("ID_INTEGRACAO_MONITORAMENTO").isNull()) {
                vSequencialItemNota = Q_ItensNotasFiscais->fieldByName("ID_ITEM_NOTA").asFloat();
                exibirLog("Item Nota Fiscal: " + item, ui::clBlack);
                // Ends the whole send, with the later invoices left for another run; the final
                // line below is then not written.
                if (!enviarItensNotasFiscais(AIdAPI, "enviarItensNotasFiscais")) return true;
            } else {
                exibirLog("Item Nota Fiscal: " + item + " já está integrado com Ravex", ui::clHighlight);
            }
        }
        Q_NotasFiscais->next();
    }
    // Reached once the walk has passed the last invoice without an early return, which is also the
    // case for a load with no invoices.
    exibirLog("Notas Fiscal Concluída", ui::clGreen);
    return true;
}
