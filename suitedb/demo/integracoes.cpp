// The demo's integrations: the registry row of the reclassification webhook
// and one reclassification of each kind (a consumption production table with
// entry lots, an incoming invoice with a product reception, a load with
// shipped boxes, billed by an NF-e in typing, a production table with
// boning weighings).
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

long long proximo(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

} // namespace

void gerarIntegracoes(Session& s, Contexto& c, const Opcoes& opcoes) {
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const Variant dia = Variant::dateTime(opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today());

    // The receiver of the webhooks (the demo's velta-webhooks); its login is the demo users' password.
    const long long api = proximo(s, "VELTA_MAT.INTEGRACAO_API", "ID_INTEGRACAO_API");
    s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
              "VALUES (:1, 'VortalixWebhooks', 'http://127.0.0.1:8091/webhooks/', 'vortalix', :2)",
              {Variant(api), Variant(opcoes.senhaUsuarios)});
    s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
              "STORED_PROCEDURE) VALUES (:1, :2, 'Reclassificacao', 'reclassificacao')",
              {Variant(proximo(s, "VELTA_MAT.INTEGRACAO_RECURSO", "ID_INTEGRACAO_RECURSO")), Variant(api)});

    // Materials and products of their own: a finished product of an EFD item
    // type, its cuts and a composed product.
    s.execute("INSERT INTO VELTA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) VALUES (1, '04', 'PRODUTO "
              "ACABADO')");
    const long long mat = proximo(s, "VELTA_MAT.MATERIAL", "CODIGO_MATERIAL");
    const char* nomes[] = {"CARCACA BOVINA", "CORTE TRASEIRO", "CORTE DIANTEIRO", "KIT CHURRASCO"};
    long long prod = proximo(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO");
    for (int i = 0; i < 4; ++i) {
        s.execute(
            "INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, ID_TIPO_ITEM_EFD) "
            "VALUES (:1, :2, 'KG', 1)",
            {Variant(mat + i), Variant(nomes[i])});
        s.execute(
            "INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, "
            "CODIGO_ALMOXARIFADO, APURACAO_QUANTIDADE_EXPEDIDA, ROMANEIO_COMPOSICAO) VALUES (:1, :2, :3, :4, 1, 1, :5)",
            {Variant(prod + i), Variant("RC" + std::to_string(prod + i)), Variant(nomes[i]), Variant(mat + i),
             Variant(i == 3 ? 1 : 0)});
    }
    for (int i = 1; i <= 2; ++i)
        s.execute(
            "INSERT INTO VELTA_VEN.PRODUTO_COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
            "VALUES (:1, :2, 1)",
            {Variant(prod), Variant(prod + i)});

    // "OP": a consumption table whose order makes the carcass from lots of the cuts.
    const long long tabela = proximo(s, "VELTA_PCP.TABELA_PCP", "ID_TABELA_PCP");
    s.execute("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) VALUES (:1, "
              ":2, :3, 'C')",
              {Variant(tabela), Variant(empresa), dia});
    s.execute("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (:1, "
              ":1, :2)",
              {Variant(tabela), Variant(prod)});
    s.execute("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
              "SEQUENCIAL_PRODUTO) "
              "VALUES (:1, :1, :1, :2)",
              {Variant(tabela), Variant(prod + 1)});
    for (int i = 0; i < 3; ++i)
        s.execute("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, "
                  "CODIGO_ALMOXARIFADO, PESO) "
                  "VALUES (VELTA_PCP.SQ_LOTE_ENTRADA.NEXTVAL, :1, :2, 1, :3)",
                  {Variant(tabela), Variant(i + 1), Variant(18.5 + i)});

    // "EP": a second table with boning weighings of the carcass, whose cuts left
    // the stock by a reclassifying movement.
    s.execute("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) VALUES (:1, "
              ":2, :3, 'D')",
              {Variant(tabela + 1), Variant(empresa), dia});
    s.execute("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (:1, "
              ":1, :2)",
              {Variant(tabela + 1), Variant(prod + 3)});
    for (int i = 0; i < 2; ++i)
        s.execute("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
                  "PESO, DATA_PESAGEM) "
                  "VALUES (VELTA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :1, :2, :3, :4)",
                  {Variant(tabela + 1), Variant(prod), Variant(120.0 + 10 * i), dia});
    s.execute("INSERT INTO VELTA_MAT.TIPO_MOVIMENTO_ESTOQUE (ID_TIPO_MOVIMENTO_ESTOQUE, DESCRICAO, CLASSIFICACAO) "
              "VALUES (1, 'RECLASSIFICAÇÃO', 'R')");
    s.execute(
        "INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, CODIGO_MATERIAL, "
        "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, ID_TABELA_PCP, ID_TIPO_MOVIMENTO_ESTOQUE) "
        "VALUES (VELTA_MAT.SQ_CONTA_CORRENTE_ESTOQUE.NEXTVAL, :1, :2, :3, 'S', 1, 60, :4, 1)",
        {Variant(empresa), Variant(mat + 1), dia, Variant(tabela + 1)});

    // "FAT": load 1 with an order whose item is served from the carcass's stock
    // entry and shipped as boxes of the cuts.
    const long long conta = proximo(s, "VELTA_VEN.CONTA_CORRENTE_PRODUTO", "SEQUENCIAL_CONTA_CORRENTE");
    s.execute(
        "INSERT INTO VELTA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, "
        "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO) VALUES (:1, :2, :3, :4, 'E', 10, 250)",
        {Variant(conta), Variant(empresa), Variant(prod), dia});
    const long long pedido = proximo(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO");
    s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, DATA_PEDIDO, "
              "SEQUENCIAL_ROMANEIO) "
              "VALUES (:1, :1, :2, :3, 1)",
              {Variant(pedido), Variant(empresa), dia});
    const long long item = proximo(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO");
    s.execute(
        "INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
        "MODO_EMBARQUE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (:1, :2, :3, 4, 'L', :4)",
        {Variant(item), Variant(pedido), Variant(prod), Variant(conta)});
    // The order is billed, its NF-e still in typing (a billing that can be undone).
    if (!c.clientes.empty()) {
        s.execute("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = :1 WHERE SEQUENCIAL_PEDIDO = :2",
                  {Variant(c.clientes.front()), Variant(pedido)});
        gravarNotaEmDigitacao(s, empresa, c.clientes.front(), pedido, Variant(), 35101, dia.toDouble());
    }
    for (int i = 0; i < 4; ++i)
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                  "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO, DATA_PRODUCAO) "
                  "VALUES (VELTA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, :1, :2, :3, 1, :4, :5)",
                  {Variant(item), Variant(1000 + i), Variant(prod + 1 + i % 2), Variant(24.0 + i), dia});

    // "NF": a reception of the cuts under the first demo invoice of a supplier,
    // whose first item's material is the kit's (a composition of the cuts).
    if (c.notasEntrada.empty()) return;
    const auto nota = s.query(
        "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.SERIE, F.ID_ENTIDADE, N.CODIGO_EMPRESA, "
        "       (SELECT MIN(I.CODIGO_MATERIAL) FROM VELTA_MAT.ITEM_ENTRADA I "
        "         WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
        "  FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :1",
        {Variant(c.notasEntrada.front())});
    if (nota.rows.empty() || nota.rows[0][5].isNull()) return;
    const auto& n = nota.rows[0];
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
              "VALUES (:1, :2, 'KIT DA NOTA', :3)",
              {Variant(prod + 4), Variant("RC" + std::to_string(prod + 4)), n[5]});
    s.execute(
        "INSERT INTO VELTA_VEN.PRODUTO_COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
        "VALUES (:1, :2, 1)",
        {Variant(prod + 4), Variant(prod + 1)});
    const long long recepcao = proximo(s, "VELTA_VEN.RECEPCAO_PRODUTO", "ID_RECEPCAO_PRODUTO");
    s.execute(
        "INSERT INTO VELTA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, NOTA_FISCAL, SERIE, "
        "DATA_RECEPCAO) VALUES (:1, :2, :3, :4, :5, :6)",
        {Variant(recepcao), n[4], n[3], n[1], n[2], dia});
    s.execute("INSERT INTO VELTA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
              "SEQUENCIAL_PRODUTO, "
              "CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (VELTA_VEN.SQ_ITEM_RECEPCAO_PRODUTO.NEXTVAL, :1, :2, 1, "
              "6, 95.5)",
              {Variant(recepcao), Variant(prod + 1)});
}

} // namespace suitedb::demo
