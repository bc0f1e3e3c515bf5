// The MDF-e text of layout 3.00 (unit U_TX2): the main block in its batch
// words, then one word pair per group row, from the tag queries below. Each
// query's aliases are the TX2 field names (quoted, so that their case stays);
// its last column is the row's key and writes no line.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"

namespace TX2 {

namespace {

// The zero before the point keeps a leading digit, so 0.5 becomes "0.50" and 1234.5 becomes
// "1234.50"; FM drops the padding blanks. The point in the mask does not follow the session's
// locale. A Null amount stays Null and writes no line, so fields that must appear wrap their
// expression in NVL first.
std::string dinheiro(const std::string& e) { return "TO_CHAR(" + e + ", 'FM9999999999990.00')"; }
// Works like dinheiro but with four decimals: 1234.5 becomes "1234.5000".
std::string peso(const std::string& e) { return "TO_CHAR(" + e + ", 'FM99999999990.0000')"; }
// Drops the time of day and gives the date as year-month-day; a Null date stays Null and writes no
// line.
std::string data(const std::string& e) { return "TO_CHAR(" + e + ", 'YYYY-MM-DD')"; }
// Strips exactly six characters (point, slash, hyphen, blank and both parentheses), so
// "12.345.678/0001-90" becomes "12345678000190". Letters and other signs stay. A value made up of
// these marks alone becomes Null in Oracle and so loses its line.
std::string digitos(const std::string& e) {
    return "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" + e +
           ", '.', ''), '/', ''), '-', ''), ' ', ''), '(', ''), ')', '')";
}
// LPAD also shortens: a number with more than n digits keeps its leftmost n, so with n = 8 the
// value 1234 gives "00001234" and 123456789 gives "12345678". Null stays Null.
std::string zeros(const std::string& e, int n) { return "LPAD(TO_CHAR(" + e + "), " + std::to_string(n) + ", '0')"; }

// "SELECT e1 "a1", e2 "a2" ..." from (expression, alias) pairs.
std::string selecao(std::initializer_list<std::pair<std::string, std::string>> campos) {
    // The pairs become the select list in the order given, and gerarLinhasTX2 writes its lines in
    // column order, so the order of the pairs is the order of the fields in the text.
    std::string r = "SELECT ";
    bool primeiro = true;
    for (const auto& [e, a] : campos) {
        if (!primeiro) r += ",\n       ";
        primeiro = false;
        // An empty alias leaves the expression bare, so the column keeps its database name; the
        // closing key column is passed this way. Other aliases are quoted because Oracle would
        // otherwise fold them to upper case and change the field names.
        r += e + (a.empty() ? std::string() : " \"" + a + "\"");
    }
    return r + "\n";
}

// The owner's fields of a vehicle of VELTA_FIS.MDFE_VEICULO X, under the
// field numbers of the traction vehicle or of a trailer.
std::vector<std::pair<std::string, std::string>> proprietario(const std::string& cpf, const std::string& cnpj,
                                                              const std::string& rntrc, const std::string& nome,
                                                              const std::string& ie, const std::string& uf,
                                                              const std::string& tpProp) {
    // An owner type other than F or J, a Null type included, turns every field below into Null,
    // and the owner then leaves no line at all.
    const std::string outro = "X.PROPRIETARIO_TIPO IN ('F', 'J')";
    auto se = [&](const std::string& e) { return "CASE WHEN " + outro + " THEN " + e + " END"; };
    // The type also picks the document field: F fills the cpf alias and J the cnpj alias, from the
    // same column, so at most one of the two lines appears. The aliases come from the caller
    // because the traction vehicle and the trailers number the same fields differently.
    return {
        {"CASE WHEN X.PROPRIETARIO_TIPO = 'F' THEN " + digitos("X.PROPRIETARIO_CPF_CNPJ") + " END", cpf},
        {"CASE WHEN X.PROPRIETARIO_TIPO = 'J' THEN " + digitos("X.PROPRIETARIO_CPF_CNPJ") + " END", cnpj},
        {se(zeros("X.PROPRIETARIO_RNTRC", 8)), rntrc},
        {se("X.PROPRIETARIO_NOME"), nome},
        {se(digitos("X.PROPRIETARIO_IE")), ie},
        {se("X.PROPRIETARIO_UF"), uf},
        {se("'2'"), tpProp},
    };
}

// Each field brings its own leading comma, so the result can only follow a column already in the
// select list, and the text after it must start with a comma of its own. An empty list adds
// nothing.
std::string lista(const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string r;
    for (const auto& [e, a] : campos) r += ",\n       " + e + " \"" + a + "\"";
    return r;
}

// Both joins are outer joins: an MDF-e without a fiscal classification or without company settings
// still gives its row and merely loses those fields. Optional fields use a CASE without ELSE,
// whose Null drops the line; a document count of 0 is left out this way, while vCarga_73 is
// written as "0.00".
std::string sqlPrincipal() {
    // gerarTX2MDFe reads two of these columns back. It takes the access key from id_3 by cutting
    // off the four letters "MDFe", and checks the length of dhEmi_14: a full date and time has 19
    // characters before the zone, whereas a Null date leaves the session's time zone alone, such
    // as "-03:00". The 0.0001 added to the weight makes a missing weight "0.0001" and 1500
    // "1500.0001". V.ID_MDFE must stay last, as the last column is never written.
    return selecao({
               {"'3.00'", "versao_2"},
               {"'MDFe' || V.CHAVE_ACESSO", "id_3"},
               {zeros("V.EMITENTE_UF_CODIGO_IBGE", 2), "cUF_5"},
               {"TO_CHAR(V.TIPO_AMBIENTE)", "tpAmb_6"},
               {"TO_CHAR(V.TIPO_EMITENTE)", "tpEmit_7"},
               {"CASE WHEN V.TIPO_TRANSPORTADOR IN (1, 2, 3) THEN TO_CHAR(V.TIPO_TRANSPORTADOR) END", "tpTransp_20"},
               {"LPAD(NVL(V.MODELO_CODIGO_DOCUMENTO, '58'), 2, '0')", "mod_8"},
               {"V.SERIE", "serie_9"},
               {"TO_CHAR(V.NUMERO_DOCUMENTO)", "nMDF_10"},
               {zeros("V.ID_MDFE", 8), "cMDF_11"},
               {"SUBSTR(V.CHAVE_ACESSO, 44, 1)", "cDV_12"},
               {"TO_CHAR(V.MODAL)", "modal_13"},
               {"REPLACE(TO_CHAR(V.DATA_EMISSAO, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T') || SESSIONTIMEZONE", "dhEmi_14"},
               {"TO_CHAR(NVL(V.FORMA_EMISSAO, 1))", "tpEmis_15"},
               {"TO_CHAR(V.PROCESSO_EMISSAO)", "procEmi_16"},
               {"V.VERSAO_PROCESSO", "verProc_17"},
               {"V.UF_INICIO", "UFIni_18"},
               {"V.UF_FIM", "UFFim_19"},
               {digitos("V.EMITENTE_CGC"), "CNPJ_26"},
               {digitos("V.EMITENTE_IE"), "IE_27"},
               {"SUBSTR(V.EMITENTE_NOME, 1, 60)", "xNome_28"},
               {"V.EMITENTE_FANTASIA", "xFant_29"},
               {"V.EMITENTE_LOGRADOURO", "xLgr_31"},
               {"V.EMITENTE_NUMERO", "nro_32"},
               {"V.EMITENTE_BAIRRO", "xBairro_34"},
               {zeros("V.EMITENTE_MUNICIPIO_IBGE", 7), "cMun_35"},
               {"V.EMITENTE_CIDADE", "xMun_36"},
               {digitos("V.EMITENTE_CEP"), "CEP_37"},
               {"V.EMITENTE_UF", "UF_38"},
               {digitos("V.EMITENTE_FONE"), "fone_39"},
               {"V.EMITENTE_EMAIL", "email_40"},
               {"'3.00'", "versaoModal_42"},
               {"CASE WHEN NVL(V.TOTAL_QTDE_CTE, 0) > 0 THEN TO_CHAR(V.TOTAL_QTDE_CTE) END", "qCTe_69"},
               {"CASE WHEN NVL(V.TOTAL_QTDE_CT, 0) > 0 THEN TO_CHAR(V.TOTAL_QTDE_CT) END", "qCT_70"},
               {"CASE WHEN NVL(V.TOTAL_QTDE_NFE, 0) > 0 THEN TO_CHAR(V.TOTAL_QTDE_NFE) END", "qNFe_71"},
               {"CASE WHEN NVL(V.TOTAL_QTDE_NF, 0) > 0 THEN TO_CHAR(V.TOTAL_QTDE_NF) END", "qNF_72"},
               {dinheiro("NVL(V.TOTAL_VALOR_MERCADORIA_TRANSP, 0)"), "vCarga_73"},
               {"V.CODIGO_UNIDADE_PESO", "cUnid_74"},
               {peso("NVL(V.PESO_BRUTO, 0) + 0.0001"), "qCarga_75"},
               {"V.INFORMACAO_FISCO", "infAdFisco_79"},
               {"V.INFORMACAO_COMPLEMENTAR", "infCpl_80"},
               {zeros("V.TIPO_CARGA", 2), "tpCarga_200"},
               {"V.PRODUTO_DESCRICAO", "xProd_201"},
               {"V.PRODUTO_EAN", "cEAN_202"},
               {digitos("C.CODIGO_NCM"), "NCM_203"},
               {digitos("V.CEP_CARREGAMENTO"), "CEP_204"},
               {digitos("V.CEP_DESCARREGAMENTO"), "CEP_207"},
               {digitos("P.RESP_TECNICO_CNPJ"), "CNPJ_179"},
               {"P.RESP_TECNICO_CONTATO", "XCONTATO_180"},
               {"P.RESP_TECNICO_EMAIL", "EMAIL_181"},
               {digitos("P.RESP_TECNICO_FONE"), "FONE_182"},
               {"CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN P.ID_CSRT_RESP_TECNICO END", "idCSRT_183"},
               {"CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN :hashCSRT END", "hashCSRT_184"},
               {"V.ID_MDFE", ""},
           }) +
           "  FROM VELTA_FIS.V_MDFE V\n"
           "  LEFT JOIN VELTA_FIS.CLASSIFICACAO_FISCAL C ON C.ID_CLASSIFICACAO_FISCAL = V.ID_CLASSIFICACAO_FISCAL\n"
           "  LEFT JOIN VELTA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
           " WHERE V.ID_MDFE = :ID_MDFE";
}

// The vehicle with ORDEM 1 is the traction vehicle. It is joined from the outside, so an MDF-e
// without one still gives a row with its RNTRC. The toll category comes from a subquery with MAX,
// because several vouchers joined directly would repeat the whole road group; it stays Null,
// without a line, unless NT_2021_001 is bound as 1.
std::string sqlRodo() {
    return "SELECT " + zeros("V.RNTRC", 8) + " \"RNTRC_rodo_2\",\n       X.CODIGO_INTERNO \"cInt_rodo_5\",\n"
           "       X.PLACA \"placa_rodo_6\", TO_CHAR(X.TARA) \"tara_rodo_7\", TO_CHAR(X.CAPACIDADE_KG) \"capKG_rodo_8\",\n"
           "       TO_CHAR(X.CAPACIDADE_M3) \"capM3_rodo_9\"" +
           lista(proprietario("CPF_rodo_28", "CNPJ_rodo_29", "RNTRC_rodo_11", "xNome_rodo_30", "IE_rodo_31",
                              "UF_rodo_32", "tpProp_33")) +
           ",\n       X.TIPO_RODADO \"tpRod_rodo_34\", X.TIPO_CARROCERIA \"tpCar_rodo_35\", X.UF \"UF_rodo_36\",\n"
           "       CASE WHEN :NT_2021_001 = 1 THEN (SELECT LPAD(TO_CHAR(MAX(P.CATEGORIA_COMBINACAO)), 2, '0')\n"
           "              FROM VELTA_FIS.MDFE_VALE_PEDAGIO P WHERE P.ID_MDFE = V.ID_MDFE) END "
           "\"CATEGCOMBVEIC_RODO_213\",\n"
           "       V.ID_MDFE\n"
           "  FROM VELTA_FIS.V_MDFE V\n"
           "  LEFT JOIN VELTA_FIS.MDFE_VEICULO X ON X.ID_MDFE = V.ID_MDFE AND X.ORDEM = 1\n"
           " WHERE V.ID_MDFE = :ID_MDFE";
}

// Trailers are the vehicles with ORDEM 2 to 4, one word pair each and in that order. A row without
// CODIGO_INTERNO counts as an unused position and is skipped. ORDEM closes the list as the key
// that writes no line.
std::string sqlReboque() {
    return "SELECT X.CODIGO_INTERNO \"cInt_rodo_16\", X.PLACA \"placa_rodo_17\", TO_CHAR(X.TARA) \"tara_rodo_18\",\n"
           "       TO_CHAR(X.CAPACIDADE_KG) \"capKG_rodo_19\", TO_CHAR(X.CAPACIDADE_M3) \"capM3_rodo_20\"" +
           lista(proprietario("CPF_rodo_37", "CNPJ_rodo_38", "RNTRC_rodo_22", "xNome_rodo_39", "IE_rodo_40",
                              "UF_rodo_41", "tpProp_42")) +
           ",\n       X.TIPO_CARROCERIA \"tpCar_rodo_43\", X.UF \"UF_rodo_44\", X.ORDEM\n"
           "  FROM VELTA_FIS.MDFE_VEICULO X\n"
           " WHERE X.ID_MDFE = :ID_MDFE AND X.ORDEM IN (2, 3, 4) AND X.CODIGO_INTERNO IS NOT NULL\n"
           " ORDER BY X.ORDEM";
}

// Complete CIOT rows and toll vouchers keep the contracting parties out.
const char* const kSemCiotNemVale =
    "   AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.MDFE_CIOT T WHERE T.ID_MDFE = K.ID_MDFE\n"
    "                      AND T.CIOT IS NOT NULL AND T.CNPJ_RESPONSAVEL IS NOT NULL)\n"
    "   AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.MDFE_VALE_PEDAGIO P WHERE P.ID_MDFE = K.ID_MDFE)\n";

// One kind of group row: the words that open and close it and the query that feeds it. The last
// column of the query has to be a key, since gerarLinhasTX2 leaves it out; a real field placed
// there would vanish from the text.
struct Grupo {
    // Also serves as the name of the query object when gerarTX2MDFe runs the group.
    const char* abre;
    const char* fecha;
    // May name ID_MDFE and the NT_ parameters, which liga binds; another parameter has to be bound
    // by the code that runs the group.
    std::string sql;
};

// The order of the vector is the order in the text. Loading places are grouped by IBGE code, so
// two city records with the same code give one municipality, and MAX then settles on one of their
// names. The route keeps the order of its record ids.
std::vector<Grupo> gruposAntesDaDescarga() {
    return {
        {"incluirinfMunCarrega", "salvarinfMunCarrega",
         "SELECT " + zeros("CI.CODIGO_IBGE", 7) + " \"cMunCarrega_21\", SUBSTR(MAX(CI.DESCRICAO), 1, 60) "
         "\"xMunCarrega_22\",\n       CI.CODIGO_IBGE\n"
         "  FROM VELTA_FIS.MDFE_LOCAL_CARREGAMENTO L JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = L.ID_CIDADE\n"
         " WHERE L.ID_MDFE = :ID_MDFE GROUP BY CI.CODIGO_IBGE ORDER BY CI.CODIGO_IBGE"},
        {"incluirinfPercurso", "salvarinfPercurso",
         "SELECT UF \"UFPer_24\", ID_MDFE_UF_PERCURSO FROM VELTA_FIS.MDFE_UF_PERCURSO WHERE ID_MDFE = :ID_MDFE\n"
         " ORDER BY ID_MDFE_UF_PERCURSO"},
    };
}

// Grouped by IBGE code, so several documents for one municipality open a single group. The bare
// CODIGO_IBGE at the end writes no line, but gerarTX2MDFe reads it by that name to find the
// municipality's documents, so it must stay in the list.
const char* const kSqlDescarga =
    "SELECT LPAD(TO_CHAR(CI.CODIGO_IBGE), 7, '0') \"cMunDescarga_46\", MAX(CI.DESCRICAO) \"xMunDescarga_47\",\n"
    "       CI.CODIGO_IBGE\n"
    "  FROM VELTA_FIS.MDFE_DOCUMENTO D JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = D.ID_CIDADE_DESCARREGAMENTO\n"
    " WHERE D.ID_MDFE = :ID_MDFE GROUP BY CI.CODIGO_IBGE ORDER BY CI.CODIGO_IBGE";

// These queries run once per unloading municipality and need CODIGO_IBGE bound besides what liga
// supplies.
std::vector<Grupo> gruposDaDescarga() {
    // Documents are matched through the city's IBGE code and not its id, because kSqlDescarga
    // merges cities that share a code; matching on one id would lose the documents of the others.
    const std::string de = "  FROM VELTA_FIS.MDFE_DOCUMENTO D JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = "
                           "D.ID_CIDADE_DESCARREGAMENTO\n";
    // Ends in an open comparison that each group completes with its document type: 2 for CT, 3 for
    // NF-e and 4 for NF.
    const std::string onde = " WHERE D.ID_MDFE = :ID_MDFE AND CI.CODIGO_IBGE = :CODIGO_IBGE AND D.TIPO_MODELO = ";
    // For an NF-e the key of the linked note wins over the one typed on the MDF-e document. The
    // outer join keeps documents without a linked note, which then use their own key. The second
    // bar code is asked for only when the note's FORMA_EMISSAO is 5.
    return {
        {"incluirinfCT", "salvarinfCT",
         "SELECT TO_CHAR(D.NUMERO_DOCUMENTO) \"nCT_52\", D.SERIE \"serie_53\", " + data("D.DATA_EMISSAO") +
             " \"dEmi_55\",\n       " + dinheiro("D.VALOR") + " \"vCarga_56\", D.ID_MDFE_DOCUMENTO\n" + de + onde +
             "2 ORDER BY D.ID_MDFE_DOCUMENTO"},
        {"incluirinfNFe", "salvarinfNFe",
         "SELECT NVL(NF.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chNFe_58\",\n"
         "       CASE WHEN NF.FORMA_EMISSAO = 5 THEN VELTA_NFE.CHAVE_ACESSO_CONTINGENCIA(NF.ID_NOTA_FISCAL) END "
         "\"SegCodBarra_59\",\n       D.ID_MDFE_DOCUMENTO\n" +
             de + "  LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n" + onde +
             "3 ORDER BY D.ID_MDFE_DOCUMENTO"},
        {"incluirinfNF", "salvarinfNF",
         "SELECT " + digitos("D.CNPJ_EMITENTE") + " \"CNPJ_61\", CI.UF \"UF_62\", TO_CHAR(D.NUMERO_DOCUMENTO) "
         "\"nNF_63\",\n       D.SERIE \"serie_64\", " + data("D.DATA_EMISSAO") + " \"dEmi_65\", " +
             dinheiro("D.VALOR") + " \"vNF_66\", D.PIN \"PIN_67\",\n       D.ID_MDFE_DOCUMENTO\n" + de + onde +
             "4 ORDER BY D.ID_MDFE_DOCUMENTO"},
    };
}

// The groups follow one another as siblings: salvarRodo is already written when the CIOT, driver,
// trailer and voucher groups begin.
std::vector<Grupo> gruposDepoisDaDescarga() {
    // The CIOT group and kSemCiotNemVale share one test, number and responsible both filled, and
    // have to change together. A CIOT row with a number but no responsible is not written and does
    // not suppress the contracting parties either; a single toll voucher does suppress them.
    // Fields tied to a technical note are Null, and so without a line, while its parameter is 0.
    return {
        {"incluirlacres", "salvarlacres",
         "SELECT NUMERO_LACRE \"nLacre_77\", ID_MDFE_LACRE FROM VELTA_FIS.MDFE_LACRE WHERE ID_MDFE = :ID_MDFE\n"
         " ORDER BY ID_MDFE_LACRE"},
        {"incluirRodo", "salvarRodo", sqlRodo()},
        {"INCLUIRINFCIOT", "SALVARINFCIOT",
         "SELECT LPAD(" + digitos("CIOT") + ", 12, '0') \"CIOT_rodo_3\", " + digitos("CNPJ_RESPONSAVEL") +
             " \"CNPJ_rodo_161\",\n       ID_MDFE_CIOT\n  FROM VELTA_FIS.MDFE_CIOT\n"
             " WHERE ID_MDFE = :ID_MDFE AND CIOT IS NOT NULL AND CNPJ_RESPONSAVEL IS NOT NULL ORDER BY ID_MDFE_CIOT"},
        {"incluircondutor", "salvarcondutor",
         "SELECT NOME \"xNome_rodo_13\", " + digitos("CPF") +
             " \"CPF_rodo_14\", ID_MDFE_MOTORISTA FROM VELTA_FIS.MDFE_MOTORISTA\n WHERE ID_MDFE = :ID_MDFE "
             "ORDER BY ID_MDFE_MOTORISTA"},
        {"incluirveicReboque", "salvarveicReboque", sqlReboque()},
        {"incluirdisp", "salvardisp",
         "SELECT " + digitos("CNPJ_FORNECEDOR") + " \"CNPJForn_rodo_25\", " + digitos("CNPJ_PAGADOR") +
             " \"CNPJPg_rodo_26\",\n       NUMERO_COMPRA \"nCompra_rodo_27\", " + dinheiro("VALOR") +
             " \"vValePed_rodo_71\",\n       CASE WHEN :NT_2021_001 = 1 THEN TIPO_VALE_PEDAGIO END "
             "\"tpValePed_rodo_212\",\n       ID_MDFE_VALE_PEDAGIO\n  FROM VELTA_FIS.MDFE_VALE_PEDAGIO\n"
             " WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_VALE_PEDAGIO"},
        {"INCLUIRINFCONTRATANTE", "SALVARINFCONTRATANTE",
         "SELECT " + digitos("K.CPF") + " \"CPF_rodo_172\", " + digitos("K.CNPJ") + " \"CNPJ_rodo_173\",\n"
             "       K.NOME \"xNome_210\", K.ID_ESTRANGEIRO \"idEstrangeiro_211\",\n"
             "       CASE WHEN :NT_2022_001 = 1 THEN K.NUMERO_CONTRATO END \"NroContrato_219\",\n"
             "       CASE WHEN :NT_2022_001 = 1 THEN " +
             dinheiro("K.VALOR_CONTRATO_GLOBAL") +
             " END \"vContratoGlobal_220\",\n       K.ID_MDFE_CONTRATANTE\n"
             "  FROM VELTA_FIS.MDFE_CONTRATANTE K\n WHERE K.ID_MDFE = :ID_MDFE\n" +
             kSemCiotNemVale + " ORDER BY K.ID_MDFE_CONTRATANTE"},
    };
}

// Responsible codes 4 and 5 are sent as 1 and 2, and other codes go out unchanged. ID_MDFE_SEGURO
// writes no line but links each insurance to its registration numbers, so it must remain selected
// under that name.
const char* const kSqlSeguro =
    "SELECT CASE S.RESPONSAVEL_SEGURO WHEN 4 THEN '1' WHEN 5 THEN '2' ELSE TO_CHAR(S.RESPONSAVEL_SEGURO) END "
    "\"respSeg_153\",\n"
    "       REPLACE(REPLACE(REPLACE(S.CNPJ_RESPONSAVEL, '.', ''), '/', ''), '-', '') \"CNPJ_154\",\n"
    "       S.NOME_SEGURADORA \"xSeg_156\",\n"
    "       REPLACE(REPLACE(REPLACE(S.CNPJ_SEGURADORA, '.', ''), '/', ''), '-', '') \"CNPJ_157\",\n"
    "       S.NUMERO_APOLICE \"nApol_158\", S.ID_MDFE_SEGURO\n"
    "  FROM VELTA_FIS.MDFE_SEGURO S WHERE S.ID_MDFE = :ID_MDFE ORDER BY S.ID_MDFE_SEGURO";

// Tied to one insurance and not to the MDF-e, so liga has nothing to bind here. TRIM of a blank
// text is Null in Oracle, which keeps a blank number from opening an empty word pair.
const char* const kSqlAverbacao =
    "SELECT A.NUMERO_AVERBACAO \"nAver_159\", A.ID_MDFE_SEGURO_AVERBACAO\n"
    "  FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO A\n"
    " WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO AND TRIM(A.NUMERO_AVERBACAO) IS NOT NULL\n"
    " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO";

// The groups are not nested: all payments come first, then the components of all payments, then
// all instalments. Components and instalments therefore join back to the payment to be limited to
// this MDF-e, and instalments also to payments of type 1.
std::vector<Grupo> gruposDoPagamento() {
    // The person type fills one of CPF, CNPJ or foreign id. With NT 2021.001 in force a PIX key
    // replaces CNPJIPEF_193; otherwise the PIX key is left out and CNPJIPEF_193 is used.
    // nParcela_197 counts the MDF-e's instalments up to and including the row, by due date and
    // then id, across its payments: ids 7 and 9 due on 10 March and id 8 due on 10 April get 001,
    // 002 and 003. The final ORDER BY uses the same two columns, so the numbers rise in the text.
    return {
        {"incluirinfPag", "salvarinfPag",
         "SELECT E.NOME \"xnome_185\",\n"
         "       CASE WHEN E.TIPO_PESSOA = 'F' THEN " +
             digitos("E.CPF_CNPJ") + " END \"CPF_186\",\n       CASE WHEN E.TIPO_PESSOA = 'J' THEN " +
             digitos("E.CPF_CNPJ") +
             " END \"CNPJ_187\",\n       CASE WHEN E.TIPO_PESSOA = 'E' THEN E.CPF_CNPJ END \"idEstrangeiro_188\",\n"
             "       " +
             dinheiro("NVL(PF.VALOR_CONTRATO, 0)") +
             " \"vContrato_189\",\n"
             "       CASE WHEN :NT_2021_001 = 1 AND PF.ALTO_DESEMPENHO = 1 THEN '1' END \"indAltoDesemp_214\",\n"
             "       TO_CHAR(PF.TIPO_PAGAMENTO) \"indPag_190\",\n"
             "       CASE WHEN :NT_2021_001 = 1 THEN PF.CHAVE_PIX END \"PIX_215\",\n"
             "       LPAD(PF.CODIGO_BANCO, 3, '0') \"codBanco_191\",\n"
             "       PF.CODIGO_AGENCIA || PF.DIGITO_AGENCIA \"codAgencia_192\",\n"
             "       CASE WHEN NOT (:NT_2021_001 = 1 AND PF.CHAVE_PIX IS NOT NULL) THEN " +
             digitos("PF.CNPJ_IPEF") +
             " END \"CNPJIPEF_193\",\n"
             "       CASE WHEN :NT_2021_002 = 1 AND PF.TIPO_PAGAMENTO = 1 THEN " +
             dinheiro("PF.VALOR_ADIANTAMENTO") +
             " END \"vAdiant_216\",\n"
             "       CASE WHEN :NT_2022_001 = 1 AND NVL(PF.ANTECIPA_ADIANTAMENTO, 0) > 0 THEN\n"
             "            TO_CHAR(PF.ANTECIPA_ADIANTAMENTO) END \"indAntecipaAdiant_217\",\n"
             "       CASE WHEN :NT_2022_001 = 1 THEN TO_CHAR(NVL(PF.TIPO_ANTECIPACAO, 0)) END \"tpAntecip_218\",\n"
             "       PF.ID_MDFE_PAGAMENTO_FRETE\n"
             "  FROM VELTA_FIS.MDFE_PAGAMENTO_FRETE PF\n"
             "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = PF.ID_RESPONSAVEL_PAGAMENTO\n"
             " WHERE PF.ID_MDFE = :ID_MDFE ORDER BY PF.ID_MDFE_PAGAMENTO_FRETE"},
        {"incluirComp", "salvarComp",
         "SELECT " + zeros("C.TIPO_COMPONENTE", 2) + " \"tpComp_194\", " + dinheiro("C.VALOR") +
             " \"vComp_195\",\n       SUBSTR(NVL(C.DESCRICAO, T.DESCRICAO), 1, 60) \"xComp_196\",\n"
             "       C.ID_MDFE_COMPONENTES_PAG_FRETE\n"
             "  FROM VELTA_FIS.MDFE_COMPONENTES_PAG_FRETE C\n"
             "  JOIN VELTA_FIS.MDFE_PAGAMENTO_FRETE PF ON PF.ID_MDFE_PAGAMENTO_FRETE = C.ID_MDFE_PAGAMENTO_FRETE\n"
             "  LEFT JOIN VELTA_FIS.V_TIPO_COMPONENTE_FRETE T ON T.CODIGO = C.TIPO_COMPONENTE\n"
             " WHERE PF.ID_MDFE = :ID_MDFE ORDER BY C.ID_MDFE_COMPONENTES_PAG_FRETE"},
        {"incluirinfPrazo", "salvarinfPrazo",
         "SELECT LPAD(TO_CHAR((SELECT COUNT(*) FROM VELTA_FIS.MDFE_PAGAMENTO_PRAZO Z2\n"
         "         JOIN VELTA_FIS.MDFE_PAGAMENTO_FRETE P2 ON P2.ID_MDFE_PAGAMENTO_FRETE = Z2.ID_MDFE_PAGAMENTO_FRETE\n"
         "        WHERE P2.ID_MDFE = PF.ID_MDFE AND P2.TIPO_PAGAMENTO = 1\n"
         "          AND (Z2.DATA_VENCIMENTO < Z.DATA_VENCIMENTO OR (Z2.DATA_VENCIMENTO = Z.DATA_VENCIMENTO\n"
         "               AND Z2.ID_MDFE_PAGAMENTO_PRAZO <= Z.ID_MDFE_PAGAMENTO_PRAZO)))), 3, '0') "
         "\"nParcela_197\",\n       " +
             data("Z.DATA_VENCIMENTO") + " \"dVenc_198\", " + dinheiro("Z.VALOR") +
             " \"vParcela_199\", Z.ID_MDFE_PAGAMENTO_PRAZO\n"
             "  FROM VELTA_FIS.MDFE_PAGAMENTO_PRAZO Z\n"
             "  JOIN VELTA_FIS.MDFE_PAGAMENTO_FRETE PF ON PF.ID_MDFE_PAGAMENTO_FRETE = Z.ID_MDFE_PAGAMENTO_FRETE\n"
             " WHERE PF.ID_MDFE = :ID_MDFE AND PF.TIPO_PAGAMENTO = 1\n"
             " ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO"},
    };
}

// The query comes back prepared but not open, and the caller owns it. Parameters have to be bound
// between this call and open.
std::unique_ptr<db::Query> consultaMDFe(const std::string& sql, const char* nome, const std::string& conexao) {
    auto q = std::make_unique<db::Query>(nome);
    prepara(*q, sql, conexao);
    return q;
}

// Binds the parameters the text names.
void liga(db::Query& q, double id_mdfe, const ParametrosNTMDFe& nt) {
    // One function serves all the groups because a parameter is bound only if the statement names
    // it; most groups know no technical note. The flags go in as 1 or 0, which the statements
    // compare with = 1. CODIGO_IBGE, ID_MDFE_SEGURO and hashCSRT are left to the callers.
    if (q.params().find("ID_MDFE")) q.paramByName("ID_MDFE").setAsFloat(id_mdfe);
    if (q.params().find("NT_2021_001")) q.paramByName("NT_2021_001").setAsInteger(nt.nt2021001 ? 1 : 0);
    if (q.params().find("NT_2021_002")) q.paramByName("NT_2021_002").setAsInteger(nt.nt2021002 ? 1 : 0);
    if (q.params().find("NT_2022_001")) q.paramByName("NT_2022_001").setAsInteger(nt.nt2022001 ? 1 : 0);
}

// Each row of the query in the group's words; nothing without rows. The
// query is closed on the way out, also when it fails.
void grupo(Linhas& lista, db::Query& q, const char* abre, const char* fecha,
           const std::function<void(db::Query&)>& dentro = {}) {
    // Stands before open, so the query is closed even if open itself, a row or the nested callback
    // throws. Inside this function it hides the class TX2::Fecha.
    struct Fecha {
        db::Query& q;
        ~Fecha() { q.close(); }
    } f{q};
    q.open();
    for (; !q.eof(); q.next()) {
        lista.push_back(abre);
        gerarLinhasTX2(lista, q);
        // Runs after the row's own fields and before the closing word, which is what places nested
        // groups inside this pair. The query still stands on the current row, so the callback may
        // read its columns but must not move or close it.
        if (dentro) dentro(q);
        lista.push_back(fecha);
    }
}

} // namespace

ParametrosNTMDFe parametrosNTMDFe(double id_mdfe, std::string_view rotuloAmbiente, const std::string& conexao) {
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration of ParametrosNTMDFe.
    return {notaTecnica2021001Vigente(id_mdfe, rotuloAmbiente, conexao),
            notaTecnicaVigente("2021.002", 1.02, id_mdfe, rotuloAmbiente, conexao),
            notaTecnicaVigente("2022.001", 1, id_mdfe, rotuloAmbiente, conexao)};
}

// Each call uses up a number, and a sequence does not take it back when the composition or the
// send fails later; gaps between batches are normal.
double gerarNumeroLoteMDFe(const std::string& conexao) {
    auto q = consultaMDFe("SELECT VELTA_FIS.SQ_MDFE_NUMERO_LOTE.NEXTVAL NUMERO FROM DUAL", "Q_LoteMDFe", conexao);
    q->open();
    return q->fieldByName("NUMERO").asFloat();
}

void gerarTX2MDFe(TMDFe& mdfe, double lote, const ParametrosNTMDFe& nt, const TagsCTeDaDescarga& tagsCTe,
                  const std::string& conexao) {
    // The text grows in a local list, so an exception on the way leaves the text already held in
    // mdfe.MDFe untouched.
    Linhas lista;
    const double id = mdfe.id_mdfe;
    // The hash over the MDF-e's stored key.
    std::string hash;
    {
        // Read ahead of the main query because the hash is one of that query's parameters. If the
        // settings switch is 1 and no CSRT code is configured, obterHashCSRT raises here, before a
        // single line is composed.
        auto p = consultaMDFe("SELECT NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA, P.ID_CSRT_RESP_TECNICO ID_CSRT,\n"
                              "       M.CHAVE_ACESSO\n"
                              "  FROM VELTA_FIS.MDFE M\n"
                              "  LEFT JOIN VELTA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = M.CODIGO_EMPRESA\n"
                              " WHERE M.ID_MDFE = :ID_MDFE",
                              "Q_ParametrosMDFe", conexao);
        p->paramByName("ID_MDFE").setAsFloat(id);
        p->open();
        // Without a row the hash stays empty and nothing is raised yet; the missing MDF-e then
        // shows up in the main query as a blank key.
        if (!p->isEmpty())
            hash = obterHashCSRT(p->fieldByName("ENVIA").asInteger(), p->fieldByName("ID_CSRT").asString(),
                                 core::trim(p->fieldByName("CHAVE_ACESSO").asString()));
    }
    auto principal = consultaMDFe(sqlPrincipal(), "Q_TagsMDFe", conexao);
    liga(*principal, id, nt);
    // Bound apart because liga does not know this parameter, and before open, since the statement
    // always names it.
    principal->paramByName("hashCSRT").setAsString(hash);
    {
        struct Fecha {
            db::Query& q;
            ~Fecha() { q.close(); }
        } f{*principal};
        principal->open();
        // A missing row and a missing key end in the same error: no row gives an empty text, and a
        // Null key gives just "MDFe".
        std::string chave = principal->isEmpty() ? std::string() : principal->fieldByName("id_3").asString();
        // Cuts the four-letter prefix; a text of four characters or fewer holds no key and becomes
        // empty.
        chave = core::trim(chave.size() > 4 ? chave.substr(4) : std::string());
        if (chave.empty()) throw core::Exception("Atenção! A Chave de acesso não foi gerada corretamente!");
        // Without its issue date the time zone alone would be sent.
        if (principal->fieldByName("dhEmi_14").asString().size() < 19)
            throw core::Exception("Atenção! A Data de Emissão do MDFe não foi informada!");
        // Set only after both checks have passed, but before the groups run, so a failure in a
        // later group leaves the new key here beside the old text.
        mdfe.chave_acesso = chave;
        lista.push_back("incluirenviMDFe");
        // The format "0" writes the batch number without decimals: 1234 gives "idLote=1234".
        lista.push_back("idLote=" + core::formatFloat("0", lote));
        lista.push_back("versao=3.00");
        gerarLinhasTX2(lista, *principal);
        lista.push_back("salvarenviMDFe");
    }
    // Runs one group from start to end: a fresh query, its parameters, then its rows into the
    // shared list. The optional callback adds nested groups to each row.
    auto roda = [&](const Grupo& g, const std::function<void(db::Query&)>& dentro = {}) {
        auto q = consultaMDFe(g.sql, g.abre, conexao);
        liga(*q, id, nt);
        grupo(lista, *q, g.abre, g.fecha, dentro);
    };
    for (const Grupo& g : gruposAntesDaDescarga()) roda(g);
    // The unloading municipalities with their documents: CT-e, CT, NF-e, NF.
    const std::vector<Grupo> documentos = gruposDaDescarga();
    // The municipality query stays open on its row while the document queries run, which is why
    // each of them has its own query object.
    roda({"incluirinfMunDescarga", "salvarinfMunDescarga", kSqlDescarga}, [&](db::Query& municipio) {
        // Taken from the plain key column and not from the zero-padded cMunDescarga_46, so the
        // same number filters the documents.
        const int ibge = municipio.fieldByName("CODIGO_IBGE").asInteger();
        // The CT-e lines come first among the municipality's documents; an empty function simply
        // leaves them out.
        if (tagsCTe) tagsCTe(lista, static_cast<int>(id), ibge);
        for (const Grupo& g : documentos) {
            // Prepared anew for each municipality and document type: two municipalities make six
            // document queries. A type without documents there writes no words.
            auto q = consultaMDFe(g.sql, g.abre, conexao);
            liga(*q, id, nt);
            q->paramByName("CODIGO_IBGE").setAsInteger(ibge);
            grupo(lista, *q, g.abre, g.fecha);
        }
    });
    for (const Grupo& g : gruposDepoisDaDescarga()) roda(g);
    // The insurance, each with its registration numbers.
    roda({"incluirseg", "salvarseg", kSqlSeguro}, [&](db::Query& seguro) {
        auto q = consultaMDFe(kSqlAverbacao, "Q_TagsMDFeAverbacao", conexao);
        // Hands the key over as the column's own value, without turning it into text or a number
        // on the way.
        q->paramByName("ID_MDFE_SEGURO").setValue(seguro.fieldByName("ID_MDFE_SEGURO").value());
        // Each registration number gets its own word pair inside the incluirseg pair of its
        // insurance.
        grupo(lista, *q, "INCLUIRNAVER", "SALVARNAVER");
    });
    for (const Grupo& g : gruposDoPagamento()) roda(g);
    // The finished list replaces the old text in one step, once every group has been composed.
    mdfe.MDFe = std::move(lista);
    // The answer is ignored on purpose of the contract in the header: if storing fails, the
    // composed text is still in mdfe.MDFe for the caller.
    salvarTX2MDFe(mdfe, conexao);
}

// The update and its COMMIT travel as one database block, so the text is stored without a further
// step by the caller. The COMMIT also ends whatever transaction is open in the same database
// session, so unfinished work there is made permanent with it.
bool salvarTX2MDFe(const TMDFe& mdfe, const std::string& conexao) {
    try {
        auto q = consultaMDFe("BEGIN\n  UPDATE VELTA_FIS.MDFE SET ARQUIVO_TX2 = :TX2 WHERE ID_MDFE = :ID_MDFE;\n"
                              "  COMMIT;\nEND;",
                              "Q_SalvaTX2MDFe", conexao);
        // The type is declared before the value is assigned, because the text of a whole MDF-e can
        // be far longer than an ordinary string parameter.
        q->paramByName("TX2").setDataType(db::FieldType::Memo);
        q->paramByName("TX2").setAsString(TextoTX2(mdfe.MDFe));
        q->paramByName("ID_MDFE").setAsInteger(mdfe.id_mdfe);
        q->execSQL();
        return true;
    } catch (const std::exception&) {
        // Covers the preparation and the binding as well as the execution, since all of them stand
        // inside the try.
        return false;
    }
}

} // namespace TX2
