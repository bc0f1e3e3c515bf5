/*
 * Drives the module's real screens through scripted user roads on a demo database and returns the
 * reasons a road stopped or its end state differed. Small factories build the start, the steps and
 * the final checks as closures; nothing runs until caminha or caminhaPeloChamador turns them into
 * modal scripts through monta and opens the first screen. All closures share one Percurso, which
 * holds the owner session for queries, the values and rows kept under lower-case names, the
 * current step and the recorded stops. A failed step records its reason, then throws, so the open
 * screens unwind. The final checks run after the module is shut down and only if nothing has
 * stopped the road.
 */
#include "Roteiro_test.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "entry/NotasEntrada.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasource.h"
#include "db/sqlite/session.h"
#include "edoc/U_eDoc.h"
#include "framework/U_Erro.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/header/U_NotasEntrada.h"
#include "payables/Extenso.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "routines/Funcoes.h"
#include "suitedb/connector.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/mask.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"
#include "ui/testing/robot_walk.h"
#include "ui/testing/scripted_backend.h"

namespace roteiros {

namespace {

// What stops a road: it unwinds the screens as the driver's own failures do.
class Parada : public ui::BackendError {
public:
    // Carries the bare reason, without the step name. Percurso::para has normally recorded the
    // full text before throwing this, so handlers that catch it add nothing to paradas.
    explicit Parada(const std::string& m) : ui::BackendError(m) {}
};

// A missing component and one that is not a control end in the same stop. Since para throws, the
// dereference is reached only with a real control, and callers need no check of their own.
ui::Control& controle(Percurso& p, ui::Form& f, const std::string& nome) {
    ui::Component* c = f.findComponentDeep(nome);
    auto* ctrl = dynamic_cast<ui::Control*>(c);
    if (!ctrl) p.para("a tela " + f.name() + " não tem o controle " + nome);
    return *ctrl;
}

// Stops the road instead of returning a result, so callers can act on the control straight after
// the call.
void usavel(Percurso& p, ui::Control& c) {
    if (!c.showing()) p.para(c.name() + " não está visível");
    if (!c.effectiveEnabled()) p.para(c.name() + " está desabilitado");
}

// The click of a user: the focus first (the focused edit's exit runs), then the click.
void clicaComoUsuario(Percurso& p, ui::Form& f, const std::string& nome) {
    // Menu items are not ui::Control objects, so they are tried first; controle would stop the
    // road on them. They are clicked without moving the focus.
    ui::Component* c = f.findComponentDeep(nome);
    if (auto* item = dynamic_cast<ui::MenuItem*>(c)) {
        if (!item->visible() || !item->effectiveEnabled()) p.para("o menu " + nome + " está oculto ou desabilitado");
        item->click();
        return;
    }
    ui::Control& ctrl = controle(p, f, nome);
    usavel(p, ctrl);
    // A control that cannot take the focus is still clicked, but the focus stays where it was. The
    // form itself is excluded.
    if (auto* w = dynamic_cast<ui::WinControl*>(&ctrl); w && w != &f && w->canFocus()) w->setFocus();
    // Check boxes and radio buttons are driven through their state: a second click on a check box
    // turns it back, while a radio button that is already chosen stays chosen.
    if (auto* cb = dynamic_cast<ui::CheckBox*>(&ctrl))
        cb->toggle();
    else if (auto* rb = dynamic_cast<ui::RadioButton*>(&ctrl))
        rb->setChecked(true);
    else
        ctrl.click();
}

// Counts the modal openings recorded since the backend was created, matching the form's name or
// its class name. The number only grows, so callers compare it before and after an action to learn
// whether that action opened the screen.
std::size_t vezesAberta(Percurso& p, const std::string& tela) {
    std::size_t n = 0;
    for (const auto& r : p.ui.records(ui::testing::Record::Kind::ShowModal))
        if (ui::sameName(r.name, tela) || ui::sameName(r.className, tela)) ++n;
    return n;
}

// Gives the data set behind a grid the user could really see: the grid must be visible and
// enabled, and its data set open. An open but empty data set is accepted, so callers that need a
// row test isEmpty or use locate.
db::DataSet& dadosDaGrade(Percurso& p, ui::Form& f, const std::string& grade) {
    auto* g = dynamic_cast<ui::data::DBGrid*>(f.findComponentDeep(grade));
    if (!g) p.para("a tela " + f.name() + " não tem a grade " + grade);
    usavel(p, *g);
    db::DataSet* d = g->dataSource() ? g->dataSource()->dataSet() : nullptr;
    if (!d || !d->active()) p.para("a grade " + grade + " não mostra dados");
    return *d;
}

// Appends the whole component tree depth first, each parent before its children. The component
// passed in is not itself added.
void todos(ui::Component& c, std::vector<ui::Component*>& out) {
    for (ui::Component* filho : c.components()) {
        out.push_back(filho);
        todos(*filho, out);
    }
}

// Null gets a visible mark, which keeps it apart from an empty string in messages. It also lets
// confere expect a null by giving "(nulo)" as the expected text.
std::string texto(const core::Variant& v) {
    if (v.isNull()) return "(nulo)";
    return v.toString();
}

// The statement with the row's values bound to its :names.
db::sqlite::Statement consultaDoRoteiro(Percurso& p, const std::string& consulta) {
    // Runs on the owner session, not on the module's. Parameters are numbered from 1, and each is
    // looked up by name, so a query with :nota receives valores["nota"].
    db::sqlite::Statement st = p.dono.prepare(consulta);
    for (int i = 1; i <= st.paramCount(); ++i) {
        const std::string& nome = st.paramName(i);
        // The steps store their names in lower case, so :Nota and :nota reach the same value. A
        // name not stored yet stops the road instead of being bound as null.
        auto it = p.valores.find(core::lower(nome));
        if (it == p.valores.end()) p.para("a consulta usa :" + nome + ", que o roteiro não guardou: " + consulta);
        st.bind(i, it->second);
    }
    return st;
}

// Null stands both for no row and for a null first column, so callers cannot tell the two apart.
core::Variant primeiroValor(Percurso& p, const std::string& consulta) {
    db::sqlite::Statement st = consultaDoRoteiro(p, consulta);
    if (!st.step()) return {};
    return st.value(0);
}

// An empty result means there was no row; guardaLinha and mesmaLinha rely on that. Column names
// are kept with the values, since the later comparison goes by name.
std::vector<std::pair<std::string, core::Variant>> primeiraLinhaDe(Percurso& p, const std::string& consulta) {
    db::sqlite::Statement st = consultaDoRoteiro(p, consulta);
    std::vector<std::pair<std::string, core::Variant>> r;
    if (!st.step()) return r;
    for (int i = 0; i < st.columnCount(); ++i) r.emplace_back(st.column(i).name, st.value(i));
    return r;
}

// Two values of a column alike: numbers to the cent, the rest as text.
bool iguais(const core::Variant& a, const core::Variant& b) {
    // Null matches only null, so a column that went from null to zero or to an empty text counts
    // as changed.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    const auto numero = [](const core::Variant& v) -> std::optional<double> {
        if (v.isNumeric()) return v.toDouble();
        return std::nullopt;
    };
    const auto x = numero(a), y = numero(b);
    // Differences under half a cent are ignored: 10.001 and 10.004 are alike, while 10.00 and
    // 10.01 are not. If either side is not numeric, both are compared as text below.
    if (x && y) return std::abs(*x - *y) < 0.005;
    return a.toString() == b.toString();
}

} // namespace

