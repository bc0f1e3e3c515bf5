/*
 * Builds the dialog that edits one other-tax line of an entry invoice and checks what is typed in
 * it. Its controls are bound to the header screen's DS_Outra_Tributacao, so input goes straight
 * into the current row of Q_Outra_Tributacao, and the dialog keeps no copy of it. Leaving an edit
 * runs a handler that looks the code up, fills the dependent fields of the row, or refuses with a
 * message and a silent abort. The search buttons write the chosen code into the row and then call
 * the same handlers, so picked and typed codes pass the same checks. FormShow sets visibility and
 * locking from the stored row, and DBEdit4Exit sets them again when the tax is left.
 */
#include "U_NotasEntradaDetalheOutraTributacao.h"

#include "incoming/tax/CalculoOutrosItens.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "U_NotasEntradaDetalhe.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal2.h"
#include "core/errors.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao = nullptr;

namespace {

using campos::texto;

// Values are bound by number, not by place in the text: the first goes to :1, the second to :2.
// The lookup in DBEdit4Exit uses :2 before :1 and still passes the tax first, and SQL_CFOPDaNota
// repeats :2 but receives one value for it. The query comes back open and owned by the caller,
// which has to test isEmpty before reading a field.
std::unique_ptr<db::Query> linha(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Consulta");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}

// Keeps state and colour in step, so a locked edit also looks locked. Use it instead of a bare
// setEnabled on an edit.
void habilita(ui::data::DBEdit* e, bool sim) {
    e->setEnabled(sim);
    e->setColor(sim ? ui::clWindow : ui::clMenu);
}

// The abort unwinds the calling handler, so statements after a refusal do not run. Focus is moved
// before it, and only if the control can take it, which a hidden or disabled edit cannot.
[[noreturn]] void recusa(const std::string& t, ui::MsgDlgType tipo, ui::WinControl* foco) {
    ui::messageDlg(t, tipo, ui::MsgDlgBtn::OK);
    if (foco && foco->canFocus()) foco->setFocus();
    core::abort();
}

// The CFOPs of every item kind of the invoice.
const char* const SQL_CFOPDaNota =
    "SELECT N.NOME FROM VELTA_MAT.NATUREZA_OPERACAO N\n"
    " WHERE N.CODIGO_NATUREZA_OPERACAO = :1\n"
    "   AND (EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I\n"
    "                 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :2 AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
    "        OR EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_ESPECIE_NOTA I\n"
    "                    WHERE I.SEQUENCIAL_NOTA_ENTRADA = :2 AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
    "        OR EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA I\n"
    "                    WHERE I.SEQUENCIAL_NOTA_ENTRADA = :2 AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)\n"
    "        OR EXISTS (SELECT 1 FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I, VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN,\n"
    "                         VELTA_VEN.DEVOLUCAO_CLIENTE D\n"
    "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :2 AND DN.ID_DEVOLUCAO_CLIENTE = D.ID_DEVOLUCAO_CLIENTE\n"
    "                      AND I.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA\n"
    "                      AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO))";

} // namespace

// A null header gives unbound controls, but Linha and Nota dereference the header, so a real one
// is needed before the form is shown or a handler runs.
TF_NotasEntradaDetalheOutraTributacao::TF_NotasEntradaDetalheOutraTributacao(ui::Component* AOwner,
                                                                           TF_NotasEntradaDetalhe* cabecalho)
    : TF_DetailGrid2(AOwner), cabecalho_(cabecalho) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheOutraTributacao");
    setCaption("Detalhes Imposto");
    setClientWidth(560);
    setClientHeight(240);
    setBorderStyle(ui::BorderStyle::Single);
    B_Novo->setVisible(false);
    Novo1->setVisible(false);
    db::DataSource* f = cabecalho ? cabecalho->DS_Outra_Tributacao : nullptr;

