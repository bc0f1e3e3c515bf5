// The module library loaded with dlopen; the test acts as the host: it opens
// the database, writes the "*BDE*" session rows, passes its session and calls
// the entry points.
#include <dlfcn.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "ui/form.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "ui/application.h"
#include "ui/language.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using LibExitFn = void (*)();
using ExNotasEntradaFn = void (*)(void*, unsigned char);

// The library stays loaded for the whole run (its code may be referred to by
// the application until the process ends).
void* biblioteca() {
    // The static initialiser runs once, so a failed load is reported once and later calls just
    // return null.
    static void* h = [] {
        // RTLD_NOW makes a function missing from the host fail here, with a dlerror text, instead
        // of at its first call. RTLD_LOCAL keeps the library's symbols out of global lookup, so
        // they are reached through dlsym.
        void* r = ::dlopen(NOTASENTRADA_SO, RTLD_NOW | RTLD_LOCAL);
        if (!r) ADD_FAILURE() << ::dlerror();
        return r;
    }();
    return h;
}

// F is the function pointer type itself. Gives null when the library did not load or lacks the
// name, so callers check before calling.
template <class F>
F simbolo(const char* nome) {
    void* h = biblioteca();
    return h ? reinterpret_cast<F>(::dlsym(h, nome)) : nullptr;
}

// Every test gets a new database and session, while the library and the application object are
// shared by the whole run. What one test leaves in the application, such as an open screen, is
// still there for the next.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        suitedb::create(caminho);
        db::sqlite::SessionOptions op;
        op.user = "ANA";
        sessao.open(caminho, op);
        suitedb::attach(sessao, suitedb::Settings{});
        dbsync = simbolo<DBSyncFn>("DBSync");
        libexit = simbolo<LibExitFn>("LibExit");
        // A fatal failure here skips the test body but not TearDown, hence the null check there.
        ASSERT_NE(dbsync, nullptr);
        ASSERT_NE(libexit, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the module drops its connection while
    // the host's session is still open. Tests that already called LibExit rely on the second call
    // doing nothing.
    void TearDown() override {
        if (libexit) libexit();
    }

    // `n` gives the row its place in the parameter list, whatever the order of insertion: LANGUAGE
    // with 2 and USER NAME with 1 come out as USER NAME, LANGUAGE.
    void linha(const std::string& nome, double n, const std::string& valor) {
        sessao.execute("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:1, :2, :3)",
                       {nome, n, valor});
    }
    int linhasBDE() {
        return sessao.selectValue("SELECT COUNT(*) FROM VELTA.VELTA_SESSION WHERE NAME LIKE '*BDE*%'").toInt();
    }
    // Looked up by name through the application, since the module's own globals are not visible
    // from here. Null once LibExit has freed the data module.
    ui::LangDispatcher* dispatcher() {
        ui::Component* dm = ui::application().findComponent("DataModule_Library");
        return dm ? dm->find<ui::LangDispatcher>("siLangDispatcher_Main") : nullptr;
    }
    db::Database* banco() { return db::Database::find("data_base"); }

    // Declaration order matters: the path is built from the folder, and destruction runs
    // backwards, so the session goes before the folder that holds its file.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::sqlite::Session sessao;
    ui::testing::ScriptedBackend ui;
    DBSyncFn dbsync = nullptr;
    LibExitFn libexit = nullptr;
};

TEST(NotasEntradaLibrary, ExportsTheEntryPoints) {
    ASSERT_NE(biblioteca(), nullptr);
    EXPECT_NE(simbolo<DBSyncFn>("DBSync"), nullptr);
    EXPECT_NE(simbolo<LibExitFn>("LibExit"), nullptr);
    EXPECT_NE(simbolo<void*>("Ex_F_NotasEntrada"), nullptr);
}

TEST_F(Host, DBSyncTakesTheSessionParametersAndConsumesTheRows) {
    linha("*BDE*LANGUAGE", 2, "3");
    linha("*BDE*USER NAME", 1, "ANA");
    // Both markers are stripped from the name, leaving SQL, and the equals signs inside the value
    // survive: the entry becomes SQL=A=B=C.
    linha("*BDE*SQL*BDE*", 3, "A=B=C");
    dbsync(nullptr, sessao.handle(), nullptr);

    ASSERT_NE(banco(), nullptr);
    EXPECT_TRUE(banco()->adopted());
    EXPECT_EQ(banco()->params(), (std::vector<std::string>{"USER NAME=ANA", "LANGUAGE=3", "SQL=A=B=C"}));
    ASSERT_NE(dispatcher(), nullptr);
    EXPECT_EQ(dispatcher()->activeLanguage(), 3);
    // The rows were read and deleted through the host's own connection.
    EXPECT_EQ(linhasBDE(), 0);
    // Adopting is not connecting: no role, no company was set.
    EXPECT_EQ(sessao.state().role, "");
    EXPECT_TRUE(ui::application().OnException.assigned());
}