// ---------------------------------------------------------------- Percurso

void Percurso::para(const std::string& motivo) {
    // The stop is recorded before the throw, so it stays in paradas even if a screen on the way up
    // swallows the exception. With no current step the reason stands alone, without the prefix.
    paradas.push_back((passo.empty() ? std::string() : "no passo \"" + passo + "\": ") + motivo);
    throw Parada(motivo);
}

core::Variant Percurso::valor(const std::string& consulta) { return primeiroValor(*this, consulta); }

// ---------------------------------------------------------------- where a road starts

Inicio naLista(const std::string& nota, const std::string& botao, const std::string& tela) {
    // The first argument is a query, not a key: caminha runs it and keeps its first value as
    // :nota. The place to start stays at the default of Inicio.
    Inicio i;
    i.nota = nota;
    i.botao = botao;
    i.tela = tela;
    return i;
}

// The empty button makes caminha run the road's steps on the list itself, once the invoice's row
// has been found.
Inicio naListaNaNota(const std::string& nota) { return naLista(nota, "", ""); }

Inicio alteraNota(const std::string& nota) { return naLista(nota, "B_Altera", "F_NotasEntradaDetalhe"); }

Inicio historicoDaNota(const std::string& nota) {
    return naLista(nota, "btnHistorico", "F_HistoricoAlteracaoNFEntrada");
}

Inicio alteraTitulo(const std::string& titulo) {
    // As with the invoices, titulo holds a query; its first value becomes :titulo, which
    // escolheOTitulo then searches for in the payable list.
    Inicio i;
    i.onde = Inicio::Onde::TitulosPagar;
    i.titulo = titulo;
    i.botao = "B_Altera";
    i.tela = "TF_Titulo_Pagar_Detalhe";
    return i;
}

Inicio noEDoc(Inicio::Entrada entrada, const std::string& documentos) {
    // The initializer is positional, so it depends on the member order of Inicio. The query serves
    // twice: its first value becomes :nota, and abreEDoc runs it again to get all the documents.
    Inicio i{Inicio::Onde::EDoc, documentos, {}, "F_eDoc"};
    i.entrada = entrada;
    return i;
}

// ---------------------------------------------------------------- steps

Passo faz(const std::string& descricao, std::function<void(Percurso&, ui::Form&)> f) {
    // Nothing is executed here. The function is called when the script reaches the step, with the
    // form open at that moment, so it must look up its controls then and not when the road is
    // built.
    Passo p;
    p.descricao = descricao;
    p.faz = std::move(f);
    return p;
}

// The check returns an empty string when the screen is as expected; otherwise its text describes
// what was seen and becomes the reason for the stop. The end-state checks follow the same
// convention.
Passo ve(const std::string& descricao, std::function<std::string(Percurso&, ui::Form&)> v) {
    Passo p = faz(descricao, [v = std::move(v)](Percurso& r, ui::Form& f) {
        const std::string visto = v(r, f);
        if (!visto.empty()) r.para(visto);
    });
    p.evento = false;
    return p;
}

// The page may be given by component name or by its caption without the accelerator mark; the
// caption must match exactly.
Passo pagina(const std::string& nome) {
    return faz("página " + nome, [nome](Percurso& p, ui::Form& f) {
        std::vector<ui::Component*> componentes;
        todos(f, componentes);
        for (ui::Component* c : componentes) {
            auto* t = dynamic_cast<ui::TabSheet*>(c);
            if (!t || (!ui::sameName(t->name(), nome) && ui::stripAccelerator(t->caption()) != nome)) continue;
            ui::PageControl* pc = t->pageControl();
            // A hidden tab is passed over, not treated as a failure, so a visible page later in
            // the tree with a matching name or caption can still be chosen.
            if (!pc || !t->tabVisible()) continue;
            usavel(p, *pc);
            // The screen may refuse the change of page, so the result is tested and not assumed.
            if (!pc->selectPage(t)) p.para("a página " + nome + " não abriu");
            return;
        }
        p.para("a tela " + f.name() + " não mostra a página " + nome);
    });
}

