// What the NF-e text of a demo note is made of beyond the invoices
// themselves: the companies' state and city codes, the entities' addresses,
// each note's nature of operation, recipient and entry date, and each item's
// product code, description, NCM and ICMS situation. Runs after the incoming
// invoices, on what they wrote; it draws from a generator of its own so that
// the rest of the demo stays as the seed makes it.
#include <map>
#include <string>
#include <utility>

#include "core/datetime.h"
#include "core/utf.h"
#include "suitedb/documentos.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// The IBGE code of each city of the demo (cidades()), by name and state.
const std::map<std::pair<std::string, std::string>, int>& municipios() {
    static const std::map<std::pair<std::string, std::string>, int> m = {
        {{"São Paulo", "SP"}, 3550308},          {{"Campinas", "SP"}, 3509502},
        {{"Ribeirão Preto", "SP"}, 3543402},     {{"Presidente Prudente", "SP"}, 3541406},
        {{"São José do Rio Preto", "SP"}, 3549805}, {{"Rio de Janeiro", "RJ"}, 3304557},
        {{"Belo Horizonte", "MG"}, 3106200},     {{"Uberlândia", "MG"}, 3170206},
        {{"Curitiba", "PR"}, 4106902},           {{"Londrina", "PR"}, 4113700},
        {{"Maringá", "PR"}, 4115200},            {{"Porto Alegre", "RS"}, 4314902},
        {{"Passo Fundo", "RS"}, 4314100},        {{"Chapecó", "SC"}, 4204202},
        {{"Florianópolis", "SC"}, 4205407},      {{"Goiânia", "GO"}, 5208707},
        {{"Rio Verde", "GO"}, 5218805},          {{"Campo Grande", "MS"}, 5002704},
        {{"Dourados", "MS"}, 5003702},           {{"Cuiabá", "MT"}, 5103403},
        {{"Rondonópolis", "MT"}, 5107602},       {{"Barra do Garças", "MT"}, 5101803},
        {{"Salvador", "BA"}, 2927408},           {{"Feira de Santana", "BA"}, 2910800},
        {{"Recife", "PE"}, 2611606},             {{"Fortaleza", "CE"}, 2304400},
        {{"Belém", "PA"}, 1501402},              {{"Marabá", "PA"}, 1504208},
        {{"Araguaína", "TO"}, 1702109},          {{"Ji-Paraná", "RO"}, 1100122},
        {{"Palmas", "TO"}, 1721000},             {{"Manaus", "AM"}, 1302603},
    };
    return m;
}

Variant municipio(const Variant& cidade, const Variant& uf) {
    auto it = municipios().find({cidade.toString(), uf.toString()});
    return it == municipios().end() ? Variant() : Variant(it->second);
}

std::string cepDe(const std::string& cidade, const std::string& uf, Random& r) {
    for (const auto& c : cidades())
        if (c.nome == cidade && c.uf == uf) return c.cep + "-" + std::to_string(r.between(100, 999));
    return "01310-" + std::to_string(r.between(100, 999));
}

void empresas(Session& s) {
    auto upd = s.prepare("UPDATE VELTA_FIS.EMPRESA SET CODIGO_MUNICIPIO = :1, "
                         "CODIGO_UF = (SELECT E.CODIGO_ORGAO_SEFAZ FROM VELTA_MAT.ESTADO E WHERE E.UF = :2) "
                         "WHERE CODIGO_EMPRESA = :3");
    for (const auto& row : s.query("SELECT CODIGO_EMPRESA, CIDADE, UF FROM VELTA_FIS.EMPRESA ORDER BY 1").rows) {
        upd.reset();
        upd.bindAll({municipio(row[1], row[2]), row[2], row[0]});
        upd.execute();
    }
}

// The IBGE code of each city of the cities' table.
void cidadesIbge(Session& s) {
    auto upd = s.prepare("UPDATE VELTA_FIN.CIDADE SET CODIGO_IBGE = :1 WHERE ID_CIDADE = :2");
    for (const auto& row : s.query("SELECT ID_CIDADE, DESCRICAO, UF FROM VELTA_FIN.CIDADE "
                                   "WHERE CODIGO_IBGE IS NULL ORDER BY 1").rows) {
        const Variant ibge = municipio(row[1], row[2]);
        if (ibge.isNull()) continue;
        upd.reset();
        upd.bindAll({ibge, row[0]});
        upd.execute();
    }
}