    // Panels stack from the top in the order they are created. Hiding PanelCodigoRetencao
    // therefore closes its 48-pixel gap and moves PanelValores up.
    auto painel = [this](const char* nome, int altura) {
        auto* p = construcao::Cria<ui::Panel>(this, this, nome);
        p->setAlign(ui::Align::Top);
        p->setHeight(altura);
        p->setCaption("");
        p->setBevelOuter(ui::BevelCut::None);
        return p;
    };
    auto campo = [this, f](ui::WinControl* pai, const char* nome, const char* rotulo, const char* dataField, int x,
                           int largura) {
        return construcao::CampoLigado(this, pai, nome, rotulo, f, dataField, x, 4, largura);
    };
    // The x positions are worked out by hand from the edit beside the button. The first edit
    // starts at 8 and is 70 wide, ending at 78; its button runs from 80 to 102 and the description
    // starts at 106. Widening an edit means shifting what follows it.
    auto botao = [this](ui::WinControl* pai, const char* nome, int x) {
        auto* b = construcao::Botao(this, pai, nome, "...");
        b->setBounds(x, 20, 22, 21);
        return b;
    };
    auto descricao = [this, f](ui::WinControl* pai, const char* nome, const char* dataField, int x, int largura) {
        auto* t = construcao::Cria<ui::data::DBText>(this, pai, nome);
        t->setBounds(x, 23, largura, 16);
        t->setDataSource(f);
        t->setDataField(dataField);
        return t;
    };
    // Key 114 is F3, which acts as a click on the edit's search button. Zeroing the key marks it
    // as handled. With testaBotao set, the key does nothing while the button is disabled.
    auto f3 = [](ui::data::DBEdit* e, ui::SpeedButton* b, bool testaBotao) {
        e->OnKeyDown = [b, testaBotao](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k == 114 && (!testaBotao || b->enabled())) {
                k = 0;
                b->click();
            }
        };
    };

    PanelTopo = painel("PanelTopo", 48);
    DBEdit5 = campo(PanelTopo, "DBEdit5", "Natureza Operação", "CODIGO_NATUREZA_OPERACAO", 8, 70);
    btnNatureza = botao(PanelTopo, "btnNatureza", 80);
    DBText1 = descricao(PanelTopo, "DBText1", "DESCRICAO_NATUREZA_OPERACAO", 106, 170);
    DBEdit4 = campo(PanelTopo, "DBEdit4", "Imposto", "CODIGO_TIPO_IMPOSTO", 284, 50);
    b_imposto = botao(PanelTopo, "b_imposto", 336);
    DBText3 = descricao(PanelTopo, "DBText3", "NOME_IMPOSTO", 362, 190);
    PanelCodigoRetencao = painel("PanelCodigoRetencao", 48);
    DBEdit6 = campo(PanelCodigoRetencao, "DBEdit6", "Código Retenção", "CODIGO_RETENCAO", 8, 70);
    b_CodigoRetencao = botao(PanelCodigoRetencao, "b_CodigoRetencao", 80);
    DBText2 = descricao(PanelCodigoRetencao, "DBText2", "DESCRICAO_CODIGO_RETENCAO", 106, 446);
    PanelValores = painel("PanelValores", 56);
    DBEdit1 = campo(PanelValores, "DBEdit1", "Base Cálculo", "BASE_CALCULO", 8, 110);
    DBEdit2 = campo(PanelValores, "DBEdit2", "Alíquota %", "ALIQUOTA", 126, 80);
    DBEdit3 = campo(PanelValores, "DBEdit3", "Valor", "IMPOSTO_CREDITADO", 214, 110);
    DBCheckBoxDestacado = construcao::Cria<ui::data::DBCheckBox>(this, PanelValores, "DBCheckBoxDestacado", "Destacado");
    DBCheckBoxDestacado->setBounds(334, 22, 100, 17);
    DBCheckBoxDestacado->setDataSource(f);
    DBCheckBoxDestacado->setDataField("DESTACADO");
    // These texts must match what the DESTACADO field holds, since DBEdit4Exit writes it as the
    // integer 0.
    DBCheckBoxDestacado->setValueChecked("1");
    DBCheckBoxDestacado->setValueUnchecked("0");

    DBEdit4->OnExit = [this](ui::Component* s) { DBEdit4Exit(s); };
    DBEdit5->OnExit = [this](ui::Component* s) { DBEdit5Exit(s); };
    DBEdit6->OnExit = [this](ui::Component* s) { DBEdit6Exit(s); };
    DBEdit1->OnExit = [this](ui::Component* s) { DBEdit1Exit(s); };
    DBEdit2->OnExit = [this](ui::Component* s) { DBEdit2Exit(s); };
    b_imposto->OnClick = [this](ui::Component* s) { b_impostoClick(s); };
    btnNatureza->OnClick = [this](ui::Component* s) { btnNaturezaClick(s); };
    b_CodigoRetencao->OnClick = [this](ui::Component* s) { b_CodigoRetencaoClick(s); };
    f3(DBEdit5, btnNatureza, false);
    f3(DBEdit4, b_imposto, true);
    f3(DBEdit6, b_CodigoRetencao, false);
    FirstTabField = DBEdit5;
}