Passo clica(const std::string& botao) {
    return faz(botao, [botao](Percurso& p, ui::Form& f) { clicaComoUsuario(p, f, botao); });
}

// The steps in passos run on the opened screen, not on the one holding the button: monta registers
// them for tela before this click is scripted.
Passo abre(const std::string& botao, const std::string& tela, std::vector<Passo> passos) {
    Passo p = faz(botao + " abre " + tela, [botao, tela](Percurso& r, ui::Form& f) {
        // The screen may have been opened earlier on the same road, so its presence in the records
        // proves nothing. If it was counted once before the click, it must be counted twice after
        // it.
        const std::size_t antes = vezesAberta(r, tela);
        clicaComoUsuario(r, f, botao);
        if (vezesAberta(r, tela) == antes) r.para("a tela " + tela + " não abriu");
    });
    p.tela = tela;
    p.naTela = std::move(passos);
    return p;
}

namespace {

// Shared by grava and sai, which differ only in the text of the failure. The closure keeps como as
// a plain pointer, so it must be a string that outlives the road, as the literals passed here do.
Passo fecha(const std::string& botao, const char* como) {
    return faz(botao, [botao, como](Percurso& p, ui::Form& f) {
        clicaComoUsuario(p, f, botao);
        // A screen that refuses to save or to leave stays open without throwing. Testing the modal
        // end right after the click turns that into a stop at this step, not at some later one.
        if (!f.checkModalEnd())
            p.para(std::string("a tela ") + f.name() + " ficou aberta depois de " + botao + " (" + como + ")");
    });
}

} // namespace

Passo grava(const std::string& botao) { return fecha(botao, "a gravação não terminou"); }

Passo sai(const std::string& botao) { return fecha(botao, "a saída não terminou"); }

Passo linha(const std::string& grade, const std::string& campo, const std::string& consulta) {
    Passo x = faz("na grade " + grade + ", a linha de " + campo, [grade, campo, consulta](Percurso& p, ui::Form& f) {
        // The query's value picks the row and locate makes it the current one, so later clicks and
        // guarda act on it. A null is refused first, because it would mean the query found nothing
        // to look for.
        db::DataSet& d = dadosDaGrade(p, f, grade);
        const core::Variant v = p.valor(consulta);
        if (v.isNull()) p.para("nenhum valor de " + campo + " para a linha: " + consulta);
        if (!d.locate(campo, v)) p.para("a grade " + grade + " não mostra a linha de " + campo + " " + texto(v));
    });
    x.evento = false;
    return x;
}

Passo primeiraLinha(const std::string& grade) {
    Passo x = faz("na grade " + grade + ", a primeira linha", [grade](Percurso& p, ui::Form& f) {
        db::DataSet& d = dadosDaGrade(p, f, grade);
        // Tested before moving, since first() on an empty set would leave no row for the steps
        // that follow.
        if (d.isEmpty()) p.para("a grade " + grade + " está vazia");
        d.first();
    });
    x.evento = false;
    return x;
}

namespace {

// Enters text as a user would: focus, the whole content replaced, then Tab. A control that cannot
// take the focus, or a read-only edit, stops the road before anything is changed.
void digitaNoEdit(Percurso& p, ui::Form& f, const std::string& edit, const std::string& conteudo) {
    ui::Control& c = controle(p, f, edit);
    usavel(p, c);
    auto* w = dynamic_cast<ui::WinControl*>(&c);
    if (!w || !w->canFocus()) p.para(edit + " não recebe o foco");
    w->setFocus();
    if (auto* e = dynamic_cast<ui::CustomEdit*>(w)) {
        if (e->readOnly()) p.para(edit + " é somente leitura");
        e->setText(conteudo);
        // Text set from code is marked as modified by hand, so the edit reports a change as it
        // would after typing.
        e->setModified(true);
    } else {
        w->setText(conteudo);
    }
    // Tab moves on from the control, so its exit handling runs with the new text within this step
    // and not during the next one.
    f.pressKey(ui::VK_TAB, ui::Shift::None, 0);
}

} // namespace

Passo digita(const std::string& edit, const std::string& conteudo) {
    return faz("digita \"" + conteudo + "\" em " + edit,
               [edit, conteudo](Percurso& p, ui::Form& f) { digitaNoEdit(p, f, edit, conteudo); });
}

Passo digitaValor(const std::string& edit, const std::string& nome) {
    return faz("digita :" + nome + " em " + edit, [edit, nome](Percurso& p, ui::Form& f) {
        // The lookup happens when the step runs, not when the road is built, because the value is
        // usually put there by an earlier guarda or guardaCampo.
        auto it = p.valores.find(core::lower(nome));
        if (it == p.valores.end()) p.para("o roteiro não guardou :" + nome);
        digitaNoEdit(p, f, edit, it->second.toString());
    });
}

Passo tecla(const std::string& nome, ui::Key k) {
    return faz("tecla " + std::to_string(static_cast<int>(k)) + " em " + nome, [nome, k](Percurso& p, ui::Form& f) {
        // The key is sent to the form, which works on its focused control, so the focus has to be
        // set first.
        auto* w = dynamic_cast<ui::WinControl*>(&controle(p, f, nome));
        if (!w || !w->canFocus()) p.para(nome + " não recebe o foco");
        w->setFocus();
        f.pressKey(k, ui::Shift::None, 0);
    });
}