void enderecos(Session& s, Random& r) {
    static const std::vector<std::string> ruas = {"Rua das Palmeiras", "Avenida Brasil", "Rua Sete de Setembro",
                                                  "Rua XV de Novembro", "Avenida Getúlio Vargas",
                                                  "Rua Marechal Deodoro", "Rodovia BR-163", "Rua Tiradentes"};
    static const std::vector<std::string> bairros = {"Centro", "Jardim América", "Vila Nova", "Distrito Industrial",
                                                     "Zona Rural", "Santa Mônica"};
    auto upd = s.prepare("UPDATE VELTA_VEN.ENTIDADE SET ENDERECO = :1, NUMERO = :2, COMPLEMENTO = :3, BAIRRO = :4, "
                         "CODIGO_MUNICIPIO = :5, CEP = :6, CODIGO_PAIS = 1058, NOME_PAIS = 'BRASIL', TELEFONE = :7 "
                         "WHERE ID_ENTIDADE = :8");
    // A supplier's own address and phone, where the payables gave it one.
    const auto linhas = s.query(
        "SELECT E.ID_ENTIDADE, E.CIDADE, E.UF, MAX(F.ENDERECO), MAX(F.NUMERO), MAX(F.TELEFONE) "
        "  FROM VELTA_VEN.ENTIDADE E LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = E.ID_ENTIDADE "
        " WHERE E.ENDERECO IS NULL GROUP BY E.ID_ENTIDADE, E.CIDADE, E.UF ORDER BY 1").rows;
    for (const auto& row : linhas) {
        const std::string rua = r.pick(ruas);
        const std::string numero = std::to_string(r.between(10, 3999));
        const Variant complemento = r.chance(0.2) ? Variant("Sala " + std::to_string(r.between(1, 30))) : Variant();
        const std::string bairro = r.pick(bairros);
        const std::string cep = cepDe(row[1].toString(), row[2].toString(), r);
        const std::string fone = telefone(r);
        upd.reset();
        upd.bindAll({row[3].isNull() ? Variant(rua) : row[3], row[4].isNull() ? Variant(numero) : row[4],
                     complemento, bairro, municipio(row[1], row[2]), cep, row[5].isNull() ? Variant(fone) : row[5],
                     row[0]});
        upd.execute();
    }
}

void notas(Session& s) {
    // The recipient of an incoming note is its supplier (or the customer
    // whose return it is); the goods enter on the invoice's entry date.
    s.execute(
        "UPDATE VELTA_NFE.NOTA_FISCAL NF SET "
        "  ID_ENTIDADE_DEST = NVL(NF.ID_ENTIDADE_DEST, "
        "    (SELECT NVL(F.ID_ENTIDADE, C.ID_ENTIDADE) FROM VELTA_MAT.NOTA_ENTRADA N "
        "       LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
        "       LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
        "      WHERE N.SEQUENCIAL_NOTA_ENTRADA = NF.SEQUENCIAL_NOTA_ENTRADA)), "
        "  NATUREZA_OPERACAO = NVL(NF.NATUREZA_OPERACAO, "
        "    (SELECT CASE WHEN N.CODIGO_CLIENTE IS NOT NULL THEN 'DEVOLUCAO DE VENDA' "
        "                 ELSE 'COMPRA DE MERCADORIA' END FROM VELTA_MAT.NOTA_ENTRADA N "
        "      WHERE N.SEQUENCIAL_NOTA_ENTRADA = NF.SEQUENCIAL_NOTA_ENTRADA)), "
        "  DATA_SAIDA_ENTRADA = NVL(NF.DATA_SAIDA_ENTRADA, "
        "    (SELECT N.DATA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N "
        "      WHERE N.SEQUENCIAL_NOTA_ENTRADA = NF.SEQUENCIAL_NOTA_ENTRADA)) "
        "WHERE NF.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL");
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET NATUREZA_OPERACAO = 'ENTRADA DE MERCADORIA' "
              "WHERE NATUREZA_OPERACAO IS NULL");
}

