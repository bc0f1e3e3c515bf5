// The producer-note and customer-return item pages of the invoice header:
// the description, species and return items' datasets with their update
// statements, the checks before a post, the writes after it, the change of a
// row through its item screen and the recalculation of a return invoice.
#include "U_NotasEntradaDetalhe.h"

#include "incoming/tax/TabelasTributariasBanco.h"
#include "incoming/tax/U_NotaEntradaRotinas.h"
#include "U_NotasEntrada.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemDevolucao.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemEspecie.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemNota.h"
#include "core/errors.h"
#include "db/database.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

// Lists the description items of one entry note. ITEM_NOTA is an inner join, so an item without a
// matching ITEM_NOTA row is not listed, while the LEFT JOINs keep a row whose tax or unit code
// finds no description. VALOR_TOTAL is worked out here: at a VALOR_UNITARIO of 10, an item in KG
// with PESO 250.5 and QUANTIDADE 3 gives 2505, and in any other unit, or with none, it gives 30.
// QUANTIDADE_TOTAL is the sum over the whole note and repeats on each row.
const char* const SQL_ItemNotaServico =
    "SELECT I.ID_ITEM_DESCRICAO_NOTA, I.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_UNIDADE_MEDIDA, I.PESO,\n"
    "       SUBSTR(I.DESCRICAO, 1, 250) DESCRICAO, I.VALOR_UNITARIO, I.QUANTIDADE,\n"
    "       (SELECT SUM(X.QUANTIDADE) FROM VELTA_PEC.ITEM_DESCRICAO_NOTA X\n"
    "         WHERE X.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_TOTAL,\n"
    "       I.CODIGO_NATUREZA_OPERACAO, I.ALIQUOTA_ICMS, I.VALOR_TOTAL_ITEM, I.REDUCAO_ICMS, I.VALOR_ICMS_NFE,\n"
    "       I.ALIQUOTA_IPI aliquota_ipi, I.VALOR_IPI_NFE valor_ipi, I.CODIGO_SITUACAO_TRIBUTARIA,\n"
    "       I.SITUACAO_TRIBUTARIA_IPI, I.ID_CLASSIFICACAO_FISCAL, I.CODIGO_BASE_CREDITO_PISCOFINS,\n"
    "       I.CODIGO_TIPO_CREDITO_PISCOFINS, I.SITUACAO_TRIBUTARIA_PIS, I.SITUACAO_TRIBUTARIA_COFINS,\n"
    "       I.BASE_CALCULO_PIS, I.ALIQUOTA_PERCENTUAL_PIS, I.VALOR_PIS_NFE, I.BASE_CALCULO_COFINS,\n"
    "       I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_COFINS_NFE, I.CRED_PRESUMIDO_PISCOFINS,\n"
    "       NVL(I.NCM, IT.NCM) NCM, I.ICMS_DIFERIDO,\n"
    "       CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN I.VALOR_UNITARIO * I.PESO\n"
    "            ELSE I.VALOR_UNITARIO * I.QUANTIDADE END VALOR_TOTAL,\n"
    "       U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA, ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA,\n"
    "       SI.DESCRICAO DESCRICAO_SITUACAO_IPI, CF.CODIGO_CLASSIFICACAO CODIGO_CLASSIFICACAO_FISCAL,\n"
    "       SUBSTR(CF.DESCRICAO, 1, 250) DESCRICAO_CLASSIFICACAO_FISCAL, BC.DESCRICAO DESC_BASE_CREDITO_PC,\n"
    "       TC.DESCRICAO DESC_TIPO_CREDITO_PC, SP.DESCRICAO ST_PIS_COFINS, NO.NOME NOME_NATUREZA_OPERACAO\n"
    "  FROM VELTA_PEC.ITEM_DESCRICAO_NOTA I\n"
    "  JOIN VELTA_NFE.ITEM_NOTA IT ON IT.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
    "  LEFT JOIN VELTA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI\n"
    "  LEFT JOIN VELTA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = I.ID_CLASSIFICACAO_FISCAL\n"
    "  LEFT JOIN VELTA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS\n"
    "  LEFT JOIN VELTA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS\n"
    "  LEFT JOIN VELTA_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO\n"
    " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY I.ID_ITEM_DESCRICAO_NOTA";

// The dataset's valor_ipi goes to the table's VALOR_IPI_NFE: the table has no
// VALOR_IPI column.
const char* const SQL_Upd_ItemNota =
    "UPDATE VELTA_PEC.ITEM_DESCRICAO_NOTA SET\n"
    "  ID_ITEM_DESCRICAO_NOTA = :ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
    "  DESCRICAO = :DESCRICAO, VALOR_UNITARIO = :VALOR_UNITARIO, QUANTIDADE = :QUANTIDADE,\n"
    "  ALIQUOTA_ICMS = :ALIQUOTA_ICMS, CODIGO_UNIDADE_MEDIDA = :CODIGO_UNIDADE_MEDIDA, PESO = :PESO,\n"
    "  VALOR_TOTAL_ITEM = :VALOR_TOTAL_ITEM, REDUCAO_ICMS = :REDUCAO_ICMS, ALIQUOTA_IPI = :ALIQUOTA_IPI,\n"
    "  VALOR_IPI_NFE = :VALOR_IPI, CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA,\n"
    "  VALOR_ICMS_NFE = :VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI = :SITUACAO_TRIBUTARIA_IPI,\n"
    "  SITUACAO_TRIBUTARIA_PIS = :SITUACAO_TRIBUTARIA_PIS, BASE_CALCULO_PIS = :BASE_CALCULO_PIS,\n"
    "  ALIQUOTA_PERCENTUAL_PIS = :ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE = :VALOR_PIS_NFE,\n"
    "  SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS = :BASE_CALCULO_COFINS,\n"
    "  ALIQUOTA_PERCENTUAL_COFINS = :ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE = :VALOR_COFINS_NFE,\n"
    "  ID_CLASSIFICACAO_FISCAL = :ID_CLASSIFICACAO_FISCAL, CODIGO_TIPO_CREDITO_PISCOFINS = :CODIGO_TIPO_CREDITO_PISCOFINS,\n"
    "  CODIGO_BASE_CREDITO_PISCOFINS = :CODIGO_BASE_CREDITO_PISCOFINS,\n"
    "  CRED_PRESUMIDO_PISCOFINS = :CRED_PRESUMIDO_PISCOFINS, NCM = :NCM, ICMS_DIFERIDO = :ICMS_DIFERIDO\n"
    " WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA";
