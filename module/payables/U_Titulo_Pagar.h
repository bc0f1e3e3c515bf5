#pragma once
// TF_Titulo_Pagar ("Título a Pagar"): the list of payable titles of the
// permitted companies, filtered by company, state boxes and a free search.
// Its dataset Q_TituloPagar carries the row rules of a title: the defaults of a
// new title, the checks before a post and the checks before a delete. The
// incoming-invoice header drives the same dataset without showing the list.
#include <memory>
#include <string>
#include <vector>

#include "C_EntryGrid2.h"
#include "PesquisaTitulos.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/stdctrls.h"

namespace report {
class DataSetSource;
class Image;
class Label;
}

// What the list asks of the title's detail screen; the detail screen installs
// itself through TF_Titulo_Pagar::setDetalhe. Without one the list works the
// dataset itself.
class DetalheTituloPagar {
public:
    virtual ~DetalheTituloPagar() = default;
    virtual void setAtivaOuDesativa(int valor) = 0;
    virtual void habilitaParcela(bool ativo) = 0;
    virtual void NovoRegistro(db::Query* tabela) = 0;
    virtual void AlteraRegistro(db::Query* tabela) = 0;
    virtual void ExcluiRegistro(db::Query* tabela) = 0;
    // Shows the current row read-only.
    virtual void MostraSomenteLeitura() = 0;
    virtual void ReabreTotal(double chave) = 0;
    // Whether the title has cost rows.
    virtual bool TemCusto() = 0;
    virtual void GeraCustoTituloPagar() = 0;
    // Company edit read-only and its button off (replicated data).
    virtual void BloqueiaEmpresa() = 0;
    // Whether advances may be chosen as the origin.
    virtual bool AdiantamentoFornecedorDetalhe() = 0;
    virtual void HabilitaOrigens(const Pagar::OrigensHabilitadas& origens) = 0;
    virtual void desabilita_origem_avulso() = 0;
    // The edit of a column that takes the focus after a refused save
    // (DATA_DESCONTO, CODIGO_ESPECIE); nullptr when the screen has none.
    virtual ui::WinControl* EditDoCampo(const std::string& /*coluna*/) { return nullptr; }
};

class TF_Titulo_Pagar : public TF_EntryGrid2 {
    VELTA_UI_CLASS("TF_Titulo_Pagar", TF_EntryGrid2)
public:
    explicit TF_Titulo_Pagar(ui::Component* AOwner = nullptr);
    ~TF_Titulo_Pagar() override;

    // Public state read by the detail screen and the invoice header.
    int titulo = 0;
    std::string v_origem = "O";
    int vCapitalGiro = 0;
    int utiliza_devolucao = 0;
    int v_CadastroContrato = 0;
    int v_atualiza_modalidade = 0;
    double v_ValorContrato = 0;
    int v_EmpresaDevolucao = 0, v_ClienteDevolucao = 0;
    double v_ValorDevolucao = 0;
    double v_valor_titulo = 0;
    std::string sql_titulo_pagar;

    // Filter panel.
    ui::Panel* Panel1 = nullptr;
    ui::Label* Label_Empresa = nullptr;
    ui::data::DBLookupComboBox* Combo_Empresa = nullptr;
    ui::GroupBox* GroupBox_Pesquisa = nullptr;
    ui::ComboBox* ComboBox1 = nullptr;
    ui::ComboBox* ComboBox2 = nullptr;
    ui::Edit* Word_Search = nullptr;
    ui::RadioButton* RadioMaiuscula = nullptr;
    ui::RadioButton* RadioMinuscula = nullptr;
    ui::RadioButton* RadioIdentico = nullptr;
    ui::SpeedButton* B_Pesquisa = nullptr;
    ui::GroupBox* GroupBox_Situacao = nullptr;
    ui::CheckBox* CheckBox1 = nullptr;
    ui::CheckBox* CheckBox2 = nullptr;
    ui::CheckBox* CheckBox3 = nullptr;
    ui::CheckBox* CheckBox4 = nullptr;
    ui::SpeedButton* B_Recibo = nullptr;
    ui::Image* Image1 = nullptr;
    ui::Image* Image2 = nullptr;
    ui::data::DBGrid* DBGrid1 = nullptr;