// Enters a control and leaves it unchanged, which exercises its enter and exit handling without
// typing.
Passo passaPor(const std::string& nome) {
    return faz("Tab por " + nome, [nome](Percurso& p, ui::Form& f) {
        auto* w = dynamic_cast<ui::WinControl*>(&controle(p, f, nome));
        if (!w || !w->canFocus()) p.para(nome + " não recebe o foco");
        w->setFocus();
        f.pressKey(ui::VK_TAB, ui::Shift::None, 0);
    });
}

Passo escolhe(const std::string& nome, const std::string& item) {
    return faz("escolhe \"" + item + "\" em " + nome, [nome, item](Percurso& p, ui::Form& f) {
        ui::Control& c = controle(p, f, nome);
        usavel(p, c);
        if (auto* w = dynamic_cast<ui::WinControl*>(&c); w && w->canFocus()) w->setFocus();
        bool achou = false;
        if (auto* cb = dynamic_cast<ui::ComboBox*>(&c)) {
            // The item as the user reads it: blanks and tabs around it do not count.
            for (int i = 0; i < cb->items().count() && !achou; ++i)
                if (core::trim(cb->items()[i]) == core::trim(item)) {
                    cb->selectItem(i);
                    achou = true;
                }
        } else if (auto* rg = dynamic_cast<ui::RadioGroup*>(&c)) {
            // Here achou is the answer of chooseItem, so an item that is found but cannot be
            // chosen still ends as not offered.
            for (int i = 0; i < rg->items().count() && !achou; ++i)
                if (ui::stripAccelerator(rg->items()[i]) == ui::stripAccelerator(item)) achou = rg->chooseItem(i);
        } else if (auto* lb = dynamic_cast<ui::ListBox*>(&c)) {
            const int i = lb->items().indexOf(item);
            if (i >= 0) {
                lb->selectItem(i);
                achou = true;
            }
        }
        if (!achou) p.para(nome + " não oferece \"" + item + "\"");
    });
}

Passo escolheArquivo(const std::string& botao, const std::string& nome, const std::string& conteudo) {
    return faz(botao + " escolhe o arquivo " + nome, [botao, nome, conteudo](Percurso& p, ui::Form& f) {
        // The file is written next to the demo database, so it shares the folder of that run, and
        // a file of the same name is replaced.
        const std::filesystem::path arquivo = std::filesystem::path(p.dono.path()).parent_path() / nome;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the screen reads it. Binary mode keeps the line ends of conteudo as
        // given.
        std::ofstream(arquivo, std::ios::binary) << conteudo;
        // The answer must be registered before the click, because the file dialog opens while the
        // click is still running.
        p.ui.onFileDialog().answer(arquivo.string());
        clicaComoUsuario(p, f, botao);
    });
}

// Only registers the answer, so it must stand before the step that makes the message appear. If
// the message never comes, confereOFim reports it.
Passo responde(const std::string& trecho, ui::ModalResult resposta) {
    Passo x = faz("espera a mensagem \"" + trecho + "\"", [trecho, resposta](Percurso& p, ui::Form&) {
        p.ui.onMessageContaining(trecho).answer(resposta).then([&p](const ui::MessageRequest& m) {
            // A database error stops the road even when the message contains the expected text, so
            // an expected answer cannot hide it.
            if (m.text.find("ORA-") != std::string::npos) p.para("mensagem com erro do banco: " + m.text);
        });
    });
    x.evento = false;
    return x;
}

// Leaves the actions to the robot's generic walk of the form, limited by the dialogs and skips
// given, with the layout checks turned off. Whatever the robot reports becomes a single stop.
Passo passeio(std::vector<std::string> dialogos, std::vector<std::string> salta) {
    Passo x = faz("passeio do robô", [dialogos, salta](Percurso& p, ui::Form& f) {
        ui::testing::WalkOptions o;
        o.dialogs = dialogos;
        o.skip = salta;
        o.layout = false;
        framework::testing::LigaPesquisasDoModulo();
        const ui::testing::WalkRecord r = ui::testing::walkScreen(f, o);
        if (!r.ok()) p.para("o robô achou: " + r.describe());
    });
    x.evento = false;
    return x;
}

// Takes the "before" picture that mesmaLinha compares at the end, so its place among the steps
// decides what counts as before. It goes into linhas, not valores, so queries cannot use it as a
// :name.
Passo guardaLinha(const std::string& nome, const std::string& consulta) {
    Passo x = faz("guarda a linha :" + nome, [nome, consulta](Percurso& p, ui::Form&) {
        auto l = primeiraLinhaDe(p, consulta);
        if (l.empty()) p.para("nenhuma linha para guardar: " + consulta);
        p.linhas[core::lower(nome)] = std::move(l);
    });
    x.evento = false;
    return x;
}

Passo guarda(const std::string& nome, const std::string& grade, const std::string& campo) {
    Passo x =
        faz("guarda " + campo + " de " + grade + " como :" + nome, [nome, grade, campo](Percurso& p, ui::Form& f) {
            // Reads the grid's current row, so a linha or primeiraLinha usually comes first.
            // Storing under a name already used replaces the earlier value.
            db::DataSet& d = dadosDaGrade(p, f, grade);
            if (d.isEmpty()) p.para("a grade " + grade + " está vazia");
            p.valores[core::lower(nome)] = d.fieldByName(campo).value();
        });
    x.evento = false;
    return x;
}

Passo guardaCampo(const std::string& nome, const std::string& nomeControle) {
    Passo x = faz("guarda o campo de " + nomeControle + " como :" + nome, [nome, nomeControle](Percurso& p, ui::Form& f) {
        // The value comes from the bound field and not from the text shown, so it keeps its type
        // when bound to a query. The control does not have to be visible.
        auto* d = dynamic_cast<ui::data::DataBound*>(&controle(p, f, nomeControle));
        db::Field* campo = d ? d->field() : nullptr;
        if (!campo) p.para(nomeControle + " não mostra um campo");
        p.valores[core::lower(nome)] = campo->value();
    });
    x.evento = false;
    return x;
}

