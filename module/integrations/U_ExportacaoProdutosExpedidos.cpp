/*
 * Moves boxes between two orders on a screen with an origin side and a destination side. On each
 * side ExitPedido checks the order number and keeps where the order was found, then ExitItem
 * checks the product code and opens the box list through AbreLista. Transferir gathers what those
 * steps left in the fields and members into a PedidoTransferencia and hands it to
 * TransferirCaixas. SetarPedidoOrigemDestino and DesfazerTransferenciaPedidoOrigemDestino drive
 * the same steps from code, and the flags they set decide how far FormShow goes, whether the "all"
 * buttons ask first, and whether FormClose checks the result.
 */
#include "integrations/U_ExportacaoProdutosExpedidos.h"

#include <cmath>

#include "core/errors.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "framework/U_PesquisaGlobal.h"
#include "integrations/TransferenciaCaixas.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"

using namespace integrations;

TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

namespace {

void Erro(const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK); }

// The number in a field, 0 when empty or not a number.
double Numero(ui::Edit* e) {
    // stod stops at the first character it cannot use, so the end position is compared with the
    // length: "12" gives 12, while "12a" stops at 2 of 3 characters and gives 0. Text with no
    // number, or one out of range, throws and also ends as 0. Callers therefore treat 0 as "no
    // order".
    try {
        const std::string t = e->text();
        if (t.empty()) return 0;
        std::size_t fim = 0;
        const double v = std::stod(t, &fim);
        return fim == t.size() && std::isfinite(v) ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The focus goes to the field when it can take it (the screen may be driven unseen).
void Foca(ui::Edit* e) {
    if (e->canFocus()) e->setFocus();
}

std::string Texto(double v) {
    // Zero is handled apart so that a negative zero does not come out as "-0". "%.0f" writes whole
    // digits without an exponent, so 1234567 becomes "1234567", which Numero reads back as the
    // same value.
    if (v == 0) return "0";
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

constexpr const char* kQuestaoSelecionadas =
    "Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?";
constexpr const char* kQuestaoTodas =
    "Deseja transferir todas caixas e atualizar as quantidades dos itens de pedido origem/destino ?";

} // namespace

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(ui::Component* AOwner) : TF_Single_Form(AOwner) {
    setName("F_ExportacaoProdutosExpedidos");
    setCaption("Exportação de Produtos Expedidos");
    setWindowState(ui::WindowState::Maximized);
    setClientWidth(1000);
    setClientHeight(560);

    // Both queries start with the text for kLocal and stay closed; AbreLista replaces the text
    // once the order's real place is known. The unique_ptr members own the queries and data
    // sources, and the plain pointers beside them are borrowed views.
    qOrigem_ = framework::ConsultaModulo(TextoPedido(kLocal), "Q_Origem");
    qDestino_ = framework::ConsultaModulo(TextoPedido(kLocal), "Q_Destino");
    Q_Origem = qOrigem_.get();
    Q_Destino = qDestino_.get();
    dsOrigem_ = std::make_unique<db::DataSource>("DS_Origem", Q_Origem);
    dsDestino_ = std::make_unique<db::DataSource>("DS_Destino", Q_Destino);
    DS_Origem = dsOrigem_.get();
    DS_Destino = dsDestino_.get();

    // Builds one side of the screen and stores its controls in that side's members. The two groups
    // span x 8 to 472 and 528 to 992, which leaves the gap from 476 to 524 for Panel5. The data
    // sources must exist before this runs, because the grid is bound to one of them here.
    auto grupo = [&](bool origem) {
        auto* g = construcao::Cria<ui::GroupBox>(this, this, origem ? "GroupOrigem" : "GroupDestino",
                                                 origem ? " Origem " : " Destino ");
        g->setBounds(origem ? 8 : 528, 44, 464, 508);
        auto* painel = construcao::Cria<ui::Panel>(this, g, origem ? "Panel4" : "Panel3");
        painel->setAlign(ui::Align::Top);
        painel->setHeight(64);
        painel->setBevelOuter(ui::BevelCut::None);
        construcao::Cria<ui::Label>(this, painel, origem ? "LabelPedOrigem" : "LabelPedDestino", "Pedido")
            ->setBounds(8, 10, 40, 14);
        auto* ped = construcao::Cria<ui::Edit>(this, painel, origem ? "nedtPedOrigem" : "nedtPedDestino");
        ped->setBounds(56, 6, 90, 21);
        auto* psq = construcao::Cria<ui::Button>(this, painel, origem ? "btnPsqPedOrigem" : "btnPsqPedDestino", "...");
        psq->setBounds(150, 6, 24, 21);
        auto* lbl = construcao::Cria<ui::Label>(this, painel, origem ? "lblPedidoOrigem" : "lblPedidoDestino", "-");
        lbl->setBounds(182, 10, 270, 14);
        construcao::Cria<ui::Label>(this, painel, origem ? "LabelItemOrigem" : "LabelItemDestino", "Item")
            ->setBounds(8, 38, 40, 14);
        auto* item = construcao::Cria<ui::Edit>(this, painel, origem ? "Edt_ItemOrigem" : "Edt_ItemDestino");
        item->setBounds(56, 34, 90, 21);
        item->setText("0");
        auto* psqItem = construcao::Cria<ui::Button>(this, painel, origem ? "b_item_origem" : "b_item_destino", "...");
        psqItem->setBounds(150, 34, 24, 21);
        auto* lblItem =
            construcao::Cria<ui::Label>(this, painel, origem ? "lb_ItemOrigem" : "Lb_ItemDestino", "<Todos>");
        lblItem->setBounds(182, 38, 270, 14);
        auto* grade = construcao::GradeConsulta(this, g, origem ? "cxGridOrigem" : "cxGridDestino",
                                                origem ? DS_Origem : DS_Destino);
        grade->setAlign(ui::Align::Client);
        // Boxes are picked by Ctrl/Shift+click; none picked means the current row.
        grade->setOptions(grade->options() | ui::data::GridOption::MultiSelect);
        struct Coluna {
            const char* campo;
            const char* titulo;
            int largura;
        };
        for (const Coluna& c : {Coluna{"NUMERO_CAIXA", "Número Caixa", 92}, Coluna{"PRODUTO", "Produto", 150},
                                Coluna{"DATA_PRODUCAO", "Data Produção", 136}, Coluna{"PESO", "Peso", 60},
                                Coluna{"QUANTIDADE", "Qtde", 40}, Coluna{"CODIGO_SIF", "SIF", 40},
                                Coluna{"ID_ITEM_PEDIDO_LOTE", "Seq Item Lote", 90}})
            grade->addColumn(c.campo, c.titulo)->setWidth(c.largura);
        (origem ? GroupOrigem : GroupDestino) = g;
        (origem ? Panel4 : Panel3) = painel;
        (origem ? nedtPedOrigem : nedtPedDestino) = ped;
        (origem ? btnPsqPedOrigem : btnPsqPedDestino) = psq;
        (origem ? lblPedidoOrigem : lblPedidoDestino) = lbl;
        (origem ? Edt_ItemOrigem : Edt_ItemDestino) = item;
        (origem ? b_item_origem : b_item_destino) = psqItem;
        (origem ? lb_ItemOrigem : Lb_ItemDestino) = lblItem;
        (origem ? cxGridOrigem : cxGridDestino) = grade;
    };
    grupo(true);
    grupo(false);

    Panel5 = construcao::Cria<ui::Panel>(this, this, "Panel5");
    Panel5->setBounds(476, 200, 48, 160);
    Panel5->setBevelOuter(ui::BevelCut::None);
    int y = 4;
    // Each tuple holds the address of a button member, so the loop fills the members themselves.
    // The tops fall at 4, 42, 80 and 118, and the last button ends at 148, inside the 160 high
    // panel. They start disabled because no list is open yet.
    for (auto [botao, nome, caption] :
         {std::tuple{&btnOrigemDestino, "btnOrigemDestino", ">"},
          std::tuple{&btnOrigemDestinoTodos, "btnOrigemDestinoTodos", ">>"},
          std::tuple{&btnDestinoOrigem, "btnDestinoOrigem", "<"},
          std::tuple{&btnDestinoOrigemTodos, "btnDestinoOrigemTodos", "<<"}}) {
        *botao = construcao::Cria<ui::Button>(this, Panel5, nome, caption);
        (*botao)->setBounds(4, y, 40, 30);
        (*botao)->setEnabled(false);
        y += 38;
    }

    using T = TF_ExportacaoProdutosExpedidos;
    construcao::Liga(OnShow, this, &T::FormShow);
    OnClose = [this](ui::Component* s, ui::CloseAction& a) { FormClose(s, a); };
    construcao::Liga(nedtPedOrigem->OnExit, this, &T::nedtPedOrigemExit);
    construcao::Liga(nedtPedDestino->OnExit, this, &T::nedtPedDestinoExit);
    construcao::Liga(Edt_ItemOrigem->OnExit, this, &T::Edt_ItemOrigemExit);
    construcao::Liga(Edt_ItemDestino->OnExit, this, &T::Edt_ItemDestinoExit);
    construcao::AoClicar(btnPsqPedOrigem, this, &T::btnPsqPedOrigemClick);
    construcao::AoClicar(btnPsqPedDestino, this, &T::btnPsqPedDestinoClick);
    construcao::AoClicar(b_item_origem, this, &T::b_item_origemClick);
    construcao::AoClicar(b_item_destino, this, &T::b_item_destinoClick);
    construcao::AoClicar(btnOrigemDestino, this, &T::btnOrigemDestinoClick);
    construcao::AoClicar(btnOrigemDestinoTodos, this, &T::btnOrigemDestinoTodosClick);
    construcao::AoClicar(btnDestinoOrigem, this, &T::btnDestinoOrigemClick);
    construcao::AoClicar(btnDestinoOrigemTodos, this, &T::btnDestinoOrigemTodosClick);
    // F3 in an order or item field presses its search button.
    for (auto [campo, botao] : {std::pair{nedtPedOrigem, btnPsqPedOrigem}, std::pair{nedtPedDestino, btnPsqPedDestino},
                                std::pair{Edt_ItemOrigem, b_item_origem}, std::pair{Edt_ItemDestino, b_item_destino}}) {
        // The button pointer is captured by value, since the loop variables are gone by the time a
        // key is pressed. Going through click() gives the key the same path as the mouse.
        campo->OnKeyDown = [botao](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k == ui::VK_F3) botao->click();
        };
    }
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() {
    // The grids are detached first because the data sources are members of this class and are
    // destroyed before the base class part of the form; a grid that outlived them would still
    // point at a dead source.
    if (cxGridOrigem) cxGridOrigem->setDataSource(nullptr);
    if (cxGridDestino) cxGridDestino->setDataSource(nullptr);
    // The global is cleared only when it refers to this instance, so destroying another copy of
    // the form leaves it alone.
    if (F_ExportacaoProdutosExpedidos == this) F_ExportacaoProdutosExpedidos = nullptr;
}

// Sets the state for ordinary use by hand. It has to run before SetarPedidoOrigemDestino or
// DesfazerTransferenciaPedidoOrigemDestino, as it would otherwise wipe the cancellation flag they
// set.
void TF_ExportacaoProdutosExpedidos::FormCreate(ui::Component* Sender) {
    TF_Single_Form::FormCreate(Sender);
    executandoCancelamentoNFe = vFinalizadaTransferencia = false;
    vSimilarComposicao = true;
    nTodos = 0;
}

// Opens one side's box list for the order in that side's field, read from the given place and
// narrowed to the given product. The SQL text is set again each time because it depends on the
// place. It ends by updating the transfer buttons, as a newly opened list can make a direction
// possible or impossible.
void TF_ExportacaoProdutosExpedidos::AbreLista(bool origem, const std::string& lugar, const std::string& codigoProduto) {
    db::Query* q = origem ? Q_Origem : Q_Destino;
    q->close();
    q->setSql(TextoPedido(lugar));
    q->paramByName("sequencial_pedido").setAsFloat(Numero(origem ? nedtPedOrigem : nedtPedDestino));
    // The parameter is looked up by walking the list, so a text that has no codigo_produto
    // parameter is accepted and simply gets no product filter.
    for (int i = 0; i < q->paramCount(); ++i)
        if (q->param(i).name() == "codigo_produto") q->param(i).setAsString(CodigoDoCampo(codigoProduto));
    q->open();
    q->fieldByName("PESO").setDisplayFormat("##,###,##0.0");
    HabilitarBotoesTransferencia();
}

// A direction is allowed when both lists are open and its source has rows. With 3 boxes in the
// origin and an open but empty destination, ">" and ">>" are enabled while "<" and "<<" are not.
// Call it after anything that opens, closes or changes a list.
void TF_ExportacaoProdutosExpedidos::HabilitarBotoesTransferencia() {
    const bool origem = Q_Origem->active(), destino = Q_Destino->active();
    const bool paraDestino = origem && !Q_Origem->isEmpty() && destino;
    const bool paraOrigem = destino && !Q_Destino->isEmpty() && origem;
    btnOrigemDestino->setEnabled(paraDestino);
    btnOrigemDestinoTodos->setEnabled(paraDestino);
    btnDestinoOrigem->setEnabled(paraOrigem);
    btnDestinoOrigemTodos->setEnabled(paraOrigem);
}

// Checks the order number of one side and returns whether it was accepted. The lookup runs only
// when the number differs from the last accepted one, so leaving the field again unchanged costs
// no query and keeps the open list. An empty origin is accepted and just resets the label.
bool TF_ExportacaoProdutosExpedidos::ExitPedido(bool origem) {
    ui::Edit* campo = origem ? nedtPedOrigem : nedtPedDestino;
    ui::Label* rotulo = origem ? lblPedidoOrigem : lblPedidoDestino;
    // A reference to the remembered number of this side. It is written only at the end, so a
    // rejected number is looked up again on the next exit from the field.
    double& antigo = origem ? pedidoOrigemAntigo : pedidoDestinoAntigo;
    const double numero = Numero(campo);
    if (numero == 0) {
        rotulo->setCaption("-");
    } else if (numero != antigo) {
        (origem ? Q_Origem : Q_Destino)->close();
        (origem ? link_PedidoOrigem : link_PedidoDestino).clear();
        // The old list is closed and its place forgotten before the lookup, so the buttons go off
        // at once and a failed lookup cannot leave boxes of the previous order ready to transfer.
        HabilitarBotoesTransferencia();
        // The side and the cancellation flag go into the lookup because the orders accepted depend
        // on them, as the two error texts below show for the side.
        auto achado = LocalizarPedido(numero, origem, executandoCancelamentoNFe);
        if (!achado) {
            rotulo->setCaption("");
            Erro(origem ? "Pedido Inexistente ou já Faturado!" : "Pedido Inexistente, Cancelado ou já Faturado!");
            Foca(campo);
            return false;
        }
        (origem ? link_PedidoOrigem : link_PedidoDestino) = achado->lugar;
        rotulo->setCaption(achado->cliente);
    }
    // The destination is compared with the origin last, before the number is
    // kept (both empty count as equal).
    if (!origem && numero == Numero(nedtPedOrigem)) {
        Erro("Pedido de Origem e Destino iguais, verifique!");
        Foca(campo);
        return false;
    }
    antigo = numero;
    return true;
}

// Checks the product code of one side against its order and opens the list. Without an order
// number it returns false with no message, so passing through an empty item field does not disturb
// the user. After success on the origin side the focus moves on to the destination order.
bool TF_ExportacaoProdutosExpedidos::ExitItem(bool origem) {
    const double pedido = Numero(origem ? nedtPedOrigem : nedtPedDestino);
    ui::Edit* campo = origem ? Edt_ItemOrigem : Edt_ItemDestino;
    if (pedido == 0) return false;
    // The code as typed: a text ("P1", "007"); empty or "0" is every product.
    const std::string codigo = CodigoDoCampo(campo->text());
    ui::Label* rotulo = origem ? lb_ItemOrigem : Lb_ItemDestino;
    auto item = LocalizarItem(pedido, codigo, origem);
    if (!item) {
        rotulo->setCaption("");
        Erro("Item Pedido inexistente!");
        Foca(campo);
        return false;
    }
    if (!TodosOsProdutos(codigo)) {
        // A single product keeps its order item number for Transferir, which sends the target
        // side's number; the "every product" case below stores 0 instead.
        rotulo->setCaption(item->descricao);
        (origem ? nSeqItemPedidoOrigem : nSeqItemPedidoDestino) = item->sequencialItemPedido;
    } else {
        // Taking every product at once is refused for an origin order with composite or similar
        // products, which must go item by item. The destination side has no such check. The
        // refusal comes before AbreLista, so the list is not opened for it.
        if (origem) {
            const char* erro = nullptr;
            if (PossuiComposto(pedido, item->lugar))
                erro = "O Pedido Origem possui itens com produto composto! É necessário transferir item a item!";
            else if (PossuiSimilar(pedido, item->lugar))
                erro = "O Pedido Origem possui itens com produto similar! É necessário transferir item a item!";
            if (erro) {
                Erro(erro);
                Foca(campo);
                return false;
            }
        }
        rotulo->setCaption("<Todos>");
        (origem ? nSeqItemPedidoOrigem : nSeqItemPedidoDestino) = 0;
    }
    // The list is read from the place where the item was found, which LocalizarItem returns, and
    // not from the place stored by ExitPedido.
    AbreLista(origem, item->lugar, codigo);
    if (origem) Foca(nedtPedDestino);
    return true;
}

void TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit(ui::Component*) { ExitPedido(true); }
void TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit(ui::Component*) { ExitPedido(false); }
void TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit(ui::Component*) { ExitItem(true); }
void TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit(ui::Component*) { ExitItem(false); }

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick(ui::Component*) {
    std::string sql = "SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. Pedido\", "
                      "P.DATA_PEDIDO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\" FROM VELTA_VEN.PEDIDO P, "
                      "VELTA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE";
    // During a cancellation the search also offers orders whose SITUACAO is 'F'. NVL is needed
    // because comparing a null SITUACAO with 'F' is not true in SQL, and those orders would drop
    // out of the list.
    if (!executandoCancelamentoNFe) sql += " AND NVL(P.SITUACAO, ' ') <> 'F'";
    core::Variant v = PesquisaGlobalUnica(this, sql, 0, true);
    if (v.isNull()) return;
    nedtPedOrigem->setText(v.toString());
    // The exit handler is called directly so that a number picked in the search goes through the
    // same checks as a typed one. The other three search buttons do likewise.
    nedtPedOrigemExit(nedtPedOrigem);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick(ui::Component*) {
    // Unlike the origin search, this one leaves out orders with SITUACAO 'F' during a cancellation
    // too.
    core::Variant v = PesquisaGlobalUnica(this,
                                          "SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_PEDIDO \"Data Emissão\", "
                                          "C.RAZAO_SOCIAL \"Cliente\" FROM VELTA_VEN.PEDIDO P, VELTA_FIN.CLIENTE C "
                                          "WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND NVL(P.SITUACAO, ' ') <> 'F'",
                                          0, true);
    if (v.isNull()) return;
    nedtPedDestino->setText(v.toString());
    nedtPedDestinoExit(nedtPedDestino);
}

void TF_ExportacaoProdutosExpedidos::b_item_origemClick(ui::Component*) {
    // The search is limited to products of the order now in the origin field, so that order has to
    // be filled in first for the search to offer anything useful.
    core::Variant v = PesquisaGlobalUnica(this,
                                          "SELECT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\" "
                                          "FROM VELTA_VEN.ITEM_PEDIDO I, VELTA_VEN.PRODUTO PR "
                                          "WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                          "AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido",
                                          0, true, {{"sequencial_pedido", core::Variant(Numero(nedtPedOrigem))}});
    if (v.isNull()) return;
    Edt_ItemOrigem->setText(v.toString());
    Edt_ItemOrigemExit(Edt_ItemOrigem);
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick(ui::Component*) {
    core::Variant v = PesquisaGlobalUnica(this,
                                          "SELECT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\" "
                                          "FROM VELTA_VEN.ITEM_PEDIDO I, VELTA_VEN.PRODUTO PR "
                                          "WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                          "AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido",
                                          0, true, {{"sequencial_pedido", core::Variant(Numero(nedtPedDestino))}});
    if (v.isNull()) return;
    Edt_ItemDestino->setText(v.toString());
    Edt_ItemDestinoExit(Edt_ItemDestino);
}

// Runs one transfer in either direction. Source and target swap with paraDestino, but
// itemOrigemCampo and itemDestinoCampo keep the screen's sides: for "<" the source order comes
// from the destination field while itemOrigemCampo is still the origin's code. The places and item
// numbers are those left by ExitPedido and ExitItem, so those must have run for both sides.
void TF_ExportacaoProdutosExpedidos::Transferir(bool paraDestino, bool todas) {
    db::Query* fonte = paraDestino ? Q_Origem : Q_Destino;
    PedidoTransferencia t;
    t.fontePedido = Numero(paraDestino ? nedtPedOrigem : nedtPedDestino);
    t.alvoPedido = Numero(paraDestino ? nedtPedDestino : nedtPedOrigem);
    t.fonteLugar = paraDestino ? link_PedidoOrigem : link_PedidoDestino;
    t.alvoLugar = paraDestino ? link_PedidoDestino : link_PedidoOrigem;
    t.alvoItem = paraDestino ? nSeqItemPedidoDestino : nSeqItemPedidoOrigem;
    t.itemOrigemCampo = CodigoDoCampo(Edt_ItemOrigem->text());
    t.itemDestinoCampo = CodigoDoCampo(Edt_ItemDestino->text());
    t.todas = todas;
    t.cancelamento = executandoCancelamentoNFe;
    t.desfazer = vDesfazerTransferenciaPedido;
    if (fonte->active()) {
        // The source's boxes are read here, before anything moves, using the product code of the
        // side that is the source.
        t.fonte = CaixasDoPedido(t.fontePedido, paraDestino ? t.itemOrigemCampo : t.itemDestinoCampo, t.fonteLugar);
        // The boxes picked in the source's grid, else its current row.
        (paraDestino ? cxGridOrigem : cxGridDestino)->forEachSelectedRow([&] {
            // The callback reads the query's current row, so it relies on the grid placing the
            // query on each picked row in turn.
            t.selecionadas.push_back(fonte->fieldByName("ID_ITEM_PEDIDO_LOTE").asFloat());
        });
        // With no row picked, the current row counts as the choice; on an empty list nothing is
        // added, because there is no current row to read.
        if (t.selecionadas.empty() && !fonte->isEmpty())
            t.selecionadas.push_back(fonte->fieldByName("ID_ITEM_PEDIDO_LOTE").asFloat());
    }
    // The rereading sits in a destructor so that it happens on each way out of Transferir:
    // success, the early return, or an exception from TransferirCaixas. It has to be declared
    // before that call. Any message is shown first, since the destructor runs when the method
    // ends.
    struct Releitura {
        TF_ExportacaoProdutosExpedidos& tela;
                ~Releitura() {
            // Both lists are read again, also after a failure.
            for (bool origem : {true, false}) {
                db::Query* q = origem ? tela.Q_Origem : tela.Q_Destino;
                // A list that was never opened stays closed; rereading it would open a side whose
                // item has not been checked.
                if (!q->active()) continue;
                // Errors are swallowed here because an exception leaving a destructor ends the
                // program, and this one may already be running because of another exception. One
                // list failing also does not stop the other from being read.
                try {
                    q->close();
                    q->open();
                    q->fieldByName("PESO").setDisplayFormat("##,###,##0.0");
                } catch (const std::exception&) {
                }
            }
            tela.HabilitarBotoesTransferencia();
        }
    } releitura{*this};
    const ResultadoTransferencia r = TransferirCaixas(t);
    // An abandoned transfer may come without an error text, in which case it ends silently.
    if (r.abandonada) {
        if (!r.erro.empty()) Erro(r.erro);
        return;
    }
    if (!r.informacao.empty()) ui::messageDlg(r.informacao, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick(ui::Component*) {
    // nTodos tells the kind of run last asked for: 0 for picked boxes, 1 for everything to the
    // destination, 2 for everything to the origin. It is set before the question, so a "no" does
    // not restore the earlier value.
    nTodos = 0;
    if (ui::messageDlgCaption(".:: Confirmação ::.", kQuestaoSelecionadas, ui::MsgDlgType::Confirmation, ui::mbYesNo) ==
        ui::mrYes)
        Transferir(true, false);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick(ui::Component*) {
    nTodos = 0;
    if (ui::messageDlgCaption(".:: Confirmação ::.", kQuestaoSelecionadas, ui::MsgDlgType::Confirmation, ui::mbYesNo) ==
        ui::mrYes)
        Transferir(false, false);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick(ui::Component*) {
    nTodos = 1;
    // No question is asked during a cancellation, which lets FormShow run this handler by itself
    // without waiting for an answer.
    if (!executandoCancelamentoNFe &&
        ui::messageDlgCaption(".:: Confirmação ::.", kQuestaoTodas, ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
            ui::mrYes)
        return;
    Transferir(true, true);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick(ui::Component*) {
    nTodos = 2;
    // The question is skipped here for the same reason: DesfazerTransferenciaPedidoOrigemDestino
    // calls this handler from code.
    if (!executandoCancelamentoNFe &&
        ui::messageDlgCaption(".:: Confirmação ::.", kQuestaoTodas, ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
            ui::mrYes)
        return;
    Transferir(false, true);
}

// Prepares the screen from whatever the fields already hold. Order numbers filled in beforehand
// are checked and locked. In ordinary use, and when undoing, it stops there; in a cancellation
// without composite or similar products it goes on to transfer everything at once.
void TF_ExportacaoProdutosExpedidos::FormShow(ui::Component*) {
    for (ui::Button* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
        b->setEnabled(false);
    if (Numero(nedtPedOrigem) != 0) {
        ExitPedido(true);
        nedtPedOrigem->setEnabled(false);
    }
    if (Numero(nedtPedDestino) != 0) {
        ExitPedido(false);
        nedtPedDestino->setEnabled(false);
    }
    // The undo has to stop here, otherwise the steps below would move the boxes to the
    // destination, the opposite of what it is about to do.
    if (!executandoCancelamentoNFe || vDesfazerTransferenciaPedido) return;
    if (!vSimilarComposicao) {
        Edt_ItemOrigem->setEnabled(true);
        // The origin list is opened and emptied into the destination before the destination list
        // is opened, so the latter already shows the moved boxes when ExitItem reads it. The
        // places used by the transfer come from the two ExitPedido calls above.
        ExitItem(true);
        btnOrigemDestinoTodos->setEnabled(true);
        if (Q_Origem->active() && !Q_Origem->isEmpty()) btnOrigemDestinoTodosClick(btnOrigemDestinoTodos);
        Edt_ItemDestino->setEnabled(true);
        ExitItem(false);
    }
    // After an automatic transfer these controls are locked. With composite or similar products
    // nothing has been moved yet, so they are opened up, including the order fields locked above,
    // for the user to transfer item by item.
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino, Panel4, Panel3, Panel5,
             btnDestinoOrigemTodos, btnDestinoOrigem, btnOrigemDestinoTodos, b_item_origem, b_item_destino})
        c->setEnabled(vSimilarComposicao);
    // The orders of a cancellation are given by the caller, so searching for others stays off in
    // both cases.
    btnPsqPedOrigem->setEnabled(false);
    btnPsqPedDestino->setEnabled(false);
}

// Works out, for a cancellation, whether the origin order has been emptied, and leaves the answer
// in vFinalizadaTransferencia. In ordinary use, or without an origin number, the answer is false.
void TF_ExportacaoProdutosExpedidos::FormClose(ui::Component*, ui::CloseAction&) {
    vFinalizadaTransferencia = false;
    const double origem = Numero(nedtPedOrigem);
    if (!executandoCancelamentoNFe || origem == 0) return;
    // A failure here is shown and the screen still closes, reporting the
    // transfer as not finished.
    try {
        if (vSimilarComposicao) {
            // ExitItem refuses to list every product for such an order, so the products are
            // checked one at a time. An order with no products counts as not finished.
            const std::vector<std::string> produtos = ProdutosDoPedido(origem);
            vFinalizadaTransferencia = !produtos.empty();
            for (const std::string& p : produtos) {
                Edt_ItemOrigem->setText(p);
                ExitItem(true);
                // Once one product still has boxes the answer stays false. For three products with
                // 0, 2 and 0 boxes left it goes true, false, false.
                if (vFinalizadaTransferencia) vFinalizadaTransferencia = Q_Origem->active() && Q_Origem->isEmpty();
            }
            return;
        }
        // Without composite or similar products one list for every product is enough. AbreLista is
        // called directly, which skips the checks and focus changes of ExitItem, and kLocal is
        // used when ExitPedido stored no place.
        AbreLista(true, link_PedidoOrigem.empty() ? kLocal : link_PedidoOrigem, kTodosOsProdutos);
        vFinalizadaTransferencia = Q_Origem->isEmpty();
    } catch (const core::Abort&) {
        vFinalizadaTransferencia = false;
    } catch (const std::exception& e) {
        vFinalizadaTransferencia = false;
        Erro(e.what());
    }
}

// Fills in both orders for a cancellation and shows the screen, where FormShow does the rest. If
// either number is 0 it does nothing, not even set the flags.
void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino) {
    if (AOrigem == 0 || ADestino == 0) return;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    nedtPedOrigem->setText(Texto(AOrigem));
    nedtPedDestino->setText(Texto(ADestino));
    Edt_ItemOrigem->setText("0");
    Edt_ItemDestino->setText("0");
    // This must be known before showModal, because FormShow reads it to choose between the
    // automatic transfer and the one done item by item.
    vSimilarComposicao = PossuiComposto(AOrigem, kLocal) || PossuiSimilar(AOrigem, kLocal);
    // The undo uses this method just to fill in the fields and flags, and calls FormShow itself
    // without showing the window.
    if (!vDesfazerTransferenciaPedido) showModal();
}

// Brings the boxes of the destination order back to the origin without showing the screen. It
// returns false only when the order needs item by item handling and boxes are still left in the
// destination; if either number is 0 there is nothing to undo and it returns true.
bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) {
    if (AOrigem == 0 || ADestino == 0) return true;
    // The undo flag must be set before SetarPedidoOrigemDestino, which would otherwise open the
    // window.
    vDesfazerTransferenciaPedido = executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    for (ui::Edit* e : {nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino}) e->setEnabled(true);
    nedtPedOrigem->setText(Texto(AOrigem));
    nedtPedDestino->setText(Texto(ADestino));
    Edt_ItemOrigem->setText("0");
    Edt_ItemDestino->setText("0");
    // Called by hand because the window is not shown. With the undo flag set it just runs
    // ExitPedido for both orders, which stores the places the transfer needs.
    FormShow(this);
    // Composite or similar products cannot be sent back in one go, so nothing is moved here: the
    // user must have done it already, and this only checks that no boxes remain.
    if (vSimilarComposicao) {
        if (RestamCaixas(ADestino)) {
            Erro("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                 "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                 "Expedição\" de todos os Pedidos de Destino");
            return false;
        }
        return true;
    }
    // Both lists are opened with item "0", every product, so that the item numbers and the
    // destination's boxes are in place for the transfer back.
    ExitItem(true);
    ExitItem(false);
    btnDestinoOrigemTodos->setEnabled(true);
    btnDestinoOrigemTodosClick(btnDestinoOrigemTodos);
    return true;
}