// The update can write ID_ITEM_DESCRICAO_NOTA itself, so update and delete both find the row by
// the separate OLD_ key and not by the current value.
const char* const SQL_Delete_ItemNota =
    "DELETE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA";

// Lists the species items of one entry note; rows need both a matching ESPECIE_GADO and a matching
// ITEM_NOTA. VALOR_TOTAL is the stored column, whereas "TOTAL DOS PRODUTOS" is QUANTIDADE *
// VALOR_UNITARIO computed on reading, with no special case for KG. That quoted alias contains
// spaces and Q_ItemEspecieNotaAfterOpen looks the field up by the same text, so change both
// together. A null ICMS_DIFERIDO is read as 0, and a null NCM takes the value from ITEM_NOTA.
const char* const SQL_ItemEspecieNota =
    "SELECT I.ID_ITEM_ESPECIE_NOTA, I.SEQUENCIAL_NOTA_ENTRADA, I.ID_ESPECIE_GADO, EG.DESCRICAO, I.QUANTIDADE,\n"
    "       I.VALOR_UNITARIO, I.VALOR_TOTAL, I.QUANTIDADE * I.VALOR_UNITARIO \"TOTAL DOS PRODUTOS\",\n"
    "       I.ALIQUOTA_ICMS, I.CODIGO_SITUACAO_TRIBUTARIA, I.CODIGO_UNIDADE_MEDIDA, I.CODIGO_NATUREZA_OPERACAO,\n"
    "       I.BASE_CALCULO_ICMS, I.REDUCAO_BASE_ICMS, I.VALOR_ICMS_NFE, I.BASE_CALCULO_ICMS_ST, I.ALIQUOTA_ICMS_ST,\n"
    "       I.VALOR_ICMS_ST, I.SITUACAO_TRIBUTARIA_IPI, I.BASE_CALCULO_IPI, I.ALIQUOTA_IPI_NFE, I.VALOR_IPI_NFE,\n"
    "       I.CODIGO_BASE_CREDITO_PISCOFINS, I.CODIGO_TIPO_CREDITO_PISCOFINS, I.SITUACAO_TRIBUTARIA_PIS,\n"
    "       I.BASE_CALCULO_PIS, I.ALIQUOTA_PERCENTUAL_PIS, I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_PIS_NFE,\n"
    "       I.VALOR_COFINS_NFE, I.CRED_PRESUMIDO_PISCOFINS, NVL(I.NCM, IT.NCM) NCM, NVL(I.ICMS_DIFERIDO, 0) ICMS_DIFERIDO,\n"
    "       ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, U.DESCRICAO DESC_UNIDADE_MEDIDA,\n"
    "       SP.DESCRICAO DESCRICAO_SITUACAO_PIS_COFINS, BC.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
    "       TC.DESCRICAO DESCRICAO_TIPO_CREDITO, SI.DESCRICAO DESCRICAO_SITUACAO_IPI,\n"
    "       NO.NOME DESCRICAO_NATUREZA_OPERACAO\n"
    "  FROM VELTA_PEC.ITEM_ESPECIE_NOTA I\n"
    "  JOIN VELTA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO\n"
    "  JOIN VELTA_NFE.ITEM_NOTA IT ON IT.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
    "  LEFT JOIN VELTA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI\n"
    "  LEFT JOIN VELTA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS\n"
    "  LEFT JOIN VELTA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS\n"
    "  LEFT JOIN VELTA_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO\n"
    " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY I.ID_ITEM_ESPECIE_NOTA";