TF_NotasEntradaDetalheOutraTributacao::~TF_NotasEntradaDetalheOutraTributacao() {
    // Another header may already have made its own dialog and taken over the global, so it is
    // cleared only while it still points here.
    if (F_NotasEntradaDetalheOutraTributacao == this) F_NotasEntradaDetalheOutraTributacao = nullptr;
}

// Fetched from the header at each call, so the handlers work on whatever row its dataset is
// positioned on at that moment.
db::DataSet& TF_NotasEntradaDetalheOutraTributacao::Linha() const { return *cabecalho_->Q_Outra_Tributacao; }
db::DataSet& TF_NotasEntradaDetalheOutraTributacao::Nota() const { return cabecalho_->Nota(); }

// Enables or disables the form's components in one sweep, overriding locks set earlier. A caller
// that needs a single edit locked must lock it after this call.
void TF_NotasEntradaDetalheOutraTributacao::HabilitaCampos(bool sim) {
    for (ui::Component* c : components()) {
        // Tested before the general control case because edits also change colour.
        if (auto* e = dynamic_cast<ui::data::DBEdit*>(c)) {
            habilita(e, sim);
        } else if (auto* ctl = dynamic_cast<ui::Control*>(c)) {
            // Plain labels are left alone, but data-bound texts follow the switch.
            if (dynamic_cast<ui::Label*>(c) && !dynamic_cast<ui::data::DBText*>(c)) continue;
            // Containers stay enabled, because disabling one would also block the controls inside
            // it, the exit button included.
            if (dynamic_cast<ui::Panel*>(c) || dynamic_cast<ui::ToolBar*>(c)) continue;
            ctl->setEnabled(sim);
        } else if (auto* m = dynamic_cast<ui::MenuItem*>(c)) {
            m->setEnabled(sim);
        }
    }
    // The loop may have disabled these two; without this the user could not leave a read-only
    // screen through them.
    B_Sair->setEnabled(true);
    Sair1->setEnabled(true);
}

void TF_NotasEntradaDetalheOutraTributacao::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit5;
    TF_DetailGrid2::FormShow(Sender);
    db::DataSet& l = Linha();
    // Decided here from the stored tax code without a query; once the tax edit is left,
    // DBEdit4Exit decides by the tax's INCLUIR_DIRF.
    PanelCodigoRetencao->setVisible(campos::numero(l, "CODIGO_TIPO_IMPOSTO") == 5);
    // A new row has no tax yet, so the check box waits until DBEdit4Exit has looked one up.
    if (l.state() == db::DataSetState::Insert) DBCheckBoxDestacado->setVisible(false);
    else DBCheckBoxDestacado->setVisible(campos::numero(l, "RETENCAO_FONTE") == 1);
    // The tax lines of a customer return can be viewed here but not edited.
    HabilitaCampos(texto(Nota().findField("DESC_ORIGEM")) != "DEVOLUCAO");
    // Has to follow HabilitaCampos, which would enable the rate again. A new row is skipped
    // because its tax, and so its rate type, is not chosen yet.
    if (l.state() != db::DataSetState::Insert && texto(l.findField("TIPO_ALIQUOTA_IMP_RETENCAO")) == "F")
        habilita(DBEdit2, false);
}

