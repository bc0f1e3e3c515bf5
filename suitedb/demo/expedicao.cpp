// The master database of the demo: a second suite database beside the demo
// database, reached from it through the link MASTER, with orders whose items
// hold shipped boxes; the demo database gets orders with boxes of its own, so
// that boxes can be moved in either direction.
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"

namespace suitedb::demo {

using core::Variant;
using db::sqlite::Session;

namespace {

long long proximoId(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

// An item of the product on each order, with `caixas` boxes (weighing from
// `peso` on) under the first order's item.
void itensComCaixas(Session& s, const std::vector<long long>& pedidos, const Variant& produto, int caixas,
                    long long primeiraCaixa, double peso) {
    for (std::size_t n = 0; n < pedidos.size(); ++n) {
        const long long item = proximoId(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO") + 1000;
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE, MODO_EMBARQUE) VALUES (:1, :2, :3, :4, 'L')",
                  {Variant(item), Variant(pedidos[n]), produto, Variant(caixas)});
        if (n > 0) continue;
        for (int i = 0; i < caixas; ++i)
            s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                      "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, DATA_PRODUCAO, LIBERADO) "
                      "VALUES (VELTA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, :1, :2, :3, 1, :4, SYSDATE, 1)",
                      {Variant(item), Variant(primeiraCaixa + i), produto, Variant(peso + i)});
        s.execute("BEGIN VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(:1); END;", {Variant(item)});
    }
}

// Two orders of the customer, each with an item of the product and `caixas` boxes under the first;
// their numbers.
std::vector<long long> pedidosComCaixas(Session& s, int empresa, const Variant& cliente, const Variant& produto,
                                        int caixas, long long primeiraCaixa) {
    std::vector<long long> pedidos;
    for (int n = 0; n < 2; ++n) {
        const long long pedido = proximoId(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO") + 1000;
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "DATA_PEDIDO) VALUES (:1, :1, :2, :3, SYSDATE)",
                  {Variant(pedido), Variant(empresa), cliente});
        pedidos.push_back(pedido);
    }
    itensComCaixas(s, pedidos, produto, caixas, primeiraCaixa, 20.0);
    return pedidos;
}

} // namespace

void criarMasterDemo(const std::string& demo, const std::string& master) {
    std::error_code ec;
    if (std::filesystem::exists(master, ec))
        throw core::Exception("O arquivo " + master + " já existe; o banco master não foi criado.");
    Session local = suitedb::openOwner(demo, {});
    const auto r = local.query(
        "SELECT C.CODIGO_CLIENTE, C.ID_ENTIDADE, C.RAZAO_SOCIAL, P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, "
        "(SELECT MIN(CODIGO_EMPRESA) FROM VELTA_FIS.EMPRESA) FROM VELTA_FIN.CLIENTE C, VELTA_VEN.PRODUTO P "
        "WHERE C.CODIGO_CLIENTE = (SELECT MIN(CODIGO_CLIENTE) FROM VELTA_FIN.CLIENTE) "
        "AND P.SEQUENCIAL_PRODUTO = (SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO)");
    if (r.rows.empty()) throw core::Exception("O banco de demonstração não tem clientes e produtos.");
    const auto& d = r.rows[0];
    const int empresa = d[6].isNull() ? 1 : d[6].toInt();
    suitedb::create(master);
    {
        Session m = suitedb::openOwner(master, {});
        m.begin();
        m.execute("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (:1, :2, :3)",
                  {d[0], d[1], d[2]});
        m.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:1, :2, :3)",
                  {d[3], d[4], d[5]});
        pedidosComCaixas(m, empresa, d[0], d[3], 3, 900001);
        acertarSequencias(m);
        m.commit();
    }
    local.begin();
    const std::vector<long long> pedidos = pedidosComCaixas(local, empresa, d[0], d[3], 3, 800001);
    const Variant outro = local.selectValue("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO "
                                            "WHERE SEQUENCIAL_PRODUTO > :1",
                                            {d[3]});
    // A second product on both local orders, two boxes of it under the first:
    // a transfer of one product's boxes leaves the other's in place.
    if (!outro.isNull()) itensComCaixas(local, pedidos, outro, 2, 800101, 15.0);
    acertarSequencias(local);
    local.commit();
}

} // namespace suitedb::demo
