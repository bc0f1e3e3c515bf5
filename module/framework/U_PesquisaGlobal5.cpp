#include "U_PesquisaGlobal5.h"

#include "OrdenacaoSQL.h"
#include "Pesquisa.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

bool eRowid(const std::string& nome) { return core::upper(nome) == "ROWID"; }

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* AOwner) : ui::Form(AOwner) {
    construcao::Tela(*this, "F_PesquisaGlobal5", "Pesquisa ", 640, 420);
    setBorderStyle(ui::BorderStyle::Sizeable);

    query_ = std::make_unique<db::Query>("Query1");
    Query1 = query_.get();
    Query1->setDatabaseName("Data_Base");
    Query1->afterOpen = [this](db::DataSet& d) { Query1AfterOpen(d); };
    dataSource_ = std::make_unique<db::DataSource>("DataSource1", Query1);
    DataSource1 = dataSource_.get();

    pesquisa::CriaBarra(*this);
    B_Localizar = construcao::Botao(this, ToolBar1, "B_Localizar", "&Localizar");
    B_Localizar->setEnabled(false);
    construcao::AoClicar(B_Localizar, this, &TF_PesquisaGlobal5::B_LocalizarClick);

    std::tie(Panel_Pesquisa, Label_Campo, CB_Campo, Label_Operador, CB_Operador, Label_Valor, E_Pesquisa) =
        pesquisa::CriaCampos(*this, {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, 340);
    construcao::Liga(E_Pesquisa->OnChange, this, &TF_PesquisaGlobal5::E_PesquisaChange);
    std::tie(RB_Maiusculas, RB_Minusculas, RB_Identico) = pesquisa::CriaModos(*this, Panel_Pesquisa);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DataSource1);
    DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { DBGrid1TitleClick(c); };
    construcao::Liga(DBGrid1->OnDblClick, this, &TF_PesquisaGlobal5::DBGrid1DblClick);

    Localizar1 = pesquisa::CriaMenuGrade(*this, "Localizar1", "&Localizar", &TF_PesquisaGlobal5::B_LocalizarClick);
    DBGrid1->setPopupMenu(PopupMenu1);
    Localizar2 =
        pesquisa::CriaMenuBusca(*this, E_Pesquisa, "Localizar2", "Localizar", &TF_PesquisaGlobal5::Localizar2Click);

    construcao::Liga(OnShow, this, &TF_PesquisaGlobal5::FormShow);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    Query1->afterOpen = nullptr;
    if (F_PesquisaGlobal5 == this) F_PesquisaGlobal5 = nullptr;
}

std::string TF_PesquisaGlobal5::Predicado(const std::string& operador, const std::string& valor) {
    return pesquisa::MontaPredicado(operador, valor).condicao;
}

core::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, const std::string& OrderField,
                                       const std::vector<std::pair<std::string, core::Variant>>& parametros) {
    Query1->close();
    pesquisa::Embrulha(Query1->sql(), SQL);
    const std::string ordem = core::trim(OrderField);
    if (!ordem.empty()) Query1->sql().add("ORDER BY " + ordenacao::AspasIdentificador(ordem));
    for (const auto& [nome, valor] : parametros) Query1->paramByName(nome).setValue(valor);
    return pesquisa::ComConsulta(*Query1, [&] {
        Query1->open();
        if (!ordem.empty() && !pesquisa::CampoDaConsulta(*Query1, ordem))
            throw core::Exception("A coluna de ordenação " + ordem + " não pertence à consulta.");
        const bool busca = Style == pgWordSearch;
        B_Localizar->setVisible(busca);
        Panel_Pesquisa->setVisible(busca);
        Localizar1->setEnabled(busca);
        if (busca) {
            pesquisa::PreencheCampos(*CB_Campo, *CB_Operador, *Query1, DefaultField, DefaultOperator);
            // ROWID is not offered; the preselection was made with it in the list.
            for (int i = CB_Campo->items().count() - 1; i >= 0; --i) {
                if (!eRowid(CB_Campo->items()[i])) continue;
                const int atual = CB_Campo->itemIndex();
                CB_Campo->items().remove(i);
                CB_Campo->setItemIndex(atual == i ? -1 : atual > i ? atual - 1 : atual);
            }
        }
        setTag(busca ? 1 : 0);
        return pesquisa::ValorAceito(*this, *Query1, ResultField);
    });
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
    pesquisa::Aplica(*Query1, pesquisa::LeSelecao(*CB_Campo, *CB_Operador, *RB_Minusculas, *RB_Identico),
                     E_Pesquisa->text());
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

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::data::Column* Column) { pesquisa::OrdenaPeloTitulo(*Query1, Column); }

core::Variant PesquisaGlobal5Unica(ui::Component* dono, const std::string& sql, int resultado, int campo,
                                   int operador, pgStyle estilo, const std::string& ordem,
                                   const std::vector<std::pair<std::string, core::Variant>>& parametros) {
    ui::Ptr<TF_PesquisaGlobal5> p = ui::make<TF_PesquisaGlobal5>(dono);
    core::Variant v;
    try {
        v = p->Open(sql, resultado, campo, operador, estilo, ordem, parametros);
    } catch (...) {
        p->free();
        throw;
    }
    p->free();
    return v;
}
