// The shipping-list page of the e-document screen: its tab and list, its
// opening on the notes of the listed shipping lists, its list's events, its
// selection and its buttons.
#include "edoc/pages/romaneio/PaginaRomaneio.h"

#include "core/errors.h"
#include "db/field.h"
#include "db/params.h"
#include "edoc/pages/KitSelecao.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/operations/U_ImprimeDocumento.h"
#include "framework/CamposLinha.h"
#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// The commitment term through the document print form, without showing it.
void imprimeTermo(double id_documento, const std::string& romaneios) {
    // The form is a raw pointer released by hand, so both ways out free it: the catch frees it and
    // passes the error on, and the normal path frees it at the end.
    auto* form = new TF_ImprimeDocumento(&ui::application());
    try {
        db::Params parametros;
        db::Param& p = parametros.add("SEQUENCIAL_ROMANEIO", db::FieldType::String, db::ParamType::Input);
        p.setValue(core::Variant(romaneios));
        form->ImprimeDocumentoSemTela(id_documento, parametros, form->B_Visualiza);
    } catch (...) {
        form->free();
        throw;
    }
    form->free();
}

} // namespace

namespace EDoc {

// Ties the list to its two neighbours: cte receives the trip data of the current shipping list and
// mdfe is asked about its manifest. Both are kept as references and have to outlive the page. The
// Q_ and DS_ pointers only refer to objects that the unique_ptr members own.
PaginaRomaneio::PaginaRomaneio(TelaEDoc& t, NotasEDoc& n, CTeEDoc& c, PaginaMDFe& m)
    : PaginaNotas(t, n), cte(c), mdfe(m) {
    consulta_ = std::make_unique<db::Query>("Q_Romaneio");
    Q_Romaneio = consulta_.get();
    framework::NaConexaoModulo(*Q_Romaneio);
    // Edits to the rows, such as the ticks set by marcar, stay in the query's cache instead of
    // going to the database one by one.
    Q_Romaneio->setCachedUpdates(true);
    // Its money in the Brazilian format (the opening adds its own steps).
    Q_Romaneio->afterOpen = [](db::DataSet& d) { EDocPagina::formataValores(d); };
    fonte_ = std::make_unique<db::DataSource>("DS_Romaneio", Q_Romaneio);
    DS_Romaneio = fonte_.get();
    controle_ = std::make_unique<db::Query>("Q_VerificaControle");
    Q_VerificaControle = controle_.get();
    framework::NaConexaoModulo(*Q_VerificaControle);
    Q_VerificaControle->setSql(SQL_eDoc_VerificaControle);
    // The retained ICMS ST control of the list's current outgoing note.
    Q_VerificaControle->beforeOpen = [this](db::DataSet&) {
        // Stays null when the list is closed or empty or lacks the column, and the null is then
        // bound. Because the parameter is filled here, whoever opens the query need not set it.
        core::Variant nota;
        if (Q_Romaneio->active() && !Q_Romaneio->isEmpty())
            if (const db::Field* f = Q_Romaneio->findField("SEQUENCIAL_NOTA_SAIDA")) nota = f->value();
        Q_VerificaControle->paramByName("P_NOTA_SAIDA").setValue(nota);
    };
}

PaginaRomaneio::~PaginaRomaneio() {
    // The view must not keep the data source, which is destroyed with the members after this body;
    // it is null if montar never ran.
    if (DBTVRomaneio) DBTVRomaneio->setDataSource(nullptr);
}

void PaginaRomaneio::montar() {
    TabSheetRomaneio = EDocPagina::criaAba(tela, "TabSheetRomaneio", "Romaneio");
    // The shipping-list notes add how each is charged and the list's billing marks.
    GridRomaneio = EDocPagina::criaGrade(tela, TabSheetRomaneio, "GridRomaneio", "DBTVRomaneio", DS_Romaneio,
                                         {{"ID_NOTA_FISCAL", "ID", 60},
                                          {"NUMERO_DOCUMENTO", "Documento", 80},
                                          {"SERIE", "Série", 40},
                                          {"NOME_DEST", "Destinatário", 220},
                                          {"VALOR_TOTAL", "Valor Total", 90},
                                          {"SITUACAO_NOTA", "Situação", 130},
                                          {"MODO", "Modo", 100},
                                          {"REENTREGA", "Reentrega", 70},
                                          {"ESPECIE_COBRANCA", "Espécie Cobrança", 130},
                                          {"BANCO", "Banco", 130},
                                          {"DISTRIBUIR", "Distribuir", 65},
                                          {"MARCHANT", "Marchant", 65},
                                          {"DUPLICATA", "Duplicata", 65}},
                                         DBTVRomaneio);
}

void PaginaRomaneio::marcar(Marca m) {
    db::Query* l = Q_Romaneio;
    if (!l->active()) return;
    // Setting or clearing marks starts from freshly read rows. Inverter skips the reload, since it
    // needs the current SEL values to flip them.
    if (m != Marca::Inverter) {
        l->close();
        l->open();
    }
    // Rows inside collapsed groups would be missing from expandedRows, so all groups are opened
    // first.
    DBTVRomaneio->fullExpand();
    ui::data::GridColumn* col = DBTVRomaneio->columnByFieldName("ID_NOTA_FISCAL");
    if (!col) return;
    // The keys are copied before anything is marked because locate moves the query's cursor. Group
    // rows are left out, so the limit below counts notes only.
    std::vector<core::Variant> chaves;
    for (const ui::data::ViewRow& r : DBTVRomaneio->expandedRows())
        if (r.kind == ui::data::ViewRow::Kind::Data) chaves.push_back(DBTVRomaneio->value(r.record, col));
    std::size_t limite = chaves.size();
    // Asked only above 50 notes. With 120 notes, yes clears them all and marks the first 50 of the
    // grid, while no marks all 120; with exactly 50 there is no question.
    if (m == Marca::Todos && chaves.size() > 50 &&
        ui::messageDlgCaption("Atenção", "Deseja selecionar apenas as 50 primeiras NFe´s ?",
                              ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes) {
        // The rows past the fiftieth are not visited by the loop below, so their marks are cleared
        // here.
        for (l->first(); !l->eof(); l->next()) EDocPagina::defineSel(*l, 0);
        limite = 50;
    }
    for (std::size_t i = 0; i < limite; ++i) {
        // A key that is no longer in the query is skipped, and the rest are still marked.
        if (!l->locate("ID_NOTA_FISCAL", chaves[i])) continue;
        int valor = m == Marca::Todos ? 1 : 0;
        // Only "1" counts as marked; any other content turns into 1.
        if (m == Marca::Inverter) valor = l->fieldByName("SEL").asString() == "1" ? 0 : 1;
        EDocPagina::defineSel(*l, valor);
    }
}

void PaginaRomaneio::inserirNotasSelecionadas() {
    // Counted afresh on each call, so the number belongs to this selection alone.
    V_QtdeReentradaSelecionado = 0;
    std::vector<std::string> reentrega;
    const std::vector<core::Variant> ids =
        EDocPagina::selecionados(DBTVRomaneio, "ID_NOTA_FISCAL", "REENTREGA", &reentrega);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Funcoes::InsereClausulaIn(1, core::Variant(campos::numero(ids[i])));
        // The texts run parallel to the ids, index by index. Rows with "Sim", "Não", "Sim" give a
        // count of 2.
        if (reentrega[i] == "Sim") ++V_QtdeReentradaSelecionado;
    }
}

// Puts the shared action panel into this page's state each time the user turns to it. The gateway
// parameters are set before the emission modes and the service status are refreshed.
void PaginaRomaneio::aoMostrar() {
    for (ui::Button* b : {barra.btnComprovante, barra.btnDocumentos, barra.btnTermoCompromisso, barra.btnPreview,
                          barra.btnExporta, barra.btnInutiliza})
        b->setVisible(true);
    barra.btnEncerra->setVisible(false);
    barra.BtnCertificados->setVisible(false);
    tela.posicionaImpressao("DANFE", 273);
    tela.setarParametrosEDoc(core::Variant());
    notas.carregarModosEmissao();
    tela.atualizarStatusFacade();
}

// Takes no key, unlike the entries of the other pages: the SQL itself decides which shipping lists
// are read. It returns false on an empty list without a warning of its own, and semGateway then
// stays false.
bool PaginaRomaneio::preparaRomaneio() {
    ui::Form& f = tela.formulario();
    // 1. The shipping-list page alone, with its export and receipt buttons.
    tela.mostrarSomente(TabSheetRomaneio);
    barra.btnExportaRomaneioExcel->setVisible(true);
    barra.btnComprovante->setVisible(true);
    if (notas.Panel4) notas.Panel4->setVisible(true);
    // The buttons belong to the shared panel, so a handler is attached only where none is set and
    // an existing one is kept.
    if (!barra.btnExportaRomaneioExcel->OnClick)
        construcao::AoClicar(barra.btnExportaRomaneioExcel, this, &PaginaRomaneio::btnExportaRomaneioExcelClick);
    if (!barra.btnTermoCompromisso->OnClick)
        construcao::AoClicar(barra.btnTermoCompromisso, this, &PaginaRomaneio::btnTermoCompromissoClick);
    // The billing undo, at the right end of the auxiliary buttons' row: its
    // strip keeps to the panel's right edge whatever the window's width.
    if (!btnDesfazer) {
        pnlDesfazer = construcao::Cria<ui::Panel>(&f, barra.btnExportaRomaneioExcel->parent(), "pnlDesfazer");
        pnlDesfazer->setAlign(ui::Align::Right);
        pnlDesfazer->setWidth(158);
        pnlDesfazer->setBevelOuter(ui::BevelCut::None);
        btnDesfazer = construcao::Cria<ui::Button>(&f, pnlDesfazer, "btnDesfazer", "Desfazer Faturamento");
        // The button is 150 wide in a strip of 158, which leaves 8 pixels free at the right edge.
        btnDesfazer->setBounds(0, barra.btnExportaRomaneioExcel->top(), 150, barra.btnExportaRomaneioExcel->height());
        construcao::AoClicar(btnDesfazer, this, &PaginaRomaneio::btnDesfazerClick);
    }
    pnlDesfazer->setVisible(true);
    btnDesfazer->setVisible(true);
    // Falls back to the local printing function only when no other one was assigned before.
    if (!imprimirTermoCompromisso) imprimirTermoCompromisso = imprimeTermo;

    // 2. The listed notes and the settings of their company.
    Q_Romaneio->close();
    if (Q_Romaneio->sql().text().empty()) Q_Romaneio->setSql(SQL_eDoc_Romaneio);
    // Replaces the constructor's handler, so the formats now come from Q_RomaneioAfterOpen. Both
    // events are assigned before open so that they already apply to this reading.
    Q_Romaneio->afterOpen = [this](db::DataSet& d) { Q_RomaneioAfterOpen(d); };
    Q_Romaneio->afterScroll = [this](db::DataSet& d) { Q_RomaneioAfterScroll(d); };
    Q_Romaneio->open();
    // An empty list gives a null company. The parameter queries still run with it, so they do not
    // keep the rows of the company handled before.
    const core::Variant empresa =
        Q_Romaneio->isEmpty() ? core::Variant() : Q_Romaneio->fieldByName("CODIGO_EMPRESA").value();
    db::Query& parametros = tela.cliente().Q_Parametros;
    parametros.close();
    parametros.paramByName("codigo_empresa").setValue(empresa);
    parametros.open();
    const bool utilizaNFe = notas.lerParametrosVendas(empresa);
    // Cleared before the empty check, so true always means that notes are listed and their company
    // does not issue NF-e.
    semGateway = false;
    if (Q_Romaneio->isEmpty()) return false;
    semGateway = !utilizaNFe;

    // 3. The gateway's panel for a company that issues NF-e, else the printing panel.
    if (!utilizaNFe) {
        barra.Panel1->setVisible(false);
        barra.pnlVerificaCertificado->setVisible(false);
        barra.Pnl_Impressao->setVisible(true);
        // The height gives back the room of the hidden panel: 607 less a panel of 100 leaves 507.
        f.setClientHeight(607 - barra.Panel1->height());
        barra.BtnCancelaFormulario->setEnabled(false);
    } else {
        barra.pnlVerificaCertificado->setVisible(true);
        tela.setarParametrosEDoc(core::Variant());
        tela.VerificaVencimentoCertificado("nfe");
        tela.carregarMotivosContingencia(parametros.active() && !parametros.isEmpty() &&
                                                 !parametros.fieldByName("edoc_motivos_contingencia").isNull()
                                             ? parametros.fieldByName("edoc_motivos_contingencia").asString()
                                             : std::string());
        barra.Panel1->setVisible(true);
        barra.Pnl_Impressao->setVisible(false);
        f.setClientHeight(600);
    }
    // The first row's shipping list is looked up explicitly. Q_RomaneioAfterOpen has already
    // stored it as the selected one, so the scroll handler would return early for it.
    Q_Romaneio->first();
    const double primeiro = campos::numeroLinha(*Q_Romaneio, "SEQUENCIAL_ROMANEIO");
    verificarViagemRomaneio(primeiro);
    verificarMDFe(primeiro);
    return true;
}

// Puts the list in edit only when it has a current row; the emission modes are reloaded in any
// case.
void PaginaRomaneio::aposGerenciar() {
    if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) Q_Romaneio->edit();
    notas.carregarModosEmissao();
}

