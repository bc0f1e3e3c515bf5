// The demo's trip monitoring: per provider ('T', 'P', 'X') one company with
// its registry API, log-in resource and resources, trip monitoring switched
// on, a vehicle and a load of two orders with their route ids at the
// provider, carried by the demo's first carrier, the first order invoiced by
// an NF-e still in typing.
#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// Takes the highest value plus one, or 1 for an empty table. Nothing is reserved, so the row must
// be inserted before the next call for the same table, or both calls return the same number. Table
// and column are joined into the SQL text and must therefore be names fixed in the code.
long long proximo(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

// One provider's fixed data. The layout letter is the key gerarMonitoramentoDoProvedor searches
// by, and it also goes into the company's parameters and the API's URL. The pointers refer to
// string literals, so nothing here owns memory.
struct Provedor {
    const char* layout;
    const char* nome;
    const char* coluna; // the parameter column holding the API id
    int porta;          // of the demo's stand-in (velta-trafegus, velta-pathfind, velta-ravex)
    // Pairs of resource name and path; the path is stored in the column STORED_PROCEDURE.
    std::vector<std::pair<const char*, const char*>> recursos;
};

} // namespace

// The order's NF-e in typing (its key given, no protocol yet) with one item,
// its outgoing invoice and receivable.
void gravarNotaEmDigitacao(Session& s, int empresa, long long cliente, long long pedido, const Variant& transportadora,
                     long long numero, double dia) {
    // The order knows its customer by code, while the note needs the entity behind it, hence this
    // lookup.
    const Variant destinatario =
        s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
    // The LEFT JOIN keeps a company whose state is not found, and NVL then gives code 35. The same
    // 35 is used below when the company itself has no row, together with an empty CNPJ.
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E LEFT JOIN "
                                 "VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const auto d = core::decodeDate(dia);
    // Agrees with the item written below: 36 x 42.2333 = 1520.3988, which rounds to 1520.40.
    // Change quantity, price and total together.
    const double valor = 1520.4;
    // Ties the note, its item and its outgoing invoice together.
    const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
    // Situation 'D' marks the note as in typing, and no protocol is written. :4 serves both as
    // issue and creation date. The access key is built from the same number, date and series 1 as
    // the row, so a change to one of them must reach both places.
    s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
              "SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, ORIGEM, "
              "ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_PEDIDO, "
              "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', 'NFE', 'D', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE "
              "MERCADORIA', :6, :7, :8, :9)",
              {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), destinatario, Variant(valor),
               transportadora, Variant(pedido),
               Variant(chaveAcesso(codigoUf, d.year, d.month, cnpj, 55, 1, numero, 1, 35000000 + numero))});
    s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
              "NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) VALUES (:1, :2, 1, 'P100', "
              "'CORTE BOVINO RESFRIADO', '02013000', 5102, 'KG', 36, 42.2333, :3, '000')",
              {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(valor)});
    // Comes last, when the note and its item exist. The id passed at the end matters later: the
    // Ravex case finds the NOTA_SAIDA row by its ID_NOTA_FISCAL.
    gravarNotaSaidaDaNota(s, Variant(empresa), numero, dia, cliente, pedido, valor, id);
}

