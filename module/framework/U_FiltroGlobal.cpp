/*
 * Turns a condition and an ordering entered in a dialog into a complete SELECT for a list query.
 * Filtro loads the columns and parameters of that query, then either calls B_OKClick directly
 * (Oculto) or shows the form modally. The operator buttons append text to MemoWhere and the
 * ordering buttons move columns between two list boxes, so these controls hold the state that
 * B_OKClick reads. B_OKClick checks the condition, wraps SQL_MAINTABLE, test-runs the statement
 * without fetching rows and only then stores ResultCommand. SQL_MAINTABLE, and CONDICAO_EXTRA
 * where one is used, must be set before Filtro is called.
 */
#include "U_FiltroGlobal.h"

#include <algorithm>
#include <exception>

#include "OrdenacaoSQL.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/sqltext.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// The suffix is matched in lower case with its blank, exactly as B_AdicionaClick writes it. The
// size must exceed 5 so that at least one character of a column name remains: "NOME desc"
// qualifies, " desc" alone does not.
bool terminaComDesc(const std::string& item) {
    return item.size() > 5 && item.compare(item.size() - 5, 5, " desc") == 0;
}

std::string semDesc(const std::string& item) {
    return terminaComDesc(item) ? item.substr(0, item.size() - 5) : item;
}

// Doubling each inner quote keeps the value inside one SQL literal: D'Agua becomes 'D''Agua'.
std::string aspasTexto(const std::string& valor) {
    std::string r = "'";
    for (char c : valor) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Number typed by the user: the decimal comma of the settings, or a point.
std::optional<double> leNumero(const std::string& texto) {
    const std::string t = core::trim(texto);
    // The global settings are tried first, so a text that is valid under both readings keeps its
    // local meaning. The second attempt works on a copy, which leaves the global settings
    // unchanged.
    if (auto v = core::tryStrToFloat(t)) return v;
    core::FormatSettings ponto = core::FormatSettings::global();
    ponto.decimalSeparator = '.';
    ponto.thousandSeparator = ',';
    return core::tryStrToFloat(t, ponto);
}

void erro(const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK); }

} // namespace

// Judges the text piece by piece, so a character counts only where it has meaning for SQL: a ';'
// inside a quoted text is accepted, one in plain code is refused. Closed block comments pass as
// well.
void VerificaCriterioUnico(const std::string& criterio) {
    for (const db::SqlSpan& trecho : db::sqlPieces(criterio)) {
        switch (trecho.kind) {
        case db::SqlPiece::String:
        case db::SqlPiece::QuotedIdent:
            if (!trecho.closed)
                throw core::Exception("O critério de seleção tem um texto entre aspas que não foi fechado.");
            break;
        case db::SqlPiece::BlockComment:
            if (!trecho.closed)
                throw core::Exception("O critério de seleção tem um comentário que não foi fechado.");
            break;
        // B_OKClick puts a closing parenthesis and further clauses behind the criterion on the
        // same line, and a line comment would hide them all.
        case db::SqlPiece::LineComment:
            throw core::Exception("O critério de seleção não pode conter comentários de linha (--).");
        case db::SqlPiece::Code:
            // The search starts in this piece but may run past it, hence the comparison with its
            // end. For X = 'a;b' the ';' is found beyond the code piece and is ignored; npos, the
            // largest value, also fails the comparison.
            if (criterio.find(';', trecho.begin) < trecho.end)
                throw core::Exception(
                    "O critério de seleção deve ser uma única condição: o caractere ';' não é permitido.");
            break;
        }
    }
}

// ---------------------------------------------------------------- the dialog

