/*
 * Runs the dialog that collects what the cancellation of the selected notes needs: a
 * justification, the motive, and either a physical reception or a destination order for goods
 * already shipped. It works on the selection query of the screen that opened it, which it filters
 * and watches while open and gives back unfiltered. FormShow decides which panels apply; one
 * document with reader items is answered in the edits, several in the rows of the grid. Box
 * transfers take effect at once, so they are remembered and undone when the destination or motive
 * changes or the dialog is left. OK checks everything again before handing the answers to that
 * screen.
 */
#include "U_eDocCancelamento.h"

#include "Construcao.h"
#include "core/ascii.h"
#include "core/errors.h"
#include "core/utf.h"
#include "edoc/TelaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "framework/U_PesquisaGlobal5.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"

// Set by the constructor and cleared by the destructor of the same dialog, so it points to the
// dialog built last or to nothing.
TF_eDocCancelamento* F_eDocCancelamento = nullptr;

namespace {

// The number typed in an edit; 0 when empty or not a number.
int numeroDe(const ui::Edit* e) {
    const std::string t = core::trim(e->text());
    if (t.empty()) return 0;
    // Signs, points and inner blanks make the text no number: "-5" and "1.5" both give 0.
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    // Digits alone can still be too many for an int. "99999999999" makes stoi throw and counts as
    // 0, like an empty edit.
    try {
        return std::stoi(t);
    } catch (const std::exception&) {
        return 0;
    }
}

void aviso(const std::string& m) { ui::messageDlg(m, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK); }

// The transfer screen for one use, released in every case.
template <class Acao>
bool comTelaTransferencia(ui::Component* dono, Acao acao) {
    // The global pointer is set while acao runs and cleared before the screen is freed, also when
    // acao throws, so it is not left pointing to a freed screen. The exception goes on to the
    // caller after that.
    auto* t = new TF_ExportacaoProdutosExpedidos(dono);
    F_ExportacaoProdutosExpedidos = t;
    bool r = false;
    try {
        r = acao(*t);
    } catch (...) {
        F_ExportacaoProdutosExpedidos = nullptr;
        t->free();
        throw;
    }
    F_ExportacaoProdutosExpedidos = nullptr;
    t->free();
    return r;
}

const char* const kTransferenciaIncompleta =
    "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o "
    "Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição\"";

} // namespace

