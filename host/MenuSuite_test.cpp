// The suite menu as velta-host runs it, the test acting as the host: a new
// small demo database, the host's session and its session rows, the module
// library and the stand-in library of the suite's other modules loaded as
// delivered. Each entry of the menu is pressed, its document picked from its
// list, and the screen it opens is checked and pictured (MenuSuite-*.png).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "MenuSuite.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/sqlite/session.h"
#include "suitedb/connector.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/testing/robot_walk.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

namespace fs = std::filesystem;
using core::Variant;

void* abre(const char* caminho) {
    void* h = ::dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
    if (!h) ADD_FAILURE() << ::dlerror();
    return h;
}

// Both libraries stay loaded for the whole run (the application may refer to
// their code until the process ends).
void* moduloNotas() {
    static void* h = abre(NOTASENTRADA_SO);
    return h;
}
void* modulosSuite() {
    static void* h = abre(MODULOS_SUITE_SO);
    return h;
}

// The delivered stand-in library holds every entry of the menu, with the
// module's own entry points, and the screen entries those call.
TEST(MenuSuiteBibliotecas, CadaEntradaDoMenuEstaNaBibliotecaEntregue) {
    ASSERT_NE(modulosSuite(), nullptr);
    ASSERT_NE(moduloNotas(), nullptr);
    for (const char* s : {"DBSync", "LibExit"}) {
        EXPECT_NE(::dlsym(modulosSuite(), s), nullptr) << s;
        EXPECT_NE(::dlsym(moduloNotas(), s), nullptr) << s;
    }
    for (const host::EntradaMenu& e : host::EntradasMenu()) {
        SCOPED_TRACE(e.legenda);
        switch (e.tipo) {
        case host::EntradaMenu::Tipo::NotasEntrada:
            EXPECT_NE(::dlsym(moduloNotas(), e.alvo), nullptr);
            break;
        case host::EntradaMenu::Tipo::ModulosSuite:
            EXPECT_NE(::dlsym(modulosSuite(), e.alvo), nullptr);
            break;
        case host::EntradaMenu::Tipo::Programa:
            EXPECT_TRUE(fs::is_regular_file(fs::path(PASTA_PROGRAMAS) / e.alvo));
            break;
        }
    }
    // The electronic-document screen's entries the stand-in calls.
    for (const char* m : {"_ZN7TF_eDoc17gerenciarRomaneioEv", "_ZN7TF_eDoc15gerenciarViagemEv",
                          "_ZN7TF_eDoc20gerenciarOrdemCompraEi", "_ZN7TF_eDoc12gerenciarCTeEv",
                          "_ZN7TF_eDoc13gerenciarMDFeEv", "_ZN7TF_eDoc13gerenciarNFSeEi",
                          "_ZN7TF_eDoc12gerenciarNFeEi"})
        EXPECT_NE(::dlsym(modulosSuite(), m), nullptr) << m;
}

// One press of a menu entry: what the user picks and the screen that opens.
struct CasoMenu {
    const char* legenda;
    const char* tela;  // the modal screen; empty when the entry shows none
    bool escolhe;      // the entry opens its document list first
};

const CasoMenu kCasos[] = {
    {"Romaneios", "F_eDoc", true},
    {"Viagens", "F_eDoc", true},
    {"Ordem de Compra", "F_eDoc", true},
    {"CT-e", "F_eDoc", true},
    {"MDF-e", "F_eDoc", true},
    {"NFS-e", "F_eDoc", true},
    {"NF-e de Saída", "F_eDoc", true},
    {"Títulos a Pagar", "F_Titulo_Pagar", false},
    {"Bancos", "F_Banco", false},
    {"Boletos a Receber", "", true},
    {"Layouts de Nota", "F_LayoutNotaFiscal", false},
    {"Modelos de Documento", "F_ImprimeDocumento", false},
    {"Monitoramento", "F_IntegracaoMonitoramentoViagens", true},
    {"Roteirização", "F_IntegracaoMonitoramentoViagens", true},
    {"Notas Entrada", "F_NotasEntrada", false},
};

class MenuSuiteNoDemo : public ::testing::Test {
protected:
    MenuSuiteNoDemo()
        : demo(suitedb::testing::opcoesDemoPequena("menu-suite")), sessao(demo.entra("DEMO", "papel")) {
        // Whatever the screens ask on the way (the absent gateway, the
        // certificate) is answered; the screens decide.
        ui.onMessageContaining("").answer(ui::mrOk).always();
        ui.setReportUnused(false);
        // The slips and documents the entries hand to the desktop go nowhere.
        ::setenv("VELTA_OPEN_COMMAND", "true", 1);
        ::setenv("VELTA_PRINT_COMMAND", "true", 1);
        db::Database::setConnector(suitedb::connector());
        contexto.sessao = sessao.handle();
        contexto.gravaSessao = [this] { gravaSessao(); };
        contexto.notasEntrada = [this] {
            using DBSyncFn = void (*)(void*, void*, void*);
            using ExFn = void (*)(void*, unsigned char);
            using LibExitFn = void (*)();
            auto dbsync = reinterpret_cast<DBSyncFn>(::dlsym(moduloNotas(), "DBSync"));
            auto ex = reinterpret_cast<ExFn>(::dlsym(moduloNotas(), "Ex_F_NotasEntrada"));
            auto libexit = reinterpret_cast<LibExitFn>(::dlsym(moduloNotas(), "LibExit"));
            dbsync(nullptr, sessao.handle(), nullptr);
            ex(nullptr, 1);
            libexit();
        };
        contexto.modulosSuite = MODULOS_SUITE_SO;
        contexto.pastaProgramas = demo.pasta().path();
        contexto.banco = demo.caminho();
        contexto.usuario = "DEMO";
    }