// Applies the chosen tax to the row and the screen: name, withholding flag, rate type, fixed rate,
// and which controls are visible. Nothing happens while the row is only being browsed or the code
// is empty.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit4Exit(ui::Component*) {
    db::DataSet& l = Linha();
    if (!l.isEditing()) return;
    db::Field& tipo = l.fieldByName("CODIGO_TIPO_IMPOSTO");
    if (tipo.isNull()) return;
    auto q = linha("SELECT T.DESCRICAO, NVL(T.RETENCAO_FONTE, 0) RETENCAO_FONTE, NVL(T.INCLUIR_DIRF, 0) INCLUIR_DIRF,\n"
                   "       T.TIPO_ALIQUOTA_IMP_RETENCAO, T.ALIQUOTA_FIXA_IMP_RETENCAO,\n"
                   "       NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) PERMITIR_TODAS_CATEGORIAS,\n"
                   "       (SELECT COUNT(*) FROM VELTA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
                   "         WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
                   "           AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :2) NA_CATEGORIA\n"
                   "  FROM VELTA_FIS.TIPO_IMPOSTO T\n"
                   " WHERE T.CODIGO_TIPO_IMPOSTO = :1 AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)",
                   {tipo.value(), Nota().fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value()});
    if (q->isEmpty()) return;
    l.fieldByName("NOME_IMPOSTO").setValue(q->fieldByName("DESCRICAO").value());
    // The tax passes if it is open to all categories or linked to this invoice's category. With
    // PERMITIR_TODAS_CATEGORIAS 0, a NA_CATEGORIA of 0 is refused and 1 is accepted; a null flag
    // is read as 1 by the query and passes.
    if (campos::numero(*q, "PERMITIR_TODAS_CATEGORIAS") != 1 && campos::numero(*q, "NA_CATEGORIA") == 0)
        recusa("Atenção! Este tipo de imposto não é permitido para esta operação de entrada! Verifique o cadastro de "
               "Tipo Imposto!",
               ui::MsgDlgType::Warning, DBEdit4);
    l.fieldByName("RETENCAO_FONTE").setValue(q->fieldByName("RETENCAO_FONTE").value());
    l.fieldByName("TIPO_ALIQUOTA_IMP_RETENCAO").setValue(q->fieldByName("TIPO_ALIQUOTA_IMP_RETENCAO").value());
    if (texto(q->findField("TIPO_ALIQUOTA_IMP_RETENCAO")) != "F") {
        // The previously chosen tax may have locked the rate, so it is reopened explicitly.
        habilita(DBEdit2, true);
    } else {
        habilita(DBEdit2, false);
        // Copying the fixed rate does not recalculate IMPOSTO_CREDITADO. With the rate edit
        // locked, that happens when DBEdit1 is left.
        l.fieldByName("ALIQUOTA").setValue(q->fieldByName("ALIQUOTA_FIXA_IMP_RETENCAO").value());
    }
    if (campos::numero(*q, "INCLUIR_DIRF") != 1) {
        PanelCodigoRetencao->setVisible(false);
        // The edit is now hidden, so a code left over from another tax would otherwise stay in the
        // row unseen.
        l.fieldByName("CODIGO_RETENCAO").clear();
        if (DBEdit1->canFocus()) DBEdit1->setFocus();
    } else {
        PanelCodigoRetencao->setVisible(true);
        if (DBEdit6->canFocus()) DBEdit6->setFocus();
    }
    if (campos::numero(*q, "RETENCAO_FONTE") != 1) {
        DBCheckBoxDestacado->setVisible(false);
    } else {
        // An existing row whose check box was already on view keeps its tick; a new row, or one
        // coming from a tax without withholding, starts at 0. The visibility test must come before
        // the box is shown below, or it would no longer tell the two cases apart.
        if (l.state() == db::DataSetState::Insert || !DBCheckBoxDestacado->visible())
            l.fieldByName("DESTACADO").setAsInteger(0);
        DBCheckBoxDestacado->setVisible(true);
    }
}