void itens(Session& s) {
    // Each item is read and written once by its key (the items' sources have
    // no index on ID_ITEM_NOTA, so a subquery per item would read them all).
    // Materials: their description; the ICMS situation of the invoice's item,
    // or of the returned item, after the origin digit.
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET DESCRICAO = (SELECT M.DESCRICAO FROM VELTA_MAT.MATERIAL M "
              "WHERE M.CODIGO_MATERIAL = I.CODIGO_PRODUTO) WHERE I.DESCRICAO IS NULL");
    {
        auto upd = s.prepare("UPDATE VELTA_NFE.ITEM_NOTA I SET CST_ICMS = "
                             "TO_CHAR(NVL(I.ORIGEM_MERCADORIA, 0)) || LPAD(:1, 2, '0') "
                             "WHERE I.ID_ITEM_NOTA = :2 AND I.CST_ICMS IS NULL");
        const auto situacoes = s.query(
            "SELECT X.ID_ITEM_NOTA, MAX(X.CST) FROM ("
            "  SELECT E.ID_ITEM_NOTA, E.CODIGO_SITUACAO_TRIBUTARIA CST FROM VELTA_MAT.ITEM_ENTRADA E "
            "  UNION ALL SELECT D.ID_ITEM_NOTA, D.SITUACAO_TRIBUTARIA_ICMS FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM D"
            ") X WHERE X.ID_ITEM_NOTA IS NOT NULL AND X.CST IS NOT NULL GROUP BY X.ID_ITEM_NOTA").rows;
        for (const auto& row : situacoes) {
            upd.reset();
            upd.bindAll({row[1], row[0]});
            upd.execute();
        }
    }
    // Cattle: the species, live bovines' NCM, the species' own situation.
    {
        auto upd = s.prepare(
            "UPDATE VELTA_NFE.ITEM_NOTA I SET CODIGO_PRODUTO = NVL(I.CODIGO_PRODUTO, 'GADO' || :1), "
            "  DESCRICAO = NVL(I.DESCRICAO, :2), NCM = NVL(I.NCM, '01022990'), "
            "  CST_ICMS = NVL(I.CST_ICMS, CASE WHEN :3 IS NOT NULL THEN '0' || LPAD(:3, 2, '0') END) "
            "WHERE I.ID_ITEM_NOTA = :4");
        const auto especies = s.query(
            "SELECT E.ID_ITEM_NOTA, MAX(E.ID_ESPECIE_GADO), MAX(G.DESCRICAO), MAX(E.SITUACAO_TRIBUTARIA_ICMS) "
            "FROM VELTA_PEC.ITEM_ESPECIE_NOTA E LEFT JOIN VELTA_PEC.ESPECIE_GADO G ON G.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO "
            "WHERE E.ID_ITEM_NOTA IS NOT NULL GROUP BY E.ID_ITEM_NOTA").rows;
        for (const auto& row : especies) {
            upd.reset();
            upd.bindAll({row[1], row[2], row[3], row[0]});
            upd.execute();
        }
    }
    // Anything still without them.
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA SET DESCRICAO = 'PRODUTO ' || NVL(CODIGO_PRODUTO, TO_CHAR(NUMERO_ITEM)) "
              "WHERE DESCRICAO IS NULL");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA SET CST_ICMS = '090' WHERE CST_ICMS IS NULL");
}

// ---- Cancelled notes: the cancellation's protocol, date and justification ----------
// A cancelled note was cancelled at the tax authority: its protocol (fifteen
// digits: 1, the state of its key, the year, its id), a day after its
// authorisation but not after the demo's day, and a justification.
void cancelamentos(Session& s, double dia) {
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET "
              "  NUMERO_PROTOCOLO_CANCELAMENTO = '1' || NVL(SUBSTR(CHAVE_ACESSO, 1, 2), '35') || "
              "    TO_CHAR(NVL(DATA_AUTORIZACAO, NVL(DATA_EMISSAO, :1)), 'YY') || LPAD(TO_CHAR(ID_NOTA_FISCAL), 10, '0'), "
              "  DATA_CANCELAMENTO = NVL(DATA_CANCELAMENTO, "
              "    LEAST(NVL(DATA_AUTORIZACAO, NVL(DATA_EMISSAO, :1)) + 1, :1)), "
              "  JUSTIFICATIVA_CANCELAMENTO = NVL(JUSTIFICATIVA_CANCELAMENTO, "
              "    'Erro na digitação dos dados da nota fiscal') "
              "WHERE SITUACAO = 'C' AND NUMERO_PROTOCOLO_CANCELAMENTO IS NULL",
              {Variant::dateTime(dia)});
}
// ---- end of the cancelled notes ---------------------------------------------------

