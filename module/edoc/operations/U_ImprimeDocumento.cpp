/*
 * Lets a user choose a document model by code, fills a panel with controls for that model's
 * parameters, and turns the model into a previewed, printed or opened document. Leaving the code
 * field rebuilds the panel. The buttons and the two "SemTela" entries meet in executa, and
 * imprimeModelo then loads the model and branches on its TIPO: "R" becomes a report, anything else
 * an office document. Both branches run CriaFontesDados before AtribuiParametros, since the
 * queries must exist before the panel's values go into them. The panel is the shared state: each
 * editor bears its parameter's name and is found by it.
 */
#include "U_ImprimeDocumento.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal5.h"
#include "Construcao.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/params.h"
#include "io/files.h"
#include "io/office.h"
#include "io/pdf.h"
#include "report/model.h"
#include "report/template.h"
#include "ui/application.h"
#include "ui/mask.h"

namespace {

constexpr const char* kAdvertencia = ".:: Advertência ::.";
constexpr const char* kAviso = ".:: Aviso ::.";
// Form height with an empty panel. LimpaParametros returns to it and CriaParametros grows from it.
constexpr int kAlturaInicial = 145;
constexpr int kMargemInferior = 4;

// Changes ASCII letters only. The bytes of a UTF-8 accented letter fall outside a to z and pass
// through, so "Numérico" becomes "NUMéRICO".
std::string maiusculas(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The upper-cased TIPO of a parameter, with the accented letter of "Numérico" too.
std::string tipoParametro(const std::string& tipo) {
    std::string t = maiusculas(tipo);
    std::size_t p = t.find("\xC3\xA9");   // é
    // Both letters take two bytes, so the replacement keeps the length: "NUMéRICO" becomes
    // "NUMÉRICO", the form CriaParametros compares with.
    if (p != std::string::npos) t.replace(p, 2, "\xC3\x89");
    return t;
}

std::string juntos(const std::vector<std::string>& partes, const std::string& entre) {
    std::string r;
    // The separator goes in only once r holds text: "a.odt" and "b.odt" with ", " give "a.odt,
    // b.odt", with nothing before the first or after the last.
    for (const auto& p : partes) r += (r.empty() ? "" : entre) + p;
    return r;
}

// The model's code: Tab reaches its key handler, which builds the panel before
// the focus moves on (with no panel yet the code is the only control that takes
// the focus, and a Tab that only moved the focus would leave it there unread).
class EditCodigoModelo : public ui::Edit {
public:
    using ui::Edit::Edit;
    bool wantsKey(ui::Key key, ui::Shift shift) const override {
        // Only a Tab without modifiers is claimed here; Shift+Tab gets the base class's answer.
        return (key == ui::VK_TAB && shift == ui::Shift::None) || ui::Edit::wantsKey(key, shift);
    }
};

void negritoAzul(ui::Label& l) {
    l.fontRef().color = ui::clNavy;
    l.fontRef().style = ui::FontStyle::Bold;
    // The font was edited in place through the reference, so the label is told of the change
    // afterwards.
    l.fontChanged();
}

} // namespace

using namespace Funcoes;

// Rows for the panel, in ORDEM order, which becomes the top-to-bottom order of the controls. A
// null PARAMETRO_INTERNO counts as 0, so such a parameter is shown. The model's own TIPO is
// renamed TIPO_MODELO so that it is not confused with the parameter's TIPO.
const char* const SQL_ImprimeDocumento_Parametros =
    "SELECT MODELO_DOCUMENTO.TIPO TIPO_MODELO, MODELO_DOCUMENTO_PARAMETRO.* FROM VELTA.MODELO_DOCUMENTO, "
    "VELTA.MODELO_DOCUMENTO_PARAMETRO WHERE MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = "
    "MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO AND NVL(MODELO_DOCUMENTO_PARAMETRO.PARAMETRO_INTERNO,0) = 0 "
    "AND MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO ORDER BY MODELO_DOCUMENTO_PARAMETRO.ORDEM";

// The model's data queries, without those marked as searches. The outer join keeps a query that
// has no master, with a null NOME_MASTER, and the ordering treats its missing master id as 0.
const char* const SQL_ImprimeDocumento_Consultas =
    "SELECT /*PRG #7730*/ Q.ID_MODELO_DOCUMENTO_QUERY, Q.NOME, Q.COMANDO_SQL, QM.NOME NOME_MASTER "
    "FROM VELTA.MODELO_DOCUMENTO_QUERY Q, VELTA.MODELO_DOCUMENTO_QUERY QM WHERE Q.ID_MODELO_DOCUMENTO = :1 "
    "AND NVL(Q.PESQUISA,0) = 0 AND QM.ID_MODELO_DOCUMENTO_QUERY(+) = Q.ID_QUERY_MASTER "
    "ORDER BY NVL(Q.ID_QUERY_MASTER,0)";

// Holds the loaded report after a run has ended, so that RelatorioAtual can still hand it out.
struct TF_ImprimeDocumento::Relatorio {
    std::unique_ptr<report::TemplateReport> modelo;
};

TF_ImprimeDocumento::TF_ImprimeDocumento(ui::Component* AOwner) : TF_Print_Form5(AOwner) {
    setName("F_ImprimeDocumento");
    setCaption("Impressão de Documentos");
    setClientWidth(520);
    setClientHeight(kAlturaInicial);

    Label1 = construcao::Cria<ui::Label>(this, this, "Label1", "Documento");
    Label1->setBounds(8, 60, 70, 16);
    // Created as EditCodigoModelo, not a plain edit, so that Tab reaches edtDocumentoKeyDown.
    edtDocumento = construcao::Cria<EditCodigoModelo>(this, this, "edtDocumento");
    edtDocumento->setBounds(80, 56, 70, 23);
    edtDocumento->setTabStop(true);
    btnDocumento = construcao::Cria<ui::SpeedButton>(this, this, "btnDocumento", "...");
    btnDocumento->setBounds(152, 56, 23, 23);
    lblDocumento = construcao::Cria<ui::Label>(this, this, "lblDocumento", "<Nenhum>");
    lblDocumento->setBounds(180, 60, 330, 16);
    negritoAzul(*lblDocumento);
    gbParametros = construcao::Cria<ui::GroupBox>(this, this, "gbParametros", "Parâmetros");
    gbParametros->setAlign(ui::Align::Bottom);
    gbParametros->setHeight(25);

    edtDocumento->OnExit = [this](ui::Component* s) { edtDocumentoExit(s); };
    btnDocumento->OnClick = [this](ui::Component* s) { btnDocumentoClick(s); };
    edtDocumento->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { edtDocumentoKeyDown(s, k, sh); };
    // The opener is a replaceable member. Its result matters: imprimeOffice lists a document as
    // not opened when it yields false.
    abreDocumento = [](const std::string& arquivo) { return AbreArquivo(arquivo); };
}

TF_ImprimeDocumento::~TF_ImprimeDocumento() { DescartaFontesDados(); }

int TF_ImprimeDocumento::codigoModelo() const {
    const std::string t = core::trim(edtDocumento->text());
    char* fim = nullptr;
    long v = std::strtol(t.c_str(), &fim, 10);
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" and an empty field
    // give 0, because strtol has to stop at the terminating zero.
    return (t.empty() || *fim != '\0') ? 0 : int(v);
}

// The form keeps ownership. The result is null until a report model has been loaded, and also
// after an office document run; the pointer dies when the code changes or the next run starts.
// Both levels are tested because relatorio_ is set before its modelo is loaded.
report::Report* TF_ImprimeDocumento::RelatorioAtual() const {
    return relatorio_ && relatorio_->modelo ? &relatorio_->modelo->report : nullptr;
}

// ---------------------------------------------------------------- the model and its panel

void TF_ImprimeDocumento::edtDocumentoKeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_TAB) {
        // The panel has to be built before selectNext looks for the next control. If the code is
        // not found, the exception leaves this handler here and the focus does not move.
        edtDocumentoExit(Sender);
        // Then the Tab moves on, to the panel's first parameter when there is one.
        Key = 0;
        selectNext(edtDocumento, true, true);
        return;
    }
    if (Key == ui::VK_RETURN) edtDocumentoExit(Sender);
}

