#pragma once
// The window of velta-pdv, the stand-in for the suite's point-of-sale
// program: the coupons of VELTA_PDV.CUPOM with their state, the operations
// of the point-of-sale library (libvelta-pdv.so) on the chosen coupon, the
// counters' emission mode and service status, and the operation log. It
// works on the program's own connection only: the library opens what else
// it needs from it.
//
//   db::Database conexao("ConexaoPDV");
//   conexao.adopt(sessao.handle());
//   auto* tela = ui::make<TelaPDV>(&ui::application(), conexao);
//   tela->showModal();
#include <functional>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/datasource.h"
#include "db/query.h"
#include "edoc/pos/U_PDV.h"
#include "ui/comctrls.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/stdctrls.h"

class TelaPDV : public ui::Form {
    VELTA_UI_CLASS("TelaPDV", ui::Form)
public:
    TelaPDV(ui::Component* dono, db::Database& conexao);
    ~TelaPDV() override;

    // The coupons of the companies with point-of-sale settings, with their
    // counter, document kind and state; the grid's current row is the coupon
    // every operation works on.
    db::Query Q_Cupons;
    db::DataSource DS_Cupons;

    ui::Panel* PanelTopo = nullptr;
    ui::Label* LabelCupom = nullptr;
    ui::data::DBGrid* GradeCupons = nullptr;
    ui::Panel* PanelOperacoes = nullptr;
    ui::Panel* PanelCaixa = nullptr;
    ui::ProgressLog* mmFita = nullptr;

    // The operations on the chosen coupon.
    ui::Button* B_Enviar = nullptr;
    ui::Button* B_Resolver = nullptr;
    ui::Button* B_Reenviar = nullptr;
    ui::Button* B_Consultar = nullptr;
    ui::Button* B_Descartar = nullptr;
    ui::Button* B_Cancelar = nullptr;
    ui::Button* B_Imprimir = nullptr;
    ui::Button* B_Visualizar = nullptr;
    ui::Button* B_Email = nullptr;
    ui::Button* B_XML = nullptr;
    ui::Button* B_TX2 = nullptr;
    // The counter's: voiding, status, emission mode, the list reread, exit.
    ui::Button* B_Inutilizar = nullptr;
    ui::Button* B_Status = nullptr;
    ui::ComboBox* CB_Emissao = nullptr;
    ui::ComboBox* CB_Motivo = nullptr;
    ui::Button* B_Modo = nullptr;
    ui::Button* B_Atualizar = nullptr;
    ui::Button* B_Sair = nullptr;

    // The interface of the point-of-sale library, set up for the chosen
    // coupon's company and counter before each operation.
    PDV::InterfacePDV& pdv() { return *pdv_; }

    // Files handed to the desktop by the operations and the SAT client
    // (the library's own unless replaced).
    std::function<bool(const std::string&)> abreArquivo, imprimeArquivo;

    // The chosen coupon's kind: NFC-e, the NF-e of a coupon or CF-e SAT
    // (a counter with SAT settings).
    PDV::TTipoEnvioNFCe tipoCupom() const;
    // Rereads the list, keeping the chosen coupon.
    void atualizaLista();
    // The emission form chosen for the counter (code 1 normal, 9 offline
    // contingency with its reason).
    ClienteEDoc::TFormaEmissao formaEmissao() const;

    void B_EnviarClick(ui::Component*);
    void B_ResolverClick(ui::Component*);
    void B_ReenviarClick(ui::Component*);
    void B_ConsultarClick(ui::Component*);
    void B_DescartarClick(ui::Component*);
    void B_CancelarClick(ui::Component*);
    void B_ImprimirClick(ui::Component*);
    void B_VisualizarClick(ui::Component*);
    void B_EmailClick(ui::Component*);
    void B_XMLClick(ui::Component*);
    void B_TX2Click(ui::Component*);
    void B_InutilizarClick(ui::Component*);
    void B_StatusClick(ui::Component*);
    void B_ModoClick(ui::Component*);

private:
    // Runs one operation on the chosen coupon: the interface set up for its
    // counter, the log framed, a failure written in red, the list reread.
    void opera(const std::string& nome, const std::function<void()>& passos, bool precisaCupom = true);
    void configuraInterface();
    void habilitaBotoes();
    double idCupom() const;
    std::string chaveCupom() const;
    std::string campo(const char* nome) const;
    std::unique_ptr<SAT::ClienteSAT> clienteSAT();
    ui::Button* botao(ui::WinControl* pai, const char* nome, const char* legenda, int esquerda, int topo,
                      void (TelaPDV::*clique)(ui::Component*), int largura = 92);

    db::Database& conexao_;
    std::unique_ptr<PDV::InterfacePDV> pdv_;
    std::string usuario_;
    double idUsuario_ = 0;
    bool lendo_ = false;
};