// Builds the controls and wires their handlers. Which of them show or can be used is settled in
// FormShow, after the selection has been looked at.
TF_eDocCancelamento::TF_eDocCancelamento(EDoc::TelaEDoc& tela)
    : TF_Single_Form5(&tela.formulario()), tela_(tela) {
    setName("F_eDocCancelamento");
    setCaption("Cancelamento");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(560);
    setClientHeight(380);
    F_eDocCancelamento = this;

    // The two buttons trade places: the inherited B_Sair becomes OK and runs SpeedButton3Click,
    // which confirms, while SpeedButton3 becomes "Sair" and runs B_SairClick. Go by the wiring
    // here and not by the handler names.
    B_Sair->setCaption("&OK");
    B_Sair->setHint("Confirma os dados");
    construcao::AoClicar(B_Sair, this, &TF_eDocCancelamento::SpeedButton3Click);
    SpeedButton3 = construcao::BotaoComDica(this, ToolBar1, "SpeedButton3", "&Sair", "Fecha a tela");
    construcao::AoClicar(SpeedButton3, this, &TF_eDocCancelamento::B_SairClick);

    // The grid shows the screen's own query through this source, so what is typed in a row is
    // written straight into the screen's selection. The dialog owns the source but not the query.
    fonte_ = std::make_unique<db::DataSource>("dtsDocumentosComLeitor", &tela_.notasSelecionadas());
    dtsDocumentosComLeitor = fonte_.get();

    using construcao::Cria;
    auto* justificativa = Cria<ui::GroupBox>(this, this, "grpJustificativa", " Justificativa ");
    justificativa->setAlign(ui::Align::Top);
    justificativa->setHeight(110);
    MemoJustificativaCancelamento = Cria<ui::Memo>(this, justificativa, "MemoJustificativaCancelamento");
    MemoJustificativaCancelamento->setAlign(ui::Align::Client);

    pnlMotivoCancelamento = Cria<ui::Panel>(this, this, "pnlMotivoCancelamento");
    pnlMotivoCancelamento->setAlign(ui::Align::Top);
    pnlMotivoCancelamento->setHeight(30);
    pnlMotivoCancelamento->setBevelOuter(ui::BevelCut::None);
    rdbDesistenciaVenda = Cria<ui::RadioButton>(this, pnlMotivoCancelamento, "rdbDesistenciaVenda",
                                                "Desistência da Venda");
    rdbDesistenciaVenda->setBounds(8, 6, 160, 17);
    // Checked before the click handlers are attached below, so the motive steps do not run while
    // the later panels are still missing.
    rdbDesistenciaVenda->setChecked(true);
    rdbNovoFaturamento = Cria<ui::RadioButton>(this, pnlMotivoCancelamento, "rdbNovoFaturamento", "Novo Faturamento");
    rdbNovoFaturamento->setBounds(180, 6, 160, 17);
    construcao::AoClicar(rdbDesistenciaVenda, this, &TF_eDocCancelamento::rdbDesistenciaVendaClick);
    construcao::AoClicar(rdbNovoFaturamento, this, &TF_eDocCancelamento::rdbNovoFaturamentoClick);

    pnlRecepcaoFisica = Cria<ui::Panel>(this, this, "pnlRecepcaoFisica");
    pnlRecepcaoFisica->setAlign(ui::Align::Top);
    pnlRecepcaoFisica->setHeight(32);
    pnlRecepcaoFisica->setBevelOuter(ui::BevelCut::None);
    Cria<ui::Label>(this, pnlRecepcaoFisica, "lblRecepcaoFisica", "Recepção Física:")->setBounds(8, 9, 100, 14);
    edtRecepcaoFisica = Cria<ui::Edit>(this, pnlRecepcaoFisica, "edtRecepcaoFisica");
    edtRecepcaoFisica->setBounds(112, 5, 100, 21);
    spBtnPesquisaRecepFisica = construcao::BotaoComDica(this, pnlRecepcaoFisica, "spBtnPesquisaRecepFisica", "",
                                                        "Pesquisa a Recepção Física");
    spBtnPesquisaRecepFisica->setGlyphKind(ui::GlyphKind::Search);
    spBtnPesquisaRecepFisica->setBounds(214, 4, 23, 23);
    construcao::Liga(edtRecepcaoFisica->OnExit, this, &TF_eDocCancelamento::edtRecepcaoFisicaExit);
    construcao::AoClicar(spBtnPesquisaRecepFisica, this, &TF_eDocCancelamento::spBtnPesquisaRecepFisicaClick);

    pnlPedidoDestino = Cria<ui::Panel>(this, this, "pnlPedidoDestino");
    pnlPedidoDestino->setAlign(ui::Align::Top);
    pnlPedidoDestino->setHeight(32);
    pnlPedidoDestino->setBevelOuter(ui::BevelCut::None);
    Cria<ui::Label>(this, pnlPedidoDestino, "lblPedidoDestino", "Pedido Destino:")->setBounds(8, 9, 100, 14);
    edtPedidoDestino = Cria<ui::Edit>(this, pnlPedidoDestino, "edtPedidoDestino");
    edtPedidoDestino->setBounds(112, 5, 100, 21);
    spBtnPesquisaPedidoDestino = construcao::BotaoComDica(this, pnlPedidoDestino, "spBtnPesquisaPedidoDestino", "",
                                                          "Pesquisa o Pedido de Destino");
    spBtnPesquisaPedidoDestino->setGlyphKind(ui::GlyphKind::Search);
    spBtnPesquisaPedidoDestino->setBounds(214, 4, 23, 23);
    btnTranferenciaExpedicao =
        Cria<ui::Button>(this, pnlPedidoDestino, "btnTranferenciaExpedicao", "Transferir Expedição");
    btnTranferenciaExpedicao->setBounds(250, 4, 140, 25);
    construcao::Liga(edtPedidoDestino->OnExit, this, &TF_eDocCancelamento::edtPedidoDestinoExit);
    construcao::AoClicar(spBtnPesquisaPedidoDestino, this, &TF_eDocCancelamento::spBtnPesquisaPedidoDestinoClick);
    // F3 in an edit runs its search while the search can be used.
    edtRecepcaoFisica->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && spBtnPesquisaRecepFisica->enabled()) spBtnPesquisaRecepFisica->click();
    };
    edtPedidoDestino->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && spBtnPesquisaPedidoDestino->enabled()) spBtnPesquisaPedidoDestino->click();
    };
    construcao::AoClicar(btnTranferenciaExpedicao, this, &TF_eDocCancelamento::btnTranferenciaExpedicaoClick);

    pnlRealizouTransferencia = Cria<ui::Panel>(this, this, "pnlRealizouTransferencia");
    pnlRealizouTransferencia->setAlign(ui::Align::Top);
    pnlRealizouTransferencia->setHeight(26);
    pnlRealizouTransferencia->setBevelOuter(ui::BevelCut::None);
    ckbRealizaTransferencia = Cria<ui::CheckBox>(this, pnlRealizouTransferencia, "ckbRealizaTransferencia",
                                                 "Realizou Transferência dos Produtos Expedidos");
    ckbRealizaTransferencia->setBounds(8, 4, 320, 17);
    // The user cannot tick it. It shows the result of the last transfer, and SpeedButton3Click
    // takes it as proof that the transfer is complete.
    ckbRealizaTransferencia->setEnabled(false);

    pnlDocumentosItensLeitor = Cria<ui::Panel>(this, this, "pnlDocumentosItensLeitor");
    pnlDocumentosItensLeitor->setAlign(ui::Align::Client);
    pnlDocumentosItensLeitor->setBevelOuter(ui::BevelCut::None);
    grpBoxVariasNotasSelecionadas =
        Cria<ui::GroupBox>(this, pnlDocumentosItensLeitor, "grpBoxVariasNotasSelecionadas", " Documentos com Leitor ");
    grpBoxVariasNotasSelecionadas->setAlign(ui::Align::Client);
    cxGrid2Level1NotasFat = Cria<ui::data::DBGrid>(this, grpBoxVariasNotasSelecionadas, "cxGrid2Level1NotasFat");
    cxGrid2Level1NotasFat->setAlign(ui::Align::Client);
    cxGrid2Level1NotasFat->setDataSource(dtsDocumentosComLeitor);
    // The handlers and the configura methods address the columns by position: 1 is the reception,
    // 2 the destination order, 3 the finished mark and 4 the button. A column added in between
    // shifts them.
    ui::data::Column* c = cxGrid2Level1NotasFat->addColumn("NUMERO_DOCUMENTO", "Documento");
    c->setWidth(80);
    c->setReadOnly(true);
    cxGrid2Level1NotasFat->addColumn("ID_RECEPCAO_PRODUTO", "Recepção Física")->setWidth(110);
    cxGrid2Level1NotasFat->addColumn("SEQUENCIAL_PEDIDO_DESTINO", "Pedido Destino")->setWidth(110);
    c = cxGrid2Level1NotasFat->addColumn("FINALIZADA_TRANFERENCIA_PEDIDO", "Transferência Expedição");
    c->setWidth(150);
    c->setCheckBox("1", "0");
    c->setReadOnly(true);
    c = cxGrid2Level1NotasFat->addColumn("BOTAO_TRANFERENCIA_PEDIDO", "Transferir");
    c->setWidth(70);
    c->setReadOnly(true);
    // The button column moves the row's boxes; the edit buttons of the
    // reception and destination columns search.
    cxGrid2Level1NotasFat->OnCellClick = [this](ui::Component*, ui::data::Column* coluna) {
        if (coluna && coluna == cxGrid2Level1NotasFat->column(4)) transferirLinha();
    };
    // Enter in the motive's column runs the row's checks and moves to the next one.
    cxGrid2Level1NotasFat->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        // Enter acts in the one column that belongs to the motive, 1 for the reception or 2 for
        // the destination. Elsewhere the key is left to the grid.
        if (k != ui::VK_RETURN) return;
        const int coluna = cxGrid2Level1NotasFat->selectedIndex();
        const bool desistencia = rdbDesistenciaVenda->checked();
        if ((desistencia && coluna != 1) || (!desistencia && coluna != 2)) return;
        k = 0;
        // The value still in the cell editor must be posted first, since the checks read the
        // fields of the query. A refused row keeps the cursor.
        confirmaEdicaoGrade();
        if (!(desistencia ? ValidarRecepcaoFisica() : conferePedidoLinha())) return;
        // The row has just been checked, so the move is made quietly; otherwise leaving it would
        // run the same checks a second time.
        Quieto q(quieto_);
        tela_.notasSelecionadas().next();
    };
    // A reception typed into a row, and the row reached, are checked at once.
    fonte_->addObserver([this](db::DataEvent e, db::Field* f) {
        // Applies to the motive "Desistência da Venda" with the grid showing; the other motive is
        // handled when a row is left, in vigia. The quiet counter keeps the dialog's own loops and
        // posts from raising warnings.
        if (!vigiando_ || quieto_ > 0 || !pnlDocumentosItensLeitor->visible() || !rdbDesistenciaVenda->checked())
            return;
        const bool recepcao = e == db::DataEvent::RecordChanged && f && core::ascii::equalNoCase(f->fieldName(), "ID_RECEPCAO_PRODUTO");
        // The answer is dropped on purpose: the user is warned, but the number stays in the row.
        // SpeedButton3Click runs the same check and refuses there.
        if (recepcao || e == db::DataEvent::Scrolled) ValidarRecepcaoFisica();
    });
    cxGrid2Level1NotasFat->OnEditButtonClick = [this](ui::Component*) {
        if (rdbDesistenciaVenda->checked())
            spBtnPesquisaRecepFisicaClick(cxGrid2Level1NotasFat);
        else
            spBtnPesquisaPedidoDestinoClick(cxGrid2Level1NotasFat);
    };

    construcao::Liga(OnShow, this, &TF_eDocCancelamento::FormShow);
    OnCloseQuery = [this](ui::Component* c, bool& pode) { FormCloseQuery(c, pode); };
}

