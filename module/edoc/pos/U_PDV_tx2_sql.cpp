// The tag queries of a coupon's TX2 text. Every column but the last is a TX2
// field, rendered as text by the database (amounts through
// VELTA_PDV.FORMAT_VALOR_NFCE); a Null writes no line. The last column is the
// coupon's id.
#include <string>

#include "edoc/pos/U_PDV_tx2_sql.h"

namespace PDV::sql {

namespace {

// Two decimals unless said otherwise; Null decimals keep the value as stored.
std::string v2(const std::string& x) { return "VELTA_PDV.FORMAT_VALOR_NFCE(" + x + ", 2)"; }
// Four decimals serve the quantities and the tax per unit, where two would lose digits: 0.17 of
// PIS over 2 units must come out as 0.0850, not 0.09.
std::string v4(const std::string& x) { return "VELTA_PDV.FORMAT_VALOR_NFCE(" + x + ", 4)"; }
// The literal NULL goes in place of the decimals, so a quantity stored as 2 is written "2" where
// v2 would write "2.00".
std::string vg(const std::string& x) { return "VELTA_PDV.FORMAT_VALOR_NFCE(" + x + ", NULL)"; }

// The ICMS situation lists of an item (ICMS_CST: origin digit and situation,
// or a simple-regime code).
const std::string kTodas =
    "('000','010','020','030','040','041','050','051','060','070','090','100','101','102','110','120','130',"
    "'140','141','150','151','160','170','190','200','201','202','210','220','230','240','241','250','251','260',"
    "'270','290','500','900')";
// kTodas without the codes of kSimples. The two lists share no code, so an item writes either
// CST_N12 or CSOSN_N12A, not both, and a code on neither list writes neither. CST_N12 takes the
// last two digits: '060' gives '60'.
const std::string kRegulares =
    "('000','010','020','030','040','041','050','051','060','070','090','100','110','120','130','140','141',"
    "'150','151','160','170','190','200','210','220','230','240','241','250','251','260','270','290')";
// Decides which items write their own base, rate and ICMS value. TagsNFCeSomaTotais sums by the
// same list, so VBC_W03 and VICMS_W04 agree with the item lines; a code added here changes both
// queries at once.
const std::string kProprio =
    "('000','010','020','051','070','090','100','110','120','151','170','190','200','210','220','251','270',"
    "'290','900')";
// Used by the item's substitution group and by the totals VBCST_W05, VST_W06 and VNF_W16, which
// must agree. '090' is not on it: such an item writes no substitution lines even when it has an ST
// value, and the totals leave that value out too.
const std::string kST =
    "('010','030','070','110','130','170','190','201','202','210','230','270','290','900')";
// Being on this list is not enough for PREDBC_N14: the item must also hold a reduction other than
// zero.
const std::string kReducao =
    "('020','051','070','090','120','151','170','190','220','251','270','290','900')";
const std::string kSimples = "('101','102','201','202','500','900')";
// A subset of kSimples: the codes that may write the credit rate and value, PCREDSN_N29 and
// VCREDICMSSN_N30. A '102' item writes its CSOSN but no credit.
const std::string kSimplesCredito = "('101','201','900')";
// Read by the item's vICMSDeson_N28a and by the relieved sum that VNF_W16 subtracts.
// MOTDESICMS_N28 has a condition of its own and doesn't use this list.
const std::string kDesoneracao =
    "('020','030','040','041','050','070','090','120','130','140','141','150','170','190','220','230','240',"
    "'241','250','270','290')";

// An identified consumer: a CPF or CNPJ other than the anonymous one.
const std::string kAnonimo = "NVL(C.CPF, '00000000000') = '00000000000'";
// The header is an NFC-e, or an NF-e in a layout that has the 3.10 fields.
const std::string kCondicao = "(:PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00'))";

// One recipient field: none for the anonymous consumer, the rural property's
// when the coupon names one, the customer's otherwise.
std::string destinatario(const std::string& propriedade, const std::string& cliente, const std::string& nome) {
    // The anonymous test comes first, so an anonymous coupon writes nothing even when it names a
    // rural property. Once a property is found its field is final: a Null there does not fall back
    // to the customer's. The text ends in a comma and a line break, so it can stand anywhere in
    // the select list but last.
    return "       CASE WHEN " + kAnonimo + " THEN NULL WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN " + propriedade +
           " ELSE " + cliente + " END " + nome + ",\n";
}

// Eleven digits: the number is stripped, padded with zeros to twelve and loses its first
// character. '19 98888-7777' becomes 019988887777 and then 19988887777; '(11) 3333-4444', with ten
// digits, becomes 01133334444. LPAD also cuts a longer number to its first twelve digits. If
// SO_NUMERO gives Null the whole expression is Null.
std::string fone(const std::string& coluna) {
    return "SUBSTR(LPAD(VELTA_PDV.SO_NUMERO(" + coluna + "), 12, '0'), 2)";
}

// Sums of the coupon's items by nature of operation.
const std::string kSomaNatureza =
    "(SELECT ID_CUPOM, CODIGO_NATUREZA_OPERACAO, SUM(NVL(VALOR_TOTAL, 0)) TOTAL FROM VELTA_PDV.CUPOM_ITEM\n"
    "          GROUP BY ID_CUPOM, CODIGO_NATUREZA_OPERACAO)";

// A receipt taken by the card terminal.
const std::string kTerminal = "R.ORIGEM = 'T'";

// An SQL condition that holds once the given version of the note is in force. The version goes
// into the text unquoted, so it must be a numeric literal such as "1.20". A query using it has to
// bind :EMPRESA, :MODELO_DOC and :AMBIENTE. When the function returns Null the comparison is
// unknown, and a CASE takes its ELSE.
std::string vigente(const char* versao) {
    return "(VELTA_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, :MODELO_DOC, " + std::string(versao) +
           ", :AMBIENTE) <= SYSDATE)";
}

// The card-brand codes of the layout (01 to 27, 99 for any other), by the
// first pattern the operator's description holds. A pattern held by another
// one is tried after it ("ALELO" holds "ELO", "HIPERCARD" holds "HIPER"), so
// that each brand keeps its own code.
std::string bandeira(const std::string& descricao) {
    // One brand: the text goes between two % signs of a LIKE, so a % inside it matches whatever
    // stands between two words.
    struct Padrao {
        const char* texto;
        const char* codigo;
    };
    // The array order becomes the order of the WHENs, and the first match wins. "ALELO REFEICAO"
    // stops at ALELO with 10; "ELO CREDITO" fails ALELO and gets 06 from the next one. A new
    // pattern must go before any pattern it contains, or it will not be reached.
    static const Padrao padroes[] = {
        {"VISA", "01"},        {"MASTERCARD", "02"},  {"AMERICAN%EXPRESS", "03"}, {"SOROCRED", "04"},
        {"DINERS%CLUB", "05"}, {"ALELO", "10"},       {"ELO", "06"},              {"HIPERCARD", "07"},
        {"AURA", "08"},        {"CABAL", "09"},       {"BANES CARD", "11"},       {"CALCARD", "12"},
        {"CREDZ", "13"},       {"DISCOVER", "14"},    {"GOODCARD", "15"},         {"GREENCARD", "16"},
        {"HIPER", "17"},       {"JCB", "18"},         {"MAIS", "19"},             {"MAXVAN", "20"},
        {"POLICARD", "21"},    {"REDECOMPRAS", "22"}, {"SODEXO", "23"},           {"VALECARD", "24"},
        {"VEROCHEQUE", "25"},  {"VR", "26"},          {"TICKET", "27"},
    };
    // The description expression is repeated in each WHEN, so it should be a plain expression
    // without side effects. The patterns are in capitals and LIKE tells case apart, so the caller
    // passes the description through UPPER.
    std::string s = "CASE";
    for (const Padrao& p : padroes)
        s += " WHEN " + descricao + " LIKE '%" + p.texto + "%' THEN '" + p.codigo + "'";
    // A Null description matches no LIKE, so it also ends in '99'. The caller guards the whole
    // CASE with kTerminal, otherwise a cash receipt would be given a brand.
    return s + " ELSE '99' END";
}

} // namespace

// The header of one coupon. Company and parameters are inner joins: without them there is no row
// at all. Customer, entity, counter, rural property, order category, postcodes and cities are left
// joins, so a coupon lacking them still gives its row with those fields Null. Cities are reached
// through the postcode: 01310-100 leads to the city whose IBGE code is 3550308, and CUF_B02 takes
// its first two digits, 35. A company postcode missing from the CEP table leaves these codes Null.
std::string TagsNFCe() {
    // NATOP_B04 takes the nature with the largest item total: with 10.00 under 5102 and 9.00 under
    // 5405 it is 5102. On a tie MIN picks the lower code, which also keeps the subquery to one
    // row. The length of C.CPF tells the consumer's document: 14 characters go to CNPJ_E02, fewer
    // to CPF_E03, and a customer in 'EX' writes neither unless a rural property's CNPJ takes
    // CNPJ_E02. For XNOME_E04 the anonymous test precedes the homologation text, so an anonymous
    // consumer gets no name in either environment.
    return "SELECT :PTIPO_ENVIO || C.CHAVE_ACESSO ID_A03,\n"
           "       CASE WHEN :PTIPO_ENVIO = 'NFE' THEN PA.VERSAO_XML ELSE PA.VERSAO_XML_NFCE END VERSAO_A02,\n"
           "       SUBSTR(CIE.CODIGO_MUNICIPIO_IBGE, 1, 2) CUF_B02,\n"
           "       NVL(C.SENHA_CHAVE_ACESSO, TO_CHAR(C.ID_CUPOM)) CNF_B03,\n"
           "       (SELECT SUBSTR(N.CODIGO_NATUREZA_OPERACAO || ' ' || N.DESCRICAO, 1, 60)\n"
           "          FROM VELTA_PDV.NATUREZA_OPERACAO N\n"
           "         WHERE N.CODIGO_NATUREZA_OPERACAO =\n"
           "               (SELECT MIN(X.CODIGO_NATUREZA_OPERACAO) FROM " + kSomaNatureza + " X\n"
           "                 WHERE X.ID_CUPOM = C.ID_CUPOM\n"
           "                   AND X.TOTAL = (SELECT MAX(Y.TOTAL) FROM " + kSomaNatureza + " Y\n"
           "                                   WHERE Y.ID_CUPOM = C.ID_CUPOM))) NATOP_B04,\n"
           "       CASE WHEN :PVERSAO_XML_NFE = '3.10' THEN VELTA_PDV.RETORNA_FORMA_PGTO_NFCE(C.ID_CUPOM) END INDPAG_B05,\n"
           "       C.CODIGO_MODELO_DOCUMENTO MOD_B06,\n"
           "       NULL MOD_B06,\n"
           "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN C.SERIE ELSE C.SERIE_NFE END SERIE_B07,\n"
           "       TO_CHAR(CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN C.NUMERO_CUPOM ELSE C.NUMERO_DOCUMENTO END) NNF_B08,\n"
           "       CASE WHEN " + kCondicao + " THEN VELTA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) END DHEMI_B09,\n"
           "       CASE WHEN NOT " + kCondicao + "\n"
           "            THEN TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS')\n"
           "       END DEMI_B09,\n"
           "       '1' TPNF_B11,\n"
           "       CASE WHEN " + kCondicao + " THEN '1' END IDDEST_B11A,\n"
           "       CIE.CODIGO_MUNICIPIO_IBGE CMUNFG_B12,\n"
           "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN '4' ELSE '1' END TPIMP_B21,\n"
           "       TO_CHAR(C.TIPO_EMISSAO_NFCE) TPEMIS_B22,\n"
           "       SUBSTR(C.CHAVE_ACESSO, 44, 1) CDV_B23,\n"
           "       TO_CHAR(PA.IDENTIFICACAO_AMBIENTE_NFCE) TPAMB_B24,\n"
           "       '1' FINNFE_B25,\n"
           "       CASE WHEN " + kCondicao + " THEN '1' END INDFINAL_B25A,\n"
           "       CASE WHEN " + kCondicao + " THEN '1' END INDPRES_B25B,\n"
           "       CASE WHEN SYSDATE >= VELTA_PDV.DATAVIGENCIANOTATECNICA('2020.006', :EMPRESA, NVL(:MODELO_DOC, '65'),\n"
           "                                                              1.10, :AMBIENTE)\n"
           "             AND " + kCondicao + "\n"
           "            THEN TO_CHAR(NVL(CP.UTILIZA_INTERMEDIADOR, 0)) END \"indIntermed_b25c\",\n"
           "       '0' PROCEMI_B26,\n"
           "       '0' VERPROC_B27,\n"
           // Outside the normal emission: since when the counter is in contingency, and why.
           "       CASE WHEN NVL(C.TIPO_EMISSAO_NFCE, 1) <> 1\n"
           "            THEN VELTA_PDV.FORMAT_DATE_NFCE(NVL(PDV.CONTINGENCIA_DATA, C.DATA_EMISSAO)) END DHCONT_B28,\n"
           "       CASE WHEN NVL(C.TIPO_EMISSAO_NFCE, 1) <> 1\n"
           "            THEN SUBSTR(NVL(TRIM(PDV.CONTINGENCIA_MOTIVO),\n"
           "                            'Contingência OFFLINE configurada automaticamente pelo sistema'), 1, 256)\n"
           "       END XJUST_B29,\n"
           "       LPAD(VELTA_PDV.SO_NUMERO(E.CGC), 14, '0') CNPJ_C02,\n"
           "       E.RAZAO_SOCIAL XNOME_C03,\n"
           "       E.NOME_FANTASIA XFANT_C04,\n"
           "       TRIM(E.ENDERECO) XLGR_C06,\n"
           "       NVL(TRIM(E.NUMERO), 'SN') NRO_C07,\n"
           "       NULL XCPL_C08,\n"
           "       TRIM(E.BAIRRO) XBAIRRO_C09,\n"
           "       CIE.CODIGO_MUNICIPIO_IBGE CMUN_C10,\n"
           "       TRIM(E.CIDADE) XMUN_C11,\n"
           "       E.UF UF_C12,\n"
           "       REPLACE(E.CEP, '-', '') CEP_C13,\n"
           "       '1058' CPAIS_C14,\n"
           "       'BRASIL' XPAIS_C15,\n"
           "       " + fone("E.FONE") + " FONE_C16,\n"
           "       VELTA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) IE_C17,\n"
           "       TO_CHAR(E.REGIME_TRIBUTARIO) CRT_C21,\n"
           "       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL\n"
           "            THEN CASE WHEN LENGTH(C.CPF) = 14 AND NOT " + kAnonimo + " AND NVL(CL.UF, ' ') <> 'EX'\n"
           "                      THEN C.CPF END\n"
           "            WHEN C.CPF IS NOT NULL THEN VELTA_PDV.SO_NUMERO(PR.CNPJ_PROPRIEDADE) END CNPJ_E02,\n"
           "       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL AND LENGTH(C.CPF) < 14 AND NOT " + kAnonimo + "\n"
           "             AND NVL(CL.UF, ' ') <> 'EX' THEN C.CPF END CPF_E03,\n"
           "       CASE WHEN " + kAnonimo + " THEN NULL\n"
           "            WHEN PA.IDENTIFICACAO_AMBIENTE_NFCE = 2\n"
           "            THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
           "            ELSE CL.RAZAO_SOCIAL END XNOME_E04,\n" +
           destinatario("TRIM(PR.ENDERECO)", "TRIM(CL.ENDERECO)", "XLGR_E06") +
           destinatario("NVL(TRIM(PR.NUMERO), 'S/N')", "NVL(TRIM(CL.NUMERO), 'S/N')", "NRO_E07") +
           "       NULL XCPL_E08,\n" +
           destinatario("TRIM(PR.BAIRRO)", "TRIM(CL.BAIRRO)", "XBAIRRO_E09") +
           destinatario("CIP.CODIGO_MUNICIPIO_IBGE", "CIC.CODIGO_MUNICIPIO_IBGE", "CMUN_E10") +
           destinatario("INITCAP(CIP.DESCRICAO)", "INITCAP(CL.CIDADE)", "XMUN_E11") +
           destinatario("CIP.UF", "CL.UF", "UF_E12") +
           destinatario("REPLACE(PR.CEP, '-', '')", "REPLACE(CL.CEP, '-', '')", "CEP_E13") +
           "       CASE WHEN NOT " + kAnonimo + " THEN '1058' END CPAIS_E14,\n"
           "       CASE WHEN NOT " + kAnonimo + " THEN 'BRASIL' END XPAIS_E15,\n" +
           destinatario(fone("PR.TELEFONE"), fone("CL.FONE"), "FONE_E16") +
           "       CASE WHEN :PTIPO_ENVIO <> 'NFCE'\n"
           "            THEN VELTA_PDV.SO_NUMERO(NVL(C.INSCRICAO_ESTADUAL, CL.INSCRICAO_ESTADUAL)) END IE_E17,\n"
           "       CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN CASE WHEN :PVERSAO_XML = '3.00' OR " + kAnonimo + " THEN NULL\n"
           "                                                 ELSE '9' END\n"
           "            WHEN :PVERSAO_XML_NFE IN ('3.10', '4.00')\n"
           "            THEN CASE WHEN CL.TIPO_PESSOA IN ('E', 'F') OR EN.NAO_CONTRIBUINTE_ICMS = 1 THEN '9'\n"
           "                      WHEN VELTA_PDV.SO_NUMERO(NVL(C.INSCRICAO_ESTADUAL, CL.INSCRICAO_ESTADUAL)) IS NULL\n"
           "                      THEN '2' ELSE '1' END END INDIEDEST_E16A,\n"
           "       CASE WHEN NOT " + kAnonimo + " THEN TRIM(CL.SUFRAMA) END ISUF_E18,\n"
           "       C.OBSERVACOES INFCPL_Z03,\n"
           "       PA.CNPJ_RESP_TECNICO CNPJ_ZD02,\n"
           "       PA.NOME_RESP_TECNICO XCONTATO_ZD04,\n"
           "       PA.EMAIL_RESP_TECNICO EMAIL_ZD05,\n"
           "       PA.FONE_RESP_TECNICO FONE_ZD06,\n"
           "       C.ID_CUPOM\n"
           "  FROM VELTA_PDV.CUPOM C\n"
           "  JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
           "  LEFT JOIN VELTA_PDV.CEP CEE ON CEE.CEP = E.CEP\n"
           "  LEFT JOIN VELTA_PDV.CIDADE CIE ON CIE.CODIGO_CIDADE = CEE.CODIGO_CIDADE\n"
           "  LEFT JOIN VELTA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
           "  LEFT JOIN VELTA_PDV.ENTIDADE EN ON EN.ID_ENTIDADE = CL.ID_ENTIDADE\n"
           "  LEFT JOIN VELTA_PDV.CEP CEC ON CEC.CEP = CL.CEP\n"
           "  LEFT JOIN VELTA_PDV.CIDADE CIC ON CIC.CODIGO_CIDADE = CEC.CODIGO_CIDADE\n"
           "  LEFT JOIN VELTA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL\n"
           "  LEFT JOIN VELTA_PDV.CEP CEP ON CEP.CEP = PR.CEP\n"
           "  LEFT JOIN VELTA_PDV.CIDADE CIP ON CIP.CODIGO_CIDADE = CEP.CODIGO_CIDADE\n"
           "  LEFT JOIN VELTA_PDV.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO\n"
           " WHERE C.ID_CUPOM = :P_ID_CUPOM";
}

// One row of totals for the coupon. The items come by a left join and each sum is wrapped in NVL,
// so a coupon without items still gives a row of zeros. The CST lists are those of TagsNFCeItem: a
// condition changed in one query must be changed in the other, or the totals stop matching the sum
// of the items.
std::string TagsNFCeSomaTotais() {
    // The condition is held in one string because the base and the value must be summed over the
    // same items.
    const std::string proprio = "I.ICMS_CST IN " + kProprio;
    // In layout 3.10 these fields are Null and write no line; in any other they are written as
    // zero. A Null version bind falls to the ELSE and writes the zero.
    const std::string layout310 = "CASE WHEN :PVERSAO_XML_NFE = '3.10' THEN NULL ELSE '0.00' END";
    // The substitution and the IPI of the items that write their groups.
    const std::string st = "CASE WHEN I.ICMS_CST IN " + kST + " THEN I.ICMS_ST_VALOR END";
    // A coupon whose TIPO_NOTA is 'NFCE' adds no IPI, just as TagsNFCeItem writes no IPI group for
    // it. A Null TIPO_NOTA makes the test unknown and adds none either.
    const std::string ipi = "CASE WHEN C.TIPO_NOTA <> 'NFCE' THEN I.IPI_VALOR END";
    // The relieved ICMS of the items that write it, which the total leaves out.
    const std::string desonerado = "CASE WHEN SUBSTR(CASE WHEN C.TIPO_NOTA = 'NFE' THEN PA.VERSAO_XML "
                                   "ELSE PA.VERSAO_XML_NFCE END, 1, 1) <> '3' AND I.ICMS_CST IN " + kDesoneracao +
                                   " AND I.VALOR_DESONERACAO_BENEFICIO > 0 THEN I.VALOR_DESONERACAO_BENEFICIO END";
    // VBC_W03 is forced to zero when the bases add up to nothing, or when the company's regime is
    // 1 and :PEXISTECST900 is 0. MAX is there because the regime is not in the GROUP BY; the
    // coupon has a single company. VNF_W16 adds up item by item: gross, less discounts, plus
    // substitution, surcharges and IPI, less the relieved ICMS. Two items of 10.00 and an IPI of
    // 1.50 give 21.50. Each part has its own NVL, since one Null would otherwise drop the whole
    // item from the sum.
    return "SELECT CASE WHEN NVL(SUM(I.ICMS_BASE_CALCULO), 0) = 0\n"
           "              OR (MAX(E.REGIME_TRIBUTARIO) = 1 AND :PEXISTECST900 = 0) THEN '0.00'\n"
           "            ELSE " + v2("NVL(SUM(CASE WHEN " + proprio + " THEN I.ICMS_BASE_CALCULO END), 0)") +
           " END VBC_W03,\n"
           "       " + v2("NVL(SUM(CASE WHEN " + proprio + " THEN I.ICMS_VALOR END), 0)") + " VICMS_W04,\n"
           "       " + v2("NVL(SUM(CASE WHEN I.ICMS_CST IN " + kST + " THEN I.ICMS_ST_BASE_CALCULO END), 0)") +
           " VBCST_W05,\n"
           "       " + v2("NVL(SUM(" + st + "), 0)") + " VST_W06,\n"
           "       " + layout310 + " VFCPST_W06A,\n"
           "       " + layout310 + " VFCPSTRET_W06B,\n"
           "       " + v2("NVL(SUM(I.VALOR_BRUTO), 0)") + " VPROD_W07,\n"
           "       '0.00' VII_W11,\n"
           "       " + v2("NVL(SUM(" + ipi + "), 0)") + " VIPI_W12,\n"
           "       " + layout310 + " VIPIDEVOL_W12A,\n"
           "       " + v2("NVL(SUM(I.PIS_VALOR), 0)") + " VPIS_W13,\n"
           "       " + v2("NVL(SUM(I.COFINS_VALOR), 0)") + " VCOFINS_W14,\n"
           "       " + v2("NVL(SUM(NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0)), 0)") + " VOUTRO_W15,\n"
           "       " + v2("NVL(SUM(NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0)), 0)") + " VDESC_W10,\n"
           "       " + v2("NVL(SUM(NVL(I.VALOR_BRUTO, 0) - NVL(I.VALOR_DESCONTO, 0) - NVL(I.VALOR_DESCONTO_VENDA, 0)"
                         " + NVL(" + st + ", 0) + NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0)"
                         " + NVL(" + ipi + ", 0) - NVL(" + desonerado + ", 0)), 0)") + " VNF_W16,\n"
           "       " + v2("NVL(SUM(CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN I.VALOR_APROXIMADO_TRIBUTOS"
                         " ELSE NVL(I.VALOR_TOTAL_TRIBUTOS, 0) END), 0)") + " \"vTotTrib_W16a\",\n"
           "       " + v2("NVL(SUM(" + desonerado + "), 0)") + " \"vICMSDeson_W04a\",\n"
           "       " + layout310 + " VFCP_W04H,\n"
           "       '0.00' VFRETE_W08,\n"
           "       '0.00' VSEG_W09,\n"
           "       '9' MODFRETE_X02,\n"
           "       C.ID_CUPOM\n"
           "  FROM VELTA_PDV.CUPOM C\n"
           "  JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.CUPOM_ITEM I ON I.ID_CUPOM = C.ID_CUPOM\n"
           " WHERE C.ID_CUPOM = :P_ID_CUPOM\n"
           " GROUP BY C.ID_CUPOM";
}

// One row per item, put together from fragments. Nearly all tax fields go through quando, so each
// is a CASE that is Null, and writes no line, for items it doesn't apply to. The CST lists are
// shared with TagsNFCeSomaTotais.
std::string TagsNFCeItem() {
    // True for a layout whose version begins with 3, such as 3.10. The version comes from
    // PARAMETROS, by the coupon's TIPO_NOTA and not by a bind. With a Null version both this and
    // its NOT are unknown, so fields that depend on either test are not written by it.
    const std::string l3 = "(SUBSTR(CASE WHEN C.TIPO_NOTA = 'NFE' THEN PA.VERSAO_XML ELSE PA.VERSAO_XML_NFCE END, 1, 1) = '3')";
    // The lists bring their own parentheses, so they follow IN directly.
    auto em = [](const std::string& lista) { return "I.ICMS_CST IN " + lista; };
    // There is no ELSE: a condition that is false or unknown gives Null and so no TX2 line. The
    // name is used as given; names with small letters must come in double quotes, because Oracle
    // turns unquoted ones into capitals. Like destinatario, it ends in a comma and can't close the
    // select list.
    auto quando = [](const std::string& cond, const std::string& valor, const std::string& nome) {
        return "       CASE WHEN " + cond + " THEN " + valor + " END " + nome + ",\n";
    };
    // PIS and COFINS: the base and rate for 01, 02 and the situations outside
    // 01 to 04 and 06 to 09; the value also for 03.
    auto pisCofins = [&](const std::string& t, const std::string& aliquota, const char* cst, const char* vbc,
                         const char* p, const char* v, const char* qbc, const char* valiq, bool qtd2) {
        // Catches 49 and the like, and also 05, which the list leaves out. A Null CST makes NOT IN
        // unknown, so such an item writes none of these fields.
        const std::string outras = "I." + t + "_CST NOT IN ('01','02','03','04','06','07','08','09')";
        // The OR is kept in parentheses so that a condition joined to it with AND would apply to
        // both sides.
        const std::string baseAliq = "(I." + t + "_CST IN ('01','02') OR " + outras + ")";
        // 03 is taxed by quantity: it has a value, but instead of base and rate it writes the
        // quantity and the amount per unit below. With CST 49, a base of 10.00 and a PIS rate of
        // 1.65, base, rate and value are all written.
        const std::string valor = "(I." + t + "_CST IN ('01','02','03') OR " + outras + ")";
        std::string s = "       I." + t + "_CST " + cst + ",\n";
        s += quando(baseAliq, v2("I." + t + "_BASE_CALCULO"), vbc);
        s += quando(baseAliq, v2("I." + aliquota), p);
        s += quando(valor, v2("I." + t + "_VALOR"), v);
        // PIS and COFINS write the same quantity differently: 2 units come out as "2" in
        // QBCPROD_Q10 and as "2.00" in QBCPROD_S09.
        s += quando("I." + t + "_CST = '03'", qtd2 ? v2("I.QUANTIDADE") : vg("I.QUANTIDADE"), qbc);
        // The amount per unit is derived from the stored tax: a COFINS of 0.76 over 2 units gives
        // 0.3800. The inner CASE turns a zero quantity into Null instead of a division error.
        s += quando("I." + t + "_CST = '03'",
                    v4("CASE WHEN I.QUANTIDADE > 0 THEN I." + t + "_VALOR / I.QUANTIDADE END"), valiq);
        return s;
    };
    // NITEM_H02 counts the coupon's items up to this one, so ids 40, 41 and 45 are numbered 1, 2
    // and 3 whatever the gaps; it relies on the ORDER BY at the end using the same id. In
    // homologation the item with the lowest SEQUENCIAL_INS carries the fixed text and the others
    // keep their description. An NCM '1905.90.90' loses its dots and becomes 19059090, while '99'
    // is kept as it is rather than padded to eight digits. Origin 9 is written as 0.
    std::string s =
        "SELECT TO_CHAR((SELECT COUNT(*) FROM VELTA_PDV.CUPOM_ITEM I2\n"
        "                 WHERE I2.ID_CUPOM = I.ID_CUPOM AND I2.ID_CUPOM_ITEM <= I.ID_CUPOM_ITEM)) NITEM_H02,\n"
        "       CASE WHEN " + l3 + " THEN ' ' ELSE NVL(TRIM(I.CODIGO_BARRA), 'SEM GTIN') END CEAN_I03,\n"
        "       P.CODIGO_PRODUTO CPROD_I02,\n"
        "       CASE WHEN PA.IDENTIFICACAO_AMBIENTE_NFCE = 2\n"
        "             AND I.SEQUENCIAL_INS = (SELECT MIN(I3.SEQUENCIAL_INS) FROM VELTA_PDV.CUPOM_ITEM I3\n"
        "                                      WHERE I3.ID_CUPOM = I.ID_CUPOM)\n"
        "            THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'\n"
        "            ELSE P.DESCRICAO END XPROD_I04,\n"
        "       CASE WHEN CF.CODIGO_NCM = '99' THEN '99'\n"
        "            ELSE LPAD(TRIM(REPLACE(CF.CODIGO_NCM, '.', '')), 8, '0') END NCM_I05,\n"
        "       LPAD(TRIM(REPLACE(CF.CODIGO_CEST, '.', '')), 7, '0') \"CEST_I05c\",\n"
        "       NULL \"indEscala_I05d\",\n"
        "       NULL \"CNPJFab_I05e\",\n"
        "       CASE WHEN NOT " + l3 + " THEN I.CODIGO_BENEFICIO_ICMS END \"cBenef_I05f\",\n"
        "       NULL EXTIPI_I06,\n"
        "       TO_CHAR(I.CODIGO_NATUREZA_OPERACAO) CFOP_I08,\n"
        "       P.CODIGO_UNIDADE_MEDIDA UCOM_I09,\n"
        "       " + v4("I.QUANTIDADE") + " QCOM_I10,\n"
        "       " + v2("I.VALOR_UNITARIO") + " VUNCOM_I10A,\n"
        "       " + v2("I.VALOR_BRUTO") + " VPROD_I11,\n"
        "       CASE WHEN NOT " + l3 + " THEN NVL(TRIM(I.CODIGO_BARRA), 'SEM GTIN') END \"cEANTrib_I12\",\n"
        "       P.CODIGO_UNIDADE_MEDIDA UTRIB_I13,\n"
        "       " + v4("I.QUANTIDADE") + " QTRIB_I14,\n"
        "       " + v2("I.VALOR_UNITARIO") + " VUNTRIB_I14A,\n" +
        quando(em(kTodas), "TO_CHAR(CASE WHEN I.ORIGEM = 9 THEN 0 ELSE I.ORIGEM END)", "ORIG_N11") +
        quando(em(kRegulares), "SUBSTR(I.ICMS_CST, 2, 2)", "CST_N12") +
        // The ICMS base modality of the item, as the NF-e writes it.
        quando(em(kProprio), "TO_CHAR(I.ICMS_MODALIDADE)", "MODBC_N13") +
        quando(em(kProprio), v2("I.ICMS_BASE_CALCULO"), "VBC_N15") +
        quando(em(kProprio), v2("I.ICMS_ALIQUOTA"), "PICMS_N16") +
        quando(em(kProprio), v2("I.ICMS_VALOR"), "VICMS_N17");
    // These columns are fixed Nulls: the names stay among the query's columns but write no line.
    // They are quoted to keep their small letters.
    for (const char* nulo : {"vBCFCP_N17a", "pFCP_N17b", "vFCP_N17c", "vBCFCPST_N23a", "pFCPST_N23b", "vFCPST_N23d",
                             "pST_N26a", "vICMSSubstituto_N26b", "vBCFCPSTRet_N27a", "pFCPSTRet_N27b",
                             "vFCPSTRet_N27d"})
        s += std::string("       NULL \"") + nulo + "\",\n";
    // The same three tests as the relieved sum in TagsNFCeSomaTotais: layout, list and a value
    // above zero. A 040 item with 1.5 writes 1.50, and the total subtracts the same amount.
    s += quando("NOT " + l3 + " AND " + em(kDesoneracao) + " AND I.VALOR_DESONERACAO_BENEFICIO > 0",
                v2("I.VALOR_DESONERACAO_BENEFICIO"), "\"vICMSDeson_N28a\"");
    // Two ways in: situation 30, 40, 41 or 51 with a relief value, or any situation with benefit
    // code, value and modality all filled. The value needs to be present here, not above zero. The
    // outer parentheses make the layout test apply to both sides of the OR.
    s += quando("NOT " + l3 +
                    " AND ((SUBSTR(I.ICMS_CST, 2, 2) IN ('30','40','41','51')"
                    " AND SUBSTR(I.ICMS_CST, 1, 1) IN ('0','1','2','3','4','5','6','7','8')"
                    " AND I.VALOR_DESONERACAO_BENEFICIO IS NOT NULL)"
                    " OR (I.CODIGO_BENEFICIO_ICMS IS NOT NULL AND I.VALOR_DESONERACAO_BENEFICIO IS NOT NULL"
                    " AND I.ICMS_MODALIDADE IS NOT NULL))",
                "TO_CHAR(I.ICMS_MODALIDADE)", "MOTDESICMS_N28");
    // Taken from the same column as MODBC_N13, so a 010 item with modality 3 writes 3 in both
    // fields.
    s += quando(em(kST), "TO_CHAR(I.ICMS_MODALIDADE)", "MODBCST_N18");
    // The margin has a narrower list than the rest of the group: other substitution items write no
    // PMVAST_N19.
    s += quando("I.ICMS_CST IN ('201','202')", v2("I.ICMS_ST_MARGEM_LUCRO"), "PMVAST_N19");
    s += quando(em(kST), v2("I.ICMS_ST_BASE_CALCULO"), "VBCST_N21");
    s += quando(em(kST), v2("I.ICMS_ALIQUOTA"), "PICMSST_N22");
    // VST_W06 and VNF_W16 add this value under the same kST test.
    s += quando(em(kST), v2("I.ICMS_ST_VALOR"), "VICMSST_N23");
    // NVL makes a Null reduction count as zero, and zero writes no line.
    s += quando(em(kReducao) + " AND NVL(I.ICMS_ALIQUOTA_REDUCAO, 0) <> 0", v2("I.ICMS_ALIQUOTA_REDUCAO"), "PREDBC_N14");
    // The simple-regime code is written whole, all three digits, unlike CST_N12, which drops the
    // origin digit.
    s += quando(em(kSimples), "I.ICMS_CST", "CSOSN_N12A");
    // Rate and value are tested each on its own, so one can be written without the other. vg keeps
    // the decimals as stored.
    s += quando(em(kSimplesCredito) + " AND NVL(I.ICMS_ALIQUOTA, 0) <> 0", vg("I.ICMS_ALIQUOTA"), "PCREDSN_N29");
    s += quando(em(kSimplesCredito) + " AND NVL(I.ICMS_VALOR, 0) <> 0", vg("I.ICMS_VALOR"), "VCREDICMSSN_N30");
    // The IPI fields are left out of a coupon whose TIPO_NOTA is 'NFCE'. The test looks at the
    // stored note type, not at :PTIPO_ENVIO, and is the one the totals use for VIPI_W12.
    const std::string nfe = "C.TIPO_NOTA <> 'NFCE'";
    s += quando(nfe, "'999'", "CENQ_O06");
    // The situation appears only with an IPI above zero, its first digit dropped: '050' gives
    // '50'.
    s += quando(nfe + " AND NVL(I.IPI_VALOR, 0) > 0", "SUBSTR(I.IPI_CST, 2, 2)", "CST_O09");
    s += quando(nfe, v2("I.IPI_BASE_CALCULO"), "\"vBC_O10\"");
    s += quando(nfe, vg("I.IPI_ALIQUOTA"), "\"pIPI_O13\"");
    s += quando(nfe, v2("I.IPI_VALOR"), "\"vIPI_O14\"");
    // The last argument picks the quantity format: false writes the PIS quantity as stored, true
    // below writes the COFINS one with two decimals.
    s += pisCofins("PIS", "PIS_ALIQUOTA", "CST_Q06", "VBC_Q07", "PPIS_Q08", "VPIS_Q09", "QBCPROD_Q10",
                   "VALIQPROD_Q11", false);
    s += pisCofins("COFINS", "COFINS_ALIQUOTA", "CST_S06", "VBC_S07", "PCOFINS_S08", "VCOFINS_S11", "QBCPROD_S09",
                   "VALIQPROD_S10", true);
    // Item and sale discounts are added into one field, and likewise the surcharges; when both
    // parts are zero or Null there is no line. The total of taxes prefers the approximate value
    // and falls back to VALOR_TOTAL_TRIBUTOS when that is zero or Null, as the totals do. Product
    // and classification are left joins, so an item without them is still listed.
    s += "       CASE WHEN NVL(I.VALOR_DESCONTO, 0) = 0 AND NVL(I.VALOR_DESCONTO_VENDA, 0) = 0 THEN NULL\n"
         "            ELSE " + v2("NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0)") + " END VDESC_I17,\n"
         "       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) = 0 AND NVL(I.VALOR_ACRESCIMO_VENDA, 0) = 0 THEN NULL\n"
         "            ELSE " + v2("NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0)") + " END VOUTRO_I17A,\n"
         "       '1' INDTOT_I17B,\n"
         "       " + v2("CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN I.VALOR_APROXIMADO_TRIBUTOS"
                      " ELSE I.VALOR_TOTAL_TRIBUTOS END") + " \"vTotTrib_M02\",\n"
         "       I.ID_CUPOM\n"
         "  FROM VELTA_PDV.CUPOM_ITEM I\n"
         "  JOIN VELTA_PDV.CUPOM C ON C.ID_CUPOM = I.ID_CUPOM\n"
         "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
         "  LEFT JOIN VELTA_PDV.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
         "  LEFT JOIN VELTA_PDV.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL\n"
         " WHERE I.ID_CUPOM = :P_ID_CUPOM\n"
         " ORDER BY I.ID_CUPOM_ITEM";
    return s;
}

// One row per receipt that counts as a payment. Besides the coupon's id it needs the binds of
// vigente, the layout version and the intermediary's :ENVIOU_B25C and :CNPJ_INTERMED.
std::string ParteNFCe() {
    // Here the layout comes from the :PVERSAO_XML bind, not from PARAMETROS as in TagsNFCeItem, so
    // the caller must bind the version of the text being built.
    const std::string l3 = "(SUBSTR(:PVERSAO_XML, 1, 1) = '3')";
    // A receipt without a payment form makes this unknown, so its value goes through the ELSE,
    // without change added.
    const std::string dinheiro = "FP.CODIGO_FORMA_PGTO_SEFAZ = '01'";
    // Outside layout 3 cash is written as handed over: a receipt of 4.00 with 5.00 of change gives
    // vPag_YA03=9.00 and vTroco_YA09=5.00. A terminal receipt needs a 'CRT' operation and no 'CNC'
    // one; a receipt of origin 'M' or Null needs neither. CNPJ_YA05 is the intermediary's if one
    // was sent, then that of the operator's entity, then that of an operator on the same network
    // whose description holds the administrator's name, where MAX keeps the subquery to one row.
    // Terminal rows sort first.
    return "SELECT FP.CODIGO_FORMA_PGTO_SEFAZ \"tPag_YA02\",\n"
           "       CASE WHEN FP.CODIGO_FORMA_PGTO_SEFAZ = '99'\n"
           "            THEN CASE WHEN " + vigente("1.20") + " THEN C.DESC_MEIO_PAGAMENTO_SEFAZ ELSE FP.DESCRICAO END\n"
           "       END \"xPag_YA02a\",\n"
           "       CASE WHEN NOT " + l3 + " AND " + dinheiro + " THEN " + v2("R.VALOR + NVL(C.VALOR_TROCO, 0)") +
           " ELSE " + v2("R.VALOR") + " END \"vPag_YA03\",\n"
           "       CASE WHEN " + kTerminal + " THEN '1'\n"
           "            WHEN FP.CODIGO_FORMA_PGTO_SEFAZ IN ('03', '04') THEN '2' END \"tpIntegra_YA04a\",\n"
           "       CASE WHEN " + vigente("1.10") + "\n"
           "            THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED\n"
           "                      WHEN " + kTerminal + "\n"
           "                      THEN VELTA_PDV.SO_NUMERO(NVL(ENO.CPF_CNPJ,\n"
           "                             (SELECT ENR.CPF_CNPJ FROM VELTA_PDV.ENTIDADE ENR\n"
           "                               WHERE ENR.ID_ENTIDADE =\n"
           "                                     (SELECT MAX(COR.ID_ENTIDADE) FROM VELTA_PDV.CARTAO_OPERADORA COR\n"
           "                                       WHERE COR.REDE_CARTAO = R.REDE_CARTAO\n"
           "                                         AND INSTR(UPPER(COR.DESCRICAO), UPPER(R.NOME_ADM_CARTAO)) > 0))))\n"
           "                 END\n"
           "       END \"CNPJ_YA05\",\n"
           "       CASE WHEN " + kTerminal + " THEN " + bandeira("UPPER(NVL(CO.DESCRICAO, R.NOME_ADM_CARTAO))") +
           " END \"tBand_YA06\",\n"
           "       R.PROTOCOLO_AUTORIZACAO \"cAut_YA07\",\n"
           "       CASE WHEN NOT " + l3 + " AND " + dinheiro + " THEN " + v2("NVL(C.VALOR_TROCO, 0)") +
           " END \"vTroco_YA09\",\n"
           "       R.ID_CUPOM\n"
           "  FROM VELTA_PDV.CUPOM_RECEBIMENTO R\n"
           "  JOIN VELTA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM\n"
           "  LEFT JOIN VELTA_PDV.FORMA_PAGAMENTO FP ON FP.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
           "  LEFT JOIN VELTA_PDV.CARTAO_OPERADORA CO ON CO.ID_CARTAO_OPERADORA = R.ID_CARTAO_OPERADORA\n"
           "  LEFT JOIN VELTA_PDV.ENTIDADE ENO ON ENO.ID_ENTIDADE = CO.ID_ENTIDADE\n"
           " WHERE R.ID_CUPOM = :P_ID_CUPOM\n"
           "   AND ((" + kTerminal + "\n"
           "         AND EXISTS (SELECT 1 FROM VELTA_PDV.TEF_OPERACAO T\n"
           "                      WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TEF_TIPO = 'CRT')\n"
           "         AND NOT EXISTS (SELECT 1 FROM VELTA_PDV.TEF_OPERACAO T\n"
           "                          WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TEF_TIPO = 'CNC'))\n"
           "        OR NVL(R.ORIGEM, 'M') = 'M')\n"
           " ORDER BY CASE WHEN " + kTerminal + " THEN 0 ELSE 1 END, R.ID_CUPOM_RECEBIMENTO";
}

// Selecting from DUAL gives exactly one row, with both fields Null unless :ENVIOU_B25C is '1'. The
// fixed CHAVE fills the last column, which is not a TX2 field, since there is no coupon id here.
std::string ParteYB() {
    return "SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END CNPJ_YB02,\n"
           "       CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END \"idCadIntTran_YB03\",\n"
           "       'FIXO' CHAVE\n"
           "  FROM DUAL";
}

// The change as a line of its own. The tests expect it right after SALVAR in layout 3.10 and not
// at all in 4.00, where vTroco_YA09 of the payments carries it.
std::string TagsNFCeExtra() {
    return "SELECT " + v2("C.VALOR_TROCO") + " \"ValorTroco\", C.ID_CUPOM\n"
           "  FROM VELTA_PDV.CUPOM C\n"
           " WHERE C.ID_CUPOM = :P_ID_CUPOM";
}

// MAX without a GROUP BY returns a row even when no item matches, with a Null id. A caller has to
// test the value for Null; testing for an empty result would find a 900 item in every coupon.
std::string ExisteCST900() {
    return "SELECT MAX(I.ID_CUPOM_ITEM) ID_CUPOM_ITEM\n"
           "  FROM VELTA_PDV.CUPOM_ITEM I\n"
           " WHERE I.ID_CUPOM = :P_ID_CUPOM AND I.ICMS_CST = '900'";
}

} // namespace PDV::sql
