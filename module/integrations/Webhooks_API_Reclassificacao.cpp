/*
 * Turns one reclassification into a JSON message and posts it over a TConexao that lives for a
 * single call. The two SQL texts share the parameters :tipo and :id_reclassificacao; the kind
 * switches on one UNION ALL branch in each, so both must be given the same pair.
 * Post_Reclassificacao asks the registry first, then opens the document query, then the item
 * query, and lets MontaMensagem shape the open rows through LinhaJson before the request goes out.
 * Once the registry check is over, failures come back as text in the same string that otherwise
 * carries "OK" or the reply.
 */
#include "integrations/Webhooks_API_Reclassificacao.h"

#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoRegistro.h"
#include "integrations/Webhooks_API_Conn.h"

namespace {

// The registry lookups match this as a fragment of the API's name, while RequestJson takes it as
// the name itself, so the full name is what serves both.
constexpr const char* kApi = "VortalixWebhooks";
// Finds the registry row that holds the service path. The message head carries the same word as a
// separate literal in MontaMensagem, so a change here does not reach the message.
constexpr const char* kRecurso = "Reclassificacao";

// The document of a reclassification, one branch per kind: a consumption
// production table whose orders make a product with an EFD item type and whose
// items have entry lots ("OP"); an incoming invoice with a product reception of
// its supplier, number and series holding a product of (or a component of a
// product of) the invoice's materials ("NF"); the orders of a load with boxes
// shipped on items served from a stock entry of an EFD item type ("FAT"); a
// production table with boning weighings of a composed product ("EP").
constexpr const char* kSqlDocumento = R"(SELECT CODIGO_EMPRESA, DATA, DOCUMENTO FROM (
  SELECT T.CODIGO_EMPRESA CODIGO_EMPRESA, T.DATA_CRIACAO DATA, 'OP' || T.ID_TABELA_PCP DOCUMENTO
    FROM VELTA_PCP.TABELA_PCP T
   WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
     AND EXISTS (SELECT 1 FROM VELTA_PCP.ORDEM_PRODUCAO O
                   JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
                   JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
                  WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP AND M.ID_TIPO_ITEM_EFD IS NOT NULL)
     AND EXISTS (SELECT 1 FROM VELTA_PCP.ITEM_TABELA_PCP I
                   JOIN VELTA_PCP.LOTE_ENTRADA L ON L.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP
                  WHERE I.ID_TABELA_PCP = T.ID_TABELA_PCP)
  UNION ALL
  SELECT N.CODIGO_EMPRESA, N.DATA_ENTRADA, 'NE' || N.SEQUENCIAL_NOTA_ENTRADA
    FROM VELTA_MAT.NOTA_ENTRADA N
   WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao
     AND EXISTS (SELECT 1 FROM VELTA_VEN.RECEPCAO_PRODUTO R
                   JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = R.ID_ENTIDADE
                   JOIN VELTA_VEN.ITEM_RECEPCAO_PRODUTO IR ON IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
                  WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR AND R.NOTA_FISCAL = N.NOTA_ENTRADA
                    AND NVL(R.SERIE, ' ') = NVL(N.SERIE, ' ')
                    AND EXISTS (SELECT 1 FROM VELTA_VEN.PRODUTO P
                                  JOIN VELTA_MAT.ITEM_ENTRADA IE ON IE.CODIGO_MATERIAL = P.CODIGO_MATERIAL
                                 WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
                                   AND (P.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO
                                        OR EXISTS (SELECT 1 FROM VELTA_VEN.PRODUTO_COMPOSICAO C
                                                    WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                                                      AND C.SEQUENCIAL_PRODUTO_COMPONENTE = IR.SEQUENCIAL_PRODUTO))))
  UNION ALL
  SELECT PE.CODIGO_EMPRESA, PE.DATA_PEDIDO, 'ROM' || PE.SEQUENCIAL_ROMANEIO
    FROM VELTA_VEN.PEDIDO PE
   WHERE :tipo = 'FAT' AND PE.SEQUENCIAL_ROMANEIO = :id_reclassificacao
     AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_PEDIDO I
                   JOIN VELTA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO
                   JOIN VELTA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA
                   JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO
                   JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
                  WHERE I.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO AND M.ID_TIPO_ITEM_EFD IS NOT NULL)
  UNION ALL
  SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'EP' || T.ID_TABELA_PCP
    FROM VELTA_PCP.TABELA_PCP T
   WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao
     AND EXISTS (SELECT 1 FROM VELTA_PCP.ORDEM_PRODUCAO O
                   JOIN VELTA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
                  WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP
                    AND EXISTS (SELECT 1 FROM VELTA_VEN.PRODUTO_COMPOSICAO C
                                 WHERE C.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO))
) ORDER BY DATA, DOCUMENTO)";