TF_eDocCancelamento::~TF_eDocCancelamento() {
    // The scroll handler set by vigia points to this dialog while the query belongs to the screen.
    // The query must get its earlier handler back before the dialog is gone.
    vigia(false);
    if (cxGrid2Level1NotasFat) cxGrid2Level1NotasFat->setDataSource(nullptr);
    if (F_eDocCancelamento == this) F_eDocCancelamento = nullptr;
}

double TF_eDocCancelamento::origem() const {
    // Gives the order of the current row, or 0 when the selection is closed or empty. In the case
    // of one document the filter leaves just that row, so the current row is the right one.
    db::Query* q = &tela_.notasSelecionadas();
    return q->active() && !q->isEmpty() ? campos::inteiro(*q, "SEQUENCIAL_PEDIDO") : 0;
}

// ---- Opening --------------------------------------------------------------------------------

void TF_eDocCancelamento::FormShow(ui::Component*) {
    // The dialog can be shown more than once, so the watch, the answers and the memory of
    // transfers start from nothing. The watch goes first, because the loop below moves through the
    // rows.
    vigia(false);
    vConfirma = false;
    saindo_ = false;
    oldPedido = newPedido = 0;
    transferidos_.clear();
    transferidoUnico_ = 0;
    edtRecepcaoFisica->setText("");
    edtPedidoDestino->setText("");
    ckbRealizaTransferencia->setChecked(false);
    db::Query& sel = tela_.notasSelecionadas();
    vExistePedidoItensLeitor = false;
    vQtdNfeSelecComLeitor = 0;
    vExigeRecepcaoFisicaDesistencia = vNotaFaturamento = vRecepcaoAutomatica = false;
    const bool aberta = sel.active();
    Quieto q(quieto_);
    if (aberta) {
        // Runs through the whole selection before the filter is set, so it counts the notes with
        // reader items among all those selected. This count chooses between the edits (1) and the
        // grid (more than 1).
        for (sel.first(); !sel.eof(); sel.next()) {
            const int leitor = campos::inteiro(sel, "QTD_ITENS_LEITOR");
            if (leitor >= 1) vExistePedidoItensLeitor = true;
            if (leitor > 0) ++vQtdNfeSelecComLeitor;
            sel.edit();
            // Answers left in the rows by an earlier use are emptied, so they cannot pass for
            // answers given now.
            for (const char* campo : {"ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PEDIDO_DESTINO"})
                if (db::Field* f = sel.findField(campo)) f->setValue(core::Variant());
            sel.post();
        }
        sel.first();
        auto p = framework::ConsultaModulo(
            "SELECT NVL(P.EXIGE_RECEPCAO_CANCELAMENTO, 0) EXIGE, NVL(P.REALIZA_RECEPCAO_AUTO, 0) AUTOMATICA\n"
            "  FROM VELTA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
            "Q_ParametrosCancelamento");
        // The parameters are read once, for the company of the first row, and hold for the whole
        // selection. For an empty selection the parameter is null, which no row matches.
        const db::Field* empresa = sel.isEmpty() ? nullptr : sel.findField("CODIGO_EMPRESA");
        p->paramByName("CODIGO_EMPRESA").setValue(empresa ? empresa->value() : core::Variant());
        p->open();
        vNotaFaturamento = tela_.notasDeFaturamento();
        vExigeRecepcaoFisicaDesistencia = campos::inteiro(*p, "EXIGE") == 1;
        vRecepcaoAutomatica = campos::inteiro(*p, "AUTOMATICA") == 1;
    }
    // The reception is asked in the edit when the company demands it and exactly one note has
    // reader items. With two or more, the grid takes over.
    const bool unico = vExigeRecepcaoFisicaDesistencia && vExistePedidoItensLeitor && vQtdNfeSelecComLeitor == 1;
    pnlRecepcaoFisica->setVisible(unico);
    pnlRecepcaoFisica->setEnabled(unico);
    edtRecepcaoFisica->setEnabled(unico);
    spBtnPesquisaRecepFisica->setEnabled(unico);
    pnlPedidoDestino->setVisible(vExistePedidoItensLeitor && vQtdNfeSelecComLeitor == 1);
    pnlMotivoCancelamento->setVisible(vExistePedidoItensLeitor);
    pnlDocumentosItensLeitor->setVisible(vExigeRecepcaoFisicaDesistencia && vQtdNfeSelecComLeitor > 1);
    vVariosDocumentosComLeitor = pnlDocumentosItensLeitor->visible();
    // For notes that are not from billing, or with no open selection, just the justification is
    // asked. SpeedButton3Click follows the same flag and then skips the checks on motive,
    // reception and destination.
    if (!vNotaFaturamento || !aberta) {
        for (ui::Panel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor})
            p->setVisible(false);
        vVariosDocumentosComLeitor = false;
    }
    // This comes after the panels' first settings because it can change them again.
    // configuraTransferencia and ajustaAltura must follow in that order, as each reads the
    // visibility left by the step before.
    configuraMotivo();
    if (aberta) {
        // From here on the loops over the selection meet just the notes with reader items.
        // removeFiltro has to undo this on each way out, or the screen would go on with a
        // shortened list.
        sel.onFilterRecord = [](db::DataSet& d) { return campos::inteiro(d, "QTD_ITENS_LEITOR") >= 1; };
        sel.setFiltered(true);
    }
    configuraTransferencia();
    ajustaAltura();
    // The watch starts last, so that filtering and moving during the opening do not count as
    // leaving a row.
    if (aberta) vigia(true);
}

namespace {
// The grid's room when it shows.
constexpr int kAlturaGrade = 200;
} // namespace

void TF_eDocCancelamento::ajustaAltura() {
    // The bars and panels that show, one under the other, and the grid under them.
    int altura = 0;
    // The hidden panels add nothing. With one document under "Desistência da Venda" the dialog's
    // own panels give 110 + 30 + 32 + 32 = 204, to which the bars that show are added. The grid's
    // panel fills the remaining room and has no height to add, hence the fixed amount below.
    for (int i = 0; i < controlCount(); ++i) {
        const ui::Control* c = control(i);
        if (c->visible() && (c->align() == ui::Align::Top || c->align() == ui::Align::Bottom)) altura += c->height();
    }
    if (pnlDocumentosItensLeitor->visible()) altura += kAlturaGrade;
    setClientHeight(altura);
}