void PaginaRomaneio::verificarMDFe(double sequencial_romaneio) {
    // An assigned hook takes over the check completely; otherwise the manifest page does it, with
    // the number cut to an integer.
    if (aoVerificarMDFeViagem) aoVerificarMDFeViagem(sequencial_romaneio, 0);
    else mdfe.verificarMDFeViagem(static_cast<int>(sequencial_romaneio), 0);
}

void PaginaRomaneio::Q_RomaneioAfterOpen(db::DataSet& DataSet) {
    if (db::Field* f = DataSet.findField("VALOR_TOTAL")) f->setDisplayFormat("#,0.00");
    if (db::Field* f = DataSet.findField("PESO_BRUTO")) f->setDisplayFormat("#,0.000");
    // Remembers the list of the row the query opens on, which is what the scroll handler compares
    // against.
    v_sequencial_romaneio_selecionado = campos::numeroLinha(DataSet, "SEQUENCIAL_ROMANEIO");
}

void PaginaRomaneio::Q_RomaneioAfterScroll(db::DataSet& DataSet) {
    // Moving inside one shipping list looks nothing up again.
    const double romaneio = campos::numeroLinha(DataSet, "SEQUENCIAL_ROMANEIO");
    // With rows of lists 10, 10 and 11, moving to the second row does nothing and moving to the
    // third runs both lookups. The new number is stored before them, so a repeated scroll event
    // for the same list stops here.
    if (romaneio == v_sequencial_romaneio_selecionado) return;
    v_sequencial_romaneio_selecionado = romaneio;
    verificarViagemRomaneio(romaneio);
    verificarMDFe(romaneio);
}