// The moved quantities: origin and destination with the origin's warehouse
// on both sides, blank addresses, only where the products differ.
constexpr const char* kSqlItens = R"(SELECT CODIGO_PRODUTO_ORIGEM, CODIGO_ALMOXARIFADO_ORIGEM, ' ' ID_ENDERECO_ORIGEM,
       CODIGO_PRODUTO_DESTINO, CODIGO_ALMOXARIFADO_ORIGEM CODIGO_ALMOXARIFADO_DESTINO, ' ' ID_ENDERECO_DESTINO,
       QUANTIDADE, PESO FROM (
  SELECT O.SEQUENCIAL_PRODUTO CODIGO_PRODUTO_ORIGEM, L.CODIGO_ALMOXARIFADO CODIGO_ALMOXARIFADO_ORIGEM,
         I.SEQUENCIAL_PRODUTO CODIGO_PRODUTO_DESTINO, COUNT(*) QUANTIDADE, SUM(L.PESO) PESO
    FROM VELTA_PCP.TABELA_PCP T
    JOIN VELTA_PCP.ORDEM_PRODUCAO O ON O.ID_TABELA_PCP = T.ID_TABELA_PCP
    JOIN VELTA_PCP.ITEM_TABELA_PCP I ON I.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
    JOIN VELTA_PCP.LOTE_ENTRADA L ON L.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP
   WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
   GROUP BY O.SEQUENCIAL_PRODUTO, I.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO
  UNION ALL
  SELECT ORIGEM, ALMOXARIFADO, DESTINO, SUM(QTD), SUM(PESO_RECEBIDO) FROM (
    SELECT (SELECT MAX(P.CODIGO_MATERIAL) FROM VELTA_VEN.PRODUTO P
             WHERE (P.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO
                    OR EXISTS (SELECT 1 FROM VELTA_VEN.PRODUTO_COMPOSICAO C
                                WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                                  AND C.SEQUENCIAL_PRODUTO_COMPONENTE = IR.SEQUENCIAL_PRODUTO))
               AND P.CODIGO_MATERIAL IN (SELECT IE.CODIGO_MATERIAL FROM VELTA_MAT.ITEM_ENTRADA IE
                                          WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) ORIGEM,
           IR.CODIGO_ALMOXARIFADO ALMOXARIFADO, PR.CODIGO_MATERIAL DESTINO,
           CASE WHEN NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1
                     THEN (SELECT NVL(SUM(C.QUANTIDADE), 0) FROM VELTA_VEN.PRODUTO_COMPOSICAO C
                            WHERE C.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO)
                WHEN NVL(PR.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 THEN 1
                WHEN NVL(IR.QUANTIDADE, 0) = 0 THEN 1
                ELSE IR.QUANTIDADE END QTD,
           IR.PESO PESO_RECEBIDO
      FROM VELTA_MAT.NOTA_ENTRADA N
      JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
      JOIN VELTA_VEN.RECEPCAO_PRODUTO R ON R.ID_ENTIDADE = F.ID_ENTIDADE AND R.NOTA_FISCAL = N.NOTA_ENTRADA
                                       AND NVL(R.SERIE, ' ') = NVL(N.SERIE, ' ')
      JOIN VELTA_VEN.ITEM_RECEPCAO_PRODUTO IR ON IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO
      JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO
     WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao) RECEBIDOS
   WHERE ORIGEM IS NOT NULL
   GROUP BY ORIGEM, DESTINO, ALMOXARIFADO
  UNION ALL
  SELECT L.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO, CC.SEQUENCIAL_PRODUTO, COUNT(*), SUM(L.PESO)
    FROM VELTA_VEN.PEDIDO PE
    JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO
    JOIN VELTA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO
    JOIN VELTA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA
    JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO
    JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
   WHERE :tipo = 'FAT' AND PE.SEQUENCIAL_ROMANEIO = :id_reclassificacao AND M.ID_TIPO_ITEM_EFD IS NOT NULL
   GROUP BY L.SEQUENCIAL_PRODUTO, CC.SEQUENCIAL_PRODUTO, L.CODIGO_ALMOXARIFADO
  UNION ALL
  SELECT PC.CODIGO_MATERIAL, PR.CODIGO_ALMOXARIFADO, O.SEQUENCIAL_PRODUTO, COUNT(*), SUM(PD.PESO)
    FROM VELTA_PCP.ORDEM_PRODUCAO O
    JOIN VELTA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
    JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
    JOIN VELTA_VEN.PRODUTO_COMPOSICAO C ON C.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
    JOIN VELTA_VEN.PRODUTO PC ON PC.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE
   WHERE :tipo = 'EP' AND O.ID_TABELA_PCP = :id_reclassificacao
     AND EXISTS (SELECT 1 FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE E
                   JOIN VELTA_MAT.TIPO_MOVIMENTO_ESTOQUE TM ON TM.ID_TIPO_MOVIMENTO_ESTOQUE = E.ID_TIPO_MOVIMENTO_ESTOQUE
                  WHERE E.ID_TABELA_PCP = O.ID_TABELA_PCP AND E.CODIGO_MATERIAL = PC.CODIGO_MATERIAL
                    AND E.TIPO_MOVIMENTO = 'S' AND TM.CLASSIFICACAO = 'R' AND E.QUANTIDADE > 0 AND E.PESO > 0)
   GROUP BY PC.CODIGO_MATERIAL, O.SEQUENCIAL_PRODUTO, PR.CODIGO_ALMOXARIFADO
) WHERE CODIGO_PRODUTO_ORIGEM <> CODIGO_PRODUTO_DESTINO
 ORDER BY CODIGO_PRODUTO_ORIGEM, CODIGO_PRODUTO_DESTINO)";

// Binds the pair that both queries expect. It has to run for each of them before open, with the
// same arguments, or the items would belong to another document.
void defineParametros(db::Query& q, const std::string& id, const std::string& tipo) {
    // The id arrives as text and is trimmed first: " 42 " binds 42.0. Text that is no number, an
    // infinity or a NaN binds 0, so the query looks for id 0 instead of raising.
    const auto n = core::tryStrToFloat(core::trim(id));
    q.paramByName("id_reclassificacao").setAsFloat(n && std::isfinite(*n) ? *n : 0.0);
    // A kind other than "OP", "NF", "FAT" or "EP" makes the :tipo test false in each branch, which
    // leaves the result empty rather than in error.
    q.paramByName("tipo").setAsString(tipo);
}

} // namespace

