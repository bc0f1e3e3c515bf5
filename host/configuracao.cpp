/*
 * Settles what the host must know before it opens the database: the command line, where the demo
 * database and the configuration file live, and the login password. LeOpcoes runs first, and its
 * Opcoes then go to SenhaDaEntrada, which tries the configured password, the demo one and the
 * terminal, stopping at the first that gives a value. An absent source is an empty optional and
 * lets the search go on, while an unacceptable configuration file throws core::Exception and ends
 * it.
 */
#include "configuracao.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/utf.h"

namespace host {

namespace {

// A variable set to an empty string counts as unset, so an empty XDG_DATA_HOME falls through to
// HOME instead of producing a relative path.
std::optional<std::string> ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

} // namespace

Opcoes LeOpcoes(const std::vector<std::string>& argumentos) {
    Opcoes o;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        // Moves i onto the value, so the loop's own ++i then steps past it: with "--db x.db
        // --help", reading "--db" at 0 leaves i at 1 and the loop resumes at 2.
        auto valor = [&]() -> std::string {
            // An empty value is refused like a missing one, because an empty field in Opcoes means
            // that the option was not given.
            if (i + 1 >= argumentos.size() || argumentos[i + 1].empty())
                throw core::Exception("falta o valor de " + a);
            return argumentos[++i];
        };
        if (a == "--db") o.banco = valor();
        else if (a == "--user") o.usuario = valor();
        else if (a == "--screenshot") o.imagem = valor();
        else if (a == "--module") o.modulo = valor();
        else if (a == "--help" || a == "-h") o.ajuda = true;
        else if (a == "--password" || a.rfind("--password=", 0) == 0)
            throw core::Exception("a senha não é aceita na linha de comando; use VELTA_PASSWORD, o arquivo de "
                                  "configuração ou a pergunta no terminal");
        else throw core::Exception("opção desconhecida: " + a + " (veja --help)");
    }
    return o;
}

std::string TextoAjuda() {
    return R"(uso: velta-host [--db ARQUIVO] [--user USUARIO] [--screenshot ARQUIVO.png] [--module BIBLIOTECA]

Abre o banco da suíte, entra com o usuário, grava os parâmetros da sessão,
carrega libnotasentrada.so e mostra o menu da suíte: "Notas Entrada" abre a
tela de notas de entrada (DBSync, Ex_F_NotasEntrada modal, LibExit); as outras
entradas abrem, no documento escolhido da lista, o que os outros módulos da
suíte abrem (libvelta-modulos.so); "Ponto de Venda" inicia o velta-pdv no
mesmo banco.

  --db ARQUIVO         banco da suíte (SQLite). Sem ele: o banco de demonstração
                       $XDG_DATA_HOME/velta/demo.db (ou ~/.local/share/velta/demo.db),
                       criado com velta-demo na primeira execução.
  --user USUARIO       usuário do banco; padrão DEMO, o usuário do banco de demonstração.
  --screenshot ARQ     abre a lista, espera a consulta, grava uma imagem PNG da tela
                       e fecha; funciona sem tela (plataforma Qt "offscreen").
  --module BIBLIOTECA  a biblioteca do módulo; padrão ../lib/libnotasentrada.so
                       ao lado do programa.
  --help               este texto.

Senha: nunca na linha de comando. Vem da variável VELTA_PASSWORD, ou da linha
"password = ..." do arquivo VELTA_HOST_CONFIG (padrão ~/.config/velta/host.conf,
que deve pertencer ao usuário e ter modo 0600), ou é perguntada no terminal.
No banco de demonstração o usuário DEMO entra sem pergunta, com a senha de
VELTA_DEMO_PASSWORD (a mesma de quando o banco foi criado) ou a senha padrão de
demonstração (veja o README); VELTA_PASSWORD e o arquivo valem antes dela.

Saída: 0 quando a tela fechou normalmente; 1 com uma linha de erro quando o
banco não existe ou não é da suíte, a entrada falha ou a biblioteca não carrega;
2 para opções inválidas.
)";
}

std::filesystem::path BancoDemo() {
    if (auto x = ambiente("XDG_DATA_HOME")) return std::filesystem::path(*x) / "velta" / "demo.db";
    if (auto h = ambiente("HOME")) return std::filesystem::path(*h) / ".local" / "share" / "velta" / "demo.db";
    // With neither variable set, the path is relative to the current folder.
    return std::filesystem::path("demo.db");
}

std::string SenhaDemo() {
    if (auto s = ambiente("VELTA_DEMO_PASSWORD")) return *s;
    return kSenhaDemoPadrao;
}

