// SQL texts of the MDF-e page of the e-document screen.
#include "edoc/pages/mdfe/PaginaMDFe.h"

// The MDF-e of a shipping list (when one is named; of its master list when
// it has one) or of a trip.
const char* const SQL_eDoc_VerificaFatVia_MDFe =
    "SELECT M.ID_MDFE FROM VELTA_FIS.MDFE M\n"
    " WHERE (NVL(:SEQUENCIAL_ROMANEIO, 0) <> 0 AND M.SEQUENCIAL_ROMANEIO =\n"
    "        NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM VELTA_VEN.ROMANEIO R\n"
    "              WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO), :SEQUENCIAL_ROMANEIO))\n"
    "    OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM";

// The columns of the MDF-e page's list (and of its selection).
#define VELTA_COLUNAS_MDFE                                                                                         \
    "       M.ID_MDFE, M.CODIGO_EMPRESA, M.NUMERO_DOCUMENTO, M.NUMERO_DOCUMENTO NUMERO_MDFE, M.SERIE,\n"          \
    "       M.SITUACAO, M.SITUACAO SITUACAO_MDFE, 'MDF' ESPECIE,\n"                                              \
    "       SUBSTR(VELTA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO), 1, 100) DESCRICAO_SITUACAO,\n"            \
    "       SUBSTR(VELTA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(NVL(M.FORMA_EMISSAO, 1)), 1, 100) MODO,\n"        \
    "       SUBSTR(VELTA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) DESCRICAO_TIPO_EMITENTE,\n" \
    "       NVL(M.FORMA_EMISSAO, 1) FORMA_EMISSAO, M.CHAVE_ACESSO, M.EMITENTE_CNPJ, M.SEQUENCIAL_ROMANEIO,\n"    \
    "       M.ID_CTE_VIAGEM, M.DATA_EMISSAO, M.UF_INICIO, M.UF_FIM, M.TOTAL_QTDE_CTE, M.TOTAL_QTDE_CT,\n"         \
    "       M.TOTAL_QTDE_NFE, M.TOTAL_QTDE_NF,\n"                                                                  \
    "       NVL(M.TOTAL_QTDE_CTE, 0) + NVL(M.TOTAL_QTDE_CT, 0) + NVL(M.TOTAL_QTDE_NFE, 0) + NVL(M.TOTAL_QTDE_NF, 0)\n" \
    "       TOTAL_QUANTIDADE_DOC, M.TOTAL_VALOR_MERCADORIA_TRANSP, M.PESO_BRUTO, M.USUARIO_CRIACAO,\n"          \
    "       M.USUARIO_TRANSMISSAO, M.DATA_AUTORIZACAO, M.NUMERO_PROTOCOLO, M.DATA_ENCERRAMENTO,\n"               \
    "       M.INFORMACAO_COMPLEMENTAR, M.SITUACAO_FECHAMENTO, CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL\n"

// The closed MDF-e of that shipping list (or of its master list) or trip, as
// the MDF-e page lists them.
const char* const SQL_eDoc_MDFeRomaneioViagem =
    "SELECT 0 SEL,\n" VELTA_COLUNAS_MDFE
    "  FROM VELTA_FIS.MDFE M\n"
    " WHERE M.SITUACAO_FECHAMENTO = 'F'\n"
    "   AND ((NVL(:SEQUENCIAL_ROMANEIO, 0) <> 0 AND M.SEQUENCIAL_ROMANEIO =\n"
    "         NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM VELTA_VEN.ROMANEIO R\n"
    "               WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO), :SEQUENCIAL_ROMANEIO))\n"
    "        OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)\n"
    " ORDER BY M.NUMERO_DOCUMENTO";

// The closed MDF-e of key 16, every one marked.
const char* const SQL_eDoc_MDFe =
    "SELECT 1 SEL,\n" VELTA_COLUNAS_MDFE
    "  FROM VELTA_FIS.MDFE M\n"
    " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 16)\n"
    "   AND M.SITUACAO_FECHAMENTO = 'F'\n"
    " ORDER BY M.NUMERO_DOCUMENTO";