// Two parameters each feed two columns: CODIGO_SITUACAO_TRIBUTARIA also fills
// SITUACAO_TRIBUTARIA_ICMS, and SITUACAO_TRIBUTARIA_PIS also fills SITUACAO_TRIBUTARIA_COFINS. The
// pairs therefore stay equal after an update, and the dataset needs no fields of its own for the
// second columns. The joined descriptions and the computed product total have no place here
// because they are not columns of the table.
const char* const SQL_Upd_ItemEspecieNota =
    "UPDATE VELTA_PEC.ITEM_ESPECIE_NOTA SET\n"
    "  ID_ESPECIE_GADO = :ID_ESPECIE_GADO, QUANTIDADE = :QUANTIDADE, VALOR_UNITARIO = :VALOR_UNITARIO,\n"
    "  VALOR_TOTAL = :VALOR_TOTAL, ALIQUOTA_ICMS = :ALIQUOTA_ICMS,\n"
    "  CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS = :CODIGO_SITUACAO_TRIBUTARIA,\n"
    "  CODIGO_UNIDADE_MEDIDA = :CODIGO_UNIDADE_MEDIDA, CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO,\n"
    "  BASE_CALCULO_ICMS = :BASE_CALCULO_ICMS, REDUCAO_BASE_ICMS = :REDUCAO_BASE_ICMS, VALOR_ICMS_NFE = :VALOR_ICMS_NFE,\n"
    "  BASE_CALCULO_ICMS_ST = :BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST = :ALIQUOTA_ICMS_ST, VALOR_ICMS_ST = :VALOR_ICMS_ST,\n"
    "  SITUACAO_TRIBUTARIA_IPI = :SITUACAO_TRIBUTARIA_IPI, BASE_CALCULO_IPI = :BASE_CALCULO_IPI,\n"
    "  ALIQUOTA_IPI_NFE = :ALIQUOTA_IPI_NFE, VALOR_IPI_NFE = :VALOR_IPI_NFE,\n"
    "  CODIGO_BASE_CREDITO_PISCOFINS = :CODIGO_BASE_CREDITO_PISCOFINS,\n"
    "  CODIGO_TIPO_CREDITO_PISCOFINS = :CODIGO_TIPO_CREDITO_PISCOFINS,\n"
    "  SITUACAO_TRIBUTARIA_PIS = :SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS,\n"
    "  BASE_CALCULO_PIS = :BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS = :ALIQUOTA_PERCENTUAL_PIS,\n"
    "  ALIQUOTA_PERCENTUAL_COFINS = :ALIQUOTA_PERCENTUAL_COFINS, VALOR_PIS_NFE = :VALOR_PIS_NFE,\n"
    "  VALOR_COFINS_NFE = :VALOR_COFINS_NFE, CRED_PRESUMIDO_PISCOFINS = :CRED_PRESUMIDO_PISCOFINS,\n"
    "  NCM = :NCM, ICMS_DIFERIDO = :ICMS_DIFERIDO\n"
    " WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA";
const char* const SQL_Delete_ItemEspecieNota =
    "DELETE FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA";

// Lists the items of the customer return tied to an entry note, going from DEVOLUCAO_CLIENTE
// through its DEVOLUCAO_CLIENTE_NOTA rows, so items of several notes can appear together. The unit
// comes from the product and decides VALOR_TOTAL: for KG the price is multiplied by PESO, or by
// QUANTIDADE when PESO is null or 0. At 12.50 with PESO 0 and QUANTIDADE 40 the total is 500.00.
// ITEM_NOTA is a LEFT JOIN here, so an item without one still shows. AtualizaValorNota reads
// ID_DEVOLUCAO_CLIENTE from these rows.
const char* const SQL_Item_Devolucao =
    "SELECT DI.ID_DEVOLUCAO_CLIENTE_ITEM, DI.ID_DEVOLUCAO_CLIENTE_NOTA, DI.SEQUENCIAL_PRODUTO, DI.ID_ITEM_NOTA, \n"
    "       DI.QUANTIDADE, DI.PESO, DI.VALOR_UNITARIO, DI.CODIGO_ALMOXARIFADO, DI.CODIGO_NATUREZA_OPERACAO, \n"
    "       DI.SITUACAO_TRIBUTARIA_ICMS, DI.ALIQUOTA_ICMS_NFE, DI.BASE_CALCULO_ICMS, DI.REDUCAO_BASE_ICMS, \n"
    "       DI.VALOR_ICMS_NFE, DI.ICMS_DIFERIDO, DI.BASE_CALCULO_ICMS_ST, DI.ALIQUOTA_ICMS_ST, \n"
    "       DI.ALIQUOTA_REDUCAO_ICMS_ST, DI.VALOR_ICMS_ST, DI.SITUACAO_TRIBUTARIA_IPI, DI.ALIQUOTA_IPI_NFE, \n"
    "       DI.BASE_CALCULO_IPI, DI.VALOR_IPI_NFE, DI.SITUACAO_TRIBUTARIA_PIS, DI.SITUACAO_TRIBUTARIA_COFINS, \n"
    "       DI.ALIQUOTA_PERCENTUAL_PIS, DI.ALIQUOTA_PERCENTUAL_COFINS, DI.BASE_CALCULO_PIS, \n"
    "       DI.BASE_CALCULO_COFINS, DI.VALOR_PIS_NFE, DI.VALOR_COFINS_NFE, DI.VALOR_FRETE, DI.VALOR_SEGURO, \n"
    "       DI.ALIQUOTA_DESCONTO_ICMS_ISENTO, DI.VALOR_DESCONTO_ICMS_ISENTO, DI.BASE_ICMS_ISENTAS_OUTRAS, \n"
    "       DI.CODIGO_BASE_CREDITO, DI.CODIGO_TIPO_CREDITO, DI.DESCONTO_PROMOCIONAL, DI.DESCONTO_CONCEDIDO, \n"
    "       DI.VALOR_UNITARIO_PAUTA, DI.VENDA_ORGAO_PUBLICO, DI.AGREGAR_IPI_ICMS, DI.MODALIDADE_ICMS, \n"
    "       DI.MARGEM_LUCRO, DI.ANULACAO_PROPORCIONAL, NVL(DI.NCM, IT.NCM) NCM,\n"
    "       ROUND(CASE WHEN P.CODIGO_UNIDADE_MEDIDA = 'KG'\n"
    "                  THEN DI.VALOR_UNITARIO * CASE WHEN NVL(DI.PESO, 0) = 0 THEN DI.QUANTIDADE ELSE DI.PESO END\n"
    "                  ELSE DI.VALOR_UNITARIO * DI.QUANTIDADE END, 2) VALOR_TOTAL,\n"
    "       P.CODIGO_PRODUTO, P.DESCRICAO_FATURAMENTO DESCRICAO_PRODUTO, P.CODIGO_UNIDADE_MEDIDA,\n"
    "       P.CLASSIFICACAO_FISCAL, P.CODIGO_MATERIAL, P.ID_CLASSIFICACAO_FISCAL, NS.NOTA_SAIDA,\n"
    "       M.UTILIZA_LOTE_VALIDADE, DN.ID_DEVOLUCAO_CLIENTE,\n"
    "       NO.NOME DESCRICAO_NATUREZA_OPERACAO, ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA,\n"
    "       ST.SUBSTITUICAO_TRIBUTARIA, ST.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_ICMS,\n"
    "       SI.DESCRICAO DESCRICAO_SITUACAO_IPI, SI.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_IPI,\n"
    "       SP.DESCRICAO DESCRICAO_SITUACAO_PIS, SC.DESCRICAO DESCRICAO_SITUACAO_COFINS,\n"
    "       SP.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_PIS, SC.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_COFINS,\n"
    "       BC.DESCRICAO DESCRICAO_BASE_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO, 0 BASE_REDUCAO\n"
    "  FROM VELTA_VEN.DEVOLUCAO_CLIENTE DC\n"
    "  JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE\n"
    "  JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM DI ON DI.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA\n"
    "  JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO\n"
    "  LEFT JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
    "  LEFT JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN VELTA_NFE.ITEM_NOTA IT ON IT.ID_ITEM_NOTA = DI.ID_ITEM_NOTA\n"
    "  LEFT JOIN VELTA_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = DI.CODIGO_NATUREZA_OPERACAO\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = DI.SITUACAO_TRIBUTARIA_ICMS\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = DI.SITUACAO_TRIBUTARIA_IPI\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_PIS\n"
    "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SC ON SC.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_COFINS\n"
    "  LEFT JOIN VELTA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = DI.CODIGO_BASE_CREDITO\n"
    "  LEFT JOIN VELTA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = DI.CODIGO_TIPO_CREDITO\n"
    " WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY DI.ID_DEVOLUCAO_CLIENTE_ITEM, P.DESCRICAO_FATURAMENTO";

