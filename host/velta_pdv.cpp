// velta-pdv: the stand-in for the suite's point-of-sale program. It opens the
// suite database on a connection of its own (the same login as velta-host),
// loads nothing at run time but links the point-of-sale library as delivered
// (libvelta-pdv.so with its header), and shows the coupons of VELTA_PDV.CUPOM
// with the library's operations on them. See kAjuda for the options.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TelaPDV.h"
#include "configuracao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "io/process.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/qt/qt_backend.h"

namespace {

namespace fs = std::filesystem;

// The raw string ends at the first closing parenthesis followed directly by a quote, so the text
// must not contain that pair. The reverse order, as after "offscreen", does no harm.
const char* const kAjuda = R"(uso: velta-pdv [--db ARQUIVO] [--user USUARIO] [--screenshot ARQUIVO.png]

O programa de ponto de venda de demonstração: abre o banco da suíte numa
conexão própria, mostra os cupons (VELTA_PDV.CUPOM) com a situação de cada um
e oferece as operações da biblioteca de ponto de venda (libvelta-pdv.so):
enviar, resolver, reenviar, consultar, descartar, cancelar, imprimir,
visualizar, e-mail, XML e TX2 do cupom escolhido (CF-e pelo SAT nos caixas que
o têm), e a inutilização, o status do serviço e o modo de emissão dos caixas.

  --db ARQUIVO         banco da suíte (SQLite). Sem ele: o banco de demonstração
                       $XDG_DATA_HOME/velta/demo.db (ou ~/.local/share/velta/demo.db),
                       criado com velta-demo na primeira execução.
  --user USUARIO       usuário do banco; padrão DEMO, o usuário do banco de demonstração.
  --screenshot ARQ     abre a janela, grava uma imagem PNG dela e fecha; funciona
                       sem tela (plataforma Qt "offscreen").
  --help               este texto.

Senha: as mesmas regras de velta-host (veja velta-host --help): nunca na linha
de comando; VELTA_PASSWORD, o arquivo de configuração do host ou a pergunta no
terminal; no banco de demonstração o usuário DEMO entra sem pergunta.

Os documentos vão ao gateway configurado nos parâmetros de ponto de venda
(VELTA_PDV.PARAMETROS); no banco de demonstração, o gateway de demonstração
(scripts/run o inicia).

Saída: 0 quando a janela fechou; 1 com uma linha de erro quando o banco não
existe ou não é da suíte ou a entrada falha; 2 para opções inválidas.
)";

// An expected failure with its finished line of text. It does not derive from std::exception, so
// handlers for that type let it through and main catches it by itself.
struct Falha {
    std::string linha;
};

// The link in /proc leads to the running program whatever the current folder or PATH is; the
// current folder serves only when the link cannot be read.
fs::path pastaDoPrograma() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// A variable set to nothing counts as absent. QT_QPA_PLATFORM counts as a screen too, so after
// executa sets it to "offscreen" this answers true.
bool temTela() {
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* e = std::getenv(v); e && *e) return true;
    return false;
}

// The suite database, made by velta-demo beside this program when it is the
// demo's and does not exist yet; refused when it is not one or cannot be
// written (the coupons' states are written).
fs::path bancoDaSuite(const host::Opcoes& op) {
    // Only a missing --db counts as the demo's. The demo path written out with --db is refused
    // when the file is absent, not created.
    const bool demo = op.banco.empty();
    const fs::path arquivo = demo ? host::BancoDemo() : fs::path(op.banco);
    if (!fs::exists(arquivo)) {
        if (!demo) throw Falha{"o banco " + arquivo.string() + " não existe"};
        std::error_code ec;
        // Does not throw; if the folder cannot be made, velta-demo's own result is what decides
        // below.
        fs::create_directories(arquivo.parent_path(), ec);
        std::cout << "velta-pdv: criando o banco de demonstração em " << arquivo.string() << "\n" << std::flush;
        const int r = io::runProcess((pastaDoPrograma() / "velta-demo").string(),
                                     {"--db", arquivo.string(), "--size", "small"});
        if (r != 0) {
            // A half-made file would pass the existence test on the next run and never be made
            // again.
            fs::remove(arquivo, ec);
            throw Falha{"não foi possível criar o banco de demonstração (velta-demo terminou com " +
                        std::to_string(r) + ")"};
        }
    }
    if (!fs::is_regular_file(arquivo) || !host::PareceBancoSQLite(arquivo))
        throw Falha{arquivo.string() + " não é um banco da suíte"};
    // Asked before the login, so that a read-only file stops the program here and not at the first
    // coupon it has to save.
    if (::access(arquivo.c_str(), W_OK) != 0)
        throw Falha{arquivo.string() + ": o arquivo é somente leitura; o ponto de venda grava os cupons"};
    return arquivo;
}

// Turns each login problem into one line for the user. Errors that are not DatabaseError pass
// through the second block to main.
db::sqlite::Session entra(const host::Opcoes& op, const fs::path& arquivo, const std::string& usuario) {
    std::string senha;
    try {
        senha = host::SenhaDaEntrada(op, usuario);
    } catch (const core::Exception& e) {
        throw Falha{e.what()};
    }
    try {
        db::sqlite::Session s = suitedb::connect(arquivo.string(), usuario, senha);
        // Writes zeros over the password at its own length, so the same buffer is overwritten. The
        // handler below does it too, so a failed login does not skip it.
        senha.assign(senha.size(), '\0');
        // The session company: the first company the user may see.
        const core::Variant empresa = s.selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA.EMPRESAS_PERMITIDAS");
        // MIN over no rows gives null, so a user with no permitted company gets company 1.
        s.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;",
                  {empresa.isNull() ? core::Variant(1.0) : empresa});
        return s;
    } catch (const core::DatabaseError& e) {
        senha.assign(senha.size(), '\0');
        // Code 1017 is a refused login and 54 a busy resource; any other code is reported as a
        // file that is not the suite's, with the database's text.
        if (e.code() == 1017) throw Falha{"usuário ou senha inválidos para " + usuario};
        if (e.code() == 54) throw Falha{arquivo.string() + " está em uso por outro programa; tente de novo"};
        throw Falha{arquivo.string() + " não é um banco da suíte (" + std::string(e.what()) + ")"};
    }
}

