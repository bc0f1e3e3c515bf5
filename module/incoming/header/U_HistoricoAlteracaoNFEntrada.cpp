/*
 * Lists the recorded field changes of one incoming invoice in a grid. FSequencialNota must hold
 * the invoice's key before the form is shown: showing it reopens the query, and the query takes
 * the key just before it opens. Clicking a column title sorts the grid by that column.
 */
#include "U_HistoricoAlteracaoNFEntrada.h"

#include "framework/C_EntryGrid2.h"
#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "ui/data/dbgrid.h"

TF_HistoricoAlteracaoNFEntrada* F_HistoricoAlteracaoNFEntrada = nullptr;

// Old and new values are cut to their first 255 characters, so two longer values that differ only
// after that point look the same here. Rows start out in date order, then by table and field.
const char* const SQL_Historico = R"SQL(SELECT *
  FROM (SELECT H.DATA, H.USUARIO, H.NOME_TABELA, H.NOME_CAMPO,
               SUBSTR(H.VALOR_ANTERIOR, 1, 255) VALOR_ANTERIOR,
               SUBSTR(H.VALOR_NOVO, 1, 255) VALOR_NOVO
          FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H
         WHERE H.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
         ORDER BY H.DATA, H.NOME_TABELA, H.NOME_CAMPO))SQL";

TF_HistoricoAlteracaoNFEntrada::TF_HistoricoAlteracaoNFEntrada(ui::Component* AOwner) : TF_Single_Form(AOwner) {
    setName("F_HistoricoAlteracaoNFEntrada");
    setCaption("Histórico de alterações Efetuadas...");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(900);
    setClientHeight(420);

    qHistorico_ = std::make_unique<db::Query>("Q_Historico");
    Q_Historico = qHistorico_.get();
    framework::NaConexaoModulo(*Q_Historico);
    Q_Historico->setSql(SQL_Historico);
    Q_Historico->beforeOpen = [this](db::DataSet& d) { Q_HistoricoBeforeOpen(d); };
    dsHistorico_ = std::make_unique<db::DataSource>("DS_Historico", Q_Historico);
    DS_Historico = dsHistorico_.get();

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DS_Historico);
    DBGrid1->setAlign(ui::Align::Client);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"DATA", "Data", 140},       {"USUARIO", "Usuário", 90},           {"NOME_TABELA", "Tabela", 130},
        {"NOME_CAMPO", "Campo", 140}, {"VALOR_ANTERIOR", "Valor Anterior", 180}, {"VALOR_NOVO", "Valor Novo", 180},
    };
    for (const Coluna& c : colunas) {
        ui::data::Column* col = DBGrid1->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    construcao::Liga(OnShow, this, &TF_HistoricoAlteracaoNFEntrada::FormShow);
}

TF_HistoricoAlteracaoNFEntrada::~TF_HistoricoAlteracaoNFEntrada() {
    // The data source and query are members, destroyed before the base class part of the form.
    // Detaching the grid first keeps it from pointing at a data source that is gone.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    if (F_HistoricoAlteracaoNFEntrada == this) F_HistoricoAlteracaoNFEntrada = nullptr;
}

void TF_HistoricoAlteracaoNFEntrada::FormShow(ui::Component*) {
    // Closing first forces a fresh read, so a form shown again for another invoice does not keep
    // the earlier rows.
    Q_Historico->close();
    Q_Historico->open();
}

void TF_HistoricoAlteracaoNFEntrada::Q_HistoricoBeforeOpen(db::DataSet&) {
    // Runs at each open, so a changed FSequencialNota has no effect on the rows until the query is
    // reopened.
    Q_Historico->paramByName("sequencial_nota_entrada").setAsFloat(FSequencialNota);
}

void TF_HistoricoAlteracaoNFEntrada::DBGrid1TitleClick(ui::data::Column* Column) {
    OrdenaGridPorColuna(DBGrid1, Column);
}
