// The demo's company that issues no electronic invoice (its sales parameter
// UTILIZA_NFE 0): it prints its outgoing notes on pre-printed forms by the
// layout of their order category. A copy of the first company's registration
// under the next free code, with a shipping list (9103) of two orders: one
// note already printed (situation 'A') and one in typing, each with one item
// with its outgoing note and receivable. Added last, so no other demo row
// changes.
#include <string>

#include "core/datetime.h"
#include "core/round.h"
#include "suitedb/demo/dados.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

// The pre-printed form: the note's number and date, the customer, the items'
// description lines and the total, with the shipping footer.
const char* const kLayoutFormulario =
    "<report-template version=\"1\" source=\"RBpp_NotaFiscal\" detail-source=\"RBpp_ItemNota\" "
    "title=\"Nota em formulário\">\n"
    "  <page paper=\"A4\" orientation=\"portrait\" left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/>\n"
    "  <master-header height=\"20\">\n"
    "    <label name=\"titulo\" caption=\"NOTA No.\" left=\"0\" top=\"0\" width=\"25\" height=\"5\"/>\n"
    "    <field name=\"numero\" source=\"RBpp_NotaFiscal\" column=\"NUMERO_DOCUMENTO\" left=\"30\" top=\"0\" "
    "width=\"30\" height=\"5\"/>\n"
    "    <field name=\"cliente\" source=\"RBpp_NotaFiscal\" column=\"DEST_NOME\" left=\"0\" top=\"5\" "
    "width=\"120\" height=\"5\"/>\n"
    "    <field name=\"condicao\" source=\"RBpp_NotaFiscal\" column=\"CONDICAO_VENDA\" left=\"125\" top=\"5\" "
    "width=\"40\" height=\"5\"/>\n"
    "    <field name=\"total\" source=\"RBpp_NotaFiscal\" column=\"VALOR_TOTAL_FORMATADO\" left=\"0\" top=\"10\" "
    "width=\"40\" height=\"5\"/>\n"
    "    <field name=\"rodape\" source=\"RBpp_NotaFiscal\" column=\"RODAPE\" left=\"0\" top=\"15\" "
    "width=\"190\" height=\"5\"/>\n"
    "  </master-header>\n"
    "  <band kind=\"detail\" height=\"5\">\n"
    "    <field name=\"descricao\" source=\"RBpp_ItemNota\" column=\"LINHA_DESCRICAO\" left=\"0\" top=\"0\" "
    "width=\"150\" height=\"5\"/>\n"
    "  </band>\n"
    "</report-template>\n";

} // namespace

// A copy of the row of `tabela` whose `chave` is `origem`, with the columns of
// `troca` replaced.
void copiaLinha(db::sqlite::Session& s, const std::string& tabela, const std::string& chave, const core::Variant& origem,
                const std::vector<std::pair<std::string, core::Variant>>& troca) {
    const auto r = s.query("SELECT * FROM " + tabela + " WHERE " + chave + " = :1", {origem});
    if (r.rows.empty()) return;
    std::string colunas, valores;
    std::vector<core::Variant> binds;
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        core::Variant v = r.rows[0][i];
        for (const auto& [nome, novo] : troca)
            if (nome == r.columns[i].name) v = novo;
        colunas += (i ? ", " : "") + r.columns[i].name;
        valores += (i ? ", :" : ":") + std::to_string(i + 1);
        binds.push_back(v);
    }
    s.execute("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")", binds);
}