// A hidden control stops the road, since being disabled can only be judged on what the user sees.
// The enabled ones are gathered first, so one run names them all.
Passo desabilitados(std::vector<std::string> controles) {
    std::string lista;
    for (const std::string& c : controles) lista += (lista.empty() ? "" : ", ") + c;
    return ve("desabilitados: " + lista, [controles](Percurso& p, ui::Form& f) {
        std::string habilitados;
        for (const std::string& nome : controles) {
            ui::Control& c = controle(p, f, nome);
            if (!c.showing()) p.para(nome + " não está visível");
            if (c.effectiveEnabled()) habilitados += (habilitados.empty() ? "" : ", ") + nome;
        }
        return habilitados.empty() ? std::string() : "habilitados: " + habilitados;
    });
}

// ---------------------------------------------------------------- the end state

Conferencia confere(const std::string& descricao, const std::string& consulta, const std::string& esperado) {
    // The comparison is by text, so esperado must be written as the value's toString gives it. No
    // row and a null column both read as "(nulo)".
    return {descricao, [consulta, esperado](Percurso& p) {
                const std::string lido = texto(p.valor(consulta));
                return lido == esperado ? std::string() : "lido " + lido + ", esperado " + esperado;
            }};
}

// Meant for a count or a positive key: null, zero and negative values all fail.
Conferencia existe(const std::string& descricao, const std::string& consulta) {
    return {descricao, [consulta](Percurso& p) {
                const core::Variant v = p.valor(consulta);
                return !v.isNull() && v.toDouble() > 0 ? std::string() : "nenhuma linha (" + texto(v) + ")";
            }};
}

// Accepts null or zero, so both a COUNT(*) and a query with no row will do. It is not the exact
// opposite of existe: a value of -1 fails both.
Conferencia nenhum(const std::string& descricao, const std::string& consulta) {
    return {descricao, [consulta](Percurso& p) {
                const core::Variant v = p.valor(consulta);
                return v.isNull() || v.toDouble() == 0 ? std::string() : texto(v) + " linha(s)";
            }};
}

// Compares the row saved by guardaLinha with the same row read now, leaving out the columns in
// menos. Column names are matched exactly, including case, and a saved column that the new query
// does not return is not compared, so both queries should select the same columns.
Conferencia mesmaLinha(const std::string& descricao, const std::string& nome, const std::string& consulta,
                       std::vector<std::string> menos) {
    return {descricao, [nome, consulta, menos](Percurso& p) {
                auto guardada = p.linhas.find(core::lower(nome));
                if (guardada == p.linhas.end()) return "o roteiro não guardou a linha :" + nome;
                const auto agora = primeiraLinhaDe(p, consulta);
                // The explicit std::string is needed because every return of this lambda must
                // deduce the same type.
                if (agora.empty()) return std::string("a linha não existe mais");
                std::string diferencas;
                // The loop goes on after a difference, so the result lists each changed column
                // with its old and new value, separated by semicolons.
                for (const auto& [coluna, antes] : guardada->second) {
                    if (std::find(menos.begin(), menos.end(), coluna) != menos.end()) continue;
                    for (const auto& [c, depois] : agora)
                        if (c == coluna && !iguais(antes, depois))
                            diferencas +=
                                (diferencas.empty() ? "" : "; ") + coluna + " " + texto(antes) + " -> " + texto(depois);
                }
                return diferencas;
            }};
}

// ---------------------------------------------------------------- the walk