void TF_eDocCancelamento::vigia(bool ligar) {
    // A second call with the same value must do nothing. Switching on twice would save the
    // dialog's own handler as the earlier one, and it would then call itself without end.
    if (ligar == vigiando_) return;
    db::Query& sel = tela_.notasSelecionadas();
    vigiando_ = ligar;
    if (!ligar) {
        // The handler found when the watch began is put back, so a handler set on the query in the
        // meantime is lost.
        sel.beforeScroll = std::move(antesDeRolar_);
        antesDeRolar_ = nullptr;
        return;
    }
    antesDeRolar_ = sel.beforeScroll;
    // Leaving a grid row under "Novo Faturamento" runs its leave steps; a
    // refusal keeps the row.
    sel.beforeScroll = [this](db::DataSet& d) {
        // The screen's own handler still runs, and runs first; it may stop the move before the
        // dialog's checks begin.
        if (antesDeRolar_) antesDeRolar_(d);
        if (quieto_ > 0 || !pnlDocumentosItensLeitor->visible() || !rdbNovoFaturamento->checked()) return;
        if (!conferePedidoLinha()) throw core::Abort();
    };
}

void TF_eDocCancelamento::configuraMotivo() {
    // Everything is disabled first and the branches below enable what the motive needs, so a field
    // of the other motive cannot stay open.
    edtRecepcaoFisica->setEnabled(false);
    spBtnPesquisaRecepFisica->setEnabled(false);
    edtPedidoDestino->setEnabled(false);
    spBtnPesquisaPedidoDestino->setEnabled(false);
    if (!vNotaFaturamento || !vExistePedidoItensLeitor) return;
    const bool desistencia = rdbDesistenciaVenda->checked();
    if (vQtdNfeSelecComLeitor == 1) {
        if (desistencia) {
            // Going back to "Desistência da Venda" drops the destination and the transfer mark. By
            // then rdbDesistenciaVendaClick has taken the boxes back, so the emptied edit agrees
            // with where they are.
            if (!edtPedidoDestino->text().empty()) {
                edtPedidoDestino->setText("");
                ckbRealizaTransferencia->setChecked(false);
            }
            pnlRecepcaoFisica->setVisible(true);
            // The reception panel shows for this motive even when the company does not demand a
            // reception, but the edit opens just when it does.
            const bool liberado = vExigeRecepcaoFisicaDesistencia && pnlRecepcaoFisica->visible();
            edtRecepcaoFisica->setEnabled(liberado);
            spBtnPesquisaRecepFisica->setEnabled(liberado);
        } else {
            if (!edtRecepcaoFisica->text().empty()) edtRecepcaoFisica->setText("");
            edtPedidoDestino->setEnabled(true);
            spBtnPesquisaPedidoDestino->setEnabled(true);
        }
    } else if (vQtdNfeSelecComLeitor > 1) {
        // Under "Desistência da Venda" the grid is needed when a reception is demanded or is made
        // automatically; under "Novo Faturamento" it shows in both cases, since each row needs a
        // destination.
        pnlDocumentosItensLeitor->setVisible(desistencia ? (vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica)
                                                         : true);
        vVariosDocumentosComLeitor = pnlDocumentosItensLeitor->visible();
        cxGrid2Level1NotasFat->column(1)->setVisible(desistencia);
        // When the company makes receptions automatically, the user may see the number in the grid
        // but not type it.
        cxGrid2Level1NotasFat->column(1)->setReadOnly(vRecepcaoAutomatica);
        cxGrid2Level1NotasFat->column(2)->setVisible(!desistencia);
    }
}

void TF_eDocCancelamento::configuraTransferencia() {
    // Reads whether the grid shows, so it must run after configuraMotivo. With the grid, columns 3
    // and 4 replace the button and the tick box of the one-document case.
    const bool novo = rdbNovoFaturamento->checked();
    const bool grade = pnlDocumentosItensLeitor->visible();
    btnTranferenciaExpedicao->setVisible(!grade && novo);
    pnlRealizouTransferencia->setVisible(!grade && novo && vNotaFaturamento && vExistePedidoItensLeitor);
    cxGrid2Level1NotasFat->column(3)->setVisible(grade && novo);
    cxGrid2Level1NotasFat->column(4)->setVisible(grade && novo);
}

void TF_eDocCancelamento::rdbDesistenciaVendaClick(ui::Component*) {
    // Boxes moved to a destination order have no place under this motive, so they come back before
    // anything changes. If that fails, the other motive is chosen again and Abort stops the click,
    // leaving the dialog in agreement with the boxes.
    if (!desfazerTransferencias()) {
        rdbNovoFaturamento->setChecked(true);
        throw core::Abort();
    }
    configuraMotivo();
    configuraTransferencia();
    ajustaAltura();
}

// There is nothing to undo in this direction: both ways of transferring need "Novo Faturamento",
// and leaving that motive has already taken the boxes back.
void TF_eDocCancelamento::rdbNovoFaturamentoClick(ui::Component*) {
    configuraMotivo();
    configuraTransferencia();
    ajustaAltura();
}

// ---- Checks ---------------------------------------------------------------------------------

bool TF_eDocCancelamento::validaJustificativa(const std::string& justificativa) {
    // A text of 14 is refused and one of 15 passes. The length counts UTF-16 units and not bytes,
    // so "ã" counts as one although it takes two bytes in UTF-8.
    if (core::utf16Length(justificativa) < 15) {
        ui::messageDlg("A justificativa deve conter mais de 15 caracteres!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return false;
    }
    return true;
}

bool TF_eDocCancelamento::ValidarRecepcaoFisica() {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty()) return true;
    // With one document a typed number wins over the one in the row. With several, the current row
    // is what gets checked, so callers must stand on the row they mean.
    const bool unico = edtRecepcaoFisica->visible() && pnlRecepcaoFisica->visible() && !vVariosDocumentosComLeitor;
    const int numero = unico && !core::trim(edtRecepcaoFisica->text()).empty()
                           ? numeroDe(edtRecepcaoFisica)
                           : campos::inteiro(sel, "ID_RECEPCAO_PRODUTO");
    // Nothing informed is no error here, as the user may leave the edit empty for now.
    // SpeedButton3Click demands the number when the company requires it.
    if (numero == 0) return true;
    // A reception counts when it is of type N, closed, of the same company and for this very note,
    // has at least one item, and the note's order has an item with boarding mode L. The search in
    // spBtnPesquisaRecepFisicaClick uses the same conditions; changed in one place alone, it would
    // offer numbers that are refused here.
    auto q = framework::ConsultaModulo(
        "SELECT COUNT(*) QTD FROM VELTA_VEN.RECEPCAO_PRODUTO R\n"
        " WHERE R.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO AND R.TIPO_RECEPCAO = 'N' AND R.DATA_ENCERRAMENTO IS NOT NULL\n"
        "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA AND R.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_MAT.NOTA_SAIDA NS\n"
        "                 JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
        "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND IP.MODO_EMBARQUE = 'L')\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_RECEPCAO_PRODUTO I\n"
        "                WHERE I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO)",
        "Q_RecepcaoFisica");
    q->paramByName("ID_RECEPCAO").setValue(core::Variant(numero));
    q->paramByName("CODIGO_EMPRESA").setValue(sel.fieldByName("CODIGO_EMPRESA").value());
    q->paramByName("SEQUENCIAL_NOTA").setValue(sel.fieldByName("SEQUENCIAL_NOTA").value());
    q->open();
    if (campos::inteiro(*q, "QTD") > 0) return true;
    // With several documents the message names the one at fault, since the check may run on a row
    // the user is not looking at.
    if (vVariosDocumentosComLeitor)
        aviso("Documento Nº " + campos::texto(sel, "NUMERO_DOCUMENTO") +
              ", não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
              "verifique!");
    else
        aviso("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, "
              "verifique!");
    return false;
}

