#pragma once
// TF_eDocCancelamento ("Cancelamento"): the justification and, for shipment
// invoices of orders read by the bar-code reader, the motive of cancelling
// the selected NF-e: a closed reception of the returned goods ("Desistência
// da Venda") or a destination order that takes the shipped boxes ("Novo
// Faturamento"). It works on the screen's Q_NFeSelecionada and hands its
// answers back through TF_eDoc::dadosCancelamento; the screen cancels.
//
// OK is the base toolbar's B_Sair ("&OK"), "&Sair" is SpeedButton3. Closing
// without OK undoes the box transfers made here; a failed undo keeps the
// dialog open.
//
// A transfer is kept with its document: the single edit's oldPedido, each
// grid row's destination of its last transfer. A destination changed away
// from it (Enter, leaving the row or the edit, a transfer button, OK) first
// moves the boxes back, then the new destination is checked.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "C_Single_Form5.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
}

namespace EDoc {
class TelaEDoc;
}

class TF_eDocCancelamento : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_eDocCancelamento", TF_Single_Form5)
public:
    explicit TF_eDocCancelamento(EDoc::TelaEDoc& tela);
    ~TF_eDocCancelamento() override;

    // ---- Public fields -----------------------------------------------------------------
    std::string vMotivoCancelamento = "D";
    int vRecepcaoFisica = 0;
    int vPedidoDestino = 0;
    int vQtdNfeSelecComLeitor = 0;
    bool vExistePedidoItensLeitor = false;
    bool vConfirma = false;
    double oldPedido = 0, newPedido = 0;
    bool vExigeRecepcaoFisicaDesistencia = false;
    bool vNotaFaturamento = false;
    bool vRecepcaoAutomatica = false;
    bool vVariosDocumentosComLeitor = false;
    int imprime = 0;

    // ---- Controls ----------------------------------------------------------------------
    ui::Memo* MemoJustificativaCancelamento = nullptr;
    ui::Panel* pnlMotivoCancelamento = nullptr;
    ui::RadioButton* rdbDesistenciaVenda = nullptr;
    ui::RadioButton* rdbNovoFaturamento = nullptr;
    ui::Panel* pnlRecepcaoFisica = nullptr;
    ui::Edit* edtRecepcaoFisica = nullptr;
    ui::SpeedButton* spBtnPesquisaRecepFisica = nullptr;
    ui::Panel* pnlPedidoDestino = nullptr;
    ui::Edit* edtPedidoDestino = nullptr;
    ui::SpeedButton* spBtnPesquisaPedidoDestino = nullptr;
    ui::Button* btnTranferenciaExpedicao = nullptr;
    ui::Panel* pnlRealizouTransferencia = nullptr;
    ui::CheckBox* ckbRealizaTransferencia = nullptr;
    ui::Panel* pnlDocumentosItensLeitor = nullptr;
    ui::GroupBox* grpBoxVariasNotasSelecionadas = nullptr;
    ui::data::DBGrid* cxGrid2Level1NotasFat = nullptr;
    ui::SpeedButton* SpeedButton3 = nullptr;
    db::DataSource* dtsDocumentosComLeitor = nullptr;

    // The box transfer of Part of the shipping integration: moves the boxes of
    // the origin order to the destination (true when every box left the
    // origin) and moves them back (false when not all came back). Unset: the
    // transfer screen, created for each use and released afterwards.
    std::function<bool(double origem, double destino)> transferir;
    std::function<bool(double origem, double destino)> desfazer;

    // ---- Entries -----------------------------------------------------------------------
    void validaReimpressao(const std::string& tipo) { (void)tipo; }
    // False (after the error box) for fewer than 15 characters.
    bool validaJustificativa(const std::string& justificativa);
    // The closed reception of the current document; false after its warning.
    bool ValidarRecepcaoFisica();
    // Origin and destination of the single-document edit; false after its warning.
    bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);
    // The destination order of the current document (the typed one, else
    // the row's): approved with a shipment, not on a shipping list that left
    // with boxes read, no composition or similar items;
    // false after its warning, the edit or the row's destination cleared
    // where the check says so.
    bool ValidaPedidoDestino();
    // The searches of the reception and of the destination order (their
    // buttons and F3 in the edits).
    virtual void spBtnPesquisaRecepFisicaClick(ui::Component* Sender);
    virtual void spBtnPesquisaPedidoDestinoClick(ui::Component* Sender);
    // The search dialog, replaceable for tests: SQL, bound values; the chosen value.
    std::function<core::Variant(const std::string& sql, const std::vector<std::pair<std::string, core::Variant>>&,
                                int campo)>
        pesquisa;

    // ---- Events ------------------------------------------------------------------------
    virtual void FormShow(ui::Component* Sender);
    virtual void FormCloseQuery(ui::Component* Sender, bool& CanClose);
    // OK.
    virtual void SpeedButton3Click(ui::Component* Sender);
    // "&Sair".
    void B_SairClick(ui::Component* Sender) override;
    virtual void rdbDesistenciaVendaClick(ui::Component* Sender);
    virtual void rdbNovoFaturamentoClick(ui::Component* Sender);
    virtual void edtRecepcaoFisicaExit(ui::Component* Sender);
    virtual void edtPedidoDestinoExit(ui::Component* Sender);
    virtual void btnTranferenciaExpedicaoClick(ui::Component* Sender);
    // The transfer of the grid's current row towards its destination order.
    virtual void transferirLinha();

    // The undo of the transfers made here; false when one failed.
    bool desfazerTransferencias();

private:
    // The leave steps of the grid's current row under "Novo Faturamento":
    // the boxes of a transfer towards another destination come back (the
    // earlier destination written back when they cannot), then the row's
    // destination is checked; a refused one leaves the row. False when refused.
    bool conferePedidoLinha();
    // The box transfer and its undo for one pair (the stand-ins when set).
    bool transfere(double origem, double destino);
    bool desfaz(double origem, double destino);
    // Watches the grid's rows while the dialog shows: leaving a row runs its
    // leave steps, a reception typed or a row reached is checked.
    void vigia(bool ligar);
    // The grid's editor handed to its row and the row posted, the rows not "left".
    void confirmaEdicaoGrade();
    // What OK takes before its checks: the single edit's destination when it
    // differs from oldPedido, its reception, or the grid's current row.
    void conferePendentes();
    // Grows or shrinks the dialog to the panels shown.
    void ajustaAltura();
    void configuraMotivo();
    void configuraTransferencia();
    void calculaRetorno();
    void removeFiltro();
    double origem() const;
    EDoc::TelaEDoc& tela_;
    bool saindo_ = false;
    std::unique_ptr<db::DataSource> fonte_;
    // The destination each grid row's boxes went to (by ID_NOTA_FISCAL), and
    // the single edit's, 0 when they are home.
    std::map<double, int> transferidos_;
    double transferidoUnico_ = 0;
    // While above 0 the dialog walks or writes the rows itself: no row is "left".
    int quieto_ = 0;
    bool vigiando_ = false;
    struct Quieto {
        explicit Quieto(int& n) : n_(n) { ++n_; }
        ~Quieto() { --n_; }
        Quieto(const Quieto&) = delete;
        Quieto& operator=(const Quieto&) = delete;
        int& n_;
    };
    std::function<void(db::DataSet&)> antesDeRolar_;
};

extern TF_eDocCancelamento* F_eDocCancelamento;
