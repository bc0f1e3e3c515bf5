/*
 * Turns criteria rows composed in a dialog into condition lines of a list query, with the values
 * bound as parameters. Filtro opens the criteria dataset, loads the column names and saves the
 * query's parameters before showing the dialog. On OK, aplica cuts the earlier conditions out at
 * the markers, builds the new ones from the rows, tries the result on QryTeste and only then
 * changes the list query. The dataset and control events meet in ajustaValores, which decides
 * which value edits the current operator leaves open.
 */
#include "U_FiltroGlobal2.h"

#include <algorithm>
#include <exception>

#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

using ordenacao::MarcadorOrderBy;
using ordenacao::MarcadorWhere;

// The names offered in CB_Operador are also the literals aplica compares with, so a name added
// here needs a branch there; without one the row ends in the unknown-operator exception.
const char* const Operadores[] = {"CONTENDO",   "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL",
                                  "INICIADO",   "MAIOR",  "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"};

// A marker on the very first line counts as absent.
int marcador(const db::SqlLines& linhas, const char* texto) {
    // The last occurrence counts, so an equal line earlier in the statement stays part of the base
    // text.
    const int i = linhas.lastIndexOf(texto);
    return i > 0 ? i : -1;
}

// Trims, then strips one enclosing pair of quotes: " '3' " gives 3. The size test keeps a lone
// quote as it is, since there front and back are the same character.
std::string semAspasSimples(std::string v) {
    v = core::trim(v);
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    return v;
}

} // namespace

// One criterion value bound to the statement.
struct TF_FiltroGlobal2::Condicao {
    // Held without the colon, as paramByName takes it; the colon goes only into the SQL text.
    std::string nome;
    core::Variant valor;
};

TF_FiltroGlobal2::TF_FiltroGlobal2(ui::Component* AOwner) : TFilter5(AOwner) {
    filtro::NomeUnico(*this, "F_FiltroGlobal2");
    setCaption("Filtro");
    setClientWidth(620);
    setClientHeight(330);

    criterio_ = std::make_unique<db::Query>("Q_Criterio");
    Q_Criterio = criterio_.get();
    Q_Criterio->setDatabaseName("Data_Base");
    updCriterio_ = std::make_unique<db::UpdateSql>("Upd_Criterio");
    Upd_Criterio = updCriterio_.get();
    PreparaCriterio(*Q_Criterio, *Upd_Criterio);
    Q_Criterio->onNewRecord = [this](db::DataSet& d) { Q_CriterioNewRecord(d); };
    // The constructor does not open the dataset, so the OPERADOR handler is attached on open, when
    // the field can be looked up.
    Q_Criterio->afterOpen = [this](db::DataSet& d) {
        d.fieldByName("OPERADOR").onChange = [this](db::Field& f) { OPERADORChange(f); };
    };
    dsCriterio_ = std::make_unique<db::DataSource>("DS_Criterio", Q_Criterio);
    DS_Criterio = dsCriterio_.get();
    DS_Criterio->onDataChange = [this](db::DataSource&, db::Field* f) { DS_CriterioDataChange(f); };

    teste_ = std::make_unique<db::Query>("QryTeste");
    QryTeste = teste_.get();
    QryTeste->setDatabaseName("Data_Base");

    Panel_Criterio = new ui::Panel(this);
    Panel_Criterio->setName("Panel_Criterio");
    Panel_Criterio->setParent(this);
    Panel_Criterio->setAlign(ui::Align::Top);
    Panel_Criterio->setCaption("");
    Panel_Criterio->setHeight(44);

    auto rotulo = [this](const std::string& nome, const std::string& texto, int x, int y) {
        auto* l = new ui::Label(this);
        l->setName(nome);
        l->setParent(Panel_Criterio);
        l->setCaption(texto);
        l->setBounds(x, y, 150, 14);
        return l;
    };
    Label_Titulo = rotulo("Label_Titulo", "Critério de Seleção", 8, 4);
    Label_Campo = rotulo("Label_Campo", "Campo", 64, 24);
    Label_Operador = rotulo("Label_Operador", "Operador", 240, 24);
    Label_Valor = rotulo("Label_Valor", "Valor", 360, 24);

    DBNavigator1 = new ui::data::DBNavigator(this);
    DBNavigator1->setName("DBNavigator1");
    DBNavigator1->setParent(Panel_Criterio);
    DBNavigator1->setBounds(540, 4, 60, 24);
    DBNavigator1->setVisibleButtons({ui::data::NavigateBtn::Insert, ui::data::NavigateBtn::Delete});
    DBNavigator1->setConfirmDelete(false);
    DBNavigator1->setDataSource(DS_Criterio);

    DBCtrlGrid1 = new ui::data::DBCtrlGrid(this);
    DBCtrlGrid1->setName("DBCtrlGrid1");
    DBCtrlGrid1->setParent(this);
    DBCtrlGrid1->setAlign(ui::Align::Client);
    DBCtrlGrid1->setRowCount(8);
    DBCtrlGrid1->setPanelHeight(28);
    DBCtrlGrid1->setTabStop(true);
    ui::Panel* painel = DBCtrlGrid1->panel();

    auto combo = [&](const std::string& nome, const std::string& campo, int x, int largura) {
        auto* c = new ui::data::DBComboBox(this);
        c->setName(nome);
        c->setParent(painel);
        c->setStyle(ui::ComboBox::Style::DropDownList);
        c->setBounds(x, 3, largura, 21);
        c->setTabStop(true);
        c->setDataField(campo);
        return c;
    };
    CB_Conector = combo("CB_Conector", "CONECTOR", 4, 52);
    CB_Conector->items().add("E");
    CB_Conector->items().add("OU");
    CB_Campo = combo("CB_Campo", "CAMPO", 60, 172);
    CB_Operador = combo("CB_Operador", "OPERADOR", 236, 118);
    CB_Operador->setSorted(true);
    for (const char* op : Operadores) CB_Operador->items().add(op);

    auto valor = [&](const std::string& nome, const std::string& campo, int x) {
        auto* e = new ui::data::DBEdit(this);
        e->setName(nome);
        e->setParent(painel);
        e->setBounds(x, 3, 124, 21);
        e->setTabStop(true);
        e->setDataField(campo);
        return e;
    };
    E_Valor1 = valor("E_Valor1", "VALOR1", 358);
    E_Valor2 = valor("E_Valor2", "VALOR2", 486);
    DBCtrlGrid1->setDataSource(DS_Criterio);
}