void TF_ImprimeDocumento::edtDocumentoExit(ui::Component*) {
    NovoDocumento = edtDocumento->text();
    // An unchanged code leaves the panel alone, so values already typed survive another exit. This
    // also makes it harmless that Tab or a search calls this handler and the real focus change
    // calls it again.
    if (NovoDocumento == AntigoDocumento) return;
    DescartaFontesDados();
    // Recorded before the lookup, so a code that is not found is reported once; a second exit with
    // the same text returns at the comparison above.
    AntigoDocumento = NovoDocumento;
    LimpaParametros();
    if (core::trim(NovoDocumento).empty()) return;
    // The join with the user's groups is part of the search, so a model that exists but lies
    // outside the groups of the connected database user counts as not found.
    core::Variant descricao = BuscaCampo(
        "VELTA.MODELO_DOCUMENTO MODELO, VELTA.GRUPO_DOCUMENTO_PASTA PASTA, VELTA.GRUPO_DOCUMENTO_USUARIO GRUPO",
        "MODELO.DESCRICAO", "MODELO.ID_MODELO_DOCUMENTO",
        "MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND PASTA.ID_GRUPO_DOCUMENTO = "
        "GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO LIKE TRIM(USER)",
        core::Variant(codigoModelo()));
    if (descricao.isNull()) {
        lblDocumento->setCaption("<Nenhum>");
        ui::messageBox("Atenção! Documento não localizado. Por favor verifique.", kAdvertencia, ui::MB_ICONWARNING);
        // The exception passes through the callers too, so ImprimeDocumentoSemTela and
        // VisualizaDocumentoSemTela do not go on to executa after this message.
        throw core::Abort();
    }
    lblDocumento->setCaption(descricao.toString());
    CriaParametros(codigoModelo());
}

