/*
 * Turns a CT-e stored in an Oracle database into a list of TX2 text lines, in which each group
 * opens with an "incluir" line and closes with a "salvar" line. The first half builds SQL as text:
 * column aliases are the TX2 field names, and conditions inside the SQL decide by layout, CT-e
 * type and service which columns and rows come back filled. TGeradorCTe prepares those queries
 * once in its constructor; its methods then bind the id, open a query and pass its rows to
 * TX2::gerarLinhasTX2. gerarTX2CTe drives the main path: parameters, hash, main block, detail
 * groups, e-mail line, then storage of the text in the CTE table. validarTagsCTe reads the same
 * vehicle and main queries to log missing or malformed data, so a renamed alias has to be changed
 * there too. The smaller entry points write the batch header and the CT-e keys of an MDF-e.
 */
#include "edoc/tx2/U_eDocCTe.h"

#include <cmath>
#include <functional>
#include <utility>

#include "core/errors.h"
#include "core/utf.h"
#include "db/campos.h"
#include "edoc/tx2/U_TX2.h"

namespace EDocCTe {

namespace {

// ---- SQL helpers -----------------------------------------------------------------------

// Money and rates with two decimals and a point, quantities with four.
std::string dinheiro(const std::string& e) { return "TO_CHAR(" + e + ", 'FM9999999999990.00')"; }
// The format fixes the point and the four decimals whatever the session's decimal separator is:
// 12.5 becomes '12.5000' and 0.5 becomes '0.5000'.
std::string quantidade(const std::string& e) { return "TO_CHAR(" + e + ", 'FM99999999990.0000')"; }
std::string data(const std::string& e) { return "TO_CHAR(" + e + ", 'YYYY-MM-DD')"; }
std::string dataHora(const std::string& e) { return "TO_CHAR(" + e + ", 'YYYY-MM-DD\"T\"HH24:MI:SS')"; }
// Without a format, a fraction would take the session's decimal separator, so this suits whole
// numbers such as codes; amounts go through dinheiro or quantidade.
std::string texto(const std::string& e) { return "TO_CHAR(" + e + ")"; }
// The digits of a masked CNPJ, CPF, CEP, registration or phone number.
std::string digitos(const std::string& e) {
    // Six nested REPLACE calls drop the point, slash, hyphen, blank and both parentheses: '(11)
    // 3333-4444' becomes '1133334444'. Other characters stay, so a registration of 'ISENTO' passes
    // through as it is.
    return "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" + e +
           ", '.', ''), '/', ''), '-', ''), ' ', ''), '(', ''), ')', '')";
}
std::string quando(const std::string& condicao, const std::string& e) {
    // There is no ELSE, so the result is NULL both when the condition is false and when a NULL
    // operand makes it unknown.
    return "CASE WHEN " + condicao + " THEN " + e + " END";
}

// The layout versions of the main query: 2.00, 3.00 and 4.00 (the view's
// LAYOUT_VERSAO: 4 for "4.00", 3 for "3.00", 2 for any other version).
constexpr int kLayouts[] = {2, 3, 4};

// One field of the main block and its expression in each layout.
struct Campo {
    // Becomes a quoted column alias, which keeps its upper and lower case; it has to match the
    // names the code later looks up, such as id_3 or cst_609.
    std::string nome;
    std::string v2, v3, v4;
    // Anything other than 2 or 3 falls to v4, so a further layout in kLayouts would silently take
    // the 4.00 expressions until it gets a member of its own.
    const std::string& em(int layout) const { return layout == 2 ? v2 : layout == 3 ? v3 : v4; }
};

// The kinds of a party's fields, read from an entity (VELTA_VEN.ENTIDADE).
enum class Dado { Cnpj, Cpf, IE, Nome, Fantasia, Fone, Logradouro, Numero, Complemento, Bairro, CodigoMunicipio,
                  Municipio, Cep, UF, CodigoPais, Pais, Email, Suframa };

// `x` is a table alias, not a value: the query that receives the expression must join
// VELTA_VEN.ENTIDADE under that alias. With an outer join that finds no entity, the expressions
// come out NULL.
std::string dadoEntidade(Dado d, const std::string& x) {
    switch (d) {
    case Dado::Cnpj:
        // This case and the next exclude each other: 'F' fills only the CPF, and another or a NULL
        // person type only the CNPJ. LPAD restores leading zeros lost in storage, so a 13-digit
        // '1234567000195' becomes '01234567000195'.
        return "CASE WHEN " + x + ".TIPO_PESSOA = 'F' THEN NULL ELSE LPAD(" + digitos(x + ".CPF_CNPJ") +
               ", 14, '0') END";
    case Dado::Cpf: return "CASE WHEN " + x + ".TIPO_PESSOA = 'F' THEN LPAD(" + digitos(x + ".CPF_CNPJ") + ", 11, '0') END";
    case Dado::IE: return digitos(x + ".INSCRICAO_ESTADUAL");
    case Dado::Nome: return x + ".NOME";
    case Dado::Fantasia: return x + ".FANTASIA";
    case Dado::Fone: return digitos(x + ".TELEFONE");
    case Dado::Logradouro: return x + ".ENDERECO";
    case Dado::Numero: return x + ".NUMERO";
    case Dado::Complemento: return x + ".COMPLEMENTO";
    case Dado::Bairro: return x + ".BAIRRO";
    case Dado::CodigoMunicipio: return texto(x + ".CODIGO_MUNICIPIO");
    case Dado::Municipio: return x + ".CIDADE";
    case Dado::Cep: return digitos(x + ".CEP");
    case Dado::UF: return x + ".UF";
    case Dado::CodigoPais:
        // The test on ID_ENTIDADE keeps an absent party empty; NVL alone would give it country
        // 1058 although the outer join found nobody.
        return quando(x + ".ID_ENTIDADE IS NOT NULL", texto("NVL(" + x + ".CODIGO_PAIS, 1058)"));
    case Dado::Pais:
        // Mirrors the code above it: absent party gives NULL, a missing code or 1058 gives
        // 'BRASIL', and another code takes the entity's own country name. Change both cases
        // together so that code and name still agree.
        return "CASE WHEN " + x + ".ID_ENTIDADE IS NULL THEN NULL WHEN " + x + ".CODIGO_PAIS IS NULL OR " + x +
               ".CODIGO_PAIS = 1058 THEN 'BRASIL' ELSE " + x + ".NOME_PAIS END";
    case Dado::Email: return x + ".E_MAIL";
    // A constant NULL keeps the column in the select list without reading anything from the
    // entity.
    case Dado::Suframa: return "NULL";
    }
    // Reached only by a value outside the enumeration; it still yields valid SQL, because the
    // result is pasted into a select list.
    return "NULL";
}

using CamposParte = std::vector<std::pair<const char*, Dado>>;

// A party's fields from the entity `x`, written when `condicao` holds (all
// layouts) or, with `so2`, in layout 2.00 only.
void parte(std::vector<Campo>& campos, const CamposParte& lista, const std::string& x, const std::string& condicao,
           bool so2 = false) {
    // The list order becomes the column order of the main query. Each expression is complete in
    // itself, so the same entity alias can serve several lists.
    for (const auto& [nome, dado] : lista) {
        std::string e = dadoEntidade(dado, x);
        if (!condicao.empty()) e = quando(condicao, e);
        // A field absent from a layout gets the literal NULL instead of being left out, since the
        // branches of the UNION ALL need the same number of columns in the same order.
        campos.push_back({nome, e, so2 ? "NULL" : e, so2 ? "NULL" : e});
    }
}

// Built once, on first use, and then shared by reference. The order of the calls below is the
// order of the select list in all three layouts, so a new field belongs beside its neighbours of
// the same group.
const std::vector<Campo>& camposCTe() {
    static const std::vector<Campo> campos = [] {
        std::vector<Campo> c;
        // For a field whose expression is the same in the three layouts; versoes below takes one
        // expression per layout.
        auto todos = [&](const char* nome, const std::string& e) { c.push_back({nome, e, e, e}); };
        auto versoes = [&](const char* nome, std::string e2, std::string e3, std::string e4) {
            c.push_back({nome, std::move(e2), std::move(e3), std::move(e4)});
        };
        const std::string tipo03 = "V.TIPO_CTE IN (0, 3)";
        // Identification.
        versoes("versao_2", "'2.00'", "TRIM(V.VERSAO_MODAL)", "TRIM(V.VERSAO_MODAL)");
        // gerarTX2CTe cuts the access key back out of this field by skipping the three letters.
        // Oracle treats NULL as empty in a concatenation, so a CT-e without a key gives just
        // 'CTe', which is detected there by its length.
        todos("id_3", "'CTe' || V.CHAVE_ACESSO");
        todos("cUF_5", texto("V.EMITENTE_UF_CODIGO_IBGE"));
        // SUBSTR counts from 1, so these are characters 36 to 43 of the 44-character key; cDV_16
        // takes the last one. chaveNaForma relies on the same positions.
        todos("cCT_6", "SUBSTR(V.CHAVE_ACESSO, 36, 8)");
        todos("CFOP_7", texto("V.CFOP"));
        todos("natOp_8", "V.NATUREZA_OPERACAO");
        versoes("forpag_9", texto("V.FORMA_PAGAMENTO"), "NULL", "NULL");
        todos("mod_10", "V.MODELO");
        todos("serie_11", "V.SERIE");
        todos("nCT_12", texto("V.NUMERO_DOCUMENTO"));
        const std::string dh = dataHora("V.DATA_EMISSAO");
        // Layout 2.00 carries the local time alone, the later ones append the offset: with
        // '-03:00' in FUSO_HORARIO, '2024-05-10T08:30:00' becomes '2024-05-10T08:30:00-03:00'.
        versoes("dhEmi_13", dh, dh + " || V.FUSO_HORARIO", dh + " || V.FUSO_HORARIO");
        todos("tpImp_14", texto("NVL(V.TIPO_IMPRESSAO, 1)"));
        todos("tpEmis_15", texto("NVL(V.FORMA_EMISSAO, 1)"));
        todos("cDV_16", "SUBSTR(V.CHAVE_ACESSO, 44, 1)");
        todos("tpAmb_17", texto("NVL(V.AMBIENTE, 2)"));
        todos("tpCTE_18", texto("V.TIPO_CTE"));
        // The complemented key moves with the layout: chave_467 in 2.00, this field in 3.00, and
        // from 4.00 on a group row of its own, written by sqlComplemento.
        versoes("chCTE_1414", "NULL", quando("V.TIPO_CTE = 1", "V.CHAVE_CTE_COMPLEMENTADO"), "NULL");
        todos("procEmi_19", "'0'");
        todos("verProc_20", "TRIM(V.VERSAO_MODAL)");
        versoes("RefCTE_21", "V.CHAVE_REFERENCIADA", "NULL", "NULL");
        todos("cMunEnv_672", texto("V.MUNICIPIO_ENVIO_IBGE"));
        todos("xMunEnv_673", "V.MUNICIPIO_ENVIO");
        todos("UFEnv_674", "V.UF_ENVIO");
        todos("modal_25", "V.MODAL");
        todos("tpServ_26", texto("V.TIPO_SERVICO"));
        todos("cMunIni_27", texto("V.MUNICIPIO_INICIO_IBGE"));
        todos("xMunIni_28", "V.MUNICIPIO_INICIO");
        todos("UFini_29", "V.UF_INICIO");
        todos("cMunFim_30", texto("V.MUNICIPIO_FIM_IBGE"));
        todos("xMunFim_31", "V.MUNICIPIO_FIM");
        todos("UFFim_32", "V.UF_FIM");
        todos("retira_33", texto("NVL(V.RETIRA, 1)"));
        // The order of the tests matters: a taker marked as non-contributor gets '9' even when its
        // registration reads 'ISENTO'. A NULL flag counts as contributor, and a NULL registration
        // ends in the ELSE, '1'.
        const std::string indIE = "CASE WHEN NVL(TOM.CONTRIBUINTE_ICMS, 1) = 0 THEN '9'"
                                  " WHEN UPPER(TRIM(TOM.INSCRICAO_ESTADUAL)) = 'ISENTO' THEN '2' ELSE '1' END";
        versoes("indIEToma_1406", "NULL", indIE, indIE);
        // Taker: its role 0 to 3, or 4 and its own data.
        todos("toma_36", quando("V.TOMADOR_PAPEL BETWEEN 0 AND 3", texto("V.TOMADOR_PAPEL")));
        todos("toma_38", quando("V.TOMADOR_PAPEL = 4", "'4'"));
        parte(c,
              {{"cnpj_39", Dado::Cnpj}, {"cpf_40", Dado::Cpf}, {"IE_41", Dado::IE}, {"xNome_42", Dado::Nome},
               {"xFant_43", Dado::Fantasia}, {"fone_44", Dado::Fone}, {"xlgr_46", Dado::Logradouro},
               {"nro_47", Dado::Numero}, {"xcpl_48", Dado::Complemento}, {"xBairro_49", Dado::Bairro},
               {"cMun_50", Dado::CodigoMunicipio}, {"xMun_51", Dado::Municipio}, {"cep_52", Dado::Cep},
               {"uf_53", Dado::UF}, {"cPais_54", Dado::CodigoPais}, {"xPais_55", Dado::Pais},
               {"Email_601", Dado::Email}},
              "TOM", "V.TOMADOR_PAPEL = 4");
        // From 3.00 on with the emitter's offset, as the emission.
        const std::string cont = dataHora("V.DATA_CONTINGENCIA");
        // The test for NULL is needed because NULL || offset gives the offset alone in Oracle, and
        // a CT-e without contingency would then carry a field holding only '-03:00'.
        versoes("dhCont_602", cont, quando("V.DATA_CONTINGENCIA IS NOT NULL", cont + " || V.FUSO_HORARIO"),
                quando("V.DATA_CONTINGENCIA IS NOT NULL", cont + " || V.FUSO_HORARIO"));
        todos("xJust_603", "V.JUSTIFICATIVA_CONTINGENCIA");
        todos("xObs_87", "V.OBSERVACOES_GERAIS");
        // Emitter: the company.
        todos("cnpj_95", digitos("V.EMITENTE_CNPJ"));
        todos("IE_96", digitos("V.EMITENTE_IE"));
        // Cut to 60 characters here; the names of the other parties are passed on uncut.
        todos("xNome_97", "SUBSTR(V.EMITENTE_NOME, 1, 60)");
        todos("xFant_98", "V.EMITENTE_FANTASIA");
        todos("xLgr_100", "V.EMITENTE_LOGRADOURO");
        todos("nro_101", "V.EMITENTE_NUMERO");
        todos("xBairro_103", "V.EMITENTE_BAIRRO");
        todos("cMun_104", texto("V.EMITENTE_MUNICIPIO_IBGE"));
        todos("xMun_105", "V.EMITENTE_CIDADE");
        todos("CEP_106", digitos("V.EMITENTE_CEP"));
        todos("UF_107", "V.EMITENTE_UF");
        todos("fone_110", digitos("V.EMITENTE_FONE"));
        versoes("CRT_1573", "NULL", "NULL", texto("V.EMITENTE_CRT"));
        // Sender, shipper, receiver, addressee.
        parte(c,
              {{"cnpj_112", Dado::Cnpj}, {"cpf_113", Dado::Cpf}, {"IE_114", Dado::IE}, {"xNome_115", Dado::Nome},
               {"xFant_116", Dado::Fantasia}, {"fone_117", Dado::Fone}, {"xLgr_119", Dado::Logradouro},
               {"nro_120", Dado::Numero}, {"xCpl_121", Dado::Complemento}, {"xBairro_122", Dado::Bairro},
               {"cMun_123", Dado::CodigoMunicipio}, {"xMun_124", Dado::Municipio}, {"CEP_125", Dado::Cep},
               {"UF_126", Dado::UF}, {"cPais_127", Dado::CodigoPais}, {"xPais_128", Dado::Pais},
               {"email_604", Dado::Email}},
              "REM", "");
        // The alias given to parte must be one of those joined in sqlTagsCTe. The empty condition
        // is enough for an optional party, as its LEFT JOIN leaves the columns NULL when the CT-e
        // has none.
        parte(c,
              {{"cnpj_165", Dado::Cnpj}, {"cpf_166", Dado::Cpf}, {"IE_167", Dado::IE}, {"xNome_168", Dado::Nome},
               {"fone_169", Dado::Fone}, {"xLgr_171", Dado::Logradouro}, {"nro_172", Dado::Numero},
               {"xCpl_173", Dado::Complemento}, {"xBairro_174", Dado::Bairro}, {"cMun_175", Dado::CodigoMunicipio},
               {"xMun_176", Dado::Municipio}, {"CEP_177", Dado::Cep}, {"UF_178", Dado::UF},
               {"cPais_179", Dado::CodigoPais}, {"xPais_180", Dado::Pais}},
              "EXPE", "");
        parte(c,
              {{"cnpj_182", Dado::Cnpj}, {"cpf_183", Dado::Cpf}, {"IE_184", Dado::IE}, {"xNome_185", Dado::Nome},
               {"fone_186", Dado::Fone}, {"xLgr_188", Dado::Logradouro}, {"nro_189", Dado::Numero},
               {"xCpl_190", Dado::Complemento}, {"xBairro_191", Dado::Bairro}, {"cMun_192", Dado::CodigoMunicipio},
               {"xMun_193", Dado::Municipio}, {"CEP_194", Dado::Cep}, {"UF_195", Dado::UF},
               {"cPais_196", Dado::CodigoPais}, {"xPais_197", Dado::Pais}},
              "RECE", "");
        parte(c,
              {{"cnpj_199", Dado::Cnpj}, {"cpf_200", Dado::Cpf}, {"IE_201", Dado::IE}, {"xNome_202", Dado::Nome},
               {"fone_203", Dado::Fone}, {"isuf_204", Dado::Suframa}, {"xLgr_206", Dado::Logradouro},
               {"nro_207", Dado::Numero}, {"xCpl_208", Dado::Complemento}, {"xBairro_209", Dado::Bairro},
               {"cMun_210", Dado::CodigoMunicipio}, {"xMun_211", Dado::Municipio}, {"CEP_212", Dado::Cep},
               {"UF_213", Dado::UF}, {"cPais_214", Dado::CodigoPais}, {"xPais_215", Dado::Pais},
               {"email_608", Dado::Email}},
              "DEST", "");
        // Withdrawal elsewhere (layout 2.00).
        parte(c,
              {{"cnpj_217", Dado::Cnpj}, {"cpf_218", Dado::Cpf}, {"xNome_219", Dado::Nome},
               {"xLgr_220", Dado::Logradouro}, {"nro_221", Dado::Numero}, {"xCpl_222", Dado::Complemento},
               {"xBairro_223", Dado::Bairro}, {"cMun_224", Dado::CodigoMunicipio}, {"xMun_225", Dado::Municipio},
               {"uf_226", Dado::UF}},
              "RET", "V.RETIRADA_DIFERENTE = 1", true);
        // Values.
        todos("vTPrest_228", dinheiro("V.VALOR_TOTAL_SERVICO"));
        // The amount to receive falls back to the service total only when it is NULL; a stored
        // zero stays '0.00'.
        todos("vRec_229", dinheiro("NVL(V.VALOR_RECEBER, V.VALOR_TOTAL_SERVICO)"));
        // ICMS by its situation, outside the simplified regime.
        auto icms = [&](const char* nome, const std::string& cst, const std::string& e) {
            // The situation is appended after an AND, so one that contains a bare OR would escape
            // the first test; c45 uses IN for this reason. The flag must not be NULL: both this
            // test and the one of indSN_635 would then be unknown and no ICMS field would be
            // filled.
            todos(nome, quando("V.ICMS_SIMPLES_NACIONAL <> 1 AND " + cst, e));
        };
        // Situation '90' splits by state: a start in SP with an emitter in SP goes to c90, a start
        // in MG with the same emitter to cOutra. The NVL calls make a state missing on one side
        // count as different, where a plain comparison would be unknown.
        const std::string c00 = "V.CST_ICMS = '00'", c20 = "V.CST_ICMS = '20'",
                          c45 = "V.CST_ICMS IN ('40', '41', '51')", c60 = "V.CST_ICMS = '60'",
                          c90 = "V.CST_ICMS = '90' AND V.UF_INICIO = V.EMITENTE_UF",
                          cOutra = "V.CST_ICMS = '90' AND NOT (NVL(V.UF_INICIO, ' ') = NVL(V.EMITENTE_UF, ' '))";
        // The same five columns feed each situation; only the field names change. CST '20', for
        // example, fills 613 to 617 and leaves the other ICMS fields NULL, so a single situation
        // comes out per CT-e.
        const std::string base = dinheiro("V.BASE_ICMS"), aliq = dinheiro("V.ALIQUOTA_ICMS"),
                          red = dinheiro("V.REDUCAO_BASE_ICMS"), valor = dinheiro("V.VALOR_ICMS"),
                          cred = dinheiro("V.VALOR_CREDITO_ICMS");
        icms("cst_609", c00, "'00'");
        icms("vBC_610", c00, base);
        icms("pICMS_611", c00, aliq);
        icms("vICMS_612", c00, valor);
        icms("cst_613", c20, "'20'");
        icms("pRedBC_614", c20, red);
        icms("vBC_615", c20, base);
        icms("pICMS_616", c20, aliq);
        icms("vICMS_617", c20, valor);
        // One group serves three situations, so the code comes from the column; the other groups
        // can use a constant because their condition fixes it.
        icms("cst_618", c45, "V.CST_ICMS");
        icms("cst_619", c60, "'60'");
        // For situation '60' the ordinary base, value and rate columns are written under the
        // withheld-tax names; there are no separate source columns.
        icms("vBCSTRet_620", c60, base);
        icms("vICMSSTRet_621", c60, valor);
        icms("pICMSSTRet_622", c60, aliq);
        icms("vCred_623", c60, cred);
        icms("cst_624", c90, "'90'");
        icms("pRedBC_625", c90, red);
        icms("vBC_626", c90, base);
        icms("pICMS_627", c90, aliq);
        icms("vICMS_628", c90, valor);
        icms("vCred_629", c90, cred);
        icms("cst_630", cOutra, "'90'");
        icms("pRedBCOutraUF_631", cOutra, red);
        icms("vBCOutraUF_632", cOutra, base);
        icms("pICMSOutraUF_633", cOutra, aliq);
        icms("vICMSOutraUF_634", cOutra, valor);
        // The counterpart of the icms helper: with the flag at 1 this is the one ICMS field
        // filled, whatever CST_ICMS holds.
        todos("indSN_635", quando("V.ICMS_SIMPLES_NACIONAL = 1", "'1'"));
        todos("infAdFisco_267", "V.INFORMACOES_FISCO");
        // Cargo and billing of normal and substitute CT-e.
        todos("vCarga_671", quando(tipo03, dinheiro("V.VALOR_CARGA")));
        todos("proPred_271", quando(tipo03, "V.PRODUTO_PREDOMINANTE"));
        todos("versaoModal_636", "TRIM(V.VERSAO_MODAL)");
        // The invoice repeats the document number, and its original and net amounts both take the
        // service total, in step with vDesc_639 being NULL. A discount would have to change
        // vLiq_640 as well.
        todos("nfat_637", quando(tipo03, texto("V.NUMERO_DOCUMENTO")));
        todos("vOrig_638", quando(tipo03, dinheiro("V.VALOR_TOTAL_SERVICO")));
        todos("vDesc_639", "NULL");
        todos("vLiq_640", quando(tipo03, dinheiro("V.VALOR_TOTAL_SERVICO")));
        // Substitution: the documents of an ICMS-contributing taker, else the annulment CT-e (2.00).
        const std::string subst = "V.TIPO_CTE = 3", contrib = "V.TIPO_CTE = 3 AND NVL(V.SUBST_TOMADOR_CONTRIBUINTE, 1) = 1",
                          refNF = contrib + " AND V.SUBST_REF_NF_NUMERO IS NOT NULL";
        todos("chcte_452", quando(subst, "V.CHAVE_CTE_SUBSTITUIDO"));
        versoes("indAlteraToma_1412", "NULL", "NULL", quando(subst + " AND V.TOMADOR_ALTERADO = 1", "'1'"));
        // A NULL contributor flag counts as contributor here through NVL, while refCTeAnu_465
        // below asks for an explicit 0. The two sets of references therefore exclude each other.
        todos("refNFe_454", quando(contrib, "V.SUBST_REF_NFE"));
        const std::string refCTe = quando(contrib, "V.SUBST_REF_CTE");
        versoes("refCTe_463", refCTe, refCTe, "NULL");
        // The six paper-invoice fields hang on the invoice number: without SUBST_REF_NF_NUMERO the
        // whole set stays NULL, even if some of its other columns are filled.
        todos("cnpj_456", quando(refNF, digitos("V.SUBST_REF_NF_CNPJ")));
        todos("mod_457", quando(refNF, "V.SUBST_REF_NF_MODELO"));
        todos("serie_458", quando(refNF, "V.SUBST_REF_NF_SERIE"));
        todos("nro_460", quando(refNF, texto("V.SUBST_REF_NF_NUMERO")));
        todos("valor_461", quando(refNF, dinheiro("V.SUBST_REF_NF_VALOR")));
        todos("dEmi_462", quando(refNF, data("V.SUBST_REF_NF_EMISSAO")));
        versoes("refCTeAnu_465", quando(subst + " AND V.SUBST_TOMADOR_CONTRIBUINTE = 0", "V.SUBST_REF_CTE_ANULACAO"),
                "NULL", "NULL");
        // Annulment of values.
        const std::string anu = quando("V.TIPO_CTE = 2", "V.CHAVE_CTE_ANULADO"),
                          anuData = quando("V.TIPO_CTE = 2", data("V.DATA_EMISSAO_ANULACAO"));
        // Both annulment fields exist up to layout 3.00 and are NULL in 4.00.
        versoes("chCTe_509", anu, anu, "NULL");
        versoes("dEmi_510", anuData, anuData, "NULL");
        // Road modal; the drivers are written by their own groups.
        todos("rntrc_305", quando(tipo03, "V.RNTRC"));
        versoes("dPrev_306", data("V.DATA_PREVISTA_ENTREGA"), "NULL", "NULL");
        versoes("lota_307", texto("V.LOTACAO"), "NULL", "NULL");
        versoes("CIOT_1001", "V.CIOT", "NULL", "NULL");
        todos("xNome_354", "NULL");
        todos("cpf_355", "NULL");
        versoes("chave_467", quando("V.TIPO_CTE = 1", "V.CHAVE_CTE_COMPLEMENTADO"), "NULL", "NULL");
        // Interstate difference, with a destination rate above zero.
        const std::string difa = "NVL(TO_NUMBER(REPLACE(V.DIFA_ALIQUOTA_UF_DESTINO, '.', ',')), 0) > 0";
        // The condition compares the rate as a number after turning its point into a comma, so a
        // fractional rate needs a session with the comma as decimal separator. A missing or zero
        // rate leaves all eight fields of this block NULL.
        todos("vBCUFFim_676", quando(difa, dinheiro("V.DIFA_BASE")));
        todos("pFCPUFFim_677", quando(difa, dinheiro("V.DIFA_ALIQUOTA_FCP")));
        // The rate's own text is used with a point, not the two-decimal format: '12,5' comes out
        // as '12.5'.
        todos("pICMSUFFim_678", quando(difa, "REPLACE(V.DIFA_ALIQUOTA_UF_DESTINO, ',', '.')"));
        todos("pICMSInter_679", quando(difa, dinheiro("V.DIFA_ALIQUOTA_INTERESTADUAL")));
        todos("pICMSInterPart_680", quando(difa, dinheiro("V.DIFA_PERCENTUAL_PARTILHA")));
        todos("vICMSUFFim_681", quando(difa, dinheiro("V.DIFA_VALOR_UF_FIM")));
        todos("vICMSUFIni_682", quando(difa, dinheiro("V.DIFA_VALOR_UF_INICIO")));
        todos("vFCPUFFim_683", quando(difa, dinheiro("V.DIFA_VALOR_FCP")));
        // Technical responsible; the CSRT pair only with the switch on.
        todos("CNPJ_471", digitos("P.RESP_TECNICO_CNPJ"));
        todos("xContato_472", "P.RESP_TECNICO_CONTATO");
        todos("email_473", "P.RESP_TECNICO_EMAIL");
        todos("fone_474", digitos("P.RESP_TECNICO_FONE"));
        todos("idCSRT_475", quando("NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1", "P.ID_CSRT_RESP_TECNICO"));
        // Adds a second bind to the main query: whoever opens Q_TagsCTe has to set :hashCSRT as
        // well as :id_cte. The hash cannot come from a column, since gerarTX2CTe computes it from
        // the key.
        todos("hashCSRT_476", quando("NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1", "NULLIF(:hashCSRT, '')"));
        return c;
    }();
    return campos;
}

// One SELECT per layout over the same joins, glued with UNION ALL. Each branch tests a different
// LAYOUT_VERSAO, so a CT-e whose version is 3 gets its row from the second branch and none from
// the others.
const std::string& sqlTagsCTe() {
    static const std::string sql = [] {
        std::string s;
        for (int layout : kLayouts) {
            if (!s.empty()) s += "\nUNION ALL\n";
            s += "SELECT ";
            bool primeiro = true;
            for (const auto& c : camposCTe()) {
                if (!primeiro) s += ",\n       ";
                primeiro = false;
                // Oracle takes the column names of a UNION ALL from the first branch; the names
                // are the same in each, as they come from one list.
                s += c.em(layout) + " \"" + c.nome + "\"";
            }
            // The joins to the parties are outer so that a CT-e without, say, a shipper or a
            // withdrawal place still returns its row.
            s += ",\n       V.ID_CTE \"id_cte\"\n"
                 "  FROM VELTA_FIS.V_CTE V\n"
                 "  LEFT JOIN VELTA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE TOM ON TOM.ID_ENTIDADE = V.ID_ENTIDADE_TOMADOR\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE REM ON REM.ID_ENTIDADE = V.ID_REMETENTE\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE EXPE ON EXPE.ID_ENTIDADE = V.ID_EXPEDIDOR\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE RECE ON RECE.ID_ENTIDADE = V.ID_RECEBEDOR\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE DEST ON DEST.ID_ENTIDADE = V.ID_DESTINATARIO\n"
                 "  LEFT JOIN VELTA_VEN.ENTIDADE RET ON RET.ID_ENTIDADE = V.ID_RETIRADA\n"
                 " WHERE V.ID_CTE = :id_cte AND V.LAYOUT_VERSAO = " +
                 std::to_string(layout);
        }
        return s;
    }();
    return sql;
}

// The CT-e of a group query, with the conditions of its type and service.
const char* const kDeCTe = "  JOIN VELTA_FIS.V_CTE V ON V.ID_CTE = :id_cte\n";

// Transported documents: NF-e (model 55: key and SUFRAMA PIN) or paper
// invoices (models 1 and 4, with the withdrawal address in layout 2.00 when
// the document's differs).
const std::string& sqlInfNFe() {
    // Here and in the other group queries, kDeCTe sets the single CT-e row beside each detail row
    // to test its type, service and layout. It does not tie the detail table to the CT-e, so the
    // WHERE must still compare D.ID_CTE.
    static const std::string sql = [] {
        // Exactly one of nf and nfe holds for a row, as the WHERE admits models 1, 4 and 55.
        // gerarTX2CTe relies on this: mod_605 is filled only for paper invoices ('01' or '04') and
        // so selects InfNF over InfNFe.
        const std::string nf = "D.MODELO IN (1, 4)", nfe = "D.MODELO = 55",
                          ret = "D.MODELO IN (1, 4) AND V.LAYOUT_VERSAO = 2 AND D.RETIRADA_DIFERENTE = 1";
        std::string s = "SELECT " + quando(nfe, "D.CHAVE_ACESSO") + " \"chave_156\",\n       " +
                        quando(nfe, "D.PIN_SUFRAMA") + " \"pin_157\",\n       " +
                        quando(nf, "LPAD(" + texto("D.MODELO") + ", 2, '0')") + " \"mod_605\",\n       " +
                        quando(nf, "D.SERIE") + " \"serie_132\",\n       " + quando(nf, texto("D.NUMERO")) +
                        " \"nDoc_133\",\n       " + quando(nf, data("D.DATA_EMISSAO")) + " \"dEmi_134\",\n       " +
                        quando(nf, dinheiro("D.VALOR_BASE_ICMS")) + " \"vBC_135\",\n       " +
                        quando(nf, dinheiro("D.VALOR_ICMS")) + " \"vICMS_136\",\n       " +
                        quando(nf, dinheiro("D.VALOR_BASE_ICMS_ST")) + " \"vBCST_137\",\n       " +
                        quando(nf, dinheiro("D.VALOR_ICMS_ST")) + " \"vST_138\",\n       " +
                        quando(nf, dinheiro("D.VALOR_PRODUTOS")) + " \"vProd_139\",\n       " +
                        quando(nf, dinheiro("D.VALOR_TOTAL")) + " \"vNF_140\",\n       " +
                        quando(nf, texto("D.CFOP")) + " \"nCFOP_141\"";
        // The address comes from the entity R of this document's own withdrawal place, not from
        // RET, which the main query joins for the CT-e as a whole.
        const std::pair<const char*, Dado> retirada[] = {
            {"cnpj_145", Dado::Cnpj},      {"cpf_146", Dado::Cpf},        {"xNome_147", Dado::Nome},
            {"xLgr_148", Dado::Logradouro}, {"nro_149", Dado::Numero},     {"xCpl_150", Dado::Complemento},
            {"xBairro_151", Dado::Bairro}, {"cMun_152", Dado::CodigoMunicipio}, {"xMun_153", Dado::Municipio},
            {"uf_154", Dado::UF}};
        for (const auto& [nome, dado] : retirada)
            s += ",\n       " + quando(ret, dadoEntidade(dado, "R")) + " \"" + nome + "\"";
        // The id goes along to fix the order of the groups, so that repeated generation writes the
        // documents in the same sequence.
        s += ",\n       D.ID_CTE_DOCUMENTO\n"
             "  FROM VELTA_FIS.CTE_DOCUMENTO D\n" +
             std::string(kDeCTe) +
             "  LEFT JOIN VELTA_VEN.ENTIDADE R ON R.ID_ENTIDADE = D.ID_RETIRADA\n"
             " WHERE D.ID_CTE = :id_cte AND D.MODELO IN (1, 4, 55)\n"
             "   AND V.TIPO_CTE NOT IN (1, 2) AND V.TIPO_SERVICO NOT IN (3, 4)\n"
             " ORDER BY D.ID_CTE_DOCUMENTO";
        return s;
    }();
    return sql;
}

// Handles the models that sqlInfNFe leaves out: 0, 10 and 99, padded to two digits ('00' for 0).
// It refuses CT-e type 1 but admits type 2, which sqlInfNFe excludes.
const std::string& sqlInfOutros() {
    static const std::string sql =
        "SELECT LPAD(" + texto("D.MODELO") + ", 2, '0') \"tpDoc_159\",\n"
        "       CASE WHEN D.MODELO = 99 THEN 'Outros' ELSE D.DESCRICAO END \"descOutros_160\",\n"
        "       " + texto("D.NUMERO") + " \"nDoc_161\",\n"
        "       " + data("D.DATA_EMISSAO") + " \"dEmi_162\",\n"
        "       " + dinheiro("D.VALOR_TOTAL") + " \"vDocFisc_163\",\n"
        "       D.ID_CTE_DOCUMENTO\n"
        "  FROM VELTA_FIS.CTE_DOCUMENTO D\n" + std::string(kDeCTe) +
        " WHERE D.ID_CTE = :id_cte AND D.MODELO IN (0, 10, 99)\n"
        "   AND V.TIPO_CTE <> 1 AND V.TIPO_SERVICO NOT IN (3, 4)\n"
        " ORDER BY D.ID_CTE_DOCUMENTO";
    return sql;
}

// The material's description wins over that of the component type, and the chosen name is cut to
// 15 characters. The material join is outer because a component need not be linked to one.
const std::string& sqlCompPrest() {
    static const std::string sql =
        "SELECT SUBSTR(NVL(M.DESCRICAO, T.DESCRICAO), 1, 15) \"xNome_231\",\n"
        "       " + dinheiro("S.VALOR") + " \"vComp_232\",\n"
        "       S.ID_CTE_SERVICO_COMPONENTE\n"
        "  FROM VELTA_FIS.CTE_SERVICO_COMPONENTE S\n" + std::string(kDeCTe) +
        "  JOIN VELTA_FIS.CTE_COMPONENTE_TRANSPORTE T\n"
        "    ON T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE\n"
        "  LEFT JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL\n"
        " WHERE S.ID_CTE = :id_cte AND V.TIPO_CTE <> 1\n"
        " ORDER BY S.ID_CTE_SERVICO_COMPONENTE";
    return sql;
}

// The measure's text comes from the catalogue of types when the row points to one, otherwise from
// the text stored with the cargo.
const std::string& sqlCarga() {
    static const std::string sql =
        "SELECT C.CODIGO_UNIDADE \"cUnid_264\",\n"
        "       NVL(TM.DESCRICAO, C.TIPO_MEDIDA) \"tpMed_265\",\n"
        "       " + quantidade("C.QUANTIDADE") + " \"qCarga_266\",\n"
        "       C.ID_CTE_CARGA\n"
        "  FROM VELTA_FIS.CTE_CARGA C\n" + std::string(kDeCTe) +
        "  LEFT JOIN VELTA_FIS.V_CTE_TIPO_MEDIDA TM ON TM.ID_CTE_TIPO_MEDIDA = C.ID_CTE_TIPO_MEDIDA\n"
        " WHERE C.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3)\n"
        " ORDER BY C.ID_CTE_CARGA";
    return sql;
}

// Returns rows in layout 2.00 only; later layouts get no "seg" group. The endorsement number is
// further limited to type 0, and a NULL or zero cargo value is left NULL instead of '0.00'.
const std::string& sqlSeguro() {
    static const std::string sql =
        "SELECT " + texto("S.RESPONSAVEL") + " \"respSeg_279\",\n"
        "       S.SEGURADORA \"xSeg_280\",\n"
        "       S.APOLICE \"nApol_281\",\n"
        "       CASE WHEN V.TIPO_CTE = 0 THEN S.AVERBACAO END \"nAver_282\",\n"
        "       CASE WHEN NVL(S.VALOR_CARGA, 0) <> 0 THEN " + dinheiro("S.VALOR_CARGA") + " END \"vCarga_283\",\n"
        "       S.ID_CTE_SEGURO\n"
        "  FROM VELTA_FIS.CTE_SEGURO S\n" + std::string(kDeCTe) +
        " WHERE S.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3) AND V.LAYOUT_VERSAO = 2\n"
        " ORDER BY S.ID_CTE_SEGURO";
    return sql;
}

// The keys of the previous documents: those of the CT-e's trip order, or the
// CT-e's own when it has no trip order.
const char* const kChavesAnteriores =
    "SELECT VD.CHAVE_ACESSO CHAVE, VD.ID_VIAGEM_PEDIDO_DOCANTERIOR ID\n"
    "  FROM VELTA_FIS.CTE_VIAGEM_PEDIDO VP\n"
    "  JOIN VELTA_FIS.VIAGEM_PEDIDO_DOCANTERIOR VD ON VD.ID_VIAGEM_PEDIDO = VP.ID_VIAGEM_PEDIDO\n"
    " WHERE VP.ID_CTE = :id_cte\n"
    "UNION ALL\n"
    "SELECT DA.CHAVE_ACESSO CHAVE, DA.ID_CTE_DOCANTERIOR ID\n"
    "  FROM VELTA_FIS.CTE_DOCANTERIOR DA\n"
    " WHERE DA.ID_CTE = :id_cte\n"
    "   AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.CTE_VIAGEM_PEDIDO VP2 WHERE VP2.ID_CTE = :id_cte)";

// Shared by two groups that differ in the alias and in the service filter. Both arguments are
// pasted into the SQL text unescaped, so they must be constants of the program, as in the
// constructor.
std::string sqlChavesAnteriores(const std::string& campo, const std::string& servico) {
    // The two halves of K exclude each other through NOT EXISTS, so the ids being sorted come from
    // one table at a time. A CT-e with a trip order that lists no keys gives no rows; its own keys
    // are not used as a fallback.
    return "SELECT K.CHAVE \"" + campo + "\", K.ID\n"
           "  FROM (" + std::string(kChavesAnteriores) + ") K\n" + std::string(kDeCTe) +
           " WHERE " + servico + "\n"
           " ORDER BY K.ID";
}

// The emitter of the previous documents: the party named by the trip order's
// role (else the CT-e's), or, without a role, the entity whose CNPJ the first
// previous key carries (characters 7 to 20).
const std::string& sqlEmissorDocAnterior() {
    // Two SELECTs of which at most one can return rows: the first needs a role, because a CASE on
    // NULL matches nothing in the join, and the second demands that the role be NULL.
    static const std::string sql = [] {
        const std::string campos =
            "SELECT " + dadoEntidade(Dado::Cnpj, "E") + " \"CNPJ_371\",\n       " + dadoEntidade(Dado::Cpf, "E") +
            " \"CPF_372\",\n       " + dadoEntidade(Dado::IE, "E") + " \"IE_373\",\n       E.UF \"UF_374\",\n"
            "       E.NOME \"xNome_375\",\n       E.ID_ENTIDADE\n"
            "  FROM VELTA_FIS.V_CTE V\n"
            "  LEFT JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = V.ID_CTE\n";
        // The trip order's role has priority; the CT-e's own counts when there is no trip order or
        // its role is NULL.
        const std::string papel = "NVL(VP.EMISSOR_DOC_ANTERIOR_PAPEL, V.EMISSOR_DOC_ANTERIOR_PAPEL)";
        // EXISTS drops the emitter when there are no previous keys, so grupoDocAnterior does not
        // write an emitter group with nothing inside.
        const std::string onde = " WHERE V.ID_CTE = :id_cte AND V.TIPO_SERVICO NOT IN (3, 4)\n"
                                 "   AND EXISTS (SELECT 1 FROM (" + std::string(kChavesAnteriores) + ") K0)\n";
        // Roles 0 to 4 map to the sender, shipper, receiver, addressee and taker of the CT-e.
        // Another role, or one whose party is missing, gives NULL and thus no row; the second half
        // does not step in then.
        return campos + "  JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = CASE " + papel +
               " WHEN 0 THEN V.ID_REMETENTE WHEN 1 THEN V.ID_EXPEDIDOR WHEN 2 THEN V.ID_RECEBEDOR"
               " WHEN 3 THEN V.ID_DESTINATARIO WHEN 4 THEN V.ID_ENTIDADE_TOMADOR END\n" +
               onde +
               "UNION ALL\n" + campos +
               "  JOIN VELTA_VEN.ENTIDADE E ON VELTA.SO_NUMERO(E.CPF_CNPJ) =\n"
               "       SUBSTR((SELECT MIN(K1.CHAVE) FROM (" + std::string(kChavesAnteriores) + ") K1), 7, 14)\n" +
               onde + "   AND " + papel + " IS NULL";
    }();
    return sql;
}

// The complements of a type 1 CT-e; from layout 4.00 on one more row with only
// the complemented key.
const std::string& sqlComplemento() {
    // The id column separates the two kinds of row: the first half carries a real id, under which
    // the components are found, and the extra row a NULL one. ORDER BY 3 sorts by that id, and
    // Oracle places NULL last, so the key-only row closes the list.
    static const std::string sql =
        "SELECT C.CHAVE_CTE \"chave_467\",\n"
        "       NULL \"chCTE_1414\",\n"
        "       C.ID_CTE_COMPLEMENTO \"id_cte_complemento\"\n"
        "  FROM VELTA_FIS.CTE_COMPLEMENTO C\n" + std::string(kDeCTe) +
        " WHERE C.ID_CTE = :id_cte AND V.TIPO_CTE = 1\n"
        "UNION ALL\n"
        "SELECT NULL \"chave_467\",\n"
        "       V.CHAVE_CTE_COMPLEMENTADO \"chCTE_1414\",\n"
        "       NULL \"id_cte_complemento\"\n"
        "  FROM VELTA_FIS.V_CTE V\n"
        " WHERE V.ID_CTE = :id_cte AND V.TIPO_CTE = 1 AND V.LAYOUT_VERSAO >= 4\n"
        " ORDER BY 3";
    return sql;
}

const std::string& sqlComplementoCompPrest() {
    // Bound to a complement's id, not to the CT-e's: gruposComplemento opens it anew for each row
    // of sqlComplemento that has one.
    static const std::string sql =
        "SELECT C.NOME \"xNome_469\",\n"
        "       " + dinheiro("C.VALOR") + " \"vComp_470\",\n"
        "       C.ID_CTE_COMPLEMENTO_COMPONENTE\n"
        "  FROM VELTA_FIS.CTE_COMPLEMENTO_COMPONENTE C\n"
        " WHERE C.ID_CTE_COMPLEMENTO = :id_cte_complemento\n"
        " ORDER BY C.ID_CTE_COMPLEMENTO_COMPONENTE";
    return sql;
}

const std::string& sqlValePedagio() {
    // In this query P is the toll voucher table, not the company parameters of the main query.
    // Rows come back for types 0 and 3 in layout 2.00 only.
    static const std::string sql =
        "SELECT " + digitos("P.CNPJ_FORNECEDOR") + " \"CNPJForn_311\",\n"
        "       P.NUMERO_COMPRA \"nCompra_312\",\n"
        "       " + digitos("P.CNPJ_PAGADOR") + " \"CNPJPg_313\",\n"
        "       " + dinheiro("P.VALOR") + " \"vValePed_314\",\n"
        "       P.ID_CTE_VALE_PEDAGIO\n"
        "  FROM VELTA_FIS.CTE_VALE_PEDAGIO P\n" + std::string(kDeCTe) +
        " WHERE P.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3) AND V.LAYOUT_VERSAO = 2\n"
        " ORDER BY P.ID_CTE_VALE_PEDAGIO";
    return sql;
}

// The vehicles, four at most: the vehicle tags in layout 2.00, the plate as a
// contributor's observation ("PLACA") from 3.00 on.
const std::string& sqlVeiculos() {
    // The rows are numbered in an inner query because a window function cannot stand in the WHERE;
    // the outer one then keeps numbers 1 to 4. With six vehicles, the two with the highest ids are
    // dropped.
    static const std::string sql = [] {
        const std::string v2 = "V.LAYOUT_VERSAO = 2", terceiro = "V.LAYOUT_VERSAO = 2 AND X.TIPO_PROPRIEDADE = 'T'";
        // The owner's document is sorted by length: up to 11 digits it is a CPF, beyond that a
        // CNPJ. With no document the length is NULL, neither test holds and both fields stay NULL.
        // Owner fields are filled only for property type 'T'.
        const std::string cpfCnpj = digitos("X.PROPRIETARIO_CPF_CNPJ");
        return "SELECT " + quando(v2, "X.CODIGO_INTERNO") + " \"cInt_332\",\n"
               "       " + quando(v2, "X.RENAVAM") + " \"RENAVAM_333\",\n"
               "       " + quando(v2, "X.PLACA") + " \"placa_334\",\n"
               "       " + quando(v2, texto("X.TARA")) + " \"tara_335\",\n"
               "       " + quando(v2, "X.CAPACIDADE_KG") + " \"capKG_336\",\n"
               "       " + quando(v2, "X.CAPACIDADE_M3") + " \"capM3_337\",\n"
               "       " + quando(v2, "X.TIPO_PROPRIEDADE") + " \"tpProp_338\",\n"
               "       " + quando(v2, texto("X.TIPO_VEICULO")) + " \"tpVeic_339\",\n"
               "       " + quando(v2, "X.TIPO_RODADO") + " \"tpRod_340\",\n"
               "       " + quando(v2, "X.TIPO_CARROCERIA") + " \"tpCar_341\",\n"
               "       " + quando(v2, "X.UF") + " \"uf_342\",\n"
               "       " + quando(terceiro + " AND LENGTH(" + cpfCnpj + ") <= 11", cpfCnpj) + " \"CPF_343\",\n"
               "       " + quando(terceiro + " AND LENGTH(" + cpfCnpj + ") > 11", cpfCnpj) + " \"CNPJ_344\",\n"
               "       " + quando(terceiro, "X.PROPRIETARIO_RNTRC") + " \"RNTRC_345\",\n"
               "       " + quando(terceiro, "X.PROPRIETARIO_NOME") + " \"xNome_346\",\n"
               "       " + quando(terceiro, digitos("X.PROPRIETARIO_IE")) + " \"IE_347\",\n"
               "       " + quando(terceiro, "X.PROPRIETARIO_UF") + " \"UF_349\",\n"
               "       " + quando(terceiro, texto("X.PROPRIETARIO_TIPO")) + " \"tpProp_350\",\n"
               "       " + quando("V.LAYOUT_VERSAO >= 3", "'PLACA'") + " \"xCampo_89\",\n"
               "       " + quando("V.LAYOUT_VERSAO >= 3", "X.PLACA") + " \"xTexto_90\",\n"
               "       X.ID_CTE_VEICULO\n"
               "  FROM (SELECT CV.*, ROW_NUMBER() OVER (ORDER BY CV.ID_CTE_VEICULO) ORDEM\n"
               "          FROM VELTA_FIS.CTE_VEICULO CV WHERE CV.ID_CTE = :id_cte) X\n" +
               std::string(kDeCTe) +
               " WHERE X.ORDEM <= 4 AND V.TIPO_CTE IN (0, 3)\n"
               " ORDER BY X.ID_CTE_VEICULO";
    }();
    return sql;
}

// As with the vehicles, the layout decides which pair of columns is filled, and an empty xCampo_89
// later selects the "moto" group over "ObsCont". There is no limit on the number of drivers.
const std::string& sqlMotoristas() {
    static const std::string sql =
        "SELECT " + quando("V.LAYOUT_VERSAO = 2", "M.NOME") + " \"xNome_354\",\n"
        "       " + quando("V.LAYOUT_VERSAO = 2", "LPAD(" + digitos("M.CPF") + ", 11, '0')") + " \"CPF_355\",\n"
        "       " + quando("V.LAYOUT_VERSAO >= 3", "'MOTORISTA'") + " \"xCampo_89\",\n"
        "       " + quando("V.LAYOUT_VERSAO >= 3", "M.NOME") + " \"xTexto_90\",\n"
        "       M.ID_CTE_MOTORISTA\n"
        "  FROM VELTA_FIS.CTE_MOTORISTA M\n" + std::string(kDeCTe) +
        " WHERE M.ID_CTE = :id_cte AND V.TIPO_CTE IN (0, 3)\n"
        " ORDER BY M.ID_CTE_MOTORISTA";
    return sql;
}

// The taker's billing addresses; a taker without one gives one row with an
// empty address.
const char* const kSqlEnvEmail =
    "SELECT CASE V.TOMADOR_PAPEL WHEN 0 THEN 'Remetente' WHEN 1 THEN 'Expedidor' WHEN 2 THEN 'Recebedor'\n"
    "            WHEN 3 THEN 'Destinatario' ELSE 'Tomador' END ENTIDADE,\n"
    "       E.ID_ENTIDADE, E.NOME, M.EMAIL\n"
    "  FROM VELTA_FIS.V_CTE V\n"
    "  JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = V.ID_ENTIDADE_TOMADOR\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = E.ID_ENTIDADE AND M.TIPO_MAIL = 'FA'\n"
    " WHERE V.ID_CTE = :id_cte\n"
    " ORDER BY M.ID_ENTIDADE_EMAIL";

// The key of a CT-e registered here takes precedence; the key stored on the manifest's document
// serves when the link finds no CT-e or its key is NULL. The city filter makes this one list per
// unloading municipality.
const char* const kSqlMDFeCTe =
    "SELECT NVL(C.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chCTe_49\",\n"
    "       D.ID_MDFE_DOCUMENTO\n"
    "  FROM VELTA_FIS.MDFE_DOCUMENTO D\n"
    "  JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = D.ID_CIDADE_DESCARREGAMENTO\n"
    "  LEFT JOIN VELTA_FIS.CTE C ON C.ID_CTE = D.ID_CTE\n"
    " WHERE D.ID_MDFE = :ID_MDFE AND D.TIPO_MODELO = 1 AND CI.CODIGO_IBGE = :CODIGO_MUNICIPIO_IBGE\n"
    " ORDER BY D.ID_MDFE_DOCUMENTO";

// ---- Dataset helpers ------------------------------------------------------------------------

using TX2::Fecha;

// A field the row lacks, Null or blanks only.
bool vazio(const db::Field* f) { return core::trim(campos::texto(f)).empty(); }

// Characters of a UTF-8 text.
std::size_t caracteres(std::string_view s) {
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a
    // character: "ção" has five bytes and counts 3. Size limits given in characters need this
    // instead of size().
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// ---- State abbreviations ---------------------------------------------------------------

std::string chaveNaForma(const std::string& chave, int forma) {
    // Input that is not a full key of 44 digits, or a form outside 1 to 9, comes back unchanged,
    // so the caller gets no signal that nothing was replaced.
    if (chave.size() != 44 || forma < 1 || forma > 9) return chave;
    for (char c : chave)
        if (c < '0' || c > '9') return chave;
    // Rebuilds 34 + 1 + 8 = 43 characters: the form replaces character 35, the next eight are
    // kept, and the old check digit is dropped because it no longer fits.
    std::string k = chave.substr(0, 34) + static_cast<char>('0' + forma) + chave.substr(35, 8);
    // Modulo 11 from right to left with weights 2 to 9, starting again at 2. With 43 ones the
    // weights add up to 229, the remainder is 9 and the digit is 11 - 9 = 2. Remainders 0 and 1
    // would give 11 or 10, so they become 0.
    int soma = 0, peso = 2;
    for (auto it = k.rbegin(); it != k.rend(); ++it, peso = peso == 9 ? 2 : peso + 1) soma += (*it - '0') * peso;
    const int resto = soma % 11;
    return k + static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

bool validarUF(std::string_view uf) {
    // An empty abbreviation passes: this checks the form of what was filled in, not whether it
    // was. validarTagsCTe depends on it, since the state columns are NULL outside layout 2.00.
    if (uf.empty()) return true;
    if (uf.size() != 2) return false;
    static constexpr std::string_view kUFs = "SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO";
    // Lower case is accepted through this copy, but blanks are not trimmed: "sp" passes while "SP
    // " fails the size test above.
    std::string u(uf);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The step of two keeps the comparison on whole abbreviations; a plain search in the string
    // would also find "PM" across "SP" and "MG".
    for (std::size_t i = 0; i + 1 < kUFs.size(); i += 2)
        if (kUFs.substr(i, 2) == u) return true;
    return false;
}

// ---- The builder -------------------------------------------------------------------

void TGeradorCTe::prepara(db::Query& q, std::string_view sql) const { TX2::prepara(q, sql, conexao_); }

// Prepares every statement on the connection but opens none, so an object can be created before a
// CT-e is chosen. The SQL texts are static and shared by all instances; the queries and their
// parameters belong to this object.
TGeradorCTe::TGeradorCTe(TelaCTe& tela, double codigoEmpresa, std::string conexao)
    : Q_Parametros("Q_Parametros"), Q_ChaveCTe("Q_ChaveCTe"), Q_TagsCTe("Q_TagsCTe"),
      Q_TagsCTeInfNFe("Q_TagsCTeInfNFe"), Q_TagsCTeInfOutros("Q_TagsCTeInfOutros"),
      Q_TagsCTeCompPrest("Q_TagsCTeCompPrest"), Q_TagsCTeCarga("Q_TagsCTeCarga"), Q_TagsCTeSeguro("Q_TagsCTeSeguro"),
      Q_CTeDocAnteeriorEmissor("Q_CTeDocAnteeriorEmissor"), Q_CteDocAnterior("Q_CteDocAnterior"),
      Q_TagsCTeDocMultimodal("Q_TagsCTeDocMultimodal"), Q_TagsCTeComplemento("Q_TagsCTeComplemento"),
      Q_TagsCTeComplementoCompPrest("Q_TagsCTeComplementoCompPrest"), Q_TagsCTeValePedagio("Q_TagsCTeValePedagio"),
      Q_TagsCTeVeiculos("Q_TagsCTeVeiculos"), Q_TagsCTeMotoristas("Q_TagsCTeMotoristas"), Q_EnvEmail("Q_EnvEmail"),
      Q_TagsMDFeCTe("Q_TagsMDFeCTe"), tela_(tela), empresa_(codigoEmpresa),
      conexao_(std::move(conexao)) {
    prepara(Q_Parametros, "SELECT VERSAO_CTE_MODAL, NVL(ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,\n"
                          "       ID_CSRT_RESP_TECNICO\n"
                          "  FROM VELTA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa");
    prepara(Q_ChaveCTe, "SELECT V.CHAVE_ACESSO FROM VELTA_FIS.V_CTE V WHERE V.ID_CTE = :id_cte");
    prepara(Q_TagsCTe, sqlTagsCTe());
    prepara(Q_TagsCTeInfNFe, sqlInfNFe());
    prepara(Q_TagsCTeInfOutros, sqlInfOutros());
    prepara(Q_TagsCTeCompPrest, sqlCompPrest());
    prepara(Q_TagsCTeCarga, sqlCarga());
    prepara(Q_TagsCTeSeguro, sqlSeguro());
    prepara(Q_CTeDocAnteeriorEmissor, sqlEmissorDocAnterior());
    // The same key list goes to two queries with different filters: services other than 3 and 4
    // here, service 4 in the next. Service 3 gets neither group.
    prepara(Q_CteDocAnterior, sqlChavesAnteriores("chCTe_380", "V.TIPO_SERVICO NOT IN (3, 4)"));
    prepara(Q_TagsCTeDocMultimodal, sqlChavesAnteriores("chCTeMultimodal_1418", "V.TIPO_SERVICO = 4"));
    prepara(Q_TagsCTeComplemento, sqlComplemento());
    prepara(Q_TagsCTeComplementoCompPrest, sqlComplementoCompPrest());
    prepara(Q_TagsCTeValePedagio, sqlValePedagio());
    prepara(Q_TagsCTeVeiculos, sqlVeiculos());
    prepara(Q_TagsCTeMotoristas, sqlMotoristas());
    prepara(Q_EnvEmail, kSqlEnvEmail);
    prepara(Q_TagsMDFeCTe, kSqlMDFeCTe);
}

// Lists the per-document queries and leaves out Q_Parametros. The pointers refer to members, so
// they are valid only as long as this object lives.
std::vector<const db::Query*> TGeradorCTe::datasets() const {
    return {&Q_ChaveCTe,          &Q_TagsCTe,           &Q_TagsCTeInfNFe,
            &Q_TagsCTeInfOutros,  &Q_TagsCTeCompPrest,  &Q_TagsCTeCarga,
            &Q_TagsCTeSeguro,     &Q_CTeDocAnteeriorEmissor, &Q_CteDocAnterior,
            &Q_TagsCTeDocMultimodal, &Q_TagsCTeComplemento, &Q_TagsCTeComplementoCompPrest,
            &Q_TagsCTeValePedagio, &Q_TagsCTeVeiculos, &Q_TagsCTeMotoristas,
            &Q_EnvEmail,          &Q_TagsMDFeCTe};
}

void TGeradorCTe::abrirParametros() {
    // The parameters are read once and stay open for the following CT-e; a change in the table
    // during that time is not seen through Q_Parametros. The main query joins the table itself and
    // so reads its current row.
    if (Q_Parametros.active()) return;
    Q_Parametros.paramByName("codigo_empresa").setAsFloat(empresa_);
    Q_Parametros.open();
}

double TGeradorCTe::gerarCabecalhoLoteCTe(Linhas& lista) {
    abrirParametros();
    // The sequence advances even when no header follows, because the caller receives the batch
    // number in both cases.
    const double numero = TX2::proximoValorSequencia("velta_fis.sq_cte_numero_lote", conexao_);
    const std::string versao = Q_Parametros.isEmpty() ? std::string() : campos::texto(Q_Parametros, "VERSAO_CTE_MODAL");
    // For 4.00 the list is left untouched. A company without a parameter row has an empty version
    // and so still gets the header.
    if (core::trim(versao) == "4.00") return numero;
    lista.push_back("incluirenviCTe");
    // The sequence value is a double, and std::to_string would print 123 as "123.000000"; rounding
    // to an integer first gives "123".
    lista.push_back("idLote=" + std::to_string(std::llround(numero)));
    lista.push_back("versao=" + TX2::ValorTX2(versao));
    lista.push_back("salvarenviCTe");
    lista.push_back("Formato=tx2");
    return numero;
}

// Results are cleared first and the lines are gathered in a local list, so an exception on the way
// leaves `cte` empty instead of holding half a document or that of an earlier call.
void TGeradorCTe::gerarTX2CTe(TCTe& cte) {
    cte.CTe.clear();
    cte.chave_acesso.clear();
    abrirParametros();
    int enviaHash = 0;
    std::string idCSRT;
    if (!Q_Parametros.isEmpty()) {
        enviaHash = Q_Parametros.fieldByName("ENVIA_HASH_RESP_TECNICO").asInteger();
        idCSRT = campos::texto(Q_Parametros, "ID_CSRT_RESP_TECNICO");
    }
    // The hash is formed over the key that id_3 will carry: read it first
    // from the same view the main query reads.
    std::string hash;
    if (enviaHash == 1) {
        Fecha f(Q_ChaveCTe);
        Q_ChaveCTe.paramByName("id_cte").setAsInteger(cte.id_cte);
        Q_ChaveCTe.open();
        const std::string chave =
            Q_ChaveCTe.isEmpty() ? std::string() : campos::textoAparado(Q_ChaveCTe, "CHAVE_ACESSO");
        // Without a key there is nothing to hash; the empty hash goes on, and the missing key is
        // reported by the exception after the main query.
        if (!chave.empty()) hash = TX2::obterHashCSRT(enviaHash, idCSRT, chave);
    }

    Linhas lista;
    {
        Fecha f(Q_TagsCTe);
        Q_TagsCTe.paramByName("id_cte").setAsInteger(cte.id_cte);
        Q_TagsCTe.paramByName("hashCSRT").setAsString(hash);
        Q_TagsCTe.open();
        const std::string id = Q_TagsCTe.isEmpty() ? std::string() : campos::texto(Q_TagsCTe, "id_3");
        // Skips the 'CTe' prefix and takes up to 44 characters. A missing row gives an empty text
        // and a missing key gives 'CTe' with size 3, so both end in the exception before a line is
        // written.
        const std::string chave = id.size() > 3 ? core::trim(id.substr(3, 44)) : std::string();
        if (chave.empty()) throw core::Exception(kMensagemChaveInvalida);

        lista.push_back("incluirCTe");
        TX2::gerarLinhasTX2(lista, Q_TagsCTe);
        // The main block closes here; the detail groups that follow stand after it in the list,
        // not nested inside it.
        lista.push_back("salvarCTe");

        const double id_cte = cte.id_cte;
        using Escolha = std::function<std::string(const db::Query&)>;
        // Chooses the group name row by row: the first name when the field is absent or blank, the
        // second when it is filled. The result captures the name pointers by value, which works
        // because the callers pass string literals.
        auto porCampo = [](const char* campo, const char* seNulo, const char* senao) -> Escolha {
            return [=](const db::Query& q) { return vazio(q.findField(campo)) ? seNulo : senao; };
        };
        // Runs one detail query from start to end and wraps each row in its own incluir/salvar
        // pair. A query without rows adds nothing, which is how the type and layout conditions in
        // the SQL suppress whole groups.
        auto cada = [&](db::Query& q, const Escolha& grupo) {
            Fecha fq(q);
            q.paramByName("id_cte").setAsFloat(id_cte);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                const std::string g = grupo(q);
                lista.push_back("incluir" + g);
                TX2::gerarLinhasTX2(lista, q);
                lista.push_back("salvar" + g);
            }
        };
        auto fixo = [](const char* g) -> Escolha { return [=](const db::Query&) { return std::string(g); }; };
        // An NF-e row has no mod_605 and becomes InfNFe; a paper invoice of model 1 has '01' and
        // becomes InfNF.
        cada(Q_TagsCTeInfNFe, porCampo("mod_605", "InfNFe", "InfNF"));
        cada(Q_TagsCTeInfOutros, fixo("InfOutros"));
        cada(Q_TagsCTeCompPrest, fixo("Comp"));
        cada(Q_TagsCTeCarga, fixo("infQ"));
        cada(Q_TagsCTeSeguro, fixo("seg"));
        grupoDocAnterior(lista, id_cte);
        cada(Q_TagsCTeDocMultimodal, fixo("infCTeMultimodal"));
        gruposComplemento(lista, id_cte);
        cada(Q_TagsCTeValePedagio, fixo("valePed"));
        // In layout 2.00 xCampo_89 is NULL and the row becomes a vehicle group; from 3.00 on it
        // holds 'PLACA' and the same row becomes an observation. The drivers below follow the same
        // scheme with 'MOTORISTA'.
        cada(Q_TagsCTeVeiculos, porCampo("xCampo_89", "veic", "ObsCont"));
        cada(Q_TagsCTeMotoristas, porCampo("xCampo_89", "moto", "ObsCont"));
        linhaEmail(lista, id_cte);
        cte.chave_acesso = chave;
    }
    // The list has to be moved in before salvarTX2CTe, which reads the text from `cte`. Its result
    // is ignored on purpose: a failed write does not undo the generated CT-e.
    cte.CTe = std::move(lista);
    salvarTX2CTe(cte);
}

void TGeradorCTe::grupoDocAnterior(Linhas& lista, double id_cte) {
    Fecha f(Q_CTeDocAnteeriorEmissor);
    Q_CTeDocAnteeriorEmissor.paramByName("id_cte").setAsFloat(id_cte);
    Q_CTeDocAnteeriorEmissor.open();
    // Without an emitter the keys are not written either, since their groups exist only inside the
    // emitter's group.
    if (Q_CTeDocAnteeriorEmissor.isEmpty()) return;
    // Only the first row is used: the lookup by CNPJ can match more than one entity with the same
    // document, and a loop here would repeat all the keys for each of them.
    Q_CTeDocAnteeriorEmissor.first();
    lista.push_back("incluiremiDocAnt");
    TX2::gerarLinhasTX2(lista, Q_CTeDocAnteeriorEmissor);
    {
        Fecha fc(Q_CteDocAnterior);
        Q_CteDocAnterior.paramByName("id_cte").setAsFloat(id_cte);
        Q_CteDocAnterior.open();
        for (Q_CteDocAnterior.first(); !Q_CteDocAnterior.eof(); Q_CteDocAnterior.next()) {
            lista.push_back("incluiridDocAntEle");
            TX2::gerarLinhasTX2(lista, Q_CteDocAnterior);
            lista.push_back("salvaridDocAntEle");
        }
    }
    // Closed after the key loop, so the idDocAntEle groups are nested in emiDocAnt, unlike the
    // flat groups written by `cada`.
    lista.push_back("salvaremiDocAnt");
}

void TGeradorCTe::gruposComplemento(Linhas& lista, double id_cte) {
    Fecha f(Q_TagsCTeComplemento);
    Q_TagsCTeComplemento.paramByName("id_cte").setAsFloat(id_cte);
    Q_TagsCTeComplemento.open();
    for (Q_TagsCTeComplemento.first(); !Q_TagsCTeComplemento.eof(); Q_TagsCTeComplemento.next()) {
        lista.push_back("incluirinfCTeComp");
        TX2::gerarLinhasTX2(lista, Q_TagsCTeComplemento);
        lista.push_back("salvarinfCTeComp");
        const db::Field* id = Q_TagsCTeComplemento.findField("id_cte_complemento");
        // The key-only row of layout 4.00 has a NULL id and stops here, with its own group already
        // written. `continue` and not `return` keeps the loop independent of where that row is
        // sorted.
        if (id == nullptr || id->isNull() || id->asFloat() <= 0) continue;
        Fecha fc(Q_TagsCTeComplementoCompPrest);
        // The component query is reopened with the id of the current complement, so its compComp
        // groups directly follow the infCTeComp group they belong to and precede the next one.
        Q_TagsCTeComplementoCompPrest.paramByName("id_cte_complemento").setAsFloat(id->asFloat());
        Q_TagsCTeComplementoCompPrest.open();
        for (Q_TagsCTeComplementoCompPrest.first(); !Q_TagsCTeComplementoCompPrest.eof();
             Q_TagsCTeComplementoCompPrest.next()) {
            lista.push_back("incluircompComp");
            TX2::gerarLinhasTX2(lista, Q_TagsCTeComplementoCompPrest);
            lista.push_back("salvarcompComp");
        }
    }
}

// Joins the billing addresses with commas into one line, so two addresses X and Y give
// "emaildestinatario=X,Y". An empty address is logged with the taker's role, id and name but does
// not stop the generation.
void TGeradorCTe::linhaEmail(Linhas& lista, double id_cte) {
    Fecha f(Q_EnvEmail);
    Q_EnvEmail.paramByName("id_cte").setAsFloat(id_cte);
    Q_EnvEmail.open();
    std::string emails;
    for (Q_EnvEmail.first(); !Q_EnvEmail.eof(); Q_EnvEmail.next()) {
        const std::string email = TX2::ValorTX2(campos::texto(Q_EnvEmail, "EMAIL"));
        if (!email.empty()) {
            if (!emails.empty()) emails += ",";
            emails += email;
            continue;
        }
        const std::string entidade = campos::texto(Q_EnvEmail, "ENTIDADE");
        tela_.exibirLog("Email não enviado ao " + entidade, TX2::corLogVermelha);
        tela_.exibirLog("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\"", TX2::corLogVermelha);
        tela_.exibirLog(entidade + ": " + campos::texto(Q_EnvEmail, "ID_ENTIDADE") + " - " +
                            campos::texto(Q_EnvEmail, "NOME"),
                        TX2::corLogVermelha);
    }
    // Written even when no address was found, so the line is present in each CT-e, with nothing
    // after the equals sign.
    lista.push_back("emaildestinatario=" + emails);
}

// Returns true only when a row was updated: an unknown id gives false, and so does a database
// error, which is swallowed here and not logged.
bool TGeradorCTe::salvarTX2CTe(const TCTe& cte) {
    try {
        db::Query q;
        prepara(q, "UPDATE VELTA_FIS.CTE SET ARQUIVO_TX2 = :arquivo_tx2 WHERE ID_CTE = :id_cte");
        q.paramByName("arquivo_tx2").setAsMemo(TX2::TextoTX2(cte.CTe));
        q.paramByName("id_cte").setAsInteger(cte.id_cte);
        q.execSQL();
        return q.rowsAffected() > 0;
    } catch (const std::exception&) {
        // The stored text is a record for later; the CT-e goes out anyway.
        return false;
    }
}

// Gathers all the problems instead of stopping at the first, so the user can correct them in one
// pass. An exception counts as a failure too and is logged with its message, not passed to the
// caller.
bool TGeradorCTe::validarTagsCTe(const std::string& identificacao, double id_cte) {
    bool ok = true, primeira = true;
    const std::string prefixo = "ERRO TAG CTe " + identificacao;
    // Failures must go through this lambda, as it is what turns the result false. It also puts one
    // blank log line before the first message, to set the CT-e apart from what was logged earlier.
    auto falha = [&](const std::string& mensagem) {
        if (primeira) tela_.exibirLog("", TX2::corLogVermelha);
        primeira = false;
        ok = false;
        tela_.exibirLog(mensagem, TX2::corLogVermelha);
    };
    try {
        {
            Fecha f(Q_TagsCTeVeiculos);
            Q_TagsCTeVeiculos.paramByName("id_cte").setAsFloat(id_cte);
            Q_TagsCTeVeiculos.open();
            // Logged directly and not through falha, so a CT-e without vehicles is announced but
            // `ok` keeps its value.
            if (Q_TagsCTeVeiculos.isEmpty())
                tela_.exibirLog("ERRO CTE: " + identificacao + ". É necessário informar um veículo.", TX2::corLogPreta);
            for (Q_TagsCTeVeiculos.first(); !Q_TagsCTeVeiculos.eof(); Q_TagsCTeVeiculos.next()) {
                const std::string placa = campos::texto(Q_TagsCTeVeiculos, "placa_334");
                // The vehicle columns read in this loop are filled in layout 2.00 only; for later
                // layouts they are NULL and these three checks pass.
                if (caracteres(campos::texto(Q_TagsCTeVeiculos, "capKG_336")) > 6)
                    falha(prefixo + ".O campo Capacidade (KG) do Veículo " + placa + " ultrapassou 6 caracteres.");
                if (!validarUF(campos::texto(Q_TagsCTeVeiculos, "uf_342")))
                    falha(prefixo + ".O campo UF Placa do Veículo " + placa + " está incorreto.");
                if (!validarUF(campos::texto(Q_TagsCTeVeiculos, "UF_349")))
                    falha(prefixo + ".O campo UF do Proprietário do Veículo " + placa + " está incorreto.");
            }
        }
        Fecha f(Q_TagsCTe);
        Q_TagsCTe.paramByName("id_cte").setAsFloat(id_cte);
        // The bind has to be set before opening, but the hash plays no part in the ICMS checks
        // below, so it is not computed.
        Q_TagsCTe.paramByName("hashCSRT").setAsString("");
        Q_TagsCTe.open();
        const std::string B = ".O campo Base de Cálculo ICMS deverá ser preenchido.",
                          A = ".O campo Alíquota ICMS deverá ser preenchido.",
                          V = ".O campo Valor Imposto ICMS deverá ser preenchido.",
                          R = ".O campo Alíquota Redução ICMS deverá ser preenchido.";
        auto campo = [&](const char* nome) { return Q_TagsCTe.findField(nome); };
        // Tests for presence only: a base or value of "0.00" is filled and passes. The reduction
        // rate is the exception and has its own test below.
        auto exige = [&](const char* nome, const std::string& sufixo) {
            if (vazio(campo(nome))) falha(prefixo + sufixo);
        };
        if (!Q_TagsCTe.isEmpty()) {
            // The filled CST field tells which situation the query chose, so at most one of the
            // three blocks applies. Situations other than '00', '20' and '60' are not checked
            // here.
            if (!vazio(campo("cst_609"))) {
                exige("vBC_610", B);
                exige("pICMS_611", A);
                exige("vICMS_612", V);
            }
            if (!vazio(campo("cst_613"))) {
                const db::Field* reducao = campo("pRedBC_614");
                // A zero reduction counts as missing for situation '20'. The comparison works on
                // text and relies on dinheiro writing zero as exactly "0.00". The vazio test comes
                // first so that the field is not dereferenced when it is absent.
                if (vazio(reducao) || core::trim(reducao->asString()) == "0.00") falha(prefixo + R);
                exige("vBC_615", B);
                exige("pICMS_616", A);
                exige("vICMS_617", V);
            }
            if (!vazio(campo("cst_619"))) {
                exige("vBCSTRet_620", B);
                exige("vICMSSTRet_621", V);
                exige("pICMSSTRet_622", A);
            }
        }
    } catch (const std::exception& e) {
        falha("ERRO CTE: " + identificacao + ". " + e.what());
    }
    return ok;
}

// Appends to the caller's list and leaves its contents alone, so it can be called once per
// unloading city while the manifest is being built. A city without CT-e documents adds no lines.
void TGeradorCTe::gerarTagsMDFeCTe(Linhas& lista, int id_mdfe, int codigo_municipio_ibge) {
    Fecha f(Q_TagsMDFeCTe);
    Q_TagsMDFeCTe.paramByName("ID_MDFE").setAsInteger(id_mdfe);
    Q_TagsMDFeCTe.paramByName("CODIGO_MUNICIPIO_IBGE").setAsInteger(codigo_municipio_ibge);
    Q_TagsMDFeCTe.open();
    for (Q_TagsMDFeCTe.first(); !Q_TagsMDFeCTe.eof(); Q_TagsMDFeCTe.next()) {
        lista.push_back("incluirinfCTe");
        TX2::gerarLinhasTX2(lista, Q_TagsMDFeCTe);
        lista.push_back("salvarinfCTe");
    }
}

} // namespace EDocCTe
