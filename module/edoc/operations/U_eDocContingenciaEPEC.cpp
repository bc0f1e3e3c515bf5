/*
 * Lists the NF-e of one company that wait under EPEC contingency, lets the user tick some of them
 * and passes the list to a resolve step supplied from outside. The constructor builds the query,
 * toolbar, counters, log and grid in code; showing the form opens the list, and the query's open
 * and scroll events feed the counter labels. A run walks the ticked rows, rebuilds them first if
 * asked, records their ids in VELTA.CLAUSULA_IN and then calls `resolver`. Key 1 is refilled on
 * each run, while key 2 is emptied at creation and grows from run to run, which keeps handled
 * notes in the list. The SEL column ties grid and run together: the check boxes write it and the
 * run reads it.
 */
#include "U_eDocContingenciaEPEC.h"

#include "Construcao.h"
#include "core/errors.h"
#include "edoc/TelaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/data/gridview.h"

namespace {

// The notes of the list (the same condition for the rows and their counts):
// those of the screen's company only, whose gateway settings resolve them.
#define EPEC_FILTRO                                                                                                    \
    "X.CODIGO_EMPRESA = :CODIGO_EMPRESA AND ((X.FORMA_EMISSAO = 4 AND X.SITUACAO IN ('P', 'R'))\n"                     \
    "        OR X.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 2))"

} // namespace

// SEL is computed here, so each reopening ticks the notes in P, D or R again and drops the user's
// marks. The three counts ignore the outer row and repeat on every line, so the counters can read
// them from whichever row is current. Since the EPEC branch admits just P and R, QTD_AUTORIZADOS
// can only count notes held by key 2. The outer WHERE repeats EPEC_FILTRO under the alias NF;
// change both together or the totals stop matching the rows. The left joins keep a note whose
// recipient or model is not found.
const char* const SQL_eDoc_NotasEPEC =
    "SELECT CASE WHEN NF.SITUACAO IN ('P', 'D', 'R') THEN 1 ELSE 0 END SEL,\n"
    "       NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NF.FORMA_EMISSAO), 1, 100) MODO,\n"
    "       NF.CATEGORIA, NF.ID_ENTIDADE_DEST, E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, E.NOME NOME_DEST,\n"
    "       NF.DATA_EMISSAO, NF.DATA_SAIDA_ENTRADA, NF.VALOR_TOTAL,\n"
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO,\n"
    "       NF.FORMA_EMISSAO, E.NOME RAZAO,\n"
    "       (SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL X WHERE (" EPEC_FILTRO ")\n"
    "           AND X.SITUACAO IN ('R', 'P')) QTD_ERROS,\n"
    "       (SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL X WHERE (" EPEC_FILTRO ")\n"
    "           AND X.SITUACAO = 'A') QTD_AUTORIZADOS,\n"
    "       (SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL X WHERE " EPEC_FILTRO ") QTD_TOTAL\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD\n"
    " WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND ((NF.FORMA_EMISSAO = 4 AND NF.SITUACAO IN ('P', 'R'))\n"
    "        OR NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 2))\n"
    " ORDER BY NF.NUMERO_DOCUMENTO";

