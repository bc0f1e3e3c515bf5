// The purchase-order page of the e-document screen: its tab and list, its
// opening on the notes of one livestock purchase order and its selection.
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"

#include "core/errors.h"
#include "db/field.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"

namespace EDoc {

// Lists the notes of one livestock purchase order and feeds the ticked ones to the operations that
// the note pages share. montar builds the tab and the grid view, and has to run before
// preparaOrdemCompra, which uses both. That entry opens the list for the order, stops with a
// warning when it is empty, and otherwise sets up the gateway and reads the order's flags into the
// shared notas object. The list's query and data source belong to the page, while the public
// pointers only refer to them.
PaginaOrdemCompra::PaginaOrdemCompra(TelaEDoc& t, NotasEDoc& n) : PaginaNotas(t, n) {
    consulta_ = std::make_unique<db::Query>("Q_OrdemCompra");
    Q_OrdemCompra = consulta_.get();
    framework::NaConexaoModulo(*Q_OrdemCompra);
    Q_OrdemCompra->setCachedUpdates(true);
    Q_OrdemCompra->afterOpen = [](db::DataSet& d) { EDocPagina::formataValores(d); };
    fonte_ = std::make_unique<db::DataSource>("DS_OrdemCompra", Q_OrdemCompra);
    DS_OrdemCompra = fonte_.get();
}

PaginaOrdemCompra::~PaginaOrdemCompra() {
    // Detaches the view before the members are destroyed, as it would otherwise keep a pointer to
    // the freed data source. Without montar there is no view.
    if (DBTVOrdemCompra) DBTVOrdemCompra->setDataSource(nullptr);
}

void PaginaOrdemCompra::montar() {
    TabSheetOrdemCompra = EDocPagina::criaAba(tela, "TabSheetOrdemCompra", "Ordem de Compra");
    GridOrdemCompra =
        criaGradeNotas(tela, TabSheetOrdemCompra, "GridOrdemCompra", "DBTVOrdemCompra", DS_OrdemCompra, DBTVOrdemCompra);
}

void PaginaOrdemCompra::marcar(Marca m) {
    // The last argument is true for every mark except Inverter.
    EDocPagina::marcarPorGrade(Q_OrdemCompra, DBTVOrdemCompra, "NUMERO_DOCUMENTO", "NUMERO_DOCUMENTO", m,
                               m != Marca::Inverter);
}

void PaginaOrdemCompra::inserirNotasSelecionadas() {
    // Ids are added to key 1 without clearing it, so those already stored there stay in the
    // selection.
    for (const core::Variant& id : EDocPagina::selecionados(DBTVOrdemCompra, "ID_NOTA_FISCAL"))
        Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(id)));
}

bool PaginaOrdemCompra::preparaOrdemCompra(int id_ordem_compra) {
    // 1. The purchase-order page alone, without the export, receipts and id column.
    tela.mostrarSomente(TabSheetOrdemCompra);
    barra.btnExportaRomaneioExcel->setVisible(false);
    barra.btnComprovante->setVisible(false);
    // Hidden rather than removed: inserirNotasSelecionadas still reads the ids from this column
    // through the view.
    if (ui::data::GridColumn* id = DBTVOrdemCompra->columnByFieldName("ID_NOTA_FISCAL")) id->setVisible(false);

    // 2. The order's notes.
    Q_OrdemCompra->close();
    // The SQL text is set only once; later openings change just the order parameter, which needs
    // the text to be in place.
    if (Q_OrdemCompra->sql().text().empty()) Q_OrdemCompra->setSql(SQL_eDoc_OrdemCompra);
    Q_OrdemCompra->paramByName("ID_ORDEM_COMPRA_GADO").setAsInteger(id_ordem_compra);
    Q_OrdemCompra->open();
    // Both flags live in notas and outlast one opening. Resetting them before the empty check
    // keeps an order without notes from inheriting the previous order's values.
    notas.V_ValidaSigSifApuracaoFechamentoAbate = false;
    notas.V_ExistGuiaRecolhimento = false;
    if (notas.Panel4) notas.Panel4->setVisible(true);
    if (Q_OrdemCompra->isEmpty()) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return false;
    }

    // 3. The gateway, the certificate, the reasons and the order's two flags.
    tela.setarParametrosEDoc(core::Variant());
    tela.VerificaVencimentoCertificado("nfe");
    db::Query& parametros = tela.cliente().Q_Parametros;
    // When the parameters are closed, empty or null in this column, an empty text is passed on.
    tela.carregarMotivosContingencia(parametros.active() && !parametros.isEmpty() &&
                                             !parametros.fieldByName("edoc_motivos_contingencia").isNull()
                                         ? parametros.fieldByName("edoc_motivos_contingencia").asString()
                                         : std::string());
    notas.apuracaoAbateFechada(id_ordem_compra);
    // The company comes from the current row, which exists because an empty list has already
    // returned above.
    notas.V_ExistGuiaRecolhimento =
        notas.existeGuiaRecolhimento(id_ordem_compra, Q_OrdemCompra->fieldByName("CODIGO_EMPRESA").asFloat());
    return true;
}

void PaginaOrdemCompra::aposGerenciar() {
    // Edit needs a current row, so a closed or empty list is left alone; the emission modes are
    // reloaded regardless.
    if (Q_OrdemCompra->active() && !Q_OrdemCompra->isEmpty()) Q_OrdemCompra->edit();
    notas.carregarModosEmissao();
}

} // namespace EDoc
