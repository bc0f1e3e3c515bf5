// The controls of the incoming-invoice item screen, built from the tables
// below: the warehouse and material panel, the entry page with its quantities,
// stock and tax groups, and the tax pages (ICMS, ICMS ST, IPI, PIS/COFINS, ISS,
// IVA, DIFAL). Every control is named, bound to its column of the item row and
// placed here; what the controls do is the screen's (U_NotasEntradaDetalheItem.cpp).
#include <initializer_list>
#include <variant>

#include "framework/Construcao.h"
#include "U_NotasEntradaDetalheItem.h"
#include "ui/data/dbcontrols.h"

namespace {

using T = TF_NotasEntradaDetalheItem;

// One control of a table: a bound edit with its label, a search button, a
// check box or a bound lookup combo with its label, by the screen member it
// fills.
using Membro = std::variant<ui::data::DBEdit* T::*, ui::SpeedButton* T::*, ui::CheckBox* T::*,
                            ui::data::DBLookupComboBox* T::*>;
// One row serves four kinds of control, and each kind reads only some of the fields. A search
// button uses its name and position, a check box adds the caption and width, and a combo needs the
// three list fields at the end.
struct Controle {
    // The type of the member pointer decides which control is built, so changing a member's type
    // in the class also changes the branch its row takes in `Poe`.
    Membro membro;
    const char* nome;
    const char* rotulo;  // the label of an edit or combo (none when empty), the caption of a box
    const char* campo;   // the bound column
    int x, y, largura;
    // Read for edits only. Combos write it as `false` just to reach the list fields behind it.
    bool leitura = false;                 // a read-only edit out of the tab order
    // A combo row has to set this, since `Poe` reads the list through it without a null test.
    db::DataSource* T::*lista = nullptr;  // combos: the list, its key and its text
    const char* chave = nullptr;
    const char* texto = nullptr;
};

// Joins several lambdas into one object with all their call operators, from which `std::visit`
// picks by type. A kind added to `Membro` without a lambda in `Poe` then fails to compile instead
// of being skipped.
template <class... F>
struct Casos : F... {
    using F::operator()...;
};

// Creates the table's controls on `pai`, in order, bound to `fonte`.
void Poe(T& tela, db::DataSource* fonte, ui::WinControl* pai, std::initializer_list<Controle> linhas) {
    for (const Controle& c : linhas) {
        std::visit(Casos{
                       [&](ui::data::DBEdit* T::*m) {
                           // The y of a labelled edit is that of its label, with the box lower
                           // down. That is why a search button beside an edit at y 4 is placed at
                           // 20, and why edits without a label in the low panels start at -10 to
                           // line up with buttons at 6.
                           auto* e = construcao::CampoLigado(&tela, pai, c.nome, c.rotulo, fonte, c.campo, c.x, c.y,
                                                             c.largura);
                           // The user can still select and copy the text, but the Tab key passes
                           // over it on the way to the next field that can be typed in.
                           if (c.leitura) {
                               e->setReadOnly(true);
                               e->setTabStop(false);
                           }
                           tela.*m = e;
                       },
                       [&](ui::SpeedButton* T::*m) {
                           auto* b = construcao::Botao(&tela, pai, c.nome, "...");
                           // The size is fixed, so the tables give buttons a width of 0. An edit
                           // at x 8 with width 60 ends at 68, and its button starts at 70.
                           b->setBounds(c.x, c.y, 22, 21);
                           tela.*m = b;
                       },
                       [&](ui::CheckBox* T::*m) {
                           // These boxes have no data source, and a column given in the table
                           // would be ignored. Boxes that store their state in the item row are
                           // `DBCheckBox` controls, built one by one further down.
                           tela.*m = construcao::Caixa(&tela, pai, c.nome, c.rotulo, c.x, c.y, c.largura);
                       },
                       [&](ui::data::DBLookupComboBox* T::*m) {
                           // The list source is read from the screen at this moment, so the
                           // sources named in the tables have to exist before `criaControles`
                           // runs. One assigned later would not reach the combo.
                           tela.*m = construcao::ComboLigado(&tela, pai, c.nome, c.rotulo, fonte, c.campo,
                                                             tela.*(c.lista), c.chave, c.texto, c.x, c.y, c.largura);
                       },
                   },
                   c.membro);
    }
}

// One page of a page control.
struct Pagina {
    // The screen member that receives the page; the tables of controls use it as parent
    // afterwards.
    ui::TabSheet* T::*membro;
    const char* nome;
    const char* caption;
};

// Creates the pages in the order of the table. It has to run before any `Poe` that names one of
// them, because the member is filled here.
void Paginas(T& tela, ui::PageControl* pc, std::initializer_list<Pagina> paginas) {
    for (const Pagina& p : paginas) tela.*(p.membro) = construcao::Pagina(&tela, pc, p.nome, p.caption);
}

} // namespace

