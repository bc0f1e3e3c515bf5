/*
 * Builds the TX2 text of a sales coupon from database queries, posts it to the SAT through an HTTP
 * gateway client, reads back the delimited reply, records the outcome on the coupon and prints it.
 * TSAT drives one coupon or point of sale, while TF_SAT holds the queries and temporary folder
 * that all living TSATs share through F_SAT. A send runs in a fixed order: tags, post, storing the
 * text, checking the reply, consulting, then printing. The SELECT column aliases become the tag
 * names, so the SQL here defines the layout as much as the C++ does. Replies are read by field
 * position.
 */
#include "edoc/operations/U_SAT.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "core/utf.h"
#include "edoc/U_TX2.h"
#include "framework/CamposLinha.h"
#include "framework/ConexaoPropria.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "routines/FuncoesInterface.h"

namespace SAT {

namespace {

// Separates the lines inside one error message; it is a lone carriage return, without a line feed.
constexpr const char* kCR = "\r";

// Ids arrive as double and are bound as integers. Rounding rather than truncating keeps a value
// such as 122.9999999 from becoming 122.
core::Variant id(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

// Wraps an SQL expression, not a value, in the database's formatting function with 2 as the number
// of decimals. The text is pasted in whole, so a CASE or a subquery in parentheses works as well
// as a column.
std::string v2(const std::string& x) { return "VELTA_PDV.FORMAT_VALOR_NFCE(" + x + ", 2)"; }

// ICMS codes that get an origin tag. It is the union of kListaB and the six codes that sqlTagsItem
// sends as CSOSN_N10, so a code added to either of those has to be added here too.
const char* const kListaA =
    "('000','010','020','030','040','041','050','051','060','070','090','100','101','102','110','120','130',"
    "'140','141','150','151','160','170','190','200','201','202','210','220','230','240','241','250','251','260',"
    "'270','290','500','900')";
// Codes sent as a two-digit CST. None of them is in the CSOSN list of sqlTagsItem, which keeps
// CST_N07 and CSOSN_N10 from both appearing on one item.
const char* const kListaB =
    "('000','010','020','030','040','041','050','051','060','070','090','100','110','120','130','140','141',"
    "'150','151','160','170','190','200','210','220','230','240','241','250','251','260','270','290')";
// Codes that also carry the ICMS rate. They are the entries of kListaB ending in 00, 10, 20, 51,
// 70 or 90, plus '900'.
const char* const kListaC =
    "('000','010','020','051','070','090','100','110','120','151','170','190','200','210','220','251','270',"
    "'290','900')";

// The coupon with its point of sale's SAT settings, the company's SAT
// settings, whether a consumer is identified and the buyer's address (the
// rural property's when the coupon names one). The gateway columns set up
// the client on the SAT's address and port.
std::string sqlCupom() {
    // Shared by the four address columns, so that street, district, city and state come from the
    // same source and are never a mix of property and customer.
    const std::string propriedade = "C.ID_PROPRIEDADE_RURAL IS NOT NULL";
    return "SELECT C.ID_CUPOM, PDV.SEQUENCIAL_PDV, C.NUMERO_CUPOM, PDV.SAT_IP, PDV.SAT_PORTA, PDV.SAT_SERIE,\n"
           "       PDV.SAT_VERSAO, PDV.SAT_SIGN_AC, PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PA.SAT_DELIMITADOR,\n"
           "       PA.CNPJ_SOFTWARE_HOUSE, PA.SAT_ID_MODELO_DOCUMENTO,\n"
           "       CASE WHEN NVL(C.CPF, '00000000000') = '00000000000' THEN 0 ELSE 1 END INFORMADO_CLIENTE,\n"
           "       CASE WHEN " + propriedade + " THEN TRIM(PR.ENDERECO) ELSE TRIM(CL.ENDERECO) END CLI_END,\n"
           "       CASE WHEN " + propriedade + " THEN TRIM(PR.BAIRRO) ELSE TRIM(CL.BAIRRO) END CLI_BAIRRO,\n"
           "       CASE WHEN " + propriedade + " THEN CIP.DESCRICAO ELSE CL.CIDADE END CLI_MUNI,\n"
           "       CASE WHEN " + propriedade + " THEN CIP.UF ELSE CL.UF END CLI_UF,\n"
           "       PDV.SAT_IP EDOC_HOST, PDV.SAT_PORTA EDOC_PORTA, PA.EDOC_GRUPO, PA.EDOC_USUARIO, PA.EDOC_SENHA,\n"
           "       PA.SAT_DELIMITADOR EDOC_DELIMITADOR, VELTA_PDV.SO_NUMERO(E.CGC) CNPJ\n"
           "  FROM VELTA_PDV.CUPOM C\n"
           "  JOIN VELTA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
           "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
           "  LEFT JOIN VELTA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL\n"
           "  LEFT JOIN VELTA_PDV.CEP CEP ON CEP.CEP = PR.CEP\n"
           "  LEFT JOIN VELTA_PDV.CIDADE CIP ON CIP.CODIGO_CIDADE = CEP.CODIGO_CIDADE\n"
           " WHERE C.ID_CUPOM = :ID_CUPOM";
}

// Same settings as sqlCupom, but found by point of sale alone. The filter has no company, so the
// ordering makes the row of the lowest company code the one that is read when several companies
// use the same number.
const char* const kSqlParametroPDV =
    "SELECT PDV.SAT_PORTA, PDV.SAT_IP, PDV.SEQUENCIAL_PDV, PDV.NFCE_IMPRESSORA, PDV.SAT_SERIE, PDV.FORMA_IMPRESSAO,\n"
    "       PDV.SAT_IP EDOC_HOST, PDV.SAT_PORTA EDOC_PORTA, PA.EDOC_GRUPO, PA.EDOC_USUARIO, PA.EDOC_SENHA,\n"
    "       PA.SAT_DELIMITADOR, PA.SAT_DELIMITADOR EDOC_DELIMITADOR, VELTA_PDV.SO_NUMERO(E.CGC) CNPJ\n"
    "  FROM VELTA_PDV.PDV PDV\n"
    "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = PDV.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = PDV.CODIGO_EMPRESA\n"
    " WHERE PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV\n"
    " ORDER BY PDV.CODIGO_EMPRESA";

// One row with the coupon's header, issuer, buyer and total tax tags. Aliases are quoted because
// Oracle would otherwise turn them into upper case, and GerarTags writes them out exactly as they
// are. A column that comes out NULL yields no tag.
std::string sqlTagsSAT() {
    // When this holds, the software house CNPJ, the issuer's CNPJ and the state registration are
    // replaced by fixed digits; the rest of the coupon keeps its real data.
    const std::string teste = "PA.IDENTIFICACAO_AMBIENTE_NFCE = 2";
    // A missing CPF and eleven zeros both count as an unidentified buyer, the same test that
    // sqlCupom uses for INFORMADO_CLIENTE.
    const std::string anonimo = "NVL(C.CPF, '00000000000') = '00000000000'";
    const std::string prop = "C.ID_PROPRIEDADE_RURAL IS NOT NULL";
    // Builds one address column: nothing for an unidentified buyer, p for a rural property, c for
    // the customer. The fragment ends in a comma, so another column has to follow it.
    auto endereco = [&](const std::string& p, const std::string& c, const std::string& nome) {
        return "       CASE WHEN " + anonimo + " THEN NULL WHEN " + prop + " THEN " + p + " ELSE " + c + " END \"" +
               nome + "\",\n";
    };
    // C.CPF holds either kind of document, told apart by length: 14 characters go to CNPJ_E02 and
    // fewer to CPF_E03. A property with its own CNPJ takes over CNPJ_E02 and silences CPF_E03, so
    // at most one of them is filled. Without such a CNPJ, a customer whose UF is 'EX' gets
    // neither.
    return "SELECT TRIM(PDV.SAT_VERSAO) \"versaoDadosEnt_A03\",\n"
           "       CASE WHEN " + teste + " THEN '22222222222222' ELSE PA.CNPJ_SOFTWARE_HOUSE END \"CNPJ_B11\",\n"
           "       TRIM(PDV.SAT_SIGN_AC) \"signAC_B12\",\n"
           "       LPAD(TO_CHAR(PDV.SEQUENCIAL_PDV), 3, '0') \"numeroCaixa_B14\",\n"
           "       CASE WHEN " + teste + " THEN '11111111111111' ELSE LPAD(VELTA_PDV.SO_NUMERO(E.CGC), 14, '0') END "
           "\"CNPJ_C02\",\n"
           "       CASE WHEN " + teste + " THEN '111111111111' ELSE NVL(VELTA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ') "
           "END \"IE_C12\",\n"
           // No municipal registration nor ISSQN regime: the coupons sell goods.
           "       NULL \"IM_C13\",\n"
           "       NULL \"cRegTribISSQN_C15\",\n"
           "       'N' \"indRatISSQN_C16\",\n"
           "       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL\n"
           "            THEN CASE WHEN LENGTH(C.CPF) = 14 AND NOT " + anonimo + " AND NVL(CL.UF, ' ') <> 'EX'\n"
           "                      THEN C.CPF END\n"
           "            WHEN C.CPF IS NOT NULL THEN VELTA_PDV.SO_NUMERO(PR.CNPJ_PROPRIEDADE) END \"CNPJ_E02\",\n"
           "       CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL AND LENGTH(C.CPF) < 14 AND NOT " + anonimo + "\n"
           "             AND NVL(CL.UF, ' ') <> 'EX' THEN C.CPF END \"CPF_E03\",\n"
           "       CL.RAZAO_SOCIAL \"XNOME_E04\",\n" +
           endereco("TRIM(PR.ENDERECO)", "TRIM(CL.ENDERECO)", "xLgr_G02") +
           endereco("NVL(TRIM(PR.NUMERO), 'S/N')", "NVL(TRIM(CL.NUMERO), 'S/N')", "nro_G03") +
           endereco("TRIM(PR.BAIRRO)", "TRIM(CL.BAIRRO)", "xBairro_G05") +
           endereco("INITCAP(CIP.DESCRICAO)", "INITCAP(CL.CIDADE)", "xMun_G06") +
           endereco("CIP.UF", "CL.UF", "UF_G07") +
           "       " + v2("(SELECT SUM(CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN I.VALOR_APROXIMADO_TRIBUTOS"
                         " ELSE NVL(I.VALOR_TOTAL_TRIBUTOS, 0) END) FROM VELTA_PDV.CUPOM_ITEM I"
                         " WHERE I.ID_CUPOM = C.ID_CUPOM)") + " \"vCFeLei12741_W22\",\n"
           "       'FIM' FIM\n"
           "  FROM VELTA_PDV.CUPOM C\n"
           "  JOIN VELTA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
           "  JOIN VELTA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
           "  LEFT JOIN VELTA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL\n"
           "  LEFT JOIN VELTA_PDV.CEP CEP ON CEP.CEP = PR.CEP\n"
           "  LEFT JOIN VELTA_PDV.CIDADE CIP ON CIP.CODIGO_CIDADE = CEP.CODIGO_CIDADE\n"
           " WHERE C.ID_CUPOM = :ID_CUPOM";
}

// One row per coupon item, in the order of ID_CUPOM_ITEM. The conditional tags rely on CASE
// without ELSE: where the condition fails the column is NULL and GerarTags leaves the tag out.
std::string sqlTagsItem() {
    // A column that has a value only when cond holds. It ends in a comma, which is why the 'FIM'
    // column can close the list.
    auto quando = [](const std::string& cond, const std::string& valor, const char* nome) {
        return "       CASE WHEN " + cond + " THEN " + valor + " END \"" + nome + "\",\n";
    };
    // The five columns of one contribution, for PIS or COFINS according to t, which is also the
    // prefix of the item's columns. qtd2 formats the quantity with 2 decimals; otherwise NULL is
    // passed as the number of decimals.
    auto pisCofins = [&](const std::string& t, const char* cst, const char* vbc, const char* p, const char* qbc,
                         const char* valiq, bool qtd2) {
        // Codes taxed on a base value: 01, 02 and whatever is not listed, such as 49 or 99. Code
        // 03 is charged by quantity instead and fills the other pair of tags, while 04, 06, 07, 08
        // and 09 send the code alone. The rate is divided by 100, so 1.65 goes out as 0.0165.
        const std::string base = "(I." + t + "_CST IN ('01','02') OR I." + t +
                                 "_CST NOT IN ('01','02','03','04','06','07','08','09'))";
        std::string s = "       I." + t + "_CST \"" + cst + "\",\n";
        s += quando(base, v2("I." + t + "_BASE_CALCULO"), vbc);
        s += quando(base, "VELTA_PDV.FORMAT_VALOR_NFCE(I." + t + "_ALIQUOTA / 100, 4)", p);
        s += quando("I." + t + "_CST = '03'",
                    qtd2 ? v2("I.QUANTIDADE") : std::string("VELTA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, NULL)"), qbc);
        s += quando("I." + t + "_CST = '03'", v2("I." + t + "_VALOR"), valiq);
        return s;
    };
    // The item number is counted, not stored: items with ids 50, 57 and 58 become 1, 2 and 3.
    // Discounts and surcharges add the item's own share to the one coming from the sale, and are
    // left out when both are zero. For ICMS code '060' the origin comes from I.ORIGEM and CST_N07
    // gets the last two digits, '60'.
    std::string s =
        "SELECT TO_CHAR((SELECT COUNT(*) FROM VELTA_PDV.CUPOM_ITEM I2\n"
        "                 WHERE I2.ID_CUPOM = I.ID_CUPOM AND I2.ID_CUPOM_ITEM <= I.ID_CUPOM_ITEM)) \"nItem_H02\",\n"
        "       P.CODIGO_PRODUTO \"cProd_I02\",\n"
        "       P.DESCRICAO \"xProd_I04\",\n"
        "       CASE WHEN CF.CODIGO_NCM = '99' THEN '99'\n"
        "            ELSE LPAD(TRIM(REPLACE(CF.CODIGO_NCM, '.', '')), 8, '0') END \"NCM_I05\",\n"
        "       LPAD(TRIM(REPLACE(CF.CODIGO_CEST, '.', '')), 7, '0') \"CEST_I05C\",\n"
        "       TO_CHAR(I.CODIGO_NATUREZA_OPERACAO) \"CFOP_I06\",\n"
        "       P.CODIGO_UNIDADE_MEDIDA \"uCom_I07\",\n"
        "       VELTA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) \"qCom_I08\",\n"
        "       " + v2("I.VALOR_UNITARIO") + " \"vUnCom_I09\",\n"
        "       'A' \"indRegra_I11\",\n"
        "       CASE WHEN NVL(I.VALOR_DESCONTO, 0) = 0 AND NVL(I.VALOR_DESCONTO_VENDA, 0) = 0 THEN NULL\n"
        "            ELSE " + v2("NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0)") + " END \"vDesc_I12\",\n"
        "       CASE WHEN NVL(I.VALOR_ACRESCIMO, 0) = 0 AND NVL(I.VALOR_ACRESCIMO_VENDA, 0) = 0 THEN NULL\n"
        "            ELSE " + v2("NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0)") + " END \"vOutro_I13\",\n"
        "       " + v2("CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN I.VALOR_APROXIMADO_TRIBUTOS"
                     " ELSE I.VALOR_TOTAL_TRIBUTOS END") + " \"VITEM12741_M02\",\n" +
        quando(std::string("I.ICMS_CST IN ") + kListaA, "TO_CHAR(CASE WHEN I.ORIGEM = 9 THEN 0 ELSE I.ORIGEM END)",
               "Orig_N06") +
        quando(std::string("I.ICMS_CST IN ") + kListaB, "SUBSTR(I.ICMS_CST, 2, 2)", "CST_N07") +
        quando(std::string("I.ICMS_CST IN ") + kListaC, v2("I.ICMS_ALIQUOTA"), "pICMS_N08") +
        // The simple regime's code as the layout takes it: all three digits.
        quando("I.ICMS_CST IN ('101','102','201','202','500','900')", "I.ICMS_CST", "CSOSN_N10") +
        pisCofins("PIS", "CST_Q07", "vBC_Q08", "pPIS_Q09", "qBCProd_Q11", "vAliqProd_Q12", false) +
        pisCofins("COFINS", "CST_S07", "vBC_S08", "pCOFINS_S09", "qBCProd_S11", "vAliqProd_S12", true) +
        "       'FIM' FIM\n"
        "  FROM VELTA_PDV.CUPOM_ITEM I\n"
        "  LEFT JOIN VELTA_PDV.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
        "  LEFT JOIN VELTA_PDV.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL\n"
        " WHERE I.ID_CUPOM = :ID_CUPOM\n"
        " ORDER BY I.ID_CUPOM_ITEM";
    return s;
}

// One row per payment. Code '01' is reported as the amount handed over, so a stored 42.00 with
// 8.00 of change goes out as 50.00. Rows of origin 'T' count only with a 'CRT' operation and no
// 'CNC' one, and never with code '01'; rows of origin 'M' or none always count.
std::string sqlRecebimentos() {
    return "SELECT FP.CODIGO_FORMA_PGTO_SEFAZ \"cMP_WA03\",\n"
           "       " + v2("CASE WHEN FP.CODIGO_FORMA_PGTO_SEFAZ = '01' THEN R.VALOR + NVL(C.VALOR_TROCO, 0) ELSE R.VALOR END") +
           " \"vMP_WA04\",\n"
           "       'FIM' FIM\n"
           "  FROM VELTA_PDV.CUPOM_RECEBIMENTO R\n"
           "  JOIN VELTA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM\n"
           "  LEFT JOIN VELTA_PDV.FORMA_PAGAMENTO FP ON FP.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO\n"
           " WHERE R.ID_CUPOM = :ID_CUPOM\n"
           "   AND ((R.ORIGEM = 'T' AND NVL(FP.CODIGO_FORMA_PGTO_SEFAZ, ' ') <> '01'\n"
           "         AND EXISTS (SELECT 1 FROM VELTA_PDV.TEF_OPERACAO T\n"
           "                      WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TEF_TIPO = 'CRT')\n"
           "         AND NOT EXISTS (SELECT 1 FROM VELTA_PDV.TEF_OPERACAO T\n"
           "                          WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TEF_TIPO = 'CNC'))\n"
           "        OR NVL(R.ORIGEM, 'M') = 'M')\n"
           " ORDER BY R.ID_CUPOM_RECEBIMENTO";
}

// Exactly 44 ASCII digits. ImprimirCFE puts the key into a query string and a file name, so no
// separator or path character may get through.
bool chaveValida(const std::string& chave) {
    if (chave.size() != 44) return false;
    for (char c : chave)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string origem(const std::string& url) {
    const auto p = url.find("://");
    if (p == std::string::npos) return {};
    const std::string resto = url.substr(p + 3);
    return url.substr(0, p + 3) + resto.substr(0, resto.find('/'));
}

// Guards the lookup and creation in F_SAT. It does not cover later use of the shared form's
// queries.
std::mutex& mutexForm() {
    static std::mutex m;
    return m;
}

// Weak on purpose: it finds the form while some TSAT holds it but does not keep it alive, so the
// connection and the folder go when the last holder does. Use it only with mutexForm locked.
std::weak_ptr<TF_SAT>& formAtual() {
    static std::weak_ptr<TF_SAT> f;
    return f;
}

} // namespace

// Replaces the accented letters of the table with plain ones and leaves other bytes as they are.
// Both the input and this source must be UTF-8, since the comparison is byte by byte: "São"
// becomes "Sao".
std::string ReplaceCaracteres(std::string_view valor) {
    // Each entry: the letter in UTF-8 and its replacement.
    static const std::pair<std::string_view, char> tabela[] = {
        {"á", 'a'}, {"ç", 'c'}, {"é", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ú", 'u'}, {"à", 'a'}, {"è", 'e'},
        {"ì", 'i'}, {"ò", 'o'}, {"ù", 'u'}, {"â", 'a'}, {"ê", 'e'}, {"î", 'i'}, {"ô", 'o'}, {"û", 'u'},
        {"ã", 'a'}, {"õ", 'o'}, {"ë", 'e'}, {"ü", 'u'}, {"Á", 'A'}, {"Ç", 'C'}, {"É", 'E'}, {"Í", 'I'},
        {"Ó", 'O'}, {"Ú", 'U'}, {"À", 'A'}, {"È", 'E'}, {"Ì", 'I'}, {"Ò", 'O'}, {"Ù", 'U'}, {"Â", 'A'},
        {"Ê", 'E'}, {"Î", 'I'}, {"Ô", 'O'}, {"Û", 'U'}, {"Ã", 'A'}, {"Õ", 'O'}, {"Ë", 'E'}, {"Ü", 'U'},
        {"º", '.'}, {"ª", '.'},
    };
    std::string r;
    // Enough for the whole result, as a replacement turns two bytes into one and nothing grows.
    r.reserve(valor.size());
    std::size_t i = 0;
    while (i < valor.size()) {
        bool trocado = false;
        // Every letter of the table takes two bytes in UTF-8.
        if (i + 1 < valor.size() && (static_cast<unsigned char>(valor[i]) & 0xE0) == 0xC0) {
            const std::string_view par = valor.substr(i, 2);
            for (const auto& [de, para] : tabela)
                if (par == de) {
                    r += para;
                    i += 2;
                    trocado = true;
                    break;
                }
        }
        // A two-byte letter missing from the table, such as ñ, is copied one byte per turn. Its
        // second byte does not look like a lead byte, so it cannot start a false match.
        if (!trocado) r += valor[i++];
    }
    return r;
}

// ---- TF_SAT --------------------------------------------------------------------------------------

TF_SAT::TF_SAT(db::Database* conexao)
    : Q_PDV_CUPOM("Q_PDV_CUPOM"), Q_PDV_CUPOM_DBE("Q_PDV_CUPOM_DBE"), Q_PARAMETRO_PDV("Q_PARAMETRO_PDV"),
      Q_TagsSAT("Q_TagsSAT"), Q_TagsSatItem("Q_TagsSatItem"), Q_TagsRecebCupom("Q_TagsRecebCupom") {
    // A connection handed in is only borrowed and has to outlive this form, whose destructor still
    // closes queries on it. With null, the form opens its own and holds it in propria_.
    if (conexao) {
        conexao_ = conexao;
    } else {
        propria_ = framework::AbreConexaoPropria("ConexaoSAT");
        conexao_ = propria_.get();
    }
    const std::pair<db::Query*, std::string> consultas[] = {
        {&Q_PDV_CUPOM, sqlCupom()},          {&Q_PARAMETRO_PDV, kSqlParametroPDV},
        {&Q_TagsSAT, sqlTagsSAT()},          {&Q_TagsSatItem, sqlTagsItem()},
        {&Q_TagsRecebCupom, sqlRecebimentos()},
    };
    for (const auto& [q, sql] : consultas) {
        q->setDatabase(conexao_);
        q->setSql(sql);
    }
    // This query has the same SQL as Q_PDV_CUPOM but runs on the module's connection, not on
    // conexao_; that is the choice TSAT makes with tipoConexao.
    framework::NaConexaoModulo(Q_PDV_CUPOM_DBE);
    Q_PDV_CUPOM_DBE.setSql(sqlCupom());
}

// Queries are closed while the connection still exists. The folder goes with the PDFs in it, and
// the error_code overload keeps a failed removal from throwing out of a destructor.
TF_SAT::~TF_SAT() {
    fechaConsultas();
    std::error_code ec;
    if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ec);
}

void TF_SAT::fechaConsultas() {
    for (db::Query* q : {&Q_PDV_CUPOM, &Q_PDV_CUPOM_DBE, &Q_PARAMETRO_PDV, &Q_TagsSAT, &Q_TagsSatItem,
                         &Q_TagsRecebCupom}) {
        // Each close has its own try so that one failure does not leave the remaining queries
        // open. Nothing may escape, because destructors and a catch block call this.
        try {
            q->close();
        } catch (...) {
        }
    }
}

// Creates the folder on first need and reuses it afterwards, or makes another if it has
// disappeared meanwhile. The path ends in a slash, so callers append the file name directly.
std::string TF_SAT::pastaTemporaria() {
    if (!pasta_.empty() && std::filesystem::is_directory(pasta_)) return pasta_;
    // mkdtemp overwrites the six X characters in place, hence the writable string, and creates the
    // folder for the current user only.
    std::string modelo = io::joinPath(io::tempFolder(), "velta-sat-XXXXXX");
    if (!mkdtemp(modelo.data())) throw core::Exception("Não foi possível criar a pasta temporária.");
    pasta_ = modelo + "/";
    return pasta_;
}

// Appends one "name=value" line per column of the current row, in SELECT order, so reordering
// columns reorders the document. Moving between rows is the caller's job. Accents are removed
// before ValorTX2 prepares the value.
void TF_SAT::GerarTags(std::vector<std::string>& arquivo, const db::DataSet& Q_Tags) {
    for (int i = 0; i < Q_Tags.fieldCount(); ++i) {
        const db::Field& f = Q_Tags.field(i);
        // Marks the end of the tags. A column placed after FIM in the SQL never reaches the
        // document.
        if (core::upper(f.fieldName()) == "FIM") break;
        if (f.isNull()) continue;
        arquivo.push_back(f.fieldName() + "=" + TX2::ValorTX2(ReplaceCaracteres(f.asString())));
    }
}

// Returns the living form or creates one. conexao counts only on creation: while a form exists,
// later callers share it along with the connection it was built on. The lock keeps two threads
// from each creating one.
std::shared_ptr<TF_SAT> F_SAT(db::Database* conexao) {
    std::lock_guard<std::mutex> trava(mutexForm());
    std::shared_ptr<TF_SAT> f = formAtual().lock();
    if (!f) {
        f = std::make_shared<TF_SAT>(conexao);
        formAtual() = f;
    }
    return f;
}

// ---- TSAT ----------------------------------------------------------------------------------------

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao, db::Database* conexaoPDV) : form_(F_SAT(conexaoPDV)) {
    // The default way of printing a PDF. ImprimirCFE calls it through this member, so it can be
    // replaced after construction.
    imprimeArquivo = [](const std::string& f) { return Funcoes::ImprimeArquivo(f); };
    db::Query& q = tipoConexao == TTipoConexao::tcDBE ? form_->Q_PDV_CUPOM : form_->Q_PDV_CUPOM_DBE;
    // The query belongs to the shared form and may still be open from an earlier TSAT, so it is
    // closed before the new id is bound.
    q.close();
    q.paramByName("ID_CUPOM").setValue(id(id_cupom));
    q.open();
    // Pairs a required column with the message for its absence. The arrays are checked in order
    // and the first empty column decides which message is thrown.
    struct Exigido {
        const char* coluna;
        const char* mensagem;
    };
    static constexpr Exigido exigidos[] = {
        {"SAT_DELIMITADOR",
         "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
         "velta_pdv.parametros campo sat_delimitador."},
        {"CNPJ_SOFTWARE_HOUSE", "O CNPJ da Software House não está parametrizado."},
        {"SAT_VERSAO", "A versão do SAT utilizado não está parametrizada."},
        {"SAT_ID_MODELO_DOCUMENTO", "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"SAT_SIGN_AC", "A assinatura do SAT não está parametrizada."},
    };
    static constexpr Exigido cliente[] = {
        {"CLI_UF", "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {"CLI_MUNI", "O município do cliente não foi informado. Por favor verifique se o município está informado no "
                     "cadastro do cliente."},
        {"CLI_BAIRRO", "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no "
                       "cadastro do cliente."},
        {"CLI_END", "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no "
                    "cadastro do cliente."},
    };
    // A throw from these checks means ~TSAT does not run, as the object was never completed; form_
    // is still released, and if it was the last holder the form closes its own queries.
    if (campos::textoAparado(q, "SAT_PORTA").empty() || campos::textoAparado(q, "SAT_IP").empty())
        throw core::Exception("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, "
                              "aba SAT.");
    for (const Exigido& e : exigidos)
        if (campos::textoAparado(q, e.coluna).empty()) throw core::Exception(e.mensagem);
    // An unidentified buyer sends no address, so a blank one is accepted in that case only.
    if (campos::textoAparado(q, "INFORMADO_CLIENTE") == "1")
        for (const Exigido& e : cliente)
            if (campos::textoAparado(q, e.coluna).empty()) throw core::Exception(e.mensagem);
    // This text is both the IdIntegracao sent in the document and the id used to consult it later,
    // so the two must keep the same format.
    FIdCupom = std::to_string(std::llround(id_cupom));
    FNumeroCupom = campos::textoAparado(q, "NUMERO_CUPOM");
    configura(q);
}

// Set-up without a coupon. FIdCupom is not assigned here, so this form suits CancelarCFESAT and
// ImprimirCFE, which work from an access key; sending and consulting need the coupon constructor.
TSAT::TSAT(SoPDV pdv, db::Database* conexaoPDV) : form_(F_SAT(conexaoPDV)) {
    imprimeArquivo = [](const std::string& f) { return Funcoes::ImprimeArquivo(f); };
    db::Query& q = form_->Q_PARAMETRO_PDV;
    q.close();
    q.paramByName("SEQUENCIAL_PDV").setValue(id(pdv.sequencialPDV));
    q.open();
    if (campos::textoAparado(q, "SAT_PORTA").empty() || campos::textoAparado(q, "SAT_IP").empty())
        throw core::Exception("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, "
                              "aba SAT.");
    configura(q);
}

TSAT::~TSAT() {
    // The shared worker goes with the last TSAT that holds it.
    form_->fechaConsultas();
}

// Copies the settings out of the open row, so they remain valid when the shared query is closed or
// reopened by another TSAT. It also creates the gateway client that each request here goes
// through.
void TSAT::configura(const db::DataSet& q) {
    FPortaSat = campos::textoAparado(q, "SAT_PORTA");
    FIpSat = campos::textoAparado(q, "SAT_IP");
    FSerie = campos::textoAparado(q, "SAT_SERIE");
    FSequencialPDV = campos::numero(q, "SEQUENCIAL_PDV");
    // Read with texto instead of textoAparado, since blanks may be part of a delimiter.
    FDelimitador = campos::texto(q, "SAT_DELIMITADOR");
    FNomeImpressora = campos::textoAparado(q, "NFCE_IMPRESSORA");
    FFormaImpressao = campos::textoAparado(q, "FORMA_IMPRESSAO");
    cliente_ = std::make_unique<ClienteEDoc::ClienteManagerEDoc>();
    cliente_->configurarDe(q);
}

// Throws if the reply contains "EXCEPTION" in any case, and otherwise does nothing. The first two
// fields are dropped from the message: with ";" as delimiter, "EXCEPTION;X;falha" reports "falha".
// With fewer delimiters, it keeps what follows the last one found.
void TSAT::excecao(const std::string& retorno) const {
    if (core::upper(retorno).find("EXCEPTION") == std::string::npos) return;
    std::string resto = retorno;
    for (int i = 0; i < 2; ++i) {
        const std::size_t p = resto.find(FDelimitador);
        if (p == std::string::npos || FDelimitador.empty()) break;
        resto = resto.substr(p + FDelimitador.size());
    }
    throw core::Exception(cliente_->ocultaSenha(" " + resto));
}

// Splits a reply into at least maximo fields. A reply without the delimiter is taken as a
// configuration mismatch and throws, which also covers an empty reply.
std::vector<std::string> TSAT::separa(const std::string& retorno, int maximo) const {
    if (FDelimitador.empty() || retorno.find(FDelimitador) == std::string::npos)
        throw core::Exception("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está "
                              "diferente do Delimitador configurado no NeverStop, por favor verifique.");
    std::string t = retorno;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    auto campos = ClienteEDoc::SeparaCampos(t, FDelimitador, maximo);
    // Pads a short reply with empty strings, so that callers can index up to maximo - 1 without
    // checking. It never shortens the list.
    campos.resize(static_cast<std::size_t>(std::max<int>(maximo, static_cast<int>(campos.size()))));
    return campos;
}

// Rebuilds rCFe.NFCe from nothing on each call. A coupon with two items and one payment gives the
// header lines, INCLUIR and the coupon tags, two INCLUIRITEM to SALVARITEM blocks, one PAGAMENTO
// block and finally SALVAR. Each block has to be closed before the next opens.
void TSAT::GerarTX2Sat(int, PDV::TNFCe& rCFe, const db::DataSet& q_Parametros, ui::ProgressLog*) {
    TF_SAT& f = *form_;
    rCFe.NFCe.clear();
    std::vector<std::string>& l = rCFe.NFCe;
    l.push_back("Formato=tx2");
    l.push_back("IdIntegracao=" + FIdCupom);
    l.push_back("INCLUIR");
    auto abre = [&](db::Query& q) {
        q.close();
        q.paramByName("ID_CUPOM").setAsString(FIdCupom);
        q.open();
    };
    try {
        abre(f.Q_TagsSAT);
        TF_SAT::GerarTags(l, f.Q_TagsSAT);
        abre(f.Q_TagsSatItem);
        for (f.Q_TagsSatItem.first(); !f.Q_TagsSatItem.eof(); f.Q_TagsSatItem.next()) {
            l.push_back("INCLUIRITEM");
            TF_SAT::GerarTags(l, f.Q_TagsSatItem);
            l.push_back("SALVARITEM");
        }
        abre(f.Q_TagsRecebCupom);
        for (f.Q_TagsRecebCupom.first(); !f.Q_TagsRecebCupom.eof(); f.Q_TagsRecebCupom.next()) {
            l.push_back("INCLUIRPARTE=PAGAMENTO");
            TF_SAT::GerarTags(l, f.Q_TagsRecebCupom);
            l.push_back("SALVARPARTE=PAGAMENTO");
        }
    } catch (...) {
        // The three queries are shared, so a failure halfway must not leave them open; the
        // original exception then continues to the caller.
        f.fechaConsultas();
        throw;
    }
    f.Q_TagsSAT.close();
    f.Q_TagsSatItem.close();
    f.Q_TagsRecebCupom.close();
    // The printer is named in the document only for print form "E", the same value that makes
    // ImprimirCFE print through the gateway. It has to come before SALVAR, which ends the
    // document.
    if (campos::textoAparado(q_Parametros, "FORMA_IMPRESSAO") == "E" &&
        !campos::textoAparado(q_Parametros, "NFCE_IMPRESSORA").empty())
        l.push_back("Impressora=" + TX2::ValorTX2(campos::textoAparado(q_Parametros, "NFCE_IMPRESSORA")));
    l.push_back("SALVAR");
}

// Sends the coupon and returns the state found by the consultation that follows. Any refusal or
// failure before printing arrives as a core::Exception; after a normal return, FFalhaImpressao
// tells whether printing failed.
TRetornoManager TSAT::enviarCFESat(int vExisteCST900, PDV::TNFCe& rCFe, const db::DataSet& q_Parametros,
                                   ui::ProgressLog* mmFita) {
    try {
        GerarTX2Sat(vExisteCST900, rCFe, q_Parametros, mmFita);
        ClienteEDoc::Formulario corpo(ClienteEDoc::Formulario::Forma::TextoLivre);
        for (const std::string& l : rCFe.NFCe) corpo.linha(l);
        const std::string r = cliente_->postar("nfce/envia", corpo);
        // The text is stored before the reply is examined, so TXT2 holds what was sent even when
        // the SAT refuses it. The block commits by itself, together with whatever else is pending
        // on this connection.
        try {
            db::Query q;
            q.setDatabase(&form_->conexao());
            q.setSql("BEGIN\n  UPDATE VELTA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM;\n  COMMIT;\nEND;");
            q.paramByName("TXT2").setAsMemo(TX2::TextoTX2(rCFe.NFCe));
            q.paramByName("ID_CUPOM").setAsString(FIdCupom);
            q.execSQL();
        } catch (const std::exception& e) {
            throw core::Exception(std::string("Erro ao atualizar o TX2!") + kCR + e.what());
        }
        // Comes before separa because an error reply has another layout, and its fields would be
        // mistaken for protocol, key, status and description.
        excecao(r);
        if (core::trim(r).empty())
            throw core::Exception("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT");
        const auto c = separa(r, 4);
        FProtocolo = c[0];
        FChave = c[1];
        FStat = c[2];
        FDescricao = c[3];
        // Only "06000" counts as authorised here; any other status throws with the full reply in
        // the message.
        if (FStat != "06000") throw core::Exception("Problema ao Enviar CFe ao SAT: " + r);
        // The send reply lacks the number, date and time of the document. The consultation fetches
        // them and also writes the new state to the coupon, so this has to come before printing.
        TRetornoManager resultado = ConsultarCFeSAT();
        // The CF-e is authorised whatever becomes of its print: a print that
        // did not happen is kept for the caller to report, not an error of the send.
        FFalhaImpressao.clear();
        try {
            ImprimirCFE(FChave);
        } catch (const std::exception& e) {
            FFalhaImpressao = e.what();
        }
        return resultado;
    } catch (const std::exception& e) {
        // Whatever std::exception arrives leaves as core::Exception, so the more specific type
        // thrown by the consultation is not visible to callers of this method. The password is
        // masked over the whole joined message.
        throw core::Exception(cliente_->ocultaSenha(
            std::string("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.") + kCR + e.what()));
    }
}

// Looks the coupon up by FIdCupom, refreshes the key, status, number, date and time fields from
// the reply, and saves a recognised state through AtualizarSituacaoCupom. It therefore writes to
// the database as well as reading.
TRetornoManager TSAT::ConsultarCFeSAT() {
    const std::string r = cliente_->consultarSat(FIdCupom);
    if (core::trim(r).empty())
        throw core::Exception("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT");
    // Tested before excecao so that a coupon unknown to the SAT gets its own exception type, which
    // callers can tell apart from a failure.
    if (core::upper(r).find(core::upper("Nenhum registro foi encontrado")) != std::string::npos)
        throw TRegistroNaoEncontrado("O Cupom Consultado não foi encontrado no SAT.");
    excecao(r);
    const auto c = separa(r, 11);
    FChave = c[0];
    FStat = c[2];
    std::string data;
    for (char ch : c[4])
        if (ch != '-') data += ch;
    // With the hyphens gone, YYYY-MM-DD and YYYYMMDD are both eight characters and become
    // DD/MM/YYYY, the mask used when saving. Another length is kept as it came.
    FDataEmissao = data.size() == 8 ? data.substr(6, 2) + "/" + data.substr(4, 2) + "/" + data.substr(0, 4) : data;
    FHoraEmissao = c[5];
    // Six characters without a colon are HHMMSS, so 143005 becomes 14:30:05. A time that already
    // has colons is left alone.
    if (FHoraEmissao.size() == 6 && FHoraEmissao.find(':') == std::string::npos)
        FHoraEmissao = FHoraEmissao.substr(0, 2) + ":" + FHoraEmissao.substr(2, 2) + ":" + FHoraEmissao.substr(4, 2);
    FNumeroCupomConsulta = c[6];
    FNumeroCupom = c[6];
    FDescricao = c[9];

    TRetornoManager rm;
    rm.numero_documento = FNumeroCupomConsulta;
    rm.chaveAcesso = FChave;
    // Translates the SAT status into the coupon's state letter and return code: 06000 gives A and
    // 100, 07000 gives C and 101. For any other status situacao stays empty, which makes the
    // update below do nothing.
    if (FStat == "06000") {
        rm.situacao = "A";
        rm.codigoRetorno = "100";
        rm.descricaoRetorno = "Autorizado o uso da CFe pelo SAT.";
    } else if (FStat == "07000") {
        rm.situacao = "C";
        rm.codigoRetorno = "101";
        rm.descricaoRetorno = "Cancelamento Homologado pelo SAT.";
    }
    rm.dataAutorizacao = FDataEmissao + (FHoraEmissao.empty() ? "" : " " + FHoraEmissao);
    AtualizarSituacaoCupom(rm.situacao);
    return rm;
}

// Saves the state with the key, number and series taken from the last consultation, so those
// fields must already be filled.
void TSAT::AtualizarSituacaoCupom(const std::string& situacao) {
    // A reply of another state says nothing of the coupon: its state stays.
    if (situacao.empty()) return;
    db::Query q;
    q.setDatabase(&form_->conexao());
    // The WHERE skips a coupon already in this state, so consulting again changes nothing. The
    // authorisation date is set only on the first move to 'A'; a later cancellation keeps it. The
    // block commits by itself.
    q.setSql("BEGIN\n"
             "  UPDATE VELTA_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_ACESSO,\n"
             "         NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO, SERIE_NFE = :SERIE_NFE,\n"
             "         DATA_AUTORIZACAO = CASE WHEN :SITUACAO = 'A' AND DATA_AUTORIZACAO IS NULL\n"
             "                                 THEN TO_DATE(:DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')\n"
             "                                 ELSE DATA_AUTORIZACAO END\n"
             "   WHERE ID_CUPOM = :ID_CUPOM AND NVL(SITUACAO, ' ') <> :SITUACAO;\n"
             "  COMMIT;\n"
             "END;");
    q.paramByName("SITUACAO").setAsString(situacao);
    q.paramByName("CHAVE_ACESSO").setAsString(FChave);
    // Only a purely numeric number is stored, with leading zeros lost: "000123" is saved as 123.
    // An empty or mixed one is saved as NULL.
    const std::string numero = core::trim(FNumeroCupomConsulta);
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos)
        q.paramByName("NUMERO_DOCUMENTO").setValue(core::Variant());
    else
        q.paramByName("NUMERO_DOCUMENTO").setAsLargeInt(std::atoll(numero.c_str()));
    q.paramByName("SERIE_NFE").setAsString(FSerie);
    // The TO_DATE mask includes the time, so a missing time is sent as midnight. Without a date
    // the whole parameter is NULL.
    const std::string data = FDataEmissao + " " + (FHoraEmissao.empty() ? "00:00:00" : FHoraEmissao);
    q.paramByName("DATA_AUTORIZACAO").setValue(FDataEmissao.empty() ? core::Variant() : core::Variant(data));
    q.paramByName("ID_CUPOM").setAsString(FIdCupom);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Falha ao atualizar o cupom! ") + e.what());
    }
}

// Asks the gateway to cancel by access key. A refusal does not throw: it comes back with situacao
// empty and the reason in descricaoRetorno, so callers have to check. The coupon row is not
// touched here; ConsultarCFeSAT is what records state C.
TRetornoManager TSAT::CancelarCFESAT(const std::string& Chave_Acesso, const std::string&) {
    ClienteEDoc::Formulario corpo(ClienteEDoc::Formulario::Forma::TextoLivre);
    corpo.linha("chavenota=" + Chave_Acesso);
    const std::string r = cliente_->postar("nfce/cancela", corpo);
    excecao(r);
    // The cancel reply has its own order: protocol, status, description. There is no key in second
    // place, unlike the reply to a send.
    const auto c = separa(r, 3);
    FProtocolo = c[0];
    FStat = c[1];
    FDescricao = c[2];
    TRetornoManager rm;
    rm.protocoloCancelamento = FProtocolo;
    rm.codigoRetorno = FStat;
    if (FStat == "07000") {
        rm.situacao = "C";
        rm.descricaoRetorno = FDescricao;
    } else {
        rm.descricaoRetorno = std::string(kCR) + " Problema ao Cancelar CFe pelo SAT. " + kCR + FStat + ": " + FDescricao;
    }
    return rm;
}

// Prints by one of two routes and returns the gateway's reply. Print form "E" leaves the printing
// to the gateway; any other form fetches a PDF and prints it from this machine.
std::string TSAT::ImprimirCFE(const std::string& chaveAcesso) {
    try {
        if (!chaveValida(chaveAcesso)) throw core::Exception("Chave de acesso inválida: " + chaveAcesso);
        if (FFormaImpressao == "E") {
            ClienteEDoc::ParametrosURL q("?ChaveNota=");
            q.valor(chaveAcesso).literal("&Url=0&ModoImpressao=impressora");
            // Without a configured name the parameter is left out instead of being sent empty.
            if (!FNomeImpressora.empty()) q.literal("&Impressora=").valor(FNomeImpressora);
            q.literal("&quantidade=1");
            return cliente_->imprime(ClienteEDoc::TipoDocumento::NFCe, q);
        }
        // Here Url=1 asks for the address of the PDF, so the reply is text to be followed, not the
        // document itself.
        ClienteEDoc::ParametrosURL q("?ChaveNota=");
        q.valor(chaveAcesso).literal("&Url=1&ModoImpressao=PDF");
        const std::string r = cliente_->imprime(ClienteEDoc::TipoDocumento::NFCe, q);
        // An error text has to be caught before the reply is treated as an address, or the message
        // shown would be about the gateway's address instead of the real cause.
        excecao(r);
        const std::string url = core::trim(r);
        // Only from the SAT's own gateway, only a PDF.
        if (origem(url) != cliente_->ServerURL())
            throw core::Exception("O endereço do PDF não pertence ao gateway do SAT: " + url);
        // The key names the file, so printing the same coupon again reuses the same path. The
        // folder lasts until the shared form is destroyed.
        const std::string arquivo = form_->pastaTemporaria() + chaveAcesso + ".pdf";
        cliente_->baixar(url, arquivo);
        std::ifstream in(arquivo, std::ios::binary);
        // A PDF starts with the five bytes "%PDF-". The count is checked as well, since a shorter
        // file would leave zeros in the buffer. Anything else, such as an error page, is deleted
        // and never reaches the printer.
        char cabeca[5] = {};
        in.read(cabeca, 5);
        if (in.gcount() != 5 || std::string(cabeca, 5) != "%PDF-") {
            in.close();
            std::error_code ec;
            std::filesystem::remove(arquivo, ec);
            throw core::Exception("O arquivo recebido do SAT não é um PDF.");
        }
        // An empty callback is treated as a failed print, because calling an empty std::function
        // would throw an unrelated error.
        if (!imprimeArquivo || !imprimeArquivo(arquivo))
            throw core::Exception("Não foi possível imprimir o arquivo " + arquivo + ".");
        return r;
    } catch (const std::exception& e) {
        // Messages here may quote a gateway reply or address, so the password is masked before
        // they leave the class.
        throw core::Exception(cliente_->ocultaSenha(e.what()));
    }
}

} // namespace SAT