namespace {

// Registers the scripts of the screens the steps open (in the order they
// open) and adds the steps to the script of the screen they run on.
void monta(Percurso& p, ui::testing::FormScript& script, const std::string& tela, const std::vector<Passo>& passos) {
    // The closures hold references to the steps, so the vector passed in must outlive the whole
    // walk; the callers keep theirs in local variables until the end. tela is copied for the same
    // reason.
    for (const Passo& x : passos) {
        if (!x.tela.empty()) monta(p, p.ui.onModal(x.tela), x.tela, x.naTela);
        script.step(
            [&p, &x, tela](ui::testing::Driver& d) {
                // Once a stop is recorded, screens that are still open would otherwise go on with
                // their own steps. Throwing again here makes them unwind too.
                if (!p.chegou()) throw Parada("o roteiro já parou");
                // Set before the action, so any failure inside it is reported under this step and
                // its screen, such as "B_Altera (F_NotasEntrada)".
                p.passo = x.descricao + " (" + tela + ")";
                x.faz(p, d.form());
            },
            x.evento);
    }
}

// What the road expected to be shown and was not, then the end state read back.
void confereOFim(Percurso& p, const Roteiro& r, ui::testing::ScriptedBackend& ui) {
    // A road that stopped early naturally leaves answers unused, so they are reported only when it
    // ran to its end. Other unused expectations, such as screens, are ignored.
    if (p.chegou()) {
        for (const std::string& u : ui.unused())
            if (u.rfind("message", 0) == 0) p.paradas.push_back("não apareceu a " + u);
    }
    // Tested again because the loop above may just have recorded a message that did not appear.
    if (!p.chegou()) return;
    p.passo = "estado final";
    // Each check has its own try, so one that fails or throws does not keep the others from being
    // read. A Parada is swallowed because para has already recorded it.
    for (const Conferencia& c : r.fim) {
        try {
            const std::string falta = c.le(p);
            if (!falta.empty()) p.paradas.push_back("estado final, " + c.descricao + ": " + falta);
        } catch (const Parada&) {
        } catch (const std::exception& e) {
            p.paradas.push_back("estado final, " + c.descricao + ": " + e.what());
        }
    }
}

// The error dialog shows what went wrong: the road stops there.
void paraNoDialogoDeErro(Percurso& p, ui::testing::ScriptedBackend& ui) {
    // Stays registered for the whole road, since the dialog can appear at any step. The text comes
    // from the memo when there is one, otherwise from the caption.
    ui.onModal("F_Erro").always().verify([&p](ui::Form& f) {
        auto* erro = dynamic_cast<TF_Erro*>(&f);
        const std::string t = erro && erro->Memo1 ? erro->Memo1->text() : f.caption();
        // The result is set first because para throws and nothing after it would run.
        f.setModalResult(ui::mrOk);
        p.para("diálogo de erro: " + t);
    });
}

// The list as a user sets it to find the invoice: its company, the day of
// its book date, every state, the query; then the invoice's row.
Passo escolheANota() {
    Passo x = faz("acha a nota na lista", [](Percurso& p, ui::Form& f) {
        // The cast holds because caminha puts this step only in the script of the invoice list.
        auto& l = static_cast<TF_NotasEntrada&>(f);
        // The filters come from the invoice's own record, read through the owner session, so the
        // road works for whatever invoice its query picked.
        const core::Variant empresa =
            p.valor("SELECT CODIGO_EMPRESA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota");
        const core::Variant livro =
            p.valor("SELECT DATA_LIVRO FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota");
        if (!l.Combo_Empresa->selectKey(empresa)) p.para("a lista não oferece a empresa " + texto(empresa));
        // Both ends get the same date, which narrows the list to the invoice's own day.
        l.EditDataInicial->setDate(core::dateOf(livro.toDouble()));
        l.EditDataFinal->setDate(core::dateOf(livro.toDouble()));
        for (ui::CheckBox* c : {l.CkbFechadas, l.CkbCanceladas, l.CkbDenegadas}) c->setChecked(true);
        clicaComoUsuario(p, f, "b_executa");
        // Finding the row also makes it current, so the button pressed next acts on this invoice.
        if (!l.Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", p.valores["nota"]))
            p.para("a nota " + texto(p.valores["nota"]) + " não aparece na lista");
    });
    return x;
}

// The payable-title list as a user sets it to find the title: every company,
// every state, the search by its key; then the title's row.
Passo escolheOTitulo() {
    return faz("acha o título na lista", [](Percurso& p, ui::Form& f) {
        auto& l = static_cast<TF_Titulo_Pagar&>(f);
        for (ui::CheckBox* c : {l.CheckBox1, l.CheckBox2, l.CheckBox3}) c->setChecked(true);
        // The position is looked up by the field's name, so the order of the items may change. A
        // negative index means the list does not offer the field.
        const int campo = l.ComboBox1->items().indexOf("Sequencial_Titulo_Pagar");
        if (campo < 0) p.para("a lista não pesquisa pela chave do título");
        l.ComboBox1->selectItem(campo);
        l.ComboBox2->selectItem(l.ComboBox2->items().indexOf("="));
        // The "0" format writes the key as a whole number with no decimals, as a user would type
        // it.
        l.Word_Search->setText(core::formatFloat("0", p.valores["titulo"].toDouble()));
        clicaComoUsuario(p, f, "B_Pesquisa");
        if (!l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", p.valores["titulo"]))
            p.para("o título " + texto(p.valores["titulo"]) + " não aparece na lista");
    });
}

// The payable-title list shown, as the suite menu's "Títulos a Pagar" shows
// it: the list with its detail screen, both freed when it closes.
void mostraTitulosPagar() {
    // Declared before the forms are created, so its destructor also runs when a step throws out of
    // showModal or when creation fails halfway. The detail goes first, as it was built on the
    // list, and each global is cleared before its form is freed.
    struct Telas {
        ~Telas() {
            if (TF_Titulo_Pagar_Detalhe* d = F_Titulo_Pagar_Detalhe) {
                F_Titulo_Pagar_Detalhe = nullptr;
                d->free();
            }
            if (TF_Titulo_Pagar* l = F_Titulo_Pagar) {
                F_Titulo_Pagar = nullptr;
                l->free();
            }
        }
    } telas;
    ui::application().createForm(F_Titulo_Pagar);
    F_Titulo_Pagar_Detalhe = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
    // The list must know its detail screen before it is shown, because its buttons open that one.
    F_Titulo_Pagar->setDetalhe(F_Titulo_Pagar_Detalhe);
    F_Titulo_Pagar->showModal();
}

// The rows the host writes for the module's session, as velta-host does.
void sessaoDoHost(db::sqlite::Session& s, const std::string& caminho) {
    // The lowest permitted company code becomes both the default company in the session rows and
    // the company set in the package below.
    const core::Variant empresa = s.selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA.EMPRESAS_PERMITIDAS");
    const std::vector<std::pair<std::string, std::string>> linhas = {
        {"SERVER NAME", caminho}, {"USER NAME", "DEMO"}, {"LANGUAGE", "1"}, {"DEFAULT COMPANY", empresa.toString()}};
    // Numbers the rows from 1 to 4 in the order of linhas, so "*BDE*SERVER NAME" is written with 1
    // and "*BDE*DEFAULT COMPANY" with 4.
    double ordem = 1;
    for (const auto& [nome, valor] : linhas)
        s.execute("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:1, :2, :3)",
                  {core::Variant("*BDE*" + nome), core::Variant(ordem++), core::Variant(valor)});
    s.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {empresa});
}

// Every first value of the query's rows.
std::vector<core::Variant> valoresDe(Percurso& p, const std::string& consulta) {
    // Null values are left out, so the result can be shorter than the number of rows.
    db::sqlite::Statement st = consultaDoRoteiro(p, consulta);
    std::vector<core::Variant> r;
    while (st.step())
        if (!st.value(0).isNull()) r.push_back(st.value(0));
    return r;
}

// The VELTA.CLAUSULA_IN key the NFS-e are listed under for gerenciarNFSe.
constexpr int kChaveNFSe = 20;

// The e-document screen as the suite's modules open it: a new instance with
// the operations production binds (as the incoming-invoice list binds them),
// the documents handed to the entry, the entry, the instance released.
void abreEDoc(Percurso& p, const Inicio& inicio) {
    const std::vector<core::Variant> documentos = valoresDe(p, inicio.nota);
    // The key is emptied first, so documents listed by an earlier call do not mix with these.
    const auto listaNaChave = [&documentos](int chave) {
        Funcoes::LimpaClausulaIn(chave);
        for (const core::Variant& d : documentos) Funcoes::InsereClausulaIn(chave, core::Variant(d.toDouble()));
    };
    // Frees the screen on every way out, including a stop thrown from one of its steps. The global
    // is cleared before the form goes.
    struct Libera {
        ~Libera() {
            if (TF_eDoc* t = F_eDoc) {
                F_eDoc = nullptr;
                t->free();
            }
        }
    } libera;
    // Wired as the list's "e&Doc" and the suite's entries wire it.
    CriaTelaEDoc();
    // The NF-e and purchase-order entries take a single document, the one caminha stored as :nota.
    // The others work on the whole list, written under a key before the call.
    const int primeiro = p.valores["nota"].toInt();
    switch (inicio.entrada) {
    case Inicio::Entrada::NFe: F_eDoc->gerenciarNFe(primeiro); break;
    case Inicio::Entrada::NFSe:
        listaNaChave(kChaveNFSe);
        F_eDoc->gerenciarNFSe(kChaveNFSe);
        break;
    case Inicio::Entrada::OrdemCompra: F_eDoc->gerenciarOrdemCompra(primeiro); break;
    case Inicio::Entrada::Romaneio:
        // This entry takes no argument, so the documents have to be listed under this key before
        // it is called; the same holds for the entries below.
        listaNaChave(14);
        F_eDoc->gerenciarRomaneio();
        break;
    case Inicio::Entrada::Viagem:
        listaNaChave(14);
        F_eDoc->gerenciarViagem();
        break;
    case Inicio::Entrada::CTe:
        listaNaChave(15);
        F_eDoc->gerenciarCTe();
        break;
    case Inicio::Entrada::MDFe:
        listaNaChave(16);
        F_eDoc->gerenciarMDFe();
        break;
    }
}

} // namespace

std::vector<std::string> caminhaPeloChamador(const Roteiro& r, const std::string& caminho, const std::string& senha);

std::vector<std::string> caminha(const Roteiro& r, const std::string& caminho, const std::string& senha) {
    // A start with its own function needs neither the list nor the e-document handling below, so
    // it takes the other path entirely.
    if (r.inicio.chama) return caminhaPeloChamador(r, caminho, senha);
    // Two sessions are used on the same database: this one, as owner, for the road's own queries,
    // and a second one further down for the module.
    db::sqlite::Session dono = suitedb::openOwner(caminho, suitedb::Settings{});
    ui::testing::ScriptedBackend ui;
    // confereOFim does its own, narrower report of what was left unused.
    ui.setReportUnused(false);
    Percurso p{r, dono, ui, {}, {}, {}};
    // Holds p by reference, so p must live as long as the backend's handlers can be called.
    ui.setFailureHandler([&p](const std::string& m) { p.paradas.push_back("no passo \"" + p.passo + "\": " + m); });
    const bool naListaDeNotas = r.inicio.onde == Inicio::Onde::ListaNotasEntrada;
    const bool eDoc = r.inicio.onde == Inicio::Onde::EDoc;
    try {
        if (naListaDeNotas || eDoc) {
            p.passo = "escolha da nota";
            // The starting key is read before the module is opened, so a demo without a fitting
            // record ends here with nothing to shut down. For an e-document start this is the
            // first of the documents.
            p.valores["nota"] = p.valor(r.inicio.nota);
            if (p.valores["nota"].isNull()) p.para("o demo não tem uma nota assim: " + r.inicio.nota);
        } else {
            p.passo = "escolha do título";
            p.valores["titulo"] = p.valor(r.inicio.titulo);
            if (p.valores["titulo"].isNull()) p.para("o demo não tem um título assim: " + r.inicio.titulo);
        }
    } catch (const Parada&) {
        return p.paradas;
    }

    // The module on the host's session, as velta-host opens it.
    db::Database::setConnector(suitedb::connector());
    suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);
    db::sqlite::Session sessao = suitedb::connect(caminho, "DEMO", senha);
    // The session rows must exist before DBSync hands this session to the module.
    sessaoDoHost(sessao, caminho);
    // The error dialog shows what went wrong: the road stops there.
    ui.onModal("F_Erro").always().verify([&p](ui::Form& f) {
        auto* erro = dynamic_cast<TF_Erro*>(&f);
        const std::string t = erro && erro->Memo1 ? erro->Memo1->text() : f.caption();
        f.setModalResult(ui::mrOk);
        p.para("diálogo de erro: " + t);
    });
    const std::string lista = naListaDeNotas ? "F_NotasEntrada" : "F_Titulo_Pagar";
    // Must stay alive until the screens have closed, because monta keeps references to its
    // elements.
    std::vector<Passo> inicio = {naListaDeNotas ? escolheANota() : escolheOTitulo()};
    // Without a button the road's steps run on the list itself.
    if (naListaDeNotas && r.inicio.botao.empty()) inicio.insert(inicio.end(), r.passos.begin(), r.passos.end());
    else inicio.push_back(abre(r.inicio.botao, r.inicio.tela, r.passos));
    // Ends the list's modal loop after the road's last step, which lets the opening call below
    // return. An e-document road gets no such step: its script is r.passos alone.
    inicio.push_back(faz("fecha a lista", [](Percurso&, ui::Form& f) { f.close(); }));
    if (eDoc) monta(p, ui.onModal("F_eDoc"), "F_eDoc", r.passos);
    else monta(p, ui.onModal(lista), lista, inicio);
    try {
        // The module works on the raw handle of sessao, so the session stays open until LibExit
        // has run.
        DBSync(nullptr, sessao.handle(), nullptr);
        if (eDoc) {
            p.passo = "abertura do e-Doc";
            const std::size_t antes = vezesAberta(p, "F_eDoc");
            abreEDoc(p, r.inicio);
            // Reported only when nothing has stopped the road yet, since an earlier stop already
            // explains why the screen did not open.
            if (p.chegou() && vezesAberta(p, "F_eDoc") == antes) p.para("a tela F_eDoc não abriu");
        } else if (naListaDeNotas) {
            Ex_F_NotasEntrada(nullptr, 1);
        } else {
            mostraTitulosPagar();
        }
    } catch (const ui::BackendError& e) {
        // Parada arrives here too, but its reason is already recorded; only a backend failure that
        // nobody recorded is added.
        if (p.chegou()) p.paradas.push_back("no passo \"" + p.passo + "\": " + e.what());
    } catch (const std::exception& e) {
        // Exceptions from the module itself have not passed through para, so they are recorded
        // whether or not the road had already stopped.
        p.paradas.push_back("no passo \"" + p.passo + "\": exceção " + e.what());
    }
    // The module is shut down before the end state is read, so the checks see what it left in the
    // database, and before the session it was given is closed.
    LibExit();
    confereOFim(p, r, ui);
    sessao.close();
    return p.paradas;
}