// The loop relies on a deleted control leaving its owner's list, which makes component 0 the next
// one each time. Both heights then return to the constructor's values, the starting point
// CriaParametros counts on.
void TF_ImprimeDocumento::LimpaParametros() {
    while (gbParametros->componentCount() > 0) delete gbParametros->component(0);
    gbParametros->setHeight(25);
    setClientHeight(kAlturaInicial);
}

// Builds one row per visible parameter: a label, an editor chosen by type and, where the parameter
// has a search, a button and a description. It adds to whatever is there, so LimpaParametros must
// run first. Three plain parameters take the box from 25 to 25 + 4 + 3 * 25 = 104 and the form
// from 145 to 224.
void TF_ImprimeDocumento::CriaParametros(int id) {
    auto q = framework::ConsultaModulo(SQL_ImprimeDocumento_Parametros, "qryParametros");
    q->paramByName("ID_MODELO_DOCUMENTO").setAsInteger(id);
    q->open();
    auto cresce = [this](int passo) {
        gbParametros->setHeight(gbParametros->height() + passo);
        // The box grows at every step, but the form stops growing once it would come within 70
        // pixels of AlturaTela.
        if (AlturaTela - 70 >= clientHeight() + passo) setClientHeight(clientHeight() + passo);
    };
    // Raised by 25 before each row is placed, so the first row sits at 25.
    int top = 0;
    // The box's frame takes a few pixels below its last row (a list ends on its bottom edge).
    if (!q->eof()) cresce(kMargemInferior);
    for (; !q->eof(); q->next()) {
        const std::string nome = q->fieldByName("NOME").asString();
        const int ordem = q->fieldByName("ORDEM").asInteger();
        // TAMANHO is the editor's width in pixels, 100 when null.
        const int tamanho = q->fieldByName("TAMANHO").isNull() ? 100 : q->fieldByName("TAMANHO").asInteger();
        const std::string tipo = tipoParametro(q->fieldByName("TIPO").asString());
        top += 25;
        cresce(25);
        auto* rotulo = construcao::Cria<ui::Label>(gbParametros, gbParametros, "lbl" + nome,
                                                   q->fieldByName("LABEL").asString());
        rotulo->setAutoSize(false);
        rotulo->setAlignment(ui::Alignment::RightJustify);
        rotulo->setBounds(4, top + 3, 98, 16);   // clear of the box's frame; right edge at 102
        ui::WinControl* editor = nullptr;
        bool lista = false;
        if (tipo == "CARACTER" || tipo == "NUM\xC3\x89RICO") {
            // The editor's name is the bare parameter name. The label, button and description put
            // "lbl", "psq" and "lblPsq" before it, and the search methods depend on these
            // prefixes.
            auto* e = construcao::Cria<ui::Edit>(gbParametros, gbParametros, nome);
            e->setBounds(104, top, tamanho, 21);
            e->setText(q->fieldByName("VALOR_DEFAULT").asString());
            editor = e;
        } else if (tipo == "DATA") {
            auto* d = construcao::Cria<ui::DateEdit>(gbParametros, gbParametros, nome);
            d->setBounds(104, top, tamanho, 21);
            // A date editor starts at today's date; VALOR_DEFAULT is used only for the text
            // editors above.
            d->setDate(core::Clock::today());
            editor = d;
        } else if (tipo == "LISTA DE VALORES") {
            auto* m = construcao::Cria<ui::Memo>(gbParametros, gbParametros, nome);
            m->setBounds(104, top, tamanho, 50);
            m->setScrollBars(ui::ScrollStyle::Vertical);
            m->setHint("Pressione Ctrl+ENTER para adicionar itens");
            m->setShowHint(true);
            m->setText("");
            editor = m;
            lista = true;
            // A list is 50 pixels high and so takes a second step: placed at 25 it ends at 75,
            // where the next row starts. The search button below takes this 25 off again to line
            // up with the top of the list.
            top += 25;
            cresce(28);
        }
        // A type outside the four above leaves editor null, and the row then has its label and
        // perhaps a button, but no field.
        if (editor) {
            // The tag carries ORDEM, which gravaListas later uses as the key for a list's values.
            editor->setTag(ordem);
            editor->setTabStop(true);
        }
        int x = editor ? 104 + tamanho : 104;
        if (q->fieldByName("PESQUISA_DESCRICAO").asInteger() == 1) {
            x += 2;
            auto* b = construcao::Cria<ui::SpeedButton>(gbParametros, gbParametros, "psq" + nome, "...");
            b->setBounds(x, lista ? top - 25 : top, 23, 21);
            b->setFlat(true);
            b->setTag(ordem);
            // A list's search adds a line to what is there; the search of a single value replaces
            // the text.
            if (lista) b->OnClick = [this](ui::Component* x) { PesquisaListaValores(x); };
            else b->OnClick = [this](ui::Component* x) { PesquisaParametro(x); };
            // Only single values get a description; a list may hold many lines and has no room for
            // one.
            if (!lista && editor) {
                auto* d = construcao::Cria<ui::Label>(gbParametros, gbParametros, "lblPsq" + nome, "");
                d->setBounds(x + 25, top + 3, 10, 16);
                negritoAzul(*d);
                d->setTag(ordem);
                editor->OnExit = [this](ui::Component* s) { BuscaDescricaoParametro(s); };
            }
            if (editor)
                editor->OnKeyDown = [b](ui::Component*, ui::Key& k, ui::ShiftState) {
                    if (k == ui::VK_F3) b->click();
                };
        }
    }
}