// ---- E-document printing: the gateway's printers the users may choose ----------
void impressorasEDoc(Session& s) {
    s.execute("UPDATE VELTA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = "
              "'Padrão do Manager;Expedição - Laser;Faturamento - Matricial' WHERE IMPRESSORAS_EDOC IS NULL");
}
// The invoice print layouts of the demo, in this system's template format:
// one for a plain invoice on an 18 x 18 cm form.
void layoutsNotaFiscal(Session& s) {
    static const char* const kLayout =
        "<?xml version=\"1.0\"?>\n"
        "<report-template version=\"1\" source=\"RBpp_NotaFiscal\" detail-source=\"RBpp_ItemNota\" "
        "title=\"NOTA FISCAL FORMULARIO\">\n"
        "  <page paper=\"Custom\" width=\"180\" height=\"180\" orientation=\"portrait\" left=\"5\" top=\"5\" "
        "right=\"5\" bottom=\"5\" />\n"
        "  <master-header height=\"30\">\n"
        "    <field name=\"Numero\" left=\"130\" top=\"2\" width=\"40\" height=\"5\" source=\"RBpp_NotaFiscal\" "
        "column=\"NUMERO_DOCUMENTO\" size=\"10\" bold=\"true\" />\n"
        "    <field name=\"Destinatario\" left=\"5\" top=\"12\" width=\"120\" height=\"5\" "
        "source=\"RBpp_NotaFiscal\" column=\"DEST_NOME\" size=\"9\" />\n"
        "    <field name=\"Emissao\" left=\"130\" top=\"12\" width=\"40\" height=\"5\" source=\"RBpp_NotaFiscal\" "
        "column=\"DATA_EMISSAO\" format=\"dd/mm/yyyy\" size=\"9\" />\n"
        "  </master-header>\n"
        "  <band kind=\"detail\" height=\"5\">\n"
        "    <field name=\"Descricao\" left=\"5\" top=\"0\" width=\"120\" height=\"5\" source=\"RBpp_ItemNota\" "
        "column=\"LINHA_DESCRICAO\" size=\"8\" />\n"
        "    <field name=\"Total\" left=\"130\" top=\"0\" width=\"40\" height=\"5\" source=\"RBpp_ItemNota\" "
        "column=\"VALOR_TOTAL_FORMATADO\" size=\"8\" align=\"right\" />\n"
        "  </band>\n"
        "  <master-footer height=\"10\">\n"
        "    <field name=\"TotalNota\" left=\"130\" top=\"2\" width=\"40\" height=\"5\" source=\"RBpp_NotaFiscal\" "
        "column=\"VALOR_TOTAL_FORMATADO\" size=\"9\" bold=\"true\" align=\"right\" />\n"
        "  </master-footer>\n"
        "</report-template>\n";
    s.execute("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
              "VALUES (VELTA_FIS.SQ_LAYOUT_NOTA_FISCAL.NEXTVAL, 'NOTA FISCAL FORMULARIO 18X18', :1)",
              {std::string(kLayout)});
    s.execute("UPDATE VELTA_VEN.CATEGORIA_PEDIDO SET ID_LAYOUT_NOTA_FISCAL = "
              "(SELECT MIN(ID_LAYOUT_NOTA_FISCAL) FROM VELTA_FIS.LAYOUT_NOTA_FISCAL) WHERE ID_LAYOUT_NOTA_FISCAL IS NULL");
}
// ---- end of the e-document printing ---------------------------------------------

// ---- The documents the companies issue, as the published layouts take them -------

// The digits of a state registration of each state, as its authority numbers them.
std::size_t tamanhoInscricao(const std::string& uf) {
    static const std::map<std::string, std::size_t> m = {{"SP", 12}, {"RJ", 8},  {"MG", 13}, {"PR", 10}, {"RS", 10},
                                                         {"MT", 11}, {"RO", 14}, {"DF", 13}, {"AC", 13}};
    const auto it = m.find(uf);
    return it == m.end() ? 9 : it->second;
}

