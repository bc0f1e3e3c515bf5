#pragma once
// TF_CartaCorrecaoEletronica: the list of the correction letters (CC-e) of one
// authorised NF-e. The incoming-invoice list opens it through gerenciarCCE;
// composing, sending and printing a letter join this class as they are built.
#include <memory>
#include <string>

#include "C_EntryGrid5.h"
#include "db/query.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
}

class TF_CartaCorrecaoEletronica : public TF_EntryGrid5 {
    VELTA_UI_CLASS("TF_CartaCorrecaoEletronica", TF_EntryGrid5)
public:
    explicit TF_CartaCorrecaoEletronica(ui::Component* AOwner = nullptr);
    ~TF_CartaCorrecaoEletronica() override;

    ui::Panel* Panel_NFe = nullptr;
    ui::Label* Label_NFe = nullptr;
    ui::data::DBGrid* DBGrid1 = nullptr;
    // The NF-e whose letters are listed (MainTable holds the letters).
    db::Query* Q_NFe = nullptr;

    // Loads the NF-e with that key. Anything but an authorised NF-e ends with
    // a warning and a silent abort. Otherwise qtdeCCe gets the number of its
    // letters, the screen runs modally, and qtdeCCe gets the number recorded
    // when it closed.
    void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe);

    // Loads the NF-e and, when it is authorised, prepares its list of letters
    // (opened when the screen shows); false otherwise.
    bool preparaCCe(int id_nota_fiscal);

    // The number of letters of the NF-e now recorded.
    short QuantidadeCCe(int id_nota_fiscal) const;

private:
    std::unique_ptr<db::Query> qNFe_;
};

extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica;

extern const char* const SQL_CCe_NFe;
extern const char* const SQL_CCe_Cartas;
extern const char* const SQL_CCe_Quantidade;
