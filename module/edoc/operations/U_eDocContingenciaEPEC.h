#pragma once
// TF_eDocContingenciaEPEC ("Documentos em Contingência EPEC não Autorizados"):
// the NF-e issued under EPEC contingency (emission form 4) still in
// processing or rejected, with the notes processed since the list was opened
// (VELTA.CLAUSULA_IN key 2), opened from the contingency banner of the
// electronic-document screen while its emission mode is Normal. Only the
// notes of the screen's company: their gateway is the one it is set up for.
//
// "&Transmitir" (B_Grava) hands the selected notes (key 1) to the screen's
// NF-e resolve through `resolver`; "&Resolver" first rebuilds each selected
// note and its items from its source document. The whole list goes to the
// resolve, the selection decides what is rebuilt and stands under keys 1 and
// 2. Without `resolver` both stay disabled.
#include <functional>
#include <memory>

#include "framework/C_DetailGrid5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"

namespace ui::data {
class Grid;
class GridDBTableView;
}

namespace EDoc {
class TelaEDoc;
}

class TF_eDocContingenciaEPEC : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_eDocContingenciaEPEC", TF_DetailGrid5)
public:
    // Owned by the screen.
    explicit TF_eDocContingenciaEPEC(EDoc::TelaEDoc& tela);
    ~TF_eDocContingenciaEPEC() override;

    bool vEnviandoSefaz = false;
    int qtdEnvio = 0;

    ui::SpeedButton* SpeedButton1 = nullptr;
    ui::SpeedButton* b_Resolver = nullptr;
    ui::SpeedButton* b_localiza = nullptr;
    ui::SpeedButton* SpeedButton2 = nullptr;
    ui::Panel* PanelContadores = nullptr;
    ui::Label* lblTransmQTD = nullptr;
    ui::Label* lblAutorizadosQTD = nullptr;
    ui::Label* lblErrosQTD = nullptr;
    ui::Button* b_SelecionarTodos = nullptr;
    ui::Button* b_DesmarcarTodos = nullptr;
    ui::Button* b_InverterSelecao = nullptr;
    ui::Button* btnExportaRomaneioExcel = nullptr;
    ui::data::Grid* cxGridNFe = nullptr;
    ui::data::GridDBTableView* cxGridNFeTB = nullptr;
    ui::GroupBox* GroupBoxProgresso = nullptr;
    ui::ProgressLog* RichProgresso = nullptr;
    db::Query* Q_Nota = nullptr;
    db::DataSource* DS_Nota = nullptr;

    // The screen's NF-e resolve of a list.
    std::function<void(db::Query*)> resolver;

    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void B_GravaClick(ui::Component* Sender) override;
    void B_SairClick(ui::Component* Sender) override;
    virtual void b_ResolverClick(ui::Component* Sender);
    virtual void b_localizaClick(ui::Component* Sender);
    virtual void btnExportaRomaneioExcelClick(ui::Component* Sender);
    virtual void Q_NotaAfterOpen(db::DataSet& DataSet);
    virtual void Q_NotaAfterScroll(db::DataSet& DataSet);

    // 0 clears, 1 selects, 2 inverts the selection of the rows the grid shows.
    void MarcarSelecao(int modo);
    void ProcessarSelecionadas(bool resolverNotas);
    // Rebuilds the note and its items from its source document, in one block
    // inside the replication bracket.
    void RegerarNFe(int id_nota_fiscal);
    void HabilitarControles(bool flag);
    void EscreverLogEPEC(const std::string& texto, ui::Color cor);
    void CopiarLogEDoc();

private:
    void abreLista();
    EDoc::TelaEDoc& tela_;
    std::unique_ptr<db::Query> consulta_;
    std::unique_ptr<db::DataSource> fonte_;
};

// The list: EPEC notes of a company (CODIGO_EMPRESA) in processing or
// rejected, and those of key 2.
extern const char* const SQL_eDoc_NotasEPEC;
