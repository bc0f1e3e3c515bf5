#include "U_PesquisaGlobal5.h"

#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/shortcut.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

bool eRowid(const std::string& nome) { return core::upper(nome) == "ROWID"; }

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_PesquisaGlobal5");
    setCaption("Pesquisa ");
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(640);
    setClientHeight(420);

    query_ = std::make_unique<db::Query>("Query1");
    Query1 = query_.get();
    Query1->setDatabaseName("Data_Base");
    Query1->afterOpen = [this](db::DataSet& d) { Query1AfterOpen(d); };
    dataSource_ = std::make_unique<db::DataSource>("DataSource1", Query1);
    DataSource1 = dataSource_.get();

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setParent(this);
    Panel_ToolBar->setAlign(ui::Align::Top);
    Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    Panel_ToolBar->setCaption("");
    Panel_ToolBar->setHeight(44);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setParent(Panel_ToolBar);
    ToolBar1->setAlign(ui::Align::Client);
    ToolBar1->setFlat(true);
    ToolBar1->setShowCaptions(true);

    B_OK = new ui::SpeedButton(this);
    B_OK->setName("B_OK");
    B_OK->setParent(ToolBar1);
    B_OK->setCaption("&OK");
    B_OK->setFlat(true);
    B_OK->OnClick = [this](ui::Component* s) { B_OKClick(s); };

    B_Cancela = new ui::SpeedButton(this);
    B_Cancela->setName("B_Cancela");
    B_Cancela->setParent(ToolBar1);
    B_Cancela->setCaption("&Cancela");
    B_Cancela->setFlat(true);
    B_Cancela->OnClick = [this](ui::Component* s) { B_CancelaClick(s); };

    B_Localizar = new ui::SpeedButton(this);
    B_Localizar->setName("B_Localizar");
    B_Localizar->setParent(ToolBar1);
    B_Localizar->setCaption("&Localizar");
    B_Localizar->setFlat(true);
    B_Localizar->setEnabled(false);
    B_Localizar->OnClick = [this](ui::Component* s) { B_LocalizarClick(s); };

    Panel_Pesquisa = new ui::Panel(this);
    Panel_Pesquisa->setName("Panel_Pesquisa");
    Panel_Pesquisa->setParent(this);
    Panel_Pesquisa->setAlign(ui::Align::Top);
    Panel_Pesquisa->setCaption("");
    Panel_Pesquisa->setHeight(70);

    Label_Campo = new ui::Label(this);
    Label_Campo->setName("Label_Campo");
    Label_Campo->setParent(Panel_Pesquisa);
    Label_Campo->setCaption("Campo");
    Label_Campo->setBounds(8, 4, 120, 14);

    CB_Campo = new ui::ComboBox(this);
    CB_Campo->setName("CB_Campo");
    CB_Campo->setParent(Panel_Pesquisa);
    CB_Campo->setStyle(ui::ComboBox::Style::DropDownList);
    CB_Campo->setBounds(8, 20, 160, 21);
    CB_Campo->setTabStop(true);

    Label_Operador = new ui::Label(this);
    Label_Operador->setName("Label_Operador");
    Label_Operador->setParent(Panel_Pesquisa);
    Label_Operador->setCaption("Operador");
    Label_Operador->setBounds(176, 4, 90, 14);

    CB_Operador = new ui::ComboBox(this);
    CB_Operador->setName("CB_Operador");
    CB_Operador->setParent(Panel_Pesquisa);
    CB_Operador->setStyle(ui::ComboBox::Style::DropDownList);
    CB_Operador->setBounds(176, 20, 90, 21);
    CB_Operador->setTabStop(true);
    for (const char* op : {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"})
        CB_Operador->items().add(op);

    Label_Valor = new ui::Label(this);
    Label_Valor->setName("Label_Valor");
    Label_Valor->setParent(Panel_Pesquisa);
    Label_Valor->setCaption("Valor");
    Label_Valor->setBounds(274, 4, 200, 14);

    E_Pesquisa = new ui::Edit(this);
    E_Pesquisa->setName("E_Pesquisa");
    E_Pesquisa->setParent(Panel_Pesquisa);
    E_Pesquisa->setBounds(274, 20, 340, 21);
    E_Pesquisa->setTabStop(true);
    E_Pesquisa->OnChange = [this](ui::Component* s) { E_PesquisaChange(s); };

    RB_Maiusculas = new ui::RadioButton(this);
    RB_Maiusculas->setName("RB_Maiusculas");
    RB_Maiusculas->setParent(Panel_Pesquisa);
    RB_Maiusculas->setCaption("&Maiúsculas");
    RB_Maiusculas->setBounds(8, 46, 100, 17);
    RB_Maiusculas->setTabStop(true);

    RB_Minusculas = new ui::RadioButton(this);
    RB_Minusculas->setName("RB_Minusculas");
    RB_Minusculas->setParent(Panel_Pesquisa);
    RB_Minusculas->setCaption("Mi&núsculas");
    RB_Minusculas->setBounds(112, 46, 100, 17);

    RB_Identico = new ui::RadioButton(this);
    RB_Identico->setName("RB_Identico");
    RB_Identico->setParent(Panel_Pesquisa);
    RB_Identico->setCaption("&Idêntico");
    RB_Identico->setBounds(216, 46, 100, 17);
    RB_Maiusculas->setChecked(true);

    DBGrid1 = new ui::data::DBGrid(this);
    DBGrid1->setName("DBGrid1");
    DBGrid1->setParent(this);
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTabStop(true);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = [this](ui::Component* s) { DBGrid1DblClick(s); };

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    OK1 = PopupMenu1->addItem("OK1", "OK", ui::textToShortCut("Enter"));
    OK1->OnClick = [this](ui::Component* s) { B_OKClick(s); };
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", ui::textToShortCut("Esc"));
    Cancela1->OnClick = [this](ui::Component* s) { B_CancelaClick(s); };
    Localizar1 = PopupMenu1->addItem("Localizar1", "&Localizar", ui::textToShortCut("F3"));
    Localizar1->OnClick = [this](ui::Component* s) { B_LocalizarClick(s); };
    DBGrid1->setPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setName("PopupMenu2");
    Localizar2 = PopupMenu2->addItem("Localizar2", "Localizar", ui::textToShortCut("Enter"));
    Localizar2->OnClick = [this](ui::Component* s) { Localizar2Click(s); };
    E_Pesquisa->setPopupMenu(PopupMenu2);

    OnShow = [this](ui::Component* s) { FormShow(s); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    Query1->afterOpen = nullptr;
}

std::string TF_PesquisaGlobal5::Predicado(const std::string& operador, const std::string& valor) {
    return pesquisa::MontaPredicado(operador, valor).condicao;
}

core::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, const std::string& OrderField) {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), SQL);
    const std::string ordem = core::trim(OrderField);
    if (!ordem.empty()) Query1->sql().add("ORDER BY " + ordenacao::AspasIdentificador(ordem));
    core::Variant resultado;
    try {
        Query1->open();
        if (!ordem.empty() && !pesquisa::CampoDaConsulta(*Query1, ordem))
            throw core::Exception("A coluna de ordenação " + ordem + " não pertence à consulta.");
        const bool busca = Style == pgWordSearch;
        B_Localizar->setVisible(busca);
        Panel_Pesquisa->setVisible(busca);
        Localizar1->setEnabled(busca);
        if (busca) {
            CB_Campo->items().beginUpdate();
            CB_Campo->items().clear();
            for (const std::string& nome : Query1->fieldNames()) CB_Campo->items().add(nome);
            CB_Campo->items().endUpdate();
            if (DefaultField >= 1 && DefaultField <= CB_Campo->items().count()) CB_Campo->setItemIndex(DefaultField - 1);
            if (DefaultOperator >= 1 && DefaultOperator <= CB_Operador->items().count())
                CB_Operador->setItemIndex(DefaultOperator - 1);
            // ROWID is not offered; the preselection was made with it in the list.
            for (int i = CB_Campo->items().count() - 1; i >= 0; --i) {
                if (!eRowid(CB_Campo->items()[i])) continue;
                const int atual = CB_Campo->itemIndex();
                CB_Campo->items().remove(i);
                CB_Campo->setItemIndex(atual == i ? -1 : atual > i ? atual - 1 : atual);
            }
        }
        setTag(busca ? 1 : 0);
        if (showModal() == ui::mrOk && !Query1->isEmpty() && ResultField >= 1 && ResultField <= Query1->fieldCount())
            resultado = Query1->field(ResultField - 1).value();
    } catch (...) {
        Query1->close();
        throw;
    }
    Query1->close();
    return resultado;
}