    // The rows the module's DBSync reads from the session, as the host writes them.
    void gravaSessao() {
        sessao.execute("DELETE FROM VELTA.VELTA_SESSION WHERE NAME LIKE '*BDE*%'");
        double ordem = 1;
        for (const auto& [nome, valor] : std::vector<std::pair<std::string, std::string>>{
                 {"SERVER NAME", demo.caminho()}, {"USER NAME", "DEMO"}, {"LANGUAGE", "1"}, {"DEFAULT COMPANY", "1"}})
            sessao.execute("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:1, :2, :3)",
                           {Variant("*BDE*" + nome), Variant(ordem++), Variant(valor)});
    }

    suitedb::testing::DemoPequena demo;
    db::sqlite::Session sessao;
    ui::testing::ScriptedBackend ui;
    host::ContextoMenu contexto;
};

TEST_F(MenuSuiteNoDemo, CadaEntradaAbreASuaTelaNoDocumentoEscolhido) {
    ASSERT_NE(moduloNotas(), nullptr);
    ASSERT_NE(modulosSuite(), nullptr);
    host::MenuSuite menu(contexto);
    ui.onModal("F_MenuSuite")
        .verify([&](ui::Form& f) {
            auto& tela = static_cast<host::TF_MenuSuite&>(f);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "MenuSuite"));
            EXPECT_TRUE(ui::testing::walksRight(f, {}));
            for (const CasoMenu& c : kCasos) {
                SCOPED_TRACE(c.legenda);
                ui::Button* b = tela.botao(c.legenda);
                ASSERT_NE(b, nullptr);
                bool escolheu = false, abriu = false;
                if (c.escolhe)
                    ui.onModal("F_PesquisaGlobal")
                        .verify([&](ui::Form& p) {
                            escolheu = true;
                            auto* grade = p.find<ui::data::DBGrid>("DBGrid1");
                            ASSERT_NE(grade, nullptr);
                            ASSERT_NE(grade->dataSet(), nullptr);
                            EXPECT_GT(grade->dataSet()->recordCount(), 0) << "no document of the demo to pick";
                            EXPECT_NE(p.caption().find(c.legenda), std::string::npos) << p.caption();
                            EXPECT_TRUE(
                                ui::testing::screenLooksRight(p, std::string("MenuSuite-Escolha-") + c.legenda));
                        })
                        .click("B_OK");
                if (*c.tela)
                    ui.onModal(c.tela)
                        .verify([&](ui::Form& t) {
                            abriu = true;
                            EXPECT_TRUE(ui::testing::screenLooksRight(t, std::string("MenuSuite-") + c.legenda));
                        })
                        .close();
                const std::size_t mensagens = ui.records().size();
                b->click();
                EXPECT_EQ(escolheu, c.escolhe);
                if (*c.tela) {
                    EXPECT_TRUE(abriu) << c.tela << " did not open";
                }
                // Nothing the entry showed is a database error or a failure of the host.
                for (std::size_t i = mensagens; i < ui.records().size(); ++i) {
                    const std::string texto = ui.records()[i].text;
                    EXPECT_EQ(texto.find("ORA-"), std::string::npos) << texto;
                    EXPECT_EQ(texto.find("não exporta"), std::string::npos) << texto;
                    EXPECT_EQ(texto.find("não foi possível"), std::string::npos) << texto;
                }
            }
        })
        .close();
    menu.roda();
}

// "Ponto de Venda" starts the point-of-sale program on the host's database
// and user; the host hands it no password.
TEST_F(MenuSuiteNoDemo, PontoDeVendaIniciaOProgramaNoBancoDoHost) {
    const fs::path registro = demo.pasta().path() / "argumentos.txt";
    {
        std::ofstream p(demo.pasta().path() / "velta-pdv");
        p << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << registro.string() << ".tmp'\nmv '" << registro.string()
          << ".tmp' '" << registro.string() << "'\n";
    }
    fs::permissions(demo.pasta().path() / "velta-pdv", fs::perms::owner_all);
    host::MenuSuite menu(contexto);
    for (const host::EntradaMenu& e : host::EntradasMenu())
        if (std::string(e.legenda) == "Ponto de Venda") menu.escolhe(e);
    // The program runs on its own: its record is waited for.
    for (int i = 0; i < 600 && !fs::exists(registro); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream f(registro);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "--db\n" + demo.caminho() + "\n--user\nDEMO\n");
}

} // namespace