namespace {

// The source lines of a note by its origin, in the order they are regenerated.
const char* const kRegerar =
    "BEGIN\n"
    "  VELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
    "  VELTA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(:SEQUENCIAL_NOTA, :ORIGEM, 1);\n"
    "  FOR I IN (SELECT ID_ITEM_SAIDA_PRODUTO ID FROM VELTA_VEN.ITEM_SAIDA_PRODUTO\n"
    "             WHERE :ORIGEM = 'F' AND SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT SEQUENCIAL_ITEM_NOTA_SERVICO FROM VELTA_MAT.ITEM_NOTA_SERVICO\n"
    "             WHERE :ORIGEM = 'A' AND SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.ITEM_ENTRADA\n"
    "             WHERE :ORIGEM = 'ES' AND SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT ID_ITEM_ESPECIE_NOTA FROM VELTA_PEC.ITEM_ESPECIE_NOTA\n"
    "             WHERE :ORIGEM IN ('FEA', 'FE') AND SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT ID_ITEM_DESCRICAO_NOTA FROM VELTA_PEC.ITEM_DESCRICAO_NOTA\n"
    "             WHERE :ORIGEM IN ('FEM', 'FE') AND SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I\n"
    "              JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA N ON N.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA\n"
    "              JOIN VELTA_VEN.DEVOLUCAO_CLIENTE D ON D.ID_DEVOLUCAO_CLIENTE = N.ID_DEVOLUCAO_CLIENTE\n"
    "             WHERE :ORIGEM = 'DS' AND D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
    "            UNION ALL\n"
    "            SELECT I.ID_ITEM_NOTA_DEVOLUCAO FROM VELTA_PEC.ITEM_NOTA_DEVOLUCAO I\n"
    "              JOIN VELTA_MAT.ENTRADA_NOTA_DEVOLUCAO E ON E.ID_ENTRADA_NOTA_DEVOLUCAO = I.ID_ENTRADA_NOTA_DEVOLUCAO\n"
    "              JOIN VELTA_MAT.NOTA_DEVOLUCAO D ON D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO\n"
    "             WHERE :ORIGEM = 'DE' AND D.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA) LOOP\n"
    "    VELTA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(I.ID, :ORIGEM, 1);\n"
    "  END LOOP;\n"
    "  COMMIT;\n"
    "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
    "EXCEPTION WHEN OTHERS THEN\n"
    "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
    "  RAISE;\n"
    "END;";

// One read-only grid column: the field of SQL_eDoc_NotasEPEC it shows, its heading and its width.
struct ColunaEPEC {
    const char* campo;
    const char* titulo;
    int largura;
};
// The order here is the order of the columns on screen. SEL is not in the table because it is
// created apart, as an editable check box. ID_NOTA_FISCAL has to stay, since MarcarSelecao looks
// its column up and does nothing without it.
const ColunaEPEC kColunas[] = {
    {"MODELO", "Mod.", 40},
    {"ESPECIE", "Esp.", 40},
    {"SERIE", "Serie ", 40},
    {"NUMERO_DOCUMENTO", "Documento", 75},
    {"ID_NOTA_FISCAL", "Chave", 60},
    {"MODO", "Modo ", 80},
    {"SITUACAO_NOTA", "Situação", 120},
    {"CODIGO_ENTIDADE_DEST", "Destinatário", 80},
    {"NOME_DEST", "Razão Social", 200},
    {"DATA_EMISSAO", "Emissão", 80},
    {"DATA_SAIDA_ENTRADA", "Saída/Entrada", 90},
    {"VALOR_TOTAL", "Valor Total", 90},
    {"CATEGORIA", "Categoria ", 70},
    {"CRIACAO", "Usuário Criação", 160},
    {"CHAVE_ACESSO", "Chave de Acesso", 330},
};

} // namespace