// A registration of the state's length from the digits of `atual` (drawn when
// too few), its last digit the modulo-11 digit of the others.
std::string inscricaoDoEstado(const std::string& atual, const std::string& uf, Random& r) {
    std::string d;
    for (char ch : atual)
        if (ch >= '0' && ch <= '9') d += ch;
    const std::size_t n = tamanhoInscricao(uf);
    while (d.size() < n - 1) d += static_cast<char>('0' + r.between(0, 9));
    d.resize(n - 1);
    if (d[0] == '0') d[0] = '1';
    int soma = 0, peso = 2;
    for (auto it = d.rbegin(); it != d.rend(); ++it, peso = peso == 9 ? 2 : peso + 1) soma += (*it - '0') * peso;
    const int resto = soma % 11;
    return d + static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

void inscricoes(Session& s, Random& r) {
    for (const char* tabela : {"VELTA_FIS.EMPRESA", "VELTA_VEN.ENTIDADE"}) {
        const bool empresa = std::string(tabela) == "VELTA_FIS.EMPRESA";
        const std::string chave = empresa ? "CODIGO_EMPRESA" : "ID_ENTIDADE";
        const auto linhas = s.query("SELECT " + chave + ", INSCRICAO_ESTADUAL, UF FROM " + tabela +
                                    (empresa ? "" : " WHERE TIPO_PESSOA = 'J' AND UF IS NOT NULL") + " ORDER BY 1")
                                .rows;
        auto upd = s.prepare("UPDATE " + std::string(tabela) + " SET INSCRICAO_ESTADUAL = :1 WHERE " + chave + " = :2");
        for (const auto& row : linhas) {
            const std::string uf = row[2].toString();
            std::string atual = row[1].isNull() ? std::string() : row[1].toString();
            std::string digitos;
            for (char ch : atual)
                if (ch >= '0' && ch <= '9') digitos += ch;
            if (!atual.empty() && digitos.size() == tamanhoInscricao(uf)) continue;
            upd.reset();
            upd.bindAll({Variant(inscricaoDoEstado(atual, uf, r)), row[0]});
            upd.execute();
        }
    }
}

// The ICMS of the own notes' items, as their situations carry it: the own
// operation at 12 % (a fifth of the base relieved in 20 and 70, all of it
// deferred in 51), the substitution at 18 % over a 30 % margin in 10, 30 and 70.
void icmsItensProprios(Session& s) {
    const std::string proprios = "I.ID_NOTA_FISCAL IN (SELECT NF.ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL NF "
                                 "WHERE NF.EMITENTE = 1 AND NF.ESPECIE = 'NFE')";
    const std::string cst = "SUBSTR(LPAD(I.CST_ICMS, 3, '0'), 2, 2)";
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET VALOR_TOTAL = ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2) "
              "WHERE " + proprios + " AND ABS(I.VALOR_TOTAL - I.QUANTIDADE * I.VALOR_UNITARIO) > 0.01");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET REDUCAO_BASE_ICMS = 20 "
              "WHERE " + proprios + " AND I.REDUCAO_BASE_ICMS IS NULL AND " + cst + " IN ('20', '70')");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET "
              "BASE_ICMS = ROUND(I.VALOR_TOTAL * (100 - NVL(I.REDUCAO_BASE_ICMS, 0)) / 100, 2), ALIQUOTA_ICMS = 12 "
              "WHERE " + proprios + " AND I.BASE_ICMS IS NULL AND " + cst + " IN ('00', '10', '20', '51', '70', '90')");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET PERCENTUAL_DIFERIMENTO = 100 "
              "WHERE " + proprios + " AND I.PERCENTUAL_DIFERIMENTO IS NULL AND " + cst + " = '51'");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET VALOR_ICMS = "
              "ROUND(I.BASE_ICMS * I.ALIQUOTA_ICMS / 100 * (100 - NVL(I.PERCENTUAL_DIFERIMENTO, 0)) / 100, 2) "
              "WHERE " + proprios + " AND I.VALOR_ICMS IS NULL AND I.BASE_ICMS IS NOT NULL");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET MODALIDADE_BASE_ICMS_ST = 4, MVA_ICMS_ST = 30, "
              "BASE_ICMS_ST = ROUND(I.VALOR_TOTAL * 1.3, 2), ALIQUOTA_ICMS_ST = 18 "
              "WHERE " + proprios + " AND I.BASE_ICMS_ST IS NULL AND " + cst + " IN ('10', '30', '70')");
    s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET VALOR_ICMS_ST = "
              "ROUND(I.BASE_ICMS_ST * I.ALIQUOTA_ICMS_ST / 100 - NVL(I.VALOR_ICMS, ROUND(I.VALOR_TOTAL * 0.12, 2)), 2) "
              "WHERE " + proprios + " AND I.VALOR_ICMS_ST IS NULL AND I.BASE_ICMS_ST IS NOT NULL");
    // The note's total is what its parts add up to.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL NF SET VALOR_TOTAL = ROUND("
              "(SELECT SUM(I.VALOR_TOTAL) + SUM(CASE WHEN " + cst + " IN ('10', '30', '70') THEN NVL(I.VALOR_ICMS_ST, 0) "
              "ELSE 0 END) + SUM(NVL(I.VALOR_IPI, 0)) - SUM(NVL(I.VALOR_ICMS_DESONERADO, 0)) "
              "FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL) + NVL(NF.VALOR_FRETE, 0) + "
              "NVL(NF.VALOR_SEGURO, 0) + NVL(NF.VALOR_OUTRAS, 0) - NVL(NF.VALOR_DESCONTO, 0), 2) "
              "WHERE NF.EMITENTE = 1 AND NF.ESPECIE = 'NFE' AND EXISTS "
              "(SELECT 1 FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL)");
}