bool EntradaDemo(const Opcoes& opcoes, const std::string& usuario) {
    if (core::upper(usuario) != kUsuarioDemo) return false;
    if (opcoes.banco.empty()) return true;
    std::error_code ec;
    // Compares the identity of the files, not their spelling, so a relative path or a symbolic
    // link to the demo database also counts. If the comparison fails, for instance because a file
    // is missing, the answer is false.
    return std::filesystem::equivalent(opcoes.banco, BancoDemo(), ec) && !ec;
}

std::filesystem::path ArquivoConfiguracao() {
    if (auto p = ambiente("VELTA_HOST_CONFIG")) return *p;
    if (auto x = ambiente("XDG_CONFIG_HOME")) return std::filesystem::path(*x) / "velta" / "host.conf";
    if (auto h = ambiente("HOME")) return std::filesystem::path(*h) / ".config" / "velta" / "host.conf";
    // SenhaDoArquivo takes the empty path as no file.
    return {};
}

std::optional<std::string> SenhaDoArquivo(const std::filesystem::path& arquivo) {
    struct stat st {};
    // An absent file is normal and just means no password here; the checks below throw only for
    // one that exists.
    if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode))
        throw core::Exception("o arquivo de configuração " + arquivo.string() + " não é um arquivo comum");
    if (st.st_uid != ::geteuid())
        throw core::Exception("o arquivo de configuração " + arquivo.string() + " pertence a outro usuário");
    // The mask covers the group and other bits: 0600 leaves 0 and passes, 0640 leaves 040 and is
    // refused.
    if ((st.st_mode & 077) != 0)
        throw core::Exception("o arquivo de configuração " + arquivo.string() +
                              " pode ser lido por outros usuários; use o modo 0600");
    std::ifstream in(arquivo);
    if (!in) throw core::Exception("o arquivo de configuração " + arquivo.string() + " não pode ser lido");
    std::string linha;
    std::optional<std::string> senha;
    while (std::getline(in, linha)) {
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first equals sign, so a password may itself contain one.
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (core::lower(core::trim(t.substr(0, eq))) == "password") {
            std::string v = core::trim(t.substr(eq + 1));
            // The last non-empty password line wins; an empty one does not clear an earlier value.
            if (!v.empty()) senha = std::move(v);
        }
    }
    return senha;
}

std::optional<std::string> SenhaConfigurada() {
    // When the variable is set the file is not looked at, so its owner and mode cannot stop the
    // login.
    if (auto s = ambiente("VELTA_PASSWORD")) return s;
    return SenhaDoArquivo(ArquivoConfiguracao());
}

std::optional<std::string> PerguntaSenha(const std::string& usuario) {
    // Opens the controlling terminal itself, so the question works even when standard input or
    // output is redirected.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the terminal on every return below.
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    termios antigo {};
    const bool terminal = ::tcgetattr(fd, &antigo) == 0;
    if (!terminal) return std::nullopt;
    const std::string pergunta = "Senha de " + usuario + ": ";
    if (::write(fd, pergunta.data(), pergunta.size()) < 0) return std::nullopt;
    // Changes a copy, since the untouched settings are needed to turn echo back on after the
    // answer.
    termios novo = antigo;
    novo.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &novo);
    std::string senha;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n' && c != '\r') {
        // Bytes beyond 1024 are still read up to the line end but not kept.
        if (senha.size() < 1024) senha.push_back(c);
    }
    ::tcsetattr(fd, TCSAFLUSH, &antigo);
    if (::write(fd, "\n", 1) < 0) {
        // The answer was read; the new line is cosmetic.
    }
    // Enter alone gives an empty string, not nullopt, so SenhaDaEntrada accepts it as the answer.
    return senha;
}

std::string SenhaDaEntrada(const Opcoes& opcoes, const std::string& usuario) {
    std::optional<std::string> senha = SenhaConfigurada();
    // The demo database's data is public: its demo user goes in without a question.
    if (!senha && EntradaDemo(opcoes, usuario)) senha = SenhaDemo();
    if (!senha) senha = PerguntaSenha(usuario);
    if (!senha)
        throw core::Exception("sem senha para " + usuario +
                              ": defina VELTA_PASSWORD, o arquivo de configuração (veja --help) ou execute num "
                              "terminal");
    return std::move(*senha);
}

bool PareceBancoSQLite(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    char cabecalho[16] = {};
    // A missing file or one shorter than 16 bytes fails here.
    if (!in.read(cabecalho, sizeof cabecalho)) return false;
    // The signature is 15 characters plus a zero byte, hence memcmp over 16 bytes; a string
    // comparison would not check that zero as part of the header.
    return std::memcmp(cabecalho, "SQLite format 3\0", 16) == 0;
}

} // namespace host