// ---------------------------------------------------------------- searches

std::string TF_ImprimeDocumento::ComandoSQLParametro(int id, const std::string& nome) {
    auto q = framework::ConsultaModulo(
        "SELECT Q.COMANDO_SQL FROM VELTA.MODELO_DOCUMENTO_QUERY Q, VELTA.MODELO_DOCUMENTO_PARAMETRO P WHERE "
        "Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY AND upper(P.NOME) = upper(:NOME) AND "
        "P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO",
        "Q_ComandoParametro");
    q->paramByName("NOME").setAsString(nome);
    q->paramByName("ID_MODELO_DOCUMENTO").setAsInteger(id);
    q->open();
    // Empty when the parameter has no search query tied to it or the name is unknown in this
    // model; the callers take that as "no search". The name is compared without regard to case.
    return q->eof() ? std::string() : q->fieldByName("COMANDO_SQL").asString();
}

void TF_ImprimeDocumento::BuscaDescricaoParametro(ui::Component* Sender) {
    auto* edit = dynamic_cast<ui::CustomEdit*>(Sender);
    if (!edit) return;
    const std::string nome = edit->name();
    auto* descricao = gbParametros->find<ui::Label>("lblPsq" + nome);
    if (!descricao) return;
    // Cleared first, so that an empty field or a value that is not found does not keep the
    // description of the previous one.
    descricao->setCaption("");
    if (edit->text().empty()) return;
    const std::string sql = ComandoSQLParametro(codigoModelo(), nome);
    if (sql.empty()) return;
    // The first column's name, taken from a run of the search itself.
    auto probe = framework::ConsultaModulo("SELECT * FROM (" + sql + ") WHERE 1 = 0", "Q_ColunasPesquisa");
    probe->open();
    // The first column is the value and the second its description, so a search with a single
    // column has nothing to show.
    if (probe->fieldCount() < 2) return;
    std::string coluna = probe->field(0).fieldName();
    std::string citada;
    // The name goes between double quotes in the next query, which keeps accents and lower case
    // intact; a quote inside it must be doubled, so A"B becomes A""B.
    for (char c : coluna) citada += c == '"' ? std::string("\"\"") : std::string(1, c);
    // to_char compares text with text, so a numeric key works as well: the number 12 matches the
    // typed "12" but not "012".
    auto q = framework::ConsultaModulo("SELECT * FROM (" + sql + ") WHERE to_char(\"" + citada + "\") = :VALOR",
                                       "Q_DescricaoPesquisa");
    q->paramByName("VALOR").setAsString(edit->text());
    q->open();
    if (!q->eof()) descricao->setCaption(q->field(1).asString());
}

void TF_ImprimeDocumento::btnDocumentoClick(ui::Component*) {
    if (edtDocumento->canFocus()) edtDocumento->setFocus();
    const core::Variant v = PesquisaGlobal5Unica(
        this,
        "SELECT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\" FROM VELTA.MODELO_DOCUMENTO "
        "MODELO, VELTA.GRUPO_DOCUMENTO_PASTA PASTA, VELTA.GRUPO_DOCUMENTO_USUARIO GRUPO WHERE "
        "MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND PASTA.ID_GRUPO_DOCUMENTO = "
        "GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO LIKE TRIM(USER)",
        1, 1, 2, pgWordSearch, "");
    // A null result means nothing was chosen, and the current model stays.
    if (v.isNull()) return;
    edtDocumento->setText(v.toString());
    // Setting the text does not leave the field, so the handler is called directly to build the
    // panel.
    edtDocumentoExit(edtDocumento);
}

void TF_ImprimeDocumento::PesquisaParametro(ui::Component* Sender) {
    const std::string nome = Sender->name().substr(3);   // without "psq"
    auto* edit = gbParametros->find<ui::CustomEdit>(nome);
    const std::string sql = ComandoSQLParametro(codigoModelo(), nome);
    if (sql.empty() || !edit) return;
    const core::Variant v = PesquisaGlobal5Unica(this, sql, 1, 1, 2, pgWordSearch, "");
    if (!v.isNull()) {
        edit->setText(v.toString());
        // The text was set by code and the field has not been left yet, so the description is
        // looked up at once.
        BuscaDescricaoParametro(edit);
    }
    if (edit->canFocus()) edit->setFocus();
}

