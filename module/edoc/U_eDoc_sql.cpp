// The SQL texts of the e-document screen: its lists of notes, the selected
// notes, the observations, the sales parameters, the receivables for the
// bank-slip service and the retained ICMS ST control.
#include "U_eDoc.h"

#include <string>

#include "boleto/U_EdocImpressaoBoleto_selecao.h"

// The one note of the NF-e page, when the company issued it (EMITENTE 1: a
// supplier's NF-e is not the company's to send, resolve or cancel). The block
// VISUALIZAR keeps the notes the user may see (switched off where the
// configuration's country is 5860); the emitter's test stays on everywhere.
// The protocol is the one the send writes, with its authorisation date.
const char* const SQL_eDoc_NFe =
    "SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.DATA_EMISSAO,\n"
    "       NF.SITUACAO, NF.ORIGEM, NF.FORMA_EMISSAO, NF.CHAVE_ACESSO, NF.SEQUENCIAL_NOTA,\n"
    "       NF.SEQUENCIAL_NOTA_ENTRADA, NF.SEQUENCIAL_PEDIDO, NF.SEQUENCIAL_TITULO_RECEBER, NF.TIPO_DOCUMENTO,\n"
    "       NF.ID_ENTIDADE_DEST, NF.VALOR_TOTAL, NF.LINHA_DIGITAVEL,\n"
    "       CASE WHEN NVL(NF.TIPO_DOCUMENTO, 1) = 0 THEN NVL(E.NOME, EM.RAZAO_SOCIAL) ELSE E.NOME END NOME_DEST,\n"
    "       VELTA.SO_NUMERO(EM.CGC) CNPJ_EMIT,\n"
    "       CASE WHEN NVL(NF.TIPO_DOCUMENTO, 1) = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,\n"
    "       VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF') SITUACAO_NOTA,\n"
    "       VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO,\n"
    "       CASE WHEN NF.NUMERO_PROTOCOLO IS NOT NULL THEN NF.NUMERO_PROTOCOLO || ' - ' ||\n"
    "            TO_CHAR(NF.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') END PROTOCOLO,\n"
    "       CASE WHEN NF.NUMERO_PROTOCOLO_CANCELAMENTO IS NOT NULL THEN NF.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' ||\n"
    "            TO_CHAR(NF.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS') END PROTOCOLO_CANCELAMENTO,\n"
    "       1 SEL\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND NVL(NF.EMITENTE, 1) = 1\n"
    "   /*VISUALIZAR(I)*/ AND V.VISUALIZAR = 1 /*VISUALIZAR(F)*/";

// The notes of key 1, in creation order, with the printing switches of
// their company's sales parameters.
const char* const SQL_eDoc_NFeSelecionada =
    "SELECT NF.ID_NOTA_FISCAL, NF.SERIE, NF.ESPECIE, NF.NUMERO_DOCUMENTO, NF.SITUACAO, NF.CHAVE_ACESSO,\n"
    "       VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF') SITUACAO_NOTA,\n"
    "       VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO,\n"
    "       NF.ID_ENTIDADE_DEST, E.NOME NOME_DEST, NF.SEQUENCIAL_NOTA, NF.TIPO_DOCUMENTO, NF.FORMA_EMISSAO,\n"
    "       EM.RAZAO_SOCIAL NOME_EMPRESA, EM.CIDADE || ' - ' || EM.UF CIDADE, NF.CODIGO_EMPRESA,\n"
    "       NVL(PV.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, NVL(PV.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF,\n"
    "       NF.LINHA_DIGITAVEL,\n"
    "       0 CTE_IMPORTADO_TERCEIRO, 0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO,\n"
    "       (SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO IP\n"
    "         WHERE IP.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR,\n"
    "       CASE WHEN NVL(P.REENTREGA, 0) = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,\n"
    "       NF.SEQUENCIAL_PEDIDO, 0 FINALIZADA_TRANFERENCIA_PEDIDO, 0 BOTAO_TRANFERENCIA_PEDIDO\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY NF.DATA_CRIACAO, NF.SERIE, NF.ESPECIE, NF.NUMERO_DOCUMENTO";

// One row per kind of document found for the id. The ids of NF-e, CT-e and
// MDF-e come from different sequences, so :ORIGEM ('NF', 'CT' or 'MDF')
// names the kind of the selection and keeps a document of another kind that
// happens to share the number out.
const char* const SQL_eDoc_Observacoes =
    "SELECT 'ne' TIPO, N.OBSERVACOES_ADICIONAIS OBSERVACOES, N.ID_NOTA_FISCAL ID_DOCUMENTO\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N WHERE N.ID_NOTA_FISCAL = :ID_DOCUMENTO AND :ORIGEM = 'NF'\n"
    "UNION ALL\n"
    "SELECT 'ns' TIPO, S.OBSERVACOES_CORPO OBSERVACOES, NF.ID_NOTA_FISCAL ID_DOCUMENTO\n"
    "  FROM VELTA_MAT.NOTA_SAIDA S JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA = S.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_DOCUMENTO AND :ORIGEM = 'NF'\n"
    "UNION ALL\n"
    "SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES, C.ID_CTE ID_DOCUMENTO\n"
    "  FROM VELTA_FIS.CTE C WHERE C.ID_CTE = :ID_DOCUMENTO AND :ORIGEM = 'CT'\n"
    "UNION ALL\n"
    "SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES, M.ID_MDFE ID_DOCUMENTO\n"
    "  FROM VELTA_FIS.MDFE M WHERE M.ID_MDFE = :ID_DOCUMENTO AND :ORIGEM = 'MDF'";

const char* const SQL_eDoc_ParametrosVendas =
    "SELECT P.CODIGO_EMPRESA, P.UTILIZA_NFE, NVL(P.PERMITE_CONTIGENCIA_FSDA, 1) PERMITE_CONTIGENCIA_FSDA,\n"
    "       NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,\n"
    "       NVL(P.INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE\n"
    "  FROM VELTA_VEN.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// The receivables of the selected notes for the bank-slip service: key 10
// (titles of the NF-e page) or key 9 (outgoing notes of the shipping list);
// the open titles charged by bank slip ('CO') with what a slip and its
// registration need (the slip run's columns), as one row source aliased T
// (the screen's before-open step switches the two criteria and appends its
// order).
namespace {
const std::string kParametrosPlugBoleto = boleto::TextoSelecaoPlugBoleto();
}
const char* const SQL_eDoc_ParametrosPlugBoleto = kParametrosPlugBoleto.c_str();
