// velta-host: the stand-in for the suite's host application. It opens the
// suite database, logs the user in, writes the session rows the module reads,
// loads libnotasentrada.so and shows the suite menu (MenuSuite.h), whose
// "Notas Entrada" calls DBSync, Ex_F_NotasEntrada (modal) and LibExit; with
// --screenshot it calls them at once. See TextoAjuda() for the options.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MenuSuite.h"
#include "configuracao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/sqlite/session.h"
#include "io/process.h"
#include "payables/Extenso.h"
#include "suitedb/connector.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/data/dbgrid.h"
#include "ui/form.h"
#include "ui/qt/qt_backend.h"

namespace {

namespace fs = std::filesystem;

using DBSyncFn = void (*)(void*, void*, void*);
using ExNotasEntradaFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

// A failure that ends the program with one line.
struct Falha {
    std::string linha;
    int codigo = 1;
};

fs::path pastaDoPrograma() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// The demo database is made by velta-demo, which sits beside this program.
void criaBancoDemo(const fs::path& arquivo) {
    std::error_code ec;
    fs::create_directories(arquivo.parent_path(), ec);
    const fs::path demo = pastaDoPrograma() / "velta-demo";
    std::cout << "velta-host: criando o banco de demonstração em " << arquivo.string() << "\n" << std::flush;
    const int r = io::runProcess(demo.string(), {"--db", arquivo.string(), "--size", "small"});
    if (r != 0) {
        fs::remove(arquivo, ec);
        throw Falha{"não foi possível criar o banco de demonstração (velta-demo terminou com " + std::to_string(r) +
                    ")"};
    }
}

// Whether the program may write `caminho`: the system lets it and someone may
// (a file or folder without any write permission is read-only also for root).
bool gravavel(const fs::path& caminho) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return false;
    return ::access(caminho.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
}

// The host writes the session rows at login, and SQLite keeps its journal
// files beside the database: a database that cannot be written is refused
// before it is opened, so that nothing is left beside it.
void verificaGravavel(const fs::path& arquivo) {
    if (!gravavel(arquivo)) throw Falha{arquivo.string() + ": o arquivo é somente leitura; o host precisa gravar no banco"};
    const fs::path pasta = arquivo.has_parent_path() ? arquivo.parent_path() : fs::path(".");
    if (!gravavel(pasta))
        throw Falha{arquivo.string() + ": a pasta " + pasta.string() +
                    " é somente leitura; o banco precisa gravar seus arquivos de diário ao lado"};
}

[[noreturn]] void emUso(const fs::path& arquivo) {
    throw Falha{arquivo.string() + " está em uso por outro programa (o banco está bloqueado para gravação); "
                                   "tente de novo quando ele terminar"};
}

db::sqlite::Session entra(const fs::path& arquivo, const std::string& usuario, const std::string& senha) {
    try {
        db::sqlite::Session s = suitedb::connect(arquivo.string(), usuario, senha);
        return s;
    } catch (const core::DatabaseError& e) {
        if (e.code() == 1017) throw Falha{"usuário ou senha inválidos para " + usuario};
        if (e.code() == 54) emUso(arquivo);
        throw Falha{arquivo.string() + " não é um banco da suíte (" + std::string(e.what()) + ")"};
    }
}

// The session company the host gives the module: the first company the user may see.
double empresaDoUsuario(db::sqlite::Session& s) {
    const core::Variant v = s.selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA.EMPRESAS_PERMITIDAS");
    return v.isNull() ? 1.0 : v.toDouble();
}

// The connection parameters the module reads from its session (consumed by DBSync).
void gravaParametrosSessao(db::sqlite::Session& s, const fs::path& arquivo, const std::string& usuario,
                           double empresa) {
    const std::vector<std::pair<std::string, std::string>> linhas = {
        {"SERVER NAME", arquivo.string()},
        {"USER NAME", usuario},
        {"LANGUAGE", "1"},
        {"DEFAULT COMPANY", core::Variant(empresa).toString()},
    };
    double ordem = 1;
    for (const auto& [nome, valor] : linhas)
        s.execute("INSERT INTO VELTA.VELTA_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:1, :2, :3)",
                  {core::Variant("*BDE*" + nome), core::Variant(ordem++), core::Variant(valor)});
    s.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
}

template <class F>
F simbolo(void* biblioteca, const char* nome) {
    void* p = ::dlsym(biblioteca, nome);
    if (!p) throw Falha{std::string("a biblioteca do módulo não exporta ") + nome};
    return reinterpret_cast<F>(p);
}

bool temTela() {
    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    if (plataforma && *plataforma) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The list screen while it runs modally.
ui::Form* telaDaLista() {
    for (ui::Form* f : ui::application().modalForms())
        if (f->name() == "F_NotasEntrada" && f->visible()) return f;
    return nullptr;
}

// --screenshot: once the list shows (its query ran when it showed), writes
// the picture and closes the screen. The first look comes with the first pass
// of the screen's message loop; a screen that is not there yet is looked for
// again every 25 ms, and one that never comes (a refusal dialog instead) ends
// the program with its line after a while.
struct Fotografo {
    std::string arquivo;
    ui::Ptr<ui::Timer> timer;
    std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
    bool gravou = false;
    int linhas = -1;         // the rows the list read to show its grid
    bool haMais = false;     // and whether it holds more
    std::string erro;

    void inicia() {
        timer = new ui::Timer(&ui::application());
        timer->setName("TimerScreenshot");
        timer->setInterval(1);
        timer->OnTimer = [this](ui::Component*) { verifica(); };
        timer->setEnabled(true);
    }
    void para() {
        if (ui::Timer* t = timer.get()) {
            t->setEnabled(false);
            t->free();
        }
    }
    void verifica() {
        ui::Form* f = telaDaLista();
        auto* grade = f ? f->find<ui::data::DBGrid>("DBGrid1") : nullptr;
        // The list shows before its query runs (its show step opens it): the
        // picture waits for the open dataset, however slow the machine is.
        if (f && (!grade || (grade->dataSet() && grade->dataSet()->active()))) {
            timer->setEnabled(false);
            ui::application().processMessages();
            if (grade && grade->dataSet() && grade->dataSet()->active()) {
                linhas = grade->dataSet()->rowsRead();
                haMais = grade->dataSet()->canFetchMore();
            }
            gravou = ui::qt::grab(*f, arquivo);
            if (!gravou) erro = "não foi possível gravar " + arquivo;
            f->close();
            return;
        }
        timer->setInterval(25);
        if (std::chrono::steady_clock::now() - inicio > std::chrono::seconds(60)) {
            // A dialog of the module waits for an answer nobody gives.
            std::cerr << "velta-host: a lista de notas não abriu\n" << std::flush;
            std::_Exit(1);
        }
    }
};

int executa(int argc, char** argv) {
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    host::Opcoes op;
    try {
        op = host::LeOpcoes(argumentos);
    } catch (const core::Exception& e) {
        std::cerr << "velta-host: " << e.what() << "\n";
        return 2;
    }
    if (op.ajuda) {
        std::cout << host::TextoAjuda();
        return 0;
    }

    const bool demo = op.banco.empty();
    const fs::path arquivo = demo ? host::BancoDemo() : fs::path(op.banco);
    const std::string usuario = core::upper(op.usuario.empty() ? std::string(host::kUsuarioDemo) : op.usuario);

    if (!fs::exists(arquivo)) {
        if (!demo) throw Falha{"o banco " + arquivo.string() + " não existe"};
        criaBancoDemo(arquivo);
    }
    if (!fs::is_regular_file(arquivo) || !host::PareceBancoSQLite(arquivo))
        throw Falha{arquivo.string() + " não é um banco da suíte"};
    verificaGravavel(arquivo);
    // The demo database reaches the master database velta-demo made beside it
    // through the link MASTER, unless the setting names another.
    if (demo && !suitedb::Settings::load().masterDatabase) {
        const fs::path master = arquivo.parent_path() / (arquivo.stem().string() + "-master.db");
        if (fs::is_regular_file(master)) ::setenv("VELTA_MASTER_DATABASE", master.c_str(), 1);
    }

    std::optional<std::string> senha;
    try {
        senha = host::SenhaDaEntrada(op, usuario);
    } catch (const core::Exception& e) {
        throw Falha{e.what()};
    }

    db::sqlite::Session sessao = entra(arquivo, usuario, *senha);
    senha->assign(senha->size(), '\0');
    senha.reset();
    double empresa = 1;
    try {
        empresa = empresaDoUsuario(sessao);
        gravaParametrosSessao(sessao, arquivo, usuario, empresa);
    } catch (const core::DatabaseError& e) {
        if (e.code() == 54) emUso(arquivo);
        throw;
    }
    // Sessions of the module's own reach the same server.
    db::Database::setConnector(suitedb::connector());
    // The server stand-in's VELTA.EXTENSO writes amounts as the module does.
    suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);

    if (!op.imagem.empty() && !temTela()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!temTela())
        throw Falha{"não há tela (DISPLAY ou WAYLAND_DISPLAY); para ver a lista sem tela use "
                    "--screenshot ARQUIVO.png"};
    int qtArgc = 1;
    static char nome[] = "velta-host";
    static char* qtArgv[] = {nome, nullptr};
    auto backend = ui::qt::makeBackend(qtArgc, qtArgv);
    ui::application().setBackend(backend.get());
    ui::application().setTitle("Velta");

    const fs::path modulo = op.modulo.empty() ? pastaDoPrograma() / ".." / "lib" / "libnotasentrada.so"
                                              : fs::path(op.modulo);
    void* biblioteca = ::dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!biblioteca) {
        const char* e = ::dlerror();
        throw Falha{"não foi possível carregar o módulo " + modulo.string() + ": " + (e ? e : "erro desconhecido")};
    }
    const auto dbsync = simbolo<DBSyncFn>(biblioteca, "DBSync");
    const auto abre = simbolo<ExNotasEntradaFn>(biblioteca, "Ex_F_NotasEntrada");
    const auto libexit = simbolo<LibExitFn>(biblioteca, "LibExit");