void TF_ImprimeDocumento::PesquisaListaValores(ui::Component* Sender) {
    const std::string nome = Sender->name().substr(3);
    auto* lista = gbParametros->find<ui::Memo>(nome);
    const std::string sql = ComandoSQLParametro(codigoModelo(), nome);
    if (sql.empty() || !lista) return;
    // Passes on the current lines of every list before the search runs, as AtribuiParametros does
    // before a document is produced.
    gravaListas();
    // The search's parameters take the panel's values: an edit's text, a list's
    // first line, a date editor's date.
    std::vector<std::pair<std::string, core::Variant>> valores;
    // Built only to learn the names of the search's parameters; it is not opened here.
    auto consulta = framework::ConsultaModulo(sql);
    for (int i = 0; i < consulta->paramCount(); ++i) {
        const std::string p = consulta->param(i).name();
        ui::Component* c = gbParametros->findComponent(p);
        // CustomEdit is tested last, so a date editor or a list gives its own kind of value even
        // where it is also a CustomEdit. A parameter with no control of its name gets an empty
        // value, so each one has an entry.
        if (auto* d = dynamic_cast<ui::DateEdit*>(c)) valores.emplace_back(p, core::Variant::dateTime(d->date()));
        else if (auto* m = dynamic_cast<ui::Memo*>(c))
            valores.emplace_back(p, core::Variant(m->lines().count() > 0 ? m->lines()[0] : std::string()));
        else if (auto* e = dynamic_cast<ui::CustomEdit*>(c)) valores.emplace_back(p, core::Variant(e->text()));
        else valores.emplace_back(p, core::Variant());
    }
    const core::Variant v = PesquisaGlobal5Unica(this, sql, 1, 2, 3, pgWordSearch, "", valores);
    if (!v.isNull()) lista->lines().add(v.toString());
    if (lista->canFocus()) lista->setFocus();
}

// ---------------------------------------------------------------- data sources

db::Query* TF_ImprimeDocumento::FonteDados(const std::string& nome) const {
    for (const auto& f : fontes_)
        if (maiusculas(f.query->name()) == maiusculas(nome)) return f.query.get();
    return nullptr;
}

// Creates the model's queries without opening them, then gives their parameters a data type and a
// default. AtribuiParametros depends on the types set here and puts the panel's values over the
// defaults.
void TF_ImprimeDocumento::CriaFontesDados(char, int id) {
    auto consultas = framework::ConsultaModulo(SQL_ImprimeDocumento_Consultas, "Q_ConsultasModelo");
    consultas->paramByName("1").setAsInteger(id);
    consultas->open();
    for (; !consultas->eof(); consultas->next()) {
        Fonte f;
        f.nome = consultas->fieldByName("NOME").asString();
        f.master = consultas->fieldByName("NOME_MASTER").asString();
        // A query named CLIENTE in the model becomes RBqry_CLIENTE, while f.nome keeps the plain
        // name that report templates use.
        f.query = framework::ConsultaModulo(consultas->fieldByName("COMANDO_SQL").asString(), "RBqry_" + f.nome);
        fontes_.push_back(std::move(f));
    }
    // Unlike the panel's query, this one also brings the internal parameters, which need a data
    // type too.
    auto parametros = framework::ConsultaModulo(
        "SELECT /*PRG #7730*/ * FROM VELTA.MODELO_DOCUMENTO_PARAMETRO WHERE ID_MODELO_DOCUMENTO = :1",
        "Q_ParametrosModelo");
    parametros->paramByName("1").setAsInteger(id);
    parametros->open();
    for (; !parametros->eof(); parametros->next()) {
        const std::string nome = parametros->fieldByName("NOME").asString();
        const std::string tipo = parametros->fieldByName("TIPO").asString();
        const bool interno = parametros->fieldByName("PARAMETRO_INTERNO").asInteger() != 0;
        for (auto& f : fontes_) {
            // The try covers one parameter in one query, so a failure there does not keep the same
            // parameter from the other queries.
            try {
                db::Param* p = f.query->params().find(nome);
                if (!p) continue;
                if (tipo == "Caracter") p->setDataType(db::FieldType::String);
                else if (tipo == "Num\xC3\xA9rico") p->setDataType(db::FieldType::Float);
                else if (tipo == "Data") p->setDataType(db::FieldType::DateTime);
                // An internal parameter gets its type but no default value here.
                if (!interno) p->setValue(parametros->fieldByName("VALOR_DEFAULT").value());
            } catch (const core::Exception&) {
                // a row that cannot be applied is skipped
            }
        }
    }
}

void TF_ImprimeDocumento::gravaListas() {
    for (int i = 0; i < gbParametros->componentCount(); ++i) {
        auto* m = dynamic_cast<ui::Memo*>(gbParametros->component(i));
        if (!m) continue;
        const int chave = int(m->tag());
        // The key is cleared before its lines go in, so a second run does not add to the lines of
        // the first. A list without lines leaves its key cleared.
        LimpaClausulaIn(chave);
        for (int l = 0; l < m->lines().count(); ++l) InsereClausulaIn(chave, core::Variant(m->lines()[l]));
    }
}

