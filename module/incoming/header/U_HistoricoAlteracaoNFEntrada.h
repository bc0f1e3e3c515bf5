#pragma once
// TF_HistoricoAlteracaoNFEntrada: the read-only list of the recorded changes
// of one incoming invoice (when, by whom, which table and column, the value
// before and after), as the database's triggers write them.
#include <memory>

#include "framework/C_Single_Form.h"
#include "db/datasource.h"
#include "db/query.h"

namespace ui::data {
class DBGrid;
class Column;
}

class TF_HistoricoAlteracaoNFEntrada : public TF_Single_Form {
    VELTA_UI_CLASS("TF_HistoricoAlteracaoNFEntrada", TF_Single_Form)
public:
    explicit TF_HistoricoAlteracaoNFEntrada(ui::Component* AOwner = nullptr);
    ~TF_HistoricoAlteracaoNFEntrada() override;

    ui::data::DBGrid* DBGrid1 = nullptr;
    db::Query* Q_Historico = nullptr;
    db::DataSource* DS_Historico = nullptr;

    double SequencialNota() const { return FSequencialNota; }
    void SetSequencialNota(double valor) { FSequencialNota = valor; }

    void FormShow(ui::Component* Sender);
    void Q_HistoricoBeforeOpen(db::DataSet& DataSet);
    void DBGrid1TitleClick(ui::data::Column* Column);

private:
    double FSequencialNota = 0;
    std::unique_ptr<db::Query> qHistorico_;
    std::unique_ptr<db::DataSource> dsHistorico_;
};

extern TF_HistoricoAlteracaoNFEntrada* F_HistoricoAlteracaoNFEntrada;

extern const char* const SQL_Historico;