// The COFINS situation and the COFINS base are both written from the PIS parameters, so a COFINS
// base held in the dataset is not what reaches the table. The exempt-ICMS discount and
// BASE_ICMS_ISENTAS_OUTRAS are rounded by the database on the way in, so 33.3333 is stored as
// 33.33. SEQUENCIAL_PRODUTO is the value that Q_Item_DevolucaoBeforePost looks up from the product
// code.
const char* const SQL_Upd_Item_Devolucao =
    "UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET\n"
    "  ID_DEVOLUCAO_CLIENTE_ITEM = :ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA = :ID_DEVOLUCAO_CLIENTE_NOTA,\n"
    "  SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO, QUANTIDADE = :QUANTIDADE, VALOR_UNITARIO = :VALOR_UNITARIO,\n"
    "  CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, PESO = :PESO, CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO,\n"
    "  SITUACAO_TRIBUTARIA_ICMS = :SITUACAO_TRIBUTARIA_ICMS, ALIQUOTA_ICMS_NFE = :ALIQUOTA_ICMS_NFE,\n"
    "  BASE_CALCULO_ICMS = :BASE_CALCULO_ICMS, REDUCAO_BASE_ICMS = :REDUCAO_BASE_ICMS, VALOR_ICMS_NFE = :VALOR_ICMS_NFE,\n"
    "  BASE_CALCULO_ICMS_ST = :BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST = :ALIQUOTA_ICMS_ST,\n"
    "  ALIQUOTA_REDUCAO_ICMS_ST = :ALIQUOTA_REDUCAO_ICMS_ST, VALOR_ICMS_ST = :VALOR_ICMS_ST,\n"
    "  SITUACAO_TRIBUTARIA_IPI = :SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI_NFE = :ALIQUOTA_IPI_NFE,\n"
    "  BASE_CALCULO_IPI = :BASE_CALCULO_IPI, VALOR_IPI_NFE = :VALOR_IPI_NFE,\n"
    "  SITUACAO_TRIBUTARIA_PIS = :SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS,\n"
    "  ALIQUOTA_PERCENTUAL_PIS = :ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS = :ALIQUOTA_PERCENTUAL_COFINS,\n"
    "  BASE_CALCULO_PIS = :BASE_CALCULO_PIS, BASE_CALCULO_COFINS = :BASE_CALCULO_PIS,\n"
    "  VALOR_PIS_NFE = :VALOR_PIS_NFE, VALOR_COFINS_NFE = :VALOR_COFINS_NFE, VALOR_FRETE = :VALOR_FRETE,\n"
    "  VALOR_SEGURO = :VALOR_SEGURO, ALIQUOTA_DESCONTO_ICMS_ISENTO = :ALIQUOTA_DESCONTO_ICMS_ISENTO,\n"
    "  VALOR_DESCONTO_ICMS_ISENTO = ROUND(:VALOR_DESCONTO_ICMS_ISENTO, 2),\n"
    "  BASE_ICMS_ISENTAS_OUTRAS = ROUND(:BASE_ICMS_ISENTAS_OUTRAS, 2),\n"
    "  CODIGO_BASE_CREDITO = :CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO = :CODIGO_TIPO_CREDITO,\n"
    "  NCM = :NCM, ICMS_DIFERIDO = :ICMS_DIFERIDO\n"
    " WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM";
const char* const SQL_Delete_Item_Devolucao =
    "DELETE FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM";