// Members are initialised in the order of their declaration, document before items.
// Post_Reclassificacao binds the parameters and opens them.
TReclassificacao::TReclassificacao()
    : Reclassificacao(framework::ConsultaModulo(kSqlDocumento, "TReclassificacao")),
      TItemReclassificacao(framework::ConsultaModulo(kSqlItens, "TItemReclassificacao")) {}

TReclassificacao::~TReclassificacao() = default;

// Reads the current row only and leaves the cursor where it is, so the caller must have placed it
// on a row. The object type keeps insertion order, which is what makes the members follow the
// columns. Two columns with the same lower-case name would share one member, and the later value
// would win.
nlohmann::ordered_json TReclassificacao::LinhaJson(const db::DataSet& d) {
    nlohmann::ordered_json linha = nlohmann::ordered_json::object();
    for (int i = 0; i < d.fieldCount(); ++i) {
        const db::Field& f = d.field(i);
        const std::string nome = core::lower(f.fieldName());
        switch (f.dataType()) {
        case db::FieldType::String:
        // A Null text becomes "", so the receiver finds a string in this member for text columns.
        // The other types keep Null as null.
        case db::FieldType::Memo: linha[nome] = f.isNull() ? std::string() : f.asString(); break;
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Float: {
            // Null is kept apart from 0: a SUM(L.PESO) over boxes that have no weight is Null, and
            // it must not be reported as a weight of zero.
            if (f.isNull()) {
                linha[nome] = nullptr;
                break;
            }
            // Integers and floats share this path through a double, which holds whole numbers
            // exactly up to 2^53.
            const double v = f.asFloat();
            // Whole values are written without a fraction: 12.0 goes out as 12, while 12.5 stays
            // 12.5. The bound 9e15 lies just under 2^53 (9007199254740992), so the cast neither
            // overflows nor loses a digit. A larger value or a NaN fails the test and stays a
            // double.
            if (std::floor(v) == v && std::fabs(v) < 9e15)
                linha[nome] = static_cast<long long>(v);
            else
                linha[nome] = v;
            break;
        }
        case db::FieldType::DateTime:
            // In this format "mm" is the month and "nn" the minutes: five past ten on 1 March 2026
            // gives "2026-03-01 10:05:00".
            if (f.isNull())
                linha[nome] = nullptr;
            else
                linha[nome] = core::formatDateTime("yyyy-mm-dd hh:nn:ss", f.asDateTime());
            break;
        case db::FieldType::Date:
            if (f.isNull())
                linha[nome] = nullptr;
            else
                linha[nome] = core::formatDateTime("yyyy-mm-dd", f.asDateTime());
            break;
        default:
            // Types without a case of their own are sent as their text, but unlike the text
            // columns their Null stays null.
            if (f.isNull())
                linha[nome] = nullptr;
            else
                linha[nome] = f.asString();
            break;
        }
    }
    return linha;
}

