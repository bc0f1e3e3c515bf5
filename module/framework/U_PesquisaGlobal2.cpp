#include "U_PesquisaGlobal2.h"

#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/shortcut.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// ---------------------------------------------------------------- shared building blocks

namespace pesquisa {

Predicado MontaPredicado(const std::string& operador, const std::string& valor) {
    const std::string v = core::trim(valor);
    const std::string parametro = std::string(":") + ParametroValor;
    if (operador == "Contendo") return {"LIKE " + parametro, "%" + v + "%"};
    if (operador == "Iniciado") return {"LIKE " + parametro, v + "%"};
    if (operador == "Finalizado") return {"LIKE " + parametro, "%" + v};
    for (const char* op : {"=", "<", "<=", ">", ">=", "<>"})
        if (operador == op) return {operador + " " + parametro, v};
    throw core::Exception("Operador de pesquisa desconhecido: " + operador);
}

void Embrulha(db::SqlLines& sql, const std::string& textoChamador, const std::string& abre, const std::string& fecha) {
    sql.beginUpdate();
    sql.clear();
    sql.add(abre);
    sql.add(textoChamador);
    sql.add(fecha);
    sql.add(MarcadorWhere);
    sql.add(MarcadorOrderBy);
    sql.endUpdate();
}

void AplicaPesquisa(db::Query& query, const std::string& campo, ModoCaixa modo, const std::string& operador,
                    const std::string& texto) {
    db::SqlLines linhas = query.sql();
    const int onde = linhas.lastIndexOf(MarcadorWhere);
    const int ordem = linhas.lastIndexOf(MarcadorOrderBy);
    if (onde < 0 || ordem < 0 || ordem < onde)
        throw core::Exception("A consulta de pesquisa não tem os marcadores de condição e de ordenação.");
    for (int i = ordem - 1; i >= onde; --i) linhas.remove(i);

    const std::string coluna = ordenacao::AspasIdentificador(campo);
    std::string expressao;
    std::string valor;
    switch (modo) {
    case ModoCaixa::Maiusculas:
        valor = core::upper(texto);
        expressao = "Upper(" + coluna + ")";
        break;
    case ModoCaixa::Minusculas:
        valor = core::lower(texto);
        expressao = "Lower(" + coluna + ")";
        break;
    case ModoCaixa::Identico:
        valor = texto;
        expressao = coluna;
        break;
    }
    const Predicado p = MontaPredicado(operador, valor);
    linhas.insert(onde, MarcadorWhere);
    linhas.insert(onde + 1, "WHERE " + expressao + " " + p.condicao);

    query.close();
    query.sql() = linhas;
    query.paramByName(ParametroValor).setAsString(p.valor);
}

void OrdenaPorCampo(db::SqlLines& sql, const std::string& campo) {
    sql.beginUpdate();
    const int ordem = sql.lastIndexOf(MarcadorOrderBy);
    if (ordem >= 0) sql.truncate(ordem);
    sql.add(MarcadorOrderBy);
    sql.add("ORDER BY " + ordenacao::AspasIdentificador(campo));
    sql.endUpdate();
}

db::Field* CampoDaConsulta(db::Query& query, const std::string& nome) {
    if (!query.active()) return nullptr;
    for (int i = 0; i < query.fieldCount(); ++i)
        if (db::sameName(query.field(i).fieldName(), nome)) return &query.field(i);
    return nullptr;
}

} // namespace pesquisa