// --screenshot: once the window shows, writes its picture and closes it.
struct Fotografo {
    TelaPDV* tela = nullptr;
    std::string arquivo;
    ui::Ptr<ui::Timer> timer;
    bool gravou = false;

    void inicia() {
        timer = new ui::Timer(&ui::application());
        timer->setName("TimerScreenshot");
        timer->setInterval(100);
        timer->OnTimer = [this](ui::Component*) {
            // Leaves the timer running, so the next tick tries again until the window is shown.
            if (!tela->visible()) return;
            // Stopped before processMessages, which could deliver another tick and enter this
            // handler a second time.
            timer->setEnabled(false);
            // Lets pending paint events run, so the picture shows the finished window.
            ui::application().processMessages();
            gravou = ui::qt::grab(*tela, arquivo);
            // Ends showModal, after which executa reads gravou.
            tela->close();
        };
        timer->setEnabled(true);
    }
    // The handler holds a pointer to this object, so the timer must not outlive it.
    ~Fotografo() {
        if (ui::Timer* t = timer.get()) t->free();
    }
};

int executa(int argc, char** argv) {
    host::Opcoes op;
    try {
        op = host::LeOpcoes(std::vector<std::string>(argv + 1, argv + argc));
        // Thrown inside the try so that it ends like any wrong option, with exit code 2.
        if (!op.modulo.empty()) throw core::Exception("o ponto de venda não carrega módulo: --module não se aplica");
    } catch (const core::Exception& e) {
        std::cerr << "velta-pdv: " << e.what() << "\n";
        return 2;
    }
    // Answered before the database is touched, so asking for help never creates the demo database.
    if (op.ajuda) {
        std::cout << kAjuda;
        return 0;
    }
    const fs::path arquivo = bancoDaSuite(op);
    const std::string usuario = core::upper(op.usuario.empty() ? std::string(host::kUsuarioDemo) : op.usuario);
    db::sqlite::Session sessao = entra(op, arquivo, usuario);

    // Must be set before the backend is made, since Qt chooses its platform at that point. A
    // platform or display already given is left alone.
    if (!op.imagem.empty() && !temTela()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!temTela())
        throw Falha{"não há tela (DISPLAY ou WAYLAND_DISPLAY); para ver a janela sem tela use --screenshot "
                    "ARQUIVO.png"};
    // Qt keeps references to the argument count and array, so they have to last as long as the
    // backend.
    int qtArgc = 1;
    static char nome[] = "velta-pdv";
    static char* qtArgv[] = {nome, nullptr};
    auto backend = ui::qt::makeBackend(qtArgc, qtArgv);
    ui::application().setBackend(backend.get());
    ui::application().setTitle("Velta PDV");

    // The program's own connection: the only one it opens.
    db::Database conexao("ConexaoPDV");
    conexao.setParams({"SERVER NAME=" + arquivo.string(), "USER NAME=" + usuario});
    // Takes over the session that is already logged in, so the password is not needed again.
    // sessao is declared earlier and therefore outlives conexao.
    conexao.adopt(sessao.handle());
    // A failure in the window is kept as text and thrown only after everything is closed in order.
    std::string erro;
    int cupons = 0;
    bool gravou = false;
    {
        // The window is freed within this block, so it is gone before the connection it uses
        // closes.
        ui::Ptr<TelaPDV> tela;
        try {
            tela = ui::make<TelaPDV>(&ui::application(), conexao);
            // Taken now, because the window no longer exists when the count is printed.
            cupons = tela->Q_Cupons.recordCount();
            std::unique_ptr<Fotografo> foto;
            if (!op.imagem.empty()) {
                std::error_code ec;
                if (fs::path(op.imagem).has_parent_path()) fs::create_directories(fs::path(op.imagem).parent_path(), ec);
                foto = std::make_unique<Fotografo>();
                foto->tela = tela.get();
                foto->arquivo = op.imagem;
                foto->inicia();
            }
            tela->showModal();
            // Without --screenshot foto is null, and the first half of the test keeps it from
            // being read.
            gravou = foto && foto->gravou;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // Reached after a normal close and after an exception; tela is null when the window could
        // not be built.
        if (TelaPDV* t = tela.get()) t->free();
    }
    conexao.close();
    // The application lets go of the backend before it is destroyed, so it is not left with a
    // dangling pointer.
    ui::application().setBackend(nullptr);
    backend.reset();
    if (!erro.empty()) throw Falha{erro};
    if (!op.imagem.empty()) {
        if (!gravou) throw Falha{"não foi possível gravar " + op.imagem};
        std::cout << "velta-pdv: " << cupons << " cupons; imagem gravada em " << op.imagem << "\n";
    }
    return 0;
}

} // namespace

// Both handlers end with 1 and one line on standard error; exit code 2 comes only from the option
// check in executa.
int main(int argc, char** argv) {
    try {
        return executa(argc, argv);
    } catch (const Falha& f) {
        std::cerr << "velta-pdv: " << f.linha << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "velta-pdv: " << e.what() << "\n";
        return 1;
    }
}