namespace {

// Boxes read for the items of an order.
int caixasDoPedido(double pedido) {
    auto q = framework::ConsultaModulo(
        "SELECT COUNT(*) QTD FROM VELTA_VEN.ITEM_PEDIDO_LOTE L\n"
        "  JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
        " WHERE IP.SEQUENCIAL_PEDIDO = :PEDIDO",
        "Q_CaixasPedido");
    q->paramByName("PEDIDO").setValue(core::Variant(pedido));
    q->open();
    return campos::inteiro(*q, "QTD");
}

// The figures of an approved order on a shipping list: whether there is one,
// whether the list left already, the boxes read for the list's other orders
// and those read for this order.
struct FigurasPedido {
    int total = 0, expedido = 0, expedidoPedido = 0, expedidoPedidoAtual = 0;
};

FigurasPedido figurasDoPedido(double pedido, const core::Variant& empresa) {
    // The inner join on ROMANEIO leaves out an order without a shipping list, as the WHERE leaves
    // out one of another company or not approved. These cases give no row, so total stays 0 and
    // one message covers them.
    auto q = framework::ConsultaModulo(
        "SELECT NVL(R.EXPEDIDO, 0) EXPEDIDO,\n"
        "       (SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE L\n"
        "          JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
        "          JOIN VELTA_VEN.PEDIDO O ON O.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
        "         WHERE O.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
        "           AND O.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO) EXPEDIDO_PEDIDO,\n"
        "       (SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE L\n"
        "          JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
        "         WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) EXPEDIDO_PEDIDO_ATUAL\n"
        "  FROM VELTA_VEN.PEDIDO P\n"
        "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
        " WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SITUACAO = 'A'",
        "Q_FigurasPedido");
    q->paramByName("PEDIDO").setValue(core::Variant(pedido));
    q->paramByName("CODIGO_EMPRESA").setValue(empresa);
    q->open();
    FigurasPedido f;
    if (q->isEmpty()) return f;
    f.total = 1;
    f.expedido = campos::inteiro(*q, "EXPEDIDO");
    f.expedidoPedido = campos::inteiro(*q, "EXPEDIDO_PEDIDO");
    f.expedidoPedidoAtual = campos::inteiro(*q, "EXPEDIDO_PEDIDO_ATUAL");
    return f;
}

const char* const kComposicao =
    "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência "
    "de produtos Expedidos manualmente!";

} // namespace

bool TF_eDocCancelamento::ValidaPedido(double vOrigem, double vDestino, double vOldDestino) {
    if (vOrigem == vDestino) {
        aviso("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ");
        return false;
    }
    // An order that already has boxes is refused, except the one accepted before: its boxes may be
    // those this dialog moved there. The comparison comes first and spares the query in that case.
    if (vDestino != vOldDestino && caixasDoPedido(vDestino) > 0) {
        aviso("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!");
        return false;
    }
    return true;
}

bool TF_eDocCancelamento::ValidaPedidoDestino() {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty()) return true;
    const bool unico = pnlPedidoDestino->visible() && !vVariosDocumentosComLeitor;
    const int destino = unico && !core::trim(edtPedidoDestino->text()).empty()
                            ? numeroDe(edtPedidoDestino)
                            : campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO");
    if (destino == 0) return true;
    // After a finished transfer the destination holds the boxes moved by this dialog, and the
    // checks below could refuse it for them. A finished mark therefore ends the check here, which
    // is why the mark must be cleared before another destination is checked.
    if (rdbNovoFaturamento->checked() &&
        (unico ? ckbRealizaTransferencia->checked() : campos::inteiro(sel, "FINALIZADA_TRANFERENCIA_PEDIDO") > 0))
        return true;
    const FigurasPedido figuras = figurasDoPedido(destino, sel.fieldByName("CODIGO_EMPRESA").value());
    if (figuras.total == 0) {
        aviso("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está "
              "na situação de Aprovado! Por favor, verifique!");
        return false;
    }
    // A destination on a shipping list that left already: its boxes read for
    // other orders, or for the order itself.
    const char* expedicao = nullptr;
    // Both cases need a list that has left. Boxes of other orders on the list are reported first,
    // then those of the order itself; a list that has left with no boxes read does not stop the
    // destination.
    if (figuras.expedido == 1 && figuras.expedidoPedido > 0)
        expedicao = "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, "
                    "verifique!";
    else if (figuras.expedido == 1 && figuras.expedidoPedidoAtual > 0)
        expedicao = "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!";
    if (expedicao) {
        aviso(expedicao);
        // The refused number is taken away where it came from, the edit or the row, so that it
        // cannot be handed over later.
        if (unico && edtPedidoDestino->visible() && edtPedidoDestino->enabled() &&
            !core::trim(edtPedidoDestino->text()).empty()) {
            edtPedidoDestino->setText("");
            ckbRealizaTransferencia->setChecked(false);
        } else if (!sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").isNull()) {
            sel.edit();
            sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(core::Variant());
            sel.post();
        }
        return false;
    }
    // A product counts whether it stands in the group itself or is the one replaced there. One
    // such item is enough to refuse the whole order, because its boxes have to be moved by hand.
    auto similares = framework::ConsultaModulo(
        "SELECT COUNT(*) QTD FROM VELTA_VEN.ITEM_PEDIDO IP\n"
        " WHERE IP.SEQUENCIAL_PEDIDO = :PEDIDO\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_VEN.GRUPO_PRODUTO G\n"
        "                WHERE G.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
        "                   OR G.PRODUTO_SUBSTITUIDO = IP.SEQUENCIAL_PRODUTO)",
        "Q_SimilaresDestino");
    similares->paramByName("PEDIDO").setValue(core::Variant(destino));
    similares->open();
    if (campos::inteiro(*similares, "QTD") > 0) {
        aviso(std::string(kComposicao) + " ");
        return false;
    }
    // Every item of the order is looked at, not only the first the database returns.
    auto composicao = framework::ConsultaModulo(
        "SELECT COUNT(*) QTD FROM VELTA_VEN.ITEM_PEDIDO IP\n"
        "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO\n"
        "  LEFT JOIN VELTA_MAT.COMPOSICAO_VIRTUAL CV ON CV.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
        " WHERE IP.SEQUENCIAL_PEDIDO = :PEDIDO\n"
        "   AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 OR NVL(CV.COMPOSICAO_VIRTUAL, 0) = 1)",
        "Q_ComposicaoDestino");
    composicao->paramByName("PEDIDO").setValue(core::Variant(destino));
    composicao->open();
    if (campos::inteiro(*composicao, "QTD") > 0) {
        aviso(kComposicao);
        return false;
    }
    return true;
}