// Needs both data sets open and the document not empty. It moves both cursors and leaves the items
// at their end. For the operation "D" and the id "42" the head is "documento" "Reclassificacao",
// "operacao" "delete" and "id_integracao" 42, followed by "dados".
nlohmann::ordered_json TReclassificacao::MontaMensagem(db::DataSet& documento, db::DataSet& itens,
                                                       const std::string& operacao, const std::string& id) {
    // An empty operation makes RetornaOperacao raise here, before anything is sent.
    nlohmann::ordered_json mensagem =
        integracoes::RetornaHeadJson("Reclassificacao", integracoes::RetornaOperacao(operacao), id);
    // A load yields one document row per matching order, all with the same 'ROM' text. The query
    // sorts by date, so the first row is the earliest order, and its company and date stand for
    // the whole load.
    documento.first();
    nlohmann::ordered_json dados = LinhaJson(documento);
    // Created as an array on purpose: with no rows it would still be written as [], where a
    // default value would give null.
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (itens.first(); !itens.eof(); itens.next()) lista.push_back(LinhaJson(itens));
    // Added after the document's columns, so "itens" is the last member of "dados".
    dados["itens"] = std::move(lista);
    mensagem["dados"] = std::move(dados);
    return mensagem;
}

// The place of each step decides how its failure is seen: what fails before the try block reaches
// the caller as an exception, what fails inside it becomes the returned text.
std::string TReclassificacao::Post_Reclassificacao(const std::string& AId_Reclassificacao, const std::string& AOperacao,
                                                   const std::string& ATipoReclassificacao,
                                                   const std::string& AJsonRetorno) {
    TConexao conexao;
    // The registry row acts as the switch of this webhook. Testing it first means that without the
    // row neither query runs and no request is sent.
    if (!conexao.RecursoHabilitado(kApi, kRecurso)) return "OK";
    try {
        // An earlier call on the same object leaves the query open, so it is closed before it gets
        // new parameters.
        Reclassificacao->close();
        defineParametros(*Reclassificacao, AId_Reclassificacao, ATipoReclassificacao);
        Reclassificacao->open();
        // An unknown kind or an id that is not a number also ends here as a rule, since no branch
        // finds a document for it.
        if (Reclassificacao->isEmpty()) return "OK";
        TItemReclassificacao->close();
        defineParametros(*TItemReclassificacao, AId_Reclassificacao, ATipoReclassificacao);
        TItemReclassificacao->open();
        // A document can exist without items, because the item query drops rows whose origin and
        // destination are equal: if product 10 only moved to product 10, nothing is left. The
        // caller then gets this text and no request is made.
        if (TItemReclassificacao->isEmpty())
            return "Não foi encontrado o item para a Reclassificacao informada: " + AId_Reclassificacao;
        const nlohmann::ordered_json mensagem =
            MontaMensagem(*Reclassificacao, *TItemReclassificacao, AOperacao, AId_Reclassificacao);
        // The path comes from the registry row, so the receiver's route can change without
        // touching this code.
        const std::string caminho = conexao.RetornaNomeServico(kApi, kRecurso);
        int status = 0;
        // The fixed "I" selects POST, while AOperacao travels in the message head and names the
        // log row: with "D" the receiver gets a POST that says "delete", and the log says
        // "EXCLUSÃO". The HTTP status is dropped here, so the caller sees a refusal only through
        // the returned error body.
        return conexao.RequestJson(kApi, "I", caminho, AId_Reclassificacao, mensagem, status, AOperacao, AJsonRetorno);
    } catch (const std::exception& e) {
        // Covers database, JSON and connection failures alike; the text is copied into the result
        // before the exception is gone.
        return e.what();
    }
}