// The MDF-e of key 1, with the authorisation's date as the events write it.
const char* const SQL_eDoc_MDFeSelecionado =
    "SELECT 1 SEL,\n" VELTA_COLUNAS_MDFE
    "       , REPLACE(TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T') DATA_HORA_EVENTO\n"
    "  FROM VELTA_FIS.MDFE M\n"
    " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    " ORDER BY M.NUMERO_DOCUMENTO";

// One NF-e of the outgoing notes of the MDF-e's shipping list (whether the
// MDF-e lists it or not) that is not ready: not authorised, cancelled nor in
// typing under contingency form 2. An MDF-e of a trip, without a shipping
// list, has none.
const char* const SQL_eDoc_VerificaNotasMDFe =
    "SELECT F.ID_NOTA_FISCAL, F.NUMERO_DOCUMENTO, F.SITUACAO\n"
    "  FROM VELTA_FIS.MDFE M\n"
    "  JOIN VELTA_VEN.V_NOTAS_ROMANEIO N ON N.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    " WHERE M.ID_MDFE = :ID_MDFE AND M.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND NVL(F.SITUACAO, ' ') NOT IN ('A', 'T', 'C')\n"
    "   AND NOT (NVL(F.SITUACAO, ' ') = 'D' AND NVL(F.FORMA_EMISSAO, 1) = 2)\n"
    "   AND ROWNUM = 1";

// The event date and time of an MDF-e event: now, with the session's time zone.
#define VELTA_DATA_HORA_EVENTO_MDFE "REPLACE(TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T') || SESSIONTIMEZONE"

// One MDF-e for its cancellation.
const char* const SQL_eDoc_CancelamentoMDFe =
    "SELECT M.ID_MDFE, M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO, M.SITUACAO SITUACAO_MDFE,\n"
    "       M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,\n"
    "       M.NUMERO_DOCUMENTO NUMERO_MDFE,\n"
    "       " VELTA_DATA_HORA_EVENTO_MDFE " DATA_HORA_EVENTO\n"
    "  FROM VELTA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE";

// One MDF-e for its closing (and for the inclusion of a driver): the place of
// closing is the issuer's state and municipality.
const char* const SQL_eDoc_EncerramentoMDFe =
    "SELECT M.ID_MDFE, M.DATA_ENCERRAMENTO, M.SITUACAO SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ,\n"
    "       " VELTA_DATA_HORA_EVENTO_MDFE " DATA_HORA_EVENTO,\n"
    "       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE, M.NUMERO_PROTOCOLO,\n"
    "       LPAD(TO_CHAR(E.CODIGO_UF), 2, '0') EMITENTE_UF_CODIGO_IBGE,\n"
    "       TO_CHAR(E.CODIGO_MUNICIPIO) EMITENTE_MUNICIPIO_CODIGO\n"
    "  FROM VELTA_FIS.MDFE M LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA\n"
    " WHERE M.ID_MDFE = :ID_MDFE";

// The employee chosen as a driver, with its entity.
const char* const SQL_eDoc_DadosCondutorMDFe =
    "SELECT E.ID_ENTIDADE, VELTA.SO_NUMERO(E.CPF_CNPJ) CPF_CNPJ, E.NOME\n"
    "  FROM VELTA_RH.FUNCIONARIO F JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE\n"
    " WHERE F.CODIGO_FUNCIONARIO = :CODIGO";

// The MDF-e that carry a document, the newest first: a CT-e by its id (model
// type 1), an NF-e by its id or its access key (model type 3).
const char* const SQL_eDoc_MDFeDocumentos =
    "SELECT DISTINCT M.ID_MDFE, M.NUMERO_DOCUMENTO, M.SITUACAO SITUACAO_MDFE,\n"
    "       VELTA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO) DESCRICAO_SITUACAO\n"
    "  FROM VELTA_FIS.MDFE_DOCUMENTO MD\n"
    "  JOIN VELTA_FIS.MDFE M ON M.ID_MDFE = MD.ID_MDFE\n"
    " WHERE (MD.TIPO_MODELO = 1 AND MD.ID_CTE = :ID_CTE)\n"
    "    OR (MD.TIPO_MODELO = 3 AND (MD.ID_NOTA_FISCAL = :ID_NOTA_FISCAL OR\n"
    "        (MD.CHAVE_ACESSO IS NOT NULL AND MD.CHAVE_ACESSO =\n"
    "         (SELECT NF.CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL))))\n"
    " ORDER BY M.ID_MDFE DESC";