TEST_F(Host, DBSyncTwiceLeavesAnEmptyParameterList) {
    linha("*BDE*LANGUAGE", 1, "2");
    dbsync(nullptr, sessao.handle(), nullptr);
    EXPECT_EQ(dispatcher()->activeLanguage(), 2);
    // The first call deleted the rows, so this one reads nothing, replaces the parameters with an
    // empty text, and the missing LANGUAGE falls back to 1.
    dbsync(nullptr, sessao.handle(), nullptr);
    EXPECT_TRUE(banco()->params().empty());
    EXPECT_EQ(dispatcher()->activeLanguage(), 1);
    EXPECT_TRUE(banco()->connected());
}

TEST_F(Host, ALanguageThatIsNotANumberFallsBackTo1) {
    linha("*BDE*LANGUAGE", 1, "ingles");
    dbsync(nullptr, sessao.handle(), nullptr);
    EXPECT_EQ(dispatcher()->activeLanguage(), 1);
}

TEST_F(Host, AnUnhandledErrorReachesTheErrorDialog) {
    dbsync(nullptr, sessao.handle(), nullptr);
    // The answer is scripted before the error is raised, because the dialog runs modally inside
    // dispatch.
    ui.onModal("F_Erro")
        .verify([](ui::Form& f) {
            EXPECT_EQ(f.find<ui::Memo>("Memo1")->text(), "Nenhum registro encontrado.");
        })
        .click("SpeedButton1");
    ui::application().dispatch(nullptr, [] { throw core::DatabaseError(1403, "ORA-01403: no data found"); });
    EXPECT_EQ(ui.formsShown(), (std::vector<std::string>{"F_Erro"}));
}

// The module's global objects, by name, with their classes, in the order the
// load sequence creates them.
struct Global {
    const char* nome;
    const char* classe;
    bool ficaComAAplicacao;   // LibExit leaves it to the application
};
const Global kGlobais[] = {
    {"F_PesquisaGlobal", "TF_PesquisaGlobal", false},
    {"F_PesquisaGlobal2", "TF_PesquisaGlobal2", false},
    {"F_PesquisaGlobal5", "TF_PesquisaGlobal5", false},
    {"F_PesquisaGlobal5Report", "TF_PesquisaGlobal5Report", true},
    {"F_Erro", "TF_Erro", false},
    {"DataModule_Library", "TDataModule_Library", false},
};

TEST_F(Host, DBSyncCreatesTheGlobalObjectsInOrder) {
    ui::Application& app = ui::application();
    // Left by an earlier LibExit of this process, the multi-select search is
    // taken up where it stands.
    const bool deixada = app.findComponent("F_PesquisaGlobal5Report") != nullptr;
    dbsync(nullptr, sessao.handle(), nullptr);
    // Component indexes start at 0, so the first object passes against -1.
    int anterior = -1;
    for (const Global& g : kGlobais) {
        ui::Component* c = app.findComponent(g.nome);
        ASSERT_NE(c, nullptr) << g.nome;
        EXPECT_EQ(c->className(), g.classe);
        EXPECT_EQ(c->owner(), &app) << g.nome;
        // A form kept from an earlier load has a lower index than the objects just created, which
        // would break the comparison. `anterior` stays as it was, so F_Erro is compared with
        // F_PesquisaGlobal5.
        if (g.ficaComAAplicacao && deixada) continue;
        EXPECT_GT(c->componentIndex(), anterior) << g.nome;
        anterior = c->componentIndex();
    }
    // A second DBSync creates nothing again.
    const int objetos = app.componentCount();
    dbsync(nullptr, sessao.handle(), nullptr);
    EXPECT_EQ(app.componentCount(), objetos);
}

TEST_F(Host, LibExitTwiceIsHarmless) {
    dbsync(nullptr, sessao.handle(), nullptr);
    ui::Application& app = ui::application();
    // Remembered before LibExit, so that the checks below prove the same object stayed and not
    // merely one of that name.
    ui::Component* multipla = app.findComponent("F_PesquisaGlobal5Report");
    libexit();
    for (const Global& g : kGlobais) {
        ui::Component* c = app.findComponent(g.nome);
        if (g.ficaComAAplicacao) {
            ASSERT_NE(c, nullptr) << g.nome;
            EXPECT_EQ(c, multipla);
            EXPECT_EQ(c->owner(), &app);
            EXPECT_EQ(c->className(), g.classe);
        } else {
            EXPECT_EQ(c, nullptr) << g.nome;
        }
    }
    // The connection belonged to the data module and went with it.
    EXPECT_EQ(banco(), nullptr);
    EXPECT_FALSE(app.OnException.assigned());
    // The host's session outlives the module's connection.
    EXPECT_TRUE(sessao.isOpen());
    EXPECT_EQ(sessao.selectValue("SELECT 1 FROM DUAL").toInt(), 1);
    libexit();
    for (const Global& g : kGlobais)
        EXPECT_EQ(app.findComponent(g.nome) != nullptr, g.ficaComAAplicacao) << g.nome;
    EXPECT_EQ(app.findComponent("F_PesquisaGlobal5Report"), multipla);
}

