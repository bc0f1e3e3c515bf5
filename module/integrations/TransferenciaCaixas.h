#pragma once
// Moving shipped boxes (VELTA_VEN.ITEM_PEDIDO_LOTE) from the items of one order
// to the items of another, in the local database or in the master database
// reached through the link MASTER, with the recalculation of the items, the
// receiving-consistency rows and the control log of box transfers. The screen
// of shipped-box export drives it; everything runs on the module's connection.
#include <optional>
#include <string>
#include <vector>

#include "core/variant.h"

namespace integrations {

inline constexpr const char* kLocal = "LOCAL";
inline constexpr const char* kRemoto = "REMOTO";
// The item field's code that stands for every product of the order.
inline constexpr const char* kTodosOsProdutos = "0";

// One row of a box list.
struct CaixaExpedida {
    std::string tipo;                 // "LOCAL" or "REMOTO"
    double idItemPedidoLote = 0;
    double sequencialItemPedido = 0;
    double numeroCaixa = 0;
    double sequencialProduto = 0;
    std::string produto;              // "00000123 - DESCRIÇÃO"
    double peso = 0;
    core::Variant dataProducao;
    double quantidade = 0;
    double produtoPedido = 0;
    double produtoExpedido = 0;
    core::Variant codigoSif;
};

// The order found by an order field: where it lives and its customer.
struct PedidoEncontrado {
    std::string lugar;                // "LOCAL" or "REMOTO"
    std::string cliente;
};

// An order item found by an item field.
struct ItemEncontrado {
    std::string lugar;
    double sequencialItemPedido = 0;  // 0 when the order has no item
    std::string descricao;
};

// The box-list query text for an order in the local database or at the master.
std::string TextoPedido(const std::string& lugar);

// Order lookup of the origin (invoiced orders skipped unless `cancelamento`) or
// of the destination (invoiced and cancelled orders skipped): locally first,
// then through the link. Nothing when the order is in neither.
std::optional<PedidoEncontrado> LocalizarPedido(double sequencialPedido, bool origem, bool cancelamento);
// Product codes are text (VARCHAR2(20): "P1", "007"), compared and bound as
// typed. The code of an item field: trimmed, "0" when empty (every product).
std::string CodigoDoCampo(const std::string& texto);
// Whether an item field's code stands for every product ("", "0").
bool TodosOsProdutos(const std::string& codigo);

// Item lookup with the product code filter ("0" = every product): locally
// first, then through the link. A local destination order without items is found.
std::optional<ItemEncontrado> LocalizarItem(double sequencialPedido, const std::string& codigoProduto, bool origem);
// The boxes of the order's items (of the product code, every item for "0").
std::vector<CaixaExpedida> CaixasDoPedido(double sequencialPedido, const std::string& codigoProduto,
                                          const std::string& lugar);
// Whether the order has a composite product (first row of the check) or a similar one.
bool PossuiComposto(double sequencialPedido, const std::string& lugar);
bool PossuiSimilar(double sequencialPedido, const std::string& lugar);
// The order's situation in the local database ("" when unknown).
std::string SituacaoPedido(double sequencialPedido);

// One transfer, as the four buttons ask for it.
struct PedidoTransferencia {
    double fontePedido = 0, alvoPedido = 0;
    std::string fonteLugar, alvoLugar;
    double alvoItem = 0;                         // target item, 0 for any
    std::string itemOrigemCampo = kTodosOsProdutos, itemDestinoCampo = kTodosOsProdutos;  // the two item fields
    std::vector<CaixaExpedida> fonte;            // the source list
    std::vector<double> selecionadas;            // ids of the selected boxes
    bool todas = false;                          // ">>" / "<<": every box of the source list
    bool cancelamento = false;                   // driven by the cancellation dialog
    bool desfazer = false;                       // undoing a transfer
};

struct ResultadoTransferencia {
    bool abandonada = false;
    std::string erro;                            // validation that stopped it (error)
    std::string informacao;                      // products not transferred (information)
    std::vector<double> movidas;                 // ids of the boxes that moved
};

// Checks, moves, recalculates and logs, steps in one transaction of the
// module's connection (a transaction already open is taken over and ended
// here). A failure rolls everything back and is raised again with its message.
ResultadoTransferencia TransferirCaixas(const PedidoTransferencia& t);

// The control log of one moved box: a row linking the two orders in either
// direction is deleted (the box went back), else a row is written.
void DesfazerControleEtiqueta(double numeroCaixa, double pedidoFonte, double pedidoAlvo);

// Whether any box is left under the items of a local order.
bool RestamCaixas(double sequencialPedido);
// The product codes of the local order's items, in item order.
std::vector<std::string> ProdutosDoPedido(double sequencialPedido);

} // namespace integrations