    // Data.
    db::Query* Q_TituloPagar = nullptr;
    db::UpdateSql* UpdateSQL1 = nullptr;
    db::DataSource* DS_TituloPagar = nullptr;
    db::Query* Q_Empresa = nullptr;
    db::DataSource* DS_Empresa = nullptr;
    db::Query* Q_BloqueiaAlteracaoTitulo = nullptr;

    void setDetalhe(DetalheTituloPagar* d) { detalhe_ = d; }
    DetalheTituloPagar* detalhe() const { return detalhe_; }

    // Published handlers.
    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void FormKeyPress(ui::Component* Sender, ui::KeyChar& Key) override;
    void B_NovoClick(ui::Component* Sender);
    void B_AlteraClick(ui::Component* Sender) override;
    void B_ExcluiClick(ui::Component* Sender) override;
    void B_PrintClick(ui::Component* Sender) override;
    void B_PesquisaClick(ui::Component* Sender);
    void B_ReciboClick(ui::Component* Sender);
    void Combo_EmpresaCloseUp(ui::Component* Sender);
    void CheckBox2Click(ui::Component* Sender);
    void CheckBox4Click(ui::Component* Sender);
    void ComboBox1Change(ui::Component* Sender);
    void DBGrid1DrawColumnCell(ui::Component* Sender, const ui::data::Rect& Rect, int DataCol,
                               ui::data::Column* Column, ui::data::GridDrawState State);
    void Q_TituloPagarBeforeOpen(db::DataSet& DataSet);
    void Q_TituloPagarAfterOpen(db::DataSet& DataSet);
    void Q_TituloPagarAfterInsert(db::DataSet& DataSet);
    void Q_TituloPagarBeforePost(db::DataSet& DataSet);
    void Q_TituloPagarAfterPost(db::DataSet& DataSet);
    void Q_TituloPagarAfterEdit(db::DataSet& DataSet);
    void Q_TituloPagarBeforeDelete(db::DataSet& DataSet);

    bool habilitarDataEmissao(db::DataSet& DataSet);
    int DiasEmissaoTituloAvulso();
    bool ValidaDataEmissao(db::DataSet& DataSet);
    void AjustaTipoDesconto();

    // The listing: its header follows the boxes and the company, its summary
    // the totals of the listed titles.
    report::Report* ppRelatorio = nullptr;
    void PreparaRelatorio();

    // The text colour of a row: red overdue and open, blue open, else the grid's.
    ui::Color CorDaLinha(bool liquidado, bool vencido) const;
    // The company chosen in the combo (0: every company).
    int EmpresaEscolhida() const;

    // The keys of the titles selected in the grid (a multi-select grid), in the list's order.
    std::vector<double> TitulosSelecionados();
    // The receipt request of the marked titles.
    void PedeRecibo();

private:
    DetalheTituloPagar* detalhe_ = nullptr;
    std::unique_ptr<db::Query> qTitulo_, qEmpresa_, qBloqueia_;
    std::unique_ptr<db::UpdateSql> upd_;
    std::unique_ptr<db::DataSource> dsTitulo_, dsEmpresa_;
    void MontaRelatorio();
    void AjustaOrigens(db::DataSet& DataSet);
    std::unique_ptr<report::DataSetSource> fonteRelatorio_;
    std::unique_ptr<report::Report> relatorio_;
    report::Label* marcas_[4] = {};
    // The company's logo of the listing, read the first time it is printed.
    report::Image* ppLogotipo_ = nullptr;
    bool logotipoLido_ = false;
    report::Label* somas_[4] = {};
    report::Label *ppEmpresa_ = nullptr, *ppEmissao_ = nullptr, *ppUsuario_ = nullptr;
};

extern TF_Titulo_Pagar* F_Titulo_Pagar;

extern const char* const SQL_TituloPagar;
extern const char* const SQL_Empresa_TituloPagar;
extern const char* const SQL_BloqueiaAlteracaoTitulo;
extern const char* const SQL_Upd_TituloPagar_Insert;
extern const char* const SQL_Upd_TituloPagar_Modify;
extern const char* const SQL_Upd_TituloPagar_Delete;