// Builds the whole dialog in code but opens no data: the query's handlers write to labels created
// further down, so the first open has to wait until construction is over.
TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(EDoc::TelaEDoc& tela)
    : TF_DetailGrid5(&tela.formulario()), tela_(tela) {
    setName("F_eDocContingenciaEPEC");
    setCaption("Documentos em Contingência EPEC não Autorizados");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(900);
    setClientHeight(520);

    // consulta_ and fonte_ own the objects; the public Q_Nota and DS_Nota are plain pointers to
    // them and must not be deleted.
    consulta_ = std::make_unique<db::Query>("Q_Nota");
    Q_Nota = consulta_.get();
    framework::NaConexaoModulo(*Q_Nota);
    Q_Nota->setSql(SQL_eDoc_NotasEPEC);
    // SEL is an expression, not a table column, so a changed mark has nowhere to go in the
    // database. With cached updates the posted row stays in the local cache.
    Q_Nota->setCachedUpdates(true);
    Q_Nota->afterOpen = [this](db::DataSet& d) { Q_NotaAfterOpen(d); };
    Q_Nota->afterScroll = [this](db::DataSet& d) { Q_NotaAfterScroll(d); };
    fonte_ = std::make_unique<db::DataSource>("DS_Nota", Q_Nota);
    DS_Nota = fonte_.get();

    // The tool bar: the base's new and exit hidden, the list's own commands.
    for (ui::SpeedButton* b : {B_Novo, B_Sair}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    B_Grava->setCaption("&Transmitir");
    B_Grava->setHint("Transmitir NFe");
    SpeedButton1 = construcao::BotaoComDica(this, ToolBar1, "SpeedButton1", "&Grava", "Gravar e fechar a tela");
    SpeedButton1->setVisible(false);
    b_Resolver = construcao::BotaoComDica(this, ToolBar1, "b_Resolver", "&Resolver", "Resolver NFe");
    b_localiza = construcao::BotaoComDica(this, ToolBar1, "b_localiza", "&Localiza", "Localizar NFe");
    // Takes the place of the hidden B_Sair and runs the same B_SairClick.
    SpeedButton2 = construcao::BotaoComDica(this, ToolBar1, "SpeedButton2", "&Sair", "Fechar a janela");
    construcao::AoClicar(SpeedButton1, this, &TF_eDocContingenciaEPEC::B_GravaClick);
    construcao::AoClicar(b_Resolver, this, &TF_eDocContingenciaEPEC::b_ResolverClick);
    construcao::AoClicar(b_localiza, this, &TF_eDocContingenciaEPEC::b_localizaClick);
    construcao::AoClicar(SpeedButton2, this, &TF_eDocContingenciaEPEC::B_SairClick);

    using construcao::Cria;
    PanelContadores = Cria<ui::Panel>(this, this, "PanelContadores");
    PanelContadores->setAlign(ui::Align::Top);
    PanelContadores->setHeight(30);
    PanelContadores->setBevelOuter(ui::BevelCut::None);
    // One counter: its caption, the name of its value label, the member that receives that label,
    // its colour and its left edge.
    struct Contador {
        const char* rotulo;
        const char* nome;
        ui::Label* TF_eDocContingenciaEPEC::*campo;
        ui::Color cor;
        int x;
    };
    for (const Contador& c : {Contador{"Documentos Enviados:", "lblTransmQTD", &TF_eDocContingenciaEPEC::lblTransmQTD,
                                       ui::clNavy, 8},
                              Contador{"Autorizados:", "lblAutorizadosQTD", &TF_eDocContingenciaEPEC::lblAutorizadosQTD,
                                       ui::clNavy, 220},
                              Contador{"Com Erro:", "lblErrosQTD", &TF_eDocContingenciaEPEC::lblErrosQTD, ui::clRed,
                                       360}}) {
        Cria<ui::Label>(this, PanelContadores, std::string(c.nome) + "Rotulo", c.rotulo)->setBounds(c.x, 8, 120, 14);
        ui::Label* l = Cria<ui::Label>(this, PanelContadores, c.nome, "0");
        // The first caption is longer, so its value starts 130 to the right instead of 80: the
        // three values stand at 138, 300 and 440.
        l->setBounds(c.x + (c.x == 8 ? 130 : 80), 8, 60, 14);
        ui::Font f = l->font();
        f.color = c.cor;
        f.style = ui::FontStyle::Bold;
        l->setFont(f);
        // Stores the label through the member pointer; the query's events write to these members
        // without a null check.
        this->*(c.campo) = l;
    }
    b_SelecionarTodos = Cria<ui::Button>(this, PanelContadores, "b_SelecionarTodos", "Todos");
    b_SelecionarTodos->setHint("Selecionar Todos");
    b_SelecionarTodos->setBounds(560, 3, 70, 24);
    b_DesmarcarTodos = Cria<ui::Button>(this, PanelContadores, "b_DesmarcarTodos", "Nenhum");
    b_DesmarcarTodos->setHint("Desmarcar Todos");
    b_DesmarcarTodos->setBounds(636, 3, 70, 24);
    b_InverterSelecao = Cria<ui::Button>(this, PanelContadores, "b_InverterSelecao", "Inverter");
    b_InverterSelecao->setHint("Inverter Seleção");
    b_InverterSelecao->setBounds(712, 3, 70, 24);
    btnExportaRomaneioExcel = Cria<ui::Button>(this, PanelContadores, "btnExportaRomaneioExcel", "Excel");
    btnExportaRomaneioExcel->setHint("Exportar para Excel");
    btnExportaRomaneioExcel->setBounds(788, 3, 70, 24);
    btnExportaRomaneioExcel->setVisible(false);
    // The argument is the mode of MarcarSelecao: 1 ticks, 0 clears, 2 inverts.
    b_SelecionarTodos->OnClick = [this](ui::Component*) { MarcarSelecao(1); };
    b_DesmarcarTodos->OnClick = [this](ui::Component*) { MarcarSelecao(0); };
    b_InverterSelecao->OnClick = [this](ui::Component*) { MarcarSelecao(2); };
    construcao::AoClicar(btnExportaRomaneioExcel, this, &TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick);

    GroupBoxProgresso = Cria<ui::GroupBox>(this, this, "GroupBoxProgresso", "Progresso");
    GroupBoxProgresso->setAlign(ui::Align::Bottom);
    GroupBoxProgresso->setHeight(130);
    RichProgresso = Cria<ui::ProgressLog>(this, GroupBoxProgresso, "RichProgresso");
    RichProgresso->setAlign(ui::Align::Client);
    RichProgresso->setReadOnly(true);

    cxGridNFe = Cria<ui::data::Grid>(this, this, "cxGridNFe");
    // With the counters aligned to the top and the log to the bottom, the grid takes the space
    // left between them.
    cxGridNFe->setAlign(ui::Align::Client);
    cxGridNFeTB = cxGridNFe->createView<ui::data::GridDBTableView>("cxGridNFeTB");
    cxGridNFeTB->setDataSource(DS_Nota);
    // The options are a copy, so the change takes effect only once setOptions hands them back.
    ui::data::TableViewOptions o = cxGridNFeTB->options();
    o.groupByBox = false;
    cxGridNFeTB->setOptions(o);
    ui::data::GridColumn* sel = cxGridNFeTB->createColumn("cxGridNFeTBSEL");
    sel->setFieldName("SEL");
    sel->setCaption("");
    sel->setWidth(30);
    // The checked and unchecked values must remain 1 and 0, because ProcessarSelecionadas takes a
    // row only when SEL equals 1.
    sel->setCheckBox(core::Variant(1), core::Variant(0));
    for (const ColunaEPEC& c : kColunas) {
        ui::data::GridColumn* col = cxGridNFeTB->createColumn(std::string("cxGridNFeTB") + c.campo);
        col->setFieldName(c.campo);
        col->setCaption(c.titulo);
        col->setWidth(c.largura);
        // Leaves SEL as the one column the user can change.
        col->setEditing(false);
    }
}

// The members fonte_ and consulta_ are destroyed before the base class part of the dialog.
// Detaching the view first keeps it from pointing at a data source that is already gone.
TF_eDocContingenciaEPEC::~TF_eDocContingenciaEPEC() {
    if (cxGridNFeTB) cxGridNFeTB->setDataSource(nullptr);
}

// ---- Opening ---------------------------------------------------------------------------------

void TF_eDocContingenciaEPEC::FormCreate(ui::Component* Sender) {
    TF_DetailGrid5::FormCreate(Sender);
    vEnviandoSefaz = false;
    qtdEnvio = 0;
    // Empties key 2 before the first opening, so that notes handled in an earlier use of the
    // dialog do not show up. A run does not clear this key.
    Funcoes::LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    abreLista();
}

// Runs the query again for the company in the screen's Q_Parametros, which also resets the marks
// to the query's own choice. If those parameters are closed or empty, a default Variant is bound
// in place of a company code.
void TF_eDocContingenciaEPEC::abreLista() {
    Q_Nota->close();
    core::Variant empresa;
    db::Query* p = &tela_.cliente().Q_Parametros;
    if (p->active() && !p->isEmpty()) empresa = p->fieldByName("codigo_empresa").value();
    Q_Nota->paramByName("CODIGO_EMPRESA").setValue(empresa);
    Q_Nota->open();
    // `resolver` is tested at each opening, so it has to be assigned before the dialog is shown,
    // or the list reopened afterwards, for the buttons to light up.
    const bool pode = static_cast<bool>(resolver);
    B_Grava->setEnabled(pode);
    SpeedButton1->setEnabled(pode);
    b_Resolver->setEnabled(pode);
}

// Localizing is a plain reload, so marks set by hand are lost.
void TF_eDocContingenciaEPEC::b_localizaClick(ui::Component*) { abreLista(); }

void TF_eDocContingenciaEPEC::B_SairClick(ui::Component*) { close(); }

// ---- Counters --------------------------------------------------------------------------------

void TF_eDocContingenciaEPEC::Q_NotaAfterOpen(db::DataSet& d) {
    // The total comes from the current row, as each row carries the same counts. qtdEnvio is not
    // reset here, so a reload after a run still shows how many were sent.
    lblTransmQTD->setCaption(std::to_string(qtdEnvio) + " / " + std::to_string(campos::inteiro(d, "QTD_TOTAL")));
    lblAutorizadosQTD->setCaption(std::to_string(campos::inteiro(d, "QTD_AUTORIZADOS")));
    lblErrosQTD->setCaption(std::to_string(campos::inteiro(d, "QTD_ERROS")));
}

void TF_eDocContingenciaEPEC::Q_NotaAfterScroll(db::DataSet& d) {
    // Progress is measured by row moves: during a run each scroll of Q_Nota counts as one note
    // sent. Outside a run, browsing only redraws the label.
    if (vEnviandoSefaz) ++qtdEnvio;
    const int total = campos::inteiro(d, "QTD_TOTAL");
    // Holds the count at the total, since a walk may scroll more often than there are notes. With
    // 5 notes and a count of 6 the label reads "5 / 5".
    if (total < qtdEnvio) qtdEnvio = total;
    lblTransmQTD->setCaption(std::to_string(qtdEnvio) + " / " + std::to_string(total));
}

// ---- Selection -------------------------------------------------------------------------------

void TF_eDocContingenciaEPEC::MarcarSelecao(int modo) {
    // The marks live in the open data set, so a closed list is opened before any row is touched.
    if (!Q_Nota->active()) abreLista();
    Q_Nota->first();
    // Opens collapsed groups, so that their rows are among the expanded rows read below.
    cxGridNFeTB->fullExpand();
    ui::data::GridColumn* chave = cxGridNFeTB->columnByFieldName("ID_NOTA_FISCAL");
    if (!chave) return;
    // The keys are gathered before any row is changed, because locating and posting move the
    // current row and can refresh the view being walked.
    std::vector<core::Variant> ids;
    for (const ui::data::ViewRow& r : cxGridNFeTB->expandedRows())
        if (r.kind == ui::data::ViewRow::Kind::Data) ids.push_back(cxGridNFeTB->value(r.record, chave));
    for (const core::Variant& id : ids) {
        // A key that is no longer found is skipped; going on would edit whichever row happens to
        // be current.
        if (!Q_Nota->locate("ID_NOTA_FISCAL", id)) continue;
        int valor = modo == 1 ? 1 : 0;
        // Inverting depends on the row's present mark: 1 becomes 0, and anything else becomes 1.
        if (modo == 2) valor = campos::inteiro(*Q_Nota, "SEL") == 1 ? 0 : 1;
        Q_Nota->edit();
        Q_Nota->fieldByName("SEL").setValue(core::Variant(valor));
        Q_Nota->post();
    }
}

// ---- The run ---------------------------------------------------------------------------------

void TF_eDocContingenciaEPEC::B_GravaClick(ui::Component*) { ProcessarSelecionadas(false); }

// The same run as transmitting, with each ticked note rebuilt before its id is recorded.
void TF_eDocContingenciaEPEC::b_ResolverClick(ui::Component*) { ProcessarSelecionadas(true); }

// Shared body of both commands. The order matters: rebuild and record the ticked notes, reset the
// count, reopen the screen's selection, resolve, then copy the log.
void TF_eDocContingenciaEPEC::ProcessarSelecionadas(bool resolverNotas) {
    HabilitarControles(false);
    vEnviandoSefaz = true;
    // Called on both the normal and the failing path, so an error cannot leave the buttons
    // disabled or the scroll counter running.
    auto restaura = [this] {
        HabilitarControles(true);
        vEnviandoSefaz = false;
        if (RichProgresso->canFocus()) RichProgresso->setFocus();
    };
    try {
        if (!Q_Nota->active()) abreLista();
        Q_Nota->first();
        // Keys 1 and 10 start empty for this run. Key 2 is left alone, so notes from earlier runs
        // stay listed even once authorized.
        Funcoes::LimpaClausulaIn(1);
        Funcoes::LimpaClausulaIn(10);
        for (Q_Nota->first(); !Q_Nota->eof(); Q_Nota->next()) {
            if (campos::inteiro(*Q_Nota, "SEL") != 1) continue;
            const int id = campos::inteiro(*Q_Nota, "ID_NOTA_FISCAL");
            // An error here ends the run before `resolver` is called. Each rebuild commits on its
            // own, so if the third note fails, the first two stay rebuilt.
            if (resolverNotas) RegerarNFe(id);
            Funcoes::InsereClausulaIn(1, core::Variant(static_cast<double>(id)));
            // Key 2 is read through IN, so a note recorded again by a later run still appears once
            // in the list.
            Funcoes::InsereClausulaIn(2, core::Variant(static_cast<double>(id)));
        }
        // The selection walk above has already raised the count through Q_NotaAfterScroll; zeroing
        // it here leaves just the moves made from now on.
        qtdEnvio = 0;
        RichProgresso->clearLog();
        EscreverLogEPEC("Aguarde o processamento em vermelho", ui::clRed);
        if (RichProgresso->canFocus()) RichProgresso->setFocus();
        // Closed and reopened after the keys are written, so its rows are fetched with this run's
        // selection in place.
        tela_.notasSelecionadas().close();
        tela_.notasSelecionadas().open();
        Q_Nota->first();
        if (resolver) resolver(Q_Nota);
        // Replaces the waiting message with the screen's log, which is why the closing line is
        // written after it and not before.
        CopiarLogEDoc();
        EscreverLogEPEC("Processo Concluído", ui::clBlack);
    } catch (...) {
        restaura();
        // The error goes on to the caller once the controls are usable again.
        throw;
    }
    restaura();
}

// Looks up the source document number and origin of the note, then runs kRegerar, which generates
// the note first and its items after it. The origin picks the item tables: 'F' reads only
// ITEM_SAIDA_PRODUTO, while 'FE' reads both the species and the description items.
void TF_eDocContingenciaEPEC::RegerarNFe(int id_nota_fiscal) {
    auto nota = framework::ConsultaModulo(
        "SELECT SEQUENCIAL_NOTA, ORIGEM FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL",
        "Q_NotaRegerar");
    nota->paramByName("P_ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    nota->open();
    // A note that no longer exists is passed over without an error, and the run goes on.
    if (nota->isEmpty()) return;
    auto bloco = framework::ConsultaModulo(kRegerar, "Q_RegerarNFe");
    // Parameters are bound by name, so one assignment serves every place where the block repeats
    // :SEQUENCIAL_NOTA or :ORIGEM.
    bloco->paramByName("SEQUENCIAL_NOTA").setValue(nota->fieldByName("SEQUENCIAL_NOTA").value());
    bloco->paramByName("ORIGEM").setValue(nota->fieldByName("ORIGEM").value());
    try {
        bloco->execSQL();
    } catch (const std::exception& e) {
        // Passes the message on as a core::Exception. By then the block's own handler has switched
        // replication mode off again, before its RAISE.
        throw core::Exception(e.what());
    }
}

void TF_eDocContingenciaEPEC::HabilitarControles(bool flag) {
    // Even when enabling, the buttons stay off without a `resolver`, the same rule abreLista
    // applies.
    B_Grava->setEnabled(flag && resolver);
    b_Resolver->setEnabled(flag && resolver);
    // Columns that cannot take the focus keep the user from changing marks while the run is
    // reading them.
    for (int i = 0; i < cxGridNFeTB->columnCount(); ++i) cxGridNFeTB->column(i)->setFocusing(flag);
}

void TF_eDocContingenciaEPEC::EscreverLogEPEC(const std::string& texto, ui::Color cor) {
    // Black lines are plain; a line in another colour is also bold, so it stands out.
    RichProgresso->addLine(texto, cor, cor == ui::clBlack ? ui::FontStyle::None : ui::FontStyle::Bold);
}

// Rewrites this dialog's log from the one on the screen's bar. Clearing comes first and touches
// only this dialog's control, not the source lines.
void TF_eDocContingenciaEPEC::CopiarLogEDoc() {
    RichProgresso->clearLog();
    const auto& linhas = tela_.barra().RichProgresso->logLines();
    // The last line sets the look of the whole copy: two navy lines followed by a red one arrive
    // as three red lines. An empty source falls back to plain black.
    const ui::Color cor = linhas.empty() ? ui::clBlack : linhas.back().color;
    const ui::FontStyle estilo = linhas.empty() ? ui::FontStyle::None : linhas.back().style;
    for (const auto& l : linhas) RichProgresso->addLine(l.text, cor, estilo);
    if (RichProgresso->canFocus()) RichProgresso->setFocus();
}

void TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick(ui::Component*) {
    // Exports the grid itself, and only when the list is open and has rows; otherwise the click
    // does nothing.
    if (Q_Nota->active() && !Q_Nota->isEmpty()) Funcoes::ExportaGridExcel(cxGridNFe);
}
