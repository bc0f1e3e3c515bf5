// The demo's traceability export: the first company reports the orders of its
// load 9401 to the traceability service. The load holds two orders invoiced as
// outgoing NF-e in typing: one of the customer marked for the service, one of
// a branch of the same head office (not marked itself). Their boxes come from
// production table cuttings of two carcasses of one slaughter lot, bought from
// a rural property through a cattle purchase order. The service's client
// library of the demo is the project's own stand-in (velta-rastreio-demo), so
// nothing leaves the machine. Nothing is drawn at random.
#include <string>

#include "core/datetime.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

// Returns the column's maximum plus one, or 1 for an empty table. The id counts as taken only once
// its row is inserted, so insert before asking the same table again.
long long proximo(db::sqlite::Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

} // namespace

// Builds the trace from its origin forward: property, purchase order, slaughter lot, carcasses and
// cuttings, then the boxes, orders and invoices that end it. Later rows hold the ids of earlier
// ones, so the order of the inserts matters.
void gerarRastreabilidade(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // With no company or fewer than eight customers nothing at all is written. Of the customers,
    // the last two are the ones used below.
    if (c.empresas.empty() || c.clientes.size() < 8) return;
    const int empresa = c.empresas.front();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const long long marcado = c.clientes.back();
    const long long filial = c.clientes[c.clientes.size() - 2];

    // The service's settings of the company and its SIF; the customers' group.
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1, "
              "URL_SAFE_TRACE = 'https://rastreio.demo.velta.test/ws', USUARIO_SAFE_TRACE = 'frigo-demo', "
              "SENHA_SAFE_TRACE = :1, DESTINATARIO_SAFE_TRACE = 'qualidade@demo.velta.test' WHERE CODIGO_EMPRESA = :2",
              {Variant(opcoes.senhaUsuarios), Variant(empresa)});
    // NVL keeps a SIF the company already has and fills in 2481 only where there is none.
    s.execute("UPDATE VELTA_FIS.EMPRESA SET SIF = NVL(SIF, '2481') WHERE CODIGO_EMPRESA = :1", {Variant(empresa)});
    s.execute("UPDATE VELTA_FIN.CLIENTE SET ATIVO_SAFE_TRACE = 1 WHERE CODIGO_CLIENTE = :1", {Variant(marcado)});
    // The branch receives the marked customer's own CGC as its CGC_MATRIZ. That shared value is
    // what ties it to the service, as its ATIVO_SAFE_TRACE is not set here.
    s.execute("UPDATE VELTA_FIN.CLIENTE SET CGC_MATRIZ = (SELECT M.CGC FROM VELTA_FIN.CLIENTE M "
              "WHERE M.CODIGO_CLIENTE = :1) WHERE CODIGO_CLIENTE = :2",
              {Variant(marcado), Variant(filial)});

    // The product shipped, with its EAN for the company.
    const long long produto = proximo(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO");
    // The code is "ST" followed by the id. The invoice item builds the same text again instead of
    // reading it from this row, and repeats the description too, so a change here has to be made
    // there as well.
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
              "CODIGO_BARRAS) VALUES (:1, :2, 'PICANHA BOVINA RESFRIADA', 'KG', '7890000094017')",
              {Variant(produto), Variant("ST" + std::to_string(produto))});
    s.execute("INSERT INTO VELTA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO, EAN) "
              "VALUES (:1, :2, '13', '7890000094017')",
              {Variant(produto), Variant(empresa)});

    // The slaughter side: a property (with its city's coordinates), a purchase
    // order with its cattle reception, a slaughter lot and two carcasses.
    const Variant cidade = s.selectValue("SELECT MIN(ID_CIDADE) FROM VELTA_FIN.CIDADE");
    // MIN over an empty table gives null; the update is then skipped and the property is stored
    // without a city. Coordinates that are already present are kept.
    if (!cidade.isNull())
        s.execute("UPDATE VELTA_FIN.CIDADE SET LATITUDE = NVL(LATITUDE, '-23.31'), "
                  "LONGITUDE = NVL(LONGITUDE, '-51.16') WHERE ID_CIDADE = :1",
                  {cidade});
    const long long propriedade = proximo(s, "VELTA_PEC.PROPRIEDADE_RURAL", "ID_PROPRIEDADE_RURAL");
    s.execute("INSERT INTO VELTA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ, NIRF, CAR, "
              "CODIGO_PROPRIEDADE, ID_CIDADE) VALUES (:1, 'FAZENDA SANTA RITA', '05.214.387/0001-60', '7.123.456-1', "
              "'PR-4113700-9401', 'SR-9401', :2)",
              {Variant(propriedade), cidade});
    // The purchase order is the joint of the slaughter side: it points to the property, and both
    // the cattle reception and the slaughter lot point to it. Without it a carcass could not be
    // followed back to the farm.
    const long long compra = proximo(s, "VELTA_PEC.ORDEM_COMPRA_GADO", "ID_ORDEM_COMPRA_GADO");
    s.execute("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (:1, :2)",
              {Variant(compra), Variant(propriedade)});
    s.execute("INSERT INTO VELTA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, NUMERO_NOTA_PRODUTOR, "
              "NUMERO_GTA, TIPO_PROTEINA) VALUES (:1, :2, '18734', 'PR-094017', 'BOVINO')",
              {Variant(proximo(s, "VELTA_PEC.RECEBIMENTO_GADO", "ID_RECEBIMENTO_GADO")), Variant(compra)});
    const long long loteAbate = proximo(s, "VELTA_PEC.LOTE_ABATE", "ID_LOTE_ABATE");
    // Dates count in days, so 6.5 / 24 is half past six in the morning, four days before the base
    // date. The cutting and the boxes are dated one day later.
    s.execute("INSERT INTO VELTA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIAL_LOTE, "
              "ID_ORDEM_COMPRA_GADO) VALUES (:1, :2, :3, 12, :4)",
              {Variant(loteAbate), Variant(empresa), Variant::dateTime(dia - 4 + 6.5 / 24), Variant(compra)});
    // The quality and, just below, the quarter are single rows shared by both carcasses, so they
    // are created before the loop.
    const long long qualidade = proximo(s, "VELTA_PEC.QUALIDADE_CARCACA", "ID_QUALIDADE_CARCACA");
    s.execute("INSERT INTO VELTA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (:1, 'MEDIANA')",
              {Variant(qualidade)});
    const long long quarteio = proximo(s, "VELTA_PCP.QUARTEIO", "ID_QUARTEIO");
    s.execute("INSERT INTO VELTA_PCP.QUARTEIO (ID_QUARTEIO, DESCRICAO, BANDA) VALUES (:1, 'TRASEIRO', 1)",
              {Variant(quarteio)});

    // The production table of the cuttings and its item, whose boxes are shipped.
    const long long tabela = proximo(s, "VELTA_PCP.TABELA_PCP", "ID_TABELA_PCP");
    s.execute("INSERT INTO VELTA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) "
              "VALUES (:1, :2, :3, 'C')",
              {Variant(tabela), Variant(empresa), Variant::dateTime(dia - 3)});
    // The production order hangs the cuttings on the table, while the table item created next does
    // the same for the boxes. A box therefore reaches its carcasses through the table they share,
    // not through a direct reference.
    const long long ordem = proximo(s, "VELTA_PCP.ORDEM_PRODUCAO", "ID_ORDEM_PRODUCAO");
    s.execute("INSERT INTO VELTA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
              "VALUES (:1, :2, :3)",
              {Variant(ordem), Variant(tabela), Variant(produto)});
    const long long itemTabela = proximo(s, "VELTA_PCP.ITEM_TABELA_PCP", "ID_ITEM_TABELA_PCP");
    s.execute("INSERT INTO VELTA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, ID_ORDEM_PRODUCAO, "
              "SEQUENCIAL_PRODUTO, CODIGO_SIF) VALUES (:1, :2, :3, :4, 2481)",
              {Variant(itemTabela), Variant(tabela), Variant(ordem), Variant(produto)});
    // The first pass makes a male with 4 teeth, slaughter number 31, and the second a female with
    // 2 teeth, number 32. Each animal gets its record, its carcass weights and one cutting, in
    // that order, because the last two need the record's id.
    for (int k = 0; k < 2; ++k) {
        const long long registro = proximo(s, "VELTA_PEC.REGISTRO_ABATE", "ID_REGISTRO_ABATE");
        s.execute("INSERT INTO VELTA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIAL_ABATE, SEXO, "
                  "QTDE_DENTES) VALUES (:1, :2, :3, :4, :5)",
                  {Variant(registro), Variant(loteAbate), Variant(31 + k), Variant(k == 0 ? "M" : "F"),
                   Variant(k == 0 ? 4 : 2)});
        s.execute("INSERT INTO VELTA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, PESO_1, PESO_2, "
                  "ID_QUALIDADE_CARCACA) VALUES (:1, :2, :3, :4, :5)",
                  {Variant(proximo(s, "VELTA_PEC.CARCACA_PESAGEM", "ID_CARCACA_PESAGEM")), Variant(registro),
                   Variant(k == 0 ? 128.4 : 121.9), Variant(k == 0 ? 126.75 : 120.3), Variant(qualidade)});
        // The cuttings are weighed at 7:00 and 8:00, before the first box at 9:00. Dividing by
        // 24.0 matters: with a whole 24 the integer division would give 0 and both would fall at
        // midnight.
        s.execute("INSERT INTO VELTA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
                  "PESO, DATA_PESAGEM, NUMERO_PESAGEM, ID_REGISTRO_ABATE, ID_QUARTEIO, CODIGO_SIF) "
                  "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, 2481)",
                  {Variant(proximo(s, "VELTA_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA")), Variant(ordem),
                   Variant(produto), Variant(k == 0 ? 14.2 : 13.8), Variant::dateTime(dia - 3 + (7 + k) / 24.0),
                   Variant(940100 + k), Variant(registro), Variant(quarteio)});
    }

    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E "
                                 "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    // Falls back to 35 when the company has no row, the same value the query gives when its state
    // has no code.
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const auto hoje = core::decodeDate(dia);
    // The load number is fixed, not drawn, and the pallet names repeat it as text. A second run
    // would insert the same number again.
    const long long romaneio = 9401;
    s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO) VALUES (:1, :2, :3)",
              {Variant(romaneio), Variant(empresa), Variant::dateTime(dia)});
    // Counts boxes across both orders and is not reset between them, so the box numbers run
    // 9401001, 9401002 and 9401003 without a repeat.
    int caixa = 0;
    for (int n = 0; n < 2; ++n) {
        const long long cliente = n == 0 ? marcado : filial;
        // The order refers to the customer by its code but the NF-e needs its entity as recipient,
        // so the id is looked up here for the invoice below.
        const Variant entidade =
            s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
        // The sequence value is shifted by 94000, and the order number is the id less 80000: a
        // drawn 5 gives id 94005 and number 14005. The items and box rows use the same shift,
        // while the invoice ids do not.
        const long long pedido = s.nextVal("VELTA_VEN.SQ_PEDIDO") + 94000;
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "DATA_PEDIDO, DATA_FATURAMENTO, SEQUENCIAL_ROMANEIO) VALUES (:1, :2, :3, :4, :5, :5, :6)",
                  {Variant(pedido), Variant(pedido - 80000), Variant(empresa), Variant(cliente),
                   Variant::dateTime(dia - 1), Variant(romaneio)});
        const long long itemPedido = s.nextVal("VELTA_VEN.SQ_ITEM_PEDIDO") + 94000;
        const int caixas = n == 0 ? 2 : 1;
        // The ordered quantity is a nominal 14 per box, 28 for the first order. What is invoiced
        // is the real weight added up in the loop below.
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE) VALUES (:1, :2, :3, :4)",
                  {Variant(itemPedido), Variant(pedido), Variant(produto), Variant(14.0 * caixas)});
        double peso = 0;
        // `k` counts the boxes of this order and `caixa` those of the whole load, so both have to
        // advance together.
        for (int k = 0; k < caixas; ++k, ++caixa) {
            const long long numeroCaixa = 9401001 + caixa;
            // Each box is 0.35 heavier than the one before: 13.85, 14.2 and 14.55. The first order
            // then weighs 28.05 and the second 14.55.
            const double pesoCaixa = core::roundTo(13.85 + 0.35 * caixa, 3);
            peso += pesoCaixa;
            // The same box number and weight go into this row and into LOTE_ENTRADA. The number is
            // what joins the shipped box to the production side, so the two must not drift apart.
            s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, DATA_PRODUCAO) "
                      "VALUES (:1, :2, :3, :4, 1, :5, :6)",
                      {Variant(s.nextVal("VELTA_VEN.SQ_ITEM_PEDIDO_LOTE") + 94000), Variant(itemPedido),
                       Variant(numeroCaixa), Variant(produto), Variant(pesoCaixa),
                       Variant::dateTime(dia - 3 + 9.0 / 24)});
            // This row ties the box to the production table item and so to the cuttings. Boxes are
            // dated an hour apart, at 9:00, 10:00 and 11:00, and each order has a pallet of its
            // own, PL-9401-1 and PL-9401-2.
            s.execute("INSERT INTO VELTA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_TABELA_PCP, NUMERO_CAIXA, PESO, "
                      "CODIGO_SIF, DATA_PRODUCAO, PALETE_EXPEDICAO, DATA_ABATE) VALUES (:1, :2, :3, :4, 2481, :5, :6, "
                      ":7)",
                      {Variant(s.nextVal("VELTA_PCP.SQ_LOTE_ENTRADA") + 94000), Variant(itemTabela),
                       Variant(numeroCaixa), Variant(pesoCaixa), Variant::dateTime(dia - 3 + (9 + caixa) / 24.0),
                       Variant("PL-9401-" + std::to_string(n + 1)), Variant::dateTime(dia - 4)});
        }
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        const long long numero = 34001 + n;
        // The total weight at 62.9, rounded to cents once and used for the invoice, its item and
        // the outgoing invoice. The price is written again in the item's SQL and must stay equal
        // to this one.
        const double valor = core::roundTo(peso * 62.9, 2);
        // The invoices are numbered 34001 and 34002, and their keys end with the arguments
        // 34000000 and 34000001. Number, series, year and month of the key come from the same
        // values as the row.
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                  "ESPECIE, SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, "
                  "TIPO_DOCUMENTO, ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, SEQUENCIAL_PEDIDO, "
                  "CHAVE_ACESSO) "
                  "VALUES (:1, :2, :3, '1', 'NFE', 'D', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE MERCADORIA', "
                  ":6, :7, :8)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), entidade, Variant(valor),
                   Variant(pedido),
                   Variant(chaveAcesso(codigoUf, hoje.year, hoje.month, cnpj, 55, 1, numero, 1, 34000000 + n))});
        // The quantity is the summed box weight, not the 14 per box of the order item, so the
        // invoice matches the boxes that were shipped.
        s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                  "VALUES (:1, :2, 1, :3, 'PICANHA BOVINA RESFRIADA', '02013000', 5102, 'KG', :4, 62.9, :5, '000')",
                  {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant("ST" + std::to_string(produto)),
                   Variant(peso), Variant(valor)});
        // Comes last because it is handed the id of the NF-e just written, together with the same
        // number, day, customer, order and value.
        gravarNotaSaidaDaNota(s, Variant(empresa), numero, dia, cliente, pedido, valor, id);
    }
}

} // namespace suitedb::demo