// Builds the screen from the outside in: each panel, group or page is created before the table
// that places controls on it, since the parent is read from its member when the table is worked
// through. `fonte_` has to be set before the call, because each bound control takes it at
// creation.
void TF_NotasEntradaDetalheItem::criaControles() {
    // ---- Top panel: warehouse and material.
    Panel_Topo = construcao::Cria<ui::Panel>(this, this, "Panel_Topo");
    // The panel keeps its height at the top, and the page control created later fills what
    // remains.
    Panel_Topo->setAlign(ui::Align::Top);
    Panel_Topo->setHeight(112);
    Poe(*this, fonte_, Panel_Topo, {
        {&T::DBEdit11, "DBEdit11", "Almoxarifado", "CODIGO_ALMOXARIFADO", 8, 4, 60},
        {&T::b_almoxarifado, "b_almoxarifado", "", "", 70, 20, 0},
        {&T::DBEdit_NomeAlmoxarifado, "DBEdit_NomeAlmoxarifado", "", "NOME_ALMOXARIFADO", 94, 4, 320, true},
        {&T::CheckBox1, "CheckBox1", "Aplicação Direta", "", 430, 22, 130},
    });
    GroupBox_Material = construcao::Cria<ui::GroupBox>(this, Panel_Topo, "GroupBox_Material", "Material");
    GroupBox_Material->setBounds(4, 46, 810, 60);
    Panel_CodigoMaterial = construcao::Cria<ui::Panel>(this, GroupBox_Material, "Panel_CodigoMaterial");
    // The three panels of the material group stand side by side: 6 to 406, 410 to 586 and 590 to
    // 796, inside a group 810 wide. Widening one means moving those to its right.
    Panel_CodigoMaterial->setBounds(6, 18, 400, 34);
    Poe(*this, fonte_, Panel_CodigoMaterial, {
        {&T::DBEdit1, "DBEdit1", "", "CODIGO_MATERIAL", 4, -10, 70},
        {&T::b_fornecedor, "b_fornecedor", "", "", 76, 6, 0},
        {&T::DBEdit_NomeMaterial, "DBEdit_NomeMaterial", "", "NOME_MATERIAL", 100, -10, 294, true},
    });
    pnlNotaRemessa = construcao::Cria<ui::Panel>(this, GroupBox_Material, "pnlNotaRemessa");
    pnlNotaRemessa->setBounds(410, 18, 176, 34);
    // The label stands to the left of its edit, so it is created here and the table's own label is
    // left empty.
    auto* rotuloRemessa = construcao::Cria<ui::Label>(this, pnlNotaRemessa, "Label_NotaRemessa", "Nota Remessa");
    rotuloRemessa->setBounds(4, 10, 80, 14);
    Poe(*this, fonte_, pnlNotaRemessa, {
        {&T::edtNotaRemessa, "edtNotaRemessa", "", "NOTA_REMESSA", 88, -10, 60},
        {&T::btnNotaRemessa, "btnNotaRemessa", "", "", 150, 6, 0},
    });
    Panel_Fabricante = construcao::Cria<ui::Panel>(this, GroupBox_Material, "Panel_Fabricante");
    Panel_Fabricante->setBounds(590, 18, 206, 34);
    auto* rotuloFabricante = construcao::Cria<ui::Label>(this, Panel_Fabricante, "Label_Fabricante", "Código Fabricante");
    rotuloFabricante->setBounds(4, 10, 100, 14);
    // A plain edit without a data source, unlike the material and remittance edits beside it: what
    // it shows does not follow the item row by itself.
    Edit1 = construcao::Cria<ui::Edit>(this, Panel_Fabricante, "Edit1");
    Edit1->setBounds(108, 6, 92, 21);

    // ---- Pages.
    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    // The distribution page is left empty here and filled by `criaPaginaDistribuicao` at the end,
    // which needs `TabDistribuicao` to exist.
    Paginas(*this, PageControl1, {
        {&T::TabEntrada, "TabEntrada", "Entrada"},
        {&T::TabDistribuicao, "TabDistribuicao", "Distribuição Financeira"},
        {&T::TabLote, "TabLote", "Lote Validade"},
    });

    Panel_Quantidades = construcao::Cria<ui::Panel>(this, TabEntrada, "Panel_Quantidades");
    Panel_Quantidades->setAlign(ui::Align::Top);
    Panel_Quantidades->setHeight(88);
    Poe(*this, fonte_, Panel_Quantidades, {
        {&T::DBEdit19, "DBEdit19", "", "QUANTIDADE_CAIXA", 8, 4, 150},
    });
    // This label is made apart from its edit and kept in a member, so that the screen can reach
    // it. It takes the place where the table would have put one, 8 and 4, and the edit's row
    // therefore has no label.
    Label_QtdeCaixa = construcao::Cria<ui::Label>(this, Panel_Quantidades, "Label_QtdeCaixa",
                                                  "Quantidade Caixas / Peças");
    Label_QtdeCaixa->setBounds(8, 4, 150, 14);
    // Two captions are easily confused: "Valor Total" is bound to VALOR_MERCADORIA and can be
    // typed in, while "Total Item" is bound to VALOR_TOTAL and is read-only. The closing check of
    // the distribution reads both, the first to see whether there is anything to check and the
    // second as the amount to compare.
    Poe(*this, fonte_, Panel_Quantidades, {
        {&T::DBEdit_QtdeCompra, "DBEdit_QtdeCompra", "Quantidade Compra", "QUANTIDADE_CONVERSAO", 166, 4, 115},
        {&T::DBLCB_UnidadeCompra, "DBLCB_UnidadeCompra", "Und. Compra", "CODIGO_UNIDADE_MEDIDA", 289, 4, 80, false,
         &T::DS_Unidade, "CODIGO_UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA"},
        {&T::DBEdit_QtdeEstoque, "DBEdit_QtdeEstoque", "Quantidade Estoque", "QUANTIDADE_UND", 377, 4, 115},
        {&T::DBLCB_UnidadeEntrada, "DBLCB_UnidadeEntrada", "Und. Estoque", "UNIDADE_ENTRADA", 500, 4, 80, false,
         &T::DS_UndEquivalente, "CODIGO_UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA"},
        {&T::DBEdit_ValorUnitarioItem, "DBEdit_ValorUnitarioItem", "Valor Unitário", "VALOR_UNITARIO_ITEM", 588, 4,
         110},
        {&T::DBEdit12, "DBEdit12", "% Desconto", "PERCENTUAL_DESCONTO_ITEM", 8, 44, 70},
        {&T::DBEdit_ValorDescontoItem, "DBEdit_ValorDescontoItem", "Desconto", "VALOR_DESCONTO_ITEM", 86, 44, 90},
        {&T::DBEdit14, "DBEdit14", "Valor Total", "VALOR_MERCADORIA", 184, 44, 110},
        {&T::DBEdit_ValorIPI, "DBEdit_ValorIPI", "Valor IPI", "VALOR_IPI", 302, 44, 100},
        {&T::DBEdit_ValorFrete, "DBEdit_ValorFrete", "Valor Frete", "VALOR_FRETE", 410, 44, 100},
        {&T::DBEdit_ValorTotal, "DBEdit_ValorTotal", "Total Item", "VALOR_TOTAL", 518, 44, 110, true},
    });

    // Stock.
    GroupBox_Estoque = construcao::Cria<ui::GroupBox>(this, TabEntrada, "GroupBox_Estoque", "Estoque");
    // Ends at x 266, and the tax group beside it begins at 270.
    GroupBox_Estoque->setBounds(4, 92, 262, 166);
    // These discount columns are not those of the panel above: PERCENTUAL_DESCONTO and
    // VALOR_DESCONTO here, PERCENTUAL_DESCONTO_ITEM and VALOR_DESCONTO_ITEM there. The closing
    // check and the totals query work with the latter group.
    Poe(*this, fonte_, GroupBox_Estoque, {
        {&T::DBEdit_PercDesconto, "DBEdit_PercDesconto", "% Desconto", "PERCENTUAL_DESCONTO", 8, 16, 60},
        {&T::DBEdit_ValorDesconto, "DBEdit_ValorDesconto", "Desconto", "VALOR_DESCONTO", 84, 16, 76},
        {&T::DBEdit_PercAcrescimo, "DBEdit_PercAcrescimo", "% Acréscimo", "PERCENTUAL_ACRESCIMO", 8, 58, 60},
        {&T::DBEdit_ValorAcrescimo, "DBEdit_ValorAcrescimo", "Acréscimo", "VALOR_ACRESCIMO", 84, 58, 76},
    });
    Label_CustoUnitario = construcao::Cria<ui::Label>(this, GroupBox_Estoque, "Label_CustoUnitario",
                                                      "Custo Médio Unitário");
    Label_CustoUnitario->setBounds(8, 116, 116, 14);
    // Built by hand because its label stands to the left and not above. It shows VALOR_UNITARIO, a
    // column apart from the typed VALOR_UNITARIO_ITEM of the quantities panel.
    DBEdit_CustoUnitario = construcao::Cria<ui::data::DBEdit>(this, GroupBox_Estoque, "DBEdit_CustoUnitario");
    DBEdit_CustoUnitario->setBounds(128, 113, 124, 21);
    DBEdit_CustoUnitario->setDataSource(fonte_);
    DBEdit_CustoUnitario->setDataField("VALOR_UNITARIO");
    // These two settings repeat what the read-only mark does for an edit in a table.
    DBEdit_CustoUnitario->setReadOnly(true);
    DBEdit_CustoUnitario->setTabStop(false);
    // The boxes are 18 apart, from y 16 to 88, in the strip right of the edits, which end at x
    // 160. They are not bound to the row, so their state has to be set by code when another item
    // is shown.
    Poe(*this, fonte_, GroupBox_Estoque, {
        {&T::cbIcms, "cbIcms", "ICMS(-)", "", 166, 16, 92},
        {&T::cbIpi, "cbIpi", "IPI(+)", "", 166, 34, 92},
        {&T::cbPis, "cbPis", "PIS(-)", "", 166, 52, 92},
        {&T::cbCofins, "cbCofins", "COFINS(-)", "", 166, 70, 92},
        {&T::CBICMSST, "CBICMSST", "ICMS ST(+)", "", 166, 88, 92},
    });

    // Taxes.
    GroupBox_Tributacao = construcao::Cria<ui::GroupBox>(this, TabEntrada, "GroupBox_Tributacao", "Tributação");
    GroupBox_Tributacao->setBounds(270, 92, 542, 312);
    // The last combo stores CODIGO in the item's OPERACAO_ST_DIEF and shows DESCRITIVO, whereas
    // the unit combos above use one column for both.
    Poe(*this, fonte_, GroupBox_Tributacao, {
        {&T::DBEdit22, "DBEdit22", "CFOP", "CODIGO_NATUREZA_OPERACAO", 8, 16, 56},
        {&T::b_cfop, "b_cfop", "", "", 66, 32, 0},
        {&T::DBEdit_DescricaoCfop, "DBEdit_DescricaoCfop", "", "DESCRICAO_NATUREZA_OPERACAO", 90, 16, 250, true},
        {&T::DBEdit_Ncm, "DBEdit_Ncm", "NCM", "NCM_ITEM", 348, 16, 80},
        {&T::DBLCBDief, "DBLCBDief", "Operação ST DIEF", "OPERACAO_ST_DIEF", 436, 16, 100, false, &T::dsDief, "CODIGO",
         "DESCRITIVO"},
    });
    PageControl2 = construcao::Cria<ui::PageControl>(this, GroupBox_Tributacao, "PageControl2");
    // A second page control inside the tax group. Its size is fixed, so the groups on its pages
    // are laid out for a width of 530.
    PageControl2->setBounds(6, 60, 530, 246);
    Paginas(*this, PageControl2, {
        {&T::TabICMS, "TabICMS", "ICMS"},
        {&T::TabSheet4, "TabSheet4", "ICMS ST"},
        {&T::TabIPI, "TabIPI", "IPI"},
        {&T::TabPISCOFINS, "TabPISCOFINS", "PIS/COFINS"},
        {&T::TabISS, "TabISS", "ISS"},
        {&T::TabIVA, "TabIVA", "IVA"},
        {&T::tbDifal, "tbDifal", "DIFAL"},
    });

    // ICMS.
    Poe(*this, fonte_, TabICMS, {
        {&T::DBEdit23, "DBEdit23", "Situação Tributária", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50},
        {&T::b_STributaria, "b_STributaria", "", "", 60, 20, 0},
        // as wide as the page: long situations show whole
        {&T::DBEdit_DescricaoSituacao, "DBEdit_DescricaoSituacao", "", "DESCRICAO_SITUACAO_TRIBUTARIA", 84, 4, 424,
         true},
        {&T::DBEdit18, "DBEdit18", "% ICMS", "ICMS", 8, 46, 60},
        {&T::DBEdit20, "DBEdit20", "% Redução", "REDUCAO_ICMS", 76, 46, 70},
        {&T::DBEdit4, "DBEdit4", "Base Cálculo", "BASE_CALCULO_ICMS", 154, 46, 90},
        {&T::chkLiberadaBaseICMS, "chkLiberadaBaseICMS", "Liberar base", "", 154, 86, 96},
        {&T::DBEdit5, "DBEdit5", "Valor ICMS", "VALOR_ICMS_NFE", 252, 46, 90},
        {&T::chkLiberadoICMS, "chkLiberadoICMS", "Liberar valor", "", 252, 86, 96},
        {&T::edtIcmsDiferido, "edtIcmsDiferido", "% Diferido", "ICMS_DIFERIDO", 350, 46, 70},
        {&T::edtIcmsDestacado, "edtIcmsDestacado", "ICMS Destacado", "VALOR_ICMS_DESTACADO_NFE", 428, 46, 96},
        {&T::DBEdit25, "DBEdit25", "% Desoneração", "ALIQUOTA_DESONERACAO", 8, 108, 84},
        {&T::DBEdit26, "DBEdit26", "Valor Desoneração", "VALOR_DESONERACAO", 100, 108, 110},
        {&T::chkLiberadaValorDesoneracao, "chkLiberadaValorDesoneracao", "Liberar desoneração", "", 96, 148, 140},
    });
    GroupBox_Diferencial =
        construcao::Cria<ui::GroupBox>(this, TabICMS, "GroupBox_Diferencial", "Diferencial de Alíquota");
    // Starts at x 236, exactly where the release box for the exemption value ends (96 + 140), so
    // neither can grow towards the other.
    GroupBox_Diferencial->setBounds(236, 104, 284, 106);
    Poe(*this, fonte_, GroupBox_Diferencial, {
        {&T::Edt_AliquotaEstadoOrigem, "Edt_AliquotaEstadoOrigem", "% Origem", "ALIQUOTA_ESTADO_ORIGEM", 8, 16, 64},
        {&T::DBEdit37, "DBEdit37", "% Interno", "ALIQUOTA_ICMS_INTERNO", 80, 16, 64},
        {&T::DBEdit45, "DBEdit45", "% Diferencial", "DIFERENCIAL_ALIQUOTA", 152, 16, 70},
    });
    // Set after the table instead of with its read-only mark, so this edit refuses typing but
    // keeps its place in the tab order.
    DBEdit45->setReadOnly(true);
    // The difference's base with its release box, its value and its crediting box.
    Poe(*this, fonte_, GroupBox_Diferencial, {
        {&T::DBEditbasedif, "DBEditbasedif", "Base Diferencial", "BASE_DIFERENCIAL_ALIQUOTA", 8, 58, 90},
        {&T::chkliberadifaliq, "chkliberadifaliq", "", "", 100, 76, 17},
    });
    // The box has no caption, only 17 pixels between the base and the value, so the hint is what
    // tells the user its purpose. It appears only with the hint switched on as well.
    chkliberadifaliq->setHint("Alterar o valor da base de cálculo diferencial aliquota");
    chkliberadifaliq->setShowHint(true);
    Poe(*this, fonte_, GroupBox_Diferencial, {
        {&T::Edt_ValorDiferencialAliquota, "Edt_ValorDiferencialAliquota", "Valor Diferencial",
         "VALOR_DIFERENCIAL_ALIQUOTA", 122, 58, 90},
        {&T::cbxDifAliquota, "cbxDifAliquota", "DIF(+)", "", 216, 76, 64},
    });

    // ICMS ST.
    GroupBox_ComCredito = construcao::Cria<ui::GroupBox>(this, TabSheet4, "GroupBox_ComCredito",
                                                         "Aproveitamento de Crédito");
    // Ends at x 266, with the group for the case without credit starting at 270. The value edits
    // of both groups begin bound to VALOR_ICMS_ST, so what is typed in one shows in the other
    // until one is bound to another column.
    GroupBox_ComCredito->setBounds(4, 4, 262, 150);
    Poe(*this, fonte_, GroupBox_ComCredito, {
        {&T::DBEdit_BaseST, "DBEdit_BaseST", "Base ST", "BASE_CALCULO_ICMS_ST", 8, 16, 90},
        {&T::DBEdit_AliquotaST, "DBEdit_AliquotaST", "% ST", "ALIQUOTA_ICMS_ST", 106, 16, 60},
        {&T::DBEdit_ReducaoST, "DBEdit_ReducaoST", "% Redução", "ALIQUOTA_REDUCAO_ICMS_ST", 174, 16, 78},
        {&T::DbEdtValorAproveitamentoICMSST, "DbEdtValorAproveitamentoICMSST", "Valor ST", "VALOR_ICMS_ST", 8, 58, 90},
    });
    // Bound directly to ANULACAO_PROPORCIONAL, so its state is stored with the item and follows
    // the row; the table's check boxes could not do that.
    DBCheckAnulacao = construcao::Cria<ui::data::DBCheckBox>(this, GroupBox_ComCredito, "DBCheckAnulacao");
    DBCheckAnulacao->setCaption("Anulação proporcional");
    DBCheckAnulacao->setBounds(104, 78, 154, 17);
    DBCheckAnulacao->setDataSource(fonte_);
    DBCheckAnulacao->setDataField("ANULACAO_PROPORCIONAL");
    GroupBox_SemCredito = construcao::Cria<ui::GroupBox>(this, TabSheet4, "GroupBox_SemCredito",
                                                         "Sem Aproveitamento de Crédito");
    GroupBox_SemCredito->setBounds(270, 4, 250, 150);
    // The format combo stores CODIGO in FORMATO_ICMS_ST_RETIDO and shows DESCRICAO. Base, rate and
    // reduction have withheld columns of their own, separate from those of the group to the left.
    Poe(*this, fonte_, GroupBox_SemCredito, {
        {&T::DBLCBFormatoICMSST, "DBLCBFormatoICMSST", "Formato", "FORMATO_ICMS_ST_RETIDO", 8, 16, 234, false,
         &T::DS_FormatoICMSSTRetido, "CODIGO", "DESCRICAO"},
        {&T::DBEdit_BaseSTRetido, "DBEdit_BaseSTRetido", "Base retido", "BASE_CALCULO_ICMS_ST_RETIDO", 8, 58, 80},
        {&T::DBEdit_AliquotaSTRetido, "DBEdit_AliquotaSTRetido", "% Retido", "ALIQUOTA_ICMS_ST_RETIDO", 96, 58, 70},
        {&T::DBEdit_ReducaoSTRetido, "DBEdit_ReducaoSTRetido", "% Redução", "ALIQUOTA_RED_ICMS_ST_RETIDO", 174, 58, 68},
        // VALOR_ICMS_ST until the format asks for the withheld value (verifica_situacao).
        {&T::DbEdtValorSAproveitamentoICMSST, "DbEdtValorSAproveitamentoICMSST", "Valor ST", "VALOR_ICMS_ST", 8, 100,
         90},
    });

    // IPI.
    Poe(*this, fonte_, TabIPI, {
        {&T::DBEdit38, "DBEdit38", "Situação IPI", "SITUACAO_TRIBUTARIA_IPI", 8, 4, 50},
        {&T::SpeedButton11, "SpeedButton11", "", "", 60, 20, 0},
        {&T::DBEdit_DescricaoIPI, "DBEdit_DescricaoIPI", "", "DESCRICAO_SITUACAO_IPI", 84, 4, 424, true},
        {&T::DBEdit21, "DBEdit21", "% IPI", "IPI", 8, 46, 60},
        {&T::DBEdit47, "DBEdit47", "Base IPI", "BASE_CALCULO_IPI", 76, 46, 90},
        {&T::DBEdit48, "DBEdit48", "Valor IPI", "VALOR_IPI_NFE", 174, 46, 90},
        {&T::chkLiberadoIPI, "chkLiberadoIPI", "Liberar valor", "", 174, 86, 100},
    });

    // PIS/COFINS.
    Poe(*this, fonte_, TabPISCOFINS, {
        {&T::DBEdit51, "DBEdit51", "Situação PIS/COFINS", "SITUACAO_TRIBUTARIA_PIS", 8, 4, 50},
        {&T::b_sit_pis_cofins, "b_sit_pis_cofins", "", "", 60, 20, 0},
        // the longest credit description shows whole
        {&T::DBEdit_DescricaoPis, "DBEdit_DescricaoPis", "", "DESCRICAO_SITUACAO_PIS_COFINS", 84, 4, 424, true},
        {&T::DBEdit52, "DBEdit52", "Base PIS", "BASE_CALCULO_PIS", 8, 46, 84},
        {&T::DBEdit53, "DBEdit53", "% PIS", "ALIQUOTA_PERCENTUAL_PIS", 100, 46, 60},
        {&T::DBEdit56, "DBEdit56", "Valor PIS", "VALOR_PIS_NFE", 168, 46, 84},
        {&T::chkLiberadoPIS, "chkLiberadoPIS", "Liberar PIS", "", 260, 66, 100},
        {&T::DBEdit_BaseCofins, "DBEdit_BaseCofins", "Base COFINS", "BASE_CALCULO_COFINS", 8, 88, 84},
        {&T::DBEdit54, "DBEdit54", "% COFINS", "ALIQUOTA_PERCENTUAL_COFINS", 100, 88, 60},
        {&T::DBEdit57, "DBEdit57", "Valor COFINS", "VALOR_COFINS_NFE", 168, 88, 84},
        {&T::chkLiberadoCOFINS, "chkLiberadoCOFINS", "Liberar COFINS", "", 260, 108, 116},
        {&T::DBEdit49, "DBEdit49", "Base de Crédito", "CODIGO_BASE_CREDITO", 8, 130, 40},
        {&T::b_base_credito, "b_base_credito", "", "", 50, 146, 0},
    });
    // A bound text, which follows the row like an edit but takes no focus. It shows the
    // description of the code typed at its left.
    DBText14 = construcao::Cria<ui::data::DBText>(this, TabPISCOFINS, "DBText14");
    // The credit descriptions run long: they wrap in the room below.
    DBText14->setBounds(76, 150, 176, 56);
    // Without wrapping, a long description would be cut at the width of 176, which ends at x 252
    // just before the next edit at 260.
    DBText14->setWordWrap(true);
    DBText14->setDataSource(fonte_);
    DBText14->setDataField("DESCRICAO_BASE_CREDITO");
    // A second table for the same page, so that these controls are created after the first
    // description and the creation order follows the reading order.
    Poe(*this, fonte_, TabPISCOFINS, {
        {&T::DBEdit50, "DBEdit50", "Tipo de Crédito", "CODIGO_TIPO_CREDITO", 260, 130, 40},
        {&T::b_tipo_credito, "b_tipo_credito", "", "", 302, 146, 0},
    });
    DBText15 = construcao::Cria<ui::data::DBText>(this, TabPISCOFINS, "DBText15");
    // Runs to x 524, inside the page control's 530, and wraps over the same height as the
    // description on the left.
    DBText15->setBounds(328, 150, 196, 56);
    DBText15->setWordWrap(true);
    DBText15->setDataSource(fonte_);
    DBText15->setDataField("DESCRICAO_TIPO_CREDITO");

    // ISS.
    Poe(*this, fonte_, TabISS, {
        {&T::DBEdit58, "DBEdit58", "Base ISS", "BASE_CALCULO_ISS", 8, 4, 90},
        {&T::DBEdit59, "DBEdit59", "% ISS", "ALIQUOTA_ISS", 106, 4, 60},
        {&T::DBEdit60, "DBEdit60", "Valor ISS", "VALOR_ISS", 174, 4, 90},
        {&T::chkLiberadoISS, "chkLiberadoISS", "Liberar valor", "", 174, 44, 100},
    });

    // IVA: the ICMS columns under the country's names.
    Poe(*this, fonte_, TabIVA, {
        {&T::DBEditRubro, "DBEditRubro", "Rubro", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50},
        {&T::B_Rubro, "B_Rubro", "", "", 60, 20, 0},
        {&T::DBEditAliquotaIVA, "DBEditAliquotaIVA", "% IVA", "ICMS", 8, 46, 60},
        {&T::DBEditBaseIVA, "DBEditBaseIVA", "Base IVA", "BASE_CALCULO_ICMS", 76, 46, 90},
        {&T::DBEditImpostoIVA, "DBEditImpostoIVA", "Valor IVA", "VALOR_ICMS_NFE", 174, 46, 90},
        {&T::DBEditIvaInciso, "DBEditIvaInciso", "Inciso", "IVA_INCISO", 272, 46, 60},
    });
    // Stored in the row's IVA_CAIXA, hence a bound box built by hand. The edits before it write
    // the same columns as the ICMS page, so both pages show one set of values and a change made on
    // either reaches the other.
    DBCheckIvaCaixa = construcao::Cria<ui::data::DBCheckBox>(this, TabIVA, "DBCheckIvaCaixa");
    DBCheckIvaCaixa->setCaption("IVA Caixa");
    DBCheckIvaCaixa->setBounds(340, 66, 90, 17);
    DBCheckIvaCaixa->setDataSource(fonte_);
    DBCheckIvaCaixa->setDataField("IVA_CAIXA");

    // DIFAL: the rates and shares typed in the first two rows, the split below.
    Poe(*this, fonte_, tbDifal, {
        {&T::edtDifaBaseCalcUFTermino, "edtDifaBaseCalcUFTermino", "Base Calc. UF Término", "DIFAL_BASE_ICMS_DESTINO",
         8, 4, 110},
        {&T::edtDifaAliquotaUFDestino, "edtDifaAliquotaUFDestino", "Alíquota UF Término",
         "DIFAL_ALIQUOTA_ICMS_DESTINO", 180, 4, 80},
        {&T::edtAliquotaReducaoUfDest, "edtAliquotaReducaoUfDest", "Alíq. Redução UF Término",
         "DIFAL_ALIQUOTA_REDUCAO_DESTINO", 352, 4, 80},
        {&T::edtDifaPercentualPartilha, "edtDifaPercentualPartilha", "Percentual Partilha",
         "DIFAL_PERCENTUAL_PARTILHA", 8, 46, 80},
        {&T::edtDifaAliquotaInterEstadual, "edtDifaAliquotaInterEstadual", "Alíquota InterEstadual",
         "DIFAL_ALIQUOTA_INTERESTADUAL", 180, 46, 80},
        {&T::edtDifaPercentualPobreza, "edtDifaPercentualPobreza", "% Combate Pobreza", "DIFAL_PERCENTUAL_POBREZA",
         352, 46, 80},
        {&T::edtDifaValorICMSInicio, "edtDifaValorICMSInicio", "Valor ICMS Início", "DIFAL_VALOR_ICMS_INICIO", 8, 88,
         110},
        {&T::edtDifaValorICMSDestino, "edtDifaValorICMSDestino", "Valor ICMS Término", "DIFAL_VALOR_ICMS_DESTINO",
         180, 88, 110},
        {&T::edtDifaValorCombatePobreza, "edtDifaValorCombatePobreza", "Valor Combate Pobreza",
         "DIFAL_VALOR_COMBATE_POBREZA", 352, 88, 110},
    });
    // Only created and placed here; unlike the distribution page's button, it gets no click
    // handler in this method.
    btnCalculoDifal = construcao::Cria<ui::Button>(this, tbDifal, "btnCalculoDifal", "Calcular");
    btnCalculoDifal->setBounds(352, 136, 110, 25);

    // Cost distribution and lots.
    criaPaginaDistribuicao();
    // The page builders come last because the pages are created above. `criaPaginaDistribuicao`
    // also connects to `Q_Objeto_Custo_Empenho` and `DS_Objeto_Custo_Empenho`, which have to exist
    // by then.
    criaPaginaLotes();
}
