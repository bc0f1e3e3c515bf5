#include "U_eDocObservacao.h"

#include "Construcao.h"
#include "db/database.h"
#include "db/query.h"
#include "db/transaction.h"
#include "edoc/U_eDoc.h"
#include "framework/ConsultaModulo.h"
#include "ui/data/dbcontrols.h"
#include "ui/dialogs.h"

namespace {

// The statement that writes the observations of the selected documents of a kind.
const char* comandoDoTipo(const std::string& tipo) {
    if (tipo == "ne")
        return "UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :OBSERVACOES\n"
               " WHERE ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)";
    if (tipo == "ns")
        return "UPDATE VELTA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :OBSERVACOES\n"
               " WHERE SEQUENCIAL_NOTA_SAIDA IN (SELECT NF.SEQUENCIAL_NOTA FROM VELTA_NFE.NOTA_FISCAL NF\n"
               "   WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1))";
    if (tipo == "ct")
        return "UPDATE VELTA_FIS.CTE SET OBSERVACOES_GERAIS = :OBSERVACOES\n"
               " WHERE ID_CTE IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)";
    if (tipo == "mdf")
        return "UPDATE VELTA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :OBSERVACOES\n"
               " WHERE ID_MDFE IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)";
    return nullptr;
}

} // namespace

TF_eDocObservacao::TF_eDocObservacao(TF_eDoc* tela) : TF_Single_Form5(tela), tela_(tela) {
    setName("F_eDocObservacao");
    setCaption("Observações");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(520);
    setClientHeight(300);

    PanelBotoes = construcao::Cria<ui::Panel>(this, this, "PanelBotoes");
    PanelBotoes->setAlign(ui::Align::Bottom);
    PanelBotoes->setHeight(40);
    PanelBotoes->setBevelOuter(ui::BevelCut::None);
    B_Grava = construcao::Cria<ui::Button>(this, PanelBotoes, "B_Grava", "&Grava");
    B_Grava->setBounds(340, 8, 80, 25);
    B_Cancela = construcao::Cria<ui::Button>(this, PanelBotoes, "B_Cancela", "&Cancela");
    B_Cancela->setBounds(428, 8, 80, 25);
    construcao::AoClicar(B_Grava, this, &TF_eDocObservacao::B_GravaClick);
    construcao::AoClicar(B_Cancela, this, &TF_eDocObservacao::B_CancelaClick);

    auto* topo = construcao::Cria<ui::Panel>(this, this, "PanelTipo");
    topo->setAlign(ui::Align::Top);
    topo->setHeight(24);
    topo->setBevelOuter(ui::BevelCut::None);
    LblTipo = construcao::Cria<ui::Label>(this, topo, "LblTipo", "Documento:");
    LblTipo->setBounds(8, 5, 70, 14);
    DBTextTipo = construcao::Cria<ui::data::DBText>(this, topo, "DBTextTipo");
    DBTextTipo->setBounds(82, 5, 200, 14);
    DBTextTipo->setDataSource(tela_->DS_Observacoes);
    DBTextTipo->setDataField("ID_DOCUMENTO");

    DBMemoObservacoes = construcao::Cria<ui::data::DBMemo>(this, this, "DBMemoObservacoes");
    DBMemoObservacoes->setAlign(ui::Align::Client);
    DBMemoObservacoes->setDataSource(tela_->DS_Observacoes);
    DBMemoObservacoes->setDataField("OBSERVACOES");
}

TF_eDocObservacao::~TF_eDocObservacao() {
    if (DBMemoObservacoes) DBMemoObservacoes->setDataSource(nullptr);
    if (DBTextTipo) DBTextTipo->setDataSource(nullptr);
}

void TF_eDocObservacao::B_GravaClick(ui::Component*) {
    db::Query* obs = tela_->Q_Observacoes;
    if (!obs->active() || obs->isEmpty()) {
        close();
        return;
    }
    obs->updateRecord();
    if (obs->state() != db::DataSetState::Browse) obs->post();
    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    try {
        db::Transaction t(banco, db::Transaction::Mode::Take);
        for (obs->first(); !obs->eof(); obs->next()) {
            const char* sql = comandoDoTipo(obs->fieldByName("TIPO").asString());
            if (!sql) continue;
            db::Query q("Q_GravaObservacoes");
            framework::NaConexaoModulo(q);
            q.setSql(sql);
            q.paramByName("OBSERVACOES").setValue(obs->fieldByName("OBSERVACOES").value());
            q.execSQL();
        }
        t.commit();
    } catch (const std::exception& e) {
        ui::messageDlg(e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    obs->commitUpdates();
    close();
}

void TF_eDocObservacao::B_CancelaClick(ui::Component*) {
    tela_->Q_Observacoes->cancel();
    tela_->Q_Observacoes->cancelUpdates();
    close();
}