void TF_ImprimeDocumento::AtribuiParametros(char, int) {
    for (auto& f : fontes_) {
        // Closed so that the next open runs with the new values.
        f.query->close();
        for (int i = 0; i < f.query->paramCount(); ++i) {
            db::Param& p = f.query->param(i);
            ui::Component* c = gbParametros->findComponent(p.name());
            // A date is passed as a date only when the parameter was typed as DateTime; otherwise
            // the control's text is used if it is also a CustomEdit. A parameter without a control
            // keeps the default from CriaFontesDados.
            if (auto* d = dynamic_cast<ui::DateEdit*>(c); d && p.dataType() == db::FieldType::DateTime)
                p.setAsDateTime(d->date());
            else if (auto* e = dynamic_cast<ui::CustomEdit*>(c))
                p.setAsString(e->text());
        }
    }
    gravaListas();
}

// Called when the code changes, before each run and on destruction. Afterwards RelatorioAtual
// returns null and FonteDados finds nothing.
void TF_ImprimeDocumento::DescartaFontesDados() {
    relatorio_.reset();
    fontes_.clear();
}

// ---------------------------------------------------------------- preview and print

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const db::Params& Params, ui::Component* Sender) {
    edtDocumento->setText(core::floatToStr(ID));
    // Builds the panel, and must come before the loop, which writes into its controls. When the
    // code is the same as in the previous call the panel is not rebuilt, so a control that Params
    // does not name keeps its earlier value.
    edtDocumentoExit(edtDocumento);
    for (int i = 0; i < Params.count(); ++i) {
        const db::Param& p = Params[i];
        ui::Component* c = gbParametros->findComponent(p.name());
        if (auto* d = dynamic_cast<ui::DateEdit*>(c)) d->setDate(p.asDateTime());
        else if (auto* m = dynamic_cast<ui::Memo*>(c)) m->setText(p.asString());
        else if (auto* e = dynamic_cast<ui::CustomEdit*>(c)) e->setText(p.asString());
    }
    // executa previews only for B_Visualiza, so that sender is swapped and this entry prints
    // whoever called it.
    executa(Sender == B_Visualiza ? B_Imprime : Sender);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const db::Params& Params, ui::Component*) {
    edtDocumento->setText(core::floatToStr(ID));
    edtDocumentoExit(edtDocumento);
    for (int i = 0; i < Params.count(); ++i) {
        const db::Param& p = Params[i];
        ui::Component* c = gbParametros->findComponent(p.name());
        if (auto* d = dynamic_cast<ui::DateEdit*>(c)) d->setDate(p.asDateTime());
        else if (auto* e = dynamic_cast<ui::CustomEdit*>(c)) e->setText(p.asString());
    }
    executa(B_Visualiza);
}

void TF_ImprimeDocumento::B_VisualizaClick(ui::Component* Sender) { executa(Sender); }
void TF_ImprimeDocumento::B_ImprimeClick(ui::Component* Sender) { executa(Sender); }

void TF_ImprimeDocumento::executa(ui::Component* Sender) {
    if (core::trim(edtDocumento->text()).empty()) {
        ui::messageBox("Informe um modelo antes !!!", kAdvertencia, ui::MB_ICONWARNING);
        return;
    }
    // Preview or print is decided by comparing the sender with B_Visualiza; any other sender, null
    // included, prints.
    imprimeModelo(codigoModelo(), Sender == B_Visualiza);
}

// Loads the model's row and hands it to the report or the office branch. A non-empty arquivo
// replaces the stored file name, which matters only for office documents.
void TF_ImprimeDocumento::imprimeModelo(int id, bool visualiza, const std::string& arquivo) {
    std::string tipo, nomeArquivo;
    core::Bytes modelo;
    try {
        auto q = framework::ConsultaModulo("SELECT * FROM VELTA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = "
                                           ":ID_MODELO_DOCUMENTO",
                                           "Q_Reports");
        q->paramByName("ID_MODELO_DOCUMENTO").setAsInteger(id);
        q->open();
        // Thrown inside the try so that a missing model and a failed query end in the same
        // message.
        if (q->eof()) throw core::Exception("no model");
        tipo = q->fieldByName("TIPO").asString();
        nomeArquivo = arquivo.empty() ? q->fieldByName("NOME_ARQUIVO").asString() : arquivo;
        modelo = q->fieldByName("MODELO").asBytes();
    } catch (const core::Exception&) {
        ui::messageBox("Problemas ao buscar o modelo. Verifique o cadastro de modelos!", kAdvertencia,
                       ui::MB_ICONERROR);
        return;
    }
    // Drops the previous run's report and document list only after the new model has been read, so
    // a failed lookup leaves them as they were.
    DescartaFontesDados();
    documentos_.clear();
    if (tipo == "R")
        imprimeRelatorio(id, std::string(modelo.begin(), modelo.end()), visualiza);
    else
        imprimeOffice(id, nomeArquivo, modelo, visualiza);
    // Only the queries go; relatorio_ and documentos_ stay, so that the result of the run can
    // still be read.
    fontes_.clear();
}

