// The NFS-e page of the e-document screen: its tab and list, its opening, its
// selection, its buttons, the gateway's fixed NFS-e state and its mode selector.
#include "edoc/pages/nfse/PaginaNFSe.h"

#include "core/errors.h"
#include "db/field.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace EDoc {

// Lists service notes in a grid and answers the screen's shared buttons for them. preparaNFSe is
// the entry: it opens the list for a key, then sets up the gateway and picks the panel for the
// company of the first note. montar has to run before it, because the tab and the grid view are
// null until then. Printing, preview and e-mail go through selecionarNFSe, which turns the grid's
// marked rows into ids under key 1 and reopens the screen's selection query on them. aposGerenciar
// closes the cycle after the modal run.
PaginaNFSe::PaginaNFSe(TelaEDoc& t, NotasEDoc& n) : PaginaNotas(t, n) {
    consulta_ = std::make_unique<db::Query>("Q_NFSe");
    Q_NFSe = consulta_.get();
    framework::NaConexaoModulo(*Q_NFSe);
    Q_NFSe->setCachedUpdates(true);
    Q_NFSe->afterOpen = [](db::DataSet& d) { EDocPagina::formataValores(d); };
    fonte_ = std::make_unique<db::DataSource>("DS_NFSe", Q_NFSe);
    DS_NFSe = fonte_.get();
}

PaginaNFSe::~PaginaNFSe() {
    // The data source is a member and dies right after this body, so the view lets go of it first
    // and is not left with a dangling pointer. The view is still null when montar never ran.
    if (DBTVNFSe) DBTVNFSe->setDataSource(nullptr);
}

void PaginaNFSe::montar() {
    TabSheetNFSe = EDocPagina::criaAba(tela, "TabSheetNFSe", "NFSe");
    // The tab is created first because the grid is placed on it; the last argument receives the
    // new view.
    GridNFSe = criaGradeNotas(tela, TabSheetNFSe, "GridNFSe", "DBTVNFSe", DS_NFSe, DBTVNFSe);
}

bool PaginaNFSe::preparaNFSe(int id_nota_fiscal) {
    // 1. The NFS-e page alone.
    tela.mostrarSomente(TabSheetNFSe);
    barra.btnExportaRomaneioExcel->setVisible(false);
    barra.btnComprovante->setVisible(false);

    // 2. The listed notes.
    Q_NFSe->close();
    if (Q_NFSe->sql().text().empty()) Q_NFSe->setSql(SQL_eDoc_NFSe);
    // Takes the place of the handler set in the constructor, so from here on the list is formatted
    // by Q_NFSeAfterOpen. It has to be assigned before open, which fires it.
    Q_NFSe->afterOpen = [this](db::DataSet& d) { Q_NFSeAfterOpen(d); };
    Q_NFSe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFSe->open();
    barra.Panel1->setVisible(true);
    if (Q_NFSe->isEmpty()) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        // By now the page is already showing; false only tells the caller that there is nothing to
        // manage. The steps below read the company from the current row, so they need at least one
        // note.
        return false;
    }

    // 3. The gateway, the certificate and the contingency reasons.
    tela.setarParametrosEDoc(core::Variant());
    tela.VerificaVencimentoCertificado("nfse");
    db::Query& parametros = tela.cliente().Q_Parametros;
    // A closed or empty parameter query and a null column all end up as an empty text of reasons.
    tela.carregarMotivosContingencia(parametros.active() && !parametros.isEmpty() &&
                                             !parametros.fieldByName("edoc_motivos_contingencia").isNull()
                                         ? parametros.fieldByName("edoc_motivos_contingencia").asString()
                                         : std::string());

    // 4. The gateway's panel for a company that issues electronic documents,
    // else the printing panel.
    db::Query& vendas = tela.parametrosVendas();
    vendas.close();
    vendas.paramByName("CODIGO_EMPRESA").setValue(Q_NFSe->fieldByName("CODIGO_EMPRESA").value());
    vendas.open();
    // Only the value 1 counts as issuing: a missing parameter row, a null or a 0 all lead to the
    // printing panel.
    const bool utilizaNFe = !vendas.isEmpty() && !vendas.fieldByName("UTILIZA_NFE").isNull() &&
                            vendas.fieldByName("UTILIZA_NFE").asInteger() == 1;
    if (utilizaNFe) {
        barra.Panel1->setVisible(true);
        barra.Pnl_Impressao->setVisible(false);
        tela.formulario().setClientHeight(600);
    } else {
        barra.Panel1->setVisible(false);
        barra.Pnl_Impressao->setVisible(true);
        // The window shrinks by the height of the hidden panel: with a panel of 100 the client
        // height becomes 507.
        tela.formulario().setClientHeight(607 - barra.Panel1->height());
        barra.BtnCancelaFormulario->setEnabled(false);
    }
    carregarModos();
    return true;
}