// The search dialog used when the member pesquisa is not set; a function placed there gets the
// same query and values and answers in its place.
static core::Variant buscaPadrao(ui::Component* dono, const std::string& sql,
                          const std::vector<std::pair<std::string, core::Variant>>& valores, int campo) {
    return PesquisaGlobal5Unica(dono, sql, 1, campo, 3, pgWordSearch, "", valores);
}

void TF_eDocCancelamento::spBtnPesquisaRecepFisicaClick(ui::Component*) {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty()) return;
    const std::string sql =
        "SELECT R.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", R.DATA_RECEPCAO \"Data Recepção\"\n"
        "  FROM VELTA_VEN.RECEPCAO_PRODUTO R\n"
        " WHERE R.TIPO_RECEPCAO = 'N' AND R.DATA_ENCERRAMENTO IS NOT NULL AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   AND R.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_MAT.NOTA_SAIDA NS\n"
        "                 JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
        "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND IP.MODO_EMBARQUE = 'L')\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_RECEPCAO_PRODUTO I\n"
        "                WHERE I.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO)\n"
        " ORDER BY R.ID_RECEPCAO_PRODUTO DESC";
    const std::vector<std::pair<std::string, core::Variant>> valores = {
        {"CODIGO_EMPRESA", sel.fieldByName("CODIGO_EMPRESA").value()},
        {"SEQUENCIAL_NOTA", sel.fieldByName("SEQUENCIAL_NOTA").value()}};
    const core::Variant v = pesquisa ? pesquisa(sql, valores, 1) : buscaPadrao(this, sql, valores, 1);
    // A search closed without a choice leaves the earlier number as it was.
    if (v.isNull() || v.toString().empty()) return;
    // With several documents the choice goes into the current row. The change is seen by the
    // observer set in the constructor, which checks the reception at once.
    if (vVariosDocumentosComLeitor) {
        sel.edit();
        sel.fieldByName("ID_RECEPCAO_PRODUTO").setValue(core::Variant(v.toInt()));
        sel.post();
        return;
    }
    edtRecepcaoFisica->setText(std::to_string(v.toInt()));
    // Filling the edit from code is not leaving it, so the leave step is called here. It raises
    // Abort when the reception is refused.
    edtRecepcaoFisicaExit(edtRecepcaoFisica);
}

void TF_eDocCancelamento::spBtnPesquisaPedidoDestinoClick(ui::Component*) {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty()) return;
    // Offers approved orders of the same company that are on a shipping list and have no boxes
    // read. Lists that have left, similar products and compositions are not filtered out, so a
    // chosen order can still be refused by ValidaPedidoDestino.
    const std::string sql =
        "SELECT P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\",\n"
        "       E.FANTASIA \"Nome Fantasia\", P.DATA_PEDIDO \"Data Emissao\"\n"
        "  FROM VELTA_VEN.PEDIDO P\n"
        "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
        "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
        " WHERE P.SITUACAO = 'A' AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_PEDIDO IP\n"
        "                     JOIN VELTA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
        "                    WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
        " ORDER BY P.SEQUENCIAL_PEDIDO DESC";
    const std::vector<std::pair<std::string, core::Variant>> valores = {
        {"CODIGO_EMPRESA", sel.fieldByName("CODIGO_EMPRESA").value()}};
    const core::Variant v = pesquisa ? pesquisa(sql, valores, 2) : buscaPadrao(this, sql, valores, 2);
    if (v.isNull() || v.toString().empty()) return;
    // The row takes the number without a check at this point. conferePedidoLinha looks at it when
    // the row is left, when its transfer is asked for, or on OK.
    if (vVariosDocumentosComLeitor) {
        sel.edit();
        sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(core::Variant(v.toInt()));
        sel.post();
        return;
    }
    edtPedidoDestino->setText(std::to_string(v.toInt()));
    edtPedidoDestinoExit(edtPedidoDestino);
}

void TF_eDocCancelamento::edtRecepcaoFisicaExit(ui::Component*) {
    // The warning has been shown by the check, so Abort ends the action without a second message.
    if (!ValidarRecepcaoFisica()) throw core::Abort();
}

void TF_eDocCancelamento::edtPedidoDestinoExit(ui::Component*) {
    // oldPedido is the destination accepted last and newPedido the one typed now. With 500
    // accepted and 600 typed, the boxes on 500 come back, oldPedido becomes 0 and 600 is then
    // checked as a first choice; if 600 is refused the edit ends up empty.
    newPedido = numeroDe(edtPedidoDestino);
    // A destination changed away from the one the boxes went to: they come
    // back first; when they cannot, the edit keeps that order.
    if (oldPedido > 0 && oldPedido != newPedido) {
        if (!desfazerTransferencias()) {
            edtPedidoDestino->setText(std::to_string(static_cast<long long>(oldPedido)));
            newPedido = oldPedido;
            return;
        }
        ckbRealizaTransferencia->setChecked(false);
        oldPedido = 0;
    }
    if (!ValidaPedidoDestino()) {
        // The refused order goes; the previous one shows again.
        newPedido = oldPedido;
        edtPedidoDestino->setText(oldPedido > 0 ? std::to_string(static_cast<long long>(oldPedido)) : "");
        throw core::Abort();
    }
    // This refusal does not raise: the edit is put back and the focus may move on. On OK, an edit
    // emptied here is caught by the check for a missing destination.
    if (newPedido > 0 && !ValidaPedido(origem(), newPedido, oldPedido)) {
        newPedido = oldPedido;
        // The refused number goes; the previous order shows again.
        edtPedidoDestino->setText(oldPedido > 0 ? std::to_string(static_cast<long long>(oldPedido)) : "");
    }
    // Marks the number as checked. The transfer button and conferePendentes compare the edit with
    // oldPedido to know whether a typed number still has to go through these steps.
    oldPedido = newPedido;
}

// ---- Transfers ------------------------------------------------------------------------------

bool TF_eDocCancelamento::transfere(double o, double d) {
    // A function placed in transferir takes the place of the screen. Without one, the screen's
    // finished flag is read while the screen still exists, and true means that the whole transfer
    // was completed.
    if (transferir) return transferir(o, d);
    return comTelaTransferencia(this, [&](TF_ExportacaoProdutosExpedidos& t) {
        t.SetarPedidoOrigemDestino(o, d);
        return t.vFinalizadaTransferencia;
    });
}

bool TF_eDocCancelamento::desfaz(double o, double d) {
    if (desfazer) return desfazer(o, d);
    return comTelaTransferencia(this, [&](TF_ExportacaoProdutosExpedidos& t) {
        // The orders are given in the same sequence as for the transfer, origin first and then the
        // destination the boxes went to; they are not swapped for the way back.
        return t.DesfazerTransferenciaPedidoOrigemDestino(o, d);
    });
}

