/*
 * Finds orders, items and boxes on either side of the database link, and moves boxes between
 * orders by running SQL whose table names are completed for a place just before use. The lookups
 * try the local side first and report the place they matched, which the caller hands back in
 * PedidoTransferencia. TransferirCaixas checks that request, then moves, recalculates and logs the
 * boxes in one transaction. VELTA.CLAUSULA_IN carries state between its steps: key 1 collects the
 * source items touched, key 2 the target items.
 */
#include "integrations/TransferenciaCaixas.h"

#include <algorithm>
#include <cctype>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"

namespace integrations {

namespace {

// The texts name their tables with "{L}" after each name: nothing for the
// local database, "@MASTER" for the master. Only these two are ever put in.
std::string EmLugar(std::string texto, const std::string& lugar) {
    // Any place other than kRemoto counts as local, so an unset place yields unlinked names.
    const std::string link = lugar == kRemoto ? "@MASTER" : "";
    // The search restarts from the beginning after each replacement. It ends because neither
    // replacement text contains "{L}".
    for (std::size_t p; (p = texto.find("{L}")) != std::string::npos;) texto.replace(p, 3, link);
    return texto;
}

// Sets every parameter of that name (a name written twice in a text).
void Param(db::Query& q, const std::string& nome, const core::Variant& valor) {
    // Names match whatever their case. The casts to unsigned char are needed because std::toupper
    // has undefined behaviour for negative char values, such as accented bytes where char is
    // signed.
    auto igual = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    // The loop goes on after a match: the move block uses :id_item_pedido_lote twice, and stopping
    // at the first would leave the second unset. A name that matches no parameter is ignored
    // silently, so a misspelled name raises nothing here.
    for (int i = 0; i < q.paramCount(); ++i)
        if (igual(q.param(i).name(), nome)) q.param(i).setValue(valor);
}

// Binds by name, then opens, so the caller gets a query standing on its first row, or at eof when
// nothing matched. The caller owns the query, and its fields are read while it lives.
std::unique_ptr<db::Query> Abrir(const std::string& sql, std::initializer_list<std::pair<const char*, core::Variant>> ps,
                                 std::string nome = {}) {
    auto q = framework::ConsultaModulo(sql, std::move(nome));
    for (const auto& [n, v] : ps) Param(*q, n, v);
    q->open();
    return q;
}

// Counterpart of Abrir for statements without a result set, PL/SQL blocks included. The query
// lives only for this call, and a failure reaches the caller as an exception, which is what lets
// TransferirCaixas roll back.
void Executar(const std::string& sql, std::initializer_list<std::pair<const char*, core::Variant>> ps) {
    auto q = framework::ConsultaModulo(sql);
    for (const auto& [n, v] : ps) Param(*q, n, v);
    q->execSQL();
}

using campos_consulta::numero;

// The product shows its code zero-filled to eight digits when the code is
// all digits, as it stands otherwise ("P1").
constexpr const char* kSqlPedido =
    "SELECT 'LUGAR' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA, L.SEQUENCIAL_PRODUTO, "
    "SUBSTR(CASE WHEN NVL(LENGTH(LTRIM(PR.CODIGO_PRODUTO, '0123456789')), 0) = 0 "
    "THEN LPAD(PR.CODIGO_PRODUTO, 8, '0') ELSE PR.CODIGO_PRODUTO END || ' - ' || PR.DESCRICAO, 1, 250) PRODUTO, "
    "L.PESO, L.DATA_PRODUCAO, "
    "L.QUANTIDADE, IP.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO, L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO, "
    "(SELECT MAX(NVL(T.CODIGO_SIF, E.CODIGO_SIF)) FROM VELTA_PCP.LOTE_ENTRADA E "
    "LEFT JOIN VELTA_PCP.ITEM_TABELA_PCP T ON T.ID_ITEM_TABELA_PCP = E.ID_ITEM_TABELA_PCP "
    "WHERE E.NUMERO_CAIXA = L.NUMERO_CAIXA) CODIGO_SIF "
    "FROM VELTA_VEN.ITEM_PEDIDO{L} IP, VELTA_VEN.ITEM_PEDIDO_LOTE{L} L, VELTA_VEN.PRODUTO{L} PR, "
    "VELTA_VEN.PRODUTO{L} PI "
    "WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido AND L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
    "AND PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND PI.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
    "AND (:codigo_produto = '0' OR PI.CODIGO_PRODUTO = :codigo_produto) "
    "ORDER BY L.NUMERO_CAIXA, L.ID_ITEM_PEDIDO_LOTE";

// Items of the target order for the box's product, or whose product has it as
// a component, or has a component that has it as a component.
constexpr const char* kSqlItemDestino =
    "SELECT IP.SEQUENCIAL_ITEM_PEDIDO FROM VELTA_VEN.ITEM_PEDIDO{L} IP "
    "WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido "
    "AND (:sequencial_item_pedido = 0 OR IP.SEQUENCIAL_ITEM_PEDIDO = :sequencial_item_pedido) "
    "AND (IP.SEQUENCIAL_PRODUTO = :sequencial_produto_expedido "
    "OR EXISTS (SELECT 1 FROM VELTA_VEN.COMPOSICAO{L} C WHERE C.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
    "AND C.SEQUENCIAL_PRODUTO_COMPONENTE = :sequencial_produto_expedido) "
    "OR EXISTS (SELECT 1 FROM VELTA_VEN.COMPOSICAO{L} C1, VELTA_VEN.COMPOSICAO{L} C2 "
    "WHERE C1.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
    "AND C2.SEQUENCIAL_PRODUTO = C1.SEQUENCIAL_PRODUTO_COMPONENTE "
    "AND C2.SEQUENCIAL_PRODUTO_COMPONENTE = :sequencial_produto_expedido)) "
    "ORDER BY IP.SEQUENCIAL_ITEM_PEDIDO";

// The copy of a box into the other database, with a new id from that side's sequence.
constexpr const char* kSqlCopia =
    "INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE{A} (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, "
    "NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM, DISTRIBUIDO, "
    "ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO, SEQUENCIAL_CONTA_CORRENTE, DATA_DEVOLUCAO, "
    "ID_ITEM_RECEPCAO_PRODUTO, ID_ITEM_SAIDA_PRODUTO, CONTA_CORRENTE_CANCELADA, LIBERADO, USUARIO_CRIACAO) "
    "SELECT VELTA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL{A}, :seq_item_pedido_destino, ID_LOTE, PESO, NUMERO_CAIXA, "
    "DATA_PRODUCAO, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM, DISTRIBUIDO, "
    "ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO, NULL, NULL, NULL, NULL, NULL, 1, USER "
    "FROM VELTA_VEN.ITEM_PEDIDO_LOTE{F} WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n"
    "DELETE FROM VELTA_VEN.ITEM_PEDIDO_LOTE{F} WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n";

// Continues after the inserted text, so a `para` that contains `de` is not replaced again. `de`
// must not be empty: an empty pattern matches at every position and the loop would not end.
std::string Trocar(std::string texto, const std::string& de, const std::string& para) {
    for (std::size_t p = 0; (p = texto.find(de, p)) != std::string::npos; p += para.size()) texto.replace(p, de.size(), para);
    return texto;
}

// The move statement of one box by the pair of places. Writes that cross the
// link run inside the replication bracket, closed again when they fail.
std::string TextoMovimento(const std::string& fonte, const std::string& alvo) {
    // Within one database the box keeps its id and only changes its parent item. The mark follows
    // the procedure name as well, so the consistency update runs on the side that holds the box.
    const std::string atualiza =
        "UPDATE VELTA_VEN.ITEM_PEDIDO_LOTE{L} SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino "
        "WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;\n"
        "VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO{L}(:id_item_pedido_lote);\n";
    // A purely local move needs no replication bracket. The BEGIN/END block makes the two steps
    // one statement for Executar.
    if (fonte == kLocal && alvo == kLocal) return "BEGIN\n" + EmLugar(atualiza, kLocal) + "END;";
    if (fonte == kRemoto && alvo == kRemoto)
        return "BEGIN\nVELTA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n" + EmLugar(atualiza, kRemoto) +
               "VELTA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
               "EXCEPTION WHEN OTHERS THEN\nVELTA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\nRAISE;\nEND;";
    // Between databases a move is an insert on the target side and a delete on the source side.
    // From LOCAL to REMOTO, {A} becomes "@MASTER" and {F} becomes nothing: the row is read
    // locally, inserted at the master with NEXTVAL@MASTER, then deleted locally. The insert must
    // come first because it selects from the row that the delete removes.
    std::string copia = Trocar(kSqlCopia, "{A}", alvo == kRemoto ? "@MASTER" : "");
    copia = Trocar(copia, "{F}", fonte == kRemoto ? "@MASTER" : "");
    // Both sides are written, so both replication modes are switched on, and they are switched off
    // in reverse order. The handler repeats the switch-off because an error jumps over the normal
    // one, and RAISE passes the error on so that the C++ side still rolls back.
    return "BEGIN\nVELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\nVELTA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n" + copia +
           "VELTA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\nVELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
           "EXCEPTION WHEN OTHERS THEN\nVELTA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
           "VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\nRAISE;\nEND;";
}

// A failed check is reported as a result, not as an exception: `movidas` stays empty and `erro`
// holds the text for the user. It is used only before the transaction is taken, so there is
// nothing to roll back.
ResultadoTransferencia Abandono(std::string erro) {
    ResultadoTransferencia r;
    r.abandonada = true;
    r.erro = std::move(erro);
    return r;
}

} // namespace

// Besides the table names, this fills the literal that the query returns as TIPO, which is how
// each box row carries its place into CaixaExpedida::tipo. The quotes belong to both the pattern
// and the replacement, so the result stays a valid SQL string.
std::string TextoPedido(const std::string& lugar) {
    return Trocar(EmLugar(kSqlPedido, lugar), "'LUGAR'", lugar == kRemoto ? "'REMOTO'" : "'LOCAL'");
}

// NVL in the filters matters: in SQL a null situation compared with 'F' is not true, so without it
// orders that have no situation would disappear. `cancelamento` only affects the origin; the
// destination filter is the same either way.
std::optional<PedidoEncontrado> LocalizarPedido(double sequencialPedido, bool origem, bool cancelamento) {
    // The origin skips invoiced orders outside the cancellation; the destination invoiced and cancelled ones.
    const std::string filtro = origem ? (cancelamento ? "" : " AND NVL(P.SITUACAO, ' ') <> 'F'")
                                      : " AND NVL(P.SITUACAO, ' ') NOT IN ('F', 'C')";
    // The filter is part of each query, so a local order that it rejects does not end the search:
    // the master is asked next. An origin invoiced locally is therefore still looked up there
    // under the same number.
    for (const char* lugar : {kLocal, kRemoto}) {
        auto q = Abrir(EmLugar("SELECT C.RAZAO_SOCIAL FROM VELTA_VEN.PEDIDO{L} P, VELTA_FIN.CLIENTE{L} C "
                               "WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE" +
                                   filtro,
                               lugar),
                       {{"sequencial_pedido", core::Variant(sequencialPedido)}});
        // The inner join with the customer means that an order whose customer row is absent on
        // that side is not found there.
        if (!q->eof()) return PedidoEncontrado{lugar, q->fieldByName("RAZAO_SOCIAL").asString()};
    }
    return std::nullopt;
}

// Only surrounding blanks are removed: " 7 " gives "7", "007" stays "007", and a field of blanks
// gives "0".
std::string CodigoDoCampo(const std::string& texto) {
    const std::string codigo = core::trim(texto);
    return codigo.empty() ? std::string(kTodosOsProdutos) : codigo;
}

// Goes through CodigoDoCampo, so blanks and " 0 " also mean every product. "00" does not, because
// codes are compared as text.
bool TodosOsProdutos(const std::string& codigo) { return CodigoDoCampo(codigo) == kTodosOsProdutos; }

// Builds one query per side and takes the first row of the first side that has any. The rows are
// ordered by item, so with "0" the answer is the order's lowest item number.
std::optional<ItemEncontrado> LocalizarItem(double sequencialPedido, const std::string& codigoProduto, bool origem) {
    // Shared by the queries with inner joins. The local destination query writes its own
    // condition, since it must also accept the row with a null item that its outer join produces.
    const std::string filtro = " AND (:codigo_produto = '0' OR PR.CODIGO_PRODUTO = :codigo_produto)";
    // The destination joins its items to the order with an outer join, so a
    // local order without items is found (with no item).
    const std::string local =
        origem ? "SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO FROM VELTA_VEN.PEDIDO P "
                 "JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                 "JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                 "WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido" + filtro + " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO"
               : "SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO FROM VELTA_VEN.PEDIDO P "
                 "LEFT JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                 "LEFT JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                 "WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"
                 " AND (:codigo_produto = '0' OR I.SEQUENCIAL_ITEM_PEDIDO IS NULL OR "
                 "PR.CODIGO_PRODUTO = :codigo_produto) ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";
    // Inner joins are used here for the destination too, so an order at the master without a
    // matching item is not found, unlike a local destination order without items.
    const std::string remoto =
        "SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO FROM VELTA_VEN.PEDIDO@MASTER P "
        "JOIN VELTA_VEN.ITEM_PEDIDO@MASTER I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
        "JOIN VELTA_VEN.PRODUTO@MASTER PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
        "WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido" + filtro + " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";
    for (const auto& [lugar, sql] : {std::pair{kLocal, local}, std::pair{kRemoto, remoto}}) {
        auto q = Abrir(sql, {{"sequencial_pedido", core::Variant(sequencialPedido)},
                             {"codigo_produto", core::Variant(CodigoDoCampo(codigoProduto))}});
        // No row on this side only moves the search on to the next one.
        if (q->eof()) continue;
        return ItemEncontrado{lugar, numero(*q, "SEQUENCIAL_ITEM_PEDIDO"), q->fieldByName("DESCRICAO").asString()};
    }
    return std::nullopt;
}

// The code filters on the product ordered in the item, not on the product in the box. A box that
// holds a component is therefore listed under the code of the item it was shipped for, while
// `produto` describes what is in the box.
std::vector<CaixaExpedida> CaixasDoPedido(double sequencialPedido, const std::string& codigoProduto,
                                          const std::string& lugar) {
    // The place must be the one where the order was found, because only that side is read.
    auto q = Abrir(TextoPedido(lugar), {{"sequencial_pedido", core::Variant(sequencialPedido)},
                                        {"codigo_produto", core::Variant(CodigoDoCampo(codigoProduto))}},
                   lugar == kRemoto ? "Q_Pedido_DBLink" : "Q_Pedido_Normal");
    std::vector<CaixaExpedida> r;
    for (; !q->eof(); q->next()) {
        CaixaExpedida c;
        c.tipo = q->fieldByName("TIPO").asString();
        c.idItemPedidoLote = numero(*q, "ID_ITEM_PEDIDO_LOTE");
        c.sequencialItemPedido = numero(*q, "SEQUENCIAL_ITEM_PEDIDO");
        c.numeroCaixa = numero(*q, "NUMERO_CAIXA");
        c.sequencialProduto = numero(*q, "SEQUENCIAL_PRODUTO");
        c.produto = q->fieldByName("PRODUTO").asString();
        c.peso = numero(*q, "PESO");
        c.dataProducao = q->fieldByName("DATA_PRODUCAO").value();
        c.quantidade = numero(*q, "QUANTIDADE");
        c.produtoPedido = numero(*q, "PRODUTO_PEDIDO");
        c.produtoExpedido = numero(*q, "PRODUTO_EXPEDIDO");
        // Kept as a Variant so that null survives: the subquery gives null when no LOTE_ENTRADA
        // row has the box number. Those tables carry no place mark, so they are read locally even
        // for an order at the master.
        c.codigoSif = q->fieldByName("CODIGO_SIF").value();
        r.push_back(std::move(c));
    }
    return r;
}

bool PossuiComposto(double sequencialPedido, const std::string& lugar) {
    // Only the first row is looked at.
    auto q = Abrir(EmLugar("SELECT NVL(PR.ROMANEIO_COMPOSICAO, 0) ROMANEIO_COMPOSICAO, "
                           "NVL(CV.COMPOSICAO_VIRTUAL, 0) COMPOSICAO_VIRTUAL "
                           "FROM VELTA_VEN.ITEM_PEDIDO{L} I JOIN VELTA_VEN.PRODUTO{L} PR "
                           "ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                           "LEFT JOIN VELTA_MAT.COMPOSICAO_VIRTUAL{L} CV ON CV.CODIGO_MATERIAL = PR.CODIGO_MATERIAL "
                           "WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido",
                           lugar),
                   {{"sequencial_pedido", core::Variant(sequencialPedido)}},
                   lugar == kRemoto ? "Q_Verifica_Composto_DBLink" : "Q_Verifica_Composto");
    // An order without items has no composite product.
    if (q->eof()) return false;
    // Either flag is enough. NVL turns a product without a COMPOSICAO_VIRTUAL row, which the outer
    // join keeps, into 0.
    return numero(*q, "ROMANEIO_COMPOSICAO") == 1 || numero(*q, "COMPOSICAO_VIRTUAL") == 1;
}

// Looks in both directions of the group: a product of the order may be the one that has a
// substitute or the substitute itself. With a row linking product 3 to substituted product 2, an
// order for either one answers true.
bool PossuiSimilar(double sequencialPedido, const std::string& lugar) {
    auto q = Abrir(EmLugar("SELECT G.ID_GRUPO_PRODUTO FROM VELTA_VEN.GRUPO_PRODUTO{L} G "
                           "WHERE G.SEQUENCIAL_PRODUTO IN (SELECT I.SEQUENCIAL_PRODUTO FROM VELTA_VEN.ITEM_PEDIDO{L} I "
                           "WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido) "
                           "OR G.PRODUTO_SUBSTITUIDO IN (SELECT I.SEQUENCIAL_PRODUTO FROM VELTA_VEN.ITEM_PEDIDO{L} I "
                           "WHERE I.SEQUENCIAL_PEDIDO = :sequencial_pedido)",
                           lugar),
                   {{"sequencial_pedido", core::Variant(sequencialPedido)}},
                   lugar == kRemoto ? "Q_Verifica_Similar_DBLink" : "Q_Verifica_Similar");
    return !q->eof();
}

// An order that exists only at the master gives "" here, since the link is not consulted.
std::string SituacaoPedido(double sequencialPedido) {
    auto q = Abrir("SELECT SITUACAO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido",
                   {{"sequencial_pedido", core::Variant(sequencialPedido)}});
    return q->eof() ? std::string() : campos_consulta::texto(*q, "SITUACAO");
}

// Only the existence of a row counts, so nothing is fetched beyond the first test for eof.
bool RestamCaixas(double sequencialPedido) {
    auto q = Abrir("SELECT L.ID_ITEM_PEDIDO_LOTE FROM VELTA_VEN.ITEM_PEDIDO_LOTE L, VELTA_VEN.ITEM_PEDIDO I "
                   "WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido",
                   {{"sequencial_pedido", core::Variant(sequencialPedido)}});
    return !q->eof();
}

// One entry per item, so a product ordered in two items appears twice.
std::vector<std::string> ProdutosDoPedido(double sequencialPedido) {
    auto q = Abrir("SELECT PR.CODIGO_PRODUTO FROM VELTA_VEN.ITEM_PEDIDO I, VELTA_VEN.PRODUTO PR "
                   "WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido "
                   "ORDER BY I.SEQUENCIAL_ITEM_PEDIDO",
                   {{"sequencial_pedido", core::Variant(sequencialPedido)}});
    std::vector<std::string> r;
    for (; !q->eof(); q->next()) r.push_back(campos_consulta::texto(*q, "CODIGO_PRODUTO"));
    return r;
}

// Despite its name it also writes the log: it works as a toggle. Moving box 701 from order 1 to 2
// finds no row and inserts 1>2; moving it back calls this with 2 and 1, finds the row with the
// orders swapped and deletes it. It does not commit, so within TransferirCaixas it stands or falls
// with the transfer.
void DesfazerControleEtiqueta(double numeroCaixa, double pedidoFonte, double pedidoAlvo) {
    auto q = Abrir("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO "
                   "FROM VELTA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :numero_caixa ORDER BY ID_CONTROLE_ETIQUETA",
                   {{"numero_caixa", core::Variant(numeroCaixa)}});
    if (!q->eof()) {
        const double o = numero(*q, "SEQUENCIAL_PEDIDO_ORIGEM"), d = numero(*q, "SEQUENCIAL_PEDIDO_DESTINO");
        if ((o == pedidoFonte && d == pedidoAlvo) || (o == pedidoAlvo && d == pedidoFonte)) {
            Executar("DELETE FROM VELTA_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :id",
                     {{"id", q->fieldByName("ID_CONTROLE_ETIQUETA").value()}});
            return;
        }
    }
    // Reached when the box has no row and also when the row read links another pair of orders;
    // that row is left in place.
    Executar("INSERT INTO VELTA_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA, SEQUENCIAL_PEDIDO_ORIGEM, "
             "SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, USUARIO_TRANSFERENCIA) "
             "VALUES (VELTA_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL, :numero_caixa, :origem, :destino, :data, USER)",
             {{"numero_caixa", core::Variant(numeroCaixa)},
              {"origem", core::Variant(pedidoFonte)},
              {"destino", core::Variant(pedidoAlvo)},
              {"data", core::Variant::dateTime(core::Clock::now())}});
}

// Validates first, returning through Abandono, and takes the transaction only once the checks have
// passed. Inside it, each box is matched to a target item and moved, the touched items are
// recalculated together, and the control log is written last.
ResultadoTransferencia TransferirCaixas(const PedidoTransferencia& t) {
    // Empties both work lists before filling them again. Rows left from an earlier transfer would
    // otherwise be recalculated along with this one. It runs ahead of the checks, so an abandoned
    // transfer clears them too.
    Executar("DELETE FROM VELTA.CLAUSULA_IN WHERE CHAVE IN (1, 2)", {});
    if (t.fonte.empty()) {
        // Undoing with no boxes is not an error: the default result has `abandonada` false and no
        // message.
        if (t.desfazer) return {};
        return Abandono("Nenhum Registro encontrado para transferir !");
    }
    // A chosen origin item requires a chosen destination item. The reverse is allowed: every
    // product of the origin may go to one destination item.
    if (!TodosOsProdutos(t.itemOrigemCampo) && TodosOsProdutos(t.itemDestinoCampo))
        return Abandono("Selecione o item de destino!");
    // A copy, because the request is const and `todas` replaces the selection with the whole
    // source list, whatever was picked.
    std::vector<double> selecionadas = t.selecionadas;
    if (t.todas) {
        selecionadas.clear();
        for (const auto& c : t.fonte) selecionadas.push_back(c.idItemPedidoLote);
    }
    if (selecionadas.empty())
        return Abandono("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !");
    if (t.fontePedido == 0) return Abandono("É necessário selecionar o pedido onde se encontram as etiquetas !");
    if (t.alvoPedido == 0) return Abandono("É necessário selecionar o pedido para onde serão movidas as etiquetas !");
    // The cancellation is exempt because it takes its boxes out of an invoiced order.
    if (!t.cancelamento && SituacaoPedido(t.fontePedido) == "F")
        return Abandono("Não é permitido exportar caixas de Pedidos já Faturados!");

    ResultadoTransferencia r;
    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    // A transaction the caller had open is taken over: this transfer commits it, or rolls it back.
    db::Transaction tx(banco, db::Transaction::Mode::Take);
    try {
        // Both texts depend only on the places, which are the same for the whole transfer, so they
        // are built once and only the parameters change per box.
        const std::string movimento = TextoMovimento(t.fonteLugar, t.alvoLugar);
        const std::string itemDestino = EmLugar(kSqlItemDestino, t.alvoLugar);
        auto gera = Abrir("SELECT NVL(C.GERA_CONSISTENCIA_ENTRADA, 0) GERA FROM VELTA_VEN.PEDIDO P, "
                          "VELTA_VEN.CATEGORIA_PEDIDO C WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido "
                          "AND C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO",
                          {{"sequencial_pedido", core::Variant(t.fontePedido)}});
        // The source order's category is read in the local database. When the order is not there,
        // the flag is false and the consistency rows are left alone.
        const bool geraConsistencia = !gera->eof() && numero(*gera, "GERA") == 1;
        std::string naoTransferidos, ultimoProduto;
        // Pointers into t.fonte, valid because the request is const and outlives this function's
        // work.
        std::vector<const CaixaExpedida*> movidas;
        for (double id : selecionadas) {
            auto it = std::find_if(t.fonte.begin(), t.fonte.end(),
                                   [&](const CaixaExpedida& c) { return c.idItemPedidoLote == id; });
            // A selected id that is not in the source list is passed over without a message.
            if (it == t.fonte.end()) continue;
            const CaixaExpedida& caixa = *it;
            // Matches on the product in the box, directly or as a component up to two levels deep.
            // With `alvoItem` 0 any item of the target order may take it, and the first row wins:
            // if items 21 and 22 both fit, the box goes to 21.
            auto alvo = Abrir(itemDestino, {{"sequencial_produto_expedido", core::Variant(caixa.produtoExpedido)},
                                            {"sequencial_pedido", core::Variant(t.alvoPedido)},
                                            {"sequencial_item_pedido", core::Variant(t.alvoItem)}},
                              "Q_Item_Pedido_Destino");
            if (alvo->eof()) {
                // The heading goes in with the first refused product. Later ones are added only
                // when they differ from the last refused, so refused boxes of products 20, 20, 30
                // list 20 and 30, while 20, 30, 20 would list 20 twice.
                if (naoTransferidos.empty())
                    naoTransferidos = "Os seguintes produtos não estão cadastrados no pedido destino e não puderam "
                                      "ser transferidos.\r" + caixa.produto;
                else if (caixa.produto != ultimoProduto)
                    naoTransferidos += "\r" + caixa.produto;
                ultimoProduto = caixa.produto;
            } else {
                const double item = numero(*alvo, "SEQUENCIAL_ITEM_PEDIDO");
                Executar(movimento, {{"id_item_pedido_lote", core::Variant(caixa.idItemPedidoLote)},
                                     {"seq_item_pedido_destino", core::Variant(item)}});
                // The item ids are noted now because the box no longer points to its source item
                // after the move. Repeated ids do no harm: the loops below read them with
                // DISTINCT.
                Executar("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :n)",
                         {{"n", core::Variant(caixa.sequencialItemPedido)}});
                Executar("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, :n)", {{"n", core::Variant(item)}});
                movidas.push_back(&caixa);
                // This is the id from the source list. A box that crossed the link has a new id on
                // the target side.
                r.movidas.push_back(caixa.idItemPedidoLote);
            }
            if (geraConsistencia)
                Executar("DELETE FROM VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = :numero_caixa "
                         "AND SEQUENCIAL_PEDIDO = :sequencial_pedido",
                         {{"numero_caixa", core::Variant(caixa.numeroCaixa)},
                          {"sequencial_pedido", core::Variant(t.fontePedido)}});
        }
        // Recalculating after all the moves handles each item once: three boxes taken from item 11
        // cost one call for it, not three.
        if (!movidas.empty()) {
            // The source items only when they are local and outside the cancellation.
            std::string bloco = "BEGIN\n";
            if (t.fonteLugar == kLocal && !t.cancelamento)
                bloco += "FOR R IN (SELECT DISTINCT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1) LOOP\n"
                         "VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(R.NUMERO);\nEND LOOP;\n";
            // The list is read from the local CLAUSULA_IN, while the update and the procedure go
            // to the target's side. EXPEDIDO is set for target items only.
            bloco += EmLugar("FOR R IN (SELECT DISTINCT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 2) LOOP\n"
                             "UPDATE VELTA_VEN.ITEM_PEDIDO{L} SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = R.NUMERO;\n"
                             "VELTA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO{L}(R.NUMERO);\nEND LOOP;\n",
                             t.alvoLugar);
            bloco += "END;";
            Executar(bloco, {});
        }
        // Empty when each box found a target item. A partial transfer is still committed, and this
        // text tells which products stayed behind.
        r.informacao = naoTransferidos;
        // Every box that moved gets its control row (or has it undone), so that
        // an undo of the transfer finds each of them.
        for (const CaixaExpedida* c : movidas) DesfazerControleEtiqueta(c->numeroCaixa, t.fontePedido, t.alvoPedido);
        tx.commit();
    } catch (const core::Exception& e) {
        // Undoes the moves, the recalculation and the log, together with whatever the caller had
        // pending in the transaction that was taken over.
        tx.rollback();
        // The caller receives a plain core::Exception: the message is kept, the derived type and
        // its extra data are not.
        throw core::Exception(e.what());
    }
    return r;
}

} // namespace integrations
