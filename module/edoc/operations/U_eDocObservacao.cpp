#include "U_eDocObservacao.h"

#include "Construcao.h"
#include "db/database.h"
#include "db/query.h"
#include "db/transaction.h"
#include "core/utf.h"
#include "edoc/TelaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/data/dbcontrols.h"
#include "ui/dialogs.h"


TF_eDocObservacao::TF_eDocObservacao(EDoc::TelaEDoc& tela) : TF_Single_Form5(&tela.formulario()), tela_(tela) {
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
    DBTextTipo->setDataSource(&tela_.fonteObservacoes());
    DBTextTipo->setDataField("ID_DOCUMENTO");

    DBMemoObservacoes = construcao::Cria<ui::data::DBMemo>(this, this, "DBMemoObservacoes");
    DBMemoObservacoes->setAlign(ui::Align::Client);
    DBMemoObservacoes->setDataSource(&tela_.fonteObservacoes());
    DBMemoObservacoes->setDataField("OBSERVACOES");
    construcao::Liga(OnShow, this, &TF_eDocObservacao::FormShow);
}

TF_eDocObservacao::~TF_eDocObservacao() {
    if (DBMemoObservacoes) DBMemoObservacoes->setDataSource(nullptr);
    if (DBTextTipo) DBTextTipo->setDataSource(nullptr);
}

void TF_eDocObservacao::FormShow(ui::Component*) {
    // A cancelled note first in the selection: its observations are only shown.
    db::Query* sel = tela_.selecionarNFe();
    bool cancelada = false;
    if (sel && sel->active() && !sel->isEmpty()) {
        sel->first();
        cancelada = campos::texto(*sel, "SITUACAO") == "C";
    }
    DBMemoObservacoes->setReadOnly(cancelada);
    DBMemoObservacoes->setSelStart(static_cast<int>(core::utf16Length(DBMemoObservacoes->text())));
}

bool TF_eDocObservacao::gravaObservacoes(const std::string& texto) {
    const db::Query* obs = &tela_.consultaObservacoes();
    const std::string tipo = obs->active() && !obs->isEmpty() ? obs->fieldByName("TIPO").asString() : std::string();
    // The documents written and their statement: the CT-e of the CT-e
    // selection, the MDF-e of key 1, else the notes of the NF-e selection.
    std::vector<core::Variant> ids;
    const char* sql = nullptr;
    std::string pergunta;
    if (tipo == "ct") {
        db::Query* sel = tela_.selecionarCTe();
        for (sel->first(); !sel->eof(); sel->next()) ids.push_back(sel->fieldByName("ID_CTE").value());
        sql = "UPDATE VELTA_FIS.CTE SET OBSERVACOES_GERAIS = :OBSERVACOES WHERE ID_CTE = :ID";
        pergunta = "Atenção! Existe mais de uma CTe selecionada. Esta observação será aplicada em todas CTe´s "
                   "selecionadas.\rCofirma a operação?";
    } else if (tipo == "mdf") {
        auto q = framework::ConsultaModulo("SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1", "Q_Chave");
        q->open();
        for (; !q->eof(); q->next()) ids.push_back(q->field(0).value());
        sql = "UPDATE VELTA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :OBSERVACOES WHERE ID_MDFE = :ID";
    } else {
        db::Query* sel = tela_.selecionarNFe();
        for (sel->first(); !sel->eof(); sel->next()) ids.push_back(sel->fieldByName("ID_NOTA_FISCAL").value());
        sql = tipo == "ne" ? "UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :OBSERVACOES\n"
                             " WHERE ID_NOTA_FISCAL = :ID"
                           : "UPDATE VELTA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :OBSERVACOES\n"
                             " WHERE SEQUENCIAL_NOTA_SAIDA IN (SELECT NF.SEQUENCIAL_NOTA FROM VELTA_NFE.NOTA_FISCAL NF\n"
                             "   WHERE NF.ID_NOTA_FISCAL = :ID)";
        pergunta = "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s "
                   "selecionadas.\rCofirma a operação?";
    }
    if (ids.size() > 1 && !pergunta.empty() &&
        ui::messageDlgCaption("Atenção", pergunta, ui::MsgDlgType::Warning, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No,
                              ui::MsgDlgBtn::No) != ui::mrYes)
        return true;
    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    try {
        db::Transaction t(banco, db::Transaction::Mode::Take);
        for (const core::Variant& id : ids) {
            db::Query q("Q_GravaObservacoes");
            framework::NaConexaoModulo(q);
            q.setSql(sql);
            q.paramByName("OBSERVACOES").setValue(core::Variant(texto));
            q.paramByName("ID").setValue(id);
            q.execSQL();
        }
        t.commit();
    } catch (const std::exception& e) {
        ui::messageDlg(std::string("Problemas ao gravar Observações!\r") + e.what(), ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        return false;
    }
    return true;
}

void TF_eDocObservacao::B_GravaClick(ui::Component*) {
    db::Query* obs = &tela_.consultaObservacoes();
    if (!obs->active() || obs->isEmpty()) {
        close();
        return;
    }
    const std::string texto = DBMemoObservacoes->text();
    // A failed write keeps the editor open with what was typed.
    if (!gravaObservacoes(texto)) return;
    obs->cancel();
    obs->cancelUpdates();
    close();
}

void TF_eDocObservacao::B_CancelaClick(ui::Component*) {
    tela_.consultaObservacoes().cancel();
    tela_.consultaObservacoes().cancelUpdates();
    close();
}