void PaginaRomaneio::verificarViagemRomaneio(double sequencial_romaneio) {
    // The CT-e trips of the shipping list's notes: while this query has rows the
    // CT-e send checks their NF-e and the billing undo takes the shipping list's.
    db::Query& q = *cte.Q_VerificaFat_NFe_CTe;
    q.close();
    q.paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    q.open();
    // Without trips the fields below keep the values of the last list that had some, so they say
    // something about the current list only while this query has rows.
    if (q.isEmpty()) return;
    q.first();
    // Read by position: the first column of that query has to remain the trip's id.
    v_id_viagem_romaneio = q.field(0).asFloat();
    cte.v_sequencial_romaneio_viagem = sequencial_romaneio;
    // Its trips on the trip page.
    cte.habilitaEdoc_Nfe_Cte(static_cast<int>(sequencial_romaneio));
}

void PaginaRomaneio::btnExportaRomaneioExcelClick(ui::Component*) {
    if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) Funcoes::ExportaGridExcel(GridRomaneio);
}

void PaginaRomaneio::btnTermoCompromissoClick(ui::Component*) {
    // 1, 2. The company's commitment-term model.
    auto termo = framework::ConsultaModulo(
        "SELECT ID_DOCUMENTO_TERMO_COMPROMISSO FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "Q_TermoCompromisso");
    // The button is shared, so the company comes from the list of the active page, and from this
    // page's list when there is none.
    db::Query* l = tela.listaAtiva();
    if (!l) l = Q_Romaneio;
    termo->paramByName("CODIGO_EMPRESA")
        .setValue(l->active() && !l->isEmpty() ? l->fieldByName("CODIGO_EMPRESA").value() : core::Variant());
    termo->open();
    // A missing parameter row and a null model are treated alike. A closed or empty list ends here
    // too, as its null company matches no row.
    if (termo->isEmpty() || termo->field(0).isNull()) {
        ui::messageDlg("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                       "Comerciais aba Faturamento. Verifique!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        // Leaves the handler before the selection is touched or anything is printed.
        throw core::Abort();
    }
    const double documento = termo->field(0).asFloat();
    // 3, 4. The distinct shipping lists of the marked notes, joined by CR LF.
    tela.selecionarNFe();
    auto romaneios = framework::ConsultaModulo(
        "SELECT DISTINCT V.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
        " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
        " ORDER BY V.SEQUENCIAL_ROMANEIO",
        "Q_RomaneiosTermo");
    romaneios->open();
    std::string texto;
    // The break goes before every number except the first, so lists 101 and 102 become "101", CR
    // LF, "102" with nothing trailing.
    for (romaneios->first(); !romaneios->eof(); romaneios->next())
        texto += (texto.empty() ? "" : "\r\n") + romaneios->field(0).asString();
    // 5. The model printed with them.
    if (!texto.empty() && imprimirTermoCompromisso) imprimirTermoCompromisso(documento, texto);
}

// Looks for an order item of the shipping list that has a lot of the same product as the stock
// account it was drawn from. The inner joins also drop items whose material has no item type.
bool PaginaRomaneio::romaneioComReclassificacao(double sequencial_romaneio) {
    auto q = framework::ConsultaModulo(
        "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P\n"
        "  JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
        "  JOIN VELTA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA\n"
        "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO\n"
        "  JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
        "  JOIN VELTA_FIS.TIPO_ITEM_EFD T ON T.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD\n"
        " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_PEDIDO_LOTE L\n"
        "                WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
        "                  AND L.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO)",
        "Q_RomaneioReclassificacao");
    q->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    q->open();
    // COUNT without grouping returns one row even when nothing matches, so the answer rests on the
    // number: 0 gives false, 1 or more gives true.
    return !q->isEmpty() && q->field(0).asInteger() > 0;
}

} // namespace EDoc
