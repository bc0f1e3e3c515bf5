/*
 * Declares a modal screen with two mirrored sides, each with an order field, an item field, a
 * query, a data source and a grid. SetarPedidoOrigemDestino shows the screen and returns after it
 * closes; as it returns nothing, the outcome is read from vFinalizadaTransferencia. The private
 * helpers take a flag for the side or the direction, so one routine can serve both halves.
 */
#pragma once
// TF_ExportacaoProdutosExpedidos: moves shipped boxes from the items of one
// order (" Origem ") to the items of another (" Destino ") and back, also when
// an order lives in the master database. By hand, or driven by the
// cancellation dialog through SetarPedidoOrigemDestino (boxes to the new
// order) and DesfazerTransferenciaPedidoOrigemDestino (boxes back).
#include <memory>
#include <string>
#include <vector>

#include "framework/C_Single_Form.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/stdctrls.h"

namespace ui::data {
// A declaration is enough here because the grids are held by pointer; code that uses their members
// needs the full type.
class DBGrid;
}

class TF_ExportacaoProdutosExpedidos : public TF_Single_Form {
    VELTA_UI_CLASS("TF_ExportacaoProdutosExpedidos", TF_Single_Form)
public:
    explicit TF_ExportacaoProdutosExpedidos(ui::Component* AOwner = nullptr);
    ~TF_ExportacaoProdutosExpedidos() override;

    ui::GroupBox* GroupOrigem = nullptr;
    ui::GroupBox* GroupDestino = nullptr;
    ui::Panel *Panel4 = nullptr, *Panel3 = nullptr, *Panel5 = nullptr;
    ui::Edit *nedtPedOrigem = nullptr, *nedtPedDestino = nullptr;
    ui::Button *btnPsqPedOrigem = nullptr, *btnPsqPedDestino = nullptr;
    ui::Label *lblPedidoOrigem = nullptr, *lblPedidoDestino = nullptr;
    ui::Edit *Edt_ItemOrigem = nullptr, *Edt_ItemDestino = nullptr;
    ui::Button *b_item_origem = nullptr, *b_item_destino = nullptr;
    ui::Label *lb_ItemOrigem = nullptr, *Lb_ItemDestino = nullptr;
    ui::data::DBGrid *cxGridOrigem = nullptr, *cxGridDestino = nullptr;
    db::Query *Q_Origem = nullptr, *Q_Destino = nullptr;
    db::DataSource *DS_Origem = nullptr, *DS_Destino = nullptr;
    ui::Button *btnOrigemDestino = nullptr, *btnOrigemDestinoTodos = nullptr;
    ui::Button *btnDestinoOrigem = nullptr, *btnDestinoOrigemTodos = nullptr;

    // Order and item numbers are kept as double, which holds whole numbers exactly up to 2^53.
    double pedidoOrigemAntigo = 0, pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0, nSeqItemPedidoDestino = 0;
    double nTodos = 0;
    std::string link_PedidoOrigem, link_PedidoDestino;
    bool vSimilarComposicao = true;
    bool vDesfazerTransferenciaPedido = false;
    bool executandoCancelamentoNFe = false;
    // Stays false while boxes of another product remain at the origin, even when the whole
    // filtered list has moved: with 3 boxes of one product moved and 2 of another left behind, it
    // is still false.
    bool vFinalizadaTransferencia = false;

    void SetarPedidoOrigemDestino(double AOrigem, double ADestino);
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino);
    void HabilitarBotoesTransferencia();

    virtual void FormCreate(ui::Component* Sender) override;
    virtual void FormShow(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void nedtPedOrigemExit(ui::Component* Sender);
    virtual void nedtPedDestinoExit(ui::Component* Sender);
    virtual void Edt_ItemOrigemExit(ui::Component* Sender);
    virtual void Edt_ItemDestinoExit(ui::Component* Sender);
    virtual void btnPsqPedOrigemClick(ui::Component* Sender);
    virtual void btnPsqPedDestinoClick(ui::Component* Sender);
    virtual void b_item_origemClick(ui::Component* Sender);
    virtual void b_item_destinoClick(ui::Component* Sender);
    virtual void btnOrigemDestinoClick(ui::Component* Sender);
    virtual void btnOrigemDestinoTodosClick(ui::Component* Sender);
    virtual void btnDestinoOrigemClick(ui::Component* Sender);
    virtual void btnDestinoOrigemTodosClick(ui::Component* Sender);

private:
    // Two flags give four cases, as many as there are transfer buttons.
    void Transferir(bool paraDestino, bool todas);
    bool ExitPedido(bool origem);
    bool ExitItem(bool origem);
    void AbreLista(bool origem, const std::string& lugar, const std::string& codigoProduto);
    std::unique_ptr<db::Query> qOrigem_, qDestino_;
    // Members are destroyed in reverse order of declaration, so the data sources go before the
    // queries. Keep them declared after the queries, or a data source would outlive the query next
    // to it.
    std::unique_ptr<db::DataSource> dsOrigem_, dsDestino_;
};

// The global instance, created and released by the caller.
extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;