// A customer's return refers to the sale it returns (an NF-e of the company,
// a month before, by its key) and is a note of return.
void devolucoes(Session& s, core::DateTime hoje) {
    const auto linhas = s.query(
        "SELECT NF.ID_NOTA_FISCAL, E.CODIGO_UF, E.CGC, NF.NUMERO_DOCUMENTO "
        "  FROM VELTA_NFE.NOTA_FISCAL NF JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA "
        " WHERE NF.EMITENTE = 1 AND NF.ESPECIE = 'NFE' AND NF.NATUREZA_OPERACAO = 'DEVOLUCAO DE VENDA' "
        "   AND NOT EXISTS (SELECT 1 FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA R "
        "                    WHERE R.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL AND R.TIPO_REFERENCIA = 'DV') ORDER BY 1").rows;
    const Variant maior = s.selectValue("SELECT MAX(ID_NOTA_FISCAL_REFERENCIA) FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA");
    long long id = maior.isNull() ? 0 : maior.toInt64();
    auto ins = s.prepare("INSERT INTO VELTA_NFE.NOTA_FISCAL_REFERENCIA (ID_NOTA_FISCAL_REFERENCIA, ID_NOTA_FISCAL, "
                         "TIPO_REFERENCIA, CHAVE_ACESSO, MODELO) VALUES (:1, :2, 'DV', :3, '55')");
    for (const auto& row : linhas) {
        const core::DateParts venda = core::decodeDate(hoje - 30);
        const long long numero = 400000 + row[3].toInt64() % 100000;
        ins.reset();
        ins.bindAll({Variant(++id), row[0],
                     Variant(chaveAcesso(row[1].toInt(), venda.year, venda.month, row[2].toString(), 55, 1, numero, 1,
                                         10000000 + numero))});
        ins.execute();
    }
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET FINALIDADE = 4 WHERE EMITENTE = 1 AND ESPECIE = 'NFE' "
              "AND NATUREZA_OPERACAO = 'DEVOLUCAO DE VENDA'");
}

} // namespace

void completarDocumentosProprios(Session& s, Contexto& c, const Opcoes& o) {
    (void)c;
    Random r(o.semente * 2862933555777941757ULL + 3037000493ULL);
    inscricoes(s, r);
    icmsItensProprios(s);
    devolucoes(s, o.dataBase > 0 ? o.dataBase : core::Clock::today());
    // A recipient without a state registration buys as a final consumer.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL NF SET CONSUMIDOR_FINAL = 1 WHERE NF.EMITENTE = 1 AND NF.ESPECIE = 'NFE' "
              "AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE D WHERE D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST "
              "AND D.INSCRICAO_ESTADUAL IS NOT NULL)");
}

void completarDocumentosNFe(Session& s, Contexto& c, const Opcoes& o) {
    (void)c;
    Random r(o.semente * 6364136223846793005ULL + 1442695040888963407ULL);
    empresas(s);
    cidadesIbge(s);
    enderecos(s, r);
    inscricoes(s, r);
    notas(s);
    itens(s);
    impressorasEDoc(s);
    layoutsNotaFiscal(s);
    cancelamentos(s, o.dataBase > 0 ? o.dataBase : core::Clock::today());
}

} // namespace suitedb::demo