void TF_PesquisaGlobal5::Query1AfterOpen(db::DataSet& DataSet) {
    for (int i = 0; i < DataSet.fieldCount(); ++i)
        if (eRowid(DataSet.field(i).fieldName())) DataSet.field(i).setVisible(false);
    if (ui::data::Column* c = DBGrid1 ? DBGrid1->columnByField("ROWID") : nullptr) c->setVisible(false);
}

void TF_PesquisaGlobal5::FormShow(ui::Component*) {
    if (tag() == 1) {
        if (E_Pesquisa->canFocus()) {
            setActiveControl(E_Pesquisa);
            E_Pesquisa->selectAll();
        }
    } else if (DBGrid1->canFocus()) {
        setActiveControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::E_PesquisaChange(ui::Component*) { B_Localizar->setEnabled(!E_Pesquisa->text().empty()); }

void TF_PesquisaGlobal5::B_OKClick(ui::Component*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal5::B_CancelaClick(ui::Component*) { setModalResult(ui::mrCancel); }

void TF_PesquisaGlobal5::B_LocalizarClick(ui::Component*) {
    ui::CursorScope ampulheta;
    const int i = CB_Campo->itemIndex();
    if (i < 0) throw core::Exception("Selecione o campo da pesquisa.");
    const int op = CB_Operador->itemIndex();
    if (op < 0) throw core::Exception("Selecione o operador da pesquisa.");
    const pesquisa::ModoCaixa modo = RB_Minusculas->checked() ? pesquisa::ModoCaixa::Minusculas
                                     : RB_Identico->checked() ? pesquisa::ModoCaixa::Identico
                                                              : pesquisa::ModoCaixa::Maiusculas;
    pesquisa::AplicaPesquisa(*Query1, CB_Campo->items()[i], modo, CB_Operador->items()[op], E_Pesquisa->text());
    Query1->open();
    const int linhas = Query1->recordCount();
    if (linhas == 1) setModalResult(ui::mrOk);
    else if (linhas > 1) Query1->first();
}

void TF_PesquisaGlobal5::Localizar2Click(ui::Component* Sender) {
    B_LocalizarClick(Sender);
    if (modalResult() == ui::mrNone && DBGrid1->canFocus()) setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal5::DBGrid1DblClick(ui::Component* Sender) { B_OKClick(Sender); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::data::Column* Column) {
    if (!Column || Column->fieldName().empty()) return;
    // Closing the query rebuilds the grid's columns: keep the name first.
    const std::string campo = Column->fieldName();
    ui::CursorScope ampulheta;
    Query1->close();
    pesquisa::OrdenaPorCampo(Query1->sql(), campo);
    Query1->open();
}