// The unique_ptr members are destroyed right after this body and the base class after them.
// Handlers and control links are therefore cut here, so that no dataset event reaches
// ajustaValores during teardown and no control keeps pointing at DS_Criterio.
TF_FiltroGlobal2::~TF_FiltroGlobal2() {
    DS_Criterio->onDataChange = nullptr;
    if (DBCtrlGrid1) DBCtrlGrid1->setDataSource(nullptr);
    if (DBNavigator1) DBNavigator1->setDataSource(nullptr);
    Q_Criterio->afterOpen = nullptr;
    Q_Criterio->onNewRecord = nullptr;
    // The field is looked up only in an open dataset; a dialog whose criteria were never opened
    // has no handler to remove.
    if (Q_Criterio->active()) Q_Criterio->fieldByName("OPERADOR").onChange = nullptr;
}

void TF_FiltroGlobal2::abreCriterio() {
    // A dataset that is already open keeps its rows, which is how criteria from an earlier call
    // reappear in the dialog.
    if (!Q_Criterio->active()) Q_Criterio->open();
}

void TF_FiltroGlobal2::Q_CriterioNewRecord(db::DataSet& DataSet) {
    DataSet.fieldByName("CONECTOR").setAsString("E");
    DataSet.fieldByName("OPERADOR").setAsString("IGUAL");
    // CampoDefault is the first column of the list query, or empty when no columns were found; a
    // CAMPO already filled is left alone.
    if (DataSet.fieldByName("CAMPO").isNull()) DataSet.fieldByName("CAMPO").setAsString(CampoDefault);
}

// Clears the values the new operator does not take. With 2 and 4 entered under ENTRE, a change to
// IGUAL keeps 2 and clears 4; a further change to NULO clears 2 as well.
void TF_FiltroGlobal2::OPERADORChange(db::Field& Sender) {
    const std::string op = core::trim(Sender.asString());
    db::DataSet& d = Sender.dataSet();
    if (op == "NULO") d.fieldByName("VALOR1").clear();
    if (op != "ENTRE") d.fieldByName("VALOR2").clear();
    ajustaValores();
}

void TF_FiltroGlobal2::DS_CriterioDataChange(db::Field* Field) {
    // A change of one column is ignored here; a new OPERADOR reaches ajustaValores through
    // OPERADORChange instead.
    if (!Field) ajustaValores();
}

// Opens or locks the two value edits by the current row's operator. With the dataset closed the
// operator is empty, which leaves the first edit open and the second locked.
void TF_FiltroGlobal2::ajustaValores() {
    std::string op;
    if (Q_Criterio->active()) op = core::trim(Q_Criterio->fieldByName("OPERADOR").asString());
    const bool valor1 = op != "NULO";
    const bool valor2 = op == "ENTRE";
    E_Valor1->setReadOnly(!valor1);
    E_Valor1->setCursor(valor1 ? ui::crDefault : ui::crNo);
    E_Valor2->setReadOnly(!valor2);
    E_Valor2->setCursor(valor2 ? ui::crDefault : ui::crNo);
}