namespace {

namespace R = NotaEntradaRotinas;

// A number the row may not hold: Null or a missing field reads as none where
// campos::numero reads 0, so the tax rules tell a value not given from a zero.
std::optional<double> talvez(const db::Field* f) {
    // The null test has to come before campos::numero, which would turn an empty field into 0. An
    // empty rate gives nullopt, while a rate typed as 0 gives 0.0.
    return f && !f->isNull() ? std::optional<double>(campos::numero(f)) : std::nullopt;
}
using campos::texto;

// An empty title falls back to "Atenção", and every icon kind other than Erro is shown as a
// warning.
void mostra(const R::Mensagem& m) {
    ui::messageBox(m.texto, m.titulo.empty() ? "Atenção" : m.titulo,
                   m.icone == R::Mensagem::Icone::Erro ? ui::MB_ICONERROR : ui::MB_ICONWARNING);
}
// Turns the result of a tax rule into messages and, on refusal, a stop. Messages are shown before
// the result is tested, so an accepted result can still carry warnings to the user. This template
// serves results with a list of messages; for the two result types below, overload resolution
// prefers the plain functions, which expect one optional message.
template <class Resultado>
void exige(const Resultado& r) {
    for (const R::Mensagem& m : r.mensagens) mostra(m);
    if (!r.aceito) core::abort();
}
// Same contract as the template for a result with at most one message: it is shown even when the
// result is accepted, and a refusal without a message aborts silently.
void exige(const R::ResultadoSimples& r) {
    if (r.mensagem) mostra(*r.mensagem);
    if (!r.aceito) core::abort();
}
// ResultadoCredito needs its own overload because it carries a single optional message; the
// template would look for a list called mensagens and fail to compile.
void exige(const R::ResultadoCredito& r) {
    if (r.mensagem) mostra(*r.mensagem);
    if (!r.aceito) core::abort();
}

// The deferred-ICMS percentage lies between 0 and 100.
void exigeDiferido(const db::DataSet& d) {
    // Both limits are accepted: 0 and 100 pass, 100.01 and -0.01 are refused. A null percentage
    // reads as 0 and so passes too.
    const double diferido = campos::numero(d, "ICMS_DIFERIDO");
    if (diferido > 100) {
        ui::messageBox("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!", "Atenção",
                       ui::MB_ICONERROR);
        // The callers put no test after this check, so they count on the abort to leave the
        // BeforePost handler and keep the row from being posted.
        core::abort();
    }
    if (diferido < 0) {
        ui::messageBox("Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!",
                       "Atenção", ui::MB_ICONERROR);
        core::abort();
    }
}

// Runs a database block whose parameters are bound by name.
void bloco(const char* nome, const std::string& sql, std::initializer_list<std::pair<const char*, core::Variant>> ps) {
    // Each call uses a fresh query on the module's connection, so nothing is left open between
    // blocks. The helper adds no commit: whether the work is committed depends on the SQL text
    // passed in. Every name in ps must be a parameter of that text.
    db::Query q(nome);
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (const auto& [p, v] : ps) q.paramByName(p).setValue(v);
    q.execSQL();
}

// Writes a posted row of a cached dataset at once.
void gravaJa(db::DataSet& d) {
    // The order matters: if applyUpdates throws, commitUpdates is not reached and the pending
    // changes are not marked as done.
    d.applyUpdates();
    d.commitUpdates();
}

} // namespace

// ---------------------------------------------------------------- description items