// Accepts an empty CFOP. Any other must be used by at least one item of the invoice, whichever of
// the four item tables holds it.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit5Exit(ui::Component*) {
    db::DataSet& l = Linha();
    db::Field& cfop = l.fieldByName("CODIGO_NATUREZA_OPERACAO");
    if (cfop.isNull()) return;
    auto q = linha(SQL_CFOPDaNota, {cfop.value(), Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()});
    if (q->isEmpty())
        recusa("Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!",
               ui::MsgDlgType::Error, DBEdit5);
    l.fieldByName("DESCRICAO_NATUREZA_OPERACAO").setValue(q->fieldByName("NOME").value());
}

// Unlike the CFOP, an empty code is refused here, as is text that does not start with a positive
// number.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit6Exit(ui::Component*) {
    db::DataSet& l = Linha();
    const std::string codigo = texto(l.findField("CODIGO_RETENCAO"));
    double numero = 0;
    try {
        // The number serves only for this test. The query below receives the text as typed, so
        // "0561" counts as 561 here but is searched with its leading zero.
        numero = codigo.empty() ? 0 : std::stod(codigo);
    } catch (const std::exception&) {
        numero = 0;
    }
    if (numero <= 0)
        recusa("Atenção! Código Retenção não localizado. Por favor verifique.", ui::MsgDlgType::Warning, DBEdit6);
    auto q = linha("SELECT R.DESCRICAO FROM VELTA_FIS.TIPO_RETENCAO_IRRF R, VELTA_FIS.TIPO_IMPOSTO_RET_PERMITIDO P\n"
                   " WHERE R.CODIGO_RETENCAO = :1 AND P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF\n"
                   "   AND P.CODIGO_TIPO_IMPOSTO = :2",
                   {core::Variant(codigo), l.fieldByName("CODIGO_TIPO_IMPOSTO").value()});
    if (q->isEmpty())
        recusa("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!",
               ui::MsgDlgType::Warning, DBEdit6);
    l.fieldByName("DESCRICAO_CODIGO_RETENCAO").setValue(q->fieldByName("DESCRICAO").value());
}

// Overwrites any amount typed by hand. The guard keeps a mere pass through the edit from writing
// to a row that is not being edited.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit1Exit(ui::Component*) {
    db::DataSet& l = Linha();
    if (!l.isEditing()) return;
    l.fieldByName("IMPOSTO_CREDITADO")
        .setAsFloat(CalculoItem::ImpostoOutraTributacaoPelaBase(campos::numero(l, "BASE_CALCULO"),
                                                                campos::numero(l, "ALIQUOTA")));
}

// Same guard and target as DBEdit1Exit, but with the calculation meant for a changed rate, so the
// two handlers are not interchangeable.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit2Exit(ui::Component*) {
    db::DataSet& l = Linha();
    if (!l.isEditing()) return;
    l.fieldByName("IMPOSTO_CREDITADO")
        .setAsFloat(CalculoItem::ImpostoOutraTributacaoPelaAliquota(campos::numero(l, "BASE_CALCULO"),
                                                                    campos::numero(l, "ALIQUOTA")));
    // Affects how the amount is shown, not the value stored.
    l.fieldByName("IMPOSTO_CREDITADO").setDisplayFormat("###,###,##0.00");
}

namespace {

// A null value means nothing was picked, and the row stays untouched. Otherwise the row is put
// into edit first, which also lets the exit handler called next get past its isEditing guard.
void escolhe(db::DataSet& l, const char* campo, const core::Variant& v) {
    if (v.isNull()) return;
    if (!l.isEditing()) l.edit();
    l.fieldByName(campo).setValue(v);
}

// The dialog is created on first use and shared through its global, so it keeps the settings of
// its last user. Callers must set the SQL, the parameters, ResultField and WordSearch each time.
TF_PesquisaGlobal& dialogoPesquisa() {
    if (!F_PesquisaGlobal) ui::application().createForm(F_PesquisaGlobal);
    return *F_PesquisaGlobal;
}

} // namespace