void TF_ImprimeDocumento::imprimeRelatorio(int id, const std::string& modelo, bool visualiza) {
    CriaFontesDados('R', id);
    AtribuiParametros('R', id);
    std::vector<report::TemplateSource> fontes;
    for (const auto& f : fontes_) fontes.push_back({f.nome, f.master});
    // Supplies the rows of one source. For a detail source, master holds the values of the current
    // master row; parameters found there take them, and the others keep what AtribuiParametros
    // gave them.
    auto busca = [this](const std::string& nome, const std::map<std::string, core::Variant>& master) {
        db::Query* q = FonteDados("RBqry_" + nome);
        q->close();
        for (int i = 0; i < q->paramCount(); ++i) {
            // Looked up in upper case, so a parameter id_cliente matches the key ID_CLIENTE.
            auto it = master.find(maiusculas(q->param(i).name()));
            if (it != master.end()) q->param(i).setValue(it->second);
        }
        q->open();
        // The rows are copied into memory because the same query is closed and opened again for
        // the next master row.
        report::MemoryRowSource linhas(q->fieldNames());
        for (; !q->eof(); q->next()) {
            std::vector<core::Variant> valores;
            for (int c = 0; c < q->fieldCount(); ++c) valores.push_back(q->field(c).value());
            linhas.addRow(std::move(valores));
        }
        return linhas;
    };
    // The form owns the report, so it outlives this method, which a preview that stays open needs.
    relatorio_ = std::make_unique<Relatorio>();
    relatorio_->modelo = report::loadReportTemplate(modelo, fontes, busca);
    report::Report& r = relatorio_->modelo->report;
    if (visualiza) {
        Preview(B_Visualiza, r);
    } else {
        r.device = report::OutputDevice::Printer;
        r.print();
    }
}

std::string TF_ImprimeDocumento::DetectaSoftware() {
    return io::libreOfficeProgram().empty() ? "NENHUM" : "OPENOFFICE";
}

// Produces one filled document for each row of the model's top-level queries and returns the
// paths. Detail queries are not merged. Caminho must already hold the template on disk.
std::vector<std::string> TF_ImprimeDocumento::MesclaDocumento(const std::string& Caminho, int id) {
    auto topo = framework::ConsultaModulo(
        "SELECT /*PRG #7730*/ Q.NOME FROM VELTA.MODELO_DOCUMENTO_QUERY Q WHERE Q.ID_MODELO_DOCUMENTO = :1 AND "
        "NVL(Q.PESQUISA,0) = 0 AND NVL(Q.ID_QUERY_MASTER,0) = 0",
        "Q_ConsultasTopo");
    topo->paramByName("1").setAsInteger(id);
    topo->open();
    std::vector<io::OfficeRecord> registros;
    // Tells a model without any top-level query, whose template is used as it is, from one whose
    // queries simply returned no rows.
    bool algumaConsulta = false;
    for (; !topo->eof(); topo->next()) {
        db::Query* q = FonteDados("RBqry_" + topo->fieldByName("NOME").asString());
        if (!q) continue;
        algumaConsulta = true;
        if (!q->active()) q->open();
        for (q->first(); !q->eof(); q->next()) {
            io::OfficeRecord r;
            for (int c = 0; c < q->fieldCount(); ++c)
                r.emplace_back(maiusculas(q->field(c).fieldName()), q->field(c).displayText());
            registros.push_back(std::move(r));
        }
    }
    if (!algumaConsulta) return {Caminho};   // the template itself, unfilled
    std::vector<std::string> nomes = io::officeMergeFileNames(Caminho, int(registros.size()));
    // The last document keeps the template's name: fill it from a copy of the template.
    const std::string copia = Caminho + ".modelo";
    std::error_code ec;
    std::filesystem::copy_file(Caminho, copia, std::filesystem::copy_options::overwrite_existing, ec);
    for (std::size_t i = 0; i < registros.size(); ++i) io::fillOfficeDocument(copia, nomes[i], registros[i]);
    // With an error code instead of an exception, a copy that cannot be removed does not cost the
    // caller the documents already filled.
    std::filesystem::remove(copia, ec);
    return nomes;
}