void TF_NotasEntradaDetalhe::Q_ItemNotaServicoAfterOpen(db::DataSet& d) {
    // Fields that the dataset does not have are skipped, so a column can leave the SELECT without
    // breaking the opening. The lambda holds d by reference and is used only inside this call.
    auto formato = [&d](std::initializer_list<const char*> campos, const char* f) {
        for (const char* c : campos)
            if (db::Field* x = d.findField(c)) x->setDisplayFormat(f);
    };
    formato({"QUANTIDADE", "VALOR_UNITARIO", "ALIQUOTA_ICMS", "REDUCAO_ICMS", "ALIQUOTA_IPI",
             "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"},
            "##,###,##0.00");
    // Weight keeps three decimals because it multiplies the price of items in KG; two decimals
    // would hide part of the factor.
    formato({"PESO"}, "##,###,##0.000");
    formato({"VALOR_TOTAL", "BASE_CALCULO_PIS", "VALOR_ICMS_NFE", "VALOR_IPI", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"},
            ",0.00");
    // The click handler tests this same flag, so the state set at opening also decides whether a
    // click does anything.
    b_modifica_item_nota->setEnabled(!d.isEmpty());
}

// Opens the item screen on the current description item. A disabled button ends the call quietly,
// whereas a closed or empty dataset aborts, which also stops whatever called the handler.
void TF_NotasEntradaDetalhe::b_modifica_item_notaClick(ui::Component*) {
    if (!b_modifica_item_nota->enabled()) return;
    if (!Q_ItemNotaServico->active() || Q_ItemNotaServico->isEmpty()) core::abort();
    if (!TelaItemNota) return;
    // The permission is handed over at each click, before the screen opens, so the screen works
    // with the current answer and not one kept from an earlier item.
    TelaItemNota->usuario_autorizado_alterar_notas = usuario_autorizado_alterar_notas();
    TelaItemNota->DBEdit1->setEnabled(false);
    // The hook must be in place before AlteraRegistro runs, as the screen calls it during its
    // commit. It captures this form, so the form has to outlive the screen's use of the hook; each
    // click replaces the previous one.
    TelaItemNota->OnCommit = [this](int x) { GeraTributacaoGadoAvulsa(x); };
    TelaItemNota->AlteraRegistro(Q_ItemNotaServico);
}

// Has the database package rebuild the tax lines of the note after an item was changed, then
// reloads the tax grid. The unnamed argument is there only to match the OnCommit signature.
void TF_NotasEntradaDetalhe::GeraTributacaoGadoAvulsa(int) {
    // No commit here: the item screen's transaction holds the item and the lines.
    bloco("Q_GeraTributacaoGadoAvulsa",
          " begin \n"
          "   velta_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:p_sequencial_nota_entrada, \n"
          ":p_codigo_empresa);\n"
          " end; ",
          {{"p_sequencial_nota_entrada", Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()},
           {"p_codigo_empresa", Nota().fieldByName("CODIGO_EMPRESA").value()}});
    // The grid is reopened after the block so that it shows the lines just generated. FRETE
    // receives the note's EH_FRETE value, with null passed as 0.
    reabre(Q_Grid_Tributacao, [this](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
        q.paramByName("FRETE").setAsFloat(campos::numero(Nota(), "EH_FRETE"));
    });
}

// Runs before a description item is posted; a refusal here keeps the row in editing.
void TF_NotasEntradaDetalhe::Q_ItemNotaServicoBeforePost(db::DataSet& d) {
    validaNcm(texto(d.findField("NCM")));
    // SQL_Upd_ItemNota has a separate parameter for the COFINS situation, unlike the species and
    // return updates, so the PIS code has to be copied in the row itself. Without this line the
    // two columns could be stored with different codes.
    d.fieldByName("SITUACAO_TRIBUTARIA_COFINS").setValue(d.fieldByName("SITUACAO_TRIBUTARIA_PIS").value());
    exigeDiferido(d);
}

// ---------------------------------------------------------------- species items

void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterOpen(db::DataSet& d) {
    // These names follow the aliases of SQL_ItemEspecieNota, including the one with spaces. A
    // misspelt name raises no error here; the field just keeps its default format.
    for (const char* c : {"QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "TOTAL DOS PRODUTOS", "ALIQUOTA_ICMS",
                          "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST",
                          "VALOR_ICMS_ST", "BASE_CALCULO_IPI", "ALIQUOTA_IPI_NFE", "VALOR_IPI_NFE", "BASE_CALCULO_PIS",
                          "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "CRED_PRESUMIDO_PISCOFINS", "ICMS_DIFERIDO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat("##,###,##0.00");
    // The base reduction and the PIS and COFINS rates show four decimals, so a rate such as 1.6525
    // is not displayed as 1.65.
    for (const char* c : {"REDUCAO_BASE_ICMS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat("##,###,##0.0000");
    // The button and the menu entry offer the same change, so both follow the same test and are
    // off when the note has no species items.
    const bool comItens = !d.isEmpty();
    b_modifica_item_especie->setEnabled(comItens);
    ModificaEspecie1->setEnabled(comItens);
}

// Opens the species screen on the current item. No OnCommit hook is set as for description items:
// here the tax summary is rebuilt by Q_ItemEspecieNotaAfterPost when the row is posted.
void TF_NotasEntradaDetalhe::b_modifica_item_especieClick(ui::Component*) {
    if (!b_modifica_item_especie->enabled()) return;
    if (!Q_ItemEspecieNota->active() || Q_ItemEspecieNota->isEmpty()) core::abort();
    if (!TelaItemEspecie) return;
    TelaItemEspecie->usuario_autorizado_alterar_notas = usuario_autorizado_alterar_notas();
    TelaItemEspecie->AlteraRegistro(Q_ItemEspecieNota);
}

void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaBeforePost(db::DataSet& d) {
    validaNcm(texto(d.findField("NCM")));
    exigeDiferido(d);
    // Only a null CFOP is refused here; a 0 passes this test. The screen's edit control is handed
    // to recusa when the screen exists, and null otherwise, because the row can be posted without
    // it.
    if (d.fieldByName("CODIGO_NATUREZA_OPERACAO").isNull())
        recusa("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !", ui::MsgDlgType::Error,
               TelaItemEspecie ? TelaItemEspecie->DBEdit18 : nullptr);
}

// The row goes to the database before the package runs, because the package works on the tables
// and cannot see a change still held in the dataset's cache. The block then commits on the
// module's connection. Swapping the two steps would build the summary from the old item values.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterPost(db::DataSet& d) {
    gravaJa(d);
    bloco("Q_GeraTributacaoResumida",
          " begin \n"
          "   velta_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:p_sequencial_nota_entrada);\n"
          "   commit; \n"
          " end; ",
          {{"p_sequencial_nota_entrada", Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()}});
}

// ---------------------------------------------------------------- return items

void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterOpen(db::DataSet& d) {
    // Money amounts, and the ICMS and IPI rates among them, show two decimals. Quantity, weight,
    // freight and the remaining percentages are set apart below because they need more.
    for (const char* c : {"VALOR_TOTAL", "VALOR_UNITARIO", "ALIQUOTA_ICMS_NFE", "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE",
                          "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_IPI_NFE",
                          "BASE_CALCULO_IPI", "VALOR_IPI_NFE", "VALOR_SEGURO", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS",
                          "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
    if (db::Field* f = d.findField("QUANTIDADE")) f->setDisplayFormat("###,###,##0.0000");
    if (db::Field* f = d.findField("PESO")) f->setDisplayFormat(",0.000");
    // Freight has four decimals here, unlike the other amounts, and shares its format with the
    // PIS, COFINS and deferred-ICMS percentages.
    for (const char* c : {"VALOR_FRETE", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.0000");
    // An empty return leaves nothing to change, so the button and the menu entry are switched off
    // together.
    const bool comItens = !d.isEmpty();
    b_modifica_item_devolucao->setEnabled(comItens);
    ModificaDevolucao1->setEnabled(comItens);
}

// Opens the return screen on the current item and then recalculates the whole note. CalculaValores
// runs whenever AlteraRegistro returns normally, without asking whether the item was changed.
void TF_NotasEntradaDetalhe::b_modifica_item_devolucaoClick(ui::Component*) {
    if (!b_modifica_item_devolucao->enabled()) return;
    if (!Q_Item_Devolucao->active() || Q_Item_Devolucao->isEmpty()) core::abort();
    if (!TelaItemDevolucao) return;
    TelaItemDevolucao->usuario_autorizado_alterar_notas = usuario_autorizado_alterar_notas();
    TelaItemDevolucao->AlteraRegistro(Q_Item_Devolucao);
    CalculaValores();
}

// Checks a return item against the tax tables before it is posted. The rules run in sequence and
// the first refusal ends the handler, so the user meets one failing rule at a time and the product
// key is resolved only for a row that passed the tax rules.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoBeforePost(db::DataSet& d) {
    db::Database* banco = db::Database::find(framework::kConexaoModulo);
    // The tables object below takes the database by reference, so a missing connection has to be
    // caught before the pointer is dereferenced.
    if (!banco) throw core::Exception("Database 'Data_Base' not found");
    R::TabelasTributariasBanco tabelas(*banco);
    // A null CFOP becomes 0 and goes to ValidaCFOPEntrada as such. That check comes first because
    // both credit checks below depend on the same CFOP.
    const double cfop = campos::numero(d, "CODIGO_NATUREZA_OPERACAO");

    exige(R::ValidaCFOPEntrada(tabelas, cfop));
    exigeDiferido(d);
    exige(R::ValidaBaseCreditoCFOP(tabelas, texto(d.findField("CODIGO_BASE_CREDITO")), cfop));
    exige(R::ValidaTipoCreditoCFOP(tabelas, texto(d.findField("CODIGO_TIPO_CREDITO")), cfop));
    // The rate and the value go through talvez so that the rule can tell an empty field from a
    // typed 0. The special regime and the ICMS-transfer flag belong to the form, and the category
    // to the note header, so the same item can be judged differently on another note.
    exige(R::ValidaTributacaoICMS(
        tabelas, {.codigo = texto(d.findField("SITUACAO_TRIBUTARIA_ICMS")),
                  .verificaValores = true,
                  .aliquota = talvez(d.findField("ALIQUOTA_ICMS_NFE")),
                  .regimeEspecial = V_PossuiRegimeEspecial,
                  .categoria = texto(Nota().findField("SEQUENCIAL_CATEGORIA_ENTRADA")),
                  .marca = std::nullopt,
                  .valor = talvez(d.findField("VALOR_ICMS_NFE")),
                  .transferenciaICMS = vnotaTransferenciaICMS}));
    exige(R::ValidaTributacaoIPI(tabelas, {.codigo = texto(d.findField("SITUACAO_TRIBUTARIA_IPI")),
                                           .verificaValores = true,
                                           .aliquota = talvez(d.findField("ALIQUOTA_IPI_NFE")),
                                           .marca = std::nullopt,
                                           .valor = talvez(d.findField("VALOR_IPI_NFE"))}));
    // One situation code covers both taxes, since SQL_Upd_Item_Devolucao writes the PIS code to
    // the COFINS column as well. The rates and values are still checked separately for each tax.
    exige(R::ValidaTributacaoPISCofins(tabelas, {.codigo = texto(d.findField("SITUACAO_TRIBUTARIA_PIS")),
                                                 .verificaValores = true,
                                                 .aliquotaPIS = talvez(d.findField("ALIQUOTA_PERCENTUAL_PIS")),
                                                 .valorPIS = talvez(d.findField("VALOR_PIS_NFE")),
                                                 .aliquotaCofins = talvez(d.findField("ALIQUOTA_PERCENTUAL_COFINS")),
                                                 .valorCofins = talvez(d.findField("VALOR_COFINS_NFE")),
                                                 .marcaPIS = std::nullopt,
                                                 .marcaCofins = std::nullopt}));
    // The table stores SEQUENCIAL_PRODUTO, not the visible product code. Looking the key up again
    // at each post keeps it in step with a code that was changed in the row.
    const std::string produto = texto(d.findField("CODIGO_PRODUTO"));
    d.fieldByName("SEQUENCIAL_PRODUTO")
        .setValue(Funcoes::BuscaCampo("VELTA_VEN.Produto", "Sequencial_Produto", "Codigo_Produto", "",
                                      core::Variant(produto)));
    validaNcm(texto(d.findField("NCM")));
}

// The row is written at once because AtualizaValorNota later sums freight and insurance straight
// from the table. The tax summary is left to CalculaValores, which runs after the item screen
// closes.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterPost(db::DataSet& d) { gravaJa(d); }

// Recalculates a customer-return note after an item change and does nothing for other notes. The
// steps depend on their order: header and freight are saved first, the package then updates the
// note in the database, the list is reloaded to pick that up, and only then are the total, the tax
// summary and the two tax grids refreshed. The package blocks commit as they go, so an exception
// in a later step does not undo the earlier ones.
void TF_NotasEntradaDetalhe::CalculaValores() {
    if (!notaDevolucao()) return;
    db::DataSet& n = Nota();
    // The key is copied now because the note dataset is closed and reopened further down, and the
    // copy is what finds the same note again.
    const core::Variant sequencial = n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value();
    // 1.
    garanteEdicao();
    // The header is saved before any database step, since the package works on stored rows and the
    // reload in step 4 would lose edits still pending.
    Grava();
    // 2.
    AtualizaValorNota();
    // 3.
    bloco("Q_AtualizarNotaDevolucao",
          "begin\n"
          "  velta_ven.pkg_devolucao_cliente.atualizar_nota(:id_devolucao_cliente, :sequencial_nota_entrada);\n"
          "  commit;\n"
          "end;",
          {{"id_devolucao_cliente", n.fieldByName("ID_DEVOLUCAO_CLIENTE").value()},
           {"sequencial_nota_entrada", sequencial}});
    // 4.
    if (auto* lista = dynamic_cast<db::Query*>(&n)) {
        // Reopening reads the values the package has just written. If the note dataset is not a
        // db::Query this step is skipped and the rows already loaded are used.
        lista->close();
        // The company parameter is refreshed only when a company row is at hand; otherwise the
        // query keeps the value it had before.
        if (F_NotasEntrada && F_NotasEntrada->Q_Empresa && F_NotasEntrada->Q_Empresa->active() &&
            !F_NotasEntrada->Q_Empresa->isEmpty())
            lista->paramByName("CODIGO_EMPRESA").setValue(F_NotasEntrada->Q_Empresa->fieldByName("CODIGO_EMPRESA").value());
        // The parameter is looked up with find because not every query behind the list has to
        // declare CHAVE.
        if (db::Param* chave = lista->params().find("CHAVE")) chave->setAsFloat(0);
        lista->open();
    }
    // After the reload the cursor need not be on the same note. Going on without a match would
    // write the total into whatever note is current, so a failed search throws.
    if (!n.locate("SEQUENCIAL_NOTA_ENTRADA", sequencial))
        throw core::Exception("A nota de entrada não foi encontrada na lista após o recálculo.");
    // The reopened dataset is no longer in edit mode, and the VALOR_TOTAL assignment in the next
    // step needs it.
    garanteEdicao();
    // 5.
    {
        // The total is read straight from NOTA_ENTRADA and placed in the row being edited; it is
        // not posted here. If the query finds no row, the field keeps its value. The inner scope
        // destroys the query before the next block runs.
        db::Query total("Q_ValorTotalNota");
        framework::NaConexaoModulo(total);
        total.setSql("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL");
        total.paramByName("SEQUENCIAL").setValue(sequencial);
        total.open();
        if (!total.isEmpty()) n.fieldByName("VALOR_TOTAL").setValue(total.fieldByName("VALOR_TOTAL").value());
    }
    // 6.
    bloco("Q_GeraTributacaoResumida",
          "begin\n"
          "  velta_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:sequencial_nota_entrada);\n"
          "  commit;\n"
          "end;",
          {{"sequencial_nota_entrada", sequencial}});
    // 7.
    const double frete = campos::numero(n, "EH_FRETE");
    // Both grids are reopened after the summary was rebuilt and committed, so they show the new
    // lines. The freight flag is read once, after the reload, so both get the same value.
    reabre(Q_Grid_Tributacao, [&](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(sequencial);
        q.paramByName("FRETE").setAsFloat(frete);
    });
    const int pais = CodigoPaisEmpresa();
    // This grid needs the country of the company as well as the note and the freight flag.
    reabre(Q_Outra_Tributacao, [&](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(sequencial);
        q.paramByName("CODIGO_PAIS").setAsFloat(pais);
        q.paramByName("FRETE").setAsFloat(frete);
    });
}

// Carries the freight and insurance of the return items up to the note header and the customer
// return. CalculaValores calls it before the package updates the note, so the package finds the
// new sums in the tables.
void TF_NotasEntradaDetalhe::AtualizaValorNota() {
    // The return's id comes from the open items when there are any, and from the note header
    // otherwise, so the sums can be made even with the items dataset closed or empty.
    const core::Variant devolucao = Q_Item_Devolucao->active() && !Q_Item_Devolucao->isEmpty()
                                        ? Q_Item_Devolucao->fieldByName("ID_DEVOLUCAO_CLIENTE").value()
                                        : Nota().fieldByName("ID_DEVOLUCAO_CLIENTE").value();
    double seguro = 0, frete = 0;
    {
        // Sums over all notes of the return: items with freight 30 on one note and 20 on another
        // give 50. With no items the query still yields one row, holding null sums, which
        // campos::numero turns into 0.
        db::Query somas("Q_SomaFreteSeguro");
        framework::NaConexaoModulo(somas);
        somas.setSql("SELECT SUM(NVL(I.VALOR_SEGURO, 0)) SEGURO, SUM(NVL(I.VALOR_FRETE, 0)) FRETE\n"
                     "  FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I, VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA N\n"
                     " WHERE I.ID_DEVOLUCAO_CLIENTE_NOTA = N.ID_DEVOLUCAO_CLIENTE_NOTA\n"
                     "   AND N.ID_DEVOLUCAO_CLIENTE = :ID_DEVOLUCAO_CLIENTE");
        somas.paramByName("ID_DEVOLUCAO_CLIENTE").setValue(devolucao);
        somas.open();
        seguro = campos::numero(somas, "SEGURO");
        frete = campos::numero(somas, "FRETE");
    }
    db::DataSet& n = Nota();
    // Setting FRETE needs the header in edit mode, and the post below ends that mode.
    garanteEdicao();
    n.fieldByName("FRETE").setAsFloat(frete);
    n.post();
    // With cached updates a post only reaches the cache, so the header is pushed to the database
    // here; otherwise the package would read the old freight.
    if (n.cachedUpdates()) gravaJa(n);
    // The header goes back into editing so that the caller finds it in the same mode as before the
    // post.
    garanteEdicao();
    // One positive sum is enough to write both columns: freight 0 with insurance 15 stores 0 and
    // 15. The statement has no commit of its own; in CalculaValores the package block that follows
    // commits on the same module connection.
    if (frete > 0 || seguro > 0)
        bloco("Q_AtualizaFreteSeguroDevolucao",
              "UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE SET VALOR_FRETE = :VALOR_FRETE, VALOR_SEGURO = :VALOR_SEGURO\n"
              " WHERE ID_DEVOLUCAO_CLIENTE = :ID_DEVOLUCAO_CLIENTE",
              {{"VALOR_FRETE", core::Variant(frete)},
               {"VALOR_SEGURO", core::Variant(seguro)},
               {"ID_DEVOLUCAO_CLIENTE", devolucao}});
}
