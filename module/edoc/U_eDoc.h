#pragma once
// TF_eDoc: the electronic-document screen ("Gerenciador e-Doc"). One page per
// kind of document; each public entry prepares its page and shows the screen
// modally. The incoming-invoice list opens it on one NF-e through
// gerenciarNFe. The gateway operations, the other pages and their entries join
// this class as they are built.
#include <memory>
#include <string>
#include <vector>

#include "C_Single_Form5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
}

// The document records belong to the gateway client's unit.
#include "U_ClienteManagerEDoc.h"

using ClienteEDoc::TNFe;

class TF_eDoc : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_eDoc", TF_Single_Form5)
public:
    explicit TF_eDoc(ui::Component* AOwner = nullptr);
    ~TF_eDoc() override;

    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* tabNFe = nullptr;
    ui::TabSheet* tabNFSe = nullptr;
    ui::TabSheet* tabCTe = nullptr;
    ui::TabSheet* tabMDFe = nullptr;
    ui::TabSheet* tabOrdemCompra = nullptr;
    ui::TabSheet* tabViagem = nullptr;
    ui::TabSheet* tabRomaneio = nullptr;
    ui::data::DBGrid* DBGridNFe = nullptr;

    // The NF-e of the page and the sales settings of its company.
    db::Query* Q_NFe = nullptr;
    db::DataSource* DS_NFe = nullptr;
    db::Query* Q_ParametrosVendas = nullptr;

    // Shows the NF-e page alone on the NF-e with that key. When it exists, the
    // screen runs modally and the NF-e comes back as it then stands; when it
    // does not, a warning and an empty record.
    TNFe gerenciarNFe(int id_nota_fiscal);

    // Shows the NF-e page alone and loads the NF-e and its company's sales
    // settings; false when the NF-e does not exist.
    bool preparaNFe(int id_nota_fiscal);

    // The pages of the other kinds of document, hidden by the NF-e entry.
    std::vector<ui::TabSheet*> PaginasOutrosDocumentos() const;

private:
    // The NF-e as Q_NFe holds it now.
    TNFe nfeAtual() const;
    std::unique_ptr<db::Query> qNFe_, qParametrosVendas_;
    std::unique_ptr<db::DataSource> dsNFe_;
};

extern TF_eDoc* F_eDoc;

// The SQL of the screen's NF-e and its company's sales settings.
extern const char* const SQL_eDoc_NFe;
extern const char* const SQL_eDoc_ParametrosVendas;
