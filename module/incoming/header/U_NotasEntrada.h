#pragma once
// TF_NotasEntrada ("Notas Entrada"): the incoming-invoice list that the host
// opens. It lists the closed, cancelled and denied invoices of one company (or
// of every company the user may see) whose book date falls in a period, opens
// the header screen on the current row, the electronic-document screen on its
// NF-e, the NF-e's correction letters and the invoice's change history, and
// prints a listing of the grid. Every post of its row runs the save checks
// (Q_Nota_EntradaBeforePost) and the after-post update of the database
// (Q_Nota_EntradaAfterPost).
#include <memory>
#include <string>

#include "framework/C_EntryGrid2.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/storedproc.h"
#include "db/updatesql.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"


class TF_NotasEntradaDetalhe;

class TF_NotasEntrada : public TF_EntryGrid2 {
    VELTA_UI_CLASS("TF_NotasEntrada", TF_EntryGrid2)
public:
    explicit TF_NotasEntrada(ui::Component* AOwner = nullptr);
    ~TF_NotasEntrada() override;

    // Tool bar and menu.
    ui::SpeedButton* BtneDoc = nullptr;
    ui::SpeedButton* btnCartaCorrecao = nullptr;
    ui::SpeedButton* btnHistorico = nullptr;
    ui::MenuItem* eDoc1 = nullptr;
    ui::MenuItem* CartaCorreo1 = nullptr;
    ui::MenuItem* Histrico1 = nullptr;
    ui::MenuItem* ExecutaConsulta1 = nullptr;

    // Filter panel.
    ui::Panel* Panel1 = nullptr;
    ui::Label* Label_Empresa = nullptr;
    ui::data::DBLookupComboBox* Combo_Empresa = nullptr;
    ui::Label* Label_Periodo = nullptr;
    ui::DateEdit* EditDataInicial = nullptr;
    ui::Label* Label_A = nullptr;
    ui::DateEdit* EditDataFinal = nullptr;
    ui::Label* Label_Situacao = nullptr;
    ui::CheckBox* CkbCanceladas = nullptr;
    ui::CheckBox* CkbDenegadas = nullptr;
    ui::CheckBox* CkbFechadas = nullptr;
    ui::SpeedButton* b_executa = nullptr;

    ui::data::DBGrid* DBGrid1 = nullptr;

    // Data.
    db::Query* Q_Nota_Entrada = nullptr;
    db::UpdateSql* Upd_Nota_Entrada = nullptr;
    db::DataSource* DS_Nota_Entrada = nullptr;
    db::Query* Q_Empresa = nullptr;
    db::DataSource* DSEmpresa = nullptr;
    db::Query* Q_Categoria = nullptr;
    db::StoredProc* SP_DESCRICAO_SITUACAO_TELAS = nullptr;
    db::Query* Q_ConfigVelta = nullptr;
    db::Query* Q_NotaEntradaParametro = nullptr;

    // Published handlers.
    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void FormDestroy(ui::Component* Sender) override;
    void B_AlteraClick(ui::Component* Sender) override;
    void B_PrintClick(ui::Component* Sender) override;
    void b_executaClick(ui::Component* Sender);
    void ExecutaConsulta1Click(ui::Component* Sender);
    void BtneDocClick(ui::Component* Sender);
    void eDoc1Click(ui::Component* Sender);
    void btnCartaCorrecaoClick(ui::Component* Sender);
    void CartaCorreo1Click(ui::Component* Sender);
    void btnHistoricoClick(ui::Component* Sender);
    void Histrico1Click(ui::Component* Sender);
    void DBGrid1DblClick(ui::Component* Sender);
    void DBGrid1TitleClick(ui::data::Column* Column);
    void DBGrid1DrawColumnCell(ui::Component* Sender, const ui::data::Rect& Rect, int DataCol, ui::data::Column* Column,
                               ui::data::GridDrawState State);
    void Q_Nota_EntradaBeforeOpen(db::DataSet& DataSet);
    void Q_Nota_EntradaAfterOpen(db::DataSet& DataSet);
    void Q_Nota_EntradaAfterScroll(db::DataSet& DataSet);
    void Q_Nota_EntradaBeforePost(db::DataSet& DataSet);
    void Q_Nota_EntradaAfterPost(db::DataSet& DataSet);

    bool ExisteHistoricoAlteracao(double sequencial);

    // The text colour of a row of the grid by its status (the boxes' colours),
    // the grid's own font colour for other rows.
    ui::Color CorDaLinha(const std::string& situacao, bool divergenciaBaixada) const;

private:
    // The header screen this list created (F_NotasEntradaDetalhe while it is the last one).
    TF_NotasEntradaDetalhe* detalhe_ = nullptr;
    std::unique_ptr<db::Query> qNotaEntrada_, qEmpresa_, qCategoria_, qConfig_, qParametro_;
    std::unique_ptr<db::UpdateSql> updNotaEntrada_;
    std::unique_ptr<db::DataSource> dsNotaEntrada_, dsEmpresa_;
    std::unique_ptr<db::StoredProc> spSituacao_;
};

extern TF_NotasEntrada* F_NotasEntrada;

// Creates the electronic-document screen into F_eDoc as every opening wires
// it (the print dialogs, the send with the integrations' hooks, the
// operations); the caller then calls one of its public entries and frees it.
void CriaTelaEDoc();

// The SQL texts of the screen.
extern const char* const SQL_Nota_Entrada;
extern const char* const SQL_Upd_Nota_Entrada;
extern const char* const SQL_Empresa_NotasEntrada;