void TF_FiltroGlobal2::Filtro(db::Query*& MTable) {
    if (!MTable) return;
    abreCriterio();

    // These names fill the combo and later serve aplica as the list of columns a row may use.
    const std::vector<std::string> campos = filtro::CamposDaConsulta(*MTable);
    CB_Campo->items().beginUpdate();
    CB_Campo->items().clear();
    for (const std::string& c : campos) CB_Campo->items().add(c);
    CB_Campo->items().endUpdate();
    CampoDefault = campos.empty() ? std::string() : campos.front();

    // The three vectors run in parallel: index i gives the value, name and type of one parameter.
    // They are taken before the dialog opens because aplica has to bind them again once the SQL
    // text has been replaced.
    ParametersValues.clear();
    nomesParametros_.clear();
    tiposParametros_.clear();
    for (int i = 0; i < MTable->paramCount(); ++i) {
        ParametersValues.push_back(MTable->param(i).value());
        nomesParametros_.push_back(MTable->param(i).name());
        tiposParametros_.push_back(MTable->param(i).dataType());
    }

    OK = false;
    Q_Criterio->first();
    ajustaValores();
    try {
        if (showModal() == ui::mrOk) {
            // A row still being edited has to be posted first, otherwise aplica would not read
            // what the user typed last.
            Q_Criterio->checkBrowseMode();
            if (aplica(*MTable)) OK = true;
            else ui::messageDlg("Erro no Critério de Seleção!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        }
    } catch (...) {
        // An invalid date, an unknown column or an unknown operator leaves aplica by exception;
        // the saved values are dropped on that way out too, and OK stays false.
        ParametersValues.clear();
        throw;
    }
    ParametersValues.clear();
}

// Works on a copy of the statement, so the list query keeps its text and rows until the test has
// passed. Returns false only when the test statement fails; bad rows leave by exception.
bool TF_FiltroGlobal2::aplica(db::Query& MTable) {
    db::SqlLines trabalho = MTable.sql();
    std::vector<std::string> cauda;
    // The ORDER BY part is set aside before the WHERE marker is handled, because the next cut
    // drops everything that follows. From SELECT, WHERE marker, old conditions, ORDER BY marker
    // and ORDER BY, only SELECT stays in trabalho and the last two lines wait in cauda.
    const int ordem = marcador(trabalho, MarcadorOrderBy);
    if (ordem >= 0) {
        for (int i = ordem; i < trabalho.count(); ++i) cauda.push_back(trabalho[i]);
        trabalho.truncate(ordem);
    }
    const int onde = marcador(trabalho, MarcadorWhere);
    if (onde >= 0) trabalho.truncate(onde);

    // The criteria rows, every value a parameter of its own.
    std::vector<Condicao> valores;
    // Numbers run on across all rows: the first value becomes CRITERIO_1, and a DENTRO row with
    // three items uses three numbers.
    auto parametro = [&](const core::Variant& v) {
        const std::string nome = "CRITERIO_" + std::to_string(valores.size() + 1);
        valores.push_back({nome, v});
        return ":" + nome;
    };
    int linhas = 0;
    // Keeps the walk through the rows from moving the visible grid; the normal exit and the catch
    // both have to enable the controls again.
    Q_Criterio->disableControls();
    try {
        Q_Criterio->first();
        while (!Q_Criterio->eof()) {
            const std::string conector = core::upper(core::trim(Q_Criterio->fieldByName("CONECTOR").asString()));
            const std::string campo = core::trim(Q_Criterio->fieldByName("CAMPO").asString());
            const std::string operador = core::upper(core::trim(Q_Criterio->fieldByName("OPERADOR").asString()));
            const std::string valor1 = core::trim(Q_Criterio->fieldByName("VALOR1").asString());
            const std::string valor2 = core::trim(Q_Criterio->fieldByName("VALOR2").asString());

            // The column type is known only while the list query is open. Otherwise it stays
            // Unknown and the value is bound as plain text.
            db::Field* coluna = MTable.active() ? MTable.findField(campo) : nullptr;
            // A column name cannot be a bound parameter and goes into the SQL text, so it must
            // match one of the query's own columns.
            if (!std::any_of(CB_Campo->items().begin(), CB_Campo->items().end(),
                             [&](const std::string& c) { return db::sameName(c, campo); }))
                throw core::Exception("O critério usa um campo que a consulta não tem: " + campo);
            const db::FieldType tipo = coluna ? coluna->dataType() : db::FieldType::Unknown;
            auto valorDoCampo = [&](const std::string& texto) -> core::Variant {
                if (db::isDateType(tipo)) {
                    auto data = core::tryStrToDate(texto);
                    if (!data) {
                        ui::messageDlg("Data Inválida!\n\rFormato válido : DD/MM/AAAA", ui::MsgDlgType::Error,
                                       ui::MsgDlgBtn::OK);
                        core::abort();
                    }
                    return core::Variant::dateTime(*data);
                }
                return core::Variant(texto);
            };

            std::string linha;
            // The first row writes the marker and the WHERE, and its connector is ignored. On
            // later rows OU gives OR and anything else AND. No parentheses are added, so by SQL
            // precedence A, OU B, E C reads as A OR (B AND C).
            if (linhas == 0) {
                trabalho.add(MarcadorWhere);
                trabalho.add("WHERE ");
            } else {
                linha = conector == "OU" ? "OR" : "AND";
            }
            linha += "  " + ordenacao::AspasIdentificador(campo) + " ";
            if (operador == "IGUAL" || operador == "DIFERENTE" || operador == "MAIOR" || operador == "MAIOR IGUAL" ||
                operador == "MENOR" || operador == "MENOR IGUAL") {
                const char* sinal = operador == "IGUAL"         ? "="
                                    : operador == "DIFERENTE"   ? "<>"
                                    : operador == "MAIOR"       ? ">"
                                    : operador == "MAIOR IGUAL" ? ">="
                                    : operador == "MENOR"       ? "<"
                                                                : "<=";
                linha += std::string(sinal) + " " + parametro(valorDoCampo(valor1));
            } else if (operador == "INICIADO") {
                // The percent sign is joined to the value, not to the statement: PAR is bound as
                // PAR%.
                linha += "LIKE " + parametro(core::Variant(valor1 + "%"));
            } else if (operador == "CONTENDO") {
                linha += "LIKE " + parametro(core::Variant("%" + valor1 + "%"));
            } else if (operador == "FINALIZADO") {
                linha += "LIKE " + parametro(core::Variant("%" + valor1));
            } else if (operador == "ENTRE") {
                // Bound in a statement of its own so that the lower limit gets the lower number;
                // C++ does not fix the order of two calls inside one concatenation.
                const std::string a = parametro(valorDoCampo(valor1));
                linha += "BETWEEN " + a + " AND " + parametro(valorDoCampo(valor2));
            } else if (operador == "DENTRO") {
                std::string lista;
                std::size_t inicio = 0;
                // Splits at commas, so "1, 2,'3'" gives three parameters holding 1, 2 and 3. A
                // text without a comma, even an empty one, still gives one item, and the IN list
                // is never empty.
                while (true) {
                    const std::size_t virgula = valor1.find(',', inicio);
                    const std::string item =
                        semAspasSimples(valor1.substr(inicio, virgula == std::string::npos ? std::string::npos : virgula - inicio));
                    lista += (lista.empty() ? "" : ", ") + parametro(valorDoCampo(item));
                    if (virgula == std::string::npos) break;
                    inicio = virgula + 1;
                }
                linha += "IN (" + lista + ")";
            } else if (operador == "NULO") {
                linha += "IS NULL";
            } else {
                throw core::Exception("Operador de critério desconhecido: " + operador);
            }
            trabalho.add(linha);
            ++linhas;
            Q_Criterio->next();
        }
    } catch (...) {
        Q_Criterio->enableControls();
        throw;
    }
    Q_Criterio->first();
    Q_Criterio->enableControls();

    auto daValores = [&](db::Query& q) {
        for (std::size_t i = 0; i < ParametersValues.size(); ++i) {
            if (db::Param* p = q.params().find(nomesParametros_[i])) {
                p->setDataType(tiposParametros_[i]);
                p->setValue(ParametersValues[i]);
            }
        }
        // Set after the saved values, so a CRITERIO_1 left over from an earlier filter takes the
        // new value.
        for (const Condicao& c : valores) q.paramByName(c.nome).setValue(c.valor);
    };

    bool passou = false;
    QryTeste->close();
    QryTeste->sql() = trabalho;
    // Joins the WHERE written by the rows, or opens one when there are none. A base statement with
    // a WHERE of its own and no marker thus ends up with two and is refused here.
    QryTeste->sql().add(linhas > 0 ? "AND 1 = 0" : "WHERE 1 = 0");
    try {
        daValores(*QryTeste);
        QryTeste->open();
        passou = true;
    } catch (const std::exception&) {
        // Any standard exception from binding or opening counts as a refusal, which Filtro reports
        // with its own message.
        passou = false;
    }
    QryTeste->close();
    if (!passou) return false;

    MTable.close();
    // The tail begins with its marker, so the next filter can find the ORDER BY again.
    for (const std::string& l : cauda) trabalho.add(l);
    MTable.sql() = trabalho;
    daValores(MTable);
    MTable.open();
    return true;
}

void InstalaFiltroGlobal2() {
    FabricaFiltroGlobal2() = [](ui::Component* owner) -> IFiltroGlobal2* {
        return ui::make<TF_FiltroGlobal2>(owner);
    };
}