TEST_F(Host, LoadedAgainAfterLibExitTheModuleTakesUpTheMultiSelectSearch) {
    dbsync(nullptr, sessao.handle(), nullptr);
    ui::Application& app = ui::application();
    ui::Component* multipla = app.findComponent("F_PesquisaGlobal5Report");
    libexit();
    dbsync(nullptr, sessao.handle(), nullptr);
    for (const Global& g : kGlobais) EXPECT_NE(app.findComponent(g.nome), nullptr) << g.nome;
    // The same pointer shows that loading found the existing form instead of creating another.
    EXPECT_EQ(app.findComponent("F_PesquisaGlobal5Report"), multipla);
    EXPECT_TRUE(banco()->adopted());
}

TEST_F(Host, AFailureInsideDBSyncTravelsToTheHost) {
    // A database without the suite's tables.
    suitedb::testing::TempDir outra;
    // A local of the test body, destroyed before TearDown runs, which is why LibExit is called
    // explicitly at the end.
    db::sqlite::Session vazia(outra.file("vazia.db"));
    EXPECT_THROW(dbsync(nullptr, vazia.handle(), nullptr), core::DatabaseError);
    libexit();   // while the session the module adopted still exists
}

// The list screens the application holds now.
std::vector<ui::Form*> telasDaLista() {
    // Copied into a vector of its own, so a caller can free the screens while looping over the
    // result.
    std::vector<ui::Form*> r;
    for (ui::Form* f : ui::application().forms())
        if (f->className() == "TF_NotasEntrada") r.push_back(f);
    return r;
}

struct CasoRelogio {
    int minutos;   // workstation minus server
    bool abre;
};

TEST_F(Host, ExFNotasEntradaModalConfereORelogio) {
    const auto abre = simbolo<ExNotasEntradaFn>("Ex_F_NotasEntrada");
    ASSERT_NE(abre, nullptr);
    dbsync(nullptr, sessao.handle(), nullptr);
    const double servidor = 46000.5;
    sessao.setServerClock([servidor] { return servidor; });
    // The limit is inclusive both ways: 180 minutes is 10,800,000 ms, exactly three hours, and
    // opens; 181 minutes is 10,860,000 ms and is refused.
    const CasoRelogio casos[] = {{179, true}, {-179, true}, {180, true}, {-180, true}, {181, false}, {-181, false}};
    for (const CasoRelogio& c : casos) {
        SCOPED_TRACE(c.minutos);
        // Date-times count in days and a day has 1440 minutes, so 180 minutes adds 0.125.
        core::Clock::set([&] { return servidor + c.minutos / 1440.0; });
        // Without this, the forms shown in earlier cases would still count in the check after the
        // call.
        ui.clearRecords();
        if (c.abre) {
            ui.onModal("F_NotasEntrada").verify([](ui::Form& f) { EXPECT_TRUE(f.visible()); }).close();
        } else {
            ui.onMessage("Data/hora do servidor é muito diferente do computador local.").ofType(ui::MsgDlgType::Warning);
        }
        abre(nullptr, 1);
        EXPECT_EQ(ui.formsShown().empty(), !c.abre);
        // Destroyed in both cases.
        EXPECT_TRUE(telasDaLista().empty());
    }
    // The clock is shared by the process and the function set above refers to this test's locals,
    // so it must not outlast them.
    core::Clock::set(nullptr);
    sessao.setServerClock(nullptr);
}

TEST_F(Host, ExFNotasEntradaSemModalAbreUmaTelaPorChamada) {
    const auto abre = simbolo<ExNotasEntradaFn>("Ex_F_NotasEntrada");
    dbsync(nullptr, sessao.handle(), nullptr);
    // No clock check without the flag.
    core::Clock::set([] { return 1.0; });
    abre(nullptr, 0);
    abre(nullptr, 0);
    core::Clock::set(nullptr);
    const std::vector<ui::Form*> telas = telasDaLista();
    ASSERT_EQ(telas.size(), 2u);
    for (ui::Form* f : telas) EXPECT_TRUE(f->visible());
    // The first screen is still open under its name when the second is created, so the second gets
    // a suffix.
    EXPECT_EQ(ui.formsShown(), (std::vector<std::string>{"F_NotasEntrada", "F_NotasEntrada_1"}));
    // LibExit leaves open screens to the application; freed here, they do not reach the next test
    // or outlive this session.
    for (ui::Form* f : telas) f->free();
}

} // namespace