// A closed or empty list is not put in edit, since it has no row to edit; the modes are reloaded
// in either case.
void PaginaNFSe::aposGerenciar() {
    // 5. Afterwards the list stays in edit and the modes are Normal only.
    if (Q_NFSe->active() && !Q_NFSe->isEmpty()) Q_NFSe->edit();
    carregarModos();
}

void PaginaNFSe::carregarModos() {
    barra.comboModo->items().clear();
    barra.comboModo->items().add("Normal");
    // Selected after the item is added, as index 0 exists only from then on.
    barra.comboModo->setItemIndex(0);
}

void PaginaNFSe::Q_NFSeAfterOpen(db::DataSet& DataSet) {
    if (db::Field* f = DataSet.findField("VALOR_TOTAL")) f->setDisplayFormat("#,0.00");
}

// ---- Selection -------------------------------------------------------------------------------

void PaginaNFSe::inserirNotasSelecionadas() {
    if (!Q_NFSe->active() || Q_NFSe->isEmpty()) return;
    Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(Q_NFSe->fieldByName("ID_NOTA_FISCAL").value())));
    // The receivable is optional: the column may be absent from the list or null for this note,
    // and then key 10 receives nothing.
    const db::Field* titulo = Q_NFSe->findField("SEQUENCIAL_TITULO_RECEBER");
    if (titulo && !titulo->isNull()) Funcoes::InsereClausulaIn(10, core::Variant(campos::numero(titulo->value())));
}

db::Query* PaginaNFSe::selecionarNFSe() {
    // Cleared first, so ids of an earlier selection do not mix with the rows marked now.
    Funcoes::LimpaClausulaIn(1);
    for (const core::Variant& id : EDocPagina::selecionados(DBTVNFSe, "ID_NOTA_FISCAL"))
        Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(id)));
    db::Query& notasSelecionadas = tela.notasSelecionadas();
    notasSelecionadas.close();
    // Closed and opened again because an open query would still hold the rows read under the
    // previous key 1.
    notasSelecionadas.open();
    return &notasSelecionadas;
}

// ---- The action panel --------------------------------------------------------------------------

void PaginaNFSe::imprimir() {
    // The selection is handed over as a function, so key 1 is rewritten when notas calls it and
    // not before; reenviarEmail, by contrast, selects at once.
    notas.imprimir([this] { return selecionarNFSe(); }, true);
}

void PaginaNFSe::preview() {
    notas.preview([this] { return selecionarNFSe(); }, true);
}

void PaginaNFSe::reenviarEmail() { notas.reenviarEmailNFSe(*selecionarNFSe()); }

void PaginaNFSe::exportarXml() { notas.exportarXml(true); }

// ---- The gateway's state -----------------------------------------------------------------------

void PaginaNFSe::atualizarStatusServico() {
    // The button doubles as the guard: it is disabled below, so further calls do nothing until
    // other code enables it again.
    if (!barra.btnAtualizaStatus->enabled()) return;
    tela.exibirFalhaComunicacao(false);
    barra.btnAtualizaStatus->setEnabled(false);
    barra.lblAmbiente->setCaption("Produção");
    barra.comboModo->setItemIndex(0);
    barra.comboModo->setEnabled(false);
    barra.GroupBoxMotivoContingencia->setVisible(false);
    barra.lblSefaz->setCaption("-");
    barra.lblScan->setCaption("-");
    barra.TimerAtualizaStatus->setEnabled(false);
}

} // namespace EDoc