// ---------------------------------------------------------------- the starts of the other callers

namespace {

// The steps of a road whose caller shows no screen of its own before the
// call (the messages it expects), on a blank form standing for the caller's.
void semTela(Percurso& p, const std::vector<Passo>& passos) {
    // Steps run at once, outside any script, and only their own action is called: screens they
    // would open are not registered. The form is empty, so a step that looks for a control stops
    // the road.
    ui::Form chamador(nullptr);
    chamador.setName("Chamador");
    for (const Passo& x : passos) {
        p.passo = x.descricao + " (antes da chamada)";
        x.faz(p, chamador);
    }
}

} // namespace

// The road of another caller: :nota picked, the module on the host's session,
// the caller's start (its screen's steps, then the screen closed as its caller
// closes it), the end state.
std::vector<std::string> caminhaPeloChamador(const Roteiro& r, const std::string& caminho, const std::string& senha) {
    db::sqlite::Session dono = suitedb::openOwner(caminho, suitedb::Settings{});
    ui::testing::ScriptedBackend ui;
    ui.setReportUnused(false);
    Percurso p{r, dono, ui, {}, {}, {}};
    ui.setFailureHandler([&p](const std::string& m) { p.paradas.push_back("no passo \"" + p.passo + "\": " + m); });
    try {
        p.passo = "escolha da chave";
        // The key is stored as :nota whatever kind of record the road starts from, so the caller's
        // function and the queries find it under that name.
        p.valores["nota"] = p.valor(r.inicio.nota);
        if (p.valores["nota"].isNull()) p.para("o demo não tem um início assim: " + r.inicio.nota);
    } catch (const Parada&) {
        return p.paradas;
    }
    db::Database::setConnector(suitedb::connector());
    suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);
    db::sqlite::Session sessao = suitedb::connect(caminho, "DEMO", senha);
    sessaoDoHost(sessao, caminho);
    paraNoDialogoDeErro(p, ui);
    // A copy with the closing step added, which must outlive the call below because monta refers
    // to its elements. It is used only when the start names a screen.
    std::vector<Passo> naTela = r.passos;
    naTela.push_back(faz("fecha a tela", [](Percurso&, ui::Form& f) { f.close(); }));
    if (!r.inicio.tela.empty()) monta(p, ui.onModal(r.inicio.tela), r.inicio.tela, naTela);
    try {
        DBSync(nullptr, sessao.handle(), nullptr);
        // Expected messages must be registered before the caller's function runs, since that call
        // may show them immediately.
        if (r.inicio.tela.empty()) semTela(p, r.passos);
        // Replaces the last preparation step, so a failure inside the caller's function is
        // reported as belonging to the start. Steps of a scripted screen set their own names after
        // this.
        p.passo = "início (" + r.nome + ")";
        r.inicio.chama(p);
    } catch (const Parada&) {
    } catch (const ui::BackendError& e) {
        // A Parada has been caught just above, so this is a failure of the backend itself, added
        // only if its handler has not recorded a stop already.
        if (p.chegou()) p.paradas.push_back("no passo \"" + p.passo + "\": " + e.what());
    } catch (const std::exception& e) {
        p.paradas.push_back("no passo \"" + p.passo + "\": exceção " + e.what());
    }
    // Same closing order as in caminha: the module first, then the end state through the owner
    // session, and the module's session last.
    LibExit();
    confereOFim(p, r, ui);
    sessao.close();
    return p.paradas;
}

} // namespace roteiros