// ---------------------------------------------------------------- TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_PesquisaGlobal2");
    setCaption("Pesquisa ");
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(640);
    setClientHeight(420);

    query_ = std::make_unique<db::Query>("Query1");
    Query1 = query_.get();
    Query1->setDatabaseName("Data_Base");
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
    for (const char* op : {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"})
        CB_Operador->items().add(op);

    Label_Valor = new ui::Label(this);
    Label_Valor->setName("Label_Valor");
    Label_Valor->setParent(Panel_Pesquisa);
    Label_Valor->setCaption("Valor");
    Label_Valor->setBounds(274, 4, 200, 14);

    E_Pesquisa = new ui::Edit(this);
    E_Pesquisa->setName("E_Pesquisa");
    E_Pesquisa->setParent(Panel_Pesquisa);
    E_Pesquisa->setBounds(274, 20, 250, 21);
    E_Pesquisa->setTabStop(true);

    B_Pesquisar = new ui::SpeedButton(this);
    B_Pesquisar->setName("B_Pesquisar");
    B_Pesquisar->setParent(Panel_Pesquisa);
    B_Pesquisar->setCaption("&Pesquisar");
    B_Pesquisar->setBounds(532, 18, 90, 25);
    B_Pesquisar->OnClick = [this](ui::Component* s) { B_PesquisarClick(s); };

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
    DBGrid1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBGrid1KeyDown(s, k, sh); };

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    OK1 = PopupMenu1->addItem("OK1", "OK", ui::textToShortCut("Enter"));
    OK1->OnClick = [this](ui::Component* s) { B_OKClick(s); };
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", ui::textToShortCut("Esc"));
    Cancela1->OnClick = [this](ui::Component* s) { B_CancelaClick(s); };
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Pesquisar", ui::textToShortCut("F3"));
    Pesquisar1->OnClick = [this](ui::Component* s) { B_PesquisarClick(s); };
    DBGrid1->setPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setName("PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "&Localizar", ui::textToShortCut("Enter"));
    Localizar1->OnClick = [this](ui::Component* s) { Localizar1Click(s); };
    Panel_Pesquisa->setPopupMenu(PopupMenu2);

    OnShow = [this](ui::Component* s) { FormShow(s); };
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    // The grid goes with the form's components; it must let go of the source first.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
}

std::string TF_PesquisaGlobal2::Predicado(const std::string& operador, const std::string& valor) {
    return pesquisa::MontaPredicado(operador, valor).condicao;
}

core::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style) {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), SQL);
    core::Variant resultado;
    try {
        Query1->open();
        const bool busca = Style == pgWordSearch;
        B_Pesquisar->setVisible(busca);
        Panel_Pesquisa->setVisible(busca);
        Pesquisar1->setEnabled(busca);
        if (busca) {
            CB_Campo->items().beginUpdate();
            CB_Campo->items().clear();
            for (const std::string& nome : Query1->fieldNames()) CB_Campo->items().add(nome);
            CB_Campo->items().endUpdate();
            if (DefaultField >= 1 && DefaultField <= CB_Campo->items().count()) CB_Campo->setItemIndex(DefaultField - 1);
            if (DefaultOperator >= 1 && DefaultOperator <= CB_Operador->items().count())
                CB_Operador->setItemIndex(DefaultOperator - 1);
        }
        if (showModal() == ui::mrOk && !Query1->isEmpty() && ResultField >= 1 && ResultField <= Query1->fieldCount())
            resultado = Query1->field(ResultField - 1).value();
    } catch (...) {
        Query1->close();
        throw;
    }
    Query1->close();
    return resultado;
}

void TF_PesquisaGlobal2::FormShow(ui::Component*) {
    if (E_Pesquisa->canFocus()) setActiveControl(E_Pesquisa);
}

void TF_PesquisaGlobal2::B_OKClick(ui::Component*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal2::B_CancelaClick(ui::Component*) { setModalResult(ui::mrCancel); }

void TF_PesquisaGlobal2::B_PesquisarClick(ui::Component*) {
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
}

void TF_PesquisaGlobal2::Localizar1Click(ui::Component* Sender) {
    B_PesquisarClick(Sender);
    if (DBGrid1->canFocus()) setActiveControl(DBGrid1);
}

void TF_PesquisaGlobal2::DBGrid1DblClick(ui::Component* Sender) { B_OKClick(Sender); }

void TF_PesquisaGlobal2::DBGrid1KeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_RETURN) B_OKClick(Sender);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::data::Column* Column) {
    if (!Column || Column->fieldName().empty()) return;
    // Closing the query rebuilds the grid's columns: keep the name first.
    const std::string campo = Column->fieldName();
    ui::CursorScope ampulheta;
    Query1->close();
    pesquisa::OrdenaPorCampo(Query1->sql(), campo);
    Query1->open();
}
