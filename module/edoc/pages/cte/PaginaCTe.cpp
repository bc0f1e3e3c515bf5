// The CT-e and trip pages of the e-document screen: the two tabs with their
// lists (the id column the marking reads, hidden), the buttons of the trip
// page's row (observations, billing undo, cargo insurance) and what the two
// pages answer to the screen's buttons.
#include "edoc/pages/cte/CTeEDoc.h"

#include "edoc/U_eDoc_pagina.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/Construcao.h"
#include "ui/data/gridview.h"

namespace EDoc {

namespace {

// Both lists of this screen part, CT-e and trip, are built from this table of field, title and
// width. ID_CTE has to stay in it although it is hidden, because escondeId looks the column up by
// that name.
const std::initializer_list<EDocPagina::Coluna> kColunasCTe = {
    {"ID_CTE", "ID", 60},
    {"ESPECIE", "Esp.", 40},
    {"SERIE", "Série", 40},
    {"NUMERO_DOCUMENTO", "Documento", 70},
    {"SITUACAO_CTE", "Situação", 120},
    {"MODO", "Modo", 60},
    {"DESTINATARIO", "Destinatário", 170},
    {"VALOR_PRESTACAO_SERVICO_TOTAL", "Valor Serviço", 85},
    {"NUMERO_AVERBACAO", "Averbação", 90},
    {"SITUACAO_AVERBACAO", "Sit", 36},
    {"CHAVE_ACESSO", "Chave Acesso", 300},
};

// A view without an ID_CTE column is left as it is.
void escondeId(ui::data::GridDBTableView* v) {
    if (ui::data::GridColumn* id = v->columnByFieldName("ID_CTE")) id->setVisible(false);
}

} // namespace

// The view pointer DBTVCTe is filled by criaGrade through its last argument, so the id column can
// be hidden only after that call.
void CTeEDoc::montarCTe() {
    TabSheetCTe = EDocPagina::criaAba(tela, "TabSheetCTe", "CTe");
    GridCTe = EDocPagina::criaGrade(tela, TabSheetCTe, "GridCTe", "DBTVCTe", DS_Cte, kColunasCTe, DBTVCTe);
    escondeId(DBTVCTe);
}

void CTeEDoc::montarViagem() {
    TabSheetViagem = EDocPagina::criaAba(tela, "TabSheetViagem", "Viagem");
    GridViagem = EDocPagina::criaGrade(tela, TabSheetViagem, "GridViagem", "DBTVViagem", DS_Viagem, kColunasCTe,
                                       DBTVViagem);
    escondeId(DBTVViagem);
}

// Uses DBTVViagem and DBTVCTe without a null check, so montarCTe and montarViagem must have run
// first.
void CTeEDoc::montar() {
    ui::Form* dono = &tela.formulario();
    btnObservacoesViagem = construcao::Cria<ui::Button>(dono, barra.Panel1, "btnObservacoesViagem", "Observações");
    btnObservacoesViagem->setBounds(96, 54, 90, 25);
    btnObservacoesViagem->setVisible(false);
    btnDesfazerFaturamentoCTe =
        construcao::Cria<ui::Button>(dono, barra.Panel1, "btnDesfazerFaturamentoCTe", "Desfazer Manifestação");
    // The row is laid out with gaps of 4: observations end at 96 + 90 = 186, this button spans 190
    // to 330, and the next starts at 334.
    btnDesfazerFaturamentoCTe->setBounds(190, 54, 140, 25);
    btnAverbarSeguro = construcao::Cria<ui::Button>(dono, barra.Panel1, "btnAverbarSeguro", "Averbar Seguro");
    btnAverbarSeguro->setBounds(334, 54, 100, 25);
    btnAverbarSeguroManual = construcao::Cria<ui::Button>(dono, barra.Panel1, "btnAverbarSeguroManual", "Averbar Seguro");
    // Spans 96 to 196, the place of btnObservacoesViagem and the start of the undo button, so it
    // would overlap them if they were shown together.
    btnAverbarSeguroManual->setBounds(96, 54, 100, 25);
    for (ui::Button* b : {btnDesfazerFaturamentoCTe, btnAverbarSeguro, btnAverbarSeguroManual}) b->setVisible(false);
    montaCTeCancelamento();
    montaDacte();
    montaCartaFrete();
    construcao::AoClicar(btnObservacoesViagem, this, &CTeEDoc::btnObservacoesViagemClick);
    // Edits in other columns are ignored; only a change of the SEL mark reaches the trip handler.
    DBTVViagem->OnEditValueChanged = [this](ui::data::GridDBTableView*, ui::data::GridColumn* c) {
        if (c && c->fieldName() == "SEL") cxGridDBTViagemSelPropertiesEditValueChanged(c);
    };
    DBTVCTe->OnEditValueChanged = [this](ui::data::GridDBTableView*, ui::data::GridColumn* c) {
        if (c && c->fieldName() == "SEL") cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(c);
    };
}

// ---- The pages ------------------------------------------------------------------------------

void PaginaCTe::enviar() {
    // The selection is read inside the block, so it runs under the same control as the send
    // itself.
    EDocPagina::enviaComControle(tela, [this] { cte.enviarCTe(cte.selecionarCTe()); });
}

void PaginaCTe::resolver() {
    EDocPagina::comBotoesDesligados(tela, [this] { cte.resolverCTeSelecionados(cte.selecionarCTe()); });
}

// The gateway check comes first; if it throws, the mode is not read. The answer is true only for
// the exact text "NORMAL".
bool PaginaCTe::sondarGateway() {
    tela.cliente().verificarManagerAtivo(ClienteEDoc::TipoDocumento::CTe);
    return cte.retornaModoCTe() == "NORMAL";
}

} // namespace EDoc