void TF_eDocCancelamento::btnTranferenciaExpedicaoClick(ui::Component*) {
    // A destination typed and not yet left is taken as leaving the edit would.
    if (pnlPedidoDestino->visible() && rdbNovoFaturamento->checked() && numeroDe(edtPedidoDestino) != oldPedido)
        edtPedidoDestinoExit(edtPedidoDestino);
    // Fills vPedidoDestino from the edit, with 0 for the other motive, so that the test below
    // stops a click without a usable destination.
    calculaRetorno();
    if (vPedidoDestino < 1 || !tela_.notasSelecionadas().active()) return;
    const double d = vPedidoDestino;
    const bool feita = transfere(origem(), d);
    // Noted even when the transfer was not completed, because some boxes may have moved and must
    // come back if the destination changes or the dialog is left.
    transferidoUnico_ = d;
    ckbRealizaTransferencia->setChecked(feita);
    oldPedido = vPedidoDestino;
    if (feita)
        ui::messageDlg("Transferência Concluída", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    else
        aviso(kTransferenciaIncompleta);
}

void TF_eDocCancelamento::confirmaEdicaoGrade() {
    db::Query& sel = tela_.notasSelecionadas();
    // The order matters: the editor's text goes into the field, the editor closes, and the record
    // is posted. The quiet counter stops the observer from checking halfway, as the callers run
    // their own checks next.
    Quieto q(quieto_);
    cxGrid2Level1NotasFat->updateData();
    cxGrid2Level1NotasFat->hideEditor();
    if (sel.active() && sel.isEditing()) sel.post();
}

bool TF_eDocCancelamento::conferePedidoLinha() {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty() || !rdbNovoFaturamento->checked()) return true;
    Quieto q(quieto_);
    const double nota = campos::numero(sel, "ID_NOTA_FISCAL");
    const double deOrigem = campos::inteiro(sel, "SEQUENCIAL_PEDIDO");
    const int destino = campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO");
    // transferidos_ remembers, by note, the order its boxes went to, which may differ from what
    // the row shows now. A note without an entry has moved nothing, and anterior is 0.
    const auto feita = transferidos_.find(nota);
    int anterior = feita == transferidos_.end() ? 0 : feita->second;
    // The row's boxes went to another order, so they come back first. If they went to 500 and the
    // row now says 600, or nothing, 500 is undone before the new value is considered.
    if (anterior > 0 && destino != anterior) {
        if (!desfaz(deOrigem, anterior)) {
            // The boxes stay on the earlier order, which the row shows again.
            sel.edit();
            sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(core::Variant(anterior));
            sel.post();
            return false;
        }
        transferidos_.erase(feita);
        anterior = 0;
        sel.edit();
        // Has to happen before ValidaPedidoDestino below: with the mark still at 1, that check
        // would take the new destination as already transferred and accept it unseen.
        sel.fieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").setValue(core::Variant(0));
        sel.post();
    }
    // An empty destination may be left for now, since OK demands it later. One equal to the order
    // that has the boxes was checked before they moved.
    if (destino == 0 || destino == anterior) return true;
    if (ValidaPedidoDestino() && ValidaPedido(deOrigem, destino, anterior)) return true;
    // The refused destination goes from the row.
    if (!sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").isNull()) {
        sel.edit();
        sel.fieldByName("SEQUENCIAL_PEDIDO_DESTINO").setValue(core::Variant());
        sel.post();
    }
    return false;
}

