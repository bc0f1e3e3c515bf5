// The demo's delivery receipt of a meat sale: an authorised outgoing NF-e
// (number 32001) of the first company whose order shipped four boxes of a
// cut, each traced through its production lot and the boning weighing it came
// from to the quarter, the slaughter record and its batch; the company prints
// that traceability on its receipts, and the order's payment condition has
// two installments, the note's receivables. The sale's category prints on the demo's pre-printed
// form layout, and a second note of it (32002), in typing, waits for that
// form; a third order of the cut waits for the boxes of the first. Nothing is
// drawn at random.
#include <string>

#include "core/datetime.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

long long seguinte(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

} // namespace

void gerarComprovantesEntrega(Session& s, Contexto& c, const Opcoes& opcoes) {
    if (c.empresas.empty() || c.clientes.size() < 2) return;
    const int empresa = c.empresas.front();
    const long long cliente = c.clientes[1];
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const Variant entidade =
        s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});

    s.execute("UPDATE VELTA_VEN.PARAMETROS SET IMP_RASTREAB_COMPROV_ENTREGA = 1 WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // Payment condition 14: 14 and 28 days.
    for (int parcela = 1; parcela <= 2; ++parcela)
        s.execute("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) "
                  "SELECT 14, :1, :2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VELTA_VEN.PARCELA_CONDICAO "
                  "WHERE CODIGO_CONDICAO = 14 AND PARCELA = :1)",
                  {Variant(parcela), Variant(14 * parcela)});

    // The sales category, printed on the demo's form layout.
    const long long categoria = seguinte(s, "VELTA_VEN.CATEGORIA_PEDIDO", "SEQUENCIAL_CATEGORIA_PEDIDO");
    s.execute("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL, "
              "GERA_DOC_SEM_VALIDADE_FISCAL) "
              "SELECT :1, 'VENDA DE CORTES', MIN(ID_LAYOUT_NOTA_FISCAL), 0 FROM VELTA_FIS.LAYOUT_NOTA_FISCAL",
              {Variant(categoria)});

    // The cut sold.
    const long long produto = seguinte(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO");
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
              "VALUES (:1, 'PB200', 'PICANHA BOVINA RESFRIADA', 'KG')",
              {Variant(produto)});

    // Two carcasses of one slaughter batch, boned by a production table: each
    // carcass's quarter weighed into its own order, whose lots are the boxes.
    const long long lote = seguinte(s, "VELTA_PEC.LOTE_ABATE", "ID_LOTE_ABATE");
    s.execute("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE) VALUES (:1, :2, :3)",
              {Variant(lote), Variant(empresa), Variant::dateTime(dia - 3)});
    const long long tabela = seguinte(s, "VELTA_PCP.TABELA_PCP", "ID_TABELA_PCP");
    s.execute("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) "
              "VALUES (:1, :2, :3, 'D')",
              {Variant(tabela), Variant(empresa), Variant::dateTime(dia - 2)});
    const char* const quartos[] = {"TRASEIRO BOVINO", "DIANTEIRO BOVINO"};
    const double pesos[] = {18.42, 17.95, 19.10, 16.88};
    const long long caixa = 77001;
    for (int carcaca = 0; carcaca < 2; ++carcaca) {
        const long long registro = seguinte(s, "VELTA_PEC.REGISTRO_ABATE", "ID_REGISTRO_ABATE");
        s.execute("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO) "
                  "VALUES (:1, :2, :3, 'M')",
                  {Variant(registro), Variant(lote), Variant(215 + carcaca)});
        const long long quarteio = seguinte(s, "VELTA_PCP.QUARTEIO", "ID_QUARTEIO");
        s.execute("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (:1, :2, :3)",
                  {Variant(quarteio), Variant(quartos[carcaca]), Variant(carcaca + 1)});
        const long long ordem = seguinte(s, "VELTA_PCP.ORDEM_PRODUCAO", "ID_ORDEM_PRODUCAO");
        s.execute("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
                  "VALUES (:1, :2, :3)",
                  {Variant(ordem), Variant(tabela), Variant(produto)});
        const long long item = seguinte(s, "VELTA_PCP.ITEM_TABELA_PCP", "ID_ITEM_TABELA_PCP");
        s.execute("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
                  "SEQUENCIAL_PRODUTO) VALUES (:1, :2, :3, :4)",
                  {Variant(item), Variant(tabela), Variant(ordem), Variant(produto)});
        s.execute("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
                  "PESO, DATA_PESAGEM, ID_REGISTRO_ABATE, ID_QUARTEIO) VALUES (:1, :2, :3, :4, :5, :6, :7)",
                  {Variant(seguinte(s, "VELTA_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA")), Variant(ordem),
                   Variant(produto), Variant(pesos[2 * carcaca] + pesos[2 * carcaca + 1]), Variant::dateTime(dia - 2),
                   Variant(registro), Variant(quarteio)});
        for (int k = 0; k < 2; ++k)
            s.execute("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, "
                      "CODIGO_ALMOXARIFADO, PESO) VALUES (:1, :2, :3, 1, :4)",
                      {Variant(seguinte(s, "VELTA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA")), Variant(item),
                       Variant(caixa + 2 * carcaca + k), Variant(pesos[2 * carcaca + k])});
    }

    // The order of the customer, its item served by the four boxes.
    const long long pedido = seguinte(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO");
    s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "DATA_PEDIDO, DATA_FATURAMENTO, CODIGO_CONDICAO, SEQUENCIAL_CATEGORIA_PEDIDO) "
              "VALUES (:1, :1, :2, :3, :4, :5, 14, :6)",
              {Variant(pedido), Variant(empresa), Variant(cliente), Variant::dateTime(dia - 1), Variant::dateTime(dia),
               Variant(categoria)});
    const double unitario = 62.90;
    double peso = 0;
    for (double p : pesos) peso += p;
    const long long itemPedido = seguinte(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO");
    s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, VALOR_UNITARIO) VALUES (:1, :2, :3, 4, :4)",
              {Variant(itemPedido), Variant(pedido), Variant(produto), Variant(unitario)});
    for (int k = 0; k < 4; ++k)
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, "
                  "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO, DATA_PRODUCAO) "
                  "VALUES (:1, :2, :3, :4, 1, 1, :5, :6)",
                  {Variant(seguinte(s, "VELTA_VEN.ITEM_PEDIDO_LOTE", "ID_ITEM_PEDIDO_LOTE")), Variant(itemPedido),
                   Variant(caixa + k), Variant(produto), Variant(pesos[k]), Variant::dateTime(dia - 2)});

    // Its authorised NF-e and outgoing note, and the note in typing.
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E "
                                 "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const auto hoje = core::decodeDate(dia);
    const auto nota = [&](long long numero, const char* situacao, long long doPedido, double quilos) {
        const double valor = core::roundTo(quilos * unitario, 2);
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
                  "SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, "
                  "ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, SEQUENCIAL_PEDIDO, CHAVE_ACESSO, CATEGORIA) "
                  "VALUES (:1, :2, :3, '1', 'NFE', :4, 1, 1, :5, 'DEMO', :5, 1, 'A', :6, 'VENDA DE MERCADORIA', :7, :8, "
                  ":9, :10)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant(situacao), Variant::dateTime(dia), entidade,
                   Variant(valor), Variant(doPedido),
                   Variant(chaveAcesso(codigoUf, hoje.year, hoje.month, cnpj, 55, 1, numero, 1, 32000000 + numero % 1000)),
                   Variant(categoria)});
        s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                  "VALUES (:1, :2, 1, 'PB200', 'PICANHA BOVINA RESFRIADA', '02013000', 5102, 'KG', :3, :4, :5, '000')",
                  {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(quilos), Variant(unitario),
                   Variant(valor)});
        const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, ID_NOTA_FISCAL, "
                  "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (:1, :2, :3, '1', :4, :5, :6, 'I', :7, :8, :9)",
                  {Variant(notaSaida), Variant(empresa), Variant(numero), Variant::dateTime(dia), Variant(cliente),
                   Variant(doPedido), Variant(valor), Variant(id), Variant(categoria)});
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(notaSaida), Variant(id)});
        // Its receivables, one per installment of the condition, collected like the demo's others.
        const double primeira = core::roundTo(valor / 2, 2);
        for (int parcela = 1; parcela <= 2; ++parcela) {
            gravarTituloDaNota(
                s, Variant(empresa), Variant(cliente), std::to_string(numero) + "/" + std::to_string(parcela),
                Variant::dateTime(dia), Variant::dateTime(dia + 14 * parcela),
                parcela == 1 ? primeira : core::roundTo(valor - primeira, 2), notaSaida, Variant(doPedido));
        }
    };
    nota(32001, "A", pedido, peso);
    // The second order, without boxes, billed by the note in typing.
    s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "DATA_PEDIDO, CODIGO_CONDICAO, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (:1, :1, :2, :3, :4, 14, :5)",
              {Variant(pedido + 1), Variant(empresa), Variant(cliente), Variant::dateTime(dia), Variant(categoria)});
    nota(32002, "D", pedido + 1, 25);

    // The sale left on its shipping list 9501, its boxes read by the bar-code
    // reader; a third order of the customer for the cut waits, approved, on
    // the shipping list 9502 that has not left: where those boxes go when the
    // note is cancelled for a new billing.
    const Variant veiculo = s.selectValue(
        "SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELTA_FRO.EQUIPAMENTO WHERE CODIGO_EMPRESA = :1", {Variant(empresa)});
    for (const auto& [romaneio, expedido] : {std::pair<long long, int>{9501, 1}, {9502, 0}})
        s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
                  "SITUACAO, EXPEDIDO) VALUES (:1, :2, :3, :4, 'A', :5)",
                  {Variant(romaneio), Variant(empresa), Variant::dateTime(dia - 1), veiculo, Variant(expedido)});
    s.execute("UPDATE VELTA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 9501 WHERE SEQUENCIAL_PEDIDO = :1", {Variant(pedido)});
    s.execute("UPDATE VELTA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = 'L' WHERE SEQUENCIAL_ITEM_PEDIDO = :1",
              {Variant(itemPedido)});
    const long long terceiro = pedido + 2;
    s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "DATA_PEDIDO, CODIGO_CONDICAO, SEQUENCIAL_CATEGORIA_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO) "
              "VALUES (:1, :1, :2, :3, :4, 14, :5, 'A', 9502)",
              {Variant(terceiro), Variant(empresa), Variant(cliente), Variant::dateTime(dia), Variant(categoria)});
    s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, VALOR_UNITARIO, MODO_EMBARQUE) VALUES (:1, :2, :3, 4, :4, 'L')",
              {Variant(seguinte(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO")), Variant(terceiro),
               Variant(produto), Variant(unitario)});

    // The products those notes sell that the catalogue lacks, as their items name them.
    const auto faltantes = s.query(
        "SELECT I.CODIGO_PRODUTO, MIN(I.DESCRICAO), MIN(I.UNIDADE) FROM VELTA_MAT.NOTA_SAIDA NS JOIN "
        "VELTA_NFE.NOTA_FISCAL F ON F.SEQUENCIAL_NOTA = NS.SEQUENCIAL_NOTA_SAIDA JOIN VELTA_NFE.ITEM_NOTA I ON "
        "I.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE NVL(NS.ORIGEM, 'A') = 'A' AND I.CODIGO_PRODUTO IS NOT NULL AND "
        "NOT EXISTS (SELECT 1 FROM VELTA_VEN.PRODUTO PR WHERE PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO) "
        "GROUP BY I.CODIGO_PRODUTO ORDER BY I.CODIGO_PRODUTO");
    for (const auto& f : faltantes.rows)
        s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
                  "VALUES (:1, :2, NVL(:3, :2), :4)",
                  {Variant(seguinte(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO")), f[0], f[1], f[2]});

    // The product lines of every outgoing note of an automatic billing made
    // so far without any, as its NF-e lists them: a cut sold by the kilo
    // weighs its quantity in boxes of about 20 kg, any other product weighs
    // its units by the product's gross weight (1 kg when none).
    s.execute("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
              "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL, VALOR_ICMS_ST) "
              "SELECT VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO.NEXTVAL, X.SEQUENCIAL_NOTA_SAIDA, X.SEQUENCIAL_PRODUTO, "
              "X.QUANTIDADE, X.PESO, X.VALOR_UNITARIO, X.VALOR_TOTAL, X.VALOR_ICMS_ST FROM (SELECT "
              "NS.SEQUENCIAL_NOTA_SAIDA, (SELECT MIN(PR.SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO PR WHERE "
              "PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO) SEQUENCIAL_PRODUTO, I.QUANTIDADE, CASE WHEN UPPER(I.UNIDADE) = "
              "'KG' THEN CEIL(NVL(I.QUANTIDADE, 0) / 20) ELSE NVL(I.QUANTIDADE, 0) * NVL((SELECT MIN(PR.PESO_BRUTO) "
              "FROM VELTA_VEN.PRODUTO PR WHERE PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO), 1) END PESO, "
              "I.VALOR_UNITARIO, I.VALOR_TOTAL, NVL(I.VALOR_ICMS_ST, 0) VALOR_ICMS_ST, I.NUMERO_ITEM "
              "FROM VELTA_MAT.NOTA_SAIDA NS JOIN VELTA_NFE.NOTA_FISCAL F ON F.SEQUENCIAL_NOTA = "
              "NS.SEQUENCIAL_NOTA_SAIDA JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL "
              "WHERE NVL(NS.ORIGEM, 'A') = 'A' AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_SAIDA_PRODUTO P2 "
              "WHERE P2.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)) X WHERE X.SEQUENCIAL_PRODUTO IS NOT NULL "
              "ORDER BY X.SEQUENCIAL_NOTA_SAIDA, X.NUMERO_ITEM");
}

} // namespace suitedb::demo