void TF_ImprimeDocumento::imprimeOffice(int id, const std::string& nomeArquivo, const core::Bytes& modelo,
                                        bool visualiza) {
    const std::string software = DetectaSoftware();
    // The folder is made on first use and kept in DiretorioTemp for later runs. mkdtemp replaces
    // the six X characters in place, which is why it gets the string's own buffer.
    if (DiretorioTemp.empty()) {
        std::string modeloPasta = (std::filesystem::temp_directory_path() / "velta-documentos-XXXXXX").string();
        if (!::mkdtemp(modeloPasta.data())) throw core::Exception("Não foi possível criar a pasta temporária.");
        DiretorioTemp = modeloPasta;
    }
    // Only the file name is kept, without its directories, so that the document lands in the
    // temporary folder.
    std::string base = NomeArquivoValido(io::extractFileName(nomeArquivo));
    // Model 12 without a usable file name becomes "documento-12".
    if (base.empty()) base = "documento-" + std::to_string(id);
    const std::string caminho = io::joinPath(DiretorioTemp, base);
    try {
        CriaFontesDados('D', id);
        AtribuiParametros('D', id);
        // The template must be on disk before MesclaDocumento, which reads it from this path.
        io::writeFile(caminho, modelo);
        documentos_ = MesclaDocumento(caminho, id);
    } catch (const core::Exception&) {
        FalhouDocumento = true;
        ui::messageBox("Não foi possível acessar o modelo do OpenOffice.\r\nVerifique se existe layout do modelo "
                       "cadastrado ou se o mesmo não está sendo visualizado!",
                       kAdvertencia, ui::MB_ICONWARNING);
        return;
    }
    // Checked after the merge, so documentos_ already lists the filled documents when this
    // returns. Printing needs LibreOffice for the PDF conversion; viewing can do without it when
    // VisualizaSemOffice is set.
    if (software == "NENHUM" && (!visualiza || !VisualizaSemOffice)) {
        FalhouDocumento = true;
        ui::messageBox("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação "
                       "do LibreOffice",
                       kAdvertencia, ui::MB_ICONERROR);
        return;
    }
    if (visualiza) {
        // A document the desktop's opener did not take is no completion.
        std::vector<std::string> naoAbertos;
        for (const auto& d : documentos_)
            if (!abreDocumento(d)) naoAbertos.push_back(io::extractFileName(d));
        if (!naoAbertos.empty()) {
            FalhouDocumento = true;
            ui::messageBox("Não foi possível abrir o(s) documento(s) " + juntos(naoAbertos, ", ") +
                               " no editor de textos.\r\nOs documentos preenchidos estão em " + DiretorioTemp + ".",
                           kAdvertencia, ui::MB_ICONWARNING);
            return;
        }
        if (!documentos_.empty() && !SemDialogo) ui::messageBox("Processo Concluído!", kAviso, ui::MB_ICONINFORMATION);
        return;
    }
    if (documentos_.empty()) return;
    // Cancelling the dialog ends the run without marking it as failed.
    if (!SemDialogo && !PrintDialog1->execute()) return;
    // At least one copy, even if the dialog gives 0. Without the dialog it is one copy and an
    // empty printer name, which stands for the default printer.
    const int copias = SemDialogo ? 1 : std::max(1, PrintDialog1->copies);
    const std::string impressora = SemDialogo ? std::string() : PrintDialog1->printer;
    // "Imprimir em arquivo" in the dialog: the documents' PDFs joined into the file chosen.
    const std::string emArquivo = SemDialogo ? std::string() : PrintDialog1->outputFile;
    // A document that cannot be converted or printed does not stop the others,
    // but the run then ends with the documents that failed and their reasons
    // instead of the completion.
    std::vector<std::string> falhas, pdfs;
    for (const auto& d : documentos_) {
        const std::string nome = io::extractFileName(d);
        std::string pdf;
        try {
            pdf = io::convertOfficeToPdf(d, DiretorioTemp);
        } catch (const core::Exception& e) {
            falhas.push_back(nome + ": " + e.message());
            continue;
        }
        if (!emArquivo.empty()) {
            // When output goes to a file nothing is sent to a printer; the PDFs wait here in
            // document order to be joined after the loop.
            pdfs.push_back(pdf);
            continue;
        }
        try {
            // A false result means the printer refused the document, while an exception brings its
            // own reason; both are noted and the loop goes on.
            if (!io::printPdf(pdf, impressora, copias, nome)) {
                falhas.push_back(nome + ": " + (impressora.empty() ? std::string("não há nenhuma impressora padrão")
                                                                   : "a impressora \"" + impressora +
                                                                         "\" recusou o documento"));
                continue;
            }
        } catch (const core::Exception& e) {
            falhas.push_back(nome + ": " + e.message());
            continue;
        }
        // The next document is sent only after the queue has emptied, which keeps the documents in
        // order.
        io::QueueWait espera;
        espera.jobs = [impressora] { return io::printQueueJobs(impressora); };
        espera.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        espera.limitMs = LimiteEsperaFilaMs;
        // Gives the new job time to show up; a check made at once could find the queue still empty
        // and take the job as done.
        espera.pause(500);
        // Unlike a document that fails, a queue that does not empty within LimiteEsperaFilaMs ends
        // the run, and the remaining documents are not sent.
        if (!io::waitForEmptyQueue(espera)) {
            FalhouDocumento = true;
            ui::messageBox("A fila de impressão não esvaziou no tempo esperado; os documentos seguintes não foram "
                           "enviados. Verifique a impressora.",
                           kAdvertencia, ui::MB_ICONWARNING);
            return;
        }
    }
    // Joins whatever was converted, even if some documents failed; those are still listed in the
    // message below.
    if (!pdfs.empty()) {
        try {
            io::mergePdfs(pdfs, emArquivo);
        } catch (const core::Exception& e) {
            falhas.push_back(io::extractFileName(emArquivo) + ": " + e.message());
        }
    }
    if (!falhas.empty()) {
        FalhouDocumento = true;
        ui::messageBox("Não foi possível imprimir:\r\n" + juntos(falhas, "\r\n"), kAdvertencia,
                       ui::MB_ICONWARNING);
        return;
    }
    if (!SemDialogo) ui::messageBox("Processo Concluído!", kAviso, ui::MB_ICONINFORMATION);
}