void TF_eDocCancelamento::transferirLinha() {
    db::Query& sel = tela_.notasSelecionadas();
    if (!sel.active() || sel.isEmpty()) return;
    // A number still in the editor must reach the row before it is checked and read as the
    // destination.
    confirmaEdicaoGrade();
    if (!conferePedidoLinha()) return;
    vPedidoDestino = rdbNovoFaturamento->checked() ? campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO") : 0;
    if (vPedidoDestino <= 0) return;
    const double d = vPedidoDestino;
    const bool feita = transfere(campos::inteiro(sel, "SEQUENCIAL_PEDIDO"), d);
    // Whatever moved went there: a later change of destination takes it back.
    transferidos_[campos::numero(sel, "ID_NOTA_FISCAL")] = vPedidoDestino;
    // An incomplete transfer gives no message here. The mark stays at 0 in the row, and OK refuses
    // to go on until it is 1.
    if (feita) ui::messageDlg("Transferência Concluída", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    Quieto q(quieto_);
    sel.edit();
    sel.fieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").setValue(core::Variant(feita ? 1 : 0));
    sel.post();
}

bool TF_eDocCancelamento::desfazerTransferencias() {
    db::Query& sel = tela_.notasSelecionadas();
    // After a confirmation the transfers belong to the cancellation and must stay. Notes that are
    // not from billing have none to undo.
    if (!vNotaFaturamento || !sel.active() || vConfirma) return true;
    if (!pnlDocumentosItensLeitor->visible()) {
        // One document: the boxes of the last transfer, whatever the motive or the edit show now.
        if (!pnlPedidoDestino->visible() || transferidoUnico_ <= 0) return true;
        if (!desfaz(origem(), transferidoUnico_)) return false;
        // Cleared so that a second call, for instance on closing after a change of motive, does
        // not undo the same boxes twice.
        transferidoUnico_ = 0;
        return true;
    }
    // Every row whose boxes went somewhere, from the first; the first failure stops.
    Quieto q(quieto_);
    for (sel.first(); !sel.eof(); sel.next()) {
        const auto feita = transferidos_.find(campos::numero(sel, "ID_NOTA_FISCAL"));
        if (feita == transferidos_.end()) continue;
        // A failure leaves the cursor on the row concerned. The rows before it are already undone
        // and out of transferidos_, so another attempt goes on with what is left.
        if (!desfaz(campos::inteiro(sel, "SEQUENCIAL_PEDIDO"), feita->second)) return false;
        transferidos_.erase(feita);
        sel.edit();
        sel.fieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").setValue(core::Variant(0));
        sel.post();
    }
    sel.first();
    return true;
}

// ---- OK, leave, close -----------------------------------------------------------------------

void TF_eDocCancelamento::calculaRetorno() {
    // One of the two numbers is 0 by the motive: "D" carries the reception, "N" the destination.
    // With several documents the numbers stand in the rows of the selection and not in these
    // members.
    const bool desistencia = rdbDesistenciaVenda->checked();
    vMotivoCancelamento = desistencia ? "D" : "N";
    vRecepcaoFisica = desistencia ? numeroDe(edtRecepcaoFisica) : 0;
    vPedidoDestino = desistencia ? 0 : numeroDe(edtPedidoDestino);
}

void TF_eDocCancelamento::removeFiltro() {
    // The watch ends first, since taking the filter away can move the cursor and must not run the
    // leave steps of a row.
    vigia(false);
    db::Query& sel = tela_.notasSelecionadas();
    sel.setFiltered(false);
    sel.onFilterRecord = nullptr;
}

void TF_eDocCancelamento::conferePendentes() {
    db::Query& sel = tela_.notasSelecionadas();
    const bool desistencia = rdbDesistenciaVenda->checked();
    if (pnlDocumentosItensLeitor->visible()) {
        if (!sel.active()) return;
        confirmaEdicaoGrade();
        // Only the destination is checked for the current row here. The receptions are checked row
        // by row in SpeedButton3Click, after this returns.
        if (!desistencia && !conferePedidoLinha()) throw core::Abort();
        return;
    }
    // A number equal to oldPedido has been through the leave steps already and is not checked
    // again. The reception has no such memory, so its check runs each time.
    if (!desistencia && pnlPedidoDestino->visible() && edtPedidoDestino->enabled() &&
        numeroDe(edtPedidoDestino) != oldPedido)
        edtPedidoDestinoExit(edtPedidoDestino);
    if (desistencia && pnlRecepcaoFisica->visible() && edtRecepcaoFisica->enabled())
        edtRecepcaoFisicaExit(edtRecepcaoFisica);
}

void TF_eDocCancelamento::SpeedButton3Click(ui::Component*) {
    const std::string justificativa = MemoJustificativaCancelamento->text();
    // Abort leaves the dialog open with what was typed, and nothing has been handed over yet.
    if (!validaJustificativa(justificativa)) throw core::Abort();
    db::Query& sel = tela_.notasSelecionadas();
    if (vNotaFaturamento) {
        const bool desistencia = rdbDesistenciaVenda->checked();
        if (!desistencia && !rdbNovoFaturamento->checked()) {
            aviso("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!");
            throw core::Abort();
        }
        // The tool bar's button takes no focus: the edit or the grid row left
        // pending is taken as leaving it would.
        conferePendentes();
        if (pnlDocumentosItensLeitor->visible() && sel.active()) {
            Quieto q(quieto_);
            // The first row at fault stops the loop through Abort, before the return to the first
            // row, so the cursor stays on the document named in the message. The quiet counter
            // keeps the loop from running the leave steps of the rows.
            for (sel.first(); !sel.eof(); sel.next()) {
                if (desistencia && vExigeRecepcaoFisicaDesistencia &&
                    campos::inteiro(sel, "ID_RECEPCAO_PRODUTO") == 0) {
                    aviso("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                          "encerrada para Documento Nº " +
                          campos::texto(sel, "NUMERO_DOCUMENTO") +
                          ",\r e a mesma se encontra sem preenchimento! Por favor, verifique!");
                    throw core::Abort();
                }
                // A reception refused when typed stays in its row: refused here again.
                if (desistencia && !ValidarRecepcaoFisica()) throw core::Abort();
                if (!desistencia && campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO") == 0) {
                    aviso("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino "
                          "para Documento Nº " +
                          campos::texto(sel, "NUMERO_DOCUMENTO") +
                          ",\r e o mesmo se encontra sem preenchimento! Por favor, verifique!");
                    throw core::Abort();
                }
            }
            sel.first();
        } else if (vExistePedidoItensLeitor) {
            if (desistencia && vExigeRecepcaoFisicaDesistencia && core::trim(edtRecepcaoFisica->text()).empty()) {
                aviso("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                      "encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!");
                // An edit that is hidden or disabled cannot take the focus, so this is asked
                // first.
                if (edtRecepcaoFisica->canFocus()) edtRecepcaoFisica->setFocus();
                throw core::Abort();
            }
            if (!desistencia && core::trim(edtPedidoDestino->text()).empty()) {
                aviso("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino e o "
                      "mesmo se encontra sem preenchimento! Por favor, verifique!");
                if (edtPedidoDestino->canFocus()) edtPedidoDestino->setFocus();
                throw core::Abort();
            }
        }
        // Each transfer complete, and towards the destination handed over.
        bool completa = true;
        // The tick alone is not enough: the order that received the boxes must be the one now in
        // the edit. With the boxes on 500 and 600 in the edit, the cancellation would go out with
        // the wrong destination.
        if (pnlRealizouTransferencia->visible())
            completa = ckbRealizaTransferencia->checked() && transferidoUnico_ == numeroDe(edtPedidoDestino);
        if (pnlDocumentosItensLeitor->visible() && !desistencia && sel.active()) {
            Quieto q(quieto_);
            for (sel.first(); !sel.eof(); sel.next()) {
                const auto feita = transferidos_.find(campos::numero(sel, "ID_NOTA_FISCAL"));
                // A row passes with the mark at 1, an entry in transferidos_ and the same order in
                // both places. The loop goes on after a row that does not pass and the message
                // comes once, at the end.
                if (campos::inteiro(sel, "FINALIZADA_TRANFERENCIA_PEDIDO") != 1 || feita == transferidos_.end() ||
                    feita->second != campos::inteiro(sel, "SEQUENCIAL_PEDIDO_DESTINO"))
                    completa = false;
            }
            sel.first();
        }
        if (!completa) {
            aviso(std::string("ATENÇÃO!\r") +
                  "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                  "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição.");
            return;
        }
    }
    // The filter goes before the answers are handed over, so the screen works on its whole
    // selection and not just on the notes with reader items.
    removeFiltro();
    // Where the company uses NF-e, the print option is handed over as 0 whatever it held before.
    if (campos::inteiro(tela_.parametrosVendas(), "UTILIZA_NFE") == 1) imprime = 0;
    calculaRetorno();
    // The last argument says that the cancellation was confirmed; B_SairClick makes the same call
    // with false.
    tela_.dadosCancelamento(justificativa, vMotivoCancelamento, imprime, vRecepcaoFisica, vPedidoDestino, true);
    // Must be set before close(), because FormCloseQuery would otherwise undo the transfers the
    // cancellation relies on.
    vConfirma = true;
    saindo_ = true;
    close();
}

void TF_eDocCancelamento::B_SairClick(ui::Component*) {
    // Leaving hands over the answers too, without checking them and marked as not confirmed. If
    // the close is refused, the dialog stays open and a later OK hands them over again.
    calculaRetorno();
    tela_.dadosCancelamento(MemoJustificativaCancelamento->text(), vMotivoCancelamento, 0, vRecepcaoFisica,
                             vPedidoDestino, false);
    // The close undoes the transfers and takes the filter away; a failed undo keeps the dialog as it is.
    close();
}

void TF_eDocCancelamento::FormCloseQuery(ui::Component*, bool& CanClose) {
    // OK has already removed the filter and its transfers must stay, so nothing is left to do
    // here.
    if (vConfirma) return;
    // Boxes that cannot come back keep the dialog open, with the filter and the watch still on, so
    // the user can try again.
    if (!desfazerTransferencias()) {
        CanClose = false;
        return;
    }
    // Whatever way it closes, the screen's selection lists every note again.
    removeFiltro();
}