void TF_NotasEntradaDetalheOutraTributacao::b_impostoClick(ui::Component*) {
    if (DBEdit4->canFocus()) DBEdit4->setFocus();
    TF_PesquisaGlobal& p = dialogoPesquisa();
    p.Query->close();
    p.Query->setSql("SELECT T.CODIGO_TIPO_IMPOSTO \"Código\", T.DESCRICAO \"Nome\"\n"
                    "  FROM VELTA_FIS.TIPO_IMPOSTO T, VELTA_FIS.PAIS P, VELTA_FIS.PAIS_TIPO_IMPOSTO PT\n"
                    " WHERE T.ENTRADA = 1 AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)\n"
                    "   AND P.CODIGO_PAIS = :CODIGO_PAIS AND PT.CODIGO_PAIS = P.CODIGO_PAIS\n"
                    "   AND PT.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
                    "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1\n"
                    "        OR EXISTS (SELECT 1 FROM VELTA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
                    "                    WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
                    "                      AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA))\n"
                    " ORDER BY T.CODIGO_TIPO_IMPOSTO");
    // Taken from the open tax-line query, so the search uses the same country as the lines in the
    // header's grid.
    p.Query->paramByName("CODIGO_PAIS").setValue(cabecalho_->Q_Outra_Tributacao->paramByName("CODIGO_PAIS").value());
    p.Query->paramByName("CATEGORIA").setValue(Nota().fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value());
    p.ResultField = 1;
    p.WordSearch = false;
    const core::Variant v = p.Open();
    if (v.isNull()) return;
    escolhe(Linha(), "CODIGO_TIPO_IMPOSTO", v);
    // Writing the field through the dataset does not leave the edit, so the handler is called
    // directly to check the tax and fill the dependent fields.
    DBEdit4Exit(DBEdit4);
    if (DBEdit4->canFocus()) DBEdit4->setFocus();
}

void TF_NotasEntradaDetalheOutraTributacao::btnNaturezaClick(ui::Component*) {
    if (DBEdit5->canFocus()) DBEdit5->setFocus();
    if (!F_PesquisaGlobal2) ui::application().createForm(F_PesquisaGlobal2);
    // The invoice key is a number of the row, never typed text.
    const long long nota = static_cast<long long>(campos::numero(Nota(), "SEQUENCIAL_NOTA_ENTRADA"));
    // DISTINCT lists a CFOP once even when several items share it. This dialog takes finished SQL
    // text, which is why the key is appended instead of bound.
    const core::Variant v = F_PesquisaGlobal2->Open(
        "SELECT DISTINCT N.CODIGO_NATUREZA_OPERACAO \"Código\", N.NOME \"Descrição\"\n"
        "  FROM VELTA_MAT.NATUREZA_OPERACAO N, VELTA_MAT.ITEM_ENTRADA I\n"
        " WHERE I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO AND I.SEQUENCIAL_NOTA_ENTRADA = " +
            std::to_string(nota),
        1, 2, 1, pgWordSearch);
    if (v.isNull()) return;
    escolhe(Linha(), "CODIGO_NATUREZA_OPERACAO", v);
    DBEdit5Exit(DBEdit5);
}

void TF_NotasEntradaDetalheOutraTributacao::b_CodigoRetencaoClick(ui::Component*) {
    if (DBEdit6->canFocus()) DBEdit6->setFocus();
    TF_PesquisaGlobal& p = dialogoPesquisa();
    p.Query->close();
    p.Query->setSql("SELECT R.CODIGO_RETENCAO \"Código Retenção\", R.DESCRICAO \"Descrição\"\n"
                    "  FROM VELTA_FIS.TIPO_RETENCAO_IRRF R, VELTA_FIS.TIPO_IMPOSTO_RET_PERMITIDO P\n"
                    " WHERE P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF AND P.CODIGO_TIPO_IMPOSTO = :TIPO\n"
                    " ORDER BY R.CODIGO_RETENCAO");
    // The list depends on the tax already chosen. While that is empty the comparison with null
    // matches no row and the search comes up empty.
    p.Query->paramByName("TIPO").setValue(Linha().fieldByName("CODIGO_TIPO_IMPOSTO").value());
    p.ResultField = 1;
    p.WordSearch = false;
    const core::Variant v = p.Open();
    if (v.isNull()) return;
    escolhe(Linha(), "CODIGO_RETENCAO", v);
    // Repeats the permission check against the current tax and fills the description, just as for
    // a typed code.
    DBEdit6Exit(DBEdit6);
    if (DBEdit6->canFocus()) DBEdit6->setFocus();
}