namespace {

// Built on the first call and kept for the life of the program, so pointers and references to its
// elements stay valid. The order counts: gerarMonitoramento pairs providers with companies by
// position, and the load number follows from that position too.
const std::vector<Provedor>& provedores() {
    static const std::vector<Provedor> lista = {
        {"T", "Trafegus", "ID_API_CARGA_TRAFEGUS", 8093,
         {{"Authenticate", "login"}, {"BuscarVeiculo", "veiculo/"}, {"EnviarVeiculo", "veiculo"},
          {"BuscarMotorista", "motorista/"}, {"EnviarMotorista", "motorista"}, {"BuscarAjudante", "motorista/"},
          {"EnviarAjudante", "motorista"}, {"BuscarTransportador", "transportador/"},
          {"EnviarTransportador", "transportador"}, {"InserirViagem", "viagem"},
          {"AtualizarViagem", "viagem/:id_viagem"}, {"cancelarViagem", "viagem/:id_viagem"}}},
        {"P", "Pathfind", "ID_API_CARGA_PATHFIND", 8092,
         {{"Authenticate", "login"}, {"confirmarCarregamento", "carregamento"},
          {"consultarliberacaoViagem", "rota/:idRoute/liberar"}, {"liberarViagem", "rota/:idRoute/liberar"},
          {"consultaliberacaoViagem", "rota/:idRoute/liberacao"},
          {"reverterliberacaoViagem", "rota/:idRoute/reverter"}}},
        {"X", "Ravex", "ID_API_RAVEX", 8094,
         {{"Authenticate", "token"}, {"localizarViagemFaturadaIdentificador", "viagem-faturada/identificador/"},
          {"enviarViagemFaturada", "viagem-faturada"},
          {"localizarEntrega", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_integracao_ravex_pedido"},
          {"enviarEntregas", "viagem-faturada/:id_viagem_monitoramento/entrega"},
          {"enviarNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_entrega_monitoramento/nota"},
          {"enviarItensNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_entrega_monitoramento/"
                                      "nota/:id_integracao_monitoramento_nota/item"},
          {"cancelarViagemFaturada", "viagem-faturada/:id_viagem_monitoramento/cancelar"},
          // The route planning of the routing screen.
          {"obterRotas", "rotas?"}, {"obterItensRota", "rotas/:id_rota/itens"},
          {"cancelarRota", "roteirizacoes/:roteiro_integracao_ravex/cancelar"},
          {"cancelarPedido", "roteirizacoes/:roteiro_integracao_ravex/pedidos/cancelar"},
          {"enviarTipoVeiculo", "tipos-veiculo"}, {"localizarTransportadora", "transportadoras/"},
          {"enviarVeiculo", "veiculos"}, {"alterarVeiculo", "veiculos/"},
          {"enviarGrupoReferencia", "grupos-referencia"}, {"obterEstado", "estados?sigla=:sigla&pais=:pais"},
          {"obterCidade", "cidades?estadoId=:estadoId&nome=:nome"}, {"enviarPontoReferencia", "pontos-referencia"},
          {"AlterarPontoReferencia", "pontos-referencia/"}, {"enviarProdutos", "produtos"},
          {"enviarPedido", "pedidos"}, {"enviarItensPedido", "pedidos/:id_pedido/itens"}}},
    };
    return lista;
}

// What the Ravex route planning reads for the company: the load's vehicle
// with its fleet type (neither known at Ravex yet) and its owner (a carrier
// Ravex knows), one item of the first product on each of the load's orders,
// the customers' type; and what Ravex already planned: a second vehicle of
// that owner and an order without a load, both registered there, which its
// route of the day carries.
void gerarRoteirizacaoRavex(Session& s, Contexto& c, int empresa, long long romaneio, long long veiculo,
                            double dia) {
    // The load, its vehicle and its two orders must already be written, since they are updated or
    // selected here by their numbers. The fleet type gets no Ravex id, in contrast to the owner,
    // the second vehicle and the extra order below.
    const long long tipo = proximo(s, "VELTA_FRO.TIPO_FROTA", "CODIGO_TIPO");
    s.execute("INSERT INTO VELTA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, CAPACIDADE_M3, CAPACIDADE_KG) "
              "VALUES (:1, 'TRUCK BAU REFRIGERADO', 48, 14000)",
              {Variant(tipo)});
    const long long dono = proximo(s, "VELTA_FRO.PROPRIETARIO", "ID_PROPRIETARIO");
    // The Ravex ids are the load number plus an offset per kind: for load 103 the owner gets
    // 60103, the second vehicle 70103 and the extra order 80103. The offsets keep the three kinds
    // apart.
    s.execute("INSERT INTO VELTA_FRO.PROPRIETARIO (ID_PROPRIETARIO, NOME, CPF_CNPJ, ID_INTEGRACAO_RAVEX) "
              "VALUES (:1, 'TRANSPORTES RAVEX DEMONSTRACAO LTDA', '11.444.777/0001-61', :2)",
              {Variant(dono), Variant(std::to_string(60000 + romaneio))});
    // Completes the load's vehicle, which was inserted without type, owner or fleet number. Its
    // ID_INTEGRACAO_RAVEX is left alone, so it remains unknown at Ravex.
    s.execute("UPDATE VELTA_FRO.EQUIPAMENTO SET CODIGO_TIPO = :1, ID_PROPRIETARIO = :2, FROTA = :3, TARA = 6500 "
              "WHERE CODIGO_EQUIPAMENTO = :4",
              {Variant(tipo), Variant(dono), Variant("F-" + std::to_string(romaneio)), Variant(veiculo)});
    // The load's vehicle is already in the table, so this code comes after it. The fleet numbers
    // follow the same pattern: load 103 gives F-103 to the first vehicle and F-104 to this one.
    const long long planejado = proximo(s, "VELTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO");
    s.execute("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, TIPO_RODADO, "
              "CODIGO_TIPO, ID_PROPRIETARIO, FROTA, TARA, ID_INTEGRACAO_RAVEX) VALUES (:1, :2, 'CAMINHAO TOCO BAU', "
              ":3, '02', :4, :5, :6, 5200, :7)",
              {Variant(planejado), Variant(empresa), Variant("RVX-" + std::to_string(1000 + romaneio)), Variant(tipo),
               Variant(dono), Variant("F-" + std::to_string(romaneio + 1)), Variant(std::to_string(70000 + romaneio))});

    const long long tipoCliente = proximo(s, "VELTA_FIN.TIPO_CLIENTE", "SEQUENCIAL_TIPO_CLIENTE");
    s.execute("INSERT INTO VELTA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO) VALUES (:1, 'VAREJO')",
              {Variant(tipoCliente)});
    // Touches just the customers of this load's orders that have no type yet; a type given earlier
    // is kept.
    s.execute("UPDATE VELTA_FIN.CLIENTE SET SEQUENCIAL_TIPO_CLIENTE = :1 WHERE SEQUENCIAL_TIPO_CLIENTE IS NULL AND "
              "CODIGO_CLIENTE IN (SELECT CODIGO_CLIENTE FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :2)",
              {Variant(tipoCliente), Variant(romaneio)});
    // MIN yields a null instead of no row when there are no products, and the items are then
    // inserted with a null product.
    const Variant produto = s.selectValue("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO");
    // proximo runs again for each item because the insert before it has raised the maximum.
    for (const auto& l : s.query("SELECT SEQUENCIAL_PEDIDO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :1 "
                                 "ORDER BY SEQUENCIAL_PEDIDO",
                                 {Variant(romaneio)})
                             .rows)
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE, VALOR_UNITARIO, MODO_EMBARQUE) VALUES (:1, :2, :3, 36, 42.23, 'N')",
                  {Variant(proximo(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO")), l[0], produto});
    // Both orders of the load are due the day after dia, the same day as the extra order below.
    s.execute("UPDATE VELTA_VEN.PEDIDO SET DATA_ENTREGA = :1 WHERE SEQUENCIAL_ROMANEIO = :2",
              {Variant::dateTime(dia + 1), Variant(romaneio)});

    // Follows the numbering of the load's orders, 5000 above the next free number. The customer is
    // taken with front(), which needs a non-empty list; the caller checks that before calling.
    const long long pedido = proximo(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO") + 5000;
    // The column SEQUENCIAL_ROMANEIO is left out, and that is what makes this an order without a
    // load. :1 fills both the key and the order number.
    s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "DATA_PEDIDO, DATA_ENTREGA, ID_INTEGRACAO_RAVEX) VALUES (:1, :1, :2, :3, SYSDATE, :4, :5)",
              {Variant(pedido), Variant(empresa), Variant(c.clientes.front()), Variant::dateTime(dia + 1),
               Variant(std::to_string(80000 + romaneio))});
    s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, VALOR_UNITARIO, MODO_EMBARQUE) VALUES (:1, :2, :3, 24, 42.23, 'N')",
              {Variant(proximo(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO")), Variant(pedido), produto});
}

} // namespace

// Sets up one provider for one company: the API and its resources, the parameters, then vehicle,
// load, orders and notes, so that rows exist before others refer to them. The caller chooses
// romaneio, which becomes the load's key as given and so must not be in use.
void gerarMonitoramentoDoProvedor(Session& s, Contexto& c, const Opcoes& opcoes, const std::string& layout,
                                  int empresa, long long romaneio) {
    const Provedor* achado = nullptr;
    for (const Provedor& p : provedores())
        if (layout == p.layout) achado = &p;
    // An unknown layout writes nothing and reports nothing.
    if (!achado) return;
    const Provedor& p = *achado;
    // A base date of zero or less means today.
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const long long api = proximo(s, "VELTA_MAT.INTEGRACAO_API", "ID_INTEGRACAO_API");
    // The URL ends in the layout letter, with the port taken from the provider's entry, so the
    // three providers get distinct addresses.
    s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) "
              "VALUES (:1, :2, :3, 'vortalix', :4, 'DEMO')",
              {Variant(api), Variant(p.nome),
               Variant("http://127.0.0.1:" + std::to_string(p.porta) + "/monitoramento/" + p.layout + "/"),
               Variant(opcoes.senhaUsuarios)});
    // The id is computed anew on each pass, after the previous resource has been inserted.
    for (const auto& [nome, caminho] : p.recursos)
        s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                  "NOME_RECURSO, STORED_PROCEDURE) VALUES (:1, :2, :3, :4)",
                  {Variant(proximo(s, "VELTA_MAT.INTEGRACAO_RECURSO", "ID_INTEGRACAO_RECURSO")), Variant(api),
                   Variant(nome), Variant(caminho)});
    // A column name cannot be a bind variable, so the provider's column is joined into the text;
    // it comes from the fixed list above. If the company has no parameter row, nothing is updated
    // and no error is raised here.
    s.execute(std::string("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1, CODIGO_PGR_PADRAO = 10, "
                          "UTILIZA_MONITORAMENTO_VIAGEM = 1, ") +
                  p.coluna + " = :2 WHERE CODIGO_EMPRESA = :3",
              {Variant(p.layout), Variant(api), Variant(empresa)});

    // The driver: one of the demo's employees (each is a database user with an entity).
    const Variant motorista = s.selectValue("SELECT MIN(CODIGO_FUNCIONARIO) FROM VELTA_RH.FUNCIONARIO");
    const long long veiculo = proximo(s, "VELTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO");
    // The plate's number comes from the load: 101 gives DEM 1000 and 103 gives DEM 1002. It keeps
    // four digits for loads 101 to 9100.
    s.execute("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, "
              "TIPO_RODADO) VALUES (:1, :2, 'CAMINHAO TRUCK BAU', :3, '03')",
              {Variant(veiculo), Variant(empresa), Variant("DEM " + std::to_string(899 + romaneio))});
    // Without carriers the load and its notes are still written, with a null carrier.
    const Variant transportadora = c.transportadoras.empty() ? Variant() : Variant(c.transportadoras.front());
    // The load goes in before its orders, which carry its number.
    s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, "
              "CODIGO_VEICULO, CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, STATUS_MONITORAMENTO) "
              "VALUES (:1, :2, SYSDATE, :3, :4, :5, 0)",
              {Variant(romaneio), Variant(empresa), Variant(veiculo), motorista, transportadora});
    for (int n = 0; n < 2; ++n) {
        // The jump of 5000 is added to the current maximum on both passes. With a highest order of
        // 200, the first becomes 5201 and the second 10202.
        const long long pedido = proximo(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO") + 5000;
        // Both orders share the route id of the load, such as ROTA-101, while the POI id holds the
        // order's own number. The remainder wraps round the customer list, so a single customer
        // gets both orders; with no customers the column is null.
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                  "CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO, ROTA_MONITORAMENTO_ID, "
                  "ROTA_MONITORAMENTO_POI, ORDEM_CARREGAMENTO) VALUES (:1, :1, :2, :3, SYSDATE, :4, :5, :6, :7)",
                  {Variant(pedido), Variant(empresa),
                   c.clientes.empty() ? Variant() : Variant(c.clientes[static_cast<std::size_t>(n) % c.clientes.size()]),
                   Variant(romaneio), Variant("ROTA-" + std::to_string(romaneio)),
                   Variant("POI-" + std::to_string(pedido)), Variant(n + 1)});
        // A note needs a recipient, so without customers the orders stay uninvoiced.
        if (c.clientes.empty()) continue;
        if (n == 0) {
            // The note number follows the load: 34900 + 101 = 35001. The second note of a Ravex
            // load starts from 34950 instead, giving 35053 for load 103, so the numbers stay
            // distinct while loads are less than 50 apart.
            gravarNotaEmDigitacao(s, empresa, c.clientes.front(), pedido, transportadora, 34900 + romaneio, dia);
        } else if (layout == "X") {
            // The invoiced trip's note: the second order's NF-e authorised,
            // with its protocol, weights and volumes.
            const long long cliente = c.clientes[1 % c.clientes.size()];
            // The helper writes notes in typing, so this one is first created that way and then
            // raised to authorised by the updates below.
            gravarNotaEmDigitacao(s, empresa, cliente, pedido, transportadora, 34950 + romaneio, dia);
            // The helper returns nothing, so the note's id is read back through the order, which
            // was created in this pass and has just this note.
            const Variant nota = s.selectValue(
                "SELECT MAX(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_PEDIDO = :1",
                {Variant(pedido)});
            // Adding the id to the base gives a protocol of 15 digits that differs from note to
            // note: id 42 becomes 135000000000042. The authorisation date copies the issue date.
            s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = :1, DATA_AUTORIZACAO = "
                      "DATA_EMISSAO WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::to_string(135000000000000LL + nota.toInt64())), nota});
            // The net weight of 36 equals the item's quantity, which is in KG. The same two
            // volumes are set on the item next, so invoice and item agree.
            s.execute("UPDATE VELTA_MAT.NOTA_SAIDA SET PESO_BRUTO = 37.2, PESO_LIQUIDO = 36, QUANTIDADE_VOLUMES = 2 "
                      "WHERE ID_NOTA_FISCAL = :1",
                      {nota});
            s.execute("UPDATE VELTA_NFE.ITEM_NOTA SET QUANTIDADE_VOLUMES = 2 WHERE ID_NOTA_FISCAL = :1", {nota});
        }
    }
    // Runs after the loop because the route planning selects the load's orders by its number. The
    // check on customers also covers the front() call made there.
    if (layout == "X" && !c.clientes.empty()) gerarRoteirizacaoRavex(s, c, empresa, romaneio, veiculo, dia);
}

void gerarMonitoramento(Session& s, Contexto& c, const Opcoes& opcoes) {
    // Stops at the shorter of the two lists: with one company just the first provider, T, is set
    // up. The loads are numbered from 101, so T gets 101, P 102 and X 103.
    for (std::size_t i = 0; i < provedores().size() && i < c.empresas.size(); ++i)
        gerarMonitoramentoDoProvedor(s, c, opcoes, provedores()[i].layout, c.empresas[i],
                                     100 + static_cast<long long>(i) + 1);
}

} // namespace suitedb::demo
