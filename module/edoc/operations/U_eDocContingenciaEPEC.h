#pragma once
// TF_eDocContingenciaEPEC: the NF-e of the company that were issued under
// EPEC contingency (model 55, emission form 4) and are still in processing,
// opened from the contingency banner of the electronic-document screen
// while its emission mode is Normal. "&Transmitir" hands the listed notes
// (VELTA.CLAUSULA_IN key 1) to the screen's NF-e resolve through `resolver`;
// without one the button stays disabled. The base form's B_Sair closes it.
#include <functional>
#include <memory>

#include "C_Single_Form5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
}

class TF_eDoc;

class TF_eDocContingenciaEPEC : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_eDocContingenciaEPEC", TF_Single_Form5)
public:
    // Owned by the screen; the company is the one of the screen's gateway settings.
    explicit TF_eDocContingenciaEPEC(TF_eDoc* tela);
    ~TF_eDocContingenciaEPEC() override;

    ui::Panel* PanelBotoes = nullptr;
    ui::Label* LblQuantidade = nullptr;
    ui::Button* B_Transmitir = nullptr;
    ui::data::DBGrid* DBGridEPEC = nullptr;
    db::Query* Q_NotasEPEC = nullptr;
    db::DataSource* DS_NotasEPEC = nullptr;

    // The screen's resolve of the notes of key 1.
    std::function<void()> resolver;

    virtual void FormShow(ui::Component* Sender);
    virtual void B_TransmitirClick(ui::Component* Sender);

private:
    void abreLista();
    TF_eDoc* tela_;
    std::unique_ptr<db::Query> consulta_;
    std::unique_ptr<db::DataSource> fonte_;
};

// The pending EPEC notes of a company (parameter CODIGO_EMPRESA).
extern const char* const SQL_eDoc_NotasEPEC;
