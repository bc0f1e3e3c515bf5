#include "edoc/tx2/U_eDocNFe.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"

namespace EDocNFe {

namespace {

// ---- SQL helpers -----------------------------------------------------------------------

// Money with two decimals and a point, quantities with four.
std::string dinheiro(const std::string& expr) { return "TO_CHAR(" + expr + ", 'FM9999999999990.00')"; }
std::string quantidade(const std::string& expr) { return "TO_CHAR(" + expr + ", 'FM99999999990.0000')"; }
// The text of a column that is often empty, made only when the column holds
// a value (the text of Null is Null).
std::string seDado(const std::string& coluna, const std::string& texto) {
    return "CASE WHEN " + coluna + " IS NOT NULL THEN " + texto + " END";
}
// A date and time with the emitter's offset from UTC: 2026-12-17T10:30:00-03:00.
std::string dataHora(const std::string& expr) {
    return "CASE WHEN " + expr + " IS NOT NULL THEN TO_CHAR(" + expr +
           ", 'YYYY-MM-DD\"T\"HH24:MI:SS') || V.EMIT_FUSO END";
}
// The digits of a masked CNPJ, CPF, CEP or registration.
std::string digitos(const std::string& expr) {
    return "REPLACE(REPLACE(REPLACE(REPLACE(" + expr + ", '.', ''), '/', ''), '-', ''), ' ', '')";
}
// A technical note in force for the note's company and model in the environment :AMBIENTE.
std::string vigente(const std::string& codigo, const std::string& empresa, const std::string& modelo) {
    return "(VELTA_PDV.DATAVIGENCIANOTATECNICA('" + codigo + "', " + empresa + ", " + modelo +
           ", 1, :AMBIENTE) > DATE '2021-01-01' AND VELTA_PDV.DATAVIGENCIANOTATECNICA('" + codigo + "', " + empresa +
           ", " + modelo + ", 1, :AMBIENTE) <= SYSDATE)";
}
// The same over a company and model that are the statement's parameters: a
// subquery that reads no row of the query, asked once at each run of the
// statement and not again at each row.
std::string vigenteNaExecucao(const std::string& codigo, const std::string& empresa, const std::string& modelo) {
    return "EXISTS (SELECT 1 FROM DUAL WHERE " + vigente(codigo, empresa, modelo) + ")";
}

// Which parts of an item's ICMS group its situation writes, over the item
// columns of alias `i` and `simples` (true for an emitter of the Simples
// Nacional, whose CST_ICMS holds the CSOSN). The header's totals sum the same
// items the groups write.
struct GruposICMS {
    std::string proprio;      // modBC, vBC, pICMS, vICMS
    std::string reducao;      // pRedBC
    std::string st;           // modBCST ... vICMSST
    std::string retido;       // vBCSTRet, pST, vICMSSubstituto, vICMSSTRet
    std::string desonerado;   // vICMSDeson, motDesICMS
    std::string credito;      // pCredSN, vCredICMSSN
    std::string diferido;     // vICMSOp, pDif, vICMSDif
};
GruposICMS gruposICMS(const std::string& i, const std::string& simples) {
    // The situation of CST_ICMS is SUBSTR(LPAD(CST_ICMS, 3, '0'), 2, 2): a
    // code of one or two characters is the situation itself, padded with
    // zeros ("5" is "05"), a longer code holds it from its second character
    // on. A situation is asked of each code that way in one piece of SQL:
    // the short codes by comparing the column, the others by its two
    // characters from the second on, made once for the whole list (a CASE on
    // them: a list of constants would be compared two at a time, each pair
    // making them again). The groups are only ever conditions of a CASE,
    // where a Null code, false here and Null for IN, takes the same branch.
    const std::string codigo = i + "CST_ICMS";
    auto normal = [&](const std::string& lista) {
        std::string quando, curtos;
        for (std::size_t de = 0; de < lista.size();) {
            const std::size_t ate = std::min(lista.find(',', de), lista.size());
            const std::string situacao = core::trim(lista.substr(de, ate - de));   // 'XY', quoted
            quando += " WHEN " + situacao + " THEN 1";
            curtos += (curtos.empty() ? "" : ", ") + situacao;
            if (situacao.size() == 4 && situacao[1] == '0') curtos += ", '" + situacao.substr(2, 1) + "'";
            de = ate + 1;
        }
        return "(NOT " + simples + " AND (" + codigo + " IN (" + curtos + ") OR CASE SUBSTR(" + codigo + ", 2, 2)" +
               quando + " ELSE 0 END = 1))";
    };
    auto sn = [&](const std::string& lista) { return "(" + simples + " AND " + i + "CST_ICMS IN (" + lista + "))"; };
    GruposICMS g;
    g.diferido = normal("'51'");
    g.proprio = "(" + sn("'900'") + " OR " + normal("'00', '10', '20', '51', '70', '90'") + ")";
    g.reducao = "(" + normal("'20', '70'") + " OR (" + i + "REDUCAO_BASE_ICMS IS NOT NULL AND (" +
                normal("'51', '90'") + " OR " + sn("'900'") + ")))";
    g.st = "(" + normal("'10', '30', '70'") + " OR " + sn("'201', '202', '203'") + " OR (" + i +
           "BASE_ICMS_ST IS NOT NULL AND (" + normal("'90'") + " OR " + sn("'900'") + ")))";
    g.retido = "(" + i + "BASE_ICMS_ST_RETIDO IS NOT NULL AND (" + normal("'60'") + " OR " + sn("'500'") + "))";
    g.desonerado = "(NVL(" + i + "VALOR_ICMS_DESONERADO, 0) > 0 AND " +
                   normal("'20', '30', '40', '41', '50', '70', '90'") + ")";
    g.credito = "(" + sn("'101', '201'") + " OR (" + i + "ALIQUOTA_CREDITO_SN IS NOT NULL AND " + sn("'900'") + "))";
    return g;
}

const std::string& sqlTagsNFe() {
    // The emitter's regime is the note's company's, as the note's first lookup
    // read it (:SIMPLES_NACIONAL, 'S' for the Simples Nacional, else 'N').
    static const GruposICMS icms = gruposICMS("I.", ":SIMPLES_NACIONAL = 'S'");
    static const std::string sql =
        "SELECT '4.00' \"versao_A02\",\n"
        "       'NFe' || V.CHAVE_ACESSO \"ID_A03\",\n"
        "       TO_CHAR(V.EMIT_CODIGO_UF) \"cUF_B02\",\n"
        "       SUBSTR(V.CHAVE_ACESSO, 36, 8) \"cNF_B03\",\n"
        "       V.NATUREZA_OPERACAO \"natOp_B04\",\n"
        "       V.MODELO \"mod_B06\",\n"
        "       V.SERIE \"serie_B07\",\n"
        "       TO_CHAR(V.NUMERO_DOCUMENTO) \"nNF_B08\",\n"
        "       " + dataHora("V.DATA_EMISSAO") + " \"dhEmi_B09\",\n"
        "       " + dataHora("V.DATA_SAIDA_ENTRADA") + " \"dhSaiEnt_B10\",\n"
        "       TO_CHAR(V.TIPO_DOCUMENTO) \"tpNF_B11\",\n"
        "       CASE WHEN V.DEST_UF = 'EX' THEN '3' WHEN V.DEST_UF = V.EMIT_UF THEN '1' ELSE '2' END \"idDest_B11a\",\n"
        "       TO_CHAR(V.EMIT_MUNICIPIO) \"cMunFG_B12\",\n"
        "       '1' \"tpImp_B21\",\n"
        "       TO_CHAR(NVL(V.FORMA_EMISSAO, 1)) \"tpEmis_B22\",\n"
        "       SUBSTR(V.CHAVE_ACESSO, 44, 1) \"cDV_B23\",\n"
        "       CASE WHEN :AMBIENTE = 'H' THEN '2' ELSE '1' END \"tpAmb_B24\",\n"
        "       TO_CHAR(NVL(V.FINALIDADE, 1)) \"finNFe_B25\",\n"
        "       TO_CHAR(NVL(V.CONSUMIDOR_FINAL, 0)) \"indFinal_B25a\",\n"
        "       TO_CHAR(NVL(V.PRESENCA_COMPRADOR, 9)) \"indPres_B25b\",\n"
        "       CASE WHEN NVL(V.PRESENCA_COMPRADOR, 9) IN (2, 3, 4, 9)\n"
        "             AND T.VIGENCIA_2020_006 > DATE '2021-01-01' AND T.VIGENCIA_2020_006 <= SYSDATE\n"
        "            THEN CASE WHEN CP.CNPJ_INTERMEDIADOR IS NULL THEN '0' ELSE '1' END END \"indIntermed_B25c\",\n"
        "       '0' \"procEmi_B26\",\n"
        "       '4.00' \"verProc_B27\",\n"
        // Outside the normal form: since when, and why.
        "       CASE WHEN NVL(V.FORMA_EMISSAO, 1) <> 1 THEN " + dataHora("NVL(V.DATA_CONTINGENCIA, V.DATA_EMISSAO)") +
        " END \"dhCont_B28\",\n"
        "       CASE WHEN NVL(V.FORMA_EMISSAO, 1) <> 1 THEN SUBSTR(TRIM(V.JUSTIFICATIVA_CONTINGENCIA), 1, 256) END "
        "\"xJust_B29\",\n"
        // Emitter.
        "       CASE WHEN V.EMIT_TIPO_PESSOA = 'F' THEN NULL ELSE " + digitos("V.EMIT_CNPJ") + " END \"CNPJ_C02\",\n"
        "       CASE WHEN V.EMIT_TIPO_PESSOA = 'F' THEN " + digitos("V.EMIT_CNPJ") + " END \"CPF_C02a\",\n"
        "       SUBSTR(V.EMIT_NOME, 1, 60) \"xNome_C03\",\n"
        "       SUBSTR(V.EMIT_FANTASIA, 1, 60) \"xFant_C04\",\n"
        "       V.EMIT_LOGRADOURO \"xLgr_C06\",\n"
        "       V.EMIT_NUMERO \"nro_C07\",\n"
        "       V.EMIT_BAIRRO \"xBairro_C09\",\n"
        "       TO_CHAR(V.EMIT_MUNICIPIO) \"cMun_C10\",\n"
        "       V.EMIT_CIDADE \"xMun_C11\",\n"
        "       V.EMIT_UF \"UF_C12\",\n"
        "       " + digitos("V.EMIT_CEP") + " \"CEP_C13\",\n"
        "       " + digitos("V.EMIT_IE") + " \"IE_C17\",\n"
        "       TO_CHAR(NVL(V.EMIT_CRT, 3)) \"CRT_C21\",\n"
        // Recipient.
        "       CASE WHEN V.DEST_TIPO_PESSOA = 'F' THEN NULL ELSE " + digitos("V.DEST_CPF_CNPJ") + " END \"CNPJ_E02\",\n"
        "       CASE WHEN V.DEST_TIPO_PESSOA = 'F' THEN " + digitos("V.DEST_CPF_CNPJ") + " END \"CPF_E03\",\n"
        "       CASE WHEN :AMBIENTE = 'H' THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
        "            ELSE SUBSTR(V.DEST_NOME, 1, 60) END \"xNome_E04\",\n"
        // The recipient's address (group enderDest); abroad, the municipality "EXTERIOR".
        "       V.DEST_LOGRADOURO \"xLgr_E06\",\n"
        "       V.DEST_NUMERO \"nro_E07\",\n"
        "       V.DEST_COMPLEMENTO \"xCpl_E08\",\n"
        "       V.DEST_BAIRRO \"xBairro_E09\",\n"
        "       CASE WHEN V.DEST_UF = 'EX' THEN '9999999' ELSE TO_CHAR(V.DEST_MUNICIPIO) END \"cMun_E10\",\n"
        "       CASE WHEN V.DEST_UF = 'EX' THEN 'EXTERIOR' ELSE V.DEST_CIDADE END \"xMun_E11\",\n"
        "       V.DEST_UF \"UF_E12\",\n"
        "       " + digitos("V.DEST_CEP") + " \"CEP_E13\",\n"
        "       CASE WHEN V.DEST_NOME IS NOT NULL THEN TO_CHAR(NVL(V.DEST_CODIGO_PAIS, 1058)) END \"cPais_E14\",\n"
        "       CASE WHEN V.DEST_NOME IS NULL THEN NULL\n"
        "            WHEN V.DEST_CODIGO_PAIS IS NULL OR V.DEST_CODIGO_PAIS = 1058 THEN 'BRASIL'\n"
        "            ELSE V.DEST_NOME_PAIS END \"xPais_E15\",\n"
        "       " + digitos("REPLACE(REPLACE(V.DEST_FONE, '(', ''), ')', '')") + " \"fone_E16\",\n"
        "       CASE WHEN V.DEST_IE IS NULL THEN '9' ELSE '1' END \"indIEDest_E16a\",\n"
        "       " + digitos("V.DEST_IE") + " \"IE_E17\",\n"
        "       V.DEST_EMAIL \"email_E19\",\n"
        // Totals.
        // An emitter of the Simples Nacional has ICMS totals only with an item in CSOSN 900.
        "       CASE WHEN NVL(V.EMIT_CRT, 3) = 1 AND T.CST900 IS NULL THEN '0.00' ELSE " + dinheiro("NVL(T.VBC, 0)") +
        " END \"vBC_W03\",\n"
        "       CASE WHEN NVL(V.EMIT_CRT, 3) = 1 AND T.CST900 IS NULL THEN '0.00' ELSE " + dinheiro("NVL(T.VICMS, 0)") +
        " END \"vICMS_W04\",\n"
        "       " + dinheiro("NVL(T.VICMSDESON, 0)") + " \"vICMSDeson_W04a\",\n"
        // No item writes a poverty-fund part or a returned IPI.
        "       '0.00' \"vFCP_W04h\",\n"
        "       " + dinheiro("NVL(T.VBCST, 0)") + " \"vBCST_W05\",\n"
        "       " + dinheiro("NVL(T.VST, 0)") + " \"vST_W06\",\n"
        "       '0.00' \"vFCPST_W06a\",\n"
        "       '0.00' \"vFCPSTRet_W06b\",\n"
        "       " + dinheiro("NVL(T.VPROD, 0)") + " \"vProd_W07\",\n"
        "       " + dinheiro("NVL(V.VALOR_FRETE, 0)") + " \"vFrete_W08\",\n"
        "       " + dinheiro("NVL(V.VALOR_SEGURO, 0)") + " \"vSeg_W09\",\n"
        "       " + dinheiro("NVL(V.VALOR_DESCONTO, 0)") + " \"vDesc_W10\",\n"
        "       " + dinheiro("NVL(T.VII, 0)") + " \"vII_W11\",\n"
        "       " + dinheiro("NVL(T.VIPI, 0)") + " \"vIPI_W12\",\n"
        "       '0.00' \"vIPIDevol_W12a\",\n"
        "       " + dinheiro("NVL(T.VPIS, 0)") + " \"vPIS_W13\",\n"
        "       " + dinheiro("NVL(T.VCOFINS, 0)") + " \"vCOFINS_W14\",\n"
        "       " + dinheiro("NVL(V.VALOR_OUTRAS, 0)") + " \"vOutro_W15\",\n"
        "       " + dinheiro("NVL(V.VALOR_TOTAL, 0)") + " \"vNF_W16\",\n"
        "       " + dinheiro("T.VTRIB") + " \"vTotTrib_W16a\",\n"
        // Carrier: left out of operations inside the state when the sales parameters say so.
        "       TO_CHAR(NVL(V.MODALIDADE_FRETE, 9)) \"modFrete_X02\",\n"
        "       CASE WHEN NOT (:NAO_ENVIA_TRANSP = 1 AND V.DEST_UF = V.EMIT_UF) THEN " + digitos("V.TRANSP_CNPJ") +
        " END \"CNPJ_X04\",\n"
        "       CASE WHEN NOT (:NAO_ENVIA_TRANSP = 1 AND V.DEST_UF = V.EMIT_UF) THEN V.TRANSP_NOME END \"xNome_X06\",\n"
        "       CASE WHEN NOT (:NAO_ENVIA_TRANSP = 1 AND V.DEST_UF = V.EMIT_UF) THEN V.TRANSP_UF END \"UF_X09\",\n"
        // Additional information, the gateway's printer, the technical responsible.
        "       V.INFORMACOES_COMPLEMENTARES \"infCpl_Z03\",\n"
        "       NULLIF(TRIM(:impressora_edoc), '') \"impressora\",\n"
        "       " + digitos("P.RESP_TECNICO_CNPJ") + " \"CNPJ_ZD02\",\n"
        "       P.RESP_TECNICO_CONTATO \"xContato_ZD04\",\n"
        "       P.RESP_TECNICO_EMAIL \"email_ZD05\",\n"
        "       P.RESP_TECNICO_FONE \"fone_ZD06\",\n"
        "       CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 AND " +
        vigente("2020.005", "V.CODIGO_EMPRESA", "V.MODELO") + "\n"
        "            THEN P.ID_CSRT_RESP_TECNICO END \"idCSRT_ZD08\",\n"
        "       CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 AND " +
        vigente("2020.005", "V.CODIGO_EMPRESA", "V.MODELO") + "\n"
        "            THEN NULLIF(:hashCSRT, '') END \"hashCSRT_ZD09\",\n"
        // Read by the builder, not written: the date of force of note 2020.006, whether
        // the note has an export place and an observation of the taxpayer, whether it
        // refers to documents, whether the items have parts, their count, the key.
        "       T.VIGENCIA_2020_006,\n"
        "       CASE WHEN V.UF_EMBARQUE IS NOT NULL THEN 1 ELSE 0 END EXPORTACAO,\n"
        "       CASE WHEN V.OBS_CONT_CAMPO IS NOT NULL THEN 1 ELSE 0 END OBS_CONT,\n"
        "       (SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA R WHERE R.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL)"
        " REFERENCIAS,\n"
        "       NVL(T.COM_PARTES, 0) COM_PARTES, NVL(T.ITENS, 0) ITENS,\n"
        "       V.ID_NOTA_FISCAL\n"
        "  FROM VELTA_NFE.VW_NFE2 V\n"
        "  LEFT JOIN VELTA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
        "  LEFT JOIN VELTA_VEN.CATEGORIA_PEDIDO CP\n"
        "         ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = V.CATEGORIA AND V.TIPO_DOCUMENTO = 1\n"
        // The totals, whether an item is in CSOSN 900, whether an item can have parts
        // (an import declaration, an export order or drawback number, for which an
        // item from an order counts too, an indirect export) and the count of items,
        // in one reading of the note's items: the part queries run only for a note
        // whose items can have them. With them, once for the statement, the date of
        // force of note 2020.006 for the note's company and model (:EMPRESA, :MODELO,
        // as the note's row holds them) in the environment :AMBIENTE.
        "  LEFT JOIN (SELECT SUM(CASE WHEN " + icms.proprio + " THEN I.BASE_ICMS END) VBC,\n"
        "                    SUM(CASE WHEN " + icms.proprio + " THEN I.VALOR_ICMS END) VICMS,\n"
        "                    SUM(CASE WHEN " + icms.st + " THEN I.BASE_ICMS_ST END) VBCST,\n"
        "                    SUM(CASE WHEN " + icms.st + " THEN I.VALOR_ICMS_ST END) VST,\n"
        "                    SUM(CASE WHEN " + icms.desonerado + " THEN I.VALOR_ICMS_DESONERADO END) VICMSDESON,\n"
        "                    SUM(I.VALOR_TOTAL) VPROD, SUM(I.VALOR_II) VII, SUM(I.VALOR_IPI) VIPI,\n"
        "                    SUM(I.VALOR_PIS) VPIS, SUM(I.VALOR_COFINS) VCOFINS, SUM(I.VALOR_TRIBUTOS) VTRIB,\n"
        "                    MAX(CASE WHEN I.CST_ICMS = '900' THEN 1 END) CST900,\n"
        "                    MAX(CASE WHEN (I.CFOP >= 7000 AND I.PEDIDO_COMPRA IS NOT NULL)\n"
        "                               OR I.NUMERO_DRAWNBACK IS NOT NULL OR I.SEQUENCIAL_ITEM_PEDIDO IS NOT NULL\n"
        "                               OR I.ID_ITEM_NOTA IN (SELECT D.ID_ITEM_NOTA FROM VELTA_NFE.ITEM_NOTA_DI D)\n"
        "                               OR I.ID_ITEM_NOTA IN\n"
        "                                  (SELECT E.ID_ITEM_NOTA FROM VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND E)\n"
        "                             THEN 1 END) COM_PARTES,\n"
        "                    COUNT(*) ITENS,\n"
        "                    VELTA_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, :MODELO, 1, :AMBIENTE)"
        " VIGENCIA_2020_006\n"
        "               FROM VELTA_NFE.ITEM_NOTA I\n"
        "              WHERE I.ID_NOTA_FISCAL = :id_nota) T\n"
        "         ON 1 = 1\n"
        // No header line depends on the deferral (an item in situation 51): the items write it.
        " WHERE V.ID_NOTA_FISCAL = :id_nota";
    return sql;
}

// The references: one query per kind of document referred to. A reference
// by key writes refNFe (refCTe for a transport document), the others the
// fields of the document.
std::string sqlReferencia(const std::string& tipo) {
    return "SELECT CASE WHEN R.MODELO = '57' THEN NULL ELSE R.CHAVE_ACESSO END \"refNFe_BA02\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN TO_CHAR(R.CODIGO_UF) END \"cUF_BA04\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN R.ANO_MES END \"AAMM_BA05\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN R.CNPJ END \"CNPJ_BA06\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN R.MODELO END \"mod_BA07\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN R.SERIE END \"serie_BA08\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NULL\n"
           "            THEN TO_CHAR(R.NUMERO) END \"nNF_BA09\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN TO_CHAR(R.CODIGO_UF) END \"cUF_BA11\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN R.ANO_MES END \"AAMM_BA12\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND R.CPF IS NULL AND R.INSCRICAO_ESTADUAL IS NOT NULL\n"
           "            THEN R.CNPJ END \"CNPJ_BA13\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL THEN R.CPF END \"CPF_BA14\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN NVL(R.INSCRICAO_ESTADUAL, 'ISENTO') END \"IE_BA15\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN R.MODELO END \"mod_BA16\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN R.SERIE END \"serie_BA17\",\n"
           "       CASE WHEN R.CHAVE_ACESSO IS NULL AND (R.CPF IS NOT NULL OR R.INSCRICAO_ESTADUAL IS NOT NULL)\n"
           "            THEN TO_CHAR(R.NUMERO) END \"nNF_BA18\",\n"
           "       CASE WHEN R.MODELO = '57' THEN R.CHAVE_ACESSO END \"refCTe_BA19\",\n"
           "       R.ID_NOTA_FISCAL_REFERENCIA\n"
           "  FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA R\n"
           " WHERE R.ID_NOTA_FISCAL = :id_nota AND R.TIPO_REFERENCIA = '" + tipo + "'\n"
           " ORDER BY R.ID_NOTA_FISCAL_REFERENCIA";
}

// The note an incoming complement complements: by its key when it was
// authorised, else by its model-01 fields, by the producer-note fields of a
// CPF adjustment, or by the key the supplier gave.
const char* const kSqlRefComplementoEntrada =
    "SELECT CASE WHEN O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL THEN O.CHAVE_ACESSO\n"
    "            WHEN O.ID_NOTA_FISCAL IS NULL THEN R.CHAVE_ACESSO END \"refNFe_BA02\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN TO_CHAR(R.CODIGO_UF) END \"cUF_BA04\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN TO_CHAR(O.DATA_EMISSAO, 'YYMM') END \"AAMM_BA05\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN R.CNPJ END \"CNPJ_BA06\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN '01' END \"mod_BA07\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN O.SERIE END \"serie_BA08\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NULL THEN TO_CHAR(O.NUMERO_DOCUMENTO) END \"nNF_BA09\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN TO_CHAR(R.CODIGO_UF) END \"cUF_BA11\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN TO_CHAR(O.DATA_EMISSAO, 'YYMM') END \"AAMM_BA12\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "            THEN R.CPF END \"CPF_BA14\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN NVL(R.INSCRICAO_ESTADUAL, 'ISENTO') END \"IE_BA15\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN '04' END \"mod_BA16\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN O.SERIE END \"serie_BA17\",\n"
    "       CASE WHEN O.ID_NOTA_FISCAL IS NOT NULL AND NOT (O.SITUACAO = 'A' AND O.CHAVE_ACESSO IS NOT NULL)\n"
    "             AND R.CPF IS NOT NULL THEN TO_CHAR(O.NUMERO_DOCUMENTO) END \"nNF_BA18\",\n"
    "       R.ID_NOTA_FISCAL_REFERENCIA\n"
    "  FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA R\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_NFE.NOTA_FISCAL O ON O.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL_REFERENCIADA\n"
    " WHERE R.ID_NOTA_FISCAL = :id_nota AND R.TIPO_REFERENCIA = 'CE' AND N.TIPO_DOCUMENTO = 0\n"
    " ORDER BY R.ID_NOTA_FISCAL_REFERENCIA";

// Fiscal coupons.
const char* const kSqlRefECF =
    "SELECT '2D' \"mod_BA21\", LPAD(TO_CHAR(R.NUMERO_ECF), 3, '0') \"nECF_BA22\",\n"
    "       LPAD(TO_CHAR(R.NUMERO_COO), 6, '0') \"nCOO_BA23\", R.ID_NOTA_FISCAL_REFERENCIA\n"
    "  FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA R\n"
    " WHERE R.ID_NOTA_FISCAL = :id_nota AND R.TIPO_REFERENCIA = 'EC'\n"
    " ORDER BY R.ID_NOTA_FISCAL_REFERENCIA";

const char* const kSqlFatura =
    "SELECT F.NUMERO_FATURA \"nFat_Y03\",\n"
    "       TO_CHAR(F.VALOR_ORIGINAL, 'FM9999999999990.00') \"vOrig_Y04\",\n"
    "       TO_CHAR(NVL(F.VALOR_DESCONTO, 0), 'FM9999999999990.00') \"vDesc_Y05\",\n"
    "       TO_CHAR(NVL(F.VALOR_LIQUIDO, F.VALOR_ORIGINAL - NVL(F.VALOR_DESCONTO, 0)), 'FM9999999999990.00') "
    "\"vLiq_Y06\",\n"
    "       F.ID_NOTA_FISCAL\n"
    "  FROM VELTA_NFE.VW_FATURA2 F\n"
    // Homologation (2) and production (1) documents carry the same invoice.
    " WHERE F.ID_NOTA_FISCAL = :id_nota AND NVL(:ambiente, 1) IN (1, 2)";

const char* const kSqlDuplicatas =
    "SELECT LPAD(TO_CHAR(D.PARCELA), 3, '0') \"nDup_Y08\",\n"
    "       TO_CHAR(D.VENCIMENTO, 'YYYY-MM-DD') \"dVenc_Y09\",\n"
    "       TO_CHAR(D.VALOR, 'FM9999999999990.00') \"vDup_Y10\",\n"
    "       D.ID_NOTA_FISCAL_DUPLICATA\n"
    "  FROM VELTA_NFE.NOTA_FISCAL_DUPLICATA D\n"
    " WHERE D.ID_NOTA_FISCAL = :id_nota\n"
    " ORDER BY D.PARCELA";

const char* const kSqlExportacao =
    "SELECT V.UF_EMBARQUE \"UFSaidaPais_ZA02\", V.LOCAL_EMBARQUE \"xLocExporta_ZA03\", V.ID_NOTA_FISCAL\n"
    "  FROM VELTA_NFE.VW_NFE2 V\n"
    " WHERE V.ID_NOTA_FISCAL = :id_nota AND V.UF_EMBARQUE IS NOT NULL";

const char* const kSqlObsCont =
    "SELECT V.OBS_CONT_CAMPO \"xCampo_Z05\", V.OBS_CONT_TEXTO \"xTexto_Z06\", V.ID_NOTA_FISCAL\n"
    "  FROM VELTA_NFE.VW_NFE2 V\n"
    " WHERE V.ID_NOTA_FISCAL = :id_nota AND V.OBS_CONT_CAMPO IS NOT NULL";

const char* const kSqlAutorizaXML =
    "SELECT CASE WHEN E.TIPO_PESSOA = 'F' THEN NULL ELSE REPLACE(REPLACE(REPLACE(E.CPF_CNPJ, '.', ''), '/', ''), "
    "'-', '') END \"CNPJ_GA02\",\n"
    "       CASE WHEN E.TIPO_PESSOA = 'F' THEN REPLACE(REPLACE(E.CPF_CNPJ, '.', ''), '-', '') END \"CPF_GA03\",\n"
    "       A.ID_NOTA_FISCAL_AUTORIZA_XML\n"
    "  FROM VELTA_NFE.NOTA_FISCAL_AUTORIZA_XML A\n"
    "  JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = A.ID_ENTIDADE\n"
    " WHERE A.ID_NOTA_FISCAL = :id_nota\n"
    " ORDER BY A.ID_NOTA_FISCAL_AUTORIZA_XML";

const std::string& sqlTagsNFeItem() {
    // CST_ICMS holds the origin digit and the situation ("000", "051") for the
    // normal regime, the CSOSN ("102", "900") for an emitter of the Simples
    // Nacional: the regime of the company :EMPRESA, given as :SIMPLES_NACIONAL
    // ('S' for the Simples Nacional, else 'N').
    static const std::string simples = ":SIMPLES_NACIONAL = 'S'";
    static const std::string cst = "SUBSTR(LPAD(I.CST_ICMS, 3, '0'), 2, 2)";
    static const GruposICMS g = gruposICMS("I.", simples);
    static const std::string pisNT = "NVL(I.CST_PIS, '99') IN ('04', '05', '06', '07', '08', '09')";
    static const std::string pisAliq = "NVL(I.CST_PIS, '99') NOT IN ('03', '04', '05', '06', '07', '08', '09')";
    static const std::string cofinsNT = "NVL(I.CST_COFINS, '99') IN ('04', '05', '06', '07', '08', '09')";
    static const std::string cofinsAliq = "NVL(I.CST_COFINS, '99') NOT IN ('03', '04', '05', '06', '07', '08', '09')";
    static const std::string& icmsCom = g.proprio;
    static const std::string sql =
        "SELECT TO_CHAR(I.NUMERO_ITEM) \"nItem_H02\",\n"
        "       I.CODIGO_PRODUTO \"cProd_I02\",\n"
        "       NVL(I.EAN, 'SEM GTIN') \"cEAN_I03\",\n"
        "       I.DESCRICAO \"xProd_I04\",\n"
        "       I.NCM \"NCM_I05\",\n"
        "       CASE WHEN " + vigenteNaExecucao("2019.001", ":EMPRESA", ":MODELO_DOC") +
        " THEN I.CODIGO_BENEFICIO END \"cBenef_I05f\",\n"
        "       TO_CHAR(I.CFOP) \"CFOP_I08\",\n"
        "       I.UNIDADE \"uCom_I09\",\n"
        "       " + quantidade("I.QUANTIDADE") + " \"qCom_I10\",\n"
        "       " + quantidade("I.VALOR_UNITARIO") + " \"vUnCom_I10a\",\n"
        "       " + dinheiro("I.VALOR_TOTAL") + " \"vProd_I11\",\n"
        "       NVL(I.EAN, 'SEM GTIN') \"cEANTrib_I12\",\n"
        "       I.UNIDADE \"uTrib_I13\",\n"
        "       " + quantidade("I.QUANTIDADE") + " \"qTrib_I14\",\n"
        "       " + quantidade("I.VALOR_UNITARIO") + " \"vUnTrib_I14a\",\n"
        "       '1' \"indTot_I17b\",\n"
        "       CASE WHEN I.CFOP < 7000 THEN I.PEDIDO_COMPRA END \"xPed_I60\",\n"
        "       CASE WHEN I.CFOP < 7000 THEN " + seDado("I.ITEM_PEDIDO_COMPRA", "TO_CHAR(I.ITEM_PEDIDO_COMPRA)") +
        " END \"nItemPed_I61\",\n"
        // Weapons (L), fuels (LA), paper under RECOPI (LB).
        "       " + seDado("I.TIPO_ARMA", "TO_CHAR(I.TIPO_ARMA)") + " \"tpArma_L02\",\n"
        "       CASE WHEN I.TIPO_ARMA IS NOT NULL THEN I.SERIE_ARMA END \"nSerie_L03\",\n"
        "       CASE WHEN I.TIPO_ARMA IS NOT NULL THEN I.SERIE_CANO END \"nCano_L04\",\n"
        "       CASE WHEN I.TIPO_ARMA IS NOT NULL THEN I.DESCRICAO_ARMA END \"descr_L05\",\n"
        "       I.CODIGO_ANP \"cProdANP_LA02\",\n"
        "       CASE WHEN I.CODIGO_ANP IS NOT NULL THEN I.DESCRICAO_ANP END \"descANP_LA03\",\n"
        "       CASE WHEN I.CODIGO_ANP IS NOT NULL THEN I.UF_CONSUMO END \"UFCons_LA18\",\n"
        "       I.NUMERO_RECOPI \"nRECOPI_LB01\",\n"
        // Taxes.
        "       " + seDado("I.VALOR_TRIBUTOS", dinheiro("I.VALOR_TRIBUTOS")) + " \"vTotTrib_M02\",\n"
        "       TO_CHAR(NVL(I.ORIGEM_MERCADORIA, 0)) \"orig_N11\",\n"
        "       CASE WHEN NOT " + simples + " THEN " + cst + " END \"CST_N12\",\n"
        "       CASE WHEN " + simples + " THEN I.CST_ICMS END \"CSOSN_N12a\",\n"
        "       CASE WHEN " + icmsCom + " THEN '3' END \"modBC_N13\",\n"
        "       CASE WHEN " + g.reducao + " THEN " + dinheiro("NVL(I.REDUCAO_BASE_ICMS, 0)") + " END \"pRedBC_N14\",\n"
        "       CASE WHEN " + icmsCom + " THEN " + dinheiro("NVL(I.BASE_ICMS, 0)") + " END \"vBC_N15\",\n"
        "       CASE WHEN " + icmsCom + " THEN " + dinheiro("NVL(I.ALIQUOTA_ICMS, 0)") + " END \"pICMS_N16\",\n"
        "       CASE WHEN " + g.diferido + " THEN " +
        dinheiro("ROUND(I.BASE_ICMS * I.ALIQUOTA_ICMS / 100, 2)") + " END \"vICMSOp_N16a\",\n"
        "       CASE WHEN " + g.diferido + " THEN " +
        dinheiro("NVL(I.PERCENTUAL_DIFERIMENTO, 0)") + " END \"pDif_N16b\",\n"
        "       CASE WHEN " + g.diferido + " THEN " +
        dinheiro("ROUND(I.BASE_ICMS * I.ALIQUOTA_ICMS / 100, 2) - NVL(I.VALOR_ICMS, 0)") + " END \"vICMSDif_N16c\",\n"
        "       CASE WHEN " + icmsCom + " THEN " + dinheiro("NVL(I.VALOR_ICMS, 0)") + " END \"vICMS_N17\",\n"
        // Tax substitution of the operation; retained before; relieved; the Simples Nacional's credit.
        "       CASE WHEN " + g.st + " THEN TO_CHAR(NVL(I.MODALIDADE_BASE_ICMS_ST, 4)) END \"modBCST_N18\",\n"
        "       CASE WHEN " + g.st + " THEN " + dinheiro("I.MVA_ICMS_ST") + " END \"pMVAST_N19\",\n"
        "       CASE WHEN " + g.st + " THEN " + dinheiro("I.REDUCAO_BASE_ICMS_ST") + " END \"pRedBCST_N20\",\n"
        "       CASE WHEN " + g.st + " THEN " + dinheiro("NVL(I.BASE_ICMS_ST, 0)") + " END \"vBCST_N21\",\n"
        "       CASE WHEN " + g.st + " THEN " + dinheiro("NVL(I.ALIQUOTA_ICMS_ST, 0)") + " END \"pICMSST_N22\",\n"
        "       CASE WHEN " + g.st + " THEN " + dinheiro("NVL(I.VALOR_ICMS_ST, 0)") + " END \"vICMSST_N23\",\n"
        "       CASE WHEN " + g.retido + " THEN " + dinheiro("I.BASE_ICMS_ST_RETIDO") + " END \"vBCSTRet_N26\",\n"
        "       CASE WHEN " + g.retido + " THEN " + dinheiro("NVL(I.ALIQUOTA_ICMS_ST_RETIDO, 0)") +
        " END \"pST_N26a\",\n"
        "       CASE WHEN " + g.retido + " THEN " + dinheiro("I.VALOR_ICMS_SUBSTITUTO") +
        " END \"vICMSSubstituto_N26b\",\n"
        "       CASE WHEN " + g.retido + " THEN " + dinheiro("NVL(I.VALOR_ICMS_ST_RETIDO, 0)") +
        " END \"vICMSSTRet_N27\",\n"
        "       CASE WHEN " + g.desonerado + " THEN " + dinheiro("I.VALOR_ICMS_DESONERADO") + " END \"vICMSDeson_N28a\",\n"
        "       CASE WHEN " + g.desonerado + " THEN TO_CHAR(NVL(I.MOTIVO_DESONERACAO_ICMS, 9)) END \"motDesICMS_N28\",\n"
        "       CASE WHEN " + g.credito + " THEN " + dinheiro("NVL(I.ALIQUOTA_CREDITO_SN, 0)") + " END \"pCredSN_N29\",\n"
        "       CASE WHEN " + g.credito + " THEN " + dinheiro("NVL(I.VALOR_CREDITO_SN, 0)") +
        " END \"vCredICMSSN_N30\",\n"
        // ICMS of the state of destination (consumer in another state).
        "       " + seDado("I.BASE_ICMS_UF_DEST", dinheiro("I.BASE_ICMS_UF_DEST")) + " \"vBCUFDest_NA03\",\n"
        "       CASE WHEN I.BASE_ICMS_UF_DEST IS NOT NULL THEN " + dinheiro("NVL(I.ALIQUOTA_ICMS_UF_DEST, 0)") +
        " END \"pICMSUFDest_NA09\",\n"
        "       CASE WHEN I.BASE_ICMS_UF_DEST IS NOT NULL THEN " + dinheiro("NVL(I.ALIQUOTA_ICMS_INTER, 0)") +
        " END \"pICMSInter_NA11\",\n"
        "       CASE WHEN I.BASE_ICMS_UF_DEST IS NOT NULL THEN '100.00' END \"pICMSInterPart_NA13\",\n"
        "       CASE WHEN I.BASE_ICMS_UF_DEST IS NOT NULL THEN " + dinheiro("NVL(I.VALOR_ICMS_UF_DEST, 0)") +
        " END \"vICMSUFDest_NA15\",\n"
        "       CASE WHEN I.BASE_ICMS_UF_DEST IS NOT NULL THEN " + dinheiro("NVL(I.VALOR_ICMS_UF_REMET, 0)") +
        " END \"vICMSUFRemet_NA17\",\n"
        // IPI (O) when the item has its situation; import tax (P) when it has a base.
        "       CASE WHEN I.CST_IPI IS NOT NULL THEN NVL(I.ENQUADRAMENTO_IPI, '999') END \"cEnq_O06\",\n"
        "       I.CST_IPI \"CST_O09\",\n"
        "       CASE WHEN I.CST_IPI IN ('00', '49', '50', '99') THEN " + dinheiro("NVL(I.BASE_IPI, 0)") +
        " END \"vBC_O10\",\n"
        "       CASE WHEN I.CST_IPI IN ('00', '49', '50', '99') THEN " + dinheiro("NVL(I.ALIQUOTA_IPI, 0)") +
        " END \"pIPI_O13\",\n"
        "       CASE WHEN I.CST_IPI IN ('00', '49', '50', '99') THEN " + dinheiro("NVL(I.VALOR_IPI, 0)") +
        " END \"vIPI_O14\",\n"
        "       " + seDado("I.BASE_II", dinheiro("I.BASE_II")) + " \"vBC_P02\",\n"
        "       CASE WHEN I.BASE_II IS NOT NULL THEN " + dinheiro("NVL(I.DESPESAS_ADUANEIRAS, 0)") + " END \"vDespAdu_P03\",\n"
        "       CASE WHEN I.BASE_II IS NOT NULL THEN " + dinheiro("NVL(I.VALOR_II, 0)") + " END \"vII_P04\",\n"
        "       CASE WHEN I.BASE_II IS NOT NULL THEN " + dinheiro("NVL(I.VALOR_IOF, 0)") + " END \"vIOF_P05\",\n"
        // PIS (Q) and COFINS (S).
        // Situations 04 to 09 carry the situation alone; 03 the quantity and the amount per unit.
        "       NVL(I.CST_PIS, '99') \"CST_Q06\",\n"
        "       CASE WHEN " + pisAliq + " THEN " + dinheiro("NVL(I.BASE_PIS, 0)") + " END \"vBC_Q07\",\n"
        "       CASE WHEN " + pisAliq + " THEN " + dinheiro("NVL(I.ALIQUOTA_PIS, 0)") + " END \"pPIS_Q08\",\n"
        "       CASE WHEN NVL(I.CST_PIS, '99') = '03' THEN " + quantidade("I.QUANTIDADE") + " END \"qBCProd_Q10\",\n"
        "       CASE WHEN NVL(I.CST_PIS, '99') = '03' THEN " +
        quantidade("CASE WHEN I.QUANTIDADE > 0 THEN NVL(I.VALOR_PIS, 0) / I.QUANTIDADE ELSE 0 END") +
        " END \"vAliqProd_Q11\",\n"
        "       CASE WHEN NOT " + pisNT + " THEN " + dinheiro("NVL(I.VALOR_PIS, 0)") + " END \"vPIS_Q09\",\n"
        "       NVL(I.CST_COFINS, '99') \"CST_S06\",\n"
        "       CASE WHEN " + cofinsAliq + " THEN " + dinheiro("NVL(I.BASE_COFINS, 0)") + " END \"vBC_S07\",\n"
        "       CASE WHEN " + cofinsAliq + " THEN " + dinheiro("NVL(I.ALIQUOTA_COFINS, 0)") + " END \"pCOFINS_S08\",\n"
        "       CASE WHEN NVL(I.CST_COFINS, '99') = '03' THEN " + quantidade("I.QUANTIDADE") +
        " END \"qBCProd_S09\",\n"
        "       CASE WHEN NVL(I.CST_COFINS, '99') = '03' THEN " +
        quantidade("CASE WHEN I.QUANTIDADE > 0 THEN NVL(I.VALOR_COFINS, 0) / I.QUANTIDADE ELSE 0 END") +
        " END \"vAliqProd_S10\",\n"
        "       CASE WHEN NOT " + cofinsNT + " THEN " + dinheiro("NVL(I.VALOR_COFINS, 0)") + " END \"vCOFINS_S11\",\n"
        "       I.INFORMACOES_ADICIONAIS \"infAdProd_V01\",\n"
        "       I.ID_ITEM_NOTA\n"
        // The items of the note, when the note is of the company :EMPRESA (the
        // items of VELTA_NFE.VW_ITEM_NFE2 of the company): the note is looked at
        // once for the statement, not at each item.
        "  FROM VELTA_NFE.ITEM_NOTA I\n"
        " WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_NFE.NOTA_FISCAL NF\n"
        "                WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal AND NF.CODIGO_EMPRESA = :EMPRESA)\n"
        " ORDER BY I.NUMERO_ITEM";
    return sql;
}

// The item parts are read for the whole note, one query each, and handed to
// the items by their key, the last column (ID_ITEM_NOTA); the columns between
// the written fields and it (a key of the part's own, values the builder
// reads) are not written either. Each query gives an item the rows, in the
// order, that the same query on the item alone would give.

// The import declarations of the note's items; an item writes its first.
const char* const kSqlItemDI =
    "SELECT D.NUMERO_DI \"nDI_I19\",\n"
    "       TO_CHAR(D.DATA_DI, 'YYYY-MM-DD') \"dDI_I20\",\n"
    "       D.LOCAL_DESEMBARACO \"xLocDesemb_I21\",\n"
    "       D.UF_DESEMBARACO \"UFDesemb_I22\",\n"
    "       TO_CHAR(D.DATA_DESEMBARACO, 'YYYY-MM-DD') \"dDesemb_I23\",\n"
    "       TO_CHAR(D.VIA_TRANSPORTE) \"tpViaTransp_I23a\",\n"
    "       CASE WHEN D.VIA_TRANSPORTE = 1 THEN TO_CHAR(NVL(D.VALOR_AFRMM, 0), 'FM9999999999990.00') END "
    "\"vAFRMM_I23b\",\n"
    "       TO_CHAR(NVL(D.TIPO_INTERMEDIO, 1)) \"tpIntermedio_I23c\",\n"
    "       D.CODIGO_EXPORTADOR \"cExportador_I24\",\n"
    "       D.ID_ITEM_NOTA_DI, D.ID_ITEM_NOTA\n"
    "  FROM VELTA_NFE.ITEM_NOTA_DI D\n"
    "  JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_ITEM_NOTA = D.ID_ITEM_NOTA\n"
    " WHERE I.ID_NOTA_FISCAL = :id_nota\n"
    " ORDER BY D.ID_ITEM_NOTA_DI";

// The additions of one import declaration.
const char* const kSqlItemDIAdicoes =
    "SELECT TO_CHAR(A.NUMERO_ADICAO) \"nAdicao_I26\", TO_CHAR(A.SEQUENCIA) \"nSeqAdic_I27\",\n"
    "       A.CODIGO_FABRICANTE \"cFabricante_I28\",\n"
    "       CASE WHEN A.VALOR_DESCONTO IS NOT NULL THEN TO_CHAR(A.VALOR_DESCONTO, 'FM9999999999990.00') END "
    "\"vDescDI_I29\",\n"
    "       A.ID_ITEM_NOTA_DI_ADICAO\n"
    "  FROM VELTA_NFE.ITEM_NOTA_DI_ADICAO A\n"
    " WHERE A.ID_ITEM_NOTA_DI = :id_item_nota_di\n"
    " ORDER BY A.NUMERO_ADICAO, A.SEQUENCIA";

// The buyer's order of each exported item (CFOP 7xxx), which the item lines
// leave out, and the drawback number of each item that has one (its own,
// else its order item's): one reading of the note's items for both. The
// order's two fields come first, NUMERO_DRAWNBACK and EXPORTADO (1 for an
// item with the order) are read by the builder and not written.
const char* const kSqlItemExportacao =
    "SELECT CASE WHEN I.CFOP >= 7000 AND I.PEDIDO_COMPRA IS NOT NULL THEN I.PEDIDO_COMPRA END \"xPed_I60\",\n"
    "       CASE WHEN I.CFOP >= 7000 AND I.PEDIDO_COMPRA IS NOT NULL THEN TO_CHAR(I.ITEM_PEDIDO_COMPRA) END "
    "\"nItemPed_I61\",\n"
    "       NVL(I.NUMERO_DRAWNBACK, IP.NUMERO_DRAWNBACK) NUMERO_DRAWNBACK,\n"
    "       CASE WHEN I.CFOP >= 7000 AND I.PEDIDO_COMPRA IS NOT NULL THEN 1 ELSE 0 END EXPORTADO,\n"
    "       I.ID_ITEM_NOTA\n"
    "  FROM VELTA_NFE.ITEM_NOTA I\n"
    "  LEFT JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
    " WHERE I.ID_NOTA_FISCAL = :id_nota\n"
    "   AND ((I.CFOP >= 7000 AND I.PEDIDO_COMPRA IS NOT NULL) OR I.NUMERO_DRAWNBACK IS NOT NULL\n"
    "        OR IP.NUMERO_DRAWNBACK IS NOT NULL)";

// The indirect exports of the note's items.
const char* const kSqlDetExportIndireta =
    "SELECT E.NUMERO_REGISTRO \"nRE_I53\", E.CHAVE_ACESSO \"chNFe_I54\",\n"
    "       TO_CHAR(E.QUANTIDADE, 'FM99999999990.0000') \"qExport_I55\", E.ID_ITEM_NOTA_EXPORTACAO_IND,\n"
    "       E.ID_ITEM_NOTA\n"
    "  FROM VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND E\n"
    "  JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_ITEM_NOTA = E.ID_ITEM_NOTA\n"
    " WHERE I.ID_NOTA_FISCAL = :id_nota\n"
    " ORDER BY E.ID_ITEM_NOTA_EXPORTACAO_IND";

// The card brands of the layout (tBand).
const char* const kBandeira =
    "CASE UPPER(P.BANDEIRA) WHEN 'VISA' THEN '01' WHEN 'MASTERCARD' THEN '02' WHEN 'AMERICAN EXPRESS' THEN '03'\n"
    "  WHEN 'AMEX' THEN '03' WHEN 'SOROCRED' THEN '04' WHEN 'DINERS' THEN '05' WHEN 'ELO' THEN '06'\n"
    "  WHEN 'HIPERCARD' THEN '07' WHEN 'AURA' THEN '08' WHEN 'CABAL' THEN '09' ELSE '99' END";

std::string sqlPagamentoCartao() {
    return std::string(
               "SELECT NVL(P.FORMA_PAGAMENTO_SEFAZ, '03') \"TPAG_YA02\",\n"
               "       CASE WHEN NVL(P.FORMA_PAGAMENTO_SEFAZ, '03') = '99' AND ") +
           vigente("2020.006", ":EMPRESA", ":MODELO_DOC") +
           " THEN NVL(P.DESCRICAO, 'OUTROS') END \"xPag_YA02a\",\n"
           "       " + dinheiro("P.VALOR") + " \"VPAG_YA03\",\n"
           "       TO_CHAR(NVL(P.TIPO_INTEGRACAO, 2)) \"TPINTEGRA_YA04A\",\n"
           // The acquirer; a sale through an intermediary without its own acquirer names the intermediary's.
           "       NVL(P.CNPJ_CREDENCIADORA, CASE WHEN :ENVIOU_B25C = '1' THEN NULLIF(:CNPJ_INTERMED, '') END) "
           "\"CNPJ_YA05\",\n"
           "       CASE WHEN P.BANDEIRA IS NOT NULL THEN " + kBandeira + " END \"tBand_YA06\",\n"
           "       P.AUTORIZACAO \"cAut_YA07\",\n"
           "       P.ID_NOTA_FISCAL_PAGAMENTO\n"
           "  FROM VELTA_NFE.NOTA_FISCAL_PAGAMENTO P\n"
           " WHERE P.ID_NOTA_FISCAL = :id_nota_fiscal\n"
           " ORDER BY P.ID_NOTA_FISCAL_PAGAMENTO";
}

std::string sqlParteNFe() {
    return std::string(
               "SELECT NVL(V.FORMA_PAGAMENTO_SEFAZ, '90') \"TPAG_YA02\",\n"
               "       CASE WHEN V.FORMA_PAGAMENTO_SEFAZ = '99' AND ") +
           vigente("2020.006", ":EMPRESA", ":MODELO_DOC") +
           " THEN 'OUTROS' END \"xPag_YA02a\",\n"
           "       CASE WHEN NVL(V.FORMA_PAGAMENTO_SEFAZ, '90') = '90' THEN '0.00' ELSE " +
           dinheiro("NVL(V.VALOR_TOTAL, 0)") + " END \"VPAG_YA03\",\n"
           "       CASE WHEN V.FORMA_PAGAMENTO_SEFAZ IN ('03', '04', '17') THEN '2' END \"TPINTEGRA_YA04A\",\n"
           "       CASE WHEN V.FORMA_PAGAMENTO_SEFAZ IN ('03', '04', '17') AND :ENVIOU_B25C = '1'\n"
           "            THEN NULLIF(:CNPJ_INTERMED, '') END \"CNPJ_YA05\",\n"
           "       V.ID_NOTA_FISCAL\n"
           "  FROM VELTA_NFE.VW_NFE2 V\n"
           " WHERE V.ID_NOTA_FISCAL = :id_nota_fiscal";
}

const char* const kSqlParteYB =
    "SELECT CASE WHEN :ENVIOU_B25C = '1' THEN NULLIF(:CNPJ_INTERMED, '') END \"CNPJ_YB02\",\n"
    "       CASE WHEN :ENVIOU_B25C = '1' THEN NULLIF(:ID_PERFIL, '') END \"idCadIntTran_YB03\",\n"
    "       1 ID\n"
    "  FROM dual";

// ---- Dataset helpers ------------------------------------------------------------------------

using TX2::Fecha;

// Each row of an open query in its markers.
void parte(Linhas& lista, db::Query& q, const std::string& grupo) {
    for (q.first(); !q.eof(); q.next()) {
        lista.push_back("INCLUIRPARTE=" + grupo);
        TX2::gerarLinhasTX2(lista, q);
        lista.push_back("SALVARPARTE=" + grupo);
    }
}

bool codigoMeioPagamentoNovo(const std::string& tpag) {
    return tpag == "16" || tpag == "17" || tpag == "18" || tpag == "19";
}

std::string texto(std::string_view sql, int id, const std::string& conexao) {
    db::Query q;
    TX2::prepara(q, sql, conexao);
    q.paramByName("id_nota").setAsInteger(id);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? std::string() : q.field(0).asString();
}

} // namespace

// ---- Free helpers --------------------------------------------------------------------------

std::string mensagemMeioPagamentoNaoVigente(core::DateTime vigencia, const std::string& ambiente) {
    return "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia " +
           core::formatDateTime("dd/mm/yyyy hh:nn:ss", vigencia) + " para o ambiente de " + ambiente + ".";
}

std::string hashCSRTNota(int envia_hash_resp_tecnico, const std::string& id_csrt, const std::string& chave) {
    return TX2::obterHashCSRT(envia_hash_resp_tecnico, id_csrt, chave);
}

std::string ambienteCabecalho(const std::string& rotuloAmbiente) {
    // A label of blanks counts as empty.
    if (core::trim(rotuloAmbiente).empty()) return "P";
    return core::upper(TX2::LetraAmbiente(rotuloAmbiente));
}

// ---- Lookups -------------------------------------------------------------------------

std::string obterModeloDocumento(int id_nota, const std::string& conexao) {
    const std::string modelo = core::trim(texto(
        "SELECT NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO\n"
        "  FROM VELTA_NFE.NOTA_FISCAL N\n"
        "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD\n"
        " WHERE N.ID_NOTA_FISCAL = :id_nota",
        id_nota, conexao));
    return modelo.empty() ? std::string("55") : modelo;
}

double obterEmpresaNota(int id_nota, const std::string& conexao) {
    const std::string e =
        texto("SELECT CODIGO_EMPRESA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id_nota", id_nota, conexao);
    return e.empty() ? 0.0 : std::stod(e);
}

int obterTipoDocumentoNota(int id_nota, const std::string& conexao) {
    const std::string t =
        texto("SELECT TIPO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id_nota", id_nota, conexao);
    return t.empty() ? -1 : std::stoi(t);
}

std::string obterCnpjIntermediador(int id_nota, const std::string& conexao) {
    return texto("SELECT C.CNPJ_INTERMEDIADOR\n"
                 "  FROM VELTA_NFE.NOTA_FISCAL N\n"
                 "  JOIN VELTA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA\n"
                 " WHERE N.ID_NOTA_FISCAL = :id_nota",
                 id_nota, conexao);
}

std::string obterPerfilIntermediador(int id_nota, const std::string& conexao) {
    return texto("SELECT C.IDENTIFICACAO_PERFIL\n"
                 "  FROM VELTA_NFE.NOTA_FISCAL N\n"
                 "  JOIN VELTA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA\n"
                 " WHERE N.ID_NOTA_FISCAL = :id_nota",
                 id_nota, conexao);
}

// ---- Checks ------------------------------------------------------------------------------

void validarSeriePessoaFisica(const std::string& tipoPessoa, const std::string& serie) {
    if (tipoPessoa != "F") return;
    int numero = -1;
    try {
        numero = std::stoi(core::trim(serie));
    } catch (const std::exception&) {
        numero = -1;
    }
    if (numero < 920 || numero > 969)
        throw core::Exception("Atenção! Série " + serie +
                              " não permitida para emitente Pessoa Física. Para este tipo de emitente utilize "
                              "série entre 920 e 969");
}

// ---- The builder -------------------------------------------------------------------

void TGeradorNFe::prepara(db::Query& q, std::string_view sql) const { TX2::prepara(q, sql, conexao_); }

TGeradorNFe::TGeradorNFe(TelaNFe& tela, std::string conexao) : tela_(tela), conexao_(std::move(conexao)) {
    // The preference row of the user's entity (the employee whose user name is the database user).
    prepara(Q_UsuarioPreferencias, "SELECT P.IMPRESSORA, P.UTILIZA_IMPRESSAO_EDOC FROM VELTA.USUARIO_PREFERENCIAS P\n"
                                   "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
                                   " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))");
    prepara(Q_ParametrosNFe,
            "SELECT ENVIA_HASH_RESP_TECNICO, ID_CSRT_RESP_TECNICO, IDENTIFICACAO_AMBIENTE_NFE\n"
            "  FROM VELTA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :empresa");
    prepara(Q_ChaveNota, "SELECT V.CHAVE_ACESSO FROM VELTA_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = :id_nota");
    prepara(Q_TagsNFe, sqlTagsNFe());
    prepara(Q_TagsNFeRefComplementoEntrada, kSqlRefComplementoEntrada);
    prepara(Q_nfRef_Exportacao_indireta, sqlReferencia("EI"));
    prepara(Q_TagsNFeRefDevolucao, sqlReferencia("DV"));
    prepara(Q_TagsNFeRefEntradaDocumentos, sqlReferencia("EN"));
    prepara(Q_TagsNFeRefSaidaDocumentos, sqlReferencia("SA"));
    prepara(Q_TagsNFeRefECF, kSqlRefECF);
    prepara(Q_TagsNFeRefCupom, sqlReferencia("CP"));
    prepara(Q_TagsNFeRefNotasProdutor, sqlReferencia("PR"));
    prepara(Q_TagsNFeRefDevolucaoExportIndireta, sqlReferencia("DE"));
    prepara(Q_CategoriaNotaEntrada,
            "SELECT C.SEQUENCIAL_CATEGORIA_ENTRADA, C.DESCRICAO, C.ATUALIZA_ESTOQUE_ENTRADA,\n"
            "       C.TIPO_MOVIMENTACAO_CANCELAMENTO, N.ORIGEM\n"
            "  FROM VELTA_NFE.NOTA_FISCAL N\n"
            "  JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.CATEGORIA\n"
            " WHERE N.ID_NOTA_FISCAL = :id_nota");
    prepara(Q_TagsNFeFatura, kSqlFatura);
    prepara(Q_TagsNFeDuplicatas, kSqlDuplicatas);
    prepara(Q_TagsNFeExportacao, kSqlExportacao);
    prepara(Q_ObsCont, kSqlObsCont);
    prepara(Q_TagsNFeAutorizaXML, kSqlAutorizaXML);
    prepara(Q_TagsNFeItem, sqlTagsNFeItem());
    prepara(Q_TagsNFeItemDI, kSqlItemDI);
    prepara(Q_TagsNFeItemDIAdicoes, kSqlItemDIAdicoes);
    prepara(Q_TagsNFeItemExportacao, kSqlItemExportacao);
    prepara(Q_DetExportIndireta, kSqlDetExportIndireta);
    prepara(Q_TagsNFePagamentoCartao, sqlPagamentoCartao());
    prepara(Q_Parte_YB, kSqlParteYB);
    prepara(Q_ParteNFe, sqlParteNFe());
}

std::vector<const db::Query*> TGeradorNFe::datasets() const {
    return {&Q_UsuarioPreferencias,
            &Q_ParametrosNFe,
            &Q_ChaveNota,
            &Q_TagsNFe,
            &Q_TagsNFeRefComplementoEntrada,
            &Q_nfRef_Exportacao_indireta,
            &Q_TagsNFeRefDevolucao,
            &Q_TagsNFeRefEntradaDocumentos,
            &Q_TagsNFeRefSaidaDocumentos,
            &Q_TagsNFeRefECF,
            &Q_TagsNFeRefCupom,
            &Q_TagsNFeRefNotasProdutor,
            &Q_TagsNFeRefDevolucaoExportIndireta,
            &Q_CategoriaNotaEntrada,
            &Q_TagsNFeFatura,
            &Q_TagsNFeDuplicatas,
            &Q_TagsNFeExportacao,
            &Q_ObsCont,
            &Q_TagsNFeAutorizaXML,
            &Q_TagsNFeItem,
            &Q_TagsNFeItemDI,
            &Q_TagsNFeItemDIAdicoes,
            &Q_TagsNFeItemExportacao,
            &Q_DetExportIndireta,
            &Q_TagsNFePagamentoCartao,
            &Q_Parte_YB,
            &Q_ParteNFe};
}

std::string TGeradorNFe::modeloDe(int id_nota) const {
    return emCurso_ && id_nota == id_nota_ ? modelo_ : obterModeloDocumento(id_nota, conexao_);
}

double TGeradorNFe::empresaDe(int id_nota) const {
    return emCurso_ && id_nota == id_nota_ ? empresa_ : obterEmpresaNota(id_nota, conexao_);
}

bool TGeradorNFe::simplesDe(int id_nota, double empresa) const {
    if (emCurso_ && id_nota == id_nota_) return simples_;
    db::Query q;
    prepara(q, "SELECT CASE WHEN NVL(E.REGIME_TRIBUTARIO, 3) = 1 THEN 1 ELSE 0 END SIMPLES_NACIONAL\n"
               "  FROM VELTA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :empresa");
    q.paramByName("empresa").setAsFloat(empresa);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}

void TGeradorNFe::gerarTX2NFe(TNFe& nfe) {
    id_nota_ = nfe.id_nota;
    // What the blocks look up about the note, in one reading (the same
    // values the lookups above give one by one: nothing the blocks read is
    // written before the note's text is stored), with its company's sales
    // and NF-e parameters and regime (the company's sales parameters and
    // the row Q_ParametrosNFe reads for it).
    int naoEnviaTransp = 0;
    std::string tipoPessoa;
    int enviaHash = 0;
    std::string idCSRT;
    std::optional<int> ambienteParametros;
    simples_ = false;
    {
        db::Query q;
        // EMAILS: whether the recipient or the carrier has a billing address,
        // as TX2::buscarEmailsDocumento reads them; AUTORIZA_XML: whether the
        // note names readers of its XML.
        prepara(q, "SELECT NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO,\n"
                   "       C.CNPJ_INTERMEDIADOR, C.IDENTIFICACAO_PERFIL,\n"
                   "       CASE WHEN EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE_EMAIL EE\n"
                   "                          WHERE EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA')\n"
                   "              OR EXISTS (SELECT 1 FROM VELTA_VEN.TRANSPORTADORA TR\n"
                   "                           JOIN VELTA_VEN.ENTIDADE_EMAIL ET ON ET.ID_ENTIDADE = TR.ID_ENTIDADE\n"
                   "                          WHERE TR.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
                   "                            AND ET.TIPO_MAIL = 'FA')\n"
                   "            THEN 1 ELSE 0 END EMAILS,\n"
                   "       VP.NAO_ENVIAR_TRANSP_OP_INTERMUN, E.TIPO_PESSOA, NP.ENVIA_HASH_RESP_TECNICO,\n"
                   "       NP.ID_CSRT_RESP_TECNICO, NP.IDENTIFICACAO_AMBIENTE_NFE,\n"
                   "       CASE WHEN NVL(E.REGIME_TRIBUTARIO, 3) = 1 THEN 1 ELSE 0 END SIMPLES_NACIONAL,\n"
                   "       CASE WHEN EXISTS (SELECT 1 FROM VELTA_NFE.NOTA_FISCAL_AUTORIZA_XML A\n"
                   "                          WHERE A.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)\n"
                   "            THEN 1 ELSE 0 END AUTORIZA_XML\n"
                   "  FROM VELTA_NFE.NOTA_FISCAL N\n"
                   "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD\n"
                   "  LEFT JOIN VELTA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA\n"
                   "  LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
                   "  LEFT JOIN VELTA_VEN.PARAMETROS VP ON VP.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
                   "  LEFT JOIN VELTA_NFE.PARAMETROS NP ON NP.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
                   " WHERE N.ID_NOTA_FISCAL = :id_nota");
        q.paramByName("id_nota").setAsInteger(id_nota_);
        q.open();
        const auto texto = [&q](int i) { return q.isEmpty() || q.field(i).isNull() ? std::string() : q.field(i).asString(); };
        modeloNota_ = q.isEmpty() ? core::Variant() : q.field(0).value();
        empresaNota_ = q.isEmpty() ? core::Variant() : q.field(1).value();
        modelo_ = core::trim(texto(0));
        if (modelo_.empty()) modelo_ = "55";
        empresa_ = q.isEmpty() || q.field(1).isNull() ? 0.0 : q.field(1).asFloat();
        tipoDocumento_ = q.isEmpty() || q.field(2).isNull() ? -1 : q.field(2).asInteger();
        cnpjIntermediador_ = texto(3);
        perfilIntermediador_ = texto(4);
        comEmails_ = !q.isEmpty() && q.field(5).asInteger() != 0;
        comAutorizaXML_ = !q.isEmpty() && q.field(12).asInteger() != 0;
        if (!q.isEmpty()) {
            naoEnviaTransp = q.field(6).asInteger();
            tipoPessoa = core::trim(q.field(7).asString());
            enviaHash = q.field(8).asInteger();
            idCSRT = q.field(9).asString();
            if (!q.field(10).isNull()) ambienteParametros = q.field(10).asInteger();
            simples_ = q.field(11).asInteger() == 1;
        }
    }
    ambienteNFe_ = -1;
    // The blocks take the note's model and company read above until the
    // note is done, also when a block fails.
    struct EmCurso {
        bool& b;
        explicit EmCurso(bool& f) : b(f) { b = true; }
        ~EmCurso() { b = false; }
    } emCurso(emCurso_);
    nfe.NFe.clear();
    // Until the header tells whether the note has references, its items parts, an
    // export place or an observation of the taxpayer, they are read; the date of
    // force of note 2020.006 is the header's.
    comPartes_ = true;
    comReferencias_ = true;
    comExportacao_ = true;
    comObsCont_ = true;
    vigencia2020006_.reset();
    Linhas& lista = nfe.NFe;
    lista.push_back("INCLUIR");

    // Header parameters.
    std::string impressora;
    {
        Fecha f(Q_UsuarioPreferencias);
        Q_UsuarioPreferencias.open();
        if (!Q_UsuarioPreferencias.isEmpty()) {
            const int uso = Q_UsuarioPreferencias.fieldByName("UTILIZA_IMPRESSAO_EDOC").asInteger();
            if (uso != 0 && !(uso == 1 && tela_.impressoraPadraoEDoc()))
                impressora = Q_UsuarioPreferencias.fieldByName("IMPRESSORA").asString();
        }
    }
    ambienteNFe_ = ambienteParametros.value_or(1);
    const std::string ambiente = ambienteCabecalho(tela_.rotuloAmbiente());
    ambienteCabecalho_ = ambiente;
    // The hash is formed over the key that ID_A03 will carry: read it first
    // from the same view the header query reads.
    std::string hash;
    if (enviaHash == 1) {
        Fecha f(Q_ChaveNota);
        Q_ChaveNota.paramByName("id_nota").setAsInteger(id_nota_);
        Q_ChaveNota.open();
        const std::string chave = Q_ChaveNota.isEmpty() ? std::string() : core::trim(Q_ChaveNota.field(0).asString());
        if (!chave.empty()) hash = hashCSRTNota(enviaHash, idCSRT, chave);
    }

    // Header.
    {
        Fecha f(Q_TagsNFe);
        Q_TagsNFe.paramByName("id_nota").setAsInteger(id_nota_);
        Q_TagsNFe.paramByName("impressora_edoc").setAsString(impressora);
        Q_TagsNFe.paramByName("NAO_ENVIA_TRANSP").setAsInteger(naoEnviaTransp);
        Q_TagsNFe.paramByName("AMBIENTE").setAsString(ambiente);
        Q_TagsNFe.paramByName("hashCSRT").setAsString(hash);
        Q_TagsNFe.paramByName("EMPRESA").setValue(empresaNota_);
        Q_TagsNFe.paramByName("MODELO").setValue(modeloNota_);
        Q_TagsNFe.paramByName("SIMPLES_NACIONAL").setAsString(simples_ ? "S" : "N");
        Q_TagsNFe.open();
        const std::string id = Q_TagsNFe.isEmpty() ? std::string() : Q_TagsNFe.fieldByName("ID_A03").asString();
        nfe.chave_acesso = id.size() > 3 ? core::trim(id.substr(3, 44)) : std::string();
        if (nfe.chave_acesso.empty())
            throw core::Exception("Atenção! A Chave de acesso não foi gerada corretamente!");

        for (Q_TagsNFe.first(); !Q_TagsNFe.eof(); Q_TagsNFe.next()) {
            if (Q_TagsNFe.fieldByName("tpNF_B11").asString() == "0") validarCategoriaNotaEntrada(id_nota_);
            validarSeriePessoaFisica(tipoPessoa, Q_TagsNFe.fieldByName("serie_B07").asString());
            // The last seven columns are the builder's (the date of force of note
            // 2020.006, whether there are an export place, an observation,
            // references, items with parts, the items' count, the key).
            TX2::gerarLinhasTX2(lista, Q_TagsNFe, 7);
            const db::Field& vigencia = Q_TagsNFe.fieldByName("VIGENCIA_2020_006");
            vigencia2020006_ = vigencia.isNull() ? 0.0 : vigencia.asDateTime();
            comExportacao_ = Q_TagsNFe.fieldByName("EXPORTACAO").asInteger() != 0;
            comObsCont_ = Q_TagsNFe.fieldByName("OBS_CONT").asInteger() != 0;
            comReferencias_ = Q_TagsNFe.fieldByName("REFERENCIAS").asInteger() != 0;
            comPartes_ = Q_TagsNFe.fieldByName("COM_PARTES").asInteger() != 0;
            // Room for the items' lines at once (an item writes some 30 lines, 500
            // characters), so that the text is not copied as it grows.
            const auto itens = static_cast<std::size_t>(std::max(0, Q_TagsNFe.fieldByName("ITENS").asInteger()));
            lista.reserve(itens * 40, itens * 640);
            gerarTagsReferenciasNFe(lista, id_nota_);
            gerarTagsCobrancaNFe(lista, id_nota_);
            gerarTagsExportacaoNFe(lista, id_nota_);
            gerarTagsObsContNFe(lista, id_nota_);
            gerarTagsAutXML(lista, id_nota_);
        }
    }
    gerarTagsItensNFe(lista, id_nota_);
    gerarTagsPagamentoNFe(lista, id_nota_);
    // Without an address the e-mail lines are none.
    if (comEmails_) TX2::gerarLinhasEmailNFe(nfe, conexao_);
    lista.push_back("SALVAR");
    TX2::gravarArquivoTX2(nfe, conexao_);
}

void TGeradorNFe::validarCategoriaNotaEntrada(int id_nota) {
    tela_.exibirLog("Validando Categoria da Nota de Entrada", TX2::corLogPreta);
    Fecha f(Q_CategoriaNotaEntrada);
    Q_CategoriaNotaEntrada.paramByName("id_nota").setAsInteger(id_nota);
    Q_CategoriaNotaEntrada.open();
    if (!Q_CategoriaNotaEntrada.isEmpty() && Q_CategoriaNotaEntrada.fieldByName("ORIGEM").asString() == "ES" &&
        Q_CategoriaNotaEntrada.fieldByName("ATUALIZA_ESTOQUE_ENTRADA").asString() == "N" &&
        Q_CategoriaNotaEntrada.fieldByName("TIPO_MOVIMENTACAO_CANCELAMENTO").isNull())
        throw core::Exception(
            "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
            "Categoria da Nota!\nCategoria de Entrada: " +
            Q_CategoriaNotaEntrada.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").asString() + "-" +
            Q_CategoriaNotaEntrada.fieldByName("DESCRICAO").asString());
    tela_.exibirLog("Categoria da Nota de Entrada Validada!!", TX2::corLogPreta);
}

void TGeradorNFe::gerarTagsReferenciasNFe(Linhas& lista, int id_nota) {
    // A note whose header counts no reference row has none of any kind.
    if (emCurso_ && id_nota == id_nota_ && !comReferencias_) return;
    for (db::Query* q : {&Q_TagsNFeRefComplementoEntrada, &Q_nfRef_Exportacao_indireta, &Q_TagsNFeRefDevolucao,
                         &Q_TagsNFeRefEntradaDocumentos, &Q_TagsNFeRefSaidaDocumentos, &Q_TagsNFeRefECF,
                         &Q_TagsNFeRefCupom, &Q_TagsNFeRefNotasProdutor, &Q_TagsNFeRefDevolucaoExportIndireta}) {
        Fecha f(*q);
        q->paramByName("id_nota").setAsInteger(id_nota);
        q->open();
        parte(lista, *q, "Nref");
    }
}

void TGeradorNFe::gerarTagsCobrancaNFe(Linhas& lista, int id_nota) {
    int ambienteNFe = 1;
    // The note being built: its company's parameters as the header read them.
    if (emCurso_ && id_nota == id_nota_ && ambienteNFe_ >= 0) {
        ambienteNFe = ambienteNFe_;
    } else {
        Fecha f(Q_ParametrosNFe);
        Q_ParametrosNFe.paramByName("empresa").setAsFloat(empresaDe(id_nota));
        Q_ParametrosNFe.open();
        if (!Q_ParametrosNFe.isEmpty() && !Q_ParametrosNFe.fieldByName("IDENTIFICACAO_AMBIENTE_NFE").isNull())
            ambienteNFe = Q_ParametrosNFe.fieldByName("IDENTIFICACAO_AMBIENTE_NFE").asInteger();
    }
    Fecha f(Q_TagsNFeFatura);
    Q_TagsNFeFatura.paramByName("id_nota").setAsInteger(id_nota);
    Q_TagsNFeFatura.paramByName("ambiente").setAsInteger(ambienteNFe);
    Q_TagsNFeFatura.open();
    // The installments belong to the invoice: none without it.
    if (Q_TagsNFeFatura.isEmpty()) return;
    lista.push_back("INCLUIRCOBRANCA");
    TX2::gerarLinhasTX2(lista, Q_TagsNFeFatura);
    lista.push_back("SALVARCOBRANCA");
    Fecha fd(Q_TagsNFeDuplicatas);
    Q_TagsNFeDuplicatas.paramByName("id_nota").setAsInteger(id_nota);
    Q_TagsNFeDuplicatas.open();
    for (Q_TagsNFeDuplicatas.first(); !Q_TagsNFeDuplicatas.eof(); Q_TagsNFeDuplicatas.next()) {
        lista.push_back("INCLUIRCOBRANCA");
        TX2::gerarLinhasTX2(lista, Q_TagsNFeDuplicatas);
        lista.push_back("SALVARCOBRANCA");
    }
}

void TGeradorNFe::gerarTagsExportacaoNFe(Linhas& lista, int id_nota) {
    // The note being built has an export place only when its header says so.
    if (emCurso_ && id_nota == id_nota_ && !comExportacao_) return;
    Fecha f(Q_TagsNFeExportacao);
    Q_TagsNFeExportacao.paramByName("id_nota").setAsInteger(id_nota);
    Q_TagsNFeExportacao.open();
    if (!Q_TagsNFeExportacao.isEmpty()) TX2::gerarLinhasTX2(lista, Q_TagsNFeExportacao);
}

void TGeradorNFe::gerarTagsObsContNFe(Linhas& lista, int id_nota) {
    // The note being built has an observation only when its header says so.
    if (emCurso_ && id_nota == id_nota_ && !comObsCont_) return;
    Fecha f(Q_ObsCont);
    Q_ObsCont.paramByName("id_nota").setAsInteger(id_nota);
    Q_ObsCont.open();
    if (!Q_ObsCont.isEmpty()) TX2::gerarLinhasTX2(lista, Q_ObsCont);
}

void TGeradorNFe::gerarTagsAutXML(Linhas& lista, int id_nota) {
    // The note being built names readers only when its first lookup says so.
    if (emCurso_ && id_nota == id_nota_ && !comAutorizaXML_) return;
    Fecha f(Q_TagsNFeAutorizaXML);
    Q_TagsNFeAutorizaXML.paramByName("id_nota").setAsInteger(id_nota);
    Q_TagsNFeAutorizaXML.open();
    parte(lista, Q_TagsNFeAutorizaXML, "AUTXML");
}

void TGeradorNFe::gerarTagsItensNFe(Linhas& lista, int id_nota) {
    Fecha f(Q_TagsNFeItem);
    Q_TagsNFeItem.paramByName("id_nota_fiscal").setAsInteger(id_nota);
    Q_TagsNFeItem.paramByName("MODELO_DOC").setAsString(modeloDe(id_nota));
    // The items always ask the production environment.
    Q_TagsNFeItem.paramByName("AMBIENTE").setAsString("P");
    const double empresa = empresaDe(id_nota);
    Q_TagsNFeItem.paramByName("EMPRESA").setAsFloat(empresa);
    Q_TagsNFeItem.paramByName("SIMPLES_NACIONAL").setAsString(simplesDe(id_nota, empresa) ? "S" : "N");
    Q_TagsNFeItem.open();
    if (Q_TagsNFeItem.isEmpty()) return;
    // Read here, for this note only, and dropped when its items are written.
    const PartesItens partes = lerPartesItens(id_nota);
    const PartesItem nenhuma;
    const db::Field& idItem = Q_TagsNFeItem.fieldByName("ID_ITEM_NOTA");
    // The items are written as their rows are read, a packet at a time: the
    // rows are not all read first, and each is written while it is at hand.
    for (Q_TagsNFeItem.first(); !Q_TagsNFeItem.eof(); Q_TagsNFeItem.next()) {
        const auto p = partes.empty() ? partes.end() : partes.find(idItem.asInteger());
        const PartesItem& doItem = p == partes.end() ? nenhuma : p->second;
        lista.push_back("INCLUIRITEM");
        TX2::gerarLinhasTX2(lista, Q_TagsNFeItem);
        gerarTagsDINFe(lista, doItem);
        gerarTagsExportacaoItemNFe(lista, doItem);
        gerarTagsDetExport(lista, doItem);
        lista.push_back("SALVARITEM");
    }
}

TGeradorNFe::PartesItens TGeradorNFe::lerPartesItens(int id_nota) {
    PartesItens partes;
    if (!comPartes_) return partes;
    // Each query's key, the item, is its last column.
    const auto abre = [id_nota](db::Query& q) {
        q.paramByName("id_nota").setAsInteger(id_nota);
        q.open();
        return q.fieldCount() - 1;
    };
    {
        Fecha f(Q_TagsNFeItemDI);
        const int chave = abre(Q_TagsNFeItemDI);
        // In the order of the declarations: an item keeps the first it meets.
        for (Q_TagsNFeItemDI.first(); !Q_TagsNFeItemDI.eof(); Q_TagsNFeItemDI.next()) {
            PartesItem& p = partes[Q_TagsNFeItemDI.field(chave).asInteger()];
            if (p.temDI) continue;
            p.temDI = true;
            p.id_di = Q_TagsNFeItemDI.field(chave - 1).asInteger();
            TX2::gerarLinhasTX2(p.di, Q_TagsNFeItemDI, 2);
        }
    }
    {
        db::Query& q = Q_TagsNFeItemExportacao;
        Fecha f(q);
        const int chave = abre(q);
        for (q.first(); !q.eof(); q.next()) {
            PartesItem& p = partes[q.field(chave).asInteger()];
            if (q.field(chave - 1).asInteger() == 1) TX2::gerarLinhasTX2(p.exportacao, q, 3);
            p.drawback = core::trim(q.field(chave - 2).asString());
        }
    }
    {
        Fecha f(Q_DetExportIndireta);
        const int chave = abre(Q_DetExportIndireta);
        for (Q_DetExportIndireta.first(); !Q_DetExportIndireta.eof(); Q_DetExportIndireta.next()) {
            Linhas& linhas = partes[Q_DetExportIndireta.field(chave).asInteger()].exportacoesIndiretas.emplace_back();
            TX2::gerarLinhasTX2(linhas, Q_DetExportIndireta, 2);
        }
    }
    return partes;
}

void TGeradorNFe::gerarTagsDINFe(Linhas& lista, const PartesItem& item) {
    if (!item.temDI) return;
    lista.push_back("INCLUIRPARTE=DI");
    lista.acrescenta(item.di);
    gerarTagsAdicoesDINFe(lista, item.id_di);
    lista.push_back("SALVARPARTE=DI");
}

void TGeradorNFe::gerarTagsAdicoesDINFe(Linhas& lista, int id_item_di) {
    Fecha f(Q_TagsNFeItemDIAdicoes);
    Q_TagsNFeItemDIAdicoes.paramByName("id_item_nota_di").setAsInteger(id_item_di);
    Q_TagsNFeItemDIAdicoes.open();
    parte(lista, Q_TagsNFeItemDIAdicoes, "ADI");
}

void TGeradorNFe::gerarTagsExportacaoItemNFe(Linhas& lista, const PartesItem& item) {
    lista.acrescenta(item.exportacao);
}

void TGeradorNFe::gerarTagsDetExport(Linhas& lista, const PartesItem& item) {
    const std::string& drawback = item.drawback;
    if (item.exportacoesIndiretas.empty()) {
        if (drawback.empty()) return;
        lista.push_back("INCLUIRPARTE=detExport");
        lista.push_back("nDraw_I51=" + TX2::ValorTX2(drawback));
        lista.push_back("SALVARPARTE=detExport");
        return;
    }
    for (const Linhas& exportacao : item.exportacoesIndiretas) {
        lista.push_back("INCLUIRPARTE=detExport");
        if (!drawback.empty()) lista.push_back("nDraw_I51=" + TX2::ValorTX2(drawback));
        lista.push_back("INCLUIRPARTE=ExportInd");
        lista.acrescenta(exportacao);
        lista.push_back("SALVARPARTE=ExportInd");
        lista.push_back("SALVARPARTE=detExport");
    }
}

void TGeradorNFe::gerarTagsPagamentoNFe(Linhas& lista, int id_nota) {
    const std::string modelo = modeloDe(id_nota);
    const double empresa = empresaDe(id_nota);
    // The intermediary indicator is a line of the header, and the header's
    // lines are the ones before the first item: the items are not searched.
    const auto cabecalho = std::find(lista.begin(), lista.end(), "INCLUIRITEM") - lista.begin();
    const auto fimCabecalho = [&] { return lista.begin() + cabecalho; };
    std::string flag = std::find(lista.begin(), fimCabecalho(), "indIntermed_B25c=1") != fimCabecalho() ? "1" : "0";

    // The environment: the label, else the gateway's NFC-e status, else production.
    std::string ambiente = tela_.rotuloAmbiente();
    if (core::trim(ambiente).empty()) ambiente = tela_.ambienteStatusNFCe();
    if (core::trim(ambiente).empty()) ambiente = "P";
    const std::string letra = core::copyUtf16(ambiente, 1, 1);

    const bool daNota = emCurso_ && id_nota == id_nota_;
    // The header of the note being built read the date for its company, model
    // and environment: taken when the lookup here would ask the same (the
    // function compares the trimmed model and the first letter of the
    // trimmed environment, upper-cased).
    const auto letraVigencia = [](const std::string& a) { return core::upper(core::copyUtf16(core::trim(a), 1, 1)); };
    const bool vigenciaDoCabecalho =
        daNota && vigencia2020006_ && !empresaNota_.isNull() && core::trim(modeloNota_.toString()) == modelo &&
        letraVigencia(letra) == letraVigencia(ambienteCabecalho_);
    const core::DateTime vigencia = vigenciaDoCabecalho
                                        ? *vigencia2020006_
                                        : TX2::obterDataVigenciaNT("2020.006", modelo, letra, 1, empresa, conexao_);
    const std::string cnpjIntermediador = daNota ? cnpjIntermediador_ : obterCnpjIntermediador(id_nota, conexao_);
    const bool saida = (daNota ? tipoDocumento_ : obterTipoDocumentoNota(id_nota, conexao_)) == 1;

    auto parametros = [&](db::Query& q) {
        q.paramByName("id_nota_fiscal").setAsInteger(id_nota);
        q.paramByName("ENVIOU_B25C").setAsString(flag);
        q.paramByName("CNPJ_INTERMED").setAsString(cnpjIntermediador);
        q.paramByName("EMPRESA").setAsFloat(empresa);
        q.paramByName("MODELO_DOC").setAsString(modelo);
        q.paramByName("AMBIENTE").setAsString(letra);
    };
    // Codes 16 to 19 only from the date of force of note 2020.006 on.
    auto verificaCodigo = [&](db::Query& q) {
        if (q.isEmpty() || !codigoMeioPagamentoNovo(q.fieldByName("TPAG_YA02").asString())) return;
        if (core::Clock::now() >= vigencia) return;
        tela_.exibirLog(mensagemMeioPagamentoNaoVigente(vigencia, ambiente), TX2::corLogVermelha);
        db::Query volta;
        prepara(volta, "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :id_nota");
        volta.paramByName("id_nota").setAsInteger(id_nota);
        volta.execSQL();
        throw core::Abort();
    };
    // The intermediary's profile, read once for both openings below (nothing
    // the note's category points to is written between them). The block YB is
    // read only for an outgoing note that sent the intermediary indicator: no
    // other writes it.
    std::optional<std::string> perfil;
    auto abreYB = [&] {
        Q_Parte_YB.close();
        Q_Parte_YB.paramByName("ENVIOU_B25C").setAsString(flag);
        Q_Parte_YB.paramByName("CNPJ_INTERMED").setAsString(cnpjIntermediador);
        if (!perfil) perfil = daNota ? perfilIntermediador_ : obterPerfilIntermediador(id_nota, conexao_);
        Q_Parte_YB.paramByName("ID_PERFIL").setAsString(*perfil);
        Q_Parte_YB.open();
    };
    auto blocoYB = [&] {
        lista.push_back("INCLUIRPARTE=YB");
        TX2::gerarLinhasTX2(lista, Q_Parte_YB);
        lista.push_back("SALVARPARTE=YB");
    };

    Fecha fc(Q_TagsNFePagamentoCartao);
    Fecha fyb(Q_Parte_YB);
    parametros(Q_TagsNFePagamentoCartao);
    Q_TagsNFePagamentoCartao.open();
    verificaCodigo(Q_TagsNFePagamentoCartao);

    if (!Q_TagsNFePagamentoCartao.isEmpty()) {
        if (flag == "1" && saida) abreYB();
        parte(lista, Q_TagsNFePagamentoCartao, "YA");
        if (flag == "1" && saida && core::Clock::now() >= vigencia && !Q_Parte_YB.isEmpty()) blocoYB();
        return;
    }

    // No card payment: the intermediary indicator stays only with note 2020.006 in force (its date
    // as read above: nothing has been written since).
    if (!(vigencia > core::encodeDate(2021, 1, 1) && TX2::dataHoraServidor(conexao_) >= vigencia)) {
        lista.apagaSe(lista.begin(), fimCabecalho(),
                      [](std::string_view l) { return l.rfind("indIntermed_B25c=", 0) == 0; });
        flag = "0";
    }
    Fecha fp(Q_ParteNFe);
    parametros(Q_ParteNFe);
    Q_ParteNFe.open();
    verificaCodigo(Q_ParteNFe);
    if (flag == "1" && saida) abreYB();
    parte(lista, Q_ParteNFe, "YA");
    if (flag == "1" && saida && !Q_Parte_YB.isEmpty()) blocoYB();
}

void gerarTX2NFe(TNFe& nfe, TelaNFe& tela, const std::string& conexao) {
    TGeradorNFe gerador(tela, conexao);
    gerador.gerarTX2NFe(nfe);
}

} // namespace EDocNFe
