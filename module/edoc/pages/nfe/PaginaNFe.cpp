// The NF-e page of the e-document screen ("NFe"): its tab, on which the
// screen lays its note view, and the note it puts into the selection.
#include "edoc/pages/nfe/PaginaNFe.h"

#include "db/field.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "routines/Funcoes.h"

namespace EDoc {

namespace {

// A column of the note's list: field, title, width.
struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
};
// The order here is the order on the screen. NOME_DEST must stay in the list, because montar looks
// that column up once the grid is filled.
const Coluna kColunasNFe[] = {
    {"ID_NOTA_FISCAL", "ID", 50},          {"TIPO", "Tipo", 60},
    {"ESPECIE", "Esp.", 40},               {"SERIE", "Série", 40},
    {"NUMERO_DOCUMENTO", "Documento", 70}, {"DATA_EMISSAO", "Emissão", 72},
    {"NOME_DEST", "Destinatário", 140},    {"VALOR_TOTAL", "Valor Total", 85},
    {"SITUACAO_NOTA", "Situação", 105},    {"MODO", "Modo", 75},
    {"PROTOCOLO", "Protocolo", 255},
};

} // namespace

// Prepares the list without opening it: the connection is set first, then the query the creator
// supplies. Code that reads lista_ must therefore check that it is active.
PaginaNFe::PaginaNFe(TelaEDoc& t, NotasEDoc& n, const char* sql)
    : PaginaNotas(t, n), lista_("Q_NFe"), fonte_("DS_NFe", &lista_) {
    framework::NaConexaoModulo(lista_);
    lista_.setSql(sql);
    lista_.setCachedUpdates(true);
}

// Builds the tab's controls and stores their pointers, which are not usable before this has run.
// The form is passed as owner to each control and the tab or a panel as its parent. The data
// controls read through fonte_, so they follow the current row of lista_.
void PaginaNFe::montar() {
    using construcao::Cria;
    ui::Form* f = &tela.formulario();
    TabSheetNFe = EDocPagina::criaAba(tela, "TabSheetNFe", "NFe");
    // The access key with its menu, the note, the cancellation.
    Panel4 = Cria<ui::Panel>(f, TabSheetNFe, "Panel4");
    Panel4->setAlign(ui::Align::Bottom);
    Panel4->setHeight(28);
    Panel4->setBevelOuter(ui::BevelCut::None);
    // Starts hidden, like the cancellation group below, so neither takes space from the grid until
    // it is made visible.
    Panel4->setVisible(false);
    GroupCancelamento = Cria<ui::GroupBox>(f, TabSheetNFe, "GroupCancelamento", "Cancelamento");
    GroupCancelamento->setAlign(ui::Align::Bottom);
    GroupCancelamento->setHeight(44);
    LblProtocoloCancelamento = Cria<ui::Label>(f, GroupCancelamento, "LblProtocoloCancelamento", "Protocolo:");
    LblProtocoloCancelamento->setBounds(8, 22, 60, 14);
    DBTextProtocoloCancelamento = Cria<ui::data::DBText>(f, GroupCancelamento, "DBTextProtocoloCancelamento");
    DBTextProtocoloCancelamento->setBounds(72, 22, 320, 14);
    DBTextProtocoloCancelamento->setDataSource(&fonte_);
    DBTextProtocoloCancelamento->setDataField("PROTOCOLO_CANCELAMENTO");
    GroupCancelamento->setVisible(false);
    auto* painelChave = Cria<ui::Panel>(f, TabSheetNFe, "PanelChave");
    painelChave->setAlign(ui::Align::Top);
    painelChave->setHeight(24);
    painelChave->setBevelOuter(ui::BevelCut::None);
    LblChave = Cria<ui::Label>(f, painelChave, "LblChave", "Chave de Acesso:");
    LblChave->setBounds(8, 5, 100, 14);
    DBText4 = Cria<ui::data::DBText>(f, painelChave, "DBText4");
    DBText4->setBounds(112, 5, 360, 14);
    DBText4->setDataSource(&fonte_);
    DBText4->setDataField("CHAVE_ACESSO");
    // Created with the form as owner, which is why the raw pointer is not deleted here.
    PopupMenuChave = new ui::PopupMenu(f);
    PopupMenuChave->setName("PopupMenuChave");
    CopiarChaveAcesso1 = construcao::Item(PopupMenuChave, "CopiarChaveAcesso1", "Copiar Chave Acesso");

    // Takes the room left between the key panel at the top and the bottom panels.
    DBGridNFe = construcao::GradeConsulta(f, TabSheetNFe, "DBGridNFe", &fonte_);
    DBGridNFe->setAlign(ui::Align::Client);
    for (const Coluna& c : kColunasNFe) {
        ui::data::Column* col = DBGridNFe->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
    // A wider window (maximised) gives its room to the recipient's name.
    DBGridNFe->columnByField("NOME_DEST")->setFillsRoom(true);
}

// Puts only the current row of the list under key 1, the key that the tributary-unit query reads.
// With a closed or empty list it adds nothing, and whatever is already under the key stays, since
// clearing it is not done here.
void PaginaNFe::inserirNotasSelecionadas() {
    if (lista_.active() && !lista_.isEmpty())
        Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(lista_.fieldByName("ID_NOTA_FISCAL").value())));
}

} // namespace EDoc