// The company is left out of `c.empresas` and of the users' companies: the
// demo's users and the rows built per company stay as they were.
void gerarEmpresaSemNFe(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty() || c.clientes.size() < 2) return;
    const int modelo = c.empresas.front();
    const int empresa = static_cast<int>(s.selectValue("SELECT MAX(CODIGO_EMPRESA) FROM VELTA_FIS.EMPRESA").toInt64()) + 1;
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();

    std::string cnpj;
    for (char ch : s.selectValue("SELECT CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(modelo)})
                       .toString())
        if (ch >= '0' && ch <= '9') cnpj += ch;
    copiaLinha(s, "VELTA_FIS.EMPRESA", "CODIGO_EMPRESA", Variant(modelo),
               {{"CODIGO_EMPRESA", Variant(empresa)},
                {"RAZAO_SOCIAL", Variant("Casa de Carnes Formulário Ltda")},
                {"NOME_FANTASIA", Variant("Casa de Carnes Formulário")},
                {"CGC", Variant(cnpj.size() == 14 ? mascaraCnpj(cnpjComFilial(cnpj, 9)) : std::string())}});
    s.execute("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, SERIE_NOTA, ESPECIE_NOTA, LIMITE_QUEBRA_PESO, "
              "VERSAO_XML_NFE, UTILIZA_NFE) VALUES (:1, '1', 'NF', 0.5, '4.00', 0)",
              {Variant(empresa)});
    copiaLinha(s, "VELTA_FIN.PARAMETROS", "CODIGO_EMPRESA", Variant(modelo), {{"CODIGO_EMPRESA", Variant(empresa)}});

    // The form's layout and the order category that prints by it.
    const long long layout = s.nextVal("VELTA_FIS.SQ_LAYOUT_NOTA_FISCAL");
    s.execute("INSERT INTO VELTA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
              "VALUES (:1, 'NOTA FISCAL FORMULÁRIO', :2)",
              {Variant(layout), Variant(kLayoutFormulario)});
    const long long categoria =
        s.selectValue("SELECT NVL(MAX(SEQUENCIAL_CATEGORIA_PEDIDO), 0) + 1 FROM VELTA_VEN.CATEGORIA_PEDIDO").toInt64();
    s.execute("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL) "
              "VALUES (:1, 'VENDA EM FORMULÁRIO', :2)",
              {Variant(categoria), Variant(layout)});

    // Shipping list 9103: the first note printed, the second in typing.
    s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) "
              "VALUES (9103, :1, :2)",
              {Variant(empresa), Variant::dateTime(dia)});
    for (int n = 0; n < 2; ++n) {
        const long long cliente = c.clientes[static_cast<std::size_t>(n)];
        const Variant entidade =
            s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
        const long long pedido = s.nextVal("VELTA_VEN.SQ_PEDIDO") + 90000;
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "SEQUENCIAL_CATEGORIA_PEDIDO, DATA_PEDIDO, DATA_FATURAMENTO, SEQUENCIAL_ROMANEIO) "
                  "VALUES (:1, :2, :3, :4, :5, :6, :6, 9103)",
                  {Variant(pedido), Variant(pedido - 80000), Variant(empresa), Variant(cliente), Variant(categoria),
                   Variant::dateTime(dia - 1)});
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        const long long numero = 41001 + n;
        const double valor = core::roundTo(640.0 + 95.5 * n, 2);
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                  "ESPECIE, SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, "
                  "TIPO_DOCUMENTO, ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, CATEGORIA, "
                  "SEQUENCIAL_PEDIDO) "
                  "VALUES (:1, :2, :3, '1', 'NF', :4, 1, 1, :5, 'DEMO', :5, 1, 'A', :6, 'VENDA DE MERCADORIA', "
                  ":7, :8, :9)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant(n == 0 ? "A" : "D"),
                   Variant::dateTime(dia), entidade, Variant(valor), Variant(categoria), Variant(pedido)});
        s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                  "VALUES (:1, :2, 1, 'P200', 'COSTELA BOVINA RESFRIADA', '02013000', 5102, 'KG', 40, :3, :4, '000')",
                  {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(valor / 40), Variant(valor)});
        gravarNotaSaidaDaNota(s, Variant(empresa), numero, dia, cliente, pedido, valor, id);
    }
}

} // namespace suitedb::demo
