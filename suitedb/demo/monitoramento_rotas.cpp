// The demo's route-monitoring SOAP service (layout "R"): one company sends
// its loads as trips. Its load 9301 waits to be sent (status "P") with two
// orders invoiced as authorised NF-e, carried by a carrier of its own that
// uses the monitoring system: the first order's line ships in boxes with
// lots (production and expiry dates, weights and tares), the second's
// without boxes and goes to a shipment customer other than the order's.
// The service address is the demo's stand-in (velta-rotas); nothing is drawn at random.
#include <string>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

// Reads the highest key in the table and adds one; NVL makes an empty table give 1. Nothing is
// reserved, so the new row has to be inserted before the next call for the same table, or both
// calls return the same key. The names are joined into the SQL text, so they must be identifiers
// written in the code.
long long proximo(db::sqlite::Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

} // namespace

// Rows are written parents first: region, carrier, vehicle and load, then the product, then a loop
// that gives the two orders their items, NF-e, outgoing invoice, receivable and shipped item. Keys
// stay in local variables and are handed from one insert to the next.
void gerarMonitoramentoRotas(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // Three customers are needed because the first two place the orders and the third receives the
    // second shipment. A carrier must exist since the new entity's address is selected from one.
    // The check stands before the first write.
    if (c.empresas.empty() || c.clientes.size() < 3 || c.transportadoras.empty()) return;
    // The company after the three REST providers; a smaller demo gives its last one.
    const int empresa = c.empresas.size() > 3 ? c.empresas[3] : c.empresas.back();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();

    // This is an UPDATE, so the company's parameter row must already exist; without it the
    // statement changes nothing and the load's company has no provider settings.
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
              "WEB_SERVICE_URL = 'http://127.0.0.1:8095/sivirafull/Service.asmx', "
              "WEB_SERVICE_USUARIO = 'vortalix', WEB_SERVICE_SENHA = :1, CODIGO_CANCELAMENTO = '1', "
              "TEMPERATURA_MINIMA = -18, TEMPERATURA_MAXIMA = 4, TIPO_MONITORAMENTO = 'REFRIGERADO' "
              "WHERE CODIGO_EMPRESA = :2",
              {Variant(opcoes.senhaUsuarios), Variant(empresa)});
    const long long regiao = proximo(s, "VELTA_FIN.REGIAO_VENDA", "CODIGO_REGIAO_VENDA");
    s.execute("INSERT INTO VELTA_FIN.REGIAO_VENDA (CODIGO_REGIAO_VENDA, DESCRICAO) VALUES (:1, 'NORTE DO PARANA')",
              {Variant(regiao)});

    // The carrier of the load, the only one of the demo that uses the monitoring system.
    const long long entidade = s.nextVal("VELTA_VEN.SQ_ENTIDADE") + 93000;
    // Its entity at the address of the demo's first carrier.
    s.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, ENDERECO, "
              "NUMERO, BAIRRO, CODIGO_MUNICIPIO, CEP, CIDADE, UF) "
              "SELECT :1, :1, 'ROTA FRIA TRANSPORTES LTDA', '45.723.174/0001-10', 'J', NVL(E.ENDERECO, 'Rua das Cargas'), "
              "NVL(E.NUMERO, '100'), NVL(E.BAIRRO, 'Centro'), NVL(E.CODIGO_MUNICIPIO, 4115200), NVL(E.CEP, '87000-000'), "
              "E.CIDADE, E.UF FROM VELTA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = "
              "(SELECT MIN(T.ID_ENTIDADE) FROM VELTA_VEN.TRANSPORTADORA T)",
              {Variant(entidade)});
    // The constant is added to a fresh sequence value, so a drawn 12 becomes key 9312.
    const long long transportadora = s.nextVal("VELTA_VEN.SQ_TRANSPORTADORA") + 9300;
    // The entity goes in first because this row holds its key, and because the entity's insert
    // looks for the lowest ID_ENTIDADE among the carriers already present.
    s.execute("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, CGC, "
              "ATIVA, UTILIZA_SISTEMA_MONITORAMENTO) VALUES (:1, :2, 'ROTA FRIA TRANSPORTES LTDA', "
              "'45723174000110', 1, 1)",
              {Variant(transportadora), Variant(entidade)});
    // MIN over an empty employee table is Null; kept as a Variant, that Null is passed to the load
    // unchanged.
    const Variant motorista = s.selectValue("SELECT MIN(CODIGO_FUNCIONARIO) FROM VELTA_RH.FUNCIONARIO");
    const long long veiculo = proximo(s, "VELTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO");
    s.execute("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, TIPO_RODADO) "
              "VALUES (:1, :2, 'CAMINHAO REFRIGERADO', 'ROT 9A01', '03')",
              {Variant(veiculo), Variant(empresa)});
    // A fixed number, not drawn from a sequence; both orders below point to it through
    // SEQUENCIAL_ROMANEIO.
    const long long romaneio = 9301;
    s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
              "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, CODIGO_REGIAO_VENDA, STATUS_MONITORAMENTO) "
              "VALUES (:1, :2, :3, :4, :5, :6, :7, 'P')",
              {Variant(romaneio), Variant(empresa), Variant::dateTime(dia), Variant(veiculo), motorista,
               Variant(transportadora), Variant(regiao)});

    // The key also forms the product code: key 41 gives "RT41". The invoice items repeat that code
    // as text, so both places must build it the same way.
    const long long produto = proximo(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO");
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
              "EMBALAGEM_UNITARIA, PESO_EMBALAGEM, TARA_PRODUCAO) VALUES (:1, :2, 'CONTRA FILE RESFRIADO', 'KG', "
              "0.05, 0.1, 0.02)",
              {Variant(produto), Variant("RT" + std::to_string(produto))});

    // The outer join keeps a company whose state has no row in ESTADO; its state code then falls
    // back to 35.
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E "
                                 "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    // The year and month of the access keys come from the same day that is stored as the issue
    // date.
    const auto hoje = core::decodeDate(dia);
    for (int n = 0; n < 2; ++n) {
        const long long cliente = c.clientes[static_cast<std::size_t>(n)];
        // Null when the customer has no entity; the value goes to the NF-e's recipient column as
        // it was read.
        const Variant destinatario =
            s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
        // The visible order number is the key less 80000, so key 93012 shows as order 13012.
        const long long pedido = s.nextVal("VELTA_VEN.SQ_PEDIDO") + 93000;
        // Placeholder 6 fills both the order date and the invoicing date, the day before. Delivery
        // is at 10:00 on the day after; the 10.0 matters, because the integer division 10 / 24
        // would give 0 and so midnight.
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "CODIGO_CLIENTE_REMESSA, DATA_PEDIDO, DATA_FATURAMENTO, DATA_ENTREGA, SEQUENCIAL_ROMANEIO, "
                  "ORDEM_CARREGAMENTO) VALUES (:1, :2, :3, :4, :5, :6, :6, :7, :8, :9)",
                  {Variant(pedido), Variant(pedido - 80000), Variant(empresa), Variant(cliente),
                   n == 1 ? Variant(c.clientes[2]) : Variant(), Variant::dateTime(dia - 1),
                   Variant::dateTime(dia + 1 + 10.0 / 24), Variant(romaneio), Variant(n + 1)});
        // The first order's 48.6 is the sum of its two box weights below, 24.1 + 24.5, and its
        // value is 48.6 x 45 = 2187.00. Change these figures together.
        const double quantidade = n == 0 ? 48.6 : 30;
        const double valor = n == 0 ? 2187.00 : 1350.50;
        const long long itemPedido = s.nextVal("VELTA_VEN.SQ_ITEM_PEDIDO") + 93000;
        // Placeholder 4 is both the ordered and the net quantity; the gross quantity adds 1.5, so
        // 48.6 becomes 50.1.
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE, MODO_EMBARQUE, QUANTIDADE_BRUTA, QUANTIDADE_LIQUIDA) VALUES (:1, :2, :3, :4, 'N', :5, :4)",
                  {Variant(itemPedido), Variant(pedido), Variant(produto), Variant(quantidade),
                   Variant(quantidade + 1.5)});
        if (n == 0)
            for (int caixa = 0; caixa < 2; ++caixa) {
                const long long lote = s.nextVal("VELTA_MAT.SQ_LOTE_VALIDADE") + 93000;
                // One lot for each box. The lots expire 28 and 29 days ahead, and the boxes below
                // were produced 3 and 2 days ago, so both have a shelf life of 31 days.
                s.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                          "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (:1, :2, 1, :3, :4)",
                          {Variant(lote), Variant(produto), Variant::dateTime(dia + 28 + caixa),
                           Variant("LR" + std::to_string(2500 + caixa))});
                s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                          "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, TARA, PESO_EMBALAGEM, DATA_PRODUCAO, "
                          "ID_LOTE_VALIDADE) VALUES (:1, :2, :3, :4, 1, :5, 0.6, 0.5, :6, :7)",
                          {Variant(s.nextVal("VELTA_VEN.SQ_ITEM_PEDIDO_LOTE") + 93000), Variant(itemPedido),
                           Variant(caixa + 1), Variant(produto), Variant(caixa == 0 ? 24.1 : 24.5),
                           Variant::dateTime(dia - 3 + caixa), Variant(lote)});
            }

        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        // The two invoices are 33001 and 33002. The same number goes into the NF-e, its access
        // key, the outgoing invoice and the title, which reads "33001/1".
        const long long numero = 33001 + n;
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                  "ESPECIE, SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, "
                  "TIPO_DOCUMENTO, ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, "
                  "SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_PEDIDO, CHAVE_ACESSO) "
                  "VALUES (:1, :2, :3, '1', 'NFE', 'A', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE MERCADORIA', "
                  ":6, :7, :8, :9)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), destinatario,
                   Variant(valor), Variant(transportadora), Variant(pedido),
                   Variant(chaveAcesso(codigoUf, hoje.year, hoje.month, cnpj, 55, 1, numero, 1, 33000000 + n))});
        s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                  "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                  "VALUES (:1, :2, 1, :3, 'CONTRA FILE RESFRIADO', '02013000', 5102, 'KG', :4, 45, :5, '000')",
                  {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant("RT" + std::to_string(produto)),
                   Variant(quantidade), Variant(valor)});
        const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        // The gross weight adds 1.2 to the net weight, which is the invoiced quantity.
        s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO, "
                  "ID_NOTA_FISCAL) VALUES (:1, :2, :3, '1', :4, :5, :6, 'I', :7, :8, :9, :10)",
                  {Variant(notaSaida), Variant(empresa), Variant(numero), Variant::dateTime(dia), Variant(cliente),
                   Variant(pedido), Variant(valor), Variant(quantidade + 1.2), Variant(quantidade), Variant(id)});
        // The NF-e and the outgoing invoice point at each other. The outgoing invoice already
        // received the NF-e's key at its insert, but its own key did not exist when the NF-e was
        // written, so that link is filled in here.
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(notaSaida), Variant(id)});
        // Its receivable, collected like the demo's others.
        gravarTituloDaNota(s, Variant(empresa), Variant(cliente), std::to_string(numero) + "/1", Variant::dateTime(dia),
                           Variant::dateTime(dia + 28), valor, notaSaida, Variant(pedido));
        // Placeholder 4 serves as quantity and weight alike, because the product is sold by the
        // kilogram.
        s.execute("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                  "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:1, :2, :3, :4, :4, 45, "
                  ":5)",
                  {Variant(s.nextVal("VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO") + 93000), Variant(notaSaida),
                   Variant(produto), Variant(quantidade), Variant(valor)});
    }
}

} // namespace suitedb::demo