    std::unique_ptr<Fotografo> foto;
    if (!op.imagem.empty()) {
        foto = std::make_unique<Fotografo>();
        foto->arquivo = op.imagem;
        std::error_code ec;
        if (fs::path(op.imagem).has_parent_path()) fs::create_directories(fs::path(op.imagem).parent_path(), ec);
        foto->inicia();
    }
    std::string erroModulo;
    try {
        if (foto) {
            dbsync(nullptr, sessao.handle(), nullptr);
            abre(nullptr, 1);
        } else {
            // The suite menu: each entry runs between its library's DBSync and LibExit.
            host::ContextoMenu contexto;
            contexto.sessao = sessao.handle();
            contexto.gravaSessao = [&] {
                sessao.execute("DELETE FROM VELTA.VELTA_SESSION WHERE NAME LIKE '*BDE*%'");
                gravaParametrosSessao(sessao, arquivo, usuario, empresa);
            };
            contexto.notasEntrada = [&] {
                struct Sai {
                    LibExitFn libexit;
                    ~Sai() { libexit(); }
                } sai{libexit};
                dbsync(nullptr, sessao.handle(), nullptr);
                abre(nullptr, 1);
            };
            contexto.modulosSuite = pastaDoPrograma() / ".." / "lib" / "libvelta-modulos.so";
            contexto.pastaProgramas = pastaDoPrograma();
            contexto.banco = fs::absolute(arquivo);
            contexto.usuario = usuario;
            host::MenuSuite(std::move(contexto)).roda();
        }
    } catch (const std::exception& e) {
        erroModulo = e.what();
    }
    if (foto) foto->para();
    libexit();
    ui::application().setBackend(nullptr);
    backend.reset();
    ::dlclose(biblioteca);

    if (!erroModulo.empty()) throw Falha{erroModulo};
    if (foto) {
        if (!foto->erro.empty()) throw Falha{foto->erro};
        std::cout << "velta-host: lista de notas aberta com " << foto->linhas << " notas lidas"
                  << (foto->haMais ? " (e outras ainda por ler)" : "") << "; imagem gravada em " << foto->arquivo
                  << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return executa(argc, argv);
    } catch (const Falha& f) {
        std::cerr << "velta-host: " << f.linha << "\n";
        return f.codigo;
    } catch (const std::exception& e) {
        std::cerr << "velta-host: " << e.what() << "\n";
        return 1;
    }
}