TF_FiltroGlobal::TF_FiltroGlobal(ui::Component* AOwner) : TFilter(AOwner) {
    filtro::NomeUnico(*this, "F_FiltroGlobal");
    setCaption("Filtro");
    setClientWidth(660);
    setClientHeight(400);

    PageControl1 = new ui::PageControl(this);
    PageControl1->setName("PageControl1");
    PageControl1->setParent(this);
    PageControl1->setAlign(ui::Align::Client);

    // ---- Critério de Seleção
    TabCriterio = new ui::TabSheet(this);
    TabCriterio->setName("TabCriterio");
    TabCriterio->setPageControl(PageControl1);
    TabCriterio->setCaption("Critério de Seleção");

    Label_CamposWhere = new ui::Label(this);
    Label_CamposWhere->setName("Label_CamposWhere");
    Label_CamposWhere->setParent(TabCriterio);
    Label_CamposWhere->setCaption("Campos disponíveis");
    Label_CamposWhere->setBounds(8, 4, 150, 16);

    ListFieldWhere = new ui::ListBox(this);
    ListFieldWhere->setName("ListFieldWhere");
    ListFieldWhere->setParent(TabCriterio);
    // Sorting means that a position in this box need not match the position in campos_, so the
    // handlers take the column's name from the box and never use the index elsewhere.
    ListFieldWhere->setSorted(true);
    // As wide as the longest column name (30 letters) with its scroll bar.
    ListFieldWhere->setBounds(8, 22, 250, 300);
    ListFieldWhere->setTabStop(true);
    // A double click here adds nothing.

    Label_Criterio = new ui::Label(this);
    Label_Criterio->setName("Label_Criterio");
    Label_Criterio->setParent(TabCriterio);
    Label_Criterio->setCaption("Critério");
    Label_Criterio->setBounds(266, 4, 150, 16);

    MemoWhere = new ui::Memo(this);
    MemoWhere->setName("MemoWhere");
    MemoWhere->setParent(TabCriterio);
    MemoWhere->setBounds(266, 22, 380, 150);
    MemoWhere->setScrollBars(ui::ScrollStyle::Vertical);
    MemoWhere->setTabStop(true);

    B_Limpar = new ui::Button(this);
    B_Limpar->setName("B_Limpar");
    B_Limpar->setParent(TabCriterio);
    B_Limpar->setCaption("&Limpar");
    B_Limpar->setBounds(266, 178, 80, 24);
    B_Limpar->setTabStop(true);
    B_Limpar->OnClick = [this](ui::Component* s) { B_LimparClick(s); };

    B_Restaurar = new ui::Button(this);
    B_Restaurar->setName("B_Restaurar");
    B_Restaurar->setParent(TabCriterio);
    B_Restaurar->setCaption("&Restaurar");
    B_Restaurar->setBounds(352, 178, 80, 24);
    B_Restaurar->setTabStop(true);
    B_Restaurar->OnClick = [this](ui::Component* s) { B_RestaurarClick(s); };

    GroupBox_Operadores = new ui::GroupBox(this);
    GroupBox_Operadores->setName("GroupBox_Operadores");
    GroupBox_Operadores->setParent(TabCriterio);
    GroupBox_Operadores->setCaption("Operadores");
    GroupBox_Operadores->setBounds(266, 208, 380, 114);

    B_Igual = botaoOperador("B_Igual", "=", "Igual", 8, 18);
    B_Diferente = botaoOperador("B_Diferente", "<>", "Diferente", 52, 18);
    B_Menor = botaoOperador("B_Menor", "<", "Menor", 96, 18);
    B_Maior = botaoOperador("B_Maior", ">", "Maior", 140, 18);
    B_MenorIgual = botaoOperador("B_MenorIgual", "<=", "Menor ou Igual", 184, 18);
    B_MaiorIgual = botaoOperador("B_MaiorIgual", ">=", "Maior ou Igual", 228, 18);
    B_Iniciado = botaoOperador("B_Iniciado", "Iniciado por", "", 8, 48);
    B_Contendo = botaoOperador("B_Contendo", "Contendo", "", 100, 48);
    B_Finalizado = botaoOperador("B_Finalizado", "Finalizado por", "", 192, 48);
    B_E = botaoOperador("B_E", "E", "", 8, 78);
    B_OU = botaoOperador("B_OU", "OU", "", 52, 78);
    B_AbreParenteses = botaoOperador("B_AbreParenteses", "(", "Abre Parênteses", 96, 78);
    B_FechaParenteses = botaoOperador("B_FechaParenteses", ")", "Fecha Parênteses", 140, 78);
    B_Periodo = botaoOperador("B_Periodo", "Período", "", 184, 78);
    // Replaces the handler that botaoOperador has just assigned, because B_OperadorClick has no
    // branch for this button.
    B_Periodo->OnClick = [this](ui::Component* s) { B_PeriodoClick(s); };

    // ---- Classificação
    TabClassificacao = new ui::TabSheet(this);
    TabClassificacao->setName("TabClassificacao");
    TabClassificacao->setPageControl(PageControl1);
    TabClassificacao->setCaption("Classificação");

    Label_CamposOrdem = new ui::Label(this);
    Label_CamposOrdem->setName("Label_CamposOrdem");
    Label_CamposOrdem->setParent(TabClassificacao);
    Label_CamposOrdem->setCaption("Campos disponíveis");
    Label_CamposOrdem->setBounds(8, 4, 150, 16);

    ListFieldOrder = new ui::ListBox(this);
    ListFieldOrder->setName("ListFieldOrder");
    ListFieldOrder->setParent(TabClassificacao);
    ListFieldOrder->setSorted(true);
    ListFieldOrder->setBounds(8, 22, 250, 300);
    ListFieldOrder->setTabStop(true);
    ListFieldOrder->OnDblClick = [this](ui::Component* s) { B_AdicionaClick(s); };

    B_Adiciona = new ui::Button(this);
    B_Adiciona->setName("B_Adiciona");
    B_Adiciona->setParent(TabClassificacao);
    B_Adiciona->setCaption("&Adiciona >>");
    B_Adiciona->setBounds(266, 120, 110, 24);
    B_Adiciona->setTabStop(true);
    B_Adiciona->OnClick = [this](ui::Component* s) { B_AdicionaClick(s); };

    B_Remove = new ui::Button(this);
    B_Remove->setName("B_Remove");
    B_Remove->setParent(TabClassificacao);
    B_Remove->setCaption("<< &Remove");
    B_Remove->setBounds(266, 150, 110, 24);
    B_Remove->setTabStop(true);
    B_Remove->OnClick = [this](ui::Component* s) { B_RemoveClick(s); };

    Label_ClassificarPor = new ui::Label(this);
    Label_ClassificarPor->setName("Label_ClassificarPor");
    Label_ClassificarPor->setParent(TabClassificacao);
    Label_ClassificarPor->setCaption("Classificar por");
    Label_ClassificarPor->setBounds(384, 4, 150, 16);

    // Not sorted, unlike the other two lists: the sequence of the items is the sequence of the
    // columns in the ORDER BY.
    ListFieldOrderSelect = new ui::ListBox(this);
    ListFieldOrderSelect->setName("ListFieldOrderSelect");
    ListFieldOrderSelect->setParent(TabClassificacao);
    ListFieldOrderSelect->setBounds(384, 22, 262, 276);
    ListFieldOrderSelect->setTabStop(true);
    ListFieldOrderSelect->OnDblClick = [this](ui::Component* s) { B_RemoveClick(s); };

    CB_Decrescente = new ui::CheckBox(this);
    CB_Decrescente->setName("CB_Decrescente");
    CB_Decrescente->setParent(TabClassificacao);
    CB_Decrescente->setCaption("Decrescente");
    CB_Decrescente->setBounds(384, 304, 120, 18);
    CB_Decrescente->setTabStop(true);

    PageControl1->setActivePage(TabCriterio);

    // A separate query lets the test statement run without touching the SQL or the cursor of the
    // list's own query.
    Query1 = std::make_unique<db::Query>("Query1");
    Query1->setDatabaseName("Data_Base");
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

ui::SpeedButton* TF_FiltroGlobal::botaoOperador(const std::string& nome, const std::string& caption,
                                                const std::string& hint, int esquerda, int topo) {
    auto* b = new ui::SpeedButton(this);
    b->setName(nome);
    b->setParent(GroupBox_Operadores);
    b->setCaption(caption);
    // Captions of up to three bytes, such as "<>" or "OU", get the narrow 40 width; word captions
    // such as "Contendo" get 86. The positions passed by the constructor rely on these two widths.
    b->setBounds(esquerda, topo, caption.size() > 3 ? 86 : 40, 24);
    if (!hint.empty()) {
        b->setHint(hint);
        b->setShowHint(true);
    }
    // All operator buttons share one handler, which tells them apart by Sender.
    b->OnClick = [this](ui::Component* s) { B_OperadorClick(s); };
    return b;
}

// Appends at the end of the text, wherever the caret is. An empty piece means that the user gave
// no value, and the memo is then left alone.
void TF_FiltroGlobal::acrescenta(const std::string& peca) {
    if (!peca.empty()) MemoWhere->setText(MemoWhere->text() + peca);
}

std::string TF_FiltroGlobal::campoSelecionado() const {
    const int i = ListFieldWhere->itemIndex();
    return i >= 0 ? ListFieldWhere->items()[i] : std::string();
}

// Writes the value as an SQL literal chosen by the column's type in MTable. Without a table or a
// matching field the type is Unknown and the default branch decides by the look of the value.
// Texts keep their outer blanks, while dates are trimmed first.
std::string TF_FiltroGlobal::formataValor(const std::string& campo, const std::string& valor) {
    db::Field* f = MTable ? MTable->findField(campo) : nullptr;
    const db::FieldType tipo = f ? f->dataType() : db::FieldType::Unknown;
    switch (tipo) {
    case db::FieldType::String:
    case db::FieldType::Memo:
        return aspasTexto(valor);
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::DateTime: {
        auto data = core::tryStrToDate(core::trim(valor));
        if (!data) {
            erro("Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
            // The abort leaves the whole click handler, so the memo stays unchanged and the user
            // can try again.
            core::abort();
        }
        // The literal is rebuilt from the parsed date, not from the typed text. Oracle accepts
        // other punctuation than the mask's, so 05/03/2024 matches 'DD-MM-YYYY'.
        return "TO_DATE('" + core::formatDateTime("dd/mm/yyyy", *data) + "', 'DD-MM-YYYY')";
    }
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
    case db::FieldType::Float:
    case db::FieldType::Boolean: {
        // Only the parsed number goes on into the SQL; the typed text is used just for reading it.
        auto numero = leNumero(valor);
        if (!numero) {
            erro("Valor inválido para o campo numérico " + campo + "!");
            core::abort();
        }
        return core::shortestDecimal(*numero);
    }
    default: {
        // A column of no known type: a number stays a number, anything else is a text.
        if (auto numero = leNumero(valor)) return core::shortestDecimal(*numero);
        return aspasTexto(valor);
    }
    }
}

std::string TF_FiltroGlobal::Expressao(const std::string& titulo, const std::string& operador) {
    const std::string valor = ui::inputBox(titulo, "", "");
    const std::string campo = campoSelecionado();
    if (campo.empty()) {
        erro("Selecione um campo disponível!");
        return {};
    }
    if (valor.empty()) return {};
    // The leading blank separates the fragment from what the memo already holds. The value is
    // formatted last, so an invalid one aborts before any text is returned.
    return " " + ordenacao::AspasIdentificador(campo) + " " + core::trim(operador) + " " + formataValor(campo, valor);
}

// Builds a text pattern whatever the column's type, without going through formataValor. Here a
// missing column is raised as an exception before the value is asked for.
std::string TF_FiltroGlobal::ExpressaoLike(int opcao) {
    const std::string campo = campoSelecionado();
    if (campo.empty()) throw core::Exception("Nenhum campo foi selecionado !");
    static const char* const titulos[] = {"Iniciado por", "Contendo", "Finalizado por"};
    if (opcao < 1 || opcao > 3) return {};
    const std::string valor = ui::inputBox(titulos[opcao - 1], "", "");
    if (valor.empty()) return {};
    const std::string v = core::trim(valor);
    // For the value AB the options give 'AB%', '%AB%' and '%AB'. A % or _ typed by the user keeps
    // its wildcard meaning.
    const std::string padrao = opcao == 1 ? v + "%" : opcao == 2 ? "%" + v + "%" : "%" + v;
    return " " + ordenacao::AspasIdentificador(campo) + " like " + aspasTexto(padrao);
}

// Comparisons ask for a value first, whereas AND, OR and the parentheses are appended at once with
// blanks around them. A Sender that is none of these buttons changes nothing.
void TF_FiltroGlobal::B_OperadorClick(ui::Component* Sender) {
    if (Sender == B_Igual) acrescenta(Expressao("Valor igual a", "="));
    else if (Sender == B_Diferente) acrescenta(Expressao("Diferente de", "<>"));
    else if (Sender == B_Menor) acrescenta(Expressao("Menor que", "<"));
    else if (Sender == B_Maior) acrescenta(Expressao("Maior que", ">"));
    else if (Sender == B_MenorIgual) acrescenta(Expressao("Menor ou igual a", "<="));
    else if (Sender == B_MaiorIgual) acrescenta(Expressao("Maior ou igual a", ">="));
    else if (Sender == B_Iniciado) acrescenta(ExpressaoLike(1));
    else if (Sender == B_Contendo) acrescenta(ExpressaoLike(2));
    else if (Sender == B_Finalizado) acrescenta(ExpressaoLike(3));
    else if (Sender == B_E) acrescenta(" AND ");
    else if (Sender == B_OU) acrescenta(" OR ");
    else if (Sender == B_AbreParenteses) acrescenta(" ( ");
    else if (Sender == B_FechaParenteses) acrescenta(" ) ");
}

void TF_FiltroGlobal::B_PeriodoClick(ui::Component*) {
    const std::string campo = campoSelecionado();
    if (campo.empty()) {
        erro("Selecione um campo disponível!");
        return;
    }
    const std::string inicial = ui::inputBox("Valor Inicial", "", "");
    const std::string final_ = ui::inputBox("Valor Final", "", "");
    // Both limits are formatted before anything is appended, so an abort on either leaves the memo
    // without half a condition. BETWEEN includes both limits.
    const std::string a = formataValor(campo, inicial);
    const std::string b = formataValor(campo, final_);
    acrescenta(" " + ordenacao::AspasIdentificador(campo) + " BETWEEN " + a + " AND " + b);
}

void TF_FiltroGlobal::B_LimparClick(ui::Component*) { MemoWhere->setText(""); }

// StrWhere is the text the memo had when Filtro was last entered, so edits made since then are
// dropped.
void TF_FiltroGlobal::B_RestaurarClick(ui::Component*) { MemoWhere->setText(StrWhere); }

void TF_FiltroGlobal::B_AdicionaClick(ui::Component*) {
    const int i = ListFieldOrder->itemIndex();
    if (i < 0) return;
    // The name is copied before the removal, which would shift the items behind this index.
    const std::string campo = ListFieldOrder->items()[i];
    ListFieldOrder->items().remove(i);
    // The check box counts only at this moment; toggling it later does not alter columns already
    // chosen. To change a direction, the column is removed and added again.
    ListFieldOrderSelect->items().add(campo + (CB_Decrescente->checked() ? " desc" : ""));
}

void TF_FiltroGlobal::B_RemoveClick(ui::Component*) {
    const int i = ListFieldOrderSelect->itemIndex();
    if (i < 0) return;
    // The available list holds plain column names, so "NOME desc" goes back as "NOME" and can be
    // chosen again in either direction.
    const std::string campo = semDesc(ListFieldOrderSelect->items()[i]);
    ListFieldOrderSelect->items().remove(i);
    ListFieldOrder->items().add(campo);
}

void TF_FiltroGlobal::SetCriterio(const std::string& texto) { MemoWhere->setText(texto); }

std::string TF_FiltroGlobal::GetCriterio() const { return MemoWhere->text(); }

// Takes the comma text that GetOrdenacao returns, for example CODIGO,"NOME desc" for two items.
// Call it before Filtro, which leaves the columns chosen here out of the available list.
void TF_FiltroGlobal::SetOrdenacao(const std::string& commaText) { ListFieldOrderSelect->items().setCommaText(commaText); }

std::string TF_FiltroGlobal::GetOrdenacao() const { return ListFieldOrderSelect->items().commaText(); }

std::string TF_FiltroGlobal::ordenacaoSQL() {
    const ui::Strings& itens = ListFieldOrderSelect->items();
    if (itens.empty()) return {};
    // Every item must name a column of the list query.
    if (!campos_.empty()) {
        for (const std::string& item : itens) {
            const std::string campo = semDesc(item);
            const bool existe = std::any_of(campos_.begin(), campos_.end(),
                                            [&](const std::string& c) { return db::sameName(c, campo); });
            if (!existe) throw core::Exception("A classificação usa um campo que a consulta não tem: " + campo);
        }
    }
    // The comma text quotes an item with a blank ("NOME desc"): the closing
    // quote goes before " desc" so that the item reads "NOME" desc.
    std::string texto = core::trim(itens.commaText());
    // Text outside quotes is copied as it is, commas included, and each quoted item is handled as
    // a whole. CODIGO,"NOME desc" thus becomes CODIGO,"NOME" desc.
    std::string r;
    for (std::size_t i = 0; i < texto.size();) {
        if (texto[i] != '"') {
            r += texto[i++];
            continue;
        }
        std::size_t j = i + 1;
        for (; j < texto.size(); ++j) {
            if (texto[j] == '"') {
                // A doubled quote is an escaped quote inside the item, not its end, so both
                // characters are skipped together.
                if (j + 1 < texto.size() && texto[j + 1] == '"') { ++j; continue; }
                break;
            }
        }
        std::string item = texto.substr(i, j + 1 - i);   // with its quotes
        // The ending has six characters, and the opening quote makes seven the least possible
        // size. "NOME desc" with its quotes has 11: dropping 6 leaves "NOME, and the closing quote
        // and desc are then added back outside it.
        if (item.size() >= 7 && item.compare(item.size() - 6, 6, " desc\"") == 0)
            item = item.substr(0, item.size() - 6) + "\" desc";
        r += item;
        i = j + 1;
    }
    return r;
}

// Works in three stages: check and join the conditions, run the statement with a condition that is
// never true, then store the real one. A failure in the first two shows a message and aborts, so
// ResultCommand keeps its earlier value.
void TF_FiltroGlobal::B_OKClick(ui::Component*) {
    std::string memo = core::trim(MemoWhere->text());
    const std::string extra = core::trim(CONDICAO_EXTRA);
    std::string criterio, ordem;
    try {
        if (!memo.empty()) {
            // Runs ahead of singleCondition so that the common mistakes get their own specific
            // messages.
            VerificaCriterioUnico(memo);
            // The user's text is read as one condition and written back from its
            // syntax tree: it cannot close the parentheses around it, nor add a
            // clause or a statement to the one it goes into.
            try {
                memo = db::singleCondition(memo);
            } catch (const core::DatabaseError& e) {
                throw core::Exception("O critério de seleção deve ser uma única condição: " + std::string(e.what()));
            }
        }
        // The parentheses keep an OR in the user's text from weakening the extra condition. A = 1
        // OR B = 2 with the extra C = 3 gives (A = 1 OR B = 2) AND (C = 3); without them AND would
        // bind first, and rows with A = 1 would pass whatever C is.
        if (!memo.empty() && !extra.empty()) criterio = "(" + memo + ") AND (" + CONDICAO_EXTRA + ")";
        else if (!memo.empty()) criterio = "(" + memo + ")";
        else if (!extra.empty()) criterio = "(" + CONDICAO_EXTRA + ")";
        // The first check saw only the user's text; this one also covers CONDICAO_EXTRA.
        VerificaCriterioUnico(criterio);
        ordem = ordenacaoSQL();
    } catch (const core::Abort&) {
        // An abort is silent by design, so it must not reach the handler below, which would show
        // it as an error.
        throw;
    } catch (const std::exception& e) {
        erro(e.what());
        core::abort();
    }

    // Wrapping the list's statement as a subquery lets a WHERE be added whatever clauses it
    // already has. The condition and the ordering can therefore use only the columns it returns.
    const std::string base = "SELECT * FROM ( " + SQL_MAINTABLE + ") X";
    const std::string parteOrdem = ordem.empty() ? std::string() : std::string(ordenacao::MarcadorOrderBy) + " order by " + ordem;
    const std::string c = core::trim(criterio);
    // With 1 = 0 the database still has to parse the statement and resolve its columns, but no row
    // comes back. Apart from that condition it equals resultado, so an error in the filter or the
    // ordering shows up here.
    const std::string teste = base + (c.empty() ? " where 1 = 0" : " where " + c + " and 1 = 0") + parteOrdem;
    const std::string resultado = base + (c.empty() ? std::string() : " where " + c) + parteOrdem;

    try {
        Query1->close();
        Query1->setSql(teste);
        // SQL_MAINTABLE may contain parameters, which need the list's values before the open. They
        // are matched by name, and those that the test statement lacks are skipped.
        for (const ParametroFiltro& p : ParametersValues) {
            if (db::Param* destino = Query1->params().find(p.Nome)) {
                destino->setDataType(p.Tipo);
                destino->setValue(p.Valor);
            }
        }
        Query1->open();
        Query1->close();
    } catch (const std::exception& e) {
        // Closes the query before the message box waits for the user, so that it is ready for the
        // next attempt.
        Query1->close();
        erro(std::string("Erro no filtro!") + "\r" + "Verifique se o CRITÉRIO DE SELEÇÃO não possui erros." + "\r" +
             e.what());
        core::abort();
    }
    ResultCommand = resultado;
    // When Filtro calls this handler directly for a hidden run, there is no modal loop to end.
    if (modal()) setModalResult(ui::mrOk);
}

// Returns the new statement when the dialog is accepted and the current one when it is cancelled.
// In a hidden run a bad filter does not return the old text: the abort from B_OKClick passes on to
// the caller.
std::string TF_FiltroGlobal::Filtro(db::Query*& MainTable, bool Oculto) {
    // Kept beyond this call's setup because formataValor looks up the column types in it.
    MTable = MainTable;
    // The dialog can be used more than once; without the clearing, parameters of an earlier call
    // would pile up.
    ParametersValues.clear();
    ParametersCount = 0;
    if (MTable && MTable->paramCount() > 0) {
        ParametersCount = MTable->paramCount();
        for (int i = 0; i < ParametersCount; ++i) {
            const db::Param& p = MTable->param(i);
            // Value, name and type are copied, so that B_OKClick can bind them to its own query
            // and callers can read them through GetParametersValues.
            ParametersValues.push_back({p.value(), p.name(), p.dataType()});
        }
    }

    // With no table, or a closed one without SQL, the column list stays empty; the dialog then
    // offers no columns.
    campos_ = MTable && (MTable->active() || !MTable->sql().empty()) ? filtro::CamposDaConsulta(*MTable)
                                                                   : std::vector<std::string>{};
    ListFieldWhere->items().beginUpdate();
    ListFieldWhere->items().clear();
    for (const std::string& c : campos_) ListFieldWhere->items().add(c);
    ListFieldWhere->items().endUpdate();

    ListFieldOrder->items().beginUpdate();
    ListFieldOrder->items().clear();
    const ui::Strings& ordem = ListFieldOrderSelect->items();
    for (const std::string& c : campos_) {
        // The ordering may already be filled by SetOrdenacao or by an earlier call. A column
        // chosen in either direction is skipped, so it cannot be added twice.
        if (ordem.indexOf(c) >= 0 || ordem.indexOf(c + " desc") >= 0) continue;
        ListFieldOrder->items().add(c);
    }
    ListFieldOrder->items().endUpdate();

    // Taken after SetCriterio has had its chance to fill the memo, so B_Restaurar returns to the
    // criterion the dialog opened with.
    StrWhere = MemoWhere->text();

    const std::string atual = MTable ? MTable->sql().text() : std::string();
    if (Oculto) {
        B_OKClick(this);
        return ResultCommand;
    }
    return showModal() == ui::mrOk ? ResultCommand : atual;
}

// Must run before a list screen asks for its filter dialog. The factory returns the form only as
// an IFiltroGlobal, so its users need not include this class.
void InstalaFiltroGlobal() {
    FabricaFiltroGlobal() = [](ui::Component* owner) -> IFiltroGlobal* {
        return ui::make<TF_FiltroGlobal>(owner);
    };
}
